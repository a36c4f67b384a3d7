// SPDX-License-Identifier: MIT
// Pins the calling thread to one of the CPUs it may run on, for as long as the object lives: threads it
// starts then share that CPU, as on a one-core machine, and the thread counts taken from the affinity
// mask see one CPU.
#pragma once

#include <sched.h>

namespace testing_cpus {

class OnOneCpu {
  public:
    OnOneCpu() {
        Pinned_ = sched_getaffinity(0, sizeof Allowed_, &Allowed_) == 0;
        if (!Pinned_) return;
        int first = 0;
        while (!CPU_ISSET(first, &Allowed_)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        Pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneCpu() {
        if (Pinned_) sched_setaffinity(0, sizeof Allowed_, &Allowed_);
    }
    OnOneCpu(const OnOneCpu&) = delete;
    OnOneCpu& operator=(const OnOneCpu&) = delete;

    // False when the mask could not be read or set: the thread runs where it ran before.
    bool Pinned() const { return Pinned_; }
    // The CPUs the thread may run on when the object is gone.
    int AllowedCpus() const { return CPU_COUNT(&Allowed_); }

  private:
    cpu_set_t Allowed_;
    bool Pinned_ = false;
};

}  // namespace testing_cpus
