// SPDX-License-Identifier: MIT
// The scene compiler: builds a scene (scene.h) into a world through the world compiler, the same
// path as the demo world: every scale 0..10 in both orientations, HRefs by the neighbour-row rule,
// patterns never folded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "authoring/compile/world_compiler.h"
#include "authoring/scene/scene.h"
#include "world/start_camera.h"

class r3D;

namespace orb::authoring {

// The demo's fixed start point (world/start_camera.h), where a scene's start lands.
inline constexpr int32_t kStartX = kStartCamera.X;
inline constexpr int32_t kStartY = kStartCamera.Y;
inline constexpr int32_t kStartZ = kStartCamera.Z;

// A file name of the scene as the compiler opens it: relative names start in the scene's folder, or,
// when the file is not there and the scene has a library folder (the installed textures), there.
std::string ScenePath(const Scene& scene, const std::string& file);

// Every file the scene names (textures, height and colour images, models, slices), as ScenePath
// gives them, in the order the compiler reads them.
std::vector<std::string> SceneFiles(const Scene& scene);

// The camera of the built world: the scene's [camera] moved with the scene by its start, or the
// demo's start camera.
StartCamera SceneCamera(const Scene& scene);

// The most voxels one build places, models and slice stacks together: four full 256^3 models. Each
// costs its share of painting, so a scene naming one large model in many places is refused at this
// count instead of painting for minutes.
inline constexpr int64_t kMaxSceneVoxels = int64_t{1} << 26;

// The most cells one build's shapes paint, a cell counted once for every shape over it: 512 times the
// world's 2048 x 2048. Painting costs a few nanoseconds a cell, so a small scene of many shapes the
// size of the world is refused instead of painting for minutes.
inline constexpr int64_t kMaxSceneCells = int64_t{1} << 31;

struct SceneFigures {
    compile::CompiledFigures Compiled;
    size_t Profiles = 0;  // distinct column profiles over all scales
    int32_t Textures = 0;
    int32_t Blocks = 0;
    std::vector<std::string> Notes;  // what was clipped or cut, one line per part
};

// Called with the name of each step as it begins ("reading textures", "painting", ...).
using ScenePhase = std::function<void(const std::string&)>;

// Builds `scene` into `world` (freshly constructed): reads its files, paints, reduces, compiles and
// computes HRefs; sets SizeX = SizeY = 2048 and MaxScale = 10. Returns "" or the error, naming the
// part or file at fault (nothing is built then); world model errors are thrown. A file the scene
// names in several places is read once.
std::string CompileScene(r3D& world, const Scene& scene, SceneFigures& figures, const ScenePhase& phase = {},
                         const compile::CompileProgress& progress = {});

}  // namespace orb::authoring
