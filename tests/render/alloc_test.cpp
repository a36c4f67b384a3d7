// Nothing is allocated while a frame is drawn: every global allocation function is replaced by one
// that counts, and the count is read around RenderFrame for cameras in all four views.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "render/render_frame.h"
#include "tests/render/render_test_support.h"

namespace {
std::atomic<long> Allocations{0};
}

// The replacements pair operator new with malloc and operator delete with free, which is correct;
// g++ sees only the free of memory that came from operator new once the two are inlined together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++Allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++Allocations;
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(AllocationTest, TheCounterSeesAllocations) {
    const long before = Allocations;
    auto v = std::make_unique<std::vector<int>>(100);
    EXPECT_GE(Allocations - before, 2);
}

TEST(AllocationTest, RenderFrameAllocatesNothing) {
    auto orb = std::make_unique<Orb>();
    orb->Load(rtest::DemoWorldPath().c_str());
    rtest::GuardedFrame frame;
    long during = 0;
    for (int view = 0; view < 4; ++view) {
        rtest::SetUpView(*orb, view, frame.Frame());
        rtest::SetCamera(*orb, 1259, 1229, 340, 1048576, 186244);
        for (int turn = 0; turn < 16; ++turn) {
            const long before = Allocations;
            RenderFrame(*orb);
            during += Allocations - before;
            orb->Turn(45);
            orb->Move(24);
        }
    }
    EXPECT_EQ(during, 0);
}

}  // namespace
