// SPDX-License-Identifier: MIT
#include "authoring/import/block_set.h"

#include <algorithm>
#include <bit>

#include "authoring/import/image_file.h"

namespace orb::authoring {

BlockSet::BlockSet() {
    std::fill(std::begin(ColourTextures), std::end(ColourTextures), int16_t{-1});
    std::fill(std::begin(ColourBlocks), std::end(ColourBlocks), int16_t{-1});
}

int32_t BlockSet::AddPictureTexture(const std::string& name, const Picture& picture, std::string& error) {
    const int32_t side = picture.Width;
    if (picture.Height != side || side > 256 || !std::has_single_bit(static_cast<uint32_t>(side))) {
        error = name + ": a texture must be square with a side that is a power of two up to 256 (it is " +
                std::to_string(picture.Width) + " x " + std::to_string(picture.Height) + ")";
        return -1;
    }
    if (TextureCount() >= kMaxTextures) {
        error = name + ": more than 256 textures and colours in the scene";
        return -1;
    }
    Texture t;
    t.Name = name;
    t.Side = side;
    t.Texels.resize(static_cast<size_t>(side) * side);
    for (int32_t v = 0; v < side; ++v) {
        for (int32_t u = 0; u < side; ++u)
            t.Texels[static_cast<size_t>(v) * side + u] = picture.CubeAt(u, side - 1 - v);
    }
    Textures.push_back(std::move(t));
    return TextureCount() - 1;
}

int32_t BlockSet::AddColourTexture(uint8_t cube, std::string& error) {
    if (ColourTextures[cube] >= 0) return ColourTextures[cube];
    if (TextureCount() >= kMaxTextures) {
        error = "more than 256 textures and colours in the scene";
        return -1;
    }
    Textures.push_back(Texture{"colour " + std::to_string(cube), 1, {cube}});
    ColourTextures[cube] = static_cast<int16_t>(TextureCount() - 1);
    return ColourTextures[cube];
}

int32_t BlockSet::AddBlock(const compile::BlockType& block, std::string& error) {
    if (static_cast<int32_t>(BlockTypes.size()) >= kMaxBlocks) {
        error = "more than 256 materials and colours in the scene";
        return -1;
    }
    BlockTypes.push_back(block);
    return static_cast<int32_t>(BlockTypes.size()) - 1;
}

int32_t BlockSet::ColourBlock(uint8_t cube, std::string& error) {
    if (ColourBlocks[cube] >= 0) return ColourBlocks[cube];
    const int32_t texture = AddColourTexture(cube, error);
    if (texture < 0) return -1;
    const uint8_t t = static_cast<uint8_t>(texture);
    const int32_t block = AddBlock(compile::BlockType{t, t, t}, error);
    if (block < 0) return -1;
    ColourBlocks[cube] = static_cast<int16_t>(block);
    return block;
}

std::string BlockSet::Finish(compile::TextureSet& set) const {
    // The texture set builds its reductions from pictures at least 4 texels a side.
    int32_t side = 4;
    for (const Texture& t : Textures) side = std::max(side, t.Side);
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> texels;
    for (const Texture& t : Textures) {
        names.push_back(t.Name);
        std::vector<uint8_t> tiled(static_cast<size_t>(side) * side);
        for (int32_t v = 0; v < side; ++v) {
            for (int32_t u = 0; u < side; ++u) {
                tiled[static_cast<size_t>(v) * side + u] =
                    t.Texels[static_cast<size_t>(v % t.Side) * t.Side + u % t.Side];
            }
        }
        texels.push_back(std::move(tiled));
    }
    return set.LoadCubeTexels(names, texels, side);
}

}  // namespace orb::authoring
