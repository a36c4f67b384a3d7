#include "authoring/scene/one_input_scenes.h"

#include <algorithm>

#include "authoring/import/image_file.h"
#include "authoring/import/terrain.h"
#include "authoring/import/vox_file.h"
#include "world/r3d.h"

namespace orb::authoring {

namespace {

constexpr int32_t kEyeHeight = 34;  // a person's eye above the ground, in world units

}  // namespace

std::string HeightmapScene(const std::string& heightFile, const std::string& colourFile, double heightScale,
                           Scene& scene) {
    scene = Scene{};
    Picture heights;
    const std::string error = ReadPicture(heightFile, heights);
    if (!error.empty()) return error;
    Terrain t;
    t.HeightFile = heightFile;
    t.ColourFile = colourFile;
    t.HeightScale = heightScale;
    t.X = (kWorldSize - heights.Width) / 2;
    t.Y = (kWorldSize - heights.Height) / 2;
    t.Label = "the height image";
    if (colourFile.empty()) {
        scene.Materials.push_back(Material{"ground", TextureSource{"", 150, 140, 120}, -1, -1});
        t.Material = 0;
    }
    scene.Terrains.push_back(t);
    // The camera stands over the image's centre, a person's eye above the ground there.
    const int32_t cx = heights.Width / 2, cy = heights.Height / 2;
    scene.HasStart = true;
    scene.Start[0] = t.X + cx;
    scene.Start[1] = t.Y + heights.Height - 1 - cy;
    scene.Start[2] = TerrainHeight(heights.GreyAt(cx, cy), heights.GreyBits, heightScale) + kEyeHeight;
    return "";
}

std::string ModelScene(const std::string& voxFile, int32_t scale, Scene& scene) {
    scene = Scene{};
    VoxFile file;
    const std::string error = ReadVoxFile(voxFile, file);
    if (!error.empty()) return error;
    int32_t sx = 0, sy = 0, sz = 0;
    VoxExtent(file, sx, sy, sz);
    Model m;
    m.File = voxFile;
    m.At.Scale = scale;
    m.Label = "the model";
    scene.Models.push_back(m);
    scene.HasStart = true;
    scene.Start[0] = -std::max(48, (std::max(sy, sz) * scale * 6) / 5);
    scene.Start[1] = sy * scale / 2;
    scene.Start[2] = std::max(sz * scale / 2, kEyeHeight);
    return "";
}

}  // namespace orb::authoring
