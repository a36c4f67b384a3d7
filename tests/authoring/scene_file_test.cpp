// SPDX-License-Identifier: MIT
// Scene files: what a sound file states, and the refusal of bad ones with their line and column.
#include <gtest/gtest.h>

#include "authoring/scene/scene_file.h"

namespace orb::authoring {
namespace {

// Hands TOML text held in memory to ParseScene, which fills a Scene and returns an empty string on
// success or a message that starts with the given name, line and column. The first two tests
// require the empty string and then inspect the filled Scene, so their later checks rest on the
// parse having worked. The last runs a table of broken texts and looks only at the returned
// message, not at the Scene. No state passes between tests, but the first one depends on the line
// layout of its text, because shape labels carry line numbers.
TEST(SceneFile, ReadsEveryPartInOrder) {
    const char* text = R"(
[world]
ground = "grass"
border = "sky"
start = [10, 20, 30]

[materials.brick]
texture = "brick.bmp"
top = "grass"
[materials.grass]
colour = [40, 160, 60]
[materials.sky]
colour = "#6699cc"

[[shape]]
type = "box"
min = [0, 0, 0]
max = [10, 10, 40]
material = "brick"

[[shape]]
type = "box"
min = [2, -1, 8]
max = [4, 11, 16]
carve = true

[[shape]]
type = "cylinder"
centre = [30, 30]
radius = 5
bottom = 0
top = 90
material = "brick"

[[shape]]
type = "stairs"
min = [40, 0, 0]
max = [48, 4, 16]
direction = "-x"
material = "brick"

[[terrain]]
height = "h.png"
colour = "c.png"
height_scale = 0.5
position = [100, 200, 0]

[[model]]
file = "m.vox"
position = [5, 6, 7]
scale = 3
turns = -1

[[slices]]
files = ["a.bmp", "b.bmp"]
repeat = [2, 5]

[camera]
position = [-5, 6, 70]
direction = [1048576, -2000]
)";
    Scene scene;
    // The name argument supplies the prefix of error messages. ASSERT stops the test on failure,
    // since the checks below index into vectors that a failed parse need not have filled.
    ASSERT_EQ(ParseScene(text, "s.toml", scene), "");
    ASSERT_EQ(scene.Materials.size(), 3u);
    // Materials are numbered in name order.
    EXPECT_EQ(scene.Materials[0].Name, "brick");
    EXPECT_EQ(scene.Materials[0].Texture.File, "brick.bmp");
    // References become indices into Materials: brick is 0, grass 1 and sky 2, so top = "grass"
    // gives 1. Brick names grass before the grass table appears, so a lookup must not depend on
    // that table having been read already.
    EXPECT_EQ(scene.Materials[0].Top, 1);
    // Brick gives no bottom, and -1 marks that; 0 could not, because it is a valid index.
    EXPECT_EQ(scene.Materials[0].Bottom, -1);
    EXPECT_EQ(scene.Materials[1].Texture.Green, 160);
    // The "#6699cc" form splits into two hex digits per channel, so red is 0x66 and blue 0xCC, on
    // the same 0..255 scale as the [r, g, b] form.
    EXPECT_EQ(scene.Materials[2].Texture.Red, 0x66);
    EXPECT_EQ(scene.Materials[2].Texture.Blue, 0xCC);
    EXPECT_EQ(scene.Ground, 1);
    EXPECT_EQ(scene.Border, 2);
    EXPECT_TRUE(scene.HasStart);
    EXPECT_EQ(scene.Start[2], 30);

