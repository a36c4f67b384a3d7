// The frame on several threads: column chunks, and the OpenMP team that draws them.
#include "render/threaded_renderer.h"

#include <algorithm>
#include <thread>

#if ORB_OPENMP
#include <omp.h>
#endif

#include "cp/assert.h"
#include "render/render_context.h"
#include "render/render_frame.h"

namespace {

// The first column whose frame byte starts a cache line (0 .. kColumnChunkBytes - 1).
int32_t FirstLineColumn(const Orb& orb) {
    const auto origin = reinterpret_cast<uintptr_t>(orb.Video_Origin);
    const auto line = static_cast<uintptr_t>(kColumnChunkBytes);
    return static_cast<int32_t>((line - origin % line) % line);
}

}  // namespace

int32_t ColumnChunkCount(const Orb& orb) {
    const int32_t range = orb.hVideo_Range;
    const int32_t first = std::min(FirstLineColumn(orb), range);
    const int32_t lead = first > 0 ? 1 : 0;
    return lead + (range - first + kColumnChunkBytes - 1) / kColumnChunkBytes;
}

ColumnRange ColumnChunk(const Orb& orb, int32_t k) {
    const int32_t range = orb.hVideo_Range;
    const int32_t first = std::min(FirstLineColumn(orb), range);
    if (first > 0) {
        if (k == 0) return ColumnRange{0, first};
        --k;
    }
    const int32_t begin = first + k * kColumnChunkBytes;
    return ColumnRange{begin, std::min(begin + kColumnChunkBytes, range)};
}

int MachineThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ThreadedRenderer::ThreadedRenderer(int threads)
    : threads_(std::max(threads, 1)), workers_(std::make_unique<RenderContext[]>(threads_ - 1)) {
    for (int t = 0; t + 1 < threads_; ++t) workers_[t].LinkPool();
}

void ThreadedRenderer::RenderFrame(const Orb& orb) {
    if (threads_ == 1) {
        ::RenderFrame(orb);
        return;
    }
    ORB_ASSERT_TEXT("render", orb.SizeX == 2048 && orb.SizeY == 2048,
                    "RenderFrame needs a 2048 x 2048 world");
    ORB_ASSERT_TEXT("render", orb.Video_Origin != nullptr && Pitch == orb.hVideo_Size,
                    "RenderFrame before ViewSetup");
    // CameraCell and the scale bound are written here, before the team starts, and only read by it.
    LocateCamera(orb);
    const int32_t chunks = ColumnChunkCount(orb);
    RenderContext* const workers = workers_.get();
#if ORB_OPENMP
    // Chunks go out one at a time to whichever thread is free: columns differ in cost by far more
    // than the hand-out costs.
#pragma omp parallel num_threads(threads_)
    {
        const int t = omp_get_thread_num();
        if (t > 0) BindRenderContext(workers[t - 1]);
#pragma omp for schedule(dynamic, 1)
        for (int32_t k = 0; k < chunks; ++k) {
            const ColumnRange r = ColumnChunk(orb, k);
            RenderColumns(orb, r.Begin, r.End);
        }
    }
#else
    // Built without OpenMP: the same chunks, one after another, each thread's share with its context.
    RenderContext& own = ColumnContext();
    for (int32_t k = 0; k < chunks; ++k) {
        const int t = k % threads_;
        BindRenderContext(t == 0 ? own : workers[t - 1]);
        const ColumnRange r = ColumnChunk(orb, k);
        RenderColumns(orb, r.Begin, r.End);
    }
    BindRenderContext(own);
#endif
}
