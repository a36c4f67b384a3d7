// A frame drawn on several threads.
//
// The columns of a frame are independent, so a ThreadedRenderer hands them out to a team of threads in
// chunks: each thread draws its chunks with a render context of its own (the Render List pool, the free
// list, the column state), while the camera, the rays, Pitch, ColumnSpan, CameraCell and the world are
// shared and only read. The team is OpenMP's persistent pool: no thread is created per frame once the
// first frame has started it, and nothing is allocated per frame. The picture is the one RenderFrame
// draws on one thread, byte for byte.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/orb.h"
#include "render/render_list.h"

// Chunk boundaries fall on columns whose frame byte starts a cache line of kColumnChunkBytes, and a chunk
// is that many columns wide (the first and last may be narrower), so two chunks never write the same
// cache line of the frame in a row of Video_Origin (in every row when the row length is a multiple of
// the line, as in every view mode).
inline constexpr int32_t kColumnChunkBytes = 64;

// Columns Begin .. End - 1 of the view.
struct ColumnRange {
    int32_t Begin;
    int32_t End;
};

// The number of chunks of the view's hVideo_Range columns, and chunk k (0 <= k < that number), in order
// from the left. Orb::ViewSetup must have run.
int32_t ColumnChunkCount(const Orb& orb);
ColumnRange ColumnChunk(const Orb& orb, int32_t k);

// The number of threads the machine runs at once (at least 1): the tools' default thread count.
int MachineThreads();

class ThreadedRenderer {
  public:
    // A renderer for `threads` threads (at least 1): the calling thread draws with its own bound context
    // (the main one unless it bound another), each other thread with one of threads - 1 contexts made
    // and linked here.
    explicit ThreadedRenderer(int threads);

    int Threads() const { return threads_; }

    // Draws one frame as RenderFrame does, its column chunks shared out among the threads. One thread:
    // RenderFrame itself.
    void RenderFrame(const Orb& orb);

  private:
    int threads_;
    std::unique_ptr<RenderContext[]> workers_;  // the contexts of threads 1 .. threads_ - 1
};
