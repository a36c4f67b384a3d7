// SPDX-License-Identifier: MIT
// The block types and textures of a world being made from outside content.
//
// Materials bring textures (pictures mapped to the colour cube) and block types made of them; voxel
// models, colour images and slices bring single colours, each of which becomes a texture of one
// colour and a block type showing it on every face, made once per cube colour when first asked for.
// At the end every texture is widened to the largest side by tiling (textures repeat from world
// coordinate 0, so a tiled picture looks the same) and handed to a TextureSet.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "authoring/compile/texture_set.h"
#include "authoring/compile/world_compiler.h"
#include "authoring/import/shading.h"

namespace orb::authoring {

struct Picture;

// Block types and textures are bytes in the world compiler's profiles.
inline constexpr int32_t kMaxBlocks = 256;
inline constexpr int32_t kMaxTextures = 256;

class BlockSet {
  public:
    BlockSet();

    // A texture from a square picture whose side is a power of two up to 256, or a plain colour.
    // Returns the texture index, or -1 with `error` set (too many textures, a bad side).
    int32_t AddPictureTexture(const std::string& name, const Picture& picture, std::string& error);
    int32_t AddColourTexture(uint8_t cube, std::string& error);

    // A block type of three textures; -1 with `error` set when there are too many.
    int32_t AddBlock(const compile::BlockType& block, std::string& error);

    // The block showing cube colour `cube` (40..255) on every face, made when first asked for.
    int32_t ColourBlock(uint8_t cube, std::string& error);

    // Blocks shaded by the direction each face looks (shading.h): the block of an 8-bit colour, and
    // the shaded twin of block `block` (its textures copied at each face's brightness), each made
    // once. A face at brightness 1 keeps the texture itself.
    int32_t FacedColourBlock(const uint8_t* rgb, std::string& error);
    int32_t FacedBlock(int32_t block, std::string& error);

    const std::vector<compile::BlockType>& Blocks() const { return BlockTypes; }
    int32_t TextureCount() const { return static_cast<int32_t>(Textures.size()); }

    // Hands every texture to `set` at the common side. Returns "" or the set's message.
    std::string Finish(compile::TextureSet& set) const;

  private:
    struct Texture {
        std::string Name;
        int32_t Side = 1;             // of Texels, a power of two
        std::vector<uint8_t> Texels;  // Side x Side cube indices, row v from the bottom at v * Side
        std::vector<uint8_t> Rgb;     // the colours they were mapped from, three bytes a texel
    };

    // Texture `texture` at a brightness: itself at 1, else a dithered copy, made once per (texture,
    // face).
    int32_t ShadedTexture(int32_t texture, int face, double brightness, std::string& error);
    // A colour at a brightness, dithered over kDitherSide texels a side (a plain colour texture when
    // every texel is one cube colour, or when no texture is left for the dithered one).
    int32_t DitheredColourTexture(const uint8_t* rgb, double brightness, std::string& error);
    int32_t FacedOf(uint8_t side, uint8_t top, uint8_t bottom, std::string& error);

    std::vector<Texture> Textures;
    std::vector<compile::BlockType> BlockTypes;
    int16_t ColourTextures[256];                        // texture of each cube colour, -1 until made
    int16_t ColourBlocks[256];                          // block type of each cube colour, -1 until made
    std::map<uint32_t, int32_t> FacedColourBlocks;      // by 0xRRGGBB
    std::map<int32_t, int32_t> FacedBlocks;             // shaded twin of each block
    std::map<std::pair<int32_t, int>, int32_t> Shaded;  // (texture, face) -> texture
    // Texels of a dithered colour -> texture.
    std::map<std::array<uint8_t, kDitherSide * kDitherSide>, int32_t> Dithered;
};

}  // namespace orb::authoring
