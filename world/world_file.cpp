// SPDX-License-Identifier: MIT
// World files: loading, writing, and the conversion of built patterns for drawing.
//
// A world file is a 16-byte little-endian header (WorldFileHeader) followed by the four tables in the
// vector store's stream format, Patterns, ZStarts, HStarts, HRefs. The patterns level is written with
// a one-byte prefix holding each pattern's mask (length - 1), so that after reading the byte before
// every pattern is its mask. The other deepest levels carry prefixes of the widths the caller asks for
// (none by default, which keeps every z list, start row and HRefs row on a word of its block); their
// elements may therefore lie at any byte offset, which the readers and the check take.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "cp/atomic_file.h"
#include "cp/program_files.h"
#include "cp/readable_file.h"
#include "cp/unaligned.h"
#include "cp/usable_cpus.h"
#include "world/r3d.h"

static_assert(std::endian::native == std::endian::little, "world files are read and written as stored");

namespace {

// Empties every slot that lies above scale maxScale (0..10) in both orientations, and the slot past
// the last scale: the world does not store those rows, so nothing has checked what a file put there,
// and no reader may reach it.
void ClearUnstoredSlots(int32_t maxScale) {
    for (int32_t o = XRows; o <= YRows; ++o) {
        for (int32_t s = RowSlot(o, maxScale + 1, 0); s < OwnBaseOf(o) + kOrientationSlots; ++s) {
            PatternsTop[0][s] = PatternsTop[1][s] = 0;
            ZStartsTop[0][s] = ZStartsTop[1][s] = 0;
            HStartsTop[s] = 0;
            HRefsTop[0][s] = HRefsTop[1][s] = 0;
        }
    }
}

// The file a world is read from, opened once more for reading its large records on several threads:
// about one thread per kBytesPerThread bytes, at most kMaxReadThreads and the CPUs the process may run on.
class ReadAgain {
  public:
    explicit ReadAgain(const std::string& path) : Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat about;
        if (Descriptor < 0 || fstat(Descriptor, &about) != 0) return;
        Reads = orb::ParallelReads{Descriptor, orb::ThreadsForWork(static_cast<uint64_t>(about.st_size),
                                                                   kBytesPerThread, kMaxReadThreads)};
    }
    ~ReadAgain() {
        if (Descriptor >= 0) close(Descriptor);
    }
    ReadAgain(const ReadAgain&) = delete;
    ReadAgain& operator=(const ReadAgain&) = delete;
    const orb::ParallelReads& File() const { return Reads; }

  private:
    static constexpr uint64_t kBytesPerThread = uint64_t{16} << 20;
    static constexpr int kMaxReadThreads = 8;
    int Descriptor;
    orb::ParallelReads Reads;
};

}  // namespace

void r3D::Load(const char* name) {
    // The name is a program file name: the emulated PC that runs the demo may present it elsewhere.
    const std::string path = orb::ProgramFilePath(name);
    // Only a regular file is opened: a FIFO or a device would block the open or never end.
    std::ifstream in;
    if (orb::WhyUnreadable(path).empty()) in.open(path, std::ios::binary);
    // The message comes before the result of opening is looked at.
    std::cout << "### Restoring 3D structure from: " << name << std::endl;
    if (!in.is_open()) throw WorldError(WorldError_CannotOpenFile);
    const ReadAgain file(path);
    LoadFrom(in, file.File());
}

void r3D::Load(std::istream& in) {
    LoadFrom(in, orb::ParallelReads{});
}

