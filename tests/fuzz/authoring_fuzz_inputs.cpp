// SPDX-License-Identifier: MIT
#include "tests/fuzz/authoring_fuzz_inputs.h"

#include <cstdlib>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

#include "authoring/import/vox_file.h"
#include "authoring/scene/scene_file.h"

namespace fuzz {

namespace {

// Feeds raw bytes to the .vox and scene parsers and holds whatever they accept to the promises
// that later code can build on. Both parsers answer with a message that is empty on success; a
// refusal ends the run with false, and a broken promise goes through Broken, which aborts. For a
// .vox file the models and instances are checked before PlaceVoxels works on them, so a bad index
// is reported here and not met first inside the placing.
void Broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace

bool RunVoxInput(const uint8_t* data, size_t size) {
    orb::authoring::VoxFile file;
    if (!orb::authoring::ParseVox(data, size, file).empty()) return false;
    for (const orb::authoring::VoxModel& m : file.Models) {
        if (m.SizeX < 1 || m.SizeX > 256 || m.SizeY < 1 || m.SizeY > 256 || m.SizeZ < 1 || m.SizeZ > 256) {
            Broken("a model size outside 1..256");
        }
        for (const orb::authoring::VoxVoxel& v : m.Voxels) {
            if (v.X >= m.SizeX || v.Y >= m.SizeY || v.Z >= m.SizeZ) Broken("a voxel outside its model");
        }
    }
    for (const orb::authoring::VoxInstance& i : file.Instances) {
        // The sign is tested before the cast, so only indices from 0 up are compared as size_t.
        if (i.Model < 0 || static_cast<size_t>(i.Model) >= file.Models.size()) Broken("an instance of no model");
    }
    int32_t sx = 0, sy = 0, sz = 0;
    const std::vector<orb::authoring::PlacedVoxel> voxels = orb::authoring::PlaceVoxels(file, sx, sy, sz);
    for (size_t k = 0; k < voxels.size(); ++k) {
        const orb::authoring::PlacedVoxel& v = voxels[k];
        if (v.X < 0 || v.Y < 0 || v.Z < 0 || v.X >= sx || v.Y >= sy || v.Z >= sz) Broken("a placed voxel outside the extent");
        // Only neighbours in the list are compared, so this finds a double only where PlaceVoxels
        // returns equal places side by side.
        if (k > 0 && v.X == voxels[k - 1].X && v.Y == voxels[k - 1].Y && v.Z == voxels[k - 1].Z) {
            Broken("two placed voxels at one place");
        }
    }
    return true;
}

bool RunSceneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orb::authoring::Scene scene;
    const std::string error = orb::authoring::ParseScene(text, "fuzz.toml", scene);
    if (!error.empty()) {
        // The pattern repeats the file name given to ParseScene above, so the two must change
        // together. Text is also required after the column.
        static const std::regex place("^fuzz\\.toml:[0-9]+:[0-9]+: .+", std::regex::extended);
        if (!std::regex_search(error, place)) Broken("a refusal without its line and column");
        return false;
    }
    // An optional index may be -1 for no material. With three materials, an optional index may be
    // -1 to 2 and a required one 0 to 2.
    const auto material = [&](int32_t m, bool optional) {
        if ((m < 0 && !optional) || m < -1 || m >= static_cast<int32_t>(scene.Materials.size())) {
            Broken("a material index that names no material");
        }
    };
    for (const orb::authoring::Material& m : scene.Materials) {
        material(m.Top, true);
        material(m.Bottom, true);
    }
    material(scene.Ground, true);
    material(scene.Border, true);
    for (const orb::authoring::Shape& s : scene.Shapes) {
        // A carving shape may leave its material unset, so its index is not looked at.
        if (!s.Carve) material(s.Material, false);
        if (s.Max[2] <= s.Min[2]) Broken("a shape without height");
        // Cylinders are excused from the test of their x and y bounds; only their height is
        // checked here.
        if (s.Type != orb::authoring::Shape::Cylinder && (s.Max[0] <= s.Min[0] || s.Max[1] <= s.Min[1])) {
            Broken("a shape without area");
        }
        if (s.Steps < 1) Broken("stairs without steps");
    }
    for (const orb::authoring::Terrain& t : scene.Terrains) {
        if (t.ColourFile.empty()) material(t.Material, false);
        // Written as a negated range so that NaN is caught too: it fails both comparisons, while a
        // test for below 0 or above 32766 would let it through.
        if (!(t.HeightScale >= 0.0 && t.HeightScale <= 32766.0)) Broken("a height scale out of range");
    }
    for (const orb::authoring::Model& m : scene.Models) {
        if (m.At.Scale < 1 || m.At.Turns < 0 || m.At.Turns > 3) Broken("a model placement out of range");
    }
    for (const orb::authoring::SliceStack& st : scene.Slices) {
        if (st.Files.empty() || st.Repeat.size() != st.Files.size()) Broken("slices without matching repeats");
    }
    return true;
}

}  // namespace fuzz
