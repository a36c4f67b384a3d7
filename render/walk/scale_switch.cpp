// The state shared by the copies of the scale switch, and the end of a column that cannot go on.
#include "render/walk/scale_switch.h"

namespace walk {

int32_t CoarsestScaleHalf = 2048;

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

}  // namespace walk
