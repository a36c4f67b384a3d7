// SPDX-License-Identifier: MIT
// MagicaVoxel .vox files: voxel models and the positions the editor's scene gives them.
//
// A .vox file is "VOX " and a version number, then one MAIN chunk. A chunk is a 4-byte id, the
// byte counts of its content and of its children (little-endian 32-bit), the content, the children.
// MAIN's children read here:
//   - SIZE (x, y, z, each 1..256) followed by XYZI (a count, then x, y, z and a colour index 1..255
//     per voxel): one model per pair, in file order;
//   - RGBA: 256 colours (red, green, blue, alpha); the colour of index i is entry i - 1. Without it
//     the editor's default palette holds;
//   - nTRN (a transform: node id, attributes, child id, reserved id, layer id, frames, each frame a
//     dictionary whose "_t" is "x y z" and whose "_r" is a rotation byte, see VoxRotation), nGRP (a
//     group: node id, attributes, child ids) and nSHP (a shape: node id, attributes, model ids each
//     with a dictionary): the scene graph from node 0. Frame 0 of each transform is read. The
//     transforms above a shape compose to one rotation R and translation t (an outer transform
//     turns the translations and rotations below it). The shape's model, turned by R, fills a box
//     of its sizes permuted by R; that box stands with its centre (the corner plus half its size,
//     rounded down) at t. Without rotations this is the sum of the translations above the model.
// Every other chunk is skipped. The file is outside input: a chunk that runs past its parent or the
// file, a count its content cannot hold, a size over 256, a voxel outside its model, a model index or
// node that does not exist and a scene graph that loops are refused with a message; nothing is read
// outside the buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orb::authoring {

struct VoxVoxel {
    uint8_t X, Y, Z;  // inside the model's size
    uint8_t Colour;   // palette index 1..255
};

struct VoxModel {
    int32_t SizeX = 0, SizeY = 0, SizeZ = 0;  // 1..256 each
    std::vector<VoxVoxel> Voxels;
};

struct VoxColour {
    uint8_t R, G, B, A;
};

// A rotation of the editor's scene: a signed permutation matrix. Row i has its one non-zero entry,
// Sign[i] (+1 or -1), in column Axis[i], so the rotated vector's component i is Sign[i] * v[Axis[i]].
// In a file it is one byte: bits 0-1 give Axis[0], bits 2-3 Axis[1] (Axis[2] is the axis left over),
// bits 4, 5 and 6 set make Sign[0], Sign[1] and Sign[2] negative. Mirrors (determinant -1) count.
struct VoxRotation {
    int8_t Axis[3] = {0, 1, 2};
    int8_t Sign[3] = {1, 1, 1};

    // This rotation after `inner`: (this * inner) v = this (inner v).
    VoxRotation Then(const VoxRotation& inner) const;
    // Component i of the rotated vector v.
    int64_t Row(int i, const int64_t v[3]) const { return Sign[i] * v[Axis[i]]; }
};

// The rotation a byte spells; false when bits 0-3 do not name two different axes of 0..2 or bit 7
// is set.
bool DecodeVoxRotation(int32_t byte, VoxRotation& rotation);

// One model placed in the file's space. Turned, the model fills a box whose side i is the model's
// size along Rotation.Axis[i]; its voxel v goes to box position p with p[i] = v[Axis[i]] when Sign[i]
// is positive, else size[Axis[i]] - 1 - v[Axis[i]]; the box's corner stands at (X, Y, Z).
struct VoxInstance {
    int32_t Model;
    int32_t X, Y, Z;
    VoxRotation Rotation;
};

struct VoxFile {
    std::vector<VoxModel> Models;
    std::array<VoxColour, 256> Palette;  // by colour index; entry 0 is unused
    bool DefaultPalette = true;          // no RGBA chunk was read
    // From the scene graph; without one, every model at (0, 0, 0).
    std::vector<VoxInstance> Instances;
};

inline constexpr int32_t kMaxVoxSide = 256;
// Voxels of all placed instances together: 2^24, a full 256^3 model; beyond it a file (a shape node
// repeating a model without end, say) is refused rather than exhausting memory (placing takes some
// 32 bytes a voxel).
inline constexpr int64_t kMaxPlacedVoxels = int64_t{1} << 24;

// The editor's palette for files without an RGBA chunk.
const std::array<VoxColour, 256>& DefaultVoxPalette();

// Parses size bytes at data into `file`. Returns "" or what is wrong (without a file name).
std::string ParseVox(const uint8_t* data, size_t size, VoxFile& file);

// Reads and parses `path`. Returns "" or a message naming the file.
std::string ReadVoxFile(const std::string& path, VoxFile& file);

// The placed voxels of every instance as one set: positions shifted so that the smallest x, y and z
// are 0, colours as palette indices. `sizeX/Y/Z` receive the extent. Later instances overwrite
// earlier ones where they meet.
struct PlacedVoxel {
    int32_t X, Y, Z;
    uint8_t Colour;
};
std::vector<PlacedVoxel> PlaceVoxels(const VoxFile& file, int32_t& sizeX, int32_t& sizeY, int32_t& sizeZ);

}  // namespace orb::authoring

namespace orb::authoring {

// The box the instances' models fill (their sizes, not their voxels): the extent of a model before
// its voxels are placed.
void VoxExtent(const VoxFile& file, int32_t& sizeX, int32_t& sizeY, int32_t& sizeZ);

}  // namespace orb::authoring
