// SPDX-License-Identifier: MIT
// A scene: the description of a world made from the author's own content, as a scene file states
// it (scene_file.h) and the scene compiler builds it (scene_compiler.h).
//
// Coordinates are world cells and units of the scene: x east, y north, z up, a cell one unit wide.
// A box covers the cells x0 <= x < x1, y0 <= y < y1 and the heights z0 <= z < z1. The compiler
// applies the parts in this order: the ground, the shapes in the order given, the terrains, the
// models, the slice stacks; later parts overwrite earlier ones where they meet, carving shapes
// empty what came before them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/import/placement.h"
#include "authoring/import/shading.h"

namespace orb::authoring {

// Where a picture comes from: a file (PNG or BMP), or one plain colour.
struct TextureSource {
    std::string File;  // relative to the scene file's folder; empty for a colour
    uint8_t Red = 0, Green = 0, Blue = 0;
    int32_t Line = 0;  // of the key in the scene file, for messages (0: not from a file)
};

// A material: the texture of its sides and, optionally, other materials' textures for its top and
// bottom faces (indices into Scene::Materials; -1: its own).
struct Material {
    std::string Name;
    TextureSource Texture;
    int32_t Top = -1;
    int32_t Bottom = -1;
};

struct Shape {
    enum Kind : uint8_t { Box, Cylinder, Stairs, Ramp };
    Kind Type = Box;
    bool Carve = false;     // empties its volume instead of filling it
    int32_t Material = -1;  // filling shapes
    int32_t Min[3] = {};    // Box, Stairs, Ramp: the first corner (x0, y0, z0)
    int32_t Max[3] = {};    // Box, Stairs, Ramp: the far corner (x1, y1, z1), exclusive
    // Cylinder: cells whose centres lie within Radius of (CentreX, CentreY), heights Min[2]..Max[2].
    int32_t CentreX = 0, CentreY = 0, Radius = 0;
    // Stairs: Steps steps rising towards Direction (0 +x, 1 +y, 2 -x, 3 -y); step i of n reaches
    // z0 + (i + 1) (z1 - z0) / n.
    // Ramp: a slope rising towards Direction from z0 at its low edge to z1 at its high edge, built as
    // a terrain is: every line of cells across the slope is a column from z0 up to the slope's height
    // at the line's centre, rounded: line i of n reaches z0 + round((i + 1/2) (z1 - z0) / n) (a line
    // that stays at z0 is left out).
    int32_t Direction = 0;
    int32_t Steps = 1;
    int32_t Line = 0;               // of the [[shape]] header, for messages
    int32_t TopLine = 0;            // of the key giving its top ('max' or 'top')
    int32_t BottomLine = 0;         // of the key giving its bottom ('min' or 'bottom')
    Shading Shade = Shading::None;  // None or Faces: its material's textures shaded by face direction
    std::string Label;              // how messages name it: "shape 2 (box, line 14)"
};

// A height image with its colours: pixel (i, j) (j from the top row) stands on cell
// (X + i, Y + H - 1 - j), so that the image's top is north, solid from height 0 up to
// Z + grey value x HeightScale (Z raises or lowers the whole terrain).
struct Terrain {
    std::string HeightFile;
    std::string ColourFile;  // empty: Material's texture
    int32_t Material = -1;
    double HeightScale = 1.0;
    int32_t X = 0, Y = 0, Z = 0;
    Shading Shade = Shading::None;  // None or Slope
    bool Repeat = false;            // laid edge to edge over the whole world from (X, Y)
    bool EdgeGround = false;        // the ground around it in the colours of its edge pixels
    std::string Label;
};

// A MagicaVoxel model.
struct Model {
    std::string File;
    Placement At;
    Shading Shade = Shading::None;  // None or Faces
    std::string Label;
};

// A stack of 8-bit BMP slices, the bottom one first, each standing for Repeat[i] consecutive
// heights (horizontal cuts): U along x, V (rows from the bottom) along y. Palette index 0 is air.
struct SliceStack {
    std::vector<std::string> Files;
    std::vector<int32_t> Repeat;
    Placement At;
    Shading Shade = Shading::None;  // None or Faces
    std::string Label;
};

struct Scene {
    std::string Source;  // the scene file as messages name it (ParseScene's sourceName)
    std::string Folder;  // the scene file's folder: relative file names start there
    // Where a texture, model or image not found beside the scene is looked for next (the installed
    // textures; empty: nowhere).
    std::string LibraryFolder;
    std::vector<Material> Materials;
    int32_t Ground = -1;  // material of the ground plane (-1: grey)
    int32_t Border = -1;  // material of the world's border walls (-1: a sky blue)
    std::vector<Shape> Shapes;
    std::vector<Terrain> Terrains;
    std::vector<Model> Models;
    std::vector<SliceStack> Slices;
    // The scene point where the demo's camera starts: the compiler moves the whole scene so that it
    // lands on the fixed start (1259, 1229, 340). Without it the scene stays where it stands.
    bool HasStart = false;
    int32_t Start[3] = {};
    // Where the camera starts, in the scene's own coordinates (moved with the scene by its start):
    // a position in whole units and a direction of sight (x, y components, full length 0x100000).
    // Without it the camera starts at the demo's fixed start.
    bool HasCamera = false;
    int32_t CameraAt[3] = {};
    int32_t CameraDirection[2] = {};
};

}  // namespace orb::authoring
