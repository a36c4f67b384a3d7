// SPDX-License-Identifier: MIT
#include "authoring/scene/scene_compiler.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "authoring/compile/profile_grid.h"
#include "authoring/compile/texture_set.h"
#include "authoring/import/block_set.h"
#include "authoring/import/colour_cube.h"
#include "authoring/import/column_painter.h"
#include "authoring/import/image_file.h"
#include "authoring/import/terrain.h"
#include "authoring/import/vox_file.h"
#include "authoring/import/voxel_painting.h"
#include "authoring/scene/read_once.h"
#include "bmp/bmp.h"
#include "cp/readable_file.h"
#include "world/cluster_volume.h"
#include "world/r3d.h"

namespace orb::authoring {

namespace {

// Colours of a scene that names no ground or border material.
constexpr uint8_t kDefaultGround = CubeIndex(120, 120, 110);
constexpr uint8_t kDefaultBorder = CubeIndex(110, 160, 220);

// "FILE:LINE: " of a part's key, or "" for a scene made in memory.
std::string At(const Scene& scene, int32_t line) {
    // Scenes made in memory have no source name, and keys without a line carry 0 or less; either
    // way the message goes out without a position instead of with a broken one.
    if (scene.Source.empty() || line <= 0) return "";
    return scene.Source + ":" + std::to_string(line) + ": ";
}

// Where a file named `file` and not found at `path` was looked for, for its message.
std::string LookedIn(const Scene& scene, const std::string& file, const std::string& path) {
    // The hint is given just when both places were really tried and missed. An absolute name is
    // not looked up in the library, and a file that exists failed for another reason, which the
    // reader's own message tells. The error_code keeps exists() from throwing on an odd path.
    std::error_code ec;
    if (scene.LibraryFolder.empty() || std::filesystem::path(file).is_absolute() ||
        std::filesystem::exists(path, ec)) {
        return "";
    }
    return " (looked beside the scene and in " + scene.LibraryFolder + ")";
}

// The key a model's placed voxels are kept under: one file shaded and unshaded gives two sets.
std::string ModelKey(const Scene& scene, const Model& model) {
    // The result is a key, not a name that can be opened: the suffix separates two block sets made
    // from one file, so the reader takes the path from ScenePath instead.
    return ScenePath(scene, model.File) + (model.Shade == Shading::Faces ? "\n(shaded by face)" : "");
}

void Shift(Placement& at, int32_t dx, int32_t dy, int32_t dz) {
    at.X += dx;
    at.Y += dy;
    at.Z += dz;
}

// Every part of the scene in the order the compiler applies it (shapes, terrains, models, slice
// stacks), each handed to `visit`, until `visit` returns false. The one path by which the parts are
// moved and painted: a new kind of part is added here and in the overloads it is handed to.
template <class SceneType, class Visit>
bool ForEachPart(SceneType& s, Visit&& visit) {
    // Shapes come first, so a carve can cut the ground and the shapes listed before it, but not
    // terrain, models or slices, which are painted after the last shape.
    for (auto& part : s.Shapes) {
        if (!visit(part)) return false;
    }
    for (auto& part : s.Terrains) {
        if (!visit(part)) return false;
    }
    for (auto& part : s.Models) {
        if (!visit(part)) return false;
    }
    for (auto& part : s.Slices) {
        if (!visit(part)) return false;
    }
    return true;
}

// Each kind of part moved by (dx, dy, dz), and the name of its painting step.
void Move(Shape& shape, int32_t dx, int32_t dy, int32_t dz) {
    const int32_t d[3] = {dx, dy, dz};
    // Both descriptions of a shape are moved whatever its type. A cylinder takes x and y from its
    // centre and its heights from Min[2] and Max[2], while the other types use the whole box.
    for (int k = 0; k < 3; ++k) {
        shape.Min[k] += d[k];
        shape.Max[k] += d[k];
    }
    shape.CentreX += dx;
    shape.CentreY += dy;
}
void Move(Terrain& t, int32_t dx, int32_t dy, int32_t dz) {
    t.X += dx;
    t.Y += dy;
    t.Z += dz;
}
void Move(Model& m, int32_t dx, int32_t dy, int32_t dz) {
    Shift(m.At, dx, dy, dz);
}
void Move(SliceStack& st, int32_t dx, int32_t dy, int32_t dz) {
    Shift(st.At, dx, dy, dz);
}
// Run compares these names by address to see when the kind of part changes, so each overload
// returns one fixed literal. Ten shapes in a row announce their step once, and a kind without
// parts announces none.
const char* StepOf(const Shape&) {
    return "painting shapes";
}
const char* StepOf(const Terrain&) {
    return "painting terrain";
}
const char* StepOf(const Model&) {
    return "painting models";
}
const char* StepOf(const SliceStack&) {
    return "painting slices";
}

// Moves every part of the scene so that its start lands on the demo's start point.
void MoveToStart(Scene& s) {
    if (!s.HasStart) return;
    // Start itself keeps its written value. The Compiler works out the same shift again from it,
    // for its messages and for the ground, and would find zero if Start were moved along with the
    // parts.
    const int32_t dx = kStartX - s.Start[0], dy = kStartY - s.Start[1], dz = kStartZ - s.Start[2];
    ForEachPart(s, [&](auto& part) {
        Move(part, dx, dy, dz);
        return true;
    });
}

// Builds one scene that has already been moved to its start. Run makes the materials into blocks,
// lays the ground, paints each part into the full-scale grid, then hands grid and blocks to the
// world compiler. The Paint overloads share the block set, the notes and the two running counts.
// They return "" to go on, also when a part is left out with a note, and any other text ends the
// build.
class Compiler {
  public:
    Compiler(const Scene& scene, SceneFigures& figures)
        : S(scene),
          Figures(figures),
          Grid(Table, kWorldSize),
          Painter(Grid),
          LiftX(scene.HasStart ? kStartX - scene.Start[0] : 0),
          LiftY(scene.HasStart ? kStartY - scene.Start[1] : 0),
          LiftZ(scene.HasStart ? kStartZ - scene.Start[2] : 0) {
        // Each Expect pairs with one later Use of the same key: one per material picture, height
        // image, colour image and model entry. A new Use in a Paint overload needs its Expect
        // here, under the same condition. Slice pictures are read directly and so are not
        // announced.
        for (const Material& m : S.Materials) {
            if (!m.Texture.File.empty()) Pictures.Expect(ScenePath(S, m.Texture.File));
        }
        for (const Terrain& t : S.Terrains) {
            Pictures.Expect(ScenePath(S, t.HeightFile));
            if (!t.ColourFile.empty()) Pictures.Expect(ScenePath(S, t.ColourFile));
        }
        for (const Model& m : S.Models) Models.Expect(ModelKey(S, m));
    }

