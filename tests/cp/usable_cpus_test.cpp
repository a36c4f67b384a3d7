// The CPUs a process may run on follow its affinity mask, as taskset and cpusets set it.
#include <gtest/gtest.h>
#include <sched.h>

#include "cp/usable_cpus.h"

namespace {

TEST(UsableCpusTest, FollowTheAffinityMask) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(orb::UsableCpus(), CPU_COUNT(&allowed));
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(orb::UsableCpus(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

}  // namespace