    ASSERT_EQ(scene.Shapes.size(), 4u);
    EXPECT_EQ(scene.Shapes[0].Type, Shape::Box);
    EXPECT_EQ(scene.Shapes[0].Max[2], 40);
    EXPECT_EQ(scene.Shapes[0].Label, "shape 1 (box, line 15)");
    EXPECT_TRUE(scene.Shapes[1].Carve);
    // The carving box spans y from -1 to 11 while the brick box spans 0 to 10, so the cut passes
    // right through. The negative corner must be kept, not clamped to 0.
    EXPECT_EQ(scene.Shapes[1].Min[1], -1);
    EXPECT_EQ(scene.Shapes[2].Type, Shape::Cylinder);
    EXPECT_EQ(scene.Shapes[2].Radius, 5);
    // A cylinder is written with bottom and top instead of corners, and its top ends up in the
    // same field as a box's upper z.
    EXPECT_EQ(scene.Shapes[2].Max[2], 90);
    EXPECT_EQ(scene.Shapes[3].Type, Shape::Stairs);
    // "-x" is stored as 2, which matches its place, counted from 0, in the list "+x", "+y", "-x",
    // "-y" that the error message gives.
    EXPECT_EQ(scene.Shapes[3].Direction, 2);
    // The stairs run along x from 40 to 48, which is 8 cells, and the text gives no steps key.
    EXPECT_EQ(scene.Shapes[3].Steps, 8);  // one step per cell by default