    std::string Run(r3D& world, const ScenePhase& phase, const compile::CompileProgress& progress) {
        const auto step = [&](const char* name) {
            // The phase callback is optional, and calling an empty std::function would throw.
            if (phase) phase(name);
        };
        step("reading textures");
        std::string error = Materials();
        if (!error.empty()) return error;
        Ground();
        const char* painting = nullptr;
        // Parts see the scene as const here, while MoveToStart walks the same template over a
        // mutable one. The visitor stops at the first part that returns an error, and that text is
        // still in `error` when the loop ends.
        const bool painted = ForEachPart(S, [&](const auto& part) {
            if (StepOf(part) != painting) step(painting = StepOf(part));
            return (error = Paint(part)).empty();
        });
        if (!painted) return error;
        step("preparing textures");
        compile::TextureSet textures;
        // Finish has to wait until the last part is painted, since painting shapes, models and
        // slices can still add blocks and textures.
        if (!(error = Blocks.Finish(textures)).empty()) return error;
        step("reducing scales");
        // The grid is moved out, so nothing can be painted after this line and a Compiler serves
        // for a single Run. The profile count is read afterwards so that it includes the profiles
        // of the reduced scales.
        const std::vector<compile::ProfileGrid> grids =
            compile::BuildScalePyramid(std::move(Grid), kWorldMaxScale);
        Figures.Profiles = Table.Size();
        Figures.Textures = Blocks.TextureCount();
        Figures.Blocks = static_cast<int32_t>(Blocks.Blocks().size());
        // The world is first written here, below the last error return, so a refused scene leaves
        // it as the caller passed it.
        world.SizeX = kWorldSize;
        world.SizeY = kWorldSize;
        world.MaxScale = kWorldMaxScale;
        Figures.Compiled =
            compile::CompileWorld(world, grids, Blocks.Blocks(), BorderTexture, textures, progress);
        step("computing HRefs");
        // Comes last because it works on the world that CompileWorld has just filled.
        world.ComputeHRefs();
        return "";
    }

