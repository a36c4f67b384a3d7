// SPDX-License-Identifier: MIT
// The stream format of a store: one level record per level, the last level first.
//
// Record: tag (uint32 LE), payload length P (int32 LE), P payload bytes. In the payload of a level
// with references every reference is the uint32 LE byte offset of the referenced element's data in
// the next level's payload, or 0xFFFFFFFF for null. Reading turns the offsets back into references.
// A stream is outside input: a record is checked before anything is allocated for it, and no
// offset outside the next level's payload ever becomes a reference.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cp/assert.h"
#include "cp/dynvect/arena.h"
#include "cp/dynvect/dvect.h"
#include "cp/dynvect/dvect_error.h"
#include "cp/dynvect/dvect_level.h"
#include "cp/dynvect/dvect_private.h"

namespace orb {

using dvect_detail::ElemLen;
using dvect_detail::LoadRef;
using dvect_detail::StoreRef;

namespace {

constexpr uint32_t NullOffset = 0xFFFFFFFF;

// printf into a std::string, for the details of errors (short texts).
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

uint32_t GetLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Collects the bytes of one record and hands them to the stream in large writes. Any state bit set
// after a write is error 14.
class RecordWriter {
  public:
    explicit RecordWriter(std::ostream& os) : Os(os) {}
    void Put(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (n > 0) {
            size_t k = std::min(n, sizeof(Buffer) - Used);
            std::memcpy(Buffer + Used, p, k);
            Used += k;
            p += k;
            n -= k;
            if (Used == sizeof(Buffer)) Flush();
        }
    }
    // The low `width` bytes of v, little-endian.
    void PutLE(uint32_t v, int width) {
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
        Put(b, static_cast<size_t>(width));
    }
    void Flush() {
        if (Used > 0) Os.write(reinterpret_cast<const char*>(Buffer), static_cast<std::streamsize>(Used));
        Used = 0;
        if (Os.rdstate() != std::ios::goodbit) throw DVectError(DVE_Write_Error);
    }