    ASSERT_EQ(scene.Terrains.size(), 1u);
    EXPECT_DOUBLE_EQ(scene.Terrains[0].HeightScale, 0.5);
    EXPECT_EQ(scene.Terrains[0].Y, 200);
    ASSERT_EQ(scene.Models.size(), 1u);
    EXPECT_EQ(scene.Models[0].At.Scale, 3);
    // Turns are reduced modulo 4 into a non-negative value, so a negative count in the file never
    // reaches code that reads the Scene as a negative turn here.
    EXPECT_EQ(scene.Models[0].At.Turns, 3);  // -1 quarter turn is 3
    EXPECT_EQ(scene.Models[0].At.Z, 7);
    ASSERT_EQ(scene.Slices.size(), 1u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Repeat holds one count per file, in file order: 2 for a.bmp and 5 for b.bmp.
    EXPECT_EQ(scene.Slices[0].Repeat, (std::vector<int32_t>{2, 5}));
    ASSERT_TRUE(scene.HasCamera);
    EXPECT_EQ(std::vector<int32_t>(scene.CameraAt, scene.CameraAt + 3), (std::vector<int32_t>{-5, 6, 70}));
    // 1048576 is the largest direction component accepted; the table of bad files below shows
    // 1048577 being refused.
    EXPECT_EQ(std::vector<int32_t>(scene.CameraDirection, scene.CameraDirection + 2),
              (std::vector<int32_t>{1048576, -2000}));
}

TEST(SceneFile, AcceptsAnyCharacterInCommentsAndEscapesInStrings) {
    Scene scene;
    ASSERT_EQ(ParseScene("# caf\xC3\xA9 \xE3\x81\x82 \"#\n[materials.a] # \xD0\x96\n"
                         "texture = \"caf\\u00E9 \\\" \xE4\xB8\x80.bmp\" # \xEF\xBA\x80\n",
                         "s.toml", scene),
              "");
    // The escape arrives as the two UTF-8 bytes C3 A9, while the unescaped three-byte character
    // passes through unchanged.
    EXPECT_EQ(scene.Materials[0].Texture.File, "caf\xC3\xA9 \" \xE4\xB8\x80.bmp");
}

TEST(SceneFile, RefusesBadFilesNamingTheLineColumnAndKey) {
    struct Case {
        const char* Text;
        // Compared as a prefix, so an entry may stop early where the remaining wording does not
        // matter.
        const char* Message;  // the whole message after "s.toml:"
    };
    // Lines and columns count from 1. A bad value is reported where the value starts: in start =
    // [1, 2, "3"] the quote is the 16th character, hence 2:16. An unknown key is reported at the
    // key, and a missing one at the table's header, as there is no better place to point to. Where
    // a text breaks two rules, its row also fixes which check runs first.
    const Case cases[] = {
        {"[world\nground = 1", "1:7: "},  // a syntax error: toml++'s own description follows
        {"[world]\nground = \"x\"", "2:10: unknown material 'x'"},
        {"[world]\nsky = 3", "2:1: unknown key 'sky' in [world]"},
        {"colour = 3", "1:1: unknown key 'colour' in the scene"},
        {"[world]\nstart = [1, 2]", "2:9: 'start' must be an array of 3 integers"},
        {"[camera]\ndirection = [1, 0]", "1:1: [camera] needs the key 'position'"},
        {"[camera]\nposition = [1, 2, 3]\ndirection = [0, 0]", "3:13: 'direction' must not be [0, 0]"},
        {"[camera]\nposition = [1, 2, 3]\ndirection = [1048577, 0]",
         "3:14: 'direction' = 1048577 lies outside"},
        {"[camera]\nposition = [1, 2, 3]\ndirection = [1, 0]\npitch = 3",
         "4:1: unknown key 'pitch' in [camera]"},
        {"[world]\nstart = [1, 2, \"3\"]", "2:16: 'start' must be an integer"},
        {"[materials.a]\ncolour = [1, 2, 300]", "2:17: 'colour' = 300 lies outside 0..255"},
        {"[materials.a]\ncolour = \"#12345\"", "2:10: 'colour' must be \"#rrggbb\" or [r, g, b]"},
        {"[materials.a]\ntexture = \"t.bmp\"\ncolour = [1, 2, 3]",
         "3:10: material 'a' has both 'texture' (line 2) and 'colour' (line 3): give one of them"},
        {"[materials.a]\ntop = \"a\"",
         "1:1: material 'a' needs 'texture = \"FILE\"' (a picture) or 'colour = [r, g, b]'"},
        {"[materials.a]\ncolour = [1, 2, 3]\nshine = true", "3:1: unknown key 'shine' in material 'a'"},
        {"[[shape]]\ntype = \"cone\"", "2:8: unknown shape type 'cone' (box, cylinder, stairs or ramp)"},
        {"[[shape]]\ntype = \"ramp\"\nmin = [0, 0, 0]\nmax = [4, 1, 4]\nsteps = 2\ncarve = true",
         "5:1: 'steps' does not belong in a ramp"},
        {"[[shape]]\ntype = \"ramp\"\nmin = [0, 0, 0]\nmax = [4, 1, 4]\ndirection = \"+z\"\ncarve = true",
         "5:13: 'direction' must be \"+x\", \"+y\", \"-x\" or \"-y\""},
        {"[[shape]]\nmin = [0, 0, 0]", "1:1: [[shape]] 1 needs the key 'type'"},
        {"[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [1, 1, 1]",
         "1:1: shape 1 (box, line 1) needs 'material = \"NAME\"' (to fill it) or 'carve = true' (to empty "
         "it)"},
        // A misspelt key is named at its own line with the key it most likely means, before any
        // check that its absence would fail.
        {"[materials.a]\ncolour = [1, 2, 3]\n[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [1, 1, "
         "1]\nmaterail = \"a\"",
         "7:1: unknown key 'materail' in [[shape]] 1: did you mean 'material'? ([[shape]] 1 takes 'type', "
         "'min'"},
        {"[[terrain]]\nheigth = \"h.png\"",
         "2:1: unknown key 'heigth' in [[terrain]] 1: did you mean 'height'?"},
        {"[[model]]\nfile = \"m.vox\"\nshade = \"slope\"",
         "3:9: 'shade' = \"slope\" is not a shading of this part (\"none\" or \"faces\")"},
        {"[[terrain]]\nheight = \"h.png\"\ncolour = \"c.png\"\nshade = \"faces\"",
         "4:9: 'shade' = \"faces\" is not a shading of this part (\"none\" or \"slope\")"},
        {"[[terrain]]\nheight = \"h.png\"\ncolour = \"c.png\"\nrepeat = true\nedge_ground = true",
         "5:15: terrain 1 (line 1) has both repeat = true and edge_ground = true"},
        {"[materials.a]\ncolour = [1, 2, 3]\n[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [1, 1, "
         "1]\ncarve = true\nmaterial = \"a\"",
         "8:12: shape 1 (box, line 3) has both 'material' and carve = true"},
        {"[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [1, 0, 1]\ncarve = true",
         "1:1: shape 1 (box, line 1) is empty: its far corner must lie beyond its first"},
        {"[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [1, 1, 1]\ncarve = 1",
         "5:9: 'carve' must be true or false"},
        {"[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [1, 1, 1]\ncarve = true\nwidth = 3",
         "6:1: unknown key 'width' in [[shape]] 1"},
        {"[[shape]]\ntype = \"stairs\"\nmin = [0, 0, 0]\nmax = [4, 1, 4]\nsteps = 5\ncarve = true",
         "5:9: 'steps' = 5 lies outside 1..4"},
        {"[[shape]]\ntype = \"stairs\"\nmin = [0, 0, 0]\nmax = [4, 1, 4]\ndirection = \"up\"\ncarve = true",
         "5:13: 'direction' must be \"+x\", \"+y\", \"-x\" or \"-y\""},
        {"[[terrain]]\nheight = \"h.png\"",
         "1:1: terrain 1 (line 1) needs 'colour = \"FILE\"' (a colour image) or 'material = \"NAME\"'"},
        {"[[terrain]]\nheight = \"h.png\"\ncolour = \"c.png\"\nheight_scale = -1",
         "4:16: 'height_scale' must be a number from 0 to 32766"},
        {"[[model]]\nfile = 3", "2:8: 'file' must be a string"},
        {"[[terrain]]\nheight = \"h.png\"\ncolour = \"\"", "3:10: 'colour' must name a file"},
        {"[[slices]]\nfiles = [\"a.bmp\", \"\"]", "2:19: 'files' must name a file"},
        {"[materials.a]\ntexture = \"a\\u0000b.bmp\"", "2:11: 'texture' holds a NUL character"},
        {"[[model]]\nfile = \"m.vox\"\nscale = 0", "3:9: 'scale' = 0 lies outside 1..256"},
        {"[[model]]\nfile = \"m.vox\"\nposition = [0, 0, 9999999]",
         "3:19: 'position' = 9999999 lies outside -1048576..1048576"},
        {"[[slices]]\nfiles = []", "2:9: 'files' must be an array of 1 to 4096 file names"},
        {"[[slices]]\nfiles = [\"a.bmp\"]\nrepeat = [1, 2]", "3:10: 'repeat' must hold one count per file"},
        {"shape = 3", "1:9: 'shape' must be written as [[shape]] tables"},
        // Characters the TOML reader cannot test for whitespace are refused outside comments.
        {"# caf\xC3\xA9\n[materials.caf\xC3\xA9]\ncolour = [1, 2, 3]",
         "2:15: the character U+00E9 is accepted in comments only (in a string, write it as \\u00E9)"},
        {"[materials.a]\ntexture = \"\xC3\xA9.bmp\"", "2:12: the character U+00E9 is accepted"},
        {"[world]\nstart = [02\"\xD2\x97\"]", "2:13: the character U+0497 is accepted"},  // a bare word
        {"\"#rrggbb\"\xD1\x8C = 1", "1:10: the character U+044C is accepted"},  // a '#' inside a key
        {"\"\"\"\\\xCD\x97", "1:5: the character U+0357 is accepted"},          // after a backslash
    };
    for (const Case& c : cases) {
        // A fresh Scene for each row keeps whatever an earlier refused text left behind out of the
        // next parse.
        Scene scene;
        const std::string error = ParseScene(c.Text, "s.toml", scene);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the message begins with the expected text. EXPECT lets the remaining rows run
        // after a mismatch, and the streamed text identifies the row, since all rows fail on this
        // same line.
        EXPECT_EQ(error.rfind(std::string("s.toml:") + c.Message, 0), 0u)
            << c.Text << "\n  gave \"" << error << "\"";
    }
}

}  // namespace
}  // namespace orb::authoring