  private:
    std::string Materials() {
        std::string error;
        // Textures are made for all materials before any block, because Top and Bottom may name a
        // material further down the list.
        std::vector<int32_t> texture(S.Materials.size());
        for (size_t i = 0; i < S.Materials.size(); ++i) {
            const TextureSource& source = S.Materials[i].Texture;
            if (source.File.empty()) {
                texture[i] = Blocks.AddColourTexture(CubeIndex(source.Red, source.Green, source.Blue), error);
            } else {
                const std::string path = ScenePath(S, source.File);
                const auto picture = Pictures.Use(path, ReadPicture);
                if (!picture->Error.empty()) {
                    return At(S, source.Line) + "material '" + S.Materials[i].Name + "': texture = \"" +
                           source.File + "\": " + picture->Error + LookedIn(S, source.File, path);
                }
                texture[i] = Blocks.AddPictureTexture(path, picture->Value, error);
            }
            if (texture[i] < 0)
                return At(S, source.Line) + "material '" + S.Materials[i].Name + "': " + error;
        }
        // One block is added per material, in index order and ahead of any other block, because
        // shapes, terrain and the ground use a material's index directly as its block number. A
        // negative Top or Bottom means the material's own texture: material 0 with Top = 2 and
        // Bottom = -1 gets textures 0, 2 and 0 of the list above.
        for (size_t i = 0; i < S.Materials.size(); ++i) {
            const Material& m = S.Materials[i];
            const compile::BlockType block{static_cast<uint8_t>(texture[i]),
                                           static_cast<uint8_t>(texture[m.Top < 0 ? i : m.Top]),
                                           static_cast<uint8_t>(texture[m.Bottom < 0 ? i : m.Bottom])};
            if (Blocks.AddBlock(block, error) < 0) return error;
        }
        GroundBlock = S.Ground >= 0 ? S.Ground : Blocks.ColourBlock(kDefaultGround, error);
        // The border needs a texture and not a block, so a named border material lends the texture
        // of its side.
        const int32_t border =
            S.Border >= 0 ? Blocks.Blocks()[S.Border].Side : Blocks.AddColourTexture(kDefaultBorder, error);
        if (GroundBlock < 0 || border < 0) return error;
        BorderTexture = static_cast<uint8_t>(border);
        return "";
    }

    // The ground plane, and under a scene raised to its start the solid ground below it.
    void Ground() {
        // Laid before the parts, so that they are painted over it and carves can cut into the
        // solid ground.
        Grid.SetGround(0, 0, kWorldSize, kWorldSize, Blocks.Blocks()[GroundBlock].Top);
        const int32_t lift = S.HasStart ? kStartZ - S.Start[2] : 0;
        if (lift > 0) {
            // The scene's own height 0 now lies at `lift`, so the space beneath it is filled. With
            // a lift of 50 the ground block fills heights 0 to 50, and a floor written at z = 0
            // rests on it instead of hanging in the air. The cap at the highest top comes before
            // the narrowing to 16 bits.
            Grid.Fill(0, 0, kWorldSize, kWorldSize, 0,
                      static_cast<uint16_t>(std::min<int32_t>(lift, compile::kHighestTop)),
                      static_cast<uint8_t>(GroundBlock));
        } else if (lift < 0) {
            Figures.Notes.push_back("the start lowers the scene by " + std::to_string(-lift) +
                                    " units: what lies below height 0 is cut");
        }
    }

    // Heights z0..z1 of a part cut to the world: false (with a note or an error) when nothing is left.
    // `written` is the top as the scene file gives it (before the start moves the scene) and `line`
    // the line of its key.
    bool Heights(int64_t& z0, int64_t& z1, const std::string& label, int64_t written, int32_t line,
                 std::string& error) {
        // A top that is too high is an error, while a bottom below 0 is merely cut. The advice is
        // given in scene coordinates: a top written as 100 that arrives as 130 was moved up by 30,
        // so the most to write is kHighestTop - 30.
        if (z1 > compile::kHighestTop) {
            error = At(S, line) + label + ": its top z = " + std::to_string(written) + " lies above " +
                    std::to_string(compile::kHighestTop);
            if (z1 != written) {
                error += " once the start moves the scene " + std::string(z1 > written ? "up" : "down") +
                         " by " + std::to_string(std::abs(z1 - written)) + " (height " + std::to_string(z1) +
                         ")";
            }
            error += ": write at most " + std::to_string(compile::kHighestTop - (z1 - written));
            return false;
        }
        // When the whole range lies at or below 0 the result is false with `error` left empty.
        // Callers rely on that to tell a part left out from a failed build.
        if (z0 < 0) {
            z0 = 0;
            if (z1 <= 0) {
                Figures.Notes.push_back(label + " lies below height 0: left out");
                return false;
            }
        }
        return true;
    }

    // "" when voxel content `layers` high at `at` stays at or below the highest height, else the
    // message, with the position as the scene file gives it (before the start moves the scene).
    std::string PlacedTop(const std::string& label, const Placement& at, int64_t layers) const {
        // Worked out in 64 bits so that a large scale cannot overflow. Position 100 with 20 layers
        // at scale 4 gives a top of 180, the height just above the last voxel, which may equal the
        // highest top.
        const int64_t top = int64_t{at.Z} + layers * at.Scale;
        if (top <= compile::kHighestTop) return "";
        std::string text = label + " reaches height " + std::to_string(top) + ", above " +
                           std::to_string(compile::kHighestTop) +
                           ": position z = " + std::to_string(at.Z - LiftZ) + " as written, and it is " +
                           std::to_string(layers * at.Scale) + " units high";
        if (LiftZ != 0) {
            text += ", and the start moves the scene " + std::string(LiftZ > 0 ? "up" : "down") + " by " +
                    std::to_string(std::abs(LiftZ));
        }
        return text;
    }

