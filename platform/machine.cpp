// SPDX-License-Identifier: MIT
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cp/assert.h"
#include "cp/image/indexed_png.h"
#include "platform/dpmi_host.h"
#include "platform/keyboard_bios.h"
#include "platform/video_bios.h"

namespace orb::platform {

namespace {

// Ties the parts of an emulated PC together: memory, ports, interrupts and display. Port reads and
// writes go to the device that owns the port, and memory copies are split where the address map
// changes. Keys are queued by Key and reach a handler only through DeliverInterrupts, which
// ServicePoint and Halt call. This pointer holds the one running machine, set by the constructor
// and cleared by the destructor.
Machine* gCurrent = nullptr;

constexpr uint32_t kWindowEnd = kWindowLinearBase + kWindowBytes;
constexpr uint32_t kRomStart = 0xC0000;
constexpr uint32_t kRomEnd = 0xC8000;
constexpr uint32_t kSystemRomStart = 0xF0000;
// Program handlers are host functions with no real address in the emulated machine. CodeAddress
// makes up an offset for each one, and CallVector turns it back into an index.
constexpr uint32_t kCodeEntryBase = 0x00010000;  // offsets of program handlers in the code segment
constexpr uint32_t kCodeEntryStep = 0x10;

}  // namespace

// The asserts come before anything global is changed. The DPMI host and the two BIOS parts are
// handed *this while the machine is still being built, and gCurrent is set only once they exist.
Machine::Machine(std::unique_ptr<Presenter> presenter, MachineOptions options)
    : Presenter_(std::move(presenter)), Options_(std::move(options)), Ram_(kConventionalBytes, 0) {
    ORB_ASSERT_TEXT("pc", gCurrent == nullptr, "only one emulated PC runs at a time");
    ORB_ASSERT("pc", Presenter_ != nullptr);
    Dpmi_ = std::make_unique<DpmiHost>(*this);
    Video_ = std::make_unique<VideoBios>(*this);
    KeyboardBios_ = std::make_unique<KeyboardBios>(*this);
    gCurrent = this;
    SetProgramFolder(Options_.Files);
}

Machine::~Machine() {
    SetProgramFolder({});
    gCurrent = nullptr;
}

Machine& Machine::Current() {
    ORB_ASSERT_TEXT("pc", gCurrent != nullptr, "no emulated PC is running");
    return *gCurrent;
}

void Machine::Int31(DpmiRegisters& regs, void* esEdi) {
    Dpmi_->Int31(regs, esEdi);
}

// Only video (10h) and keyboard (16h) are served; another number leaves the registers as they
// were.
void Machine::RealModeInterrupt(uint8_t n, RealModeRegisters& regs) {
    if (n == 0x10) Video_->Int10(regs);
    if (n == 0x16) KeyboardBios_->Int16(regs);
}

// --- Memory ----------------------------------------------------------------------------------------

bool Machine::ReadLinear(uint32_t address, void* dst, uint32_t n) const {
    // The sum is taken in 64 bits, as address 0xFFFFFFFF plus 2 would wrap to 1 and pass. The
    // whole range is checked before the first copy, so a failed read leaves `dst` untouched.
    if (uint64_t{address} + n > kConventionalBytes) return false;
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        // Each pass copies up to the next edge of the display window. A 10-byte read that starts 4
        // bytes below the window takes 4 bytes from RAM and the other 6 through WindowRead.
        if (address >= kWindowLinearBase && address < kWindowEnd) {
            const uint32_t chunk = std::min(n, kWindowEnd - address);
            for (uint32_t i = 0; i < chunk; ++i) out[i] = Vga_.WindowRead(address - kWindowLinearBase + i);
            address += chunk, out += chunk, n -= chunk;
        } else {
            const uint32_t limit = address < kWindowLinearBase ? kWindowLinearBase : kConventionalBytes;
            const uint32_t chunk = std::min(n, limit - address);
            std::memcpy(out, Ram_.data() + address, chunk);
            address += chunk, out += chunk, n -= chunk;
        }
    }
    return true;
}

