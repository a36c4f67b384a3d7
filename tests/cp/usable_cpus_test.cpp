// SPDX-License-Identifier: MIT
// The CPUs a process may run on follow its affinity mask, as taskset and cpusets set it.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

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

// One thread per so much work and one more, at most `most` and the CPUs: on one CPU always one.
TEST(UsableCpusTest, ThreadsForWorkFollowTheWorkTheCapAndTheCpus) {
    const int cpus = orb::UsableCpus();
    EXPECT_EQ(orb::ThreadsForWork(0, 100, 8), 1);
    EXPECT_EQ(orb::ThreadsForWork(99, 100, 8), 1);
    EXPECT_EQ(orb::ThreadsForWork(100, 100, 8), std::min(2, cpus));
    EXPECT_EQ(orb::ThreadsForWork(100000, 100, 8), std::min(8, cpus));
    EXPECT_EQ(orb::ThreadsForWork(100000, 100, 0), 1);
    const testing_cpus::OnOneCpu pinned;
    ASSERT_TRUE(pinned.Pinned());
    EXPECT_EQ(orb::ThreadsForWork(100000, 100, 8), 1);
}

}  // namespace