    // A box in cells, clipped to the world; the first clip of a part is noted.
    void Box(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t z0, int64_t z1, const Shape& shape,
             int32_t block, bool& clipped) {
        // The ranges are half open: x1, y1 and z1 are one past the last cell. The flag is set but
        // not cleared here, so it gathers over the many boxes of one cylinder or stair and leads
        // to a single note.
        if (x0 < 0 || y0 < 0 || x1 > kWorldSize || y1 > kWorldSize) clipped = true;
        x0 = std::clamp<int64_t>(x0, 0, kWorldSize), x1 = std::clamp<int64_t>(x1, 0, kWorldSize);
        y0 = std::clamp<int64_t>(y0, 0, kWorldSize), y1 = std::clamp<int64_t>(y1, 0, kWorldSize);
        // A box wholly outside collapses in the clamp: x from -3 to -2 becomes 0 to 0 and paints
        // nothing. That is normal for the outer columns of a cylinder at the world's edge.
        if (x0 >= x1 || y0 >= y1 || z0 >= z1) return;
        // Counts ground cells after clipping, whatever the height, and carving counts like
        // filling. The boxes of one shape do not overlap, so a shape adds at most the area of the
        // world.
        CellsPainted += (x1 - x0) * (y1 - y0);
        // Heights has already brought z0 and z1 between 0 and the highest top, and the narrowing
        // to 16 bits depends on it.
        const auto b = static_cast<uint16_t>(z0), t = static_cast<uint16_t>(z1);
        const auto [ix0, iy0, ix1, iy1] = std::tuple(static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                                     static_cast<int32_t>(x1), static_cast<int32_t>(y1));
        if (shape.Carve) {
            Grid.Carve(ix0, iy0, ix1, iy1, b, t);
        } else {
            Grid.Fill(ix0, iy0, ix1, iy1, b, t, static_cast<uint8_t>(block));
        }
    }

    // A shape of which no cell lies inside the world is a mistake: the message gives the cells that
    // would fit, in the scene's own coordinates.
    std::string WithinTheWorld(const Shape& shape) const {
        int64_t x0 = shape.Min[0], y0 = shape.Min[1], x1 = shape.Max[0], y1 = shape.Max[1];
        if (shape.Type == Shape::Cylinder) {
            // A radius reaches that many cells to both sides of the centre cell, so the width is
            // 2r + 1: centre 10 with radius 2 covers cells 8 to 12, held as 8 and 13.
            x0 = int64_t{shape.CentreX} - shape.Radius, x1 = int64_t{shape.CentreX} + shape.Radius + 1;
            y0 = int64_t{shape.CentreY} - shape.Radius, y1 = int64_t{shape.CentreY} + shape.Radius + 1;
        }
        // One cell inside is enough to pass; the rest is clipped by Box and noted.
        if (x1 > 0 && y1 > 0 && x0 < kWorldSize && y0 < kWorldSize) return "";
        std::string text =
            At(S, shape.Line) + shape.Label + " lies wholly outside the world: the world holds ";
        // World cell 0 is scene cell -LiftX. If the start moved the scene by 1000 along x, the
        // message offers x from -1000 to 1047 in a world 2048 wide.
        text += "x from " + std::to_string(-LiftX) + " to " + std::to_string(kWorldSize - 1 - LiftX) +
                " and y from " + std::to_string(-LiftY) + " to " + std::to_string(kWorldSize - 1 - LiftY);
        text += LiftX != 0 || LiftY != 0 ? " (in the scene's coordinates, with its start)" : "";
        return text;
    }

