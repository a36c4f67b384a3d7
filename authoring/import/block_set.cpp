// SPDX-License-Identifier: MIT
#include "authoring/import/block_set.h"

#include <algorithm>
#include <bit>

#include "authoring/import/colour_cube.h"
#include "authoring/import/image_file.h"
#include "authoring/import/shading.h"

namespace orb::authoring {

// Index 0 is a valid texture and block, so -1 marks a colour that has none yet.
BlockSet::BlockSet() {
    std::fill(std::begin(ColourTextures), std::end(ColourTextures), int16_t{-1});
    std::fill(std::begin(ColourBlocks), std::end(ColourBlocks), int16_t{-1});
}

// Returns the new texture's index, or -1 with `error` set and nothing added. The same picture
// given twice makes two textures, so reuse is up to the caller.
int32_t BlockSet::AddPictureTexture(const std::string& name, const Picture& picture, std::string& error) {
    const int32_t side = picture.Width;
    // A side of 0 is refused here too, since 0 has no single bit set.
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
    t.Rgb.resize(t.Texels.size() * 3);
    for (int32_t v = 0; v < side; ++v) {
        for (int32_t u = 0; u < side; ++u) {
            const size_t i = static_cast<size_t>(v) * side + u;
            // Texture rows run opposite to picture rows: with side 4, row 0 comes from picture row
            // 3. The cube index is what gets drawn; the exact colour is kept beside it so that
            // ShadedTexture can dither from it without a second rounding.
            t.Texels[i] = picture.CubeAt(u, side - 1 - v);
            std::copy_n(picture.RgbAt(u, side - 1 - v), 3, &t.Rgb[3 * i]);
        }
    }
    Textures.push_back(std::move(t));
    return TextureCount() - 1;
}

int32_t BlockSet::AddColourTexture(uint8_t cube, std::string& error) {
    // Looked up before the limit is tested, so a colour that already exists is still found when
    // the set is full.
    if (ColourTextures[cube] >= 0) return ColourTextures[cube];
    if (TextureCount() >= kMaxTextures) {
        error = "more than 256 textures and colours in the scene";
        return -1;
    }
    // The colour the cube index shows: levels of 51 steps.
    const uint32_t c = cube - kCubeBase;
    Textures.push_back(Texture{"colour " + std::to_string(cube),
                               1,
                               {cube},
                               {static_cast<uint8_t>(51 * (c / 36)), static_cast<uint8_t>(51 * (c / 6 % 6)),
                                static_cast<uint8_t>(51 * (c % 6))}});
    ColourTextures[cube] = static_cast<int16_t>(TextureCount() - 1);
    return ColourTextures[cube];
}

// Adds without looking for an equal block; the callers keep their own maps for reuse.
int32_t BlockSet::AddBlock(const compile::BlockType& block, std::string& error) {
    if (static_cast<int32_t>(BlockTypes.size()) >= kMaxBlocks) {
        error = "more than 256 materials and colours in the scene";
        return -1;
    }
    BlockTypes.push_back(block);
    return static_cast<int32_t>(BlockTypes.size()) - 1;
}

// One plain texture on all faces, without shading. If the block limit is hit, the texture stays in
// the set and a later call finds it again.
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

int32_t BlockSet::FacedColourBlock(const uint8_t* rgb, std::string& error) {
    // The exact colour is the key, for example (255, 128, 0) as 0xFF8000, so colours that fall on
    // the same cube index still get blocks of their own, as their dithered faces may differ.
    const uint32_t key = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    if (auto it = FacedColourBlocks.find(key); it != FacedColourBlocks.end()) return it->second;
    compile::BlockType block{};
    const auto texture = [&](double brightness) {
        // Full brightness takes one plain cube colour, with no dithering.
        return brightness == 1.0 ? AddColourTexture(CubeIndex(rgb[0], rgb[1], rgb[2]), error)
                                 : DitheredColourTexture(rgb, brightness, error);
    };
    const int32_t top = texture(kTopBrightness), bottom = texture(kBottomBrightness);
    if (top < 0 || bottom < 0) return -1;
    // Side gets the top's texture, while the four walls get their own shades through Facing.
    block.Side = block.Top = static_cast<uint8_t>(top);
    block.Bottom = static_cast<uint8_t>(bottom);
    for (int d = 0; d < 4; ++d) {
        const int32_t side = texture(kSideBrightness[d]);
        if (side < 0) return -1;
        block.Facing[d] = static_cast<int16_t>(side);
    }
    const int32_t id = AddBlock(block, error);
    if (id >= 0) FacedColourBlocks.emplace(key, id);
    return id;
}

// `block` must be an index returned by this set. Only successes are remembered, so a failed call
// is tried again in full next time.
int32_t BlockSet::FacedBlock(int32_t block, std::string& error) {
    if (auto it = FacedBlocks.find(block); it != FacedBlocks.end()) return it->second;
    const compile::BlockType b = BlockTypes[static_cast<size_t>(block)];
    const int32_t id = FacedOf(b.Side, b.Top, b.Bottom, error);
    if (id >= 0) FacedBlocks.emplace(block, id);
    return id;
}

// Faces 0..3 are the sides, 4 the top and 5 the bottom, the numbers under which ShadedTexture
// stores its copies. The block itself is not looked up, so each successful call adds one;
// FacedBlock avoids repeats.
int32_t BlockSet::FacedOf(uint8_t side, uint8_t top, uint8_t bottom, std::string& error) {
    compile::BlockType block{side, top, bottom};
    const int32_t shadedTop = ShadedTexture(top, 4, kTopBrightness, error);
    const int32_t shadedBottom = ShadedTexture(bottom, 5, kBottomBrightness, error);
    if (shadedTop < 0 || shadedBottom < 0) return -1;
    block.Top = static_cast<uint8_t>(shadedTop);
    block.Bottom = static_cast<uint8_t>(shadedBottom);
    for (int d = 0; d < 4; ++d) {
        const int32_t shaded = ShadedTexture(side, d, kSideBrightness[d], error);
        if (shaded < 0) return -1;
        block.Facing[d] = static_cast<int16_t>(shaded);
    }
    return AddBlock(block, error);
}

// Copies are stored by texture and face, not by brightness, so a face must have the same
// brightness in every call. Full brightness returns the texture itself and uses up no new one.
int32_t BlockSet::ShadedTexture(int32_t texture, int face, double brightness, std::string& error) {
    if (brightness == 1.0) return texture;
    const Texture& t = Textures[static_cast<size_t>(texture)];
    // A single texel cannot hold a dither pattern, so a plain colour becomes a small tile that is
    // shared through the Dithered map.
    if (t.Side == 1) {
        const std::vector<uint8_t> rgb = t.Rgb;  // the call below may move the textures
        return DitheredColourTexture(rgb.data(), brightness, error);
    }
    if (auto it = Shaded.find({texture, face}); it != Shaded.end()) return it->second;
    if (TextureCount() >= kMaxTextures) {
        error = t.Name + ": more than 256 textures and colours in the scene (with its shaded faces)";
        return -1;
    }
    Texture copy{t.Name + " (face " + std::to_string(face) + ")", t.Side, t.Texels, t.Rgb};
    for (size_t i = 0; i < copy.Texels.size(); ++i) {
        const auto u = static_cast<int32_t>(i % static_cast<size_t>(copy.Side));
        const auto v = static_cast<int32_t>(i / static_cast<size_t>(copy.Side));
        // Shades from the exact colour, not from the cube index copied above, which is
        // overwritten. The texel's place picks the dither step: with side 16, i = 37 is u = 5, v =
        // 2. The copy's Rgb stays unshaded.
        copy.Texels[i] = DitheredCube(&copy.Rgb[3 * i], brightness, u, v);
    }
    Textures.push_back(std::move(copy));
    Shaded.emplace(std::pair{texture, face}, TextureCount() - 1);
    return TextureCount() - 1;
}

// Stored by the finished tile and not by the colour, so different colours or brightnesses that
// dither to the same texels share one texture.
int32_t BlockSet::DitheredColourTexture(const uint8_t* rgb, double brightness, std::string& error) {
    std::array<uint8_t, kDitherSide * kDitherSide> texels{};
    for (int32_t v = 0; v < kDitherSide; ++v) {
        for (int32_t u = 0; u < kDitherSide; ++u)
            texels[static_cast<size_t>(v) * kDitherSide + u] = DitheredCube(rgb, brightness, u, v);
    }
    // A tile of one colour is the same as a plain colour, so it takes the one-texel texture
    // instead of a further entry.
    if (std::all_of(texels.begin(), texels.end(), [&](uint8_t c) { return c == texels[0]; }))
        return AddColourTexture(texels[0], error);
    if (auto it = Dithered.find(texels); it != Dithered.end()) return it->second;
    // Out of textures: the nearest plain colour, which an earlier face may already have made.
    if (TextureCount() >= kMaxTextures) return AddColourTexture(ShadedCube(rgb, brightness), error);
    std::vector<uint8_t> colours(texels.size() * 3);
    for (size_t i = 0; i < texels.size(); ++i) {
        const uint32_t c = texels[i] - kCubeBase;
        colours[3 * i] = static_cast<uint8_t>(51 * (c / 36));
        colours[3 * i + 1] = static_cast<uint8_t>(51 * (c / 6 % 6));
        colours[3 * i + 2] = static_cast<uint8_t>(51 * (c % 6));
    }
    Textures.push_back(Texture{"dithered colour " + std::to_string(Textures.size()), kDitherSide,
                               std::vector<uint8_t>(texels.begin(), texels.end()), colours});
    Dithered.emplace(texels, TextureCount() - 1);
    return TextureCount() - 1;
}

// Brings all textures to the largest side by repeating them, in index order, so the indices held
// by the blocks stay valid. The set is left unchanged, and the loader's result is passed on as it
// is.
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
                // With side 16 and a 4-texel tile, u = 13 reads texel 13 % 4 = 1; a plain colour
                // reads its one texel everywhere.
                tiled[static_cast<size_t>(v) * side + u] =
                    t.Texels[static_cast<size_t>(v % t.Side) * t.Side + u % t.Side];
            }
        }
        texels.push_back(std::move(tiled));
    }
    return set.LoadCubeTexels(names, texels, side);
}

}  // namespace orb::authoring
