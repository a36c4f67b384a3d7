// SPDX-License-Identifier: MIT
// The RenderSpan pool, the renderer's shared statics, and the list operations that need no camera.
#include "render/render_list.h"

#include "cp/fixed_point.h"

// FreeList names entry 1 from construction, but the entries' Next links stay null until LinkPool
// runs.
RenderContext MainRenderContext;
CameraCellRecord CameraCell{};

// Entry 0 is linked too, so the head's Next names entry 1 until StartColumn replaces it. At i =
// 480 the link is one past the array, which equals PoolEnd.
void RenderContext::LinkPool() {
    for (int i = 0; i < kRenderSpanPoolSize; ++i) SpanPool[i].Next = &SpanPool[0] + i + 1;
    FreeList = &SpanPool[1];
}

void LinkRenderSpanPool() {
    MainRenderContext.LinkPool();
}

void ResetRenderList() {
    RenderSpan* head = RenderListHead;
    // With an empty list the search for the top span would start from null.
    if (head->Next == nullptr) return;
    RenderSpan* s = head->Next;
    while (s->Next != nullptr) s = s->Next;
    // Walking back from the top pushes the top span first, so the lowest span ends up at the head.
    while (s != head) {
        RenderSpan* below = s->Prev;
        s->Next = FreeList;
        FreeList = s;
        s = below;
    }
    // The head still names the lowest span, which is now a free entry.
    head->Next = nullptr;
}

namespace {

void Line(std::ostream& out, const char* label) {
    // The width applies to the next output only, so it pads the label and not the value.
    out.width(30);
    out << label << " = ";
}

}  // namespace

void DumpRenderList(std::ostream& out) {
    for (const RenderSpan* p = RenderListHead->Next; p != nullptr; p = p->Next) {
        Line(out, "p->Next"), out << static_cast<const void*>(p->Next) << '\n';
        Line(out, "p->Prev"), out << static_cast<const void*>(p->Prev) << '\n';
        Line(out, "p->First_zLong"), out << Fixed32_32ToReal(p->First_zLong) << '\n';
        Line(out, "p->First_zHLong_Step"), out << Fixed32_32ToReal(p->First_zHLong_Step) << '\n';
        Line(out, "p->First_zShort"), out << Fixed32_32ToReal(p->First_zShort) << '\n';
        Line(out, "p->First_zHShort_Step"), out << Fixed32_32ToReal(p->First_zHShort_Step) << '\n';
        // Without the cast the stream would print a uint8_t pointer as a character string instead
        // of an address.
        Line(out, "(void*)(p->First_Pixel)"), out << static_cast<const void*>(p->First_Pixel) << '\n';
        Line(out, "p->Last_zLong"), out << Fixed32_32ToReal(p->Last_zLong) << '\n';
        Line(out, "p->Last_zHLong_Step"), out << Fixed32_32ToReal(p->Last_zHLong_Step) << '\n';
        Line(out, "p->Last_zShort"), out << Fixed32_32ToReal(p->Last_zShort) << '\n';
        Line(out, "p->Last_zHShort_Step"), out << Fixed32_32ToReal(p->Last_zHShort_Step) << '\n';
        Line(out, "(void*)(p->Last_Pixel)"), out << static_cast<const void*>(p->Last_Pixel) << '\n';
        Line(out, "Dist");
        // Bytes divided by the row length give the rows between the end pixels, so a one-row span
        // prints 0 and a three-row span 2.
        out << static_cast<double>(p->First_Pixel - p->Last_Pixel) / static_cast<double>(Pitch) << '\n';
        out << "********\n";
    }
}
