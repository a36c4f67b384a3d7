// SPDX-License-Identifier: MIT
// The frame on several threads: column chunks handed out to a pool, drawn into strips, and the strips
// copied into the frame band by band.
#include "render/threaded_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "cp/assert.h"
#include "cp/usable_cpus.h"
#include "render/render_context.h"
#include "render/render_frame.h"

namespace {

constexpr int32_t kCacheLine = 64;
constexpr int32_t kMaxChunks = (kMaxColumns + kStripColumns - 1) / kStripColumns;
static_assert(kMaxChunks < 0x10000, "a worker range holds chunk numbers in 16 bits");
// Bands of one cache line of frame columns; the window may start anywhere in a line.
constexpr int32_t kMaxBands = (kMaxColumns + kCacheLine - 1) / kCacheLine + 1;
// A strip of the tallest view, in whole cache lines.
constexpr int32_t kMaxStripBytes = (kStripColumns * kMaxViewRows + kCacheLine - 1) / kCacheLine * kCacheLine;

// How long a pool thread that has run out of chunks keeps looking for the next frame before it sleeps.
// A thread woken from sleep starts late (tens of microseconds on an idle core, more in a virtual
// machine), so while frames follow each other closely (a benchmark, a tool drawing many frames) the
// threads spin through the gap, up to kLongSpin; once a gap has been longer than that (the demo, at its
// frame rate), spinning would only take the cores from other programs, and a thread sleeps after
// kShortSpin. The caller of a frame waits for the others' last chunks for kShortSpin before it sleeps.
constexpr auto kLongSpin = std::chrono::microseconds(3000);
constexpr auto kShortSpin = std::chrono::microseconds(200);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

int DefaultThreads() {
    return std::min(orb::UsableCpus(), kDefaultThreadsCap);
}

ThreadedRenderer::ThreadedRenderer(int threads)
    : Threads_(std::max(threads, 1)),
      Workers_(std::make_unique<RenderContext[]>(Threads_)),
      StripMemory_(
          std::make_unique<uint8_t[]>(static_cast<size_t>(kMaxChunks) * kMaxStripBytes + kCacheLine)),
      BandPending_(std::make_unique<std::atomic<int32_t>[]>(kMaxBands)),
      Ranges_(std::make_unique<WorkerRange[]>(Threads_)) {
    for (int t = 0; t < Threads_; ++t) Workers_[t].LinkPool();
    const auto base = reinterpret_cast<uintptr_t>(StripMemory_.get());
    Strips_ = StripMemory_.get() + (kCacheLine - base % kCacheLine) % kCacheLine;
    Pool_.reserve(static_cast<size_t>(Threads_ - 1));
    try {
        for (int t = 1; t < Threads_; ++t) Pool_.emplace_back([this, t] { WorkerLoop(t); });
    } catch (const std::system_error& e) {
        const size_t started = Pool_.size();
        StopPool();
        throw ThreadStartError("cannot start drawing thread " + std::to_string(started + 2) + " of " +
                               std::to_string(Threads_) + ": " + e.code().message());
    }
}

ThreadedRenderer::~ThreadedRenderer() {
    StopPool();
}

void ThreadedRenderer::StopPool() {
    Stop_.store(true, std::memory_order_relaxed);
    Frame_.fetch_add(1, std::memory_order_release);
    Frame_.notify_all();
    for (std::thread& t : Pool_) t.join();
    Pool_.clear();
}

void ThreadedRenderer::UseSkipBounds(const SkipBounds* bounds) {
    Skip_ = bounds;
    for (int t = 0; t < Threads_; ++t) Workers_[t].Skip = bounds;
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
    Orb_ = &orb;
    const int32_t range = orb.hVideo_Range;
    Chunks_ = (range + kStripColumns - 1) / kStripColumns;
    StripBytes_ = (kStripColumns * orb.vVideo_Range + kCacheLine - 1) / kCacheLine * kCacheLine;
    Lead_ = static_cast<int32_t>(reinterpret_cast<uintptr_t>(orb.Video_Origin) % kCacheLine);
    Bands_ = range > 0 ? (Lead_ + range + kCacheLine - 1) / kCacheLine : 0;
    for (int32_t b = 0; b < Bands_; ++b) BandPending_[b].store(0, std::memory_order_relaxed);
    for (int32_t k = 0; k < Chunks_; ++k) {
        const int32_t first = (Lead_ + k * kStripColumns) / kCacheLine;
        const int32_t last = (Lead_ + std::min((k + 1) * kStripColumns, range) - 1) / kCacheLine;
        for (int32_t b = first; b <= last; ++b) BandPending_[b].fetch_add(1, std::memory_order_relaxed);
    }
    BandsLeft_.store(Bands_, std::memory_order_relaxed);
    // Every worker draws into strips: their row length, and the bytes from a column's bottom pixel up
    // to its top pixel.
    for (int t = 0; t < Threads_; ++t) {
        Workers_[t].Pitch = kStripColumns;
        Workers_[t].ColumnSpan = kStripColumns * (orb.vVideo_Range - 1);
    }
    // Each worker starts on a run of neighbouring chunks of its own, the same from frame to frame, so
    // that it finds much of what its columns read in its own caches. Publishing the ranges releases all
    // of the above to the thread that takes a chunk from one.
    const uint32_t frame = Frame_.load(std::memory_order_relaxed) + 1;
    for (int t = 0; t < Threads_; ++t) {
        const int32_t begin = Chunks_ * t / Threads_;
        const int32_t end = Chunks_ * (t + 1) / Threads_;
        Ranges_[t].Chunks.store(Range(frame, begin, end), std::memory_order_release);
    }
    Frame_.store(frame, std::memory_order_release);
}

void ThreadedRenderer::DrawShare(int worker, uint32_t frame) {
    std::atomic<uint64_t>& own = Ranges_[worker].Chunks;
    for (;;) {
        // Holding a chunk of the frame keeps the frame (and its fields) from ending until it is drawn.
        uint64_t r = own.load(std::memory_order_acquire);
        if (static_cast<uint32_t>(r >> 32) != frame) return;
        const int32_t begin = static_cast<int32_t>((r >> 16) & 0xFFFF);
        const int32_t end = static_cast<int32_t>(r & 0xFFFF);
        if (begin < end) {
            if (own.compare_exchange_weak(r, Range(frame, begin + 1, end), std::memory_order_acq_rel))
                DrawChunk(worker, begin);
            continue;
        }
        // Its own run drawn, the worker takes the back half of the longest run left: the owner keeps
        // drawing from the front, both along neighbouring columns.
        int victim = -1;
        uint64_t most = 0;
        int32_t mostLeft = 0;
        for (int t = 0; t < Threads_; ++t) {
            const uint64_t v = Ranges_[t].Chunks.load(std::memory_order_acquire);
            const int32_t left = static_cast<int32_t>(v & 0xFFFF) - static_cast<int32_t>((v >> 16) & 0xFFFF);
            if (static_cast<uint32_t>(v >> 32) == frame && left > mostLeft) {
                victim = t;
                most = v;
                mostLeft = left;
            }
        }
        if (victim < 0) return;
        const int32_t vBegin = static_cast<int32_t>((most >> 16) & 0xFFFF);
        const int32_t vEnd = static_cast<int32_t>(most & 0xFFFF);
        const int32_t split = vEnd - std::max(1, mostLeft / 2);
        if (!Ranges_[victim].Chunks.compare_exchange_strong(most, Range(frame, vBegin, split),
                                                            std::memory_order_acq_rel))
            continue;
        // The chunks split .. vEnd - 1 are this worker's now; others may take from them in turn.
        own.store(Range(frame, split, vEnd), std::memory_order_release);
    }
}

void ThreadedRenderer::DrawChunk(int worker, int32_t chunk) {
    RenderContext& ctx = Workers_[worker];
    BindRenderContext(ctx);
    const Orb& orb = *Orb_;
    // The strip's bottom row holds the chunk's bottom pixels, left to right.
    uint8_t* const bottom = Strips_ + static_cast<ptrdiff_t>(chunk) * StripBytes_ + ctx.ColumnSpan;
    const int32_t begin = chunk * kStripColumns;
    const int32_t end = std::min(begin + kStripColumns, orb.hVideo_Range);
    RenderColumns(orb, begin, end, bottom);
    // The last chunk of a band to be drawn copies the band; the release of each chunk's count makes its
    // strip visible to that thread. The last band copied ends the frame: nothing of it is touched after.
    const int32_t first = (Lead_ + begin) / kCacheLine;
    const int32_t last = (Lead_ + end - 1) / kCacheLine;
    for (int32_t b = first; b <= last; ++b) {
        if (BandPending_[b].fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
        CopyBand(b);
        if (BandsLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1) BandsLeft_.notify_all();
    }
}

void ThreadedRenderer::CopyBand(int32_t band) const {
    const Orb& orb = *Orb_;
    const int32_t c0 = std::max(0, band * kCacheLine - Lead_);
    const int32_t c1 = std::min(orb.hVideo_Range, (band + 1) * kCacheLine - Lead_);
    // The band's columns: a part of a chunk at either end, and whole chunks between them.
    const int32_t full0 = (c0 + kStripColumns - 1) / kStripColumns * kStripColumns;
    const int32_t full1 = std::max(full0, c1 / kStripColumns * kStripColumns);
    const int32_t head = std::min(full0, c1) - c0;
    const int32_t tail = std::max(0, c1 - full1);
    const int32_t wholeChunks = (full1 - full0) / kStripColumns;
    const int32_t rows = orb.vVideo_Range;
    const ptrdiff_t pitch = orb.hVideo_Size;
    const ptrdiff_t stride = StripBytes_;
    // Strip row i (from the top) is frame row i of the window from the top: both run downwards.
    uint8_t* row = orb.Video_Origin - static_cast<ptrdiff_t>(rows - 1) * pitch;
    const uint8_t* stripRow = Strips_;
    for (int32_t i = 0; i < rows; ++i, row += pitch, stripRow += kStripColumns) {
        if (head > 0) {
            const int32_t k = c0 / kStripColumns;
            std::memcpy(row + c0, stripRow + k * stride + (c0 - k * kStripColumns),
                        static_cast<size_t>(head));
        }
        // Every whole chunk gives the row kStripColumns bytes from its own strip.
        const uint8_t* from = stripRow + static_cast<ptrdiff_t>(full0 / kStripColumns) * stride;
        uint8_t* to = row + full0;
        for (int32_t k = 0; k < wholeChunks; ++k, from += stride, to += kStripColumns)
            std::memcpy(to, from, kStripColumns);
        if (tail > 0)
            std::memcpy(row + full1, stripRow + static_cast<ptrdiff_t>(full1 / kStripColumns) * stride,
                        static_cast<size_t>(tail));
    }
}

void ThreadedRenderer::WorkerLoop(int worker) {
    using Clock = std::chrono::steady_clock;
    BindRenderContext(Workers_[worker]);
    uint32_t seen = 0;
    bool closeFrames = false;  // the last gap between frames was shorter than kLongSpin
    for (;;) {
        const Clock::time_point idle = Clock::now();
        const Clock::time_point until = idle + (closeFrames ? kLongSpin : kShortSpin);
        uint32_t frame;
        while ((frame = Frame_.load(std::memory_order_acquire)) == seen && Clock::now() < until &&
               !Rest_.load(std::memory_order_relaxed))
            CpuRelax();
        while ((frame = Frame_.load(std::memory_order_acquire)) == seen)
            Frame_.wait(seen, std::memory_order_acquire);
        if (Stop_.load(std::memory_order_relaxed)) return;
        closeFrames = Clock::now() - idle < kLongSpin;
        seen = frame;
        DrawShare(worker, frame);
    }
}

void ThreadedRenderer::RenderFrame(const Orb& orb) {
    // A window taller than the strips (never one of the view modes) is drawn on one thread.
    if (Threads_ == 1 || orb.vVideo_Range > kMaxViewRows) {
        ::RenderFrame(orb, Skip_);
        return;
    }
    RenderContext& own = ColumnContext();
    Rest_.store(false, std::memory_order_relaxed);
    BeginFrame(orb);
    const uint32_t frame = Frame_.load(std::memory_order_relaxed);
    Frame_.notify_all();
    DrawShare(0, frame);
    // The others finish their last chunks: a short wait, spinning, then asleep.
    const auto until = std::chrono::steady_clock::now() + kShortSpin;
    int32_t left;
    while ((left = BandsLeft_.load(std::memory_order_acquire)) > 0 &&
           std::chrono::steady_clock::now() < until)
        CpuRelax();
    while ((left = BandsLeft_.load(std::memory_order_acquire)) > 0)
        BandsLeft_.wait(left, std::memory_order_acquire);
    BindRenderContext(own);
}
