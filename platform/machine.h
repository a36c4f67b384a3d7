// SPDX-License-Identifier: MIT
// The emulated PC that the display and DOS services and the keyboard handler run on.
//
// It provides what a 32-bit DOS program under a DPMI host would find: 1 MiB of conventional memory,
// selectors, the protected-mode vector table and the int 31h services (dpmi_host.h), real-mode
// int 10h with a VBE 2.0 BIOS and int 16h (video_bios.h, keyboard_bios.h), display memory behind a
// 64 KiB window at segment 0xA000 (vga_adapter.h), and the ports of the keyboard controller, the
// interrupt controller and the first UART.
//
// There is no processor to emulate: the program is host code. Hardware interrupts are delivered
// synchronously at the program's service points (ServicePoint, Halt), which is where the program
// reads its key state or waits for a key. The display is shown when the program waits for a
// vertical retrace (VBE 4F07h with BL = 80h); that is also where the refresh rate is kept.
//
// One machine runs at a time; Machine::Current() is the one the program runs on, as the PC's
// hardware is simply there for a DOS program.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cp/program_files.h"
#include "platform/descriptor_table.h"
#include "platform/dos_memory.h"
#include "platform/interrupt_controller.h"
#include "platform/keyboard_controller.h"
#include "platform/presenter.h"
#include "platform/registers.h"
#include "platform/uart.h"
#include "platform/vga_adapter.h"

namespace orb::platform {

class DpmiHost;
class VideoBios;
class KeyboardBios;

// A protected-mode far pointer: selector and 32-bit offset.
struct FarPointer {
    uint16_t Selector = 0;
    uint32_t Offset = 0;
};

// An interrupt handler of the program: no arguments, returns from the interrupt.
using InterruptHandler = void (*)();

struct MachineOptions {
    int Fps = 0;            // display refreshes per second; 0: a retrace wait returns at once
    std::string RecordDir;  // not empty: every shown frame is written as RecordDir/frame-NNNNN.png
    ProgramFolder Files;    // the program's current folder and the files presented in it
};

class Machine final : private InputSink {
  public:
    static constexpr uint32_t kConventionalBytes = 0x100000;

    explicit Machine(std::unique_ptr<Presenter> presenter, MachineOptions options = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine the program runs on. Asserts that one exists.
    static Machine& Current();

    // --- Services --------------------------------------------------------------------------------
    // int 31h with the service registers. `esEdi` is the program memory that ES:EDI names for the
    // services that take a buffer (0300h, 0500h): a 32-bit offset cannot hold a host address, so the
    // address travels beside the registers while ES must hold the program's data selector.
    void Int31(DpmiRegisters& regs, void* esEdi);
    // Runs real-mode interrupt `n` (int 10h, int 16h; any other returns at once) on `regs`.
    void RealModeInterrupt(uint8_t n, RealModeRegisters& regs);

    // --- Memory ------------------------------------------------------------------------------------
    // Linear addresses 0..0xFFFFF: RAM, with the display window at 0xA0000..0xAFFFF and the video
    // BIOS ROM at 0xC0000..0xC7FFF (writes there are ignored). A range reaching past 1 MiB fails.
    bool ReadLinear(uint32_t address, void* dst, uint32_t n) const;
    bool WriteLinear(uint32_t address, const void* src, uint32_t n);
    // Through a selector: fails (like a protection fault, but without copying anything) for a bad
    // selector, an offset range beyond the limit or a segment outside the emulated memory.
    bool ReadSelector(uint16_t selector, uint32_t offset, void* dst, uint32_t n) const;
    bool WriteSelector(uint16_t selector, uint32_t offset, const void* src, uint32_t n);
    // What LAR reports for the selector (0 for a bad one).
    uint32_t LoadAccessRights(uint16_t selector) const;
    // Direct access to RAM for the BIOS and for tests (1 MiB).
    uint8_t* Ram() { return Ram_.data(); }

    // --- Ports and interrupts ----------------------------------------------------------------------
    uint8_t In(uint16_t port);
    void Out(uint16_t port, uint8_t value);
    // A 16-bit port write: the low byte to `port`, the high byte to port + 1.
    void OutWord(uint16_t port, uint16_t value);
    void DisableInterrupts() { InterruptsEnabled_ = false; }
    void EnableInterrupts();
    bool InterruptsEnabled() const { return InterruptsEnabled_; }

    // The far pointer under which `handler` is entered through the vector table (the program's code
    // selector and an offset of its own for each handler).
    FarPointer CodeAddress(InterruptHandler handler);

    // --- Service points ----------------------------------------------------------------------------
    // The program reads its key state: input that arrived is taken without waiting and the keyboard
    // interrupts it causes are delivered.
    void ServicePoint();
    // The program waits for input: sleeps until some arrives, then delivers it (HLT).
    void Halt();
    // The window was closed or the key script ran out: the program should end.
    bool QuitRequested() const { return QuitRequested_; }

    // --- Display -------------------------------------------------------------------------------------
    // The program waits for the next vertical retrace: sleeps until the next refresh (when paced),
    // then shows the displayed part of display memory and records it.
    void VerticalRetrace();
    int FramesShown() const { return FramesShown_; }
    // A frame could not be recorded (the message was printed; recording stopped there).
    bool RecordFailed() const { return RecordFailed_; }

    VgaAdapter& Vga() { return Vga_; }
    KeyboardController& Keyboard() { return Keyboard_; }
    InterruptController& Pic() { return Pic_; }
    Uart& Serial() { return Uart_; }
    DescriptorTable& Descriptors() { return Descriptors_; }
    DosMemory& DosPool() { return DosPool_; }
    DpmiHost& Dpmi() { return *Dpmi_; }
    VideoBios& VideoRom() { return *Video_; }

  private:
    void Key(uint8_t makeCode, bool extended, bool pressed) override;
    void Quit() override { QuitRequested_ = true; }
    void DeliverInterrupts();
    void CallVector(uint8_t vector);

    std::unique_ptr<Presenter> Presenter_;
    MachineOptions Options_;
    std::vector<uint8_t> Ram_;
    VgaAdapter Vga_;
    DescriptorTable Descriptors_;
    DosMemory DosPool_;
    KeyboardController Keyboard_;
    InterruptController Pic_;
    Uart Uart_;
    std::unique_ptr<DpmiHost> Dpmi_;
    std::unique_ptr<VideoBios> Video_;
    std::unique_ptr<KeyboardBios> KeyboardBios_;
    std::vector<InterruptHandler> CodeEntries_;
    bool InterruptsEnabled_ = true;
    bool Delivering_ = false;
    bool QuitRequested_ = false;
    int FramesShown_ = 0;
    bool RecordFailed_ = false;
    std::chrono::steady_clock::time_point NextRefresh_{};
};

// The machine the program runs on (Machine::Current()).
inline Machine& Pc() {
    return Machine::Current();
}

}  // namespace orb::platform
