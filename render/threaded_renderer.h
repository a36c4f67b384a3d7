// SPDX-License-Identifier: MIT
// A frame drawn on several threads.
//
// The columns of a frame are independent, so a ThreadedRenderer shares them out among a team of threads
// in narrow chunks. Each thread draws with a render context of its own (the Render List pool, the free
// list, the column state), while the camera, the rays, CameraCell and the world are shared and only
// read. A chunk is painted into a strip of its own, a small private picture of the chunk's columns with
// a row length of kStripColumns, so that no two threads ever write the same cache line while the columns
// are drawn.
//
// Each thread starts on a run of neighbouring chunks of its own, the same columns from frame to frame,
// so that what its columns read of the world stays in its caches; a thread that has drawn its run takes
// the back half of the longest run still left, while that run's owner goes on from its front. Columns
// differ greatly in cost, so the runs even out the load as they go, and the others take over the run
// of a thread that has lost its core. The frame's columns fall into bands that each cover one cache
// line of every frame row; the thread that finishes the last chunk of a band copies the band's strips
// into the frame at once, so there is no pause of the whole team between the drawing and the copying,
// and every frame line is written by one thread.
//
// The team is a pool of threads made with the renderer: the calling thread draws chunks too, the others
// wait between frames, spinning (longer while frames follow closely), then asleep. A thread late for a
// frame (not woken yet, or without a core) never holds the frame back unless it holds a chunk: the
// frame is done when its last band is copied. Nothing is allocated per frame. The picture is the one
// RenderFrame draws on one thread, byte for byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "camera/orb.h"
#include "render/render_list.h"

// Columns per chunk, and the row length of a chunk's strip in bytes.
inline constexpr int32_t kStripColumns = 4;

// The tools' default thread count: the threads this process may run on, at most kDefaultThreadsCap. On
// a machine shared with other work a tool should not take every core by default (its idle threads spin
// between frames that follow closely); eight threads already draw the largest view in about half a
// millisecond, and --threads takes more where the cores are free.
inline constexpr int kDefaultThreadsCap = 8;
int DefaultThreads();

// A drawing thread the system would not start; what() says which and why.
struct ThreadStartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ThreadedRenderer {
  public:
    // A renderer for `threads` threads (at least 1): the calling thread and a pool of threads - 1 made
    // here, with a render context for each and the strips of the largest view (kMaxColumns x 480
    // pixels). A thread the system cannot start (too many for its limits) is a ThreadStartError
    // saying which and why, thrown after the threads already started have ended.
    explicit ThreadedRenderer(int threads);
    ~ThreadedRenderer();
    ThreadedRenderer(const ThreadedRenderer&) = delete;
    ThreadedRenderer& operator=(const ThreadedRenderer&) = delete;

    int Threads() const { return Threads_; }

    // The skip bounds of the world the frames show (null: none), for every thread's context.
    void UseSkipBounds(const SkipBounds* bounds);

    // Draws one frame as RenderFrame does, on Threads() threads (one thread, or a window more than 480
    // rows high: RenderFrame itself, with the calling thread's context). Returns when every pixel of
    // the frame is written.
    void RenderFrame(const Orb& orb);

    // Lets the pool's threads sleep now instead of spinning for the next frame: for a program that turns
    // to other work between frames (a benchmark drawing with other renderers in between), so that the
    // idle pool does not take cores from that work. The next frame wakes them.
    void Rest() { Rest_.store(true, std::memory_order_relaxed); }

  private:
    // The chunks a worker has still to draw, begin .. end - 1, with the frame's number: the frame in the
    // high 32 bits, begin and end in 16 bits each, so that a thread that is late for a frame never takes
    // a chunk of the next one.
    static uint64_t Range(uint32_t frame, int32_t begin, int32_t end) {
        return uint64_t{frame} << 32 | uint64_t(begin) << 16 | uint64_t(end);
    }
    struct alignas(64) WorkerRange {
        std::atomic<uint64_t> Chunks{0};
    };
    void BeginFrame(const Orb& orb);
    // Draws chunks of frame `frame` with worker context `worker` until none is left.
    void DrawShare(int worker, uint32_t frame);
    void DrawChunk(int worker, int32_t chunk);
    void CopyBand(int32_t band) const;
    void WorkerLoop(int worker);

    int Threads_;
    std::unique_ptr<RenderContext[]> Workers_;  // one context per thread of the team
    std::unique_ptr<uint8_t[]> StripMemory_;    // the strips, with room to align them to a cache line
    uint8_t* Strips_ = nullptr;                 // chunk k's strip starts at Strips_ + k * StripBytes_
    const SkipBounds* Skip_ = nullptr;

    // The current frame, written by BeginFrame before the workers' ranges are published.
    const Orb* Orb_ = nullptr;
    int32_t StripBytes_ = 0;  // kStripColumns x vVideo_Range, in whole cache lines
    int32_t Chunks_ = 0;
    int32_t Bands_ = 0;
    int32_t Lead_ = 0;  // the columns of the first frame line left of the window's column 0
    std::unique_ptr<std::atomic<int32_t>[]> BandPending_;  // chunks of each band not yet drawn

    std::unique_ptr<WorkerRange[]> Ranges_;          // one per worker, each in a cache line of its own
    alignas(64) std::atomic<int32_t> BandsLeft_{0};  // bands of the current frame not yet copied
    alignas(64) std::atomic<uint32_t> Frame_{0};     // the current frame's number; waited on by the pool
    std::atomic<bool> Stop_{false};
    std::atomic<bool> Rest_{false};  // Rest() was called after the last frame
    // Ends and joins the pool's threads (the destructor, and a constructor that failed part-way).
    void StopPool();
    std::vector<std::thread> Pool_;
};
