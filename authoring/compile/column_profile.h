// SPDX-License-Identifier: MIT
// Column profiles: what stands on one cell of a world being designed, from the ground up.
//
// A world is designed as a grid of cells, each carrying one column profile: the texture of its
// ground and a list of solid spans, each a run of heights [Bottom, Top) filled with one block type.
// The world compiler (world_compiler.h) turns neighbouring profiles into the walls and flat surfaces
// of the world tables. Profiles are interned in a ProfileTable: every distinct profile is stored
// once and named by a 32-bit id, so a 2048 x 2048 grid costs 4 bytes a cell, and every edit or
// reduction is memoised on ids.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orb::compile {

// Height unit: one world unit at the scale of the grid. A span whose Top is kOpenTop reaches above
// every height the world can hold (a wall of unlimited height, no top surface).
inline constexpr uint16_t kOpenTop = 0x7FFF;
inline constexpr uint16_t kHighestTop = 32766;  // highest bounded Top

// One solid run of a column: heights Bottom <= z < Top, all of block type Block.
struct Span {
    uint16_t Bottom;
    uint16_t Top;  // > Bottom; kOpenTop for an unbounded span
    uint8_t Block;

    bool operator==(const Span&) const = default;
};

// The profile of one cell: the ground texture (the flat surface at height 0) and the solid spans,
// sorted from the bottom, never overlapping, neighbours of the same block type joined.
struct ColumnProfile {
    uint8_t Ground = 0;
    std::vector<Span> Spans;

    bool operator==(const ColumnProfile&) const = default;
    // The block type solid at height z, or -1 when z is open.
    int BlockAt(uint32_t z) const;
};

// An edit applied to whole regions of a grid, memoised per (profile, edit).
struct ProfileEdit {
    enum Kind : uint8_t { Fill, Carve, Ground };
    Kind Action;
    uint16_t Bottom;  // Fill, Carve: heights Bottom <= z < Top
    uint16_t Top;     // kOpenTop: up without limit
    uint8_t Value;    // Fill: block type; Ground: ground texture

    bool operator==(const ProfileEdit&) const = default;
};

class ProfileTable {
  public:
    ProfileTable();

    // The id of `profile`, adding it when new. Ids are dense from 0; id 0 is the empty profile
    // with ground 0.
    uint32_t Intern(const ColumnProfile& profile);
    const ColumnProfile& Get(uint32_t id) const { return Profiles[id]; }
    size_t Size() const { return Profiles.size(); }

    // The id of the edit, registering it when new.
    uint32_t InternEdit(const ProfileEdit& edit);
    // The profile `id` with edit `edit` (an id of InternEdit) applied.
    uint32_t Apply(uint32_t id, uint32_t edit);

    // The profile of one cell of the next coarser scale made of four cells of this one (cells
    // (2x, 2y), (2x+1, 2y), (2x, 2y+1), (2x+1, 2y+1) in that order). Each coarse height unit z covers
    // the fine units 2z and 2z+1 of the four columns, eight fine voxels: it is solid when at least
    // four of them are, with the block type that fills most of them (the first met on a tie). The
    // ground is the ground of most of the four cells (the first on a tie).
    uint32_t Reduce(const std::array<uint32_t, 4>& cells);

  private:
    struct QuadHash {
        size_t operator()(const std::array<uint32_t, 4>& q) const;
    };

    static std::string Key(const ColumnProfile& profile);
    ColumnProfile Reduced(const std::array<uint32_t, 4>& cells) const;

    std::vector<ColumnProfile> Profiles;
    std::unordered_map<std::string, uint32_t> Ids;
    std::vector<ProfileEdit> Edits;
    std::unordered_map<uint64_t, uint32_t> EditIds;
    std::unordered_map<uint64_t, uint32_t> Applied;
    std::unordered_map<std::array<uint32_t, 4>, uint32_t, QuadHash> Reductions;
};

// The spans of `profile` with [bottom, top) set to block (or emptied when block < 0), rejoined.
std::vector<Span> EditSpans(const std::vector<Span>& spans, uint16_t bottom, uint16_t top, int block);

}  // namespace orb::compile
