// SPDX-License-Identifier: MIT
#include "platform/descriptor_table.h"

namespace orb::platform {

namespace {
// Hands out selectors and resolves them back to entries of one fixed array. An entry is free when
// its Kind is Free; there is no separate free list, so allocation, lookup and counting all go by
// that field. Free and AccessRights reach their entry through Find, which relies on IndexOf to
// reject malformed selectors. Find returns a pointer into the array, so a caller can set base and
// limit in place.
constexpr int kFirstFree = 4;  // entries 0 (null) to 3 belong to the host
// The index sits above three low bits that are set: index 4 gives (4 << 3) | 7 = 0x27.
uint16_t SelectorOf(int index) {
    return static_cast<uint16_t>((index << 3) | 7);
}
}  // namespace

DescriptorTable::DescriptorTable() {
    Entries_[1] = Descriptor{SegmentKind::ProgramCode, true, 0, 0xFFFFFFFF};
    Entries_[2] = Descriptor{SegmentKind::ProgramData, true, 0, 0xFFFFFFFF};
    Entries_[3] = Descriptor{SegmentKind::HostCode, true, 0, 0xFFFFFFFF};
}

int DescriptorTable::IndexOf(uint16_t selector) {
    if ((selector & 7) != 7) return -1;  // the host hands out LDT selectors of privilege 3 only
    const int index = selector >> 3;
    // Index 0 is the null entry, so selector 7 is refused as well.
    return index > 0 && index < kEntries ? index : -1;
}

std::optional<uint16_t> DescriptorTable::Allocate(int count) {
    if (count <= 0) return std::nullopt;
    for (int first = kFirstFree; first + count <= kEntries; ++first) {
        int n = 0;
        while (n < count && Entries_[first + n].Kind == SegmentKind::Free) ++n;
        if (n == count) {
            for (int i = 0; i < count; ++i) Entries_[first + i] = Descriptor{SegmentKind::Data, false, 0, 0};
            return SelectorOf(first);
        }
        // Entry first + n is in use, so no run can span it. With free entry 4 and used entry 5, n
        // is 1 and the loop's own increment resumes at 6.
        first += n;
    }
    return std::nullopt;
}

bool DescriptorTable::Free(uint16_t selector) {
    Descriptor* d = Find(selector);
    if (d == nullptr || d->Fixed) return false;
    *d = Descriptor{};
    return true;
}

Descriptor* DescriptorTable::Find(uint16_t selector) {
    const int index = IndexOf(selector);
    if (index < 0 || Entries_[index].Kind == SegmentKind::Free) return nullptr;
    return &Entries_[index];
}

const Descriptor* DescriptorTable::Find(uint16_t selector) const {
    return const_cast<DescriptorTable*>(this)->Find(selector);
}

uint32_t DescriptorTable::AccessRights(uint16_t selector) const {
    const Descriptor* d = Find(selector);
    if (d == nullptr) return 0;
    // Access byte in bits 8..15: present (0x80), DPL 3 (0x60), code/data segment (0x10), then
    // type 0x2 (data, writable) or 0xA (code, readable). Bit 22 (D) marks a 32-bit segment.
    switch (d->Kind) {
        case SegmentKind::Data:
            // A limit above 0xFFFFF does not fit the descriptor's 20-bit field, so bit 23
            // (granularity) reports it as counted in pages.
            return 0x0000F200 | (d->Limit > 0xFFFFF ? 0x00800000u : 0u);
        case SegmentKind::ProgramData:
            return 0x00C0F200;
        case SegmentKind::ProgramCode:
        case SegmentKind::HostCode:
            return 0x00C0FA00;
        case SegmentKind::Free:
            break;
    }
    return 0;
}

int DescriptorTable::UsedCount() const {
    int n = 0;
    for (const Descriptor& d : Entries_) n += d.Kind != SegmentKind::Free;
    return n;
}

}  // namespace orb::platform
