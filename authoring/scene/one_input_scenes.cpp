// SPDX-License-Identifier: MIT
#include "authoring/scene/one_input_scenes.h"

#include <algorithm>
#include <cstdlib>

#include "authoring/compile/column_profile.h"
#include "authoring/import/image_file.h"
#include "authoring/import/terrain.h"
#include "authoring/import/vox_file.h"
#include "world/r3d.h"

namespace orb::authoring {

namespace {

constexpr int32_t kEyeHeight = 34;  // a person's eye above the ground, in world units
constexpr int32_t kFullLength = 0x100000;

}  // namespace

namespace {

// Sets the scene's camera at (x, y, eye), clamped two cells inside the border at least (the camera
// clamps to one, and the border is a wall), looking towards (cx, cy).
void CameraLookingAt(int32_t x, int32_t y, int32_t eye, int32_t cx, int32_t cy, Scene& scene) {
    x = std::clamp(x, 2, kWorldSize - 3);
    y = std::clamp(y, 2, kWorldSize - 3);
    // Towards the centre, the larger component at full length (the camera's square of directions).
    int64_t dx = cx - x, dy = cy - y;
    if (dx == 0 && dy == 0) dx = 1;
    const int64_t longest = std::max(std::abs(dx), std::abs(dy));
    scene.HasCamera = true;
    scene.CameraAt[0] = x;
    scene.CameraAt[1] = y;
    scene.CameraAt[2] = std::clamp(eye, 1, int32_t{compile::kHighestTop});
    scene.CameraDirection[0] = static_cast<int32_t>(dx * kFullLength / longest);
    scene.CameraDirection[1] = static_cast<int32_t>(dy * kFullLength / longest);
}

}  // namespace

void CameraSeeing(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t eye, Scene& scene) {
    const int32_t cx = x0 + (x1 - x0) / 2, cy = y0 + (y1 - y0) / 2;
    const int32_t size = std::max(x1 - x0, y1 - y0);
    const int32_t away = size / 2 + std::max(48, size * 7 / 10);
    CameraLookingAt(cx - away, cy - away, eye, cx, cy, scene);
}

void CameraOffCorner(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t eye, Scene& scene) {
    CameraLookingAt(x0 - kTerrainStandOff, y0 - kTerrainStandOff, eye, x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2,
                    scene);
}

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
    // A camera above the highest point, off the terrain's corner, looking at its centre (on a repeated
    // terrain the ground under it is a copy of the same heights).
    const uint16_t highest =
        heights.Grey.empty() ? 0 : *std::max_element(heights.Grey.begin(), heights.Grey.end());
    const int32_t top = TerrainHeight(highest, heights.GreyBits, heightScale);
    CameraOffCorner(t.X, t.Y, t.X + width, t.Y + height, top + kEyeHeight, scene);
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
    // Centred on the world, standing on the ground (a model wider than the world is clipped).
    const int64_t width = int64_t{sx} * scale, depth = int64_t{sy} * scale, height = int64_t{sz} * scale;
    m.At.X = static_cast<int32_t>((kWorldSize - width) / 2);
    m.At.Y = static_cast<int32_t>((kWorldSize - depth) / 2);
    scene.Models.push_back(m);
    CameraSeeing(std::max(m.At.X, 0), std::max(m.At.Y, 0),
                 static_cast<int32_t>(std::min<int64_t>(m.At.X + width, kWorldSize)),
                 static_cast<int32_t>(std::min<int64_t>(m.At.Y + depth, kWorldSize)),
                 static_cast<int32_t>(std::max<int64_t>(height / 2, kEyeHeight)), scene);
    return "";
}

}  // namespace orb::authoring