    std::string Paint(const Shape& shape) {
        // A carve only removes, so it may go without a material. For the others this check guards
        // the indexing of S.Materials further down.
        if (!shape.Carve &&
            (shape.Material < 0 || shape.Material >= static_cast<int32_t>(S.Materials.size()))) {
            return shape.Label + ": needs a material";
        }
        std::string error;
        int64_t z0 = shape.Min[2], z1 = shape.Max[2];
        // The shape has already been moved, so the lift is taken off again to quote the number
        // that stands in the scene file.
        const int64_t writtenTop = shape.Max[2] - LiftZ;
        // False with an empty error returns "", which Run takes as success: the part lies below
        // height 0 and has been noted.
        if (!Heights(z0, z1, shape.Label, writtenTop, shape.TopLine, error)) return error;
        if (!(error = WithinTheWorld(shape)).empty()) return error;
        int32_t block = shape.Material;
        // Without shading the material's index is already the block number. With it, a material
        // that has its own top or bottom cannot be described by one colour, so it goes through
        // FacedBlock even when its side is plain.
        if (!shape.Carve && shape.Shade == Shading::Faces) {
            const TextureSource& t = S.Materials[shape.Material].Texture;
            const uint8_t rgb[3] = {t.Red, t.Green, t.Blue};
            // A plain colour is shaded from its own 8-bit value, a picture texel by texel.
            block = t.File.empty() && S.Materials[shape.Material].Top < 0 &&
                            S.Materials[shape.Material].Bottom < 0
                        ? Blocks.FacedColourBlock(rgb, error)
                        : Blocks.FacedBlock(shape.Material, error);
            if (block < 0) return shape.Label + ": " + error;
        }
        bool clipped = false;
        switch (shape.Type) {
            case Shape::Box:
                Box(shape.Min[0], shape.Min[1], shape.Max[0], shape.Max[1], z0, z1, shape, block, clipped);
                break;
            case Shape::Cylinder: {
                const int64_t r = shape.Radius;
                // Paints one box per column of x. For r = 2 the half lengths dy are 0, 1, 2, 1, 0,
                // so the columns are 1, 3, 5, 3 and 1 cells long, 13 cells in all.
                for (int64_t dx = -r; dx <= r; ++dx) {
                    // Cells whose centres lie within r of the centre cell's centre.
                    const int64_t dy =
                        static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(r * r - dx * dx))));
                    Box(shape.CentreX + dx, shape.CentreY - dy, shape.CentreX + dx + 1,
                        shape.CentreY + dy + 1, z0, z1, shape, block, clipped);
                }
                break;
            }
            case Shape::Stairs:
            case Shape::Ramp: {
                // Direction 0 climbs towards larger x, 1 towards larger y, 2 towards smaller x and
                // 3 towards smaller y.
                const int axis = shape.Direction % 2;
                const bool rising = shape.Direction < 2;
                const int64_t length = shape.Max[axis] - shape.Min[axis];
                const int64_t rise = shape.Max[2] - shape.Min[2];
                // A ramp is a stair of one step per line of cells, each as high as the slope at its
                // centre.
                const bool ramp = shape.Type == Shape::Ramp;
                const int64_t n = ramp ? length : shape.Steps;
                for (int64_t i = 0; i < n; ++i) {
                    // Step i (counted from the low end) and its cells along the axis.
                    const int64_t a0 = length * i / n, a1 = length * (i + 1) / n;
                    // Each step ends where the next begins, so uneven divisions leave no gap and
                    // no overlap. Length 10 in 4 steps gives the bounds 0, 2, 5, 7, 10. When the
                    // stair climbs towards smaller coordinates they are counted back from Max, so
                    // with a Max of 10 the lowest step covers 8 to 10.
                    int64_t lo = rising ? shape.Min[axis] + a0 : shape.Max[axis] - a1;
                    int64_t hi = rising ? shape.Min[axis] + a1 : shape.Max[axis] - a0;
                    // Starts from the uncut bottom and not from z0, because the slope is measured
                    // over the full rise. Each step is cut at height 0 after its top is known:
                    // from -10 to 10 in 4 steps the tops are -5, 0, 5 and 10, and the first two
                    // steps drop out.
                    int64_t sz0 = shape.Min[2];
                    // The ramp takes the height at the middle of the cell, rounded to the nearest
                    // unit. A rise of 4 over 8 cells gives 0, 1, 1, 2 for the first four and 4 for
                    // the last. Stairs round down but reach the full rise on the last step.
                    int64_t sz1 = ramp ? sz0 + (rise * (2 * i + 1) + n) / (2 * n) : sz0 + rise * (i + 1) / n;
                    // The low end of a shallow slope can round to no height at all; such a step
                    // has nothing to fill and must not be noted as lying below the ground.
                    if (sz1 <= sz0) continue;
                    if (!Heights(sz0, sz1, shape.Label, sz1 - LiftZ, shape.TopLine, error)) {
                        if (!error.empty()) return error;
                        continue;
                    }
                    if (axis == 0) {
                        Box(lo, shape.Min[1], hi, shape.Max[1], sz0, sz1, shape, block, clipped);
                    } else {
                        Box(shape.Min[0], lo, shape.Max[0], hi, sz0, sz1, shape, block, clipped);
                    }
                }
                break;
            }
        }
        if (clipped) Figures.Notes.push_back(shape.Label + " reaches outside the world: clipped to it");
        // Checked after each shape: one shape paints at most the world's cells beyond the cap.
        if (CellsPainted > kMaxSceneCells)
            return shape.Label + ": the scene's shapes paint more than 2^31 cells, the most one build paints";
        return "";
    }

    std::string Paint(const Terrain& t) {
        // Once this has passed, a terrain without a colour image has a valid material index, which
        // the slope shading below uses without checking again.
        if (t.ColourFile.empty() &&
            (t.Material < 0 || t.Material >= static_cast<int32_t>(S.Materials.size()))) {
            return t.Label + ": needs a colour image or a material";
        }
        const std::string heightPath = ScenePath(S, t.HeightFile);
        const auto heights = Pictures.Use(heightPath, ReadPicture);
        if (!heights->Error.empty())
            return t.Label + ": " + heights->Error + LookedIn(S, t.HeightFile, heightPath);
        // Declared outside the `if` because TerrainLook keeps a plain pointer into the result. The
        // image has to live until PaintTerrain returns, and the same holds for `heights` and
        // `plain`.
        std::shared_ptr<const ReadOnce<Picture>::Result> colours;
        if (!t.ColourFile.empty()) {
            const std::string colourPath = ScenePath(S, t.ColourFile);
            colours = Pictures.Use(colourPath, ReadPicture);
            if (!colours->Error.empty())
                return t.Label + ": " + colours->Error + LookedIn(S, t.ColourFile, colourPath);
        }
        TerrainLook look;
        look.Heights = &heights->Value;
        look.Colours = colours ? &colours->Value : nullptr;
        look.Block = t.Material;
        look.Slope = t.Shade == Shading::Slope;
        uint8_t plain[3] = {};
        // Slope shading needs a colour to lighten or darken. Without a colour image that is the
        // material's own red, green and blue, which a material made from a picture does not offer.
        if (look.Slope && look.Colours == nullptr) {
            const TextureSource& m = S.Materials[t.Material].Texture;
            if (!m.File.empty()) {
                return t.Label +
                       ": shade = \"slope\" lights a colour image or a plain-colour material, not the "
                       "texture of '" +
                       S.Materials[t.Material].Name + "'";
            }
            plain[0] = m.Red, plain[1] = m.Green, plain[2] = m.Blue;
            look.PlainColour = plain;
        }
        look.Scale = t.HeightScale;
        look.X = t.X, look.Y = t.Y, look.Z = t.Z;
        look.Repeat = t.Repeat;
        look.EdgeGround = t.EdgeGround;
        look.Label = t.Label + " (" + heightPath + ")";
        return PaintTerrain(Painter, Blocks, look, Figures.Notes);
    }

    // Counts `voxels` more placed voxels of `label`; the refusal once the build's cap is passed.
    std::string Place(size_t voxels, const std::string& label) {
        // An entry counts its voxels each time it is placed, even when its file was read for an
        // earlier entry, since the painting is repeated. Nothing is taken back on refusal because
        // the build ends there.
        VoxelsPlaced += static_cast<int64_t>(voxels);
        if (VoxelsPlaced <= kMaxSceneVoxels) return "";
        return label + ": the scene places more than 2^26 voxels, the most one build places";
    }

    std::string Paint(const Model& m) {
        const std::string path = ScenePath(S, m.File);
        const bool faces = m.Shade == Shading::Faces;
        const auto model =
            Models.Use(ModelKey(S, m), [this, &path, faces](const std::string&, PlacedModel& placed) {
                // Fills the shared result for this key. The key handed in is ignored because it
                // may carry the shading suffix; `path` is the name to open. The voxels are stored
                // with their block numbers already chosen, which is why shaded and unshaded uses
                // cannot share a result.
                VoxFile vox;
                std::string error = ReadVoxFile(path, vox);
                if (error.empty() &&
                    !(error = VoxBlockVoxels(vox, Blocks, placed.Voxels, placed.SizeX, placed.SizeY, faces))
                         .empty())
                    error = path + ": " + error;
                return error;
            });
        if (!model->Error.empty()) return m.Label + ": " + model->Error + LookedIn(S, m.File, path);
        int32_t layers = 0;
        // The height comes from the highest voxel present, so empty layers at the top of a model
        // do not count against the limit. A model without voxels has a height of 0.
        for (const BlockVoxel& v : model->Value.Voxels) layers = std::max(layers, v.Z + 1);
        if (std::string error = PlacedTop(m.Label, m.At, layers); !error.empty()) return error;
        const std::string label = m.Label + " (" + path + ")";
        if (std::string error = Place(model->Value.Voxels.size(), label); !error.empty()) return error;
        return PaintVoxels(Painter, model->Value.Voxels, model->Value.SizeX, model->Value.SizeY, m.At, label,
                           Figures.Notes);
    }

    std::string Paint(const SliceStack& st) {
        // Owns the bitmaps, as the volume is handed plain pointers to them. Declared ahead of the
        // volume, the list is destroyed after it.
        std::vector<std::unique_ptr<BMP>> pictures;
        ClusterVolume volume;
        uint32_t last = 0;
        for (size_t i = 0; i < st.Files.size(); ++i) {
            const std::string path = ScenePath(S, st.Files[i]);
            // The reader's own error would not say why the file cannot be opened.
            if (const std::string why = WhyUnreadable(path); !why.empty())
                return st.Label + ": " + path + ": cannot open the file: " + why;
            auto bmp = std::make_unique<BMP>();
            bmp->ReadBMP(path.c_str());
            if (bmp->Error_Code != 0) return st.Label + ": " + path + ": " + bmp->BMPErrorName();
            // Palette indexes are needed because index 0 marks air further down; a picture with
            // direct colours has no such index.
            if (bmp->Info_Header.biBitCount != 8 || bmp->Alloc_Pallete == 0 ||
                (bmp->BMP_Flags & Rle_Kept) != 0) {
                return st.Label + ": " + path + ": not an 8-bit picture with a palette";
            }
            if (bmp->Info_Header.biWidth > kMaxVoxSide * 16 ||
                std::abs(bmp->Info_Header.biHeight) > kMaxVoxSide * 16) {
                return st.Label + ": " + path + ": a slice may be at most 4096 a side";
            }
            bmp->MapToCube(0, 0, 0);
            // `last` is the number of layers so far, and a slice is added by the index of its
            // topmost layer. Repeats of 3, 1 and 2 make `last` 3, 4 and 6, and the slices end at
            // layers 2, 3 and 5.
            last += static_cast<uint32_t>(st.Repeat[i]);
            volume.AddSlice(bmp.get(), last - 1, 0, 0);
            if (volume.VolumeError != 0) {
                return st.Label + ": " + path + ": " + ClusterVolume::VolumeErrorName(volume.VolumeError);
            }
            pictures.push_back(std::move(bmp));
        }
        // The stack's height and its voxel count bound the work before any line is read.
        if (std::string error = PlacedTop(st.Label, st.At, last); !error.empty()) return error;
        // Starting with a 64-bit factor keeps the whole product in 64 bits. A picture of 4096 x
        // 4096 just fits with one layer and is refused with two.
        if (int64_t{last} * pictures.front()->Info_Header.biWidth *
                std::abs(pictures.front()->Info_Header.biHeight) >
            kMaxPlacedVoxels) {
            return st.Label + ": more than 2^24 voxels in the stack";
        }
        // Run once all slices are in and the limits have passed; the sizes and lines below are
        // read from the prepared volume.
        volume.PrepareVolume();
        if (volume.VolumeError != 0)
            return st.Label + ": " + ClusterVolume::VolumeErrorName(volume.VolumeError);
        volume.Orientation = 0;  // c1 = U (x), c2 = V (y, rows from the bottom), c3 = W (height)
        const int32_t sizeU = static_cast<int32_t>(volume.SizeU), sizeV = static_cast<int32_t>(volume.SizeV);
        const int32_t sizeW = static_cast<int32_t>(volume.SizeW);
        std::vector<BlockVoxel> voxels;
        std::vector<uint8_t> raw(static_cast<size_t>(sizeW));
        std::string error;
        int32_t blockOf[256];
        // Holds the block for each colour index, with -1 for one not met yet, so the block set is
        // asked once per colour and not once per voxel.
        std::fill(std::begin(blockOf), std::end(blockOf), -1);
        for (int32_t u = 0; u < sizeU; ++u) {
            for (int32_t v = 0; v < sizeV; ++v) {
                // Raw values tell air (palette index 0) from solid; the mapped line gives the colours.
                const VolumeLineResult rawLine = volume.VolumeLine(3, u, v, 0);
                // Copied out before the mapped line is fetched, so that `raw` does not depend on
                // the first result staying valid through the second call.
                std::copy(rawLine.Voxels, rawLine.Voxels + sizeW, raw.begin());
                const VolumeLineResult mapped = volume.VolumeMappedLine(3, u, v, 0);
                for (int32_t w = 0; w < sizeW; ++w) {
                    if (raw[w] == 0) continue;
                    // A solid voxel whose mapped value falls below the colour cube is raised to
                    // the cube's first index, so it still gets a colour block.
                    const uint8_t cube = std::max(mapped.Voxels[w], kCubeBase);
                    if (blockOf[cube] < 0) {
                        blockOf[cube] = Blocks.ColourBlock(cube, error);
                        // Shading starts from the plain block, and is skipped if that could not be
                        // made so that the first error is the one reported.
                        if (blockOf[cube] >= 0 && st.Shade == Shading::Faces)
                            blockOf[cube] = Blocks.FacedBlock(blockOf[cube], error);
                        if (blockOf[cube] < 0) return st.Label + ": " + error;
                    }
                    voxels.push_back(BlockVoxel{u, v, w, static_cast<uint8_t>(blockOf[cube])});
                }
            }
        }
        if (std::string refusal = Place(voxels.size(), st.Label); !refusal.empty()) return refusal;
        return PaintVoxels(Painter, voxels, sizeU, sizeV, st.At, st.Label, Figures.Notes);
    }

    // A model's voxels as placed blocks, read once for every entry that names its file.
    struct PlacedModel {
        // Positions are relative to the model and the block numbers belong to this compiler's
        // block set, so one copy serves every placement but cannot outlive the build.
        std::vector<BlockVoxel> Voxels;
        int32_t SizeX = 0, SizeY = 0;
    };

    // Refers to the moved scene, whose parts are in world coordinates. Messages subtract the lift
    // to get back to the numbers as written.
    const Scene& S;
    SceneFigures& Figures;
    BlockSet Blocks;
    // Members are initialised in the order they are declared: the grid is built on the table and
    // the painter on the grid, so these three must stay in this order.
    compile::ProfileTable Table;
    compile::ProfileGrid Grid;
    ColumnPainter Painter;
    int32_t GroundBlock = 0;
    uint8_t BorderTexture = 0;
    // How far the start moved the scene (world = scene + lift).
    const int64_t LiftX, LiftY, LiftZ;
    ReadOnce<Picture> Pictures;
    ReadOnce<PlacedModel> Models;
    int64_t VoxelsPlaced = 0;  // by the models and slice stacks painted so far
    int64_t CellsPainted = 0;  // by the shapes painted so far, a cell once for every shape over it
};

}  // namespace

