// SPDX-License-Identifier: MIT
#include "authoring/scene/one_input_scenes.h"

#include <algorithm>

#include "authoring/import/image_file.h"
#include "authoring/import/terrain.h"
#include "authoring/import/vox_file.h"
#include "authoring/scene/scene_compiler.h"
#include "world/r3d.h"

namespace orb::authoring {

namespace {

constexpr int32_t kEyeHeight = 34;  // a person's eye above the ground, in world units

}  // namespace

std::string HeightmapScene(const std::string& heightFile, const std::string& colourFile, double heightScale,
                           Scene& scene, const OneInputLook& look) {
    scene = Scene{};
    Picture heights, colours;
    std::string error = ReadPicture(heightFile, heights);
    if (!error.empty()) return error;
    // A colour image that cannot be read is named as itself, not as a fault of the height image.
    if (!colourFile.empty() && !(error = ReadPicture(colourFile, colours)).empty()) return error;
    // The terrain's size: the colour image's, to which the heights are resampled.
    const int32_t width = colourFile.empty() ? heights.Width : colours.Width;
    const int32_t height = colourFile.empty() ? heights.Height : colours.Height;
    Terrain t;
    t.HeightFile = heightFile;
    t.ColourFile = colourFile;
    t.HeightScale = heightScale;
    t.X = (kWorldSize - width) / 2;
    t.Y = (kWorldSize - height) / 2;
    t.Shade = look.Shade ? Shading::Slope : Shading::None;
    t.Repeat = look.Repeat;
    t.EdgeGround = !look.Repeat && !colourFile.empty();
    t.Label = "the height image";
    if (colourFile.empty()) {
        scene.Materials.push_back(Material{"ground", TextureSource{"", 150, 140, 120}, -1, -1});
        t.Material = 0;
    }
    scene.Terrains.push_back(t);
    // The image stays centred and the camera at its fixed cell, a person's eye above the ground
    // there: only the height of the start is chosen.
    // On a repeated terrain every cell lies over it. The height image's pixel is the one under the
    // terrain's pixel at its own size (near enough for where the eye stands).
    int32_t i = kStartX - t.X, j = height - 1 - (kStartY - t.Y);
    if (look.Repeat) i = (i % width + width) % width, j = (j % height + height) % height;
    const bool over = i >= 0 && j >= 0 && i < width && j < height;
    scene.HasStart = true;
    scene.Start[0] = kStartX;
    scene.Start[1] = kStartY;
    scene.Start[2] = kEyeHeight;
    if (over) {
        const int32_t hi = static_cast<int32_t>(int64_t{i} * heights.Width / width);
        const int32_t hj = static_cast<int32_t>(int64_t{j} * heights.Height / height);
        scene.Start[2] += TerrainHeight(heights.GreyAt(hi, hj), heights.GreyBits, heightScale);
    }
    return "";
}

std::string ModelScene(const std::string& voxFile, int32_t scale, Scene& scene, const OneInputLook& look) {
    scene = Scene{};
    VoxFile file;
    const std::string error = ReadVoxFile(voxFile, file);
    if (!error.empty()) return error;
    int32_t sx = 0, sy = 0, sz = 0;
    VoxExtent(file, sx, sy, sz);
    Model m;
    m.File = voxFile;
    m.At.Scale = scale;
    m.Shade = look.Shade ? Shading::Faces : Shading::None;
    m.Label = "the model";
    scene.Models.push_back(m);
    // East of the start there are 2046 - kStartX cells: the model stands there when it fits, 1.2
    // times its size away if there is room, else nearer; a model too wide for it is centred on the
    // start instead (and clipped where it leaves the world).
    const int32_t width = sx * scale;
    const int32_t room = kWorldSize - 2 - kStartX - width;
    scene.HasStart = true;
    scene.Start[0] = room >= 8 ? -std::min(std::max(48, (std::max(sy, sz) * scale * 6) / 5), room) : width / 2;
    scene.Start[1] = sy * scale / 2;
    scene.Start[2] = std::max(sz * scale / 2, kEyeHeight);
    return "";
}

}  // namespace orb::authoring
