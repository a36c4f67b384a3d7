// SPDX-License-Identifier: MIT
// Column profiles: span edits, interning and the reduction to the next coarser scale.
#include "authoring/compile/column_profile.h"

#include <gtest/gtest.h>

#include "authoring/compile/profile_grid.h"

namespace orb::compile {
namespace {

using Spans = std::vector<Span>;

// Spans are {bottom, top, block} with the top excluded, and block -1 carves instead of filling.
// Whole lists are compared, so the order of the spans and the joining of neighbours are checked
// along with the heights.
TEST(EditSpans, FillsCarvesSplitsAndJoins) {
    struct Case {
        const char* Name;
        Spans Before;
        uint16_t Bottom, Top;
        int Block;
        Spans After;
    };
    const Case cases[] = {
        {"fill empty", {}, 10, 20, 3, {{10, 20, 3}}},
        {"fill below", {{30, 40, 1}}, 10, 20, 3, {{10, 20, 3}, {30, 40, 1}}},
        {"fill above", {{0, 5, 1}}, 10, 20, 3, {{0, 5, 1}, {10, 20, 3}}},
        {"overwrite middle splits", {{0, 100, 1}}, 40, 60, 2, {{0, 40, 1}, {40, 60, 2}, {60, 100, 1}}},
        {"touching same block joins", {{0, 10, 1}, {20, 30, 1}}, 10, 20, 1, {{0, 30, 1}}},
        {"carve middle", {{0, 100, 1}}, 40, 60, -1, {{0, 40, 1}, {60, 100, 1}}},
        {"carve everything", {{5, 10, 1}, {20, 30, 2}}, 0, 50, -1, {}},
        {"fill to open top", {{0, 10, 1}}, 50, kOpenTop, 4, {{0, 10, 1}, {50, kOpenTop, 4}}},
        {"carve into open top", {{50, kOpenTop, 4}}, 60, 70, -1, {{50, 60, 4}, {70, kOpenTop, 4}}},
        {"carve the open top away", {{50, kOpenTop, 4}}, 60, kOpenTop, -1, {{50, 60, 4}}},
        {"fill over two spans", {{0, 10, 1}, {20, 30, 2}}, 5, 25, 3, {{0, 5, 1}, {5, 25, 3}, {25, 30, 2}}},
    };
    for (const Case& c : cases) {
        // In "fill over two spans", filling 5..25 cuts {0, 10, 1} back to 0..5 and {20, 30, 2} to
        // 25..30, and takes in the air at 10..20. In "touching same block joins", the fill closes
        // the gap exactly, and three touching pieces of block 1 must come back as one span.
        EXPECT_EQ(EditSpans(c.Before, c.Bottom, c.Top, c.Block), c.After) << c.Name;
    }
}

TEST(ColumnProfile, BlockAtFollowsTheSpans) {
    ColumnProfile p;
    // The heights asked for sit on both sides of each boundary: 9 is the last one inside the first
    // span and 10 is already air, 19 is still air and 20 starts the second span. 32766 shows that
    // an open top reaches far up.
    p.Spans = {{0, 10, 1}, {20, kOpenTop, 2}};
    EXPECT_EQ(p.BlockAt(0), 1);
    EXPECT_EQ(p.BlockAt(9), 1);
    EXPECT_EQ(p.BlockAt(10), -1);
    EXPECT_EQ(p.BlockAt(19), -1);
    EXPECT_EQ(p.BlockAt(20), 2);
    EXPECT_EQ(p.BlockAt(32766), 2);
}

TEST(ProfileTable, InternsOnceAndMemoisesEdits) {
    ProfileTable table;
    EXPECT_EQ(table.Intern(ColumnProfile{}), 0u) << "id 0 is the empty profile";
    ColumnProfile a;
    a.Ground = 3;
    a.Spans = {{0, 10, 1}};
    const uint32_t id = table.Intern(a);
    // Equal content must give the same id, so that comparing two ids is enough to compare two
    // profiles.
    EXPECT_EQ(table.Intern(a), id);
    EXPECT_EQ(table.Get(id), a);
    const uint32_t fill = table.InternEdit(ProfileEdit{ProfileEdit::Fill, 0, 10, 1});
    // For a ground edit the last value, 3, is the ground to set; the spans stay as they are.
    const uint32_t ground = table.InternEdit(ProfileEdit{ProfileEdit::Ground, 0, 1, 3});
    EXPECT_EQ(table.InternEdit(ProfileEdit{ProfileEdit::Fill, 0, 10, 1}), fill);
    // Starting from the empty profile, both orders must end at the id interned by hand: one edit
    // touches only the spans and the other only the ground, and the results are interned like any
    // other profile.
    EXPECT_EQ(table.Apply(table.Apply(0, fill), ground), id);
    EXPECT_EQ(table.Apply(table.Apply(0, ground), fill), id);
}

// The reduction of four columns, each given as its spans (ground 0).
ColumnProfile Reduce(const std::array<Spans, 4>& cells, ProfileTable& table) {
    std::array<uint32_t, 4> ids{};
    for (int i = 0; i < 4; ++i) {
        ColumnProfile p;
        p.Spans = cells[i];
        ids[i] = table.Intern(p);
    }
    return table.Get(table.Reduce(ids));
}

// A coarse voxel covers 2 x 2 columns and two heights, eight fine voxels, and is solid from four
// on. The slab at 41..42 fills four of the eight in coarse height 20 and stays; a single post
// fills two and vanishes; a wall through two columns fills four and stays. Where blocks differ,
// the voxels are counted per block: one column of block 1 against two of block 2 is 2 to 4, so
// block 2 wins.
TEST(ProfileReduction, HalvesHeightsAndKeepsWhatFillsHalfTheVoxels) {
    struct Case {
        const char* Name;
        std::array<Spans, 4> Cells;
        Spans Coarse;
    };
    const Spans wall{{0, 100, 1}};
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a full block halves its height", {wall, wall, wall, wall}, {{0, 50, 1}}},
        {"an odd top rounds up (half-filled voxels are solid)",
         {Spans{{0, 101, 1}}, Spans{{0, 101, 1}}, Spans{{0, 101, 1}}, Spans{{0, 101, 1}}},
         {{0, 51, 1}}},
        {"two of four columns (a one-cell wall) stay solid", {wall, Spans{}, wall, Spans{}}, {{0, 50, 1}}},
        {"one of four columns (a post) vanishes", {wall, Spans{}, Spans{}, Spans{}}, {}},
        {"a one-unit slab at an odd height stays",
         {Spans{{41, 42, 2}}, Spans{{41, 42, 2}}, Spans{{41, 42, 2}}, Spans{{41, 42, 2}}},
         {{20, 21, 2}}},
        {"an open top stays open",
         {Spans{{10, kOpenTop, 3}}, Spans{{10, kOpenTop, 3}}, Spans{}, Spans{}},
         {{5, kOpenTop, 3}}},
        {"a floating block keeps the air under it",
         {Spans{{60, 80, 1}}, Spans{{60, 80, 1}}, Spans{{60, 80, 1}}, Spans{{60, 80, 1}}},
         {{30, 40, 1}}},
        {"the block filling most voxels wins",
         {Spans{{0, 8, 1}}, Spans{{0, 8, 2}}, Spans{{0, 8, 2}}, Spans{}},
         {{0, 4, 2}}},
        {"a tie goes to the first column's block",
         {Spans{{0, 8, 1}}, Spans{{0, 8, 2}}, Spans{}, Spans{}},
         {{0, 4, 1}}},
    };
    // The table is shared by the cases, so a reduction must depend on the profiles alone and not
    // on what was interned before.
    ProfileTable table;
    for (const Case& c : cases) EXPECT_EQ(Reduce(c.Cells, table).Spans, c.Coarse) << c.Name;
}

TEST(ProfileReduction, GroundOfMostCells) {
    ProfileTable table;
    std::array<uint32_t, 4> ids{};
    // Two votes each for 5 and 7, with 5 in the first cell.
    const uint8_t grounds[4] = {5, 7, 7, 5};
    for (int i = 0; i < 4; ++i) {
        ColumnProfile p;
        p.Ground = grounds[i];
        ids[i] = table.Intern(p);
    }
    EXPECT_EQ(table.Get(table.Reduce(ids)).Ground, 5) << "a tie goes to the first cell";
    // Now the cells are 7, 7, 7, 5, a clear majority that differs from the tie's answer.
    ids[0] = ids[1];
    EXPECT_EQ(table.Get(table.Reduce(ids)).Ground, 7);
}

TEST(ProfileGrid, PaintsClippedBoxesAndReducesTwoByTwo) {
    ProfileTable table;
    ProfileGrid grid(table, 8);
    grid.Fill(-5, 2, 2, 4, 0, 10, 1);  // clipped at x = 0
    // The box is x 1..2, y 3..4 with the ends excluded, so it opens heights 4..6 in the single
    // cell (1, 3).
    grid.Carve(1, 3, 2, 4, 4, 6);
    grid.SetGround(0, 0, 8, 8, 9);
    EXPECT_EQ(grid.Profile(0, 2).Spans, (Spans{{0, 10, 1}}));
    EXPECT_EQ(grid.Profile(1, 3).Spans, (Spans{{0, 4, 1}, {6, 10, 1}}));
    // x = 2 is the fill's excluded end, so this column was never filled.
    EXPECT_TRUE(grid.Profile(2, 2).Spans.empty());
    EXPECT_EQ(grid.Profile(7, 7).Ground, 9);

    const ProfileGrid coarse = grid.Reduced();
    ASSERT_EQ(coarse.Size(), 4);
    // The hole carved in (1, 3) is gone: at coarse height 2 the other three columns still fill six
    // of eight voxels.
    EXPECT_EQ(coarse.Profile(0, 1).Spans, (Spans{{0, 5, 1}})) << "cells (0..1, 2..3): four solid columns";
    EXPECT_TRUE(coarse.Profile(1, 1).Spans.empty());
    EXPECT_EQ(coarse.Profile(3, 3).Ground, 9);
}

}  // namespace
}  // namespace orb::compile
