// SPDX-License-Identifier: MIT
#include "tools/relief_world.h"

#include <array>
#include <vector>

#include "authoring/scene/scene.h"
#include "authoring/scene/scene_compiler.h"
#include "cp/image/indexed_png.h"
#include "tools/bench_path.h"
#include "world/r3d.h"

// Turns the relief's height function into a saved world by way of an image: the heights become a
// grey PNG, a scene with one terrain names that file, and the compiled scene is saved. A failed
// image write or compile returns its error before the save is reached.
std::string BuildReliefWorld(const std::string& folder, const std::string& worldFile, int32_t originX,
                             int32_t originY, orb::authoring::Shading shade) {
    std::vector<uint8_t> grey(static_cast<size_t>(kReliefSide) * kReliefSide);
    for (int32_t j = 0; j < kReliefSide; ++j) {
        // The cast keeps the low 8 bits, so heights must lie in 0..255; 256 would become 0.
        for (int32_t i = 0; i < kReliefSide; ++i)
            grey[static_cast<size_t>(j) * kReliefSide + i] = static_cast<uint8_t>(ReliefHeight(i, j));
    }
    std::array<orb::Rgb8, 256> palette{};
    // Index v has grey level v, so a pixel's byte and its colour give the same height.
    for (int v = 0; v < 256; ++v) palette[v] = orb::Rgb8{uint8_t(v), uint8_t(v), uint8_t(v)};
    const std::string image = folder + "/relief.png";
    std::string why;
    if (!orb::WriteIndexedPng(image, grey.data(), kReliefSide, kReliefSide, palette.data(), &why))
        return image + ": " + why;
    orb::authoring::Scene scene;
    scene.Materials.push_back(
        orb::authoring::Material{"ground", orb::authoring::TextureSource{"", 150, 140, 120}});
    orb::authoring::Terrain terrain;
    terrain.HeightFile = image;
    // Index into scene.Materials, where the ground is the only entry.
    terrain.Material = 0;
    terrain.X = originX;
    terrain.Y = originY;
    terrain.Shade = shade;
    terrain.Label = "the relief";
    scene.Terrains.push_back(terrain);
    r3D built;
    orb::authoring::SceneFigures figures;
    const std::string error = orb::authoring::CompileScene(built, scene, figures);
    if (!error.empty()) return error;
    built.Save(worldFile.c_str());
    return "";
}
