// The frame on several threads: column chunks drawn into strips, and the strips copied into the frame.
#include "render/threaded_renderer.h"

#include <algorithm>
#include <cstring>
#include <thread>

#if ORB_OPENMP
#include <omp.h>
#endif

#include "cp/assert.h"
#include "render/render_context.h"
#include "render/render_frame.h"

namespace {

constexpr int32_t kCacheLine = 64;
constexpr int32_t kMaxChunks = (kMaxColumns + kStripColumns - 1) / kStripColumns;
// A strip of the tallest view, in whole cache lines.
constexpr int32_t kMaxStripBytes = (kStripColumns * kMaxViewRows + kCacheLine - 1) / kCacheLine * kCacheLine;

}  // namespace

int MachineThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ThreadedRenderer::ThreadedRenderer(int threads)
    : threads_(std::max(threads, 1)),
      workers_(std::make_unique<RenderContext[]>(threads_)),
      stripMemory_(std::make_unique<uint8_t[]>(static_cast<size_t>(kMaxChunks) * kMaxStripBytes + kCacheLine)) {
    for (int t = 0; t < threads_; ++t) workers_[t].LinkPool();
    const auto base = reinterpret_cast<uintptr_t>(stripMemory_.get());
    strips_ = stripMemory_.get() + (kCacheLine - base % kCacheLine) % kCacheLine;
}

void ThreadedRenderer::UseSkipBounds(const SkipBounds* bounds) {
    skip_ = bounds;
    for (int t = 0; t < threads_; ++t) workers_[t].Skip = bounds;
}

void ThreadedRenderer::BeginFrame(const Orb& orb) {
    ORB_ASSERT_TEXT("render", orb.SizeX == kWorldSize && orb.SizeY == kWorldSize,
                    "RenderFrame needs a 2048 x 2048 world");
    ORB_ASSERT_TEXT("render", orb.Video_Origin != nullptr && Pitch == orb.hVideo_Size,
                    "RenderFrame before ViewSetup");
    ORB_ASSERT_TEXT("render", orb.hVideo_Range <= kMaxColumns && orb.vVideo_Range <= kMaxViewRows,
                    "the view is larger than the strips");
    // CameraCell and the scale bound are written here, before the columns, and only read by them.
    LocateCamera(orb);
    chunks_ = (orb.hVideo_Range + kStripColumns - 1) / kStripColumns;
    stripBytes_ = (kStripColumns * orb.vVideo_Range + kCacheLine - 1) / kCacheLine * kCacheLine;
    // Every worker draws into strips: their row length, and the bytes from a column's bottom pixel up
    // to its top pixel.
    for (int t = 0; t < threads_; ++t) {
        workers_[t].Pitch = kStripColumns;
        workers_[t].ColumnSpan = kStripColumns * (orb.vVideo_Range - 1);
    }
}

void ThreadedRenderer::DrawChunk(const Orb& orb, int worker, int32_t chunk) {
    ORB_ASSERT_TEXT("render", worker >= 0 && worker < threads_ && chunk >= 0 && chunk < chunks_,
                    "DrawChunk of no worker or no chunk");
    RenderContext& ctx = workers_[worker];
    BindRenderContext(ctx);
    // The strip's bottom row holds the chunk's bottom pixels, left to right.
    uint8_t* const bottom = strips_ + static_cast<ptrdiff_t>(chunk) * stripBytes_ + ctx.ColumnSpan;
    const int32_t begin = chunk * kStripColumns;
    RenderColumns(orb, begin, std::min(begin + kStripColumns, orb.hVideo_Range), bottom);
}

void ThreadedRenderer::CopyRows(const Orb& orb, int32_t firstRow, int32_t endRow) const {
    const int32_t range = orb.hVideo_Range;
    const int32_t fullChunks = range / kStripColumns;
    const int32_t rest = range - fullChunks * kStripColumns;
    for (int32_t r = firstRow; r < endRow; ++r) {
        uint8_t* const row = orb.Video_Origin - static_cast<ptrdiff_t>(r) * orb.hVideo_Size;
        // Row r from the bottom is strip row vVideo_Range - 1 - r from the top.
        const uint8_t* strip = strips_ + static_cast<ptrdiff_t>(orb.vVideo_Range - 1 - r) * kStripColumns;
        for (int32_t k = 0; k < fullChunks; ++k, strip += stripBytes_)
            std::memcpy(row + k * kStripColumns, strip, kStripColumns);
        if (rest > 0) std::memcpy(row + fullChunks * kStripColumns, strip, static_cast<size_t>(rest));
    }
}

void ThreadedRenderer::RenderFrame(const Orb& orb) {
    // A window taller than the strips (never one of the view modes) is drawn on one thread.
    if (threads_ == 1 || orb.vVideo_Range > kMaxViewRows) {
        RenderContext& own = ColumnContext();
        const SkipBounds* const before = own.Skip;
        own.Skip = skip_;
        ::RenderFrame(orb);
        own.Skip = before;
        return;
    }
    RenderContext& own = ColumnContext();
    BeginFrame(orb);
    const int32_t chunks = chunks_;
    const int32_t rows = orb.vVideo_Range;
#if ORB_OPENMP
#pragma omp parallel num_threads(threads_)
    {
        const int t = omp_get_thread_num();
        // Chunks go out one at a time to whichever thread is free: columns differ in cost by far more
        // than the hand-out costs. The loop's end waits for every chunk before the rows are copied.
#pragma omp for schedule(dynamic, 1)
        for (int32_t k = 0; k < chunks; ++k) DrawChunk(orb, t, k);
        // Bands of whole rows: each row of the frame is written by one thread.
        const int team = omp_get_num_threads();
        CopyRows(orb, rows * t / team, rows * (t + 1) / team);
    }
#else
    // Built without OpenMP: the same chunks, one after another, shared round the workers' contexts.
    for (int32_t k = 0; k < chunks; ++k) DrawChunk(orb, k % threads_, k);
    CopyRows(orb, 0, rows);
#endif
    BindRenderContext(own);
}
