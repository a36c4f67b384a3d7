// SPDX-License-Identifier: MIT
// The render context a thread draws its columns with.
//
// The column routines, the wall drawers and the scale switch reach the Render List and the column state
// through ColumnContext(): the context bound to the calling thread. Every thread starts bound to the
// program's main context, so the demo's single-threaded frame draws with the one static pool; a worker
// of a frame drawn on several threads binds a context of its own before its first column.
#pragma once

#include "render/render_list.h"

// The context of the calling thread (MainRenderContext until the thread binds another).
inline thread_local RenderContext* BoundRenderContext = &MainRenderContext;

inline RenderContext& ColumnContext() {
    return *BoundRenderContext;
}

// Binds `context` to the calling thread: its columns are drawn with that context from now on.
inline void BindRenderContext(RenderContext& context) {
    BoundRenderContext = &context;
}