std::string ScenePath(const Scene& scene, const std::string& file) {
    const std::filesystem::path p(file);
    // Absolute names are returned unchanged and get no second try in the library.
    if (p.is_absolute()) return file;
    const std::string beside =
        scene.Folder.empty() ? file : (std::filesystem::path(scene.Folder) / p).string();
    std::error_code ec;
    if (scene.LibraryFolder.empty() || std::filesystem::exists(beside, ec)) return beside;
    const std::string library = (std::filesystem::path(scene.LibraryFolder) / p).string();
    // If neither place has the file, the path beside the scene is returned, so the error that
    // follows names the place where the author would expect it. A copy beside the scene wins over
    // one in the library.
    return std::filesystem::exists(library, ec) ? library : beside;
}

std::vector<std::string> SceneFiles(const Scene& scene) {
    // A file named twice is listed twice, and files that do not exist are listed too.
    std::vector<std::string> files;
    for (const Material& m : scene.Materials) {
        if (!m.Texture.File.empty()) files.push_back(ScenePath(scene, m.Texture.File));
    }
    for (const Terrain& t : scene.Terrains) {
        files.push_back(ScenePath(scene, t.HeightFile));
        if (!t.ColourFile.empty()) files.push_back(ScenePath(scene, t.ColourFile));
    }
    for (const Model& m : scene.Models) files.push_back(ScenePath(scene, m.File));
    for (const SliceStack& st : scene.Slices) {
        for (const std::string& f : st.Files) files.push_back(ScenePath(scene, f));
    }
    return files;
}

