// SPDX-License-Identifier: MIT
#include "platform/dpmi_host.h"

#include <algorithm>
#include <cstring>

#include "platform/host_memory.h"
#include "platform/machine.h"

namespace orb::platform {

DpmiHost::DpmiHost(Machine& machine) : Machine_(machine) {
    for (int n = 0; n < 256; ++n) {
        Vectors_[n] = Vector{DescriptorTable::kHostCode, HostHandlerOffset(static_cast<uint8_t>(n))};
    }
}

void DpmiHost::Int31(DpmiRegisters& r, void* esEdi) {
    if (Service(r, esEdi)) {
        r.Flags &= static_cast<uint16_t>(~kCarryFlag);
    } else {
        r.Flags |= kCarryFlag;
    }
}

namespace {
uint32_t Join(uint32_t high, uint32_t low) {
    return (LowWord(high) << 16) | LowWord(low);
}
}  // namespace

bool DpmiHost::Service(DpmiRegisters& r, void* esEdi) {
    DescriptorTable& table = Machine_.Descriptors();
    auto fail = [&r](uint16_t code) {
        r.Eax = WithLowWord(r.Eax, code);
        return false;
    };
    switch (LowWord(r.Eax)) {
        case 0x0000: {  // allocate CX descriptors -> AX = first selector
            const auto sel = table.Allocate(LowWord(r.Ecx));
            if (!sel) return fail(LowWord(r.Ecx) == 0 ? kDpmiInvalidValue : kDpmiDescriptorUnavailable);
            r.Eax = WithLowWord(r.Eax, *sel);
            return true;
        }
        case 0x0001: {  // free descriptor BX
            const uint16_t sel = LowWord(r.Ebx);
            const Descriptor* d = table.Find(sel);
            // The host's own selectors and those of 0002h (fixed) and of DOS blocks stay.
            if (d == nullptr || d->Fixed || DosBlockOf_.count(sel) != 0) return fail(kDpmiInvalidSelector);
            table.Free(sel);
            return true;
        }
        case 0x0002: {  // real-mode segment BX -> AX = selector (the same one for every call)
            const uint16_t segment = LowWord(r.Ebx);
            auto it = SegmentSelectors_.find(segment);
            if (it == SegmentSelectors_.end()) {
                const auto sel = table.Allocate(1);
                if (!sel) return fail(kDpmiDescriptorUnavailable);
                Descriptor* d = table.Find(*sel);
                d->Base = uint32_t{segment} << 4;
                d->Limit = 0xFFFF;
                d->Fixed = true;
                it = SegmentSelectors_.emplace(segment, *sel).first;
            }
            r.Eax = WithLowWord(r.Eax, it->second);
            return true;
        }
        case 0x0006: {  // base of BX -> CX:DX
            const Descriptor* d = table.Find(LowWord(r.Ebx));
            if (d == nullptr) return fail(kDpmiInvalidSelector);
            r.Ecx = WithLowWord(r.Ecx, static_cast<uint16_t>(d->Base >> 16));
            r.Edx = WithLowWord(r.Edx, static_cast<uint16_t>(d->Base));
            return true;
        }
        case 0x0007:    // set base of BX to CX:DX
        case 0x0008: {  // set limit of BX to CX:DX
            Descriptor* d = table.Find(LowWord(r.Ebx));
            if (d == nullptr || d->Fixed || d->Kind != SegmentKind::Data) return fail(kDpmiInvalidSelector);
            const uint32_t value = Join(r.Ecx, r.Edx);
            if (LowWord(r.Eax) == 0x0007) {
                d->Base = value;
            } else {
                // Above 1 MiB a limit is counted in pages, so its low 12 bits must be set.
                if (value > 0xFFFFF && (value & 0xFFF) != 0xFFF) return fail(kDpmiInvalidValue);
                d->Limit = value;
            }
            return true;
        }
        case 0x0100: {  // allocate BX paragraphs of DOS memory -> AX = segment, DX = selector
            const uint32_t paragraphs = LowWord(r.Ebx);
            uint16_t segment = 0;
            if (!Machine_.DosPool().Allocate(paragraphs, segment)) {
                r.Ebx = WithLowWord(r.Ebx, static_cast<uint16_t>(Machine_.DosPool().LargestFree()));
                return fail(kDosInsufficientMemory);
            }
            const auto sel = table.Allocate(1);
            if (!sel) {
                Machine_.DosPool().Free(segment);
                return fail(kDpmiDescriptorUnavailable);
            }
            Descriptor* d = table.Find(*sel);
            d->Base = uint32_t{segment} << 4;
            d->Limit = paragraphs * 16 - 1;
            DosBlockOf_[*sel] = segment;
            r.Eax = WithLowWord(r.Eax, segment);
            r.Edx = WithLowWord(r.Edx, *sel);
            return true;
        }
        case 0x0101: {  // free the DOS block of selector DX
            const auto it = DosBlockOf_.find(LowWord(r.Edx));
            if (it == DosBlockOf_.end()) return fail(kDosInvalidBlock);
            Machine_.DosPool().Free(it->second);
            table.Free(it->first);
            DosBlockOf_.erase(it);
            return true;
        }
        case 0x0204: {  // vector BL -> CX:EDX
            ++GetVectorCalls_;
            const Vector& v = Vectors_[LowByte(r.Ebx)];
            r.Ecx = WithLowWord(r.Ecx, v.Selector);
            r.Edx = v.Offset;
            return true;
        }
        case 0x0205: {  // vector BL := CX:EDX; CX must be a code selector
            ++SetVectorCalls_;
            const Descriptor* d = table.Find(LowWord(r.Ecx));
            if (d == nullptr || (d->Kind != SegmentKind::ProgramCode && d->Kind != SegmentKind::HostCode)) {
                return fail(kDpmiInvalidSelector);
            }
            Vectors_[LowByte(r.Ebx)] = Vector{LowWord(r.Ecx), r.Edx};
            return true;
        }
        case 0x0300: {  // simulate real-mode interrupt BL with the structure at ES:EDI
            ++RealModeCalls_;
            if (HighByte(r.Ebx) != 0 && HighByte(r.Ebx) != 1) return fail(kDpmiInvalidValue);
            if (LowWord(r.Ecx) != 0) return fail(kDpmiInvalidValue);  // no stack words are copied
            if (r.Es != DescriptorTable::kProgramData || esEdi == nullptr) return fail(kDpmiInvalidSelector);
            RealModeRegisters regs;
            std::memcpy(&regs, esEdi, sizeof regs);
            Machine_.RealModeInterrupt(LowByte(r.Ebx), regs);
            std::memcpy(esEdi, &regs, sizeof regs);
            return true;
        }
        case 0x0400: {  // version 0.90, 32-bit host, real mode for reflected interrupts, virtual memory
            r.Eax = WithLowWord(r.Eax, 0x005A);
            r.Ebx = WithLowWord(r.Ebx, 0x0007);
            // The processor class: 6, the 686 family that every processor this runs on belongs to.
            r.Ecx = (r.Ecx & 0xFFFFFF00u) | 6u;
            r.Edx =
                WithLowWord(r.Edx, (InterruptController::kMasterBase << 8) | InterruptController::kSlaveBase);
            return true;
        }
        case 0x0500: {  // free memory information: 48 bytes at ES:EDI
            if (r.Es != DescriptorTable::kProgramData || esEdi == nullptr) return fail(kDpmiInvalidSelector);
            uint32_t values[12];
            FreeMemoryInformation(values);
            std::memcpy(esEdi, values, sizeof values);
            return true;
        }
        default:
            return fail(kDpmiUnsupportedFunction);
    }
}

void DpmiHost::FreeMemoryInformation(uint32_t (&values)[12]) const {
    // The figures of the machine this runs on, as a 32-bit host would see them: at most 4 GiB of
    // linear address space, and byte counts that fit in a signed 32-bit value.
    const HostMemory host = ReadHostMemory();
    const uint64_t page = 4096;
    const uint64_t linearPages = (uint64_t{1} << 32) / page;
    const uint64_t freeRam = host.FreeRam;
    const uint64_t totalRam = host.TotalRam;
    const uint64_t freeSwap = host.FreeSwap;
    const uint64_t totalSwap = host.TotalSwap;
    auto pages = [&](uint64_t bytes) { return static_cast<uint32_t>(std::min(bytes / page, linearPages)); };
    values[0] = static_cast<uint32_t>(std::min<uint64_t>(freeRam + freeSwap, 0x7FFFF000));
    values[1] = pages(freeRam + freeSwap);  // maximum unlocked page allocation
    values[2] = pages(freeRam);             // maximum locked page allocation
    values[3] = static_cast<uint32_t>(linearPages);
    values[4] = pages(totalRam + totalSwap);  // total unlocked pages
    values[5] = pages(freeRam);               // free pages
    values[6] = pages(totalRam);              // physical pages
    values[7] = pages(std::min<uint64_t>(freeRam + freeSwap, linearPages * page));
    values[8] = pages(totalSwap);
    values[9] = values[10] = values[11] = 0xFFFFFFFF;  // reserved
}

}  // namespace orb::platform