// Copies piece by piece like ReadLinear, but with ROM areas that swallow writes. Such a write
// still returns true; false means only that the range runs past conventional memory, and then
// nothing has been written.
bool Machine::WriteLinear(uint32_t address, const void* src, uint32_t n) {
    if (uint64_t{address} + n > kConventionalBytes) return false;
    const auto* in = static_cast<const uint8_t*>(src);
    while (n > 0) {
        uint32_t chunk;
        if (address >= kWindowLinearBase && address < kWindowEnd) {
            chunk = std::min(n, kWindowEnd - address);
            // The window maps onto one bank of display memory: one contiguous block.
            const uint64_t at =
                uint64_t{Vga_.WindowPosition()} * kWindowGranularity + (address - kWindowLinearBase);
            std::vector<uint8_t>& memory = Vga_.Memory();
            // Bytes that would land behind the end of display memory are dropped, but `chunk`
            // still counts them, so the copy moves on past the window.
            if (at < memory.size()) {
                const uint32_t fit = static_cast<uint32_t>(std::min<uint64_t>(chunk, memory.size() - at));
                std::memcpy(memory.data() + at, in, fit);
            }
        } else if (address >= kRomStart && address < kRomEnd) {
            chunk = std::min(n, kRomEnd - address);  // ROM: writes are ignored
        } else if (address >= kSystemRomStart) {
            // The system ROM reaches to the end of conventional memory, so all that is left of the
            // write is skipped.
            chunk = n;
        } else {
            // RAM lies in three stretches: below the window, from the window's end to the ROM, and
            // between the two ROM areas. The limit is the start of the area that follows the
            // current stretch.
            const uint32_t limit = address < kWindowLinearBase ? kWindowLinearBase
                                   : address < kRomStart       ? kRomStart
                                                               : kSystemRomStart;
            chunk = std::min(n, limit - address);
            std::memcpy(Ram_.data() + address, in, chunk);
        }
        address += chunk, in += chunk, n -= chunk;
    }
    return true;
}

bool Machine::ReadSelector(uint16_t selector, uint32_t offset, void* dst, uint32_t n) const {
    const Descriptor* d = Descriptors_.Find(selector);
    // A read of zero bytes succeeds for a selector that exists, whatever its kind. Getting it out
    // of the way here also keeps n - 1 below from going under zero.
    if (d == nullptr || d->Kind != SegmentKind::Data || n == 0) return n == 0 && d != nullptr;
    // Limit is the last valid offset, not the size. With a limit of 0xFFFF, one byte at offset
    // 0xFFFF passes, while two give 0x10000 and fail.
    if (uint64_t{offset} + n - 1 > d->Limit) return false;
    const uint64_t linear = uint64_t{d->Base} + offset;
    // Checked before the cast to 32 bits, which would otherwise cut a large base plus offset down
    // to a low address.
    if (linear + n > kConventionalBytes) return false;
    return ReadLinear(static_cast<uint32_t>(linear), dst, n);
}

// Follows the same rules as ReadSelector. The ROM rule of WriteLinear applies as well, so true
// does not prove that the bytes were stored.
bool Machine::WriteSelector(uint16_t selector, uint32_t offset, const void* src, uint32_t n) {
    const Descriptor* d = Descriptors_.Find(selector);
    if (d == nullptr || d->Kind != SegmentKind::Data || n == 0) return n == 0 && d != nullptr;
    if (uint64_t{offset} + n - 1 > d->Limit) return false;
    const uint64_t linear = uint64_t{d->Base} + offset;
    if (linear + n > kConventionalBytes) return false;
    return WriteLinear(static_cast<uint32_t>(linear), src, n);
}

uint32_t Machine::LoadAccessRights(uint16_t selector) const {
    return Descriptors_.AccessRights(selector);
}

