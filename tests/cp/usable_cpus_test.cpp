// The CPUs a process may run on follow its affinity mask, as taskset and cpusets set it.
#include <gtest/gtest.h>
#include <sched.h>

#include "cp/usable_cpus.h"
#include "tests/one_cpu.h"

namespace {

TEST(UsableCpusTest, FollowTheAffinityMask) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(orb::UsableCpus(), CPU_COUNT(&allowed));
    {
        const testing_cpus::OnOneCpu pinned;
        ASSERT_TRUE(pinned.Pinned());
        EXPECT_EQ(orb::UsableCpus(), 1);
    }
    EXPECT_EQ(orb::UsableCpus(), CPU_COUNT(&allowed));
}

}  // namespace
