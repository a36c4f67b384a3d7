// SPDX-License-Identifier: MIT
// The emulated processor's local descriptor table: the selectors a protected-mode program uses to
// reach memory, as the DPMI host hands them out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace orb::platform {

enum class SegmentKind : uint8_t {
    Free,
    Data,         // memory of the emulated PC, reached through the linear bus
    ProgramCode,  // the program's own code segment (handler entry points, see Machine::CodeAddress)
    ProgramData,  // the program's own data segment (memory of the host process)
    HostCode,     // the DPMI host's code (its default interrupt handlers)
};

struct Descriptor {
    SegmentKind Kind = SegmentKind::Free;
    bool Fixed = false;  // created by the host; cannot be freed or changed by the program
    uint32_t Base = 0;   // linear address of byte 0
    uint32_t Limit = 0;  // highest valid offset
};

class DescriptorTable {
  public:
    static constexpr int kEntries = 512;

    DescriptorTable();

    // The selectors the host creates at start.
    static constexpr uint16_t kProgramCode = (1 << 3) | 7;
    static constexpr uint16_t kProgramData = (2 << 3) | 7;
    static constexpr uint16_t kHostCode = (3 << 3) | 7;

    // Allocates `count` consecutive free data descriptors (base 0, limit 0); returns the first selector.
    std::optional<uint16_t> Allocate(int count);
    // Frees a descriptor the program allocated; false for a fixed or unused one.
    bool Free(uint16_t selector);

    // The descriptor behind a selector, or nullptr when the selector names no used descriptor.
    Descriptor* Find(uint16_t selector);
    const Descriptor* Find(uint16_t selector) const;

    // What the processor's LAR instruction reports for a selector: the access-rights bytes of its
    // descriptor (present, privilege 3, data read/write or code execute/read), 0 for a bad selector.
    uint32_t AccessRights(uint16_t selector) const;

    int UsedCount() const;

  private:
    static int IndexOf(uint16_t selector);
    std::array<Descriptor, kEntries> Entries_{};
};

}  // namespace orb::platform
