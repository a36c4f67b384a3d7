// SPDX-License-Identifier: MIT
// Scene files: a scene (scene.h) written as TOML.
//
//   [world]                         # all keys optional
//   ground = "grass"                # material of the ground plane at height 0
//   border = "sky"                  # material of the border walls around the world
//   start  = [x, y, z]              # scene point where the demo's camera starts
//
//   [camera]                        # optional: where the camera starts, in scene coordinates
//   position  = [x, y, z]           #   (moved with the scene by its start)
//   direction = [xang, yang]        # direction of sight, components -1048576..1048576, not both 0
//
//   [materials.NAME]                # one table per material
//   texture = "brick.bmp"           # an 8-bit BMP or a PNG, square, a power of two up to 256 a side
//   colour  = [r, g, b]             # or a plain colour (0..255 each, or "#rrggbb") instead
//   top     = "OTHER"               # optional: another material's texture on top faces
//   bottom  = "OTHER"               # optional: the same for bottom faces
//
//   [[shape]]                       # in order of application
//   type = "box"                    # "box", "cylinder", "stairs" or "ramp"
//   min = [x0, y0, z0]              # box, stairs, ramp: first corner
//   max = [x1, y1, z1]              # box, stairs, ramp: far corner (exclusive)
//   centre = [x, y]                 # cylinder: centre cell,
//   radius = r                      #   radius in cells,
//   bottom = z0                     #   heights z0 <= z < z1
//   top = z1
//   steps = n                       # stairs: number of steps (default: the length)
//   direction = "+x"                # stairs, ramp: rising towards "+x", "+y", "-x" or "-y"
//                                   # (a ramp: each line of cells as high as the slope from z0 to
//                                   # z1 at the line's centre, rounded)
//   material = "brick"              # the filling material, or
//   carve = true                    # empty the shape's volume (windows, arches, tunnels)
//
//   [[terrain]]
//   height = "h.png"                # 8- or 16-bit grey, PNG or BMP
//   colour = "c.png"                # colour image of the same size (or material = "NAME")
//   height_scale = 1.0              # world units per grey step
//   position = [x, y, z]            # south-west corner; z raises the terrain (solid from 0)
//
//   [[model]]
//   file = "house.vox"              # a MagicaVoxel model
//   position = [x, y, z]
//   scale = 2                       # one voxel = scale x scale cells x scale units
//   turns = 1                       # quarter turns anticlockwise seen from above
//
//   [[slices]]
//   files = ["s0.bmp", "s1.bmp"]    # 8-bit BMPs of equal size, the lowest cut first
//   repeat = [4, 1]                 # optional: heights each file stands for (default 1)
//   position, scale, turns          # as for a model
//
// File names are relative to the scene file's folder; a name not found there is looked for among the
// installed textures (Scene::LibraryFolder). An unknown key, a wrong type, an unknown
// material or a value out of range is refused with its line and column.
#pragma once

#include <string>
#include <string_view>

#include "authoring/scene/scene.h"

namespace orb::authoring {

// Parses scene file text; `sourceName` prefixes every message ("NAME:LINE:COLUMN: what"). Leaves
// scene.Folder as it is. Returns "" or the message.
std::string ParseScene(std::string_view text, const std::string& sourceName, Scene& scene);

// The largest scene file read (16 MiB): far beyond a written scene, and a bound on what a generated
// one costs to parse and build.
inline constexpr size_t kSceneFileLimit = size_t{16} << 20;

// Reads and parses the file at `path` (a regular file of at most kSceneFileLimit bytes); Folder
// becomes the file's folder, and LibraryFolder, unless the caller set it, the installed textures
// (share/orb/textures; none when not installed).
std::string ReadSceneFile(const std::string& path, Scene& scene);

}  // namespace orb::authoring
