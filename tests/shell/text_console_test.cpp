// SPDX-License-Identifier: MIT
// TextConsole: glyph placement, alignment, the three colour offsets, and the line rules.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "shell/font_8x8.h"
#include "shell/text_console.h"

using namespace orb;

namespace {

constexpr int W = 320, H = 200;

struct Console : ::testing::Test {
    std::vector<uint8_t> Frame = std::vector<uint8_t>(W * H, 0);
    TextConsole Text;
    std::ostream Out{&Text};

    void SetUp() override {
        Text.Reset(Frame.data(), W, H);
        Text.Highlight_Colour = 255;
        Text.Shadow_Colour = 40;
        Text.Text_Colour = 220;
    }
    void Home(int row) { Text.Home = Text.Cursor = Frame.data() + row * W; }
    uint8_t At(int x, int y) const { return Frame[y * W + x]; }
    // The glyph's pixels drawn in `colour` with its top-left corner at (x, y)?
    bool GlyphAt(unsigned char c, int x, int y, uint8_t colour) const {
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if ((kFont8x8[c * 8 + r] >> (7 - b)) & 1 && At(x + b, y + r) != colour) return false;
        return true;
    }
};

TEST(Font, TellingRows) {
    const struct {
        int Code;
        uint8_t Rows[8];
    } rows[] = {{0x20, {0, 0, 0, 0, 0, 0, 0, 0}},
                {0x41, {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
                {0x30, {0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x7C, 0x00}},
                {0x18, {0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x00}},
                {0x19, {0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x00}},
                {0x1A, {0x00, 0x18, 0x0C, 0xFE, 0x0C, 0x18, 0x00, 0x00}},
                {0x1B, {0x00, 0x30, 0x60, 0xFE, 0x60, 0x30, 0x00, 0x00}},
                {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const auto& g : rows)
        for (int r = 0; r < 8; ++r) EXPECT_EQ(kFont8x8[g.Code * 8 + r], g.Rows[r]) << g.Code << " row " << r;
    // Every printable character but the space draws something, and no two letters or digits look alike.
    for (int c = 0x21; c < 0x7F; ++c) {
        int bits = 0;
        for (int r = 0; r < 8; ++r) bits |= kFont8x8[c * 8 + r];
        EXPECT_NE(bits, 0) << c;
        for (int d = 0x21; d < c; ++d) {
            bool same = true;
            for (int r = 0; r < 8; ++r) same &= kFont8x8[c * 8 + r] == kFont8x8[d * 8 + r];
            EXPECT_FALSE(same) << char(c) << " looks like " << char(d);
        }
    }
}

TEST_F(Console, CentredLineWithItsThreeColours) {
    Text.Alignment = 1;
    Home(85);
    Out << "AB\n";
    // 320 / 2 - 2 * 4 = 152: highlight at (152, 85), shadow at (154, 87), text at (153, 86).
    EXPECT_TRUE(GlyphAt('A', 153, 86, 220));
    EXPECT_TRUE(GlyphAt('B', 161, 86, 220));
    EXPECT_EQ(At(152 + 2, 85), 255);     // A's top row 0x38: highlight where nothing covers it
    EXPECT_EQ(At(154 + 6, 87 + 6), 40);  // A's right leg, bottom row: shadow only
    EXPECT_EQ(Text.Cursor, Frame.data() + 95 * W);
    EXPECT_EQ(Text.Length, 0);
    int drawn = 0;
    for (uint8_t v : Frame) drawn += v != 0;
    EXPECT_GT(drawn, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (At(x, y) != 0) {
                EXPECT_TRUE(x >= 152 && x < 152 + 16 + 2 && y >= 85 && y < 85 + 8 + 2) << x << "," << y;
            }
}

TEST_F(Console, AlignmentsPlaceTheLine) {
    const struct { int Alignment, Column; } cases[] = {{0, 0}, {2, W - 8 * 3}, {7, 0}};
    for (const auto& c : cases) {
        std::fill(Frame.begin(), Frame.end(), 0);
        Text.Alignment = c.Alignment;
        Home(20);
        Out << "0A0\n";
        EXPECT_TRUE(GlyphAt('0', c.Column + 1, 21, 220)) << c.Alignment;
        EXPECT_TRUE(GlyphAt('A', c.Column + 9, 21, 220)) << c.Alignment;
    }
}

TEST_F(Console, LineEndRules) {
    Home(50);
    uint8_t* const home = Text.Cursor;
    Out << "\r";
    EXPECT_EQ(Text.Length, 0);
    Out << "X\n\n";  // the second line feed ends an empty line: no move
    EXPECT_EQ(Text.Cursor, home + 10 * W);
    Out << "Y\f";  // drawn, then back home
    EXPECT_TRUE(GlyphAt('Y', 1, 61, 220));
    EXPECT_EQ(Text.Cursor, home);
    Out << "Z\n\f";  // form feed right after a line feed: only back home
    EXPECT_EQ(Text.Cursor, home);
    EXPECT_TRUE(GlyphAt('Z', 1, 51, 220));
    const std::vector<uint8_t> before = Frame;
    Out << "   \n";  // spaces draw nothing but take their place
    EXPECT_EQ(Frame, before);
    Text.Alignment = 1;
    Out << " A\n";
    EXPECT_TRUE(GlyphAt('A', W / 2 - 8 + 8 + 1, 61, 220));  // the line of spaces moved the cursor
}

TEST_F(Console, NothingIsDrawnOutsideTheTarget) {
    std::vector<uint8_t> guarded(W * H + 2 * 4096, 0x77);
    Text.Reset(guarded.data() + 4096, W, H);
    Text.Highlight_Colour = Text.Shadow_Colour = Text.Text_Colour = 1;
    Text.Cursor = Text.Home = Text.Base + (H - 4) * W;  // the lines hang over the bottom
    std::ostream out(&Text);
    out << std::string(2000, '\xDB') << "\n";  // longer than a row and than Line holds
    out << "\xDB\n";
    Text.Cursor = Text.Base - 3 * W;  // and over the top
    out << "\xDB\xDB\n";
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(guarded[i], 0x77) << i;
        ASSERT_EQ(guarded[4096 + W * H + i], 0x77) << i;
    }
    EXPECT_EQ(guarded[4096 + (H - 1) * W + 5], 1);  // what lies inside is drawn
    EXPECT_EQ(guarded[4096 + 2 * W + 3], 1);
    TextConsole empty;  // no target at all
    std::ostream none(&empty);
    none << "text\n";
    EXPECT_EQ(empty.Length, 0);
}

}  // namespace
