// SPDX-License-Identifier: MIT
// The CPUs a process may run on follow its affinity mask, as taskset and cpusets set it: each case pins
// the test to a known number of CPUs and expects the counts that number gives.
#include <gtest/gtest.h>
#include <sched.h>

#include "cp/usable_cpus.h"

namespace {

// Pins the calling thread to the first `count` CPUs it may run on while the object lives, as
// `taskset` would; Pinned() is false when there are fewer or the mask cannot be set.
class OnCpus {
  public:
    explicit OnCpus(int count) {
        if (sched_getaffinity(0, sizeof Allowed_, &Allowed_) != 0 || CPU_COUNT(&Allowed_) < count) return;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &Allowed_)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        }
        Pinned_ = sched_setaffinity(0, sizeof some, &some) == 0;
    }
    ~OnCpus() {
        if (Pinned_) sched_setaffinity(0, sizeof Allowed_, &Allowed_);
    }
    OnCpus(const OnCpus&) = delete;
    OnCpus& operator=(const OnCpus&) = delete;
    bool Pinned() const { return Pinned_; }

  private:
    cpu_set_t Allowed_;
    bool Pinned_ = false;
};

TEST(UsableCpusTest, FollowTheAffinityMask) {
    for (int count : {1, 2, 3}) {
        SCOPED_TRACE(count);
        const OnCpus pinned(count);
        if (!pinned.Pinned()) continue;  // a machine with fewer CPUs than the case
        EXPECT_EQ(orb::UsableCpus(), count);
    }
}

// One thread per so much work and one more, at most `most` and the CPUs.
TEST(UsableCpusTest, ThreadsForWorkFollowTheWorkTheCapAndTheCpus) {
    struct Case {
        int Cpus;
        uint64_t Work, PerThread;
        int Most;
        int Threads;
    };
    const Case cases[] = {
        {1, 100000, 100, 8, 1},                          // one CPU: always one thread
        {4, 0, 100, 8, 1},                               // no work: one
        {4, 99, 100, 8, 1},                              // less than one thread's work: one
        {4, 100, 100, 8, 2},                             // one thread's work: that one and one more
        {4, 250, 100, 8, 3},    {4, 100000, 100, 8, 4},  // at most the CPUs
        {4, 100000, 100, 3, 3},                          // at most the cap
        {4, 100000, 100, 0, 1},                          // a cap of 0 still gives one
        {2, 250, 100, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Cpus << " CPUs, work " << c.Work << " by " << c.PerThread
                                        << ", at most " << c.Most);
        const OnCpus pinned(c.Cpus);
        if (!pinned.Pinned()) continue;
        EXPECT_EQ(orb::ThreadsForWork(c.Work, c.PerThread, c.Most), c.Threads);
    }
}

}  // namespace