// --- Ports and interrupts -----------------------------------------------------------------------------

uint8_t Machine::In(uint16_t port) {
    switch (port) {
        case 0x20:
            return Pic_.InService();
        case 0x21:
            return Pic_.ReadMask();
        case 0x60:
            // Reading has a side effect: it empties the output buffer, which is how
            // DeliverInterrupts tells that a handler took the byte.
            return Keyboard_.ReadData();
        case 0x61:
            return Keyboard_.ReadPortB();
        case 0x64:
            return Keyboard_.ReadStatus();
        default:
            break;
    }
    if (port >= Uart::kBase && port < Uart::kBase + 8) return Uart_.Read(port);
    return 0xFF;  // nothing answers on the bus
}

void Machine::Out(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x20:
            Pic_.WriteCommand(value);
            return;
        case 0x21:
            Pic_.WriteMask(value);
            return;
        case 0x61:
            Keyboard_.WritePortB(value);
            return;
        default:
            break;
    }
    if (port >= Uart::kBase && port < Uart::kBase + 8) Uart_.Write(port, value);
}

// Low byte first, as on the PC bus: 0x1234 sends 0x34 to `port` and 0x12 to the port after it.
void Machine::OutWord(uint16_t port, uint16_t value) {
    Out(port, static_cast<uint8_t>(value));
    Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Machine::EnableInterrupts() {
    // Nothing is delivered here; keys already queued wait for the next ServicePoint or Halt.
    InterruptsEnabled_ = true;
}

// The same handler gets the same address each time. New ones are added at the end, so addresses
// given out earlier stay valid: the third handler gets offset 0x10000 + 2 * 0x10 = 0x10020.
FarPointer Machine::CodeAddress(InterruptHandler handler) {
    auto it = std::find(CodeEntries_.begin(), CodeEntries_.end(), handler);
    if (it == CodeEntries_.end()) it = CodeEntries_.insert(CodeEntries_.end(), handler);
    const auto index = static_cast<uint32_t>(it - CodeEntries_.begin());
    return FarPointer{DescriptorTable::kProgramCode, kCodeEntryBase + index * kCodeEntryStep};
}

void Machine::Key(uint8_t makeCode, bool extended, bool pressed) {
    Keyboard_.QueueKey(makeCode, extended, pressed);
}

void Machine::CallVector(uint8_t vector) {
    const uint16_t selector = Dpmi_->VectorSelector(vector);
    const uint32_t offset = Dpmi_->VectorOffset(vector);
    // The offset must be one that CodeAddress gave out: not below the base, where the subtraction
    // would wrap, on a multiple of the step, and within the list.
    if (selector == DescriptorTable::kProgramCode && offset >= kCodeEntryBase &&
        (offset - kCodeEntryBase) % kCodeEntryStep == 0 &&
        (offset - kCodeEntryBase) / kCodeEntryStep < CodeEntries_.size()) {
        CodeEntries_[(offset - kCodeEntryBase) / kCodeEntryStep]();
        return;
    }
    if (selector == DescriptorTable::kHostCode && offset == DpmiHost::HostHandlerOffset(vector)) {
        // This is the vector of IRQ 1, the keyboard, whose default handler sends the end of
        // interrupt itself.
        if (vector == InterruptController::kMasterBase + 1) {
            KeyboardBios_->HostInterrupt9();
        } else if (vector >= InterruptController::kMasterBase &&
                   vector < InterruptController::kMasterBase + 8) {
            Out(0x20, 0x20);  // the host's default handler of a hardware interrupt: end of interrupt
        }
    }
    // A vector that points nowhere known: the interrupt is lost (and stays in service).
}

void Machine::DeliverInterrupts() {
    if (Delivering_) return;  // a handler that reaches a service point does not nest
    Delivering_ = true;
    constexpr int kKeyboardIrq = 1;
    // LoadOutputBuffer moves a byte as it is tested, so a byte can sit in the output buffer while
    // the interrupt controller holds IRQ 1 back. It stays there for a later call. An extended key
    // press takes two passes, one for 0xE0 and one for its code.
    while (InterruptsEnabled_ && Keyboard_.LoadOutputBuffer() && Pic_.CanDeliver(kKeyboardIrq)) {
        Pic_.Acknowledge(kKeyboardIrq);
        CallVector(InterruptController::kMasterBase + kKeyboardIrq);
        // Without this the same byte could raise the interrupt over and over; it is offered again
        // at the next delivery.
        if (Keyboard_.OutputBufferFull()) break;  // the handler did not take the byte
    }
    Delivering_ = false;
}

void Machine::ServicePoint() {
    // Polling comes first, so that a key the presenter reports now can reach its handler in this
    // same service point.
    Presenter_->Poll(*this);
    DeliverInterrupts();
}

void Machine::Halt() {
    if (QuitRequested_) return;
    // Waiting while a key is ready for delivery would leave the program asleep on input it already
    // has, so the presenter waits only when nothing can be delivered.
    const bool deliverable = InterruptsEnabled_ && !Keyboard_.Idle() && Pic_.CanDeliver(1);
    if (!deliverable) Presenter_->Wait(*this);
    DeliverInterrupts();
}

// --- Display ---------------------------------------------------------------------------------------

void Machine::VerticalRetrace() {
    const VideoMode& mode = Vga_.Mode();
    if (Options_.Fps > 0) {
        using Clock = std::chrono::steady_clock;
        // Converted to clock ticks before the division, as whole seconds divided by 60 would give
        // zero.
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / Options_.Fps;
        const auto now = Clock::now();
        // At 50 frames a second the period is 20 ms. A delay of 5 ms is made up by the next
        // frames, but after a stall of 100 ms the beat restarts at `now` instead of rushing out
        // five frames.
        if (NextRefresh_ < now - period) NextRefresh_ = now;  // fell behind: start a new beat
        std::this_thread::sleep_until(NextRefresh_);
        NextRefresh_ += period;
    }
    // Placed after the sleep, so text modes keep the same pace though they show and count no
    // frame.
    if (!mode.Graphics) return;
    const size_t bytes = static_cast<size_t>(mode.BytesPerScanLine) * mode.Height;
    const std::vector<uint8_t>& memory = Vga_.Memory();
    // A picture that would run past display memory is skipped whole: it is neither shown, recorded
    // nor counted.
    if (Vga_.DisplayStart() + bytes > memory.size()) return;
    // The BIOS's graphics modes have scan lines exactly as long as the picture is wide (no 4F06h to
    // lengthen them), so the displayed picture is one block of display memory, shown as it stands:
    // no copy per frame.
    ORB_ASSERT_VALUES("pc", mode.BytesPerScanLine == static_cast<uint32_t>(mode.Width),
                      "a graphics mode with padded scan lines", ORB_VALUE(mode.BytesPerScanLine),
                      ORB_VALUE(mode.Width));
    const uint8_t* shown = memory.data() + Vga_.DisplayStart();
    Presenter_->Show(shown, mode.Width, mode.Height, Vga_.Dac().data());
    if (!Options_.RecordDir.empty()) {
        char name[32];
        // The number is the count of frames shown before this one, so the eighth becomes
        // "/frame-00007.png".
        std::snprintf(name, sizeof name, "/frame-%05d.png", FramesShown_);
        std::string why;
        if (!WriteIndexedPng(Options_.RecordDir + name, shown, mode.Width, mode.Height,
                             WidenPalette(Vga_.Dac().data()).data(), &why)) {
            std::fprintf(stderr, "orb: %s%s: cannot write the recorded frame: %s\n",
                         Options_.RecordDir.c_str(), name, why.c_str());
            Options_.RecordDir.clear();  // report once, keep running; the host fails at the end
            RecordFailed_ = true;
        }
    }
    ++FramesShown_;
}

}  // namespace orb::platform
