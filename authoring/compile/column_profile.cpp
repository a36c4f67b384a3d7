// SPDX-License-Identifier: MIT
#include "authoring/compile/column_profile.h"

#include <algorithm>

#include "cp/assert.h"

namespace orb::compile {

// Edits and halves columns of solid spans, and stores each distinct column once so that later work
// can run on ids. Apply and Reduce first look in a memo keyed on ids; on a miss they build a new
// ColumnProfile through EditSpans or Reduced and hand it to Intern, which finds or adds its id.
// Stored profiles are only appended, never altered, so ids and memo entries stay valid. BlockAt
// relies on the spans being sorted: the first span starting above z proves that z is open.
int ColumnProfile::BlockAt(uint32_t z) const {
    for (const Span& s : Spans) {
        if (z < s.Bottom) return -1;
        if (s.Top == kOpenTop || z < s.Top) return s.Block;
    }
    return -1;
}

// With one span [0, 10) of block 1, filling [4, 6) with block 2 gives [0, 4) of 1, [4, 6) of 2 and
// [6, 10) of 1; carving the same range leaves the two outer pieces.
std::vector<Span> EditSpans(const std::vector<Span>& spans, uint16_t bottom, uint16_t top, int block) {
    ORB_ASSERT("3d_coord", bottom < top);
    std::vector<Span> out;
    out.reserve(spans.size() + 2);
    // Keep what lies outside [bottom, top); spans are sorted, so the new one goes in order.
    bool placed = block < 0;
    for (const Span& s : spans) {
        if (s.Top != kOpenTop && s.Top <= bottom) {
            out.push_back(s);
            continue;
        }
        if (s.Bottom < bottom) out.push_back(Span{s.Bottom, bottom, s.Block});
        if (!placed) {
            out.push_back(Span{bottom, top, static_cast<uint8_t>(block)});
            placed = true;
        }
        // A span that straddles top is cut to start there; one wholly above the edit keeps its own
        // Bottom, hence the max.
        if (top != kOpenTop && (s.Top == kOpenTop || s.Top > top)) {
            out.push_back(Span{std::max(s.Bottom, top), s.Top, s.Block});
        }
    }
    // Reached when the list is empty or every span ends at or below bottom.
    if (!placed) out.push_back(Span{bottom, top, static_cast<uint8_t>(block)});
    // Join touching neighbours of one block type.
    std::vector<Span> joined;
    joined.reserve(out.size());
    for (const Span& s : out) {
        // The join also keeps one spelling per column. Key encodes the spans as they stand, so an
        // unjoined copy would get a second id.
        if (!joined.empty() && joined.back().Top == s.Bottom && joined.back().Block == s.Block) {
            joined.back().Top = s.Top;
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}

// The empty profile must go in first, because ProfileGrid fills new cells with id 0.
ProfileTable::ProfileTable() {
    Intern(ColumnProfile{});
}

std::string ProfileTable::Key(const ColumnProfile& profile) {
    std::string key;
    // One ground byte, then five bytes per span. The fixed widths mean that two different profiles
    // cannot share a key.
    key.reserve(1 + profile.Spans.size() * 5);
    key.push_back(static_cast<char>(profile.Ground));
    for (const Span& s : profile.Spans) {
        key.push_back(static_cast<char>(s.Bottom & 0xFF));
        key.push_back(static_cast<char>(s.Bottom >> 8));
        key.push_back(static_cast<char>(s.Top & 0xFF));
        key.push_back(static_cast<char>(s.Top >> 8));
        key.push_back(static_cast<char>(s.Block));
    }
    return key;
}

uint32_t ProfileTable::Intern(const ColumnProfile& profile) {
    // The size before the append is the index the new profile will take, so an id indexes Profiles
    // directly. The append may move the storage: a reference from Get must not be held across it.
    auto [it, added] = Ids.try_emplace(Key(profile), static_cast<uint32_t>(Profiles.size()));
    if (added) Profiles.push_back(profile);
    return it->second;
}

uint32_t ProfileTable::InternEdit(const ProfileEdit& edit) {
    // The fields occupy separate bits: Value 0 to 7, Top 8 to 23, Bottom 24 to 39, Action from 40.
    const uint64_t key = (static_cast<uint64_t>(edit.Action) << 40) |
                         (static_cast<uint64_t>(edit.Bottom) << 24) | (static_cast<uint64_t>(edit.Top) << 8) |
                         edit.Value;
    auto [it, added] = EditIds.try_emplace(key, static_cast<uint32_t>(Edits.size()));
    if (added) Edits.push_back(edit);
    return it->second;
}

uint32_t ProfileTable::Apply(uint32_t id, uint32_t edit) {
    const uint64_t key = (static_cast<uint64_t>(edit) << 32) | id;
    auto found = Applied.find(key);
    if (found != Applied.end()) return found->second;
    const ProfileEdit& e = Edits[edit];
    // A copy, since the stored profile is shared by every cell with this id.
    ColumnProfile p = Profiles[id];
    switch (e.Action) {
        case ProfileEdit::Fill:
            p.Spans = EditSpans(p.Spans, e.Bottom, e.Top, e.Value);
            break;
        case ProfileEdit::Carve:
            p.Spans = EditSpans(p.Spans, e.Bottom, e.Top, -1);
            break;
        case ProfileEdit::Ground:
            p.Ground = e.Value;
            break;
    }
    const uint32_t result = Intern(p);
    Applied.emplace(key, result);
    return result;
}

size_t ProfileTable::QuadHash::operator()(const std::array<uint32_t, 4>& q) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    // The ids are mixed in order because their positions matter for ties. A collision costs only
    // time, as the map still compares the whole arrays.
    for (uint32_t v : q) h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return static_cast<size_t>(h);
}

uint32_t ProfileTable::Reduce(const std::array<uint32_t, 4>& cells) {
    auto found = Reductions.find(cells);
    if (found != Reductions.end()) return found->second;
    const uint32_t result = Intern(Reduced(cells));
    Reductions.emplace(cells, result);
    return result;
}

ColumnProfile ProfileTable::Reduced(const std::array<uint32_t, 4>& cells) const {
    const ColumnProfile* child[4];
    for (int i = 0; i < 4; ++i) child[i] = &Profiles[cells[i]];

    ColumnProfile coarse;
    {
        int bestCount = 0;
        for (int i = 0; i < 4; ++i) {
            int count = 0;
            for (int j = 0; j < 4; ++j) count += child[j]->Ground == child[i]->Ground;
            // Strictly greater keeps the first on a tie: grounds 3, 5, 5, 3 give 3.
            if (count > bestCount) {
                bestCount = count;
                coarse.Ground = child[i]->Ground;
            }
        }
    }

    // The coarse voxel z depends on the fine heights 2z and 2z + 1 only, so it can change only at
    // the coarse units next to a fine span boundary b: (b - 1) / 2, b / 2 and (b + 1) / 2. Between
    // two such candidates (and above the last) it stays the same.
    std::vector<uint32_t> candidates{0};
    for (const ColumnProfile* c : child) {
        for (const Span& s : c->Spans) {
            for (uint32_t b : {static_cast<uint32_t>(s.Bottom), static_cast<uint32_t>(s.Top)}) {
                if (b == kOpenTop) continue;
                // Without the guard, b - 1 would wrap around at 0.
                if (b > 0) candidates.push_back((b - 1) / 2);
                candidates.push_back(b / 2);
                candidates.push_back((b + 1) / 2);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    // Block type of each candidate unit, -1 for open.
    auto voxel = [&](uint32_t z) {
        int blocks[8];
        int solid = 0;
        for (const ColumnProfile* c : child) {
            for (uint32_t fine : {2 * z, 2 * z + 1}) {
                const int b = c->BlockAt(fine);
                if (b >= 0) blocks[solid++] = b;
            }
        }
        // Four columns solid over [0, 5) give candidates 0, 2 and 3. Unit 2 covers heights 4 and
        // 5, with four solid voxels of eight, so it counts as solid; unit 3 has none. The result
        // is [0, 3).
        if (solid < 4) return -1;
        int best = -1;
        int bestCount = 0;
        for (int i = 0; i < solid; ++i) {
            int count = 0;
            for (int j = 0; j < solid; ++j) count += blocks[j] == blocks[i];
            if (count > bestCount) {
                bestCount = count;
                best = blocks[i];
            }
        }
        return best;
    };

    for (size_t i = 0; i < candidates.size(); ++i) {
        const int block = voxel(candidates[i]);
        if (block < 0) continue;
        const uint16_t bottom = static_cast<uint16_t>(candidates[i]);
        // The last candidate lies at or above every bounded boundary, so if it is solid, it is
        // solid without limit.
        const uint16_t top = i + 1 < candidates.size() ? static_cast<uint16_t>(candidates[i + 1]) : kOpenTop;
        if (!coarse.Spans.empty() && coarse.Spans.back().Top == bottom &&
            coarse.Spans.back().Block == block) {
            coarse.Spans.back().Top = top;
        } else {
            coarse.Spans.push_back(Span{bottom, top, static_cast<uint8_t>(block)});
        }
    }
    return coarse;
}

}  // namespace orb::compile
