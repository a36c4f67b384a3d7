// SPDX-License-Identifier: MIT
// The arena: one reserved region of address space, carved into 64 KiB pages. Small blocks come from
// per-size-class free lists on pages of their class; blocks above SmallMax take whole pages. Each
// page records its class, so a block is freed by its offset alone (the length word before an
// element's data may be rewritten by its owner, for example with a pattern mask).
#include "cp/dynvect/arena.h"
#include "cp/dynvect/arena_reserve.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "cp/assert.h"
#include "cp/dynvect/dvect_error.h"

// gcc defines __SANITIZE_ADDRESS__ under -fsanitize=address; clang answers __has_feature instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ARENA_ASAN)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ARENA_POISON(p, n) static_cast<void>(0)
#define ARENA_UNPOISON(p, n) static_cast<void>(0)
#endif

namespace orb {

uint8_t* ArenaBase = nullptr;

namespace {

constexpr uint32_t PageShift = 16;
constexpr size_t PageSize = size_t{1} << PageShift;
constexpr uint32_t MaxPages = 65536;        // 4 GiB of 64 KiB pages: every offset fits 32 bits
constexpr uint32_t CommitStepPages = 32;    // commit at least 2 MiB at a time: one large page
constexpr size_t SmallMax = 16384;          // larger blocks take whole pages
constexpr uint16_t PageFree = 0;            // page not in use (PageKind)
constexpr uint16_t PageLargeHead = 0xFFFF;  // first page of a large block; PageRun holds its count
constexpr uint16_t PageLargeTail = 0xFFFE;  // further page of a large block

// Size classes: multiples of 8 up to 512, of 64 up to 4096, of 256 up to 16384.
constexpr int ClassCount = 64 + 56 + 48;

int ClassOf(size_t bytes) {
    if (bytes <= 512) return static_cast<int>((bytes + 7) / 8) - 1;
    if (bytes <= 4096) return 64 + static_cast<int>((bytes - 512 + 63) / 64) - 1;
    return 64 + 56 + static_cast<int>((bytes - 4096 + 255) / 256) - 1;
}

size_t ClassSize(int c) {
    if (c < 64) return static_cast<size_t>(c + 1) * 8;
    if (c < 120) return 512 + static_cast<size_t>(c - 64 + 1) * 64;
    return 4096 + static_cast<size_t>(c - 120 + 1) * 256;
}

struct SizeClass {
    uint32_t FreeHead;  // first free block (its first 4 bytes link to the next), 0 for none
    uint32_t BumpCur;   // next never-used block on the class's newest page
    uint32_t BumpEnd;   // end of that page
};

struct ArenaState {
    size_t Reserved = 0;      // bytes of address space reserved
    uint32_t TotalPages = 0;  // pages in the reservation
    uint32_t CommittedPages = 0;
    uint32_t TopPage = 1;  // pages below this have been handed out once; page 0 never is
    size_t InUse = 0;
    SizeClass Classes[ClassCount] = {};
    uint16_t PageKind[MaxPages] = {};       // PageFree, class + 1, PageLargeHead or PageLargeTail
    uint32_t PageRun[MaxPages] = {};        // pages of the large block that starts here
    std::map<uint32_t, uint32_t> FreeRuns;  // first page -> page count of runs given back
};

ArenaState& State() {
    static ArenaState* state = new ArenaState();  // never destroyed: stores may outlive statics
    return *state;
}

void Reserve(ArenaState& s) {
    // Try the most the platform reserves first (4 GiB on a 64-bit host); a machine with a smaller
    // address-space limit still gets a usable arena. The product is taken in 64 bits: on a 32-bit
    // size_t, 4 GiB is 0.
    const uint64_t most = std::min<uint64_t>(uint64_t{MaxPages} << PageShift, ArenaReserveMost());
    for (size_t bytes = static_cast<size_t>(most); bytes >= (size_t{64} << 20); bytes /= 2) {
        if (void* p = ReserveArenaSpace(bytes)) {
            ArenaBase = static_cast<uint8_t*>(p);
            s.Reserved = bytes;
            s.TotalPages = static_cast<uint32_t>(bytes >> PageShift);
            return;
        }
    }
    throw DVectError(DVE_Out_Of_RAM);
}

// Makes pages [first, first + count) accessible, committing in steps.
void Commit(ArenaState& s, uint32_t first, uint32_t count) {
    uint32_t need = first + count;
    if (need <= s.CommittedPages) return;
    // Whole steps, so that the accessible part always ends on a large-page boundary.
    uint32_t upTo = (need + CommitStepPages - 1) / CommitStepPages * CommitStepPages;
    if (upTo > s.TotalPages) upTo = s.TotalPages;
    uint8_t* from = ArenaBase + (size_t{s.CommittedPages} << PageShift);
    size_t bytes = size_t{upTo - s.CommittedPages} << PageShift;
    if (!CommitArenaSpace(from, bytes)) throw DVectError(DVE_Out_Of_RAM);
    ARENA_POISON(from, bytes);
    s.CommittedPages = upTo;
}

// Hands out `count` contiguous pages: a run given back before (first fit), else fresh pages.
uint32_t TakePages(ArenaState& s, uint32_t count) {
    for (auto it = s.FreeRuns.begin(); it != s.FreeRuns.end(); ++it) {
        if (it->second < count) continue;
        uint32_t first = it->first;
        uint32_t left = it->second - count;
        s.FreeRuns.erase(it);
        if (left > 0) s.FreeRuns.emplace(first + count, left);  // cannot fail: a node was just freed
        return first;
    }
    if (count > s.TotalPages - s.TopPage) throw DVectError(DVE_Out_Of_RAM);
    Commit(s, s.TopPage, count);
    uint32_t first = s.TopPage;
    s.TopPage += count;
    return first;
}

// Gives pages [first, first + count) back: their memory returns to the system and the run joins
// its free neighbours.
void GivePages(ArenaState& s, uint32_t first, uint32_t count) {
    uint8_t* p = ArenaBase + (size_t{first} << PageShift);
    size_t bytes = size_t{count} << PageShift;
    ReleaseArenaSpace(p, bytes);
    ARENA_POISON(p, bytes);
    for (uint32_t i = 0; i < count; ++i) s.PageKind[first + i] = PageFree;
    try {
        auto next = s.FreeRuns.lower_bound(first);
        if (next != s.FreeRuns.end() && next->first == first + count) {
            count += next->second;
            next = s.FreeRuns.erase(next);
        }
        if (next != s.FreeRuns.begin()) {
            auto prev = std::prev(next);
            if (prev->first + prev->second == first) {
                prev->second += count;
                return;
            }
        }
        s.FreeRuns.emplace(first, count);
    } catch (const std::bad_alloc&) {
        // The run stays unused; the arena only loses address space.
    }
}

}  // namespace

uint32_t ArenaAlloc(size_t bytes) {
    ORB_ASSERT("adynv", bytes > 0);
    ArenaState& s = State();
    if (ArenaBase == nullptr) Reserve(s);
    if (bytes > s.Reserved) throw DVectError(DVE_Out_Of_RAM);
    try {
        if (bytes > SmallMax) {
            uint32_t count = static_cast<uint32_t>((bytes + PageSize - 1) >> PageShift);
            uint32_t first = TakePages(s, count);
            s.PageKind[first] = PageLargeHead;
            s.PageRun[first] = count;
            for (uint32_t i = 1; i < count; ++i) s.PageKind[first + i] = PageLargeTail;
            uint32_t block = first << PageShift;
            ARENA_UNPOISON(ArenaBase + block, bytes);
            s.InUse += size_t{count} << PageShift;
            return block;
        }
        int c = ClassOf(bytes);
        SizeClass& cls = s.Classes[c];
        size_t size = ClassSize(c);
        uint32_t block;
        if (cls.FreeHead != 0) {
            block = cls.FreeHead;
            ARENA_UNPOISON(ArenaBase + block, size);
            std::memcpy(&cls.FreeHead, ArenaBase + block, 4);
        } else {
            if (cls.BumpCur == 0 || cls.BumpEnd - cls.BumpCur < size) {
                uint32_t page = TakePages(s, 1);
                s.PageKind[page] = static_cast<uint16_t>(c + 1);
                cls.BumpCur = page << PageShift;
                cls.BumpEnd = cls.BumpCur + static_cast<uint32_t>(PageSize);
            }
            block = cls.BumpCur;
            cls.BumpCur += static_cast<uint32_t>(size);
        }
        // Under AddressSanitizer only the bytes asked for are addressable, not the class rounding.
        ARENA_POISON(ArenaBase + block, size);
        ARENA_UNPOISON(ArenaBase + block, bytes);
        s.InUse += size;
        return block;
    } catch (const std::bad_alloc&) {
        throw DVectError(DVE_Out_Of_RAM);
    }
}

void ArenaFree(uint32_t block) {
    if (block == 0) return;
    ArenaState& s = State();
    uint32_t page = block >> PageShift;
    ORB_ASSERT_TEXT("adynv",
                    page < s.TopPage && s.PageKind[page] != PageFree && s.PageKind[page] != PageLargeTail,
                    "block is an allocated arena block");
    uint16_t kind = s.PageKind[page];
    if (kind == PageLargeHead) {
        ORB_ASSERT_TEXT("adynv", (block & (PageSize - 1)) == 0, "large block starts its page");
        uint32_t count = s.PageRun[page];
        s.InUse -= size_t{count} << PageShift;
        GivePages(s, page, count);
        return;
    }
    int c = kind - 1;
    size_t size = ClassSize(c);
    ORB_ASSERT_TEXT("adynv", (block - (page << PageShift)) % size == 0, "block starts a block of its class");
    SizeClass& cls = s.Classes[c];
    ARENA_UNPOISON(ArenaBase + block, 4);  // the link word of the free list
    std::memcpy(ArenaBase + block, &cls.FreeHead, 4);
    ARENA_POISON(ArenaBase + block, size);
    cls.FreeHead = block;
    s.InUse -= size;
}

size_t ArenaBlockSize(uint32_t block) {
    ArenaState& s = State();
    uint32_t page = block >> PageShift;
    ORB_ASSERT_TEXT("adynv", block != 0 && page < s.TopPage && s.PageKind[page] != PageFree,
                    "block is an allocated arena block");
    uint16_t kind = s.PageKind[page];
    if (kind == PageLargeHead) return size_t{s.PageRun[page]} << PageShift;
    return ClassSize(kind - 1);
}

bool ArenaContains(const void* p, size_t bytes) {
    if (ArenaBase == nullptr || p == nullptr) return false;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (b < ArenaBase) return false;
    size_t offset = static_cast<size_t>(b - ArenaBase);
    size_t reserved = State().Reserved;
    return offset <= reserved && bytes <= reserved - offset;
}

ArenaStats GetArenaStats() {
    ArenaState& s = State();
    return ArenaStats{s.Reserved, size_t{s.CommittedPages} << PageShift, size_t{s.TopPage} << PageShift,
                      s.InUse};
}

}  // namespace orb
