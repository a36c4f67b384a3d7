// SPDX-License-Identifier: MIT
// Register sets exchanged with the emulated DPMI host and the real-mode BIOS.
//
// Both layouts are the ones the DPMI 0.9 interface defines, so the code above this layer reads
// like code written for a real host. All values are little-endian, as on the PC.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orb::platform {

#pragma pack(push, 1)
// Register set loaded before and stored after one int 31h call (38 bytes).
struct DpmiRegisters {
    uint32_t Eax = 0, Ebx = 0, Ecx = 0, Edx = 0, Ebp = 0, Esi = 0, Edi = 0;
    uint16_t Ds = 0, Es = 0, Fs = 0, Gs = 0;
    uint16_t Flags = 0;  // bit 0: carry, set by the host when a service fails (AX holds the error)
};

// The real-mode register structure of service 0300h (simulate real-mode interrupt), 50 bytes.
struct RealModeRegisters {
    uint32_t Edi, Esi, Ebp, Reserved, Ebx, Edx, Ecx, Eax;
    uint16_t Flags, Es, Ds, Fs, Gs, Ip, Cs, Sp, Ss;
};
#pragma pack(pop)
static_assert(sizeof(DpmiRegisters) == 38);
static_assert(sizeof(RealModeRegisters) == 50);

inline constexpr uint16_t kCarryFlag = 0x0001;
inline constexpr uint16_t kZeroFlag = 0x0040;
static_assert(offsetof(RealModeRegisters, Eax) == 28);
static_assert(offsetof(RealModeRegisters, Flags) == 32);
static_assert(offsetof(RealModeRegisters, Ss) == 48);

// Low and high bytes and the low word of a 32-bit register.
inline uint8_t LowByte(uint32_t r) {
    return static_cast<uint8_t>(r);
}
inline uint8_t HighByte(uint32_t r) {
    return static_cast<uint8_t>(r >> 8);
}
inline uint16_t LowWord(uint32_t r) {
    return static_cast<uint16_t>(r);
}
// r with its low word replaced by w (the upper half is kept, as a 16-bit register write does).
inline uint32_t WithLowWord(uint32_t r, uint16_t w) {
    return (r & 0xFFFF0000u) | w;
}

// DPMI 1.0 error codes that the emulated host returns in AX with the carry flag set.
inline constexpr uint16_t kDpmiUnsupportedFunction = 0x8001;
inline constexpr uint16_t kDpmiDescriptorUnavailable = 0x8011;
inline constexpr uint16_t kDpmiInvalidValue = 0x8021;
inline constexpr uint16_t kDpmiInvalidSelector = 0x8022;
// DOS error codes of the DOS memory services 0100h/0101h.
inline constexpr uint16_t kDosInsufficientMemory = 0x0008;
inline constexpr uint16_t kDosInvalidBlock = 0x0009;

}  // namespace orb::platform
