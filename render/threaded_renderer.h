// A frame drawn on several threads.
//
// The columns of a frame are independent, so a ThreadedRenderer shares them out among a team of threads
// in narrow chunks. Each thread draws with a render context of its own (the Render List pool, the free
// list, the column state), while the camera, the rays, CameraCell and the world are shared and only
// read. A chunk is painted into a strip of its own, a small private picture of the chunk's columns with
// a row length of kStripColumns, so that no two threads ever write the same cache line while the columns
// are drawn; once every strip is done, the team copies the strips into the frame in bands of whole rows,
// each row by one thread. Narrow chunks keep the threads evenly loaded although columns differ in cost,
// and the strips keep a column's pixels in few cache lines.
//
// The team is OpenMP's persistent pool: no thread is created per frame once the first frame has started
// it, and nothing is allocated per frame. The picture is the one RenderFrame draws on one thread, byte for
// byte.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/orb.h"
#include "render/render_list.h"

// Columns per chunk, and the row length of a chunk's strip in bytes.
inline constexpr int32_t kStripColumns = 16;

// The number of threads the machine runs at once (at least 1): the tools' default thread count.
int MachineThreads();

class ThreadedRenderer {
  public:
    // A renderer for `threads` threads (at least 1), with a render context for each and the strips of
    // the largest view (kMaxColumns x 480 pixels), made here.
    explicit ThreadedRenderer(int threads);

    int Threads() const { return threads_; }

    // The skip bounds of the world the frames show (null: none), for every thread's context.
    void UseSkipBounds(const SkipBounds* bounds);

    // Draws one frame as RenderFrame does, on Threads() threads (OpenMP's team; one thread, or a window
    // more than 480 rows high: RenderFrame itself, with the calling thread's context).
    void RenderFrame(const Orb& orb);

    // The steps of RenderFrame, for a team of the caller's own (tests run them on std::threads):
    // BeginFrame once; then DrawChunk for every chunk 0 .. ChunkCount() - 1, each by one thread with a
    // worker index 0 .. Threads() - 1 that no other thread uses in this frame; then, after every chunk is
    // done, CopyRows over the rows 0 .. vVideo_Range - 1 (row 0 is the window's bottom row) in bands, each
    // band by one thread. The calling thread's context binding is changed by DrawChunk.
    void BeginFrame(const Orb& orb);
    int32_t ChunkCount() const { return chunks_; }
    void DrawChunk(const Orb& orb, int worker, int32_t chunk);
    void CopyRows(const Orb& orb, int32_t firstRow, int32_t endRow) const;

  private:
    int threads_;
    std::unique_ptr<RenderContext[]> workers_;  // one context per thread of the team
    std::unique_ptr<uint8_t[]> stripMemory_;    // the strips, with room to align them to a cache line
    uint8_t* strips_ = nullptr;                 // chunk k's strip starts at strips_ + k * stripBytes_
    int32_t stripBytes_ = 0;                    // kStripColumns x vVideo_Range, in whole cache lines
    int32_t chunks_ = 0;                        // chunks of the current frame's view
    const SkipBounds* skip_ = nullptr;
};
