// SPDX-License-Identifier: MIT
#include "authoring/compile/texture_set.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "bmp/bmp.h"
#include "cp/assert.h"
#include "world/cluster_volume.h"

namespace orb::compile {

namespace {

// Gives a reduced picture the colour cube as its palette: its pixels are cube indices
// (HalfSizeAverage writes AverageToCube values), so entry i must be cube colour i, mapped to itself.
// False when out of memory.
bool UseCubePalette(BMP& picture) {
    if (picture.Palette == nullptr) {
        // A picture made in memory has none yet; the BMP owns its palette as a calloc'ed block of
        // kPaletteCapacity entries, which Release frees.
        picture.Palette = static_cast<RgbQuad*>(std::calloc(kPaletteCapacity, sizeof(RgbQuad)));
        if (picture.Palette == nullptr) return false;
    }
    for (uint32_t i = 0; i < kPaletteCapacity; ++i) {
        RgbQuad& q = picture.Palette[i];
        // Indices below the cube hold no cube colour; they become black and map to the first cube
        // entry.
        if (i < kCubeBase) {
            q = RgbQuad{0, 0, 0, kCubeBase};
            continue;
        }
        // Red counts in steps of 36, green in steps of 6 and blue in ones, each with six levels 51
        // apart. For c = 94 that is 2, 3 and 4, so the colour is (102, 153, 204).
        const uint32_t c = i - kCubeBase;
        q.rgbRed = static_cast<uint8_t>(51 * (c / 36));
        q.rgbGreen = static_cast<uint8_t>(51 * (c / 6 % 6));
        q.rgbBlue = static_cast<uint8_t>(51 * (c % 6));
        q.rgbReserved = static_cast<uint8_t>(i);
    }
    picture.Alloc_Pallete = kPaletteCapacity;
    return true;
}

// Two raw pixel values the picture does not use: HalfSizeAverage's transparent and key colours must
// never match a real pixel. Returns false when every value is used.
bool UnusedValues(BMP& picture, uint8_t& t, uint8_t& c) {
    bool used[256] = {};
    // The height in a BMP header is negative when the top row is stored first, so only its size
    // counts here.
    const int32_t rows = std::abs(picture.Info_Header.biHeight);
    std::vector<uint8_t> row(static_cast<size_t>(picture.Width_In_Bytes) + 4);
    for (int32_t y = 0; y < rows; ++y) {
        picture.GetRow(row.data(), y, true);
        for (int32_t x = 0; x < picture.Info_Header.biWidth; ++x) used[row[x]] = true;
    }
    int found = 0;
    // Takes the two lowest free values: a picture using just 0 and 2 gives t = 1 and c = 3.
    for (int v = 0; v < 256 && found < 2; ++v) {
        if (used[v]) continue;
        (found++ == 0 ? t : c) = static_cast<uint8_t>(v);
    }
    return found == 2;
}

}  // namespace

TextureSet::TextureSet() = default;
TextureSet::~TextureSet() {
    // The volumes read the pictures: drop them first.
    Volumes.clear();
    Pictures.clear();
}

std::string TextureSet::Load(const std::string& dir, const std::vector<std::string>& names) {
    // Volumes go before Pictures, as in the destructor, because they read the old pictures. Names
    // is set before anything is read, so success shows in the returned text and not in Count().
    Volumes.clear();
    Pictures.clear();
    Names = names;
    if (names.empty()) return "no textures named";

    std::vector<std::unique_ptr<BMP>> level0;
    int32_t size = 0;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name + ".bmp";
        auto picture = std::make_unique<BMP>();
        picture->ReadBMP(path.c_str());
        if (picture->Error_Code != 0) return path + ": " + picture->BMPErrorName();
        const BitmapInfoHeader& info = picture->Info_Header;
        if (info.biBitCount != 8 || picture->Alloc_Pallete == 0 || (picture->BMP_Flags & Rle_Kept) != 0) {
            return path + ": not an 8-bit picture with a palette";
        }
        // Rows must run from the bottom up so that V counts upwards. This test also leaves the
        // side positive for the unsigned cast that follows.
        if (info.biHeight <= 0 || info.biWidth != info.biHeight) {
            return path + ": not a square picture stored bottom row first";
        }
        // A power of two halves evenly down to one texel, which BuildLevels relies on.
        if (!std::has_single_bit(static_cast<uint32_t>(info.biWidth)) || info.biWidth > 256) {
            return path + ": the side is not a power of two of at most 256";
        }
        // Zero means that no picture has been accepted yet; the first one sets the size for the
        // rest.
        if (size == 0) size = info.biWidth;
        if (info.biWidth != size) {
            return path + ": all textures must have the same size (" + std::to_string(size) + ")";
        }
        picture->MapToCube(0, 0, 0);
        if (picture->Error_Code != 0) return path + ": " + picture->BMPErrorName();
        level0.push_back(std::move(picture));
    }
    return BuildLevels(std::move(level0), dir + "/", ".bmp");
}