StartCamera SceneCamera(const Scene& scene) {
    if (!scene.HasCamera) return kStartCamera;
    // The camera moves with the scene: by what lands the scene's start on the demo's start.
    const int32_t dx = scene.HasStart ? kStartX - scene.Start[0] : 0;
    // The shift is added here because MoveToStart moves just the parts and leaves the camera as
    // written. A camera 30 units beyond the scene's start in x ends up 30 units beyond kStartX.
    const int32_t dy = scene.HasStart ? kStartY - scene.Start[1] : 0;
    const int32_t dz = scene.HasStart ? kStartZ - scene.Start[2] : 0;
    // The scene sets the position and the two direction values, while Heading stays that of the
    // demo's camera.
    return StartCamera{scene.CameraAt[0] + dx, scene.CameraAt[1] + dy,   scene.CameraAt[2] + dz,
                       kStartCamera.Heading,   scene.CameraDirection[0], scene.CameraDirection[1]};
}

std::string CompileScene(r3D& world, const Scene& scene, SceneFigures& figures, const ScenePhase& phase,
                         const compile::CompileProgress& progress) {
    // Works on a copy, so the caller's scene keeps its own coordinates. The copy must outlive the
    // compiler, which holds a reference to it.
    Scene moved = scene;
    MoveToStart(moved);
    // Cleared before the compiler starts, because notes are appended while parts are painted and
    // those of an earlier build would otherwise remain.
    figures = SceneFigures{};
    Compiler compiler(moved, figures);
    return compiler.Run(world, phase, progress);
}

}  // namespace orb::authoring