void r3D::LoadFrom(std::istream& in, const orb::ParallelReads& file) {
    uint8_t header[sizeof(WorldFileHeader)];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header)) throw WorldError(WorldError_CannotRead);
    const uint32_t magic = orb::LoadU32(header + offsetof(WorldFileHeader, Magic));
    if (magic != kWorldMagic) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "world header: magic 0x%08X, not 0x%08X", magic, kWorldMagic);
        throw WorldError(WorldError_FileCorrupted, detail);
    }
    SizeX = static_cast<int32_t>(orb::LoadU32(header + offsetof(WorldFileHeader, SizeX)));
    SizeY = static_cast<int32_t>(orb::LoadU32(header + offsetof(WorldFileHeader, SizeY)));
    MaxScale = static_cast<int32_t>(orb::LoadU32(header + offsetof(WorldFileHeader, MaxScale)));
    if (SizeX != kWorldSize || SizeX != SizeY) throw WorldError(WorldError_BaseArraySize);

    // The renderer walks the tables without a single check: a file whose tables cannot be read, or
    // break the world's invariants, is refused, and nothing of it stays reachable from the views. The
    // levels read so far keep their blocks until the world is destroyed.
    // A store's refusal says the level, the record's position and what is wrong; the table's name goes
    // in front.
    const auto read = [&in, &file](orb::DVect& table, const char* name) {
        try {
            table.Read(in, file);
        } catch (const orb::DVectError& e) {
            throw e.Within(name);
        }
    };
    try {
        read(Patterns, "Patterns");
        read(ZStarts, "ZStarts");
        read(HStarts, "HStarts");
        read(HRefs, "HRefs");
    } catch (...) {
        ClearTopArrays();
        throw;
    }
    std::string defect = CheckTables();
    if (!defect.empty()) {
        ClearTopArrays();
        throw WorldError(WorldError_FileCorrupted, std::move(defect));
    }
    ClearUnstoredSlots(MaxScale);
}

void r3D::Save(const char* name, const WorldPrefixes& prefixes) {
    // Written under a temporary name and renamed when complete: a failed save leaves the old world.
    orb::AtomicFile file(name);
    if (!file.IsOpen()) throw WorldError(WorldError_CannotCreateFile, file.Error());
    try {
        Save(file.Out(), prefixes);
    } catch (const WorldError& e) {
        // The stream knows why the write failed (a full disk, a file too large).
        if (e.Code == WorldError_CannotWrite && file.Error() != "") throw WorldError(e.Code, file.Error());
        throw;
    } catch (const orb::DVectError& e) {
        // A table's write failed the same way ("Disk Write Error Occurred"): the reason goes with it.
        if (e.Code == orb::DVE_Write_Error && file.Error() != "") throw orb::DVectError(e.Code, file.Error());
        throw;
    }
    if (!file.Commit()) throw WorldError(WorldError_CannotWrite, file.Error());
}

void r3D::Save(std::ostream& os, const WorldPrefixes& prefixes) {
    const WorldFileHeader header{kWorldMagic, SizeX, SizeY, MaxScale};
    os.write(reinterpret_cast<const char*>(&header), sizeof header);
    if (!os) throw WorldError(WorldError_CannotWrite);
    Patterns.SetLastFlags(orb::Prefix_1);
    Patterns.SetLenCode(orb::LenToMask);
    constexpr uint32_t kPrefixBits = orb::Prefix_1 | orb::Prefix_2 | orb::Prefix_4 | orb::Prefix_Coded;
    const auto setWidth = [](orb::DVect& table, int32_t width) {
        table.Last->Flags = (table.Last->Flags & ~kPrefixBits) | PrefixFlagOfWidth(width);
    };
    setWidth(ZStarts, prefixes.ZStarts);
    setWidth(HStarts, prefixes.HStarts);
    setWidth(HRefs, prefixes.HRefs);
    Patterns.Write(os);
    ZStarts.Write(os);
    HStarts.Write(os);
    HRefs.Write(os);
    os.flush();
    if (!os) throw WorldError(WorldError_CannotWrite);
}

void r3D::ConvertPatterns(orb::DVect& patterns) {
    orb::DVectLevel* level = patterns.First;
    while (level->Next != nullptr) level = level->Next;
    for (int32_t i = 0; i < level->DBase_Len; ++i) {
        uint8_t* data = level->DBData(i);
        const int32_t length = data != nullptr ? level->DBDataLen(i) : 0;
        if (length == 0) throw WorldError(WorldError_PatternLenZero);
        if (length > kMaxPatternLen) throw WorldError(WorldError_PatternLenTooLong);
        const int t = std::countr_zero(static_cast<uint32_t>(length));
        if ((length >> t) != 1) throw WorldError(WorldError_PatternLenNotPow2);
        // The top byte of the length word is the byte just before the first texel.
        data[-1] = static_cast<uint8_t>((1u << t) - 1);
    }
    std::cout << "\t*** Converted " << level->DBase_Len << " patterns\n";
}