std::string TextureSet::LoadCubeTexels(const std::vector<std::string>& names,
                                       const std::vector<std::vector<uint8_t>>& texels, int32_t size) {
    Volumes.clear();
    Pictures.clear();
    Names = names;
    if (names.empty() || names.size() != texels.size()) return "no textures named";
    if (size < 4 || size > 256 || !std::has_single_bit(static_cast<uint32_t>(size))) {
        return "texture side " + std::to_string(size) + " is not a power of two from 4 to 256";
    }
    std::vector<std::unique_ptr<BMP>> level0;
    for (size_t i = 0; i < names.size(); ++i) {
        // Checked before the copy, so that each picture has exactly the size x size bytes that its
        // header will claim.
        if (texels[i].size() != static_cast<size_t>(size) * size)
            return names[i] + ": texel count is not size x size";
        uint8_t* rows = BMP::AllocatePixels(texels[i].size());
        if (rows == nullptr) return names[i] + ": out of memory";
        // BMP rows are padded to four bytes. A power of two from 4 up needs no padding, so the
        // texels can be copied as one block.
        std::copy(texels[i].begin(), texels[i].end(), rows);
        auto picture = std::make_unique<BMP>();
        picture->Info_Header.biPlanes = 1;
        picture->AttachPixels(rows, size, size, 8, 1);
        if (picture->Error_Code != 0) return names[i] + ": " + picture->BMPErrorName();
        // The texels are cube indices already, so this path gives them the identity palette where
        // Load calls MapToCube.
        if (!UseCubePalette(*picture)) return names[i] + ": out of memory";
        level0.push_back(std::move(picture));
    }
    // The texture has no file here, so the empty prefix and suffix leave just its name in
    // messages.
    return BuildLevels(std::move(level0), "", "");
}

std::string TextureSet::BuildLevels(std::vector<std::unique_ptr<BMP>> level0, const std::string& prefix,
                                    const std::string& suffix) {
    // Both callers pass at least one picture and have checked that all share this size.
    const int32_t size = level0.front()->Info_Header.biWidth;
    const std::vector<std::string>& names = Names;
    Pictures.push_back(std::move(level0));

    // Reductions down to one texel a side.
    for (int32_t side = size / 2; side >= 1; side /= 2) {
        std::vector<std::unique_ptr<BMP>> level;
        for (size_t i = 0; i < names.size(); ++i) {
            // The new level is appended only after this loop, so back() is still the level twice
            // as large for every texture. A side of 256 yields 128 down to 1, nine levels with the
            // original.
            BMP& source = *Pictures.back()[i];
            uint8_t t = 0;
            uint8_t c = 1;
            // Only painted pictures need the search. Reduced ones hold cube indices, which start
            // at 40, so the defaults 0 and 1 cannot match a pixel there.
            if (Pictures.size() == 1 && !UnusedValues(source, t, c)) {
                return prefix + names[i] + suffix + ": uses all 256 pixel values (two must stay free)";
            }
            auto half = std::make_unique<BMP>();
            half->HalfSizeAverage(source, false, false, 1, t, c);
            if (half->Error_Code != 0) return prefix + names[i] + suffix + ": " + half->BMPErrorName();
            if (!UseCubePalette(*half)) return prefix + names[i] + suffix + ": out of memory";
            level.push_back(std::move(half));
        }
        Pictures.push_back(std::move(level));
    }

    for (auto& level : Pictures) {
        auto volume = std::make_unique<ClusterVolume>();
        // Slices are added in texture order, so a texture's index is also its W coordinate in
        // every level.
        for (size_t i = 0; i < level.size(); ++i)
            volume->AddSlice(level[i].get(), static_cast<uint32_t>(i), 0, 0);
        // Preparation is skipped if adding a slice failed; the check below then reports either
        // kind of error.
        if (volume->VolumeError == 0) volume->PrepareVolume();
        if (volume->VolumeError != 0) {
            return std::string("texture volume: ") + ClusterVolume::VolumeErrorName(volume->VolumeError);
        }
        volume->Orientation = 0;  // c1 = U, c2 = V, c3 = W
        // Appended in the order of Pictures, so both are indexed by level.
        Volumes.push_back(std::move(volume));
    }
    return "";
}

int32_t TextureSet::Size(int32_t level) const {
    // The level is used as an index unchecked: it must be from 0 to Levels() - 1.
    return static_cast<int32_t>(Volumes[level]->SizeU);
}

int32_t TextureSet::Find(const std::string& name) const {
    // If a name occurs twice, the first index is returned.
    auto it = std::find(Names.begin(), Names.end(), name);
    return it == Names.end() ? -1 : static_cast<int32_t>(it - Names.begin());
}

int32_t TextureSet::LevelOf(int32_t scale) const {
    // With nine levels, scale 10 uses level 8, the single texel. A set without levels gives -1,
    // which is no valid index.
    return std::min(scale, Levels() - 1);
}

TexelLine TextureSet::WallLine(int32_t texture, int32_t level, int32_t u) {
    ORB_ASSERT("3d_coord", texture >= 0 && texture < Count() && level >= 0 && level < Levels());
    // The line runs along V from row 0, with u picking the column and the texture picking the
    // slice. RowCompiler passes its row number as u without reducing it, relying on the volume to
    // wrap it.
    const VolumeLineResult line = Volumes[level]->VolumeMappedLine(2, u, 0, texture);
    return TexelLine{line.Voxels, static_cast<int32_t>(line.Length)};
}

// The start goes to the axis the line runs along and u to the other, so the two arguments swap
// places with alongY. With 8 texels and offset 3 the line starts at -3: texel 3 is the picture's
// 0, and texel 1 is its 6, as (6 + 3) mod 8 = 1.
TexelLine TextureSet::FlatLine(int32_t texture, int32_t level, bool alongY, int32_t u, int32_t offset) {
    ORB_ASSERT("3d_coord", texture >= 0 && texture < Count() && level >= 0 && level < Levels());
    // Texel j of the result is the picture's texel (start + j) mod n; start = -offset makes texel
    // (c + offset) the one at c.
    const VolumeLineResult line = alongY ? Volumes[level]->VolumeMappedLine(2, u, -offset, texture)
                                         : Volumes[level]->VolumeMappedLine(1, -offset, u, texture);
    return TexelLine{line.Voxels, static_cast<int32_t>(line.Length)};
}

}  // namespace orb::compile
