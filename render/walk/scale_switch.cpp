// SPDX-License-Identifier: MIT
// The end of a column that cannot go on (no coarser scale stored, or open spans left at the border).
#include "render/walk/scale_switch.h"

namespace orb::render::walk {

void FinishOpenSpans() {
    const int32_t pitch = ColumnContext().Pitch;
    RenderSpan* s = ColumnContext().Head()->Next;
    while (s != nullptr) {
        for (uint8_t* p = s->Last_Pixel; p <= s->First_Pixel; p += pitch) *p = 0;
        RenderSpan* next = s->Next;
        CloseSpan(s);
        s = next;
    }
}

}  // namespace orb::render::walk
