// SPDX-License-Identifier: MIT
// The textures of a world being built: painted 8-bit BMPs and their reductions, handed out as the
// texel lines that become wall and flat patterns.
//
// Every texture is a square picture of the same power-of-two size S (at most 256) with a palette.
// Reading maps each palette onto the display's colour cube (BMP::MapToCube), so every texel handed
// out is a cube index 40..255. Level l of a texture is the picture reduced l times by 2 x 2 averaging
// (BMP::HalfSizeAverage), S >> l texels a side, down to one texel; a world at scale d uses level
// min(d, Levels() - 1), so a far wall keeps the average colours of its near texture. Each level is one
// ClusterVolume whose slices are the textures: slice W = texture index, U = the picture's columns,
// V = its rows from the bottom.
//
// Picture axes: for a wall texture U runs along the wall and V up the wall (height z); for a flat
// texture U is the world x and V the world y. All coordinates wrap, so textures tile from world
// coordinate 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BMP;
class ClusterVolume;

namespace orb::compile {

// A line of texels: Length texels (a power of two) valid until the next call on the set.
struct TexelLine {
    const uint8_t* Texels;
    int32_t Length;
};

class TextureSet {
  public:
    TextureSet();
    ~TextureSet();
    TextureSet(const TextureSet&) = delete;
    TextureSet& operator=(const TextureSet&) = delete;

    // Reads `dir`/<name>.bmp for every name, in order (texture i is names[i]), and builds every level.
    // Returns "" on success, else a message naming the file and what is wrong with it.
    std::string Load(const std::string& dir, const std::vector<std::string>& names);
    // Builds the set from pictures made in memory: texels[i] holds the size x size colour-cube indices
    // (40..255) of texture i, row v (counted from the bottom) at v * size. size is a power of two from
    // 4 to 256. Returns "" or a message naming the texture.
    std::string LoadCubeTexels(const std::vector<std::string>& names,
                               const std::vector<std::vector<uint8_t>>& texels, int32_t size);

    int32_t Count() const { return static_cast<int32_t>(Names.size()); }
    int32_t Levels() const { return static_cast<int32_t>(Volumes.size()); }
    int32_t Size(int32_t level) const;  // texels a side at the level
    const std::string& Name(int32_t texture) const { return Names[texture]; }
    // The index of the texture with this name, -1 when it is not in the set.
    int32_t Find(const std::string& name) const;

    // The level a world scale uses.
    int32_t LevelOf(int32_t scale) const;

    // A wall pattern: column u of the texture at the level, from the bottom row up, so that texel z
    // (mod the length) is the picture's row z.
    TexelLine WallLine(int32_t texture, int32_t level, int32_t u);
    // A flat pattern along a row: the line of the picture along V (alongY, an x-row at world column u)
    // or along U (an y-row at world row u), rotated so that texel (c + offset) mod Length is the
    // picture's texel at position c of the line.
    TexelLine FlatLine(int32_t texture, int32_t level, bool alongY, int32_t u, int32_t offset);

  private:
    // Every level from the mapped level-0 pictures; messages name a texture as prefix + name + suffix.
    std::string BuildLevels(std::vector<std::unique_ptr<BMP>> level0, const std::string& prefix,
                            const std::string& suffix);

    std::vector<std::string> Names;
    std::vector<std::vector<std::unique_ptr<BMP>>> Pictures;  // [level][texture]
    std::vector<std::unique_ptr<ClusterVolume>> Volumes;      // [level]
};

}  // namespace orb::compile