  private:
    std::ostream& Os;
    uint8_t Buffer[65536];
    size_t Used = 0;
};

// Bytes the stream still holds from its read position, or -1 when it cannot tell (not seekable).
int64_t RemainingBytes(std::istream& is) {
    std::streampos here = is.tellg();
    if (here == std::streampos(-1)) {
        is.clear(is.rdstate() & ~std::ios::failbit);
        return -1;
    }
    is.seekg(0, std::ios::end);
    std::streampos end = is.tellg();
    is.clear(is.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    is.seekg(here);
    if (end == std::streampos(-1) || is.rdstate() != std::ios::goodbit) {
        is.clear(is.rdstate() & ~std::ios::failbit);
        return -1;
    }
    return static_cast<int64_t>(end - here);
}

// Reads exactly n bytes into dest; false when the stream fails or ends first.
bool ReadBytes(std::istream& is, uint8_t* dest, int64_t n) {
    if (n == 0) return true;
    is.read(reinterpret_cast<char*>(dest), static_cast<std::streamsize>(n));
    return is.rdstate() == std::ios::goodbit && is.gcount() == n;
}

// Reads a payload of p bytes from a stream of unknown length in bounded steps, so that a length
// larger than the stream never allocates its full size at once. Error 13 when the stream ends first.
std::vector<uint8_t> ReadUnbounded(std::istream& is, int64_t p) {
    constexpr int64_t Step = int64_t{1} << 20;
    std::vector<uint8_t> bytes;
    try {
        while (static_cast<int64_t>(bytes.size()) < p) {
            size_t old = bytes.size();
            int64_t want = std::min(Step, p - static_cast<int64_t>(old));
            bytes.resize(old + static_cast<size_t>(want));
            if (!ReadBytes(is, bytes.data() + old, want)) {
                throw DVectError(DVE_Read_Error,
                                 Format("the stream ends inside the payload of %lld bytes",
                                        static_cast<long long>(p)));
            }
        }
    } catch (const std::bad_alloc&) {
        throw DVectError(DVE_Out_Of_RAM,
                         Format("no memory to stage a payload of %lld bytes", static_cast<long long>(p)));
    }
    return bytes;
}

// The failure of a read inside a payload of p bytes.
DVectError PayloadReadError(int64_t p) {
    return DVectError(DVE_Read_Error,
                      Format("the stream fails inside the payload of %lld bytes", static_cast<long long>(p)));
}

// Pieces a payload is read and settled in: well inside a core's own cache.
constexpr int64_t kPiece = int64_t{256} << 10;
// Payloads from this size on are read in parts on several threads when a file is given.
constexpr int64_t kParallelBytes = int64_t{4} << 20;

// Reads the n bytes at file offset `at` into dest with positional reads; false on a failure or the
// file's end.
bool ReadAt(int descriptor, int64_t at, uint8_t* dest, int64_t n) {
    while (n > 0) {
        const ssize_t got = pread(descriptor, dest, static_cast<size_t>(std::min<int64_t>(n, int64_t{1} << 30)), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        dest += got;
        at += got;
        n -= got;
    }
    return true;
}

// Reads the p payload bytes at file offset `at` into dest in parts, one or more for each of up to
// file.Threads threads (the caller's among them); each part is read and settled piece by piece, as
// the stream would do it. settle must be safe to call at once for different pieces. Of several
// failures the one the stream would have met first is raised: the first piece's in payload order.
template <typename Settle>
void ReadInParts(const ParallelReads& file, int64_t at, uint8_t* dest, int64_t p, Settle& settle) {
    const int64_t pieces = (p + kPiece - 1) / kPiece;
    const int64_t parts = std::min<int64_t>(pieces, 4 * static_cast<int64_t>(file.Threads));
    std::atomic<int64_t> nextPart{0};
    std::mutex failed;
    int64_t firstFailure = INT64_MAX;  // the piece where it happened
    std::exception_ptr failure;
    const auto work = [&] {
        for (int64_t part; (part = nextPart.fetch_add(1)) < parts;) {
            for (int64_t piece = pieces * part / parts; piece < pieces * (part + 1) / parts; ++piece) {
                const int64_t done = piece * kPiece;
                const int64_t n = std::min(kPiece, p - done);
                try {
                    if (!ReadAt(file.Descriptor, at + done, dest + done, n)) {
                        throw PayloadReadError(p);
                    }
                    settle(dest + done, n);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(failed);
                    if (piece < firstFailure) {
                        firstFailure = piece;
                        failure = std::current_exception();
                    }
                    break;  // the rest of this part cannot matter: an earlier piece failed
                }
            }
        }
    };
    std::vector<std::thread> team;
    try {
        for (int t = 1; t < file.Threads && t < parts; ++t) team.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads: the parts are shared among those that started.
    }
    work();
    for (std::thread& t : team) t.join();
    if (failure) std::rethrow_exception(failure);
}

// Reads the p payload bytes of a record into the memory that place() provides, and hands them to
// settle(bytes, n) in order, in pieces of a multiple of 4 bytes (but the last), each while it is
// still in cache. A stream that can tell its size is checked first, so that a length larger than
// what it still holds is error 13 before anything is allocated or settled, and is read in large
// steps; one that cannot is read in bounded steps before place() is called and settled whole.
// A payload of kParallelBytes or more, with a file to read it from, is read in parts on several
// threads (ReadInParts).
template <typename Place, typename Settle>
void ReadPayload(std::istream& is, int64_t p, const ParallelReads& file, Place place, Settle settle) {
    int64_t remaining = RemainingBytes(is);
    if (remaining >= 0) {
        if (p > remaining) {
            throw DVectError(DVE_Read_Error, Format("payload of %lld bytes, but the stream holds only %lld more",
                                                    static_cast<long long>(p), static_cast<long long>(remaining)));
        }
        uint8_t* dest = place();
        if (file.Descriptor >= 0 && file.Threads > 1 && p >= kParallelBytes) {
            const std::streamoff at = is.tellg();
            ReadInParts(file, static_cast<int64_t>(at), dest, p, settle);
            is.seekg(at + static_cast<std::streamoff>(p));
            if (is.rdstate() != std::ios::goodbit) {
                throw PayloadReadError(p);
            }
            return;
        }
        for (int64_t done = 0; done < p; done += kPiece) {
            int64_t n = std::min(kPiece, p - done);
            if (!ReadBytes(is, dest + done, n)) {
                throw PayloadReadError(p);
            }
            settle(dest + done, n);
        }
        return;
    }
    std::vector<uint8_t> staged = ReadUnbounded(is, p);
    uint8_t* dest = place();
    if (p > 0) std::memcpy(dest, staged.data(), static_cast<size_t>(p));
    settle(dest, p);
}

}  // namespace

void DVectLevel::ComputeRomOffsets() {
    int32_t w = PrefixWidth();
    int64_t c = 0;
    for (int32_t ch = 0; ch < DBase.ChunkCount(); ++ch) {
        DBElement* r = DBase.ChunkRecords(ch);
        for (int32_t k = 0; k < DBase.ChunkLen(ch); ++k) {
            c += w;
            r[k].Ref_Count = static_cast<int32_t>(c);
            c += ElemLen(r[k].Data_Pointer);
            // Offsets and the payload length are 32-bit words of the format.
            if (c > INT32_MAX) throw DVectError(DVE_Write_Error);
        }
    }
    ROM_Len = static_cast<int32_t>(c);
}

uint32_t DVectLevel::DBRomOffset(uint32_t ref) const {
    ORB_ASSERT_TEXT("adynv", ref != 0, "p!=NULL");
    int32_t i;
    if (!DBFind(ArenaBase + ref, ElemLen(ref), i)) throw DVectError(DVE_Not_In_DBase);
    return static_cast<uint32_t>(DBase[i].Ref_Count);
}

void DVectLevel::WriteLevel(uint32_t tag, std::ostream& os) {
    ORB_ASSERT_TEXT("adynv", (Flags & ROM_Layout) == 0, "(Flags & ROM_Layout)==0");
    int32_t w = PrefixWidth();
    RecordWriter out(os);
    if (Next == nullptr) {
        ORB_ASSERT_TEXT("adynv", Prev != nullptr, "Prev!=NULL");
        ORB_ASSERT_TEXT("adynv", w == 0 || (Flags & Prefix_Coded) == 0 || Len_Code != nullptr,
                        "Len_Code!=NULL");
        ComputeRomOffsets();
        out.PutLE(tag, 4);
        out.PutLE(static_cast<uint32_t>(ROM_Len), 4);
        for (int32_t ch = 0; ch < DBase.ChunkCount(); ++ch) {
            const DBElement* r = DBase.ChunkRecords(ch);
            for (int32_t k = 0; k < DBase.ChunkLen(ch); ++k) {
                int32_t len = ElemLen(r[k].Data_Pointer);
                if (w > 0) {
                    int32_t prefix = (Flags & Prefix_Coded) ? Len_Code(len) : len;
                    out.PutLE(static_cast<uint32_t>(prefix), w);
                }
                out.Put(ArenaBase + r[k].Data_Pointer, static_cast<size_t>(len));
            }
        }
    } else if (Prev == nullptr) {
        out.PutLE(tag, 4);
        out.PutLE(static_cast<uint32_t>(New_Len), 4);
        // Runs of equal entries are common in a top array: look each distinct one up once.
        uint32_t lastRef = 0;
        uint32_t lastOffset = NullOffset;
        for (int32_t q = 0; q + 4 <= New_Len; q += 4) {
            uint32_t r = LoadRef(New_Table + q);
            if (r != lastRef) {
                lastRef = r;
                lastOffset = r != 0 ? Next->DBRomOffset(r) : NullOffset;
            }
            out.PutLE(lastOffset, 4);
        }
    } else {
        if (w > 0) throw DVectError(DVE_Prefix_Middle_Level);
        ComputeRomOffsets();
        out.PutLE(tag, 4);
        out.PutLE(static_cast<uint32_t>(ROM_Len), 4);
        for (int32_t ch = 0; ch < DBase.ChunkCount(); ++ch) {
            const DBElement* r = DBase.ChunkRecords(ch);
            for (int32_t k = 0; k < DBase.ChunkLen(ch); ++k) {
                const uint8_t* p = ArenaBase + r[k].Data_Pointer;
                int32_t len = ElemLen(r[k].Data_Pointer);
                for (int32_t q = 0; q + 4 <= len; q += 4) {
                    uint32_t ref = LoadRef(p + q);
                    out.PutLE(ref != 0 ? Next->DBRomOffset(ref) : NullOffset, 4);
                }
            }
        }
    }
    out.Flush();
}

void DVectLevel::RelocateRefs(uint8_t* block, int32_t length, int64_t payloadAt) {
    if (Next == nullptr) throw DVectError(DVE_Ref_From_Last_Level);
    uint32_t base = ArenaRef(Next->ROM_Data);
    uint32_t limit = static_cast<uint32_t>(Next->ROM_Len);
    // Into a level of references an offset must name a whole 4-byte entry.
    uint32_t misalign = Next->Next != nullptr ? 3 : 0;
    // One pass without branches (the compiler vectorises it); a bad offset is noted and refused at
    // the end. The block is then the caller's to drop: ReadLevel frees it or clears the top array.
    uint32_t bad = 0;
    for (int32_t q = 0; q + 4 <= length; q += 4) {
        uint32_t v = GetLE32(block + q);
        bool null = v == NullOffset;
        bool outside = (v >= limit) | ((v & misalign) != 0);
        bad |= static_cast<uint32_t>(outside & !null);
        StoreRef(block + q, null ? 0 : base + v);
    }
    if (bad == 0) return;
    // Only now is the bad entry looked for, in what the pass stored: base + offset for every entry but
    // a null one (0). A bad offset that wrapped to exactly 0 (2^32 - base, a value tied to where the
    // arena put the block) looks null, and a later bad entry, or none, is named instead.
    for (int32_t q = 0; q + 4 <= length; q += 4) {
        const uint32_t stored = LoadRef(block + q);
        const uint32_t v = stored - base;
        if (stored == 0 || (v < limit && (v & misalign) == 0)) continue;
        const long long at = static_cast<long long>(payloadAt + q);
        if (v >= limit) {
            throw DVectError(DVE_Corrupted, Format("the reference at payload byte %lld names offset %u, past "
                                                   "the %u bytes of the level below",
                                                   at, v, limit));
        }
        throw DVectError(DVE_Corrupted, Format("the reference at payload byte %lld names offset %u, which is "
                                               "not on a 4-byte entry of the level below",
                                               at, v));
    }
    throw DVectError(DVE_Corrupted, "a reference names an offset outside the level below");
}

void DVectLevel::ReadLevel(uint32_t expectedTag, std::istream& is, const ParallelReads& file) {
    ORB_ASSERT_TEXT("adynv", ROM_Data == nullptr && DBase_Len == 0, "ROM_Data==NULL && DBase_Len==0");
    Flags |= ROM_Layout;
    uint8_t head[8];
    if (!ReadBytes(is, head, 8)) throw DVectError(DVE_Read_Error, "the stream ends inside the record's tag and length");
    uint32_t tag = GetLE32(head);
    int32_t p = static_cast<int32_t>(GetLE32(head + 4));
    if (tag != expectedTag) throw DVectError(DVE_Corrupted, Format("tag %u, not %u", tag, expectedTag));
    if (p < 0) throw DVectError(DVE_Corrupted, Format("payload length %d", p));
    // A payload of references is a whole number of 4-byte entries.
    if (Next != nullptr && p % 4 != 0) {
        throw DVectError(DVE_Corrupted, Format("payload of %d bytes: no whole number of 4-byte references", p));
    }

    if (Prev == nullptr) {
        // Level 0: the payload is read into the top array (the primary buffer).
        ORB_ASSERT_TEXT("adynv", Next != nullptr, "Next!=NULL");
        if ((Flags & Static_Table) && p > New_Alloc) {
            throw DVectError(DVE_Static_Size_Exceeded,
                             Format("top array of %d bytes, longer than the fixed array of %d", p, New_Alloc));
        }
        New_Len = 0;
        bool placed = false;
        try {
            ReadPayload(
                is, p, file,
                [&] {
                    if (p > New_Alloc) GrowNew(p);
                    placed = true;
                    return New_Table;
                },
                [&](uint8_t* bytes, int64_t n) { RelocateRefs(bytes, static_cast<int32_t>(n), bytes - New_Table); });
        } catch (...) {
            // Nothing of a refused record stays in the top array.
            if (placed && p > 0) std::memset(New_Table, 0, static_cast<size_t>(p));
            throw;
        }
        New_Len = p;
        return;
    }

    // Last and middle levels: the payload becomes the level's packed block.
    uint32_t block = 0;
    try {
        ReadPayload(
            is, p, file,
            [&] {
                try {
                    if (p > 0) block = ArenaAlloc(static_cast<size_t>(p));
                } catch (const DVectError& e) {
                    throw DVectError(e.Code, Format("no memory for a block of %d bytes", p));
                }
                return ArenaPtr(block);
            },
            [&](uint8_t* bytes, int64_t n) {
                if (Next != nullptr) RelocateRefs(bytes, static_cast<int32_t>(n), bytes - ArenaPtr(block));
            });
    } catch (...) {
        ArenaFree(block);
        throw;
    }
    ROM_Data = ArenaPtr(block);
    ROM_Len = p;
}

}  // namespace orb
