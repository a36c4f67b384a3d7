// SPDX-License-Identifier: MIT
#include "authoring/scene/scene_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "cp/installed_data.h"
#include "cp/readable_file.h"
#include "cp/toml_document.h"

namespace orb::authoring {

namespace {

// Highest coordinate a scene may name: far beyond the world (shapes are clipped to it) yet small
// enough that sums of coordinates stay inside 32 bits.
constexpr int64_t kCoordinateLimit = 1 << 20;
// Full length of a component of the camera's direction.
constexpr int64_t kFullLength = 0x100000;

// A refusal of the scene, carrying its place in the file.
struct SceneError {
    // Where the fault lies: the beginning of a value, table or key. ParseScene hands it to
    // TomlPlace to build the prefix of the message.
    toml::source_position At;
    std::string Text;
};

// Throwing lets the parsers below read straight on without passing error codes up; ParseScene is
// the one place that catches it. The position is that of the node given, so a caller passes the
// value at fault, or the table when a key is missing.
[[noreturn]] void Fail(const toml::node& node, const std::string& text) {
    throw SceneError{node.source().begin, text};
}

int32_t LineOf(const toml::node& node) {
    return static_cast<int32_t>(node.source().begin.line);
}

// Edits (insertions, deletions, substitutions) between two short words.
size_t EditDistance(const std::string& a, const std::string& b) {
    // One row of the usual distance table is enough: before pass i, row[j] is the distance between
    // the first i - 1 characters of a and the first j of b. The first row counts pure insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is the diagonal of the next column, so it must be saved before the
            // line below overwrites it.
            const size_t above = row[j];
            // The three candidates drop a character of a, insert one of b, or pair the two
            // characters, which is free when they are equal. "color" and "colour" come out at 1,
            // one insertion.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The keys of one table, each taken at most once. Keys that no table of its kind takes are refused
// at once, at their own line, with the nearest accepted key and the list of them; whatever else is
// left over when the table is done does not belong to this variant of it.
class Keys {
  public:
    // Without a list of accepted keys, leftover keys are refused by Done alone.
    Keys(const toml::table& table, std::string where, std::initializer_list<const char*> accepted = {})
        : Table(table), Where(std::move(where)), Accepted(accepted.begin(), accepted.end()) {
        // This check runs in the constructor, so a misspelt key is reported before the parser can
        // complain that the correctly spelt one is missing.
        for (auto&& [key, node] : Table) {
            if (Accepted.empty()) break;
            const std::string name(key.str());
            if (std::find(Accepted.begin(), Accepted.end(), name) != Accepted.end()) continue;
            std::string text = "unknown key '" + name + "' in " + Where;
            const char* nearest = nullptr;
            // Only a strictly smaller distance replaces the candidate, so on a tie the key listed
            // first wins. In a material 'color' is one edit from 'colour' and is answered with
            // that suggestion.
            size_t best = 3;  // suggest only a key within two edits
            for (const char* a : Accepted) {
                const size_t d = EditDistance(name, a);
                if (d < best) best = d, nearest = a;
            }
            if (nearest != nullptr) text += ": did you mean '" + std::string(nearest) + "'?";
            text += " (" + Where + " takes " + List() + ")";
            // Thrown directly and not through Fail, which would point at the value; here the key
            // itself is at fault.
            throw SceneError{At(key, node), text};
        }
    }

    // Asking for a key is what marks it as belonging to the table, present or not, so a parser
    // must call this for each key it allows before it calls Done. The node returned is owned by
    // the table; null means the key is absent.
    const toml::node* Find(const char* key) {
        Used.insert(key);
        return Table.get(key);
    }
    // A missing key has no position of its own, so the message points at the beginning of the
    // table.
    const toml::node& Need(const char* key) {
        const toml::node* n = Find(key);
        if (n == nullptr) Fail(Table, Where + " needs the key '" + key + "'");
        return *n;
    }
    // Every key of the table must have been asked for.
    void Done(const std::string& variant) const {
        // Stops at the first leftover key. Done catches keys that are in the accepted list yet
        // were never asked for, such as 'radius' in a box.
        for (auto&& [key, node] : Table) {
            if (Used.count(std::string(key.str())) == 0) {
                throw SceneError{At(key, node),
                                 "'" + std::string(key.str()) + "' does not belong in " + variant};
            }
        }
    }
    void Done() const { Done(Where); }
    // The line of a key of the table (0 when absent).
    int32_t LineOfKey(const char* key) const {
        // Walks the keys instead of looking the value up, because the line wanted is that of the
        // key. It leaves Used alone: asking for a line does not accept the key.
        for (auto&& [k, node] : Table) {
            if (k.str() == key) return static_cast<int32_t>(At(k, node).line);
        }
        return 0;
    }

  private:
    static toml::source_position At(const toml::key& key, const toml::node& node) {
        return key.source().begin.line != 0 ? key.source().begin : node.source().begin;
    }
    std::string List() const {
        std::string list;
        // Joins the quoted keys with commas and a final "and". The test for the first key comes
        // before the one for the last, so a list of one key gets no "and".
        for (size_t i = 0; i < Accepted.size(); ++i) {
            list += (i == 0                     ? ""
                     : i + 1 == Accepted.size() ? " and "
                                                : ", ") +
                    std::string("'") + Accepted[i] + "'";
        }
        return list;
    }

    // Held by reference, so the table must outlive this object. ParseScene keeps the parsed root
    // alive for as long as the parsers run.
    const toml::table& Table;
    std::string Where;
    // The pointers are copied out of the initializer list, but the characters are not: callers
    // must pass string literals or other text that outlives the object.
    std::vector<const char*> Accepted;
    std::set<std::string> Used;
};

// Takes TOML integers alone: 3.0 is refused, not rounded. The range is checked in 64 bits before
// narrowing, and as the callers' bounds all fit in 32 bits the cast loses nothing.
int32_t Integer(const toml::node& node, const std::string& key, int64_t lo, int64_t hi) {
    const auto v = node.value_exact<int64_t>();
    if (!v) Fail(node, "'" + key + "' must be an integer");
    if (*v < lo || *v > hi) {
        Fail(node, "'" + key + "' = " + std::to_string(*v) + " lies outside " + std::to_string(lo) + ".." +
                       std::to_string(hi));
    }
    return static_cast<int32_t>(*v);
}

double Real(const toml::node& node, const std::string& key) {
    // A whole number may be written without a point, so both 2 and 2.0 are accepted.
    std::optional<double> v = node.value_exact<double>();
    if (const auto i = node.value_exact<int64_t>()) v = static_cast<double>(*i);
    // The range is written as a negated "inside" test because every comparison with NaN is false:
    // TOML's nan is refused here, as are inf and negative numbers.
    if (!v || !(*v >= 0.0 && *v <= 32766.0)) Fail(node, "'" + key + "' must be a number from 0 to 32766");
    return *v;
}

std::string Text(const toml::node& node, const std::string& key) {
    const auto v = node.value_exact<std::string>();
    if (!v) Fail(node, "'" + key + "' must be a string");
    return *v;
}

// A file name: a string that is not empty and holds no NUL.
std::string FileName(const toml::node& node, const std::string& key) {
    std::string name = Text(node, key);
    if (name.empty()) Fail(node, "'" + key + "' must name a file");
    // The system takes a name up to its first NUL: the file opened would not be the one named.
    if (name.find('\0') != std::string::npos) Fail(node, "'" + key + "' holds a NUL character");
    return name;
}

bool Flag(const toml::node& node, const std::string& key) {
    const auto v = node.value_exact<bool>();
    if (!v) Fail(node, "'" + key + "' must be true or false");
    return *v;
}

// An array of n integers, each in lo..hi.
void Integers(const toml::node& node, const std::string& key, int n, int64_t lo, int64_t hi, int32_t* out) {
    // The length is checked before anything is written, so out needs room for exactly n numbers.
    // An element that fails is reported at its own place in the array, and the elements before it
    // have then already been stored.
    const toml::array* a = node.as_array();
    if (a == nullptr || static_cast<int>(a->size()) != n) {
        Fail(node, "'" + key + "' must be an array of " + std::to_string(n) + " integers");
    }
    for (int i = 0; i < n; ++i) out[i] = Integer((*a)[static_cast<size_t>(i)], key, lo, hi);
}

// Gives the position in scene.Materials, which is how the rest of the scene refers to a material.
// The names must be there already, so ParseRoot reads the materials before everything else that
// may name one.
int32_t MaterialIndex(const toml::node& node, const std::string& key, const Scene& scene) {
    const std::string name = Text(node, key);
    for (size_t i = 0; i < scene.Materials.size(); ++i) {
        if (scene.Materials[i].Name == name) return static_cast<int32_t>(i);
    }
    // Fail does not return, so no value is needed after it.
    Fail(node, "unknown material '" + name + "'");
}

void ParseColour(const toml::node& node, TextureSource& source) {
    if (const auto text = node.value_exact<std::string>()) {
        unsigned r = 0, g = 0, b = 0;
        char tail = 0;
        // A proper colour leaves nothing for the final %c, so exactly three items are converted:
        // "#ff8000" gives 255, 128 and 0. In "#12345g" the third number stops at 5 and the g is
        // read as a fourth item, which is refused.
        if (text->size() != 7 || std::sscanf(text->c_str(), "#%2x%2x%2x%c", &r, &g, &b, &tail) != 3) {
            Fail(node, "'colour' must be \"#rrggbb\" or [r, g, b]");
        }
        source.Red = static_cast<uint8_t>(r), source.Green = static_cast<uint8_t>(g),
        source.Blue = static_cast<uint8_t>(b);
        return;
    }
    int32_t c[3];
    // The limits 0..255 make the narrowing to bytes below exact.
    Integers(node, "colour", 3, 0, 255, c);
    source.Red = static_cast<uint8_t>(c[0]), source.Green = static_cast<uint8_t>(c[1]),
    source.Blue = static_cast<uint8_t>(c[2]);
}

// The reference returned is to the node itself, not to a copy, so it lives as long as the parsed
// document.
const toml::table& TableOf(const toml::node& node, const std::string& what) {
    const toml::table* t = node.as_table();
    if (t == nullptr) Fail(node, what + " must be a table");
    return *t;
}

// [[name]]: an array of tables (absent: none).
const toml::array* TablesOf(const toml::table& root, const char* name) {
    const toml::node* n = root.get(name);
    if (n == nullptr) return nullptr;
    const toml::array* a = n->as_array();
    // Once this has passed, each element is known to be a table, which is why ParseRoot
    // dereferences as_table() without testing it.
    if (a == nullptr || !a->is_array_of_tables())
        Fail(*n, std::string("'") + name + "' must be written as [[" + name + "]] tables");
    return a;
}

std::string LineLabel(const char* kind, size_t index, const toml::node& node) {
    return std::string(kind) + " " + std::to_string(index + 1) + " (line " +
           std::to_string(node.source().begin.line) + ")";
}

// 'shade': one of the shadings a part takes.
Shading ShadeOf(const toml::node& node, std::initializer_list<Shading> accepted) {
    const std::string name = Text(node, "shade");
    const std::optional<Shading> shade = ShadingNamed(name);
    // A shading that exists but is not offered for this part is refused just like an unknown name:
    // Shading::Slope is for terrains, so a shape that asks for it is told to choose "none" or
    // "faces".
    if (!shade || std::find(accepted.begin(), accepted.end(), *shade) == accepted.end()) {
        std::string list;
        for (Shading s : accepted)
            list += std::string(list.empty() ? "" : " or ") + (s == Shading::None    ? "\"none\""
                                                               : s == Shading::Slope ? "\"slope\""
                                                                                     : "\"faces\"");
        Fail(node, "'shade' = \"" + name + "\" is not a shading of this part (" + list + ")");
    }
    return *shade;
}

void ParseMaterials(const toml::node& node, Scene& scene) {
    const toml::table& table = TableOf(node, "'materials'");
    // Names first, so that a material's top and bottom may name any other one.
    for (auto&& [key, value] : table) {
        // Called for its check alone. It guarantees that as_table() in the second pass is not
        // null.
        TableOf(value, "material '" + std::string(key.str()) + "'");
        // The -1 in Top and Bottom stays unless the second pass finds the key, and so marks a
        // material without a separate top or bottom.
        scene.Materials.push_back(Material{std::string(key.str()), {}, -1, -1});
    }
    size_t i = 0;
    for (auto&& [key, value] : table) {
        // The second pass walks the same unchanged table in the same order, so i pairs each table
        // with the entry made for it. Nothing is appended to Materials in this pass, which keeps
        // the reference valid.
        Material& m = scene.Materials[i++];
        Keys keys(*value.as_table(), "material '" + m.Name + "'", {"texture", "colour", "top", "bottom"});
        // Both keys are asked for before either is judged, so that the checks below can tell
        // "both" from "neither" and give each its own message.
        const toml::node* texture = keys.Find("texture");
        const toml::node* colour = keys.Find("colour");
        if (texture != nullptr && colour != nullptr) {
            // At the later of the two keys, naming the other's line.
            const int32_t tl = keys.LineOfKey("texture"), cl = keys.LineOfKey("colour");
            // With both keys on one line, as in an inline table, neither line is greater and the
            // message points at the colour.
            const toml::node& later = tl > cl ? *texture : *colour;
            Fail(later, "material '" + m.Name + "' has both 'texture' (line " + std::to_string(tl) +
                            ") and 'colour' (line " + std::to_string(cl) +
                            "): give one of them, a picture file or a plain colour");
        }
        if (texture == nullptr && colour == nullptr) {
            Fail(value,
                 "material '" + m.Name + "' needs 'texture = \"FILE\"' (a picture) or 'colour = [r, g, b]'");
        }
        if (texture != nullptr) {
            m.Texture.File = FileName(*texture, "texture");
            // The line of the key is kept with the source, in both branches, so that it remains
            // known after the parsed document is gone.
            m.Texture.Line = keys.LineOfKey("texture");
        } else {
            ParseColour(*colour, m.Texture);
            m.Texture.Line = keys.LineOfKey("colour");
        }
        // Any material will do here, including one that comes later in the table, because the
        // first pass has entered all the names.
        if (const toml::node* top = keys.Find("top")) m.Top = MaterialIndex(*top, "top", scene);
        if (const toml::node* bottom = keys.Find("bottom"))
            m.Bottom = MaterialIndex(*bottom, "bottom", scene);
        keys.Done();
    }
}

void ParseWorld(const toml::node& node, Scene& scene) {
    Keys keys(TableOf(node, "'world'"), "[world]", {"ground", "border", "start"});
    // Each key is optional; one that is absent leaves the value that the fresh Scene began with.
    if (const toml::node* n = keys.Find("ground")) scene.Ground = MaterialIndex(*n, "ground", scene);
    if (const toml::node* n = keys.Find("border")) scene.Border = MaterialIndex(*n, "border", scene);
    if (const toml::node* n = keys.Find("start")) {
        Integers(*n, "start", 3, -kCoordinateLimit, kCoordinateLimit, scene.Start);
        // A flag is needed because [0, 0, 0] is a valid start and could not be told from none.
        scene.HasStart = true;
    }
    keys.Done();
}

void ParseCamera(const toml::node& node, Scene& scene) {
    Keys keys(TableOf(node, "'camera'"), "[camera]", {"position", "direction"});
    // The table as a whole is optional, but once it is present both of its keys are required: a
    // position without a direction is refused.
    Integers(keys.Need("position"), "position", 3, -kCoordinateLimit, kCoordinateLimit, scene.CameraAt);
    // Kept in a variable so that the zero check below can report the place of the value.
    const toml::node& direction = keys.Need("direction");
    Integers(direction, "direction", 2, -kFullLength, kFullLength, scene.CameraDirection);
    if (scene.CameraDirection[0] == 0 && scene.CameraDirection[1] == 0) {
        Fail(direction, "'direction' must not be [0, 0]: it is where the camera looks");
    }
    scene.HasCamera = true;
    keys.Done();
}

// The filling material or carve flag of a shape.
void ParseFill(Keys& keys, const toml::node& node, const Scene& scene, Shape& shape) {
    // Both keys are taken first, whatever the outcome, so that the closing Done does not count
    // either of them as a leftover.
    const toml::node* material = keys.Find("material");
    const toml::node* carve = keys.Find("carve");
    // Writing carve = false is the same as leaving the key out: the shape then still needs a
    // material.
    shape.Carve = carve != nullptr && Flag(*carve, "carve");
    if (shape.Carve && material != nullptr) {
        Fail(*material,
             shape.Label + " has both 'material' and carve = true: a shape fills or carves, not both");
    }
    if (!shape.Carve && material == nullptr) {
        Fail(node, shape.Label + " needs 'material = \"NAME\"' (to fill it) or 'carve = true' (to empty it)");
    }
    // A carving shape gets here without a material, and its Material keeps the default of Shape.
    if (material != nullptr) shape.Material = MaterialIndex(*material, "material", scene);
}

void ParseShape(const toml::table& table, size_t index, Scene& scene) {
    Shape shape;
    // The list is the union of the keys of all four types. Which of them suit the type actually
    // given is settled by Done at the end of this function.
    Keys keys(table, "[[shape]] " + std::to_string(index + 1),
              {"type", "min", "max", "centre", "radius", "bottom", "top", "steps", "direction", "material",
               "carve", "shade"});
    const toml::node& typeNode = keys.Need("type");
    const std::string type = Text(typeNode, "type");
    if (type == "box") {
        shape.Type = Shape::Box;
    } else if (type == "cylinder") {
        shape.Type = Shape::Cylinder;
    } else if (type == "stairs") {
        shape.Type = Shape::Stairs;
    } else if (type == "ramp") {
        shape.Type = Shape::Ramp;
    } else {
        Fail(typeNode, "unknown shape type '" + type + "' (box, cylinder, stairs or ramp)");
    }
    // The label holds the type, so it can be built only once the type is known; the messages from
    // here on use it.
    shape.Label = "shape " + std::to_string(index + 1) + " (" + type + ", line " +
                  std::to_string(table.source().begin.line) + ")";
    shape.Line = LineOf(table);
    if (shape.Type == Shape::Cylinder) {
        // The heights of a cylinder go into element 2 of Min and Max, where the other types keep
        // theirs, so the emptiness check below and later users find them in one place.
        int32_t centre[2];
        Integers(keys.Need("centre"), "centre", 2, -kCoordinateLimit, kCoordinateLimit, centre);
        shape.CentreX = centre[0];
        shape.CentreY = centre[1];
        // A radius of 0 is accepted; the emptiness check below looks only at a cylinder's heights.
        shape.Radius = Integer(keys.Need("radius"), "radius", 0, 4096);
        shape.Min[2] = Integer(keys.Need("bottom"), "bottom", -kCoordinateLimit, kCoordinateLimit);
        shape.Max[2] = Integer(keys.Need("top"), "top", -kCoordinateLimit, kCoordinateLimit);
        shape.BottomLine = keys.LineOfKey("bottom");
        shape.TopLine = keys.LineOfKey("top");
    } else {
        Integers(keys.Need("min"), "min", 3, -kCoordinateLimit, kCoordinateLimit, shape.Min);
        Integers(keys.Need("max"), "max", 3, -kCoordinateLimit, kCoordinateLimit, shape.Max);
        // For these types the heights are the third numbers of 'min' and 'max', so the lines of
        // those keys stand for bottom and top.
        shape.BottomLine = keys.LineOfKey("min");
        shape.TopLine = keys.LineOfKey("max");
    }
    for (int k = 0; k < 3; ++k) {
        // A cylinder has no corners in x and y, so only its heights are compared. The far corner
        // is exclusive: min [0, 0, 0] with max [1, 1, 1] is one cell, while equal numbers on an
        // axis enclose nothing.
        if (shape.Type != Shape::Cylinder || k == 2) {
            if (shape.Max[k] <= shape.Min[k])
                Fail(table, shape.Label + " is empty: its far corner must lie beyond its first");
        }
    }
    if (shape.Type == Shape::Stairs || shape.Type == Shape::Ramp) {
        if (const toml::node* d = keys.Find("direction")) {
            const std::string dir = Text(*d, "direction");
            // The position in this list is the stored code: even codes run along x and odd ones
            // along y, and the last two run downwards. The step count below relies on this, so the
            // order must not change.
            const char* names[] = {"+x", "+y", "-x", "-y"};
            // Clears the default so that an unknown word can be noticed after the loop. Without
            // the key the default direction stands.
            shape.Direction = -1;
            for (int i = 0; i < 4; ++i) {
                if (dir == names[i]) shape.Direction = i;
            }
            if (shape.Direction < 0) Fail(*d, "'direction' must be \"+x\", \"+y\", \"-x\" or \"-y\"");
        }
    }
    if (shape.Type == Shape::Stairs) {
        // The direction must be settled by now, as it decides which side is the length. Stairs
        // from x = 10 to x = 26 that rise towards "+x" have a length of 16, so they get 16 steps
        // by default and may ask for 1 to 16.
        const int32_t along =
            shape.Direction % 2 == 0 ? shape.Max[0] - shape.Min[0] : shape.Max[1] - shape.Min[1];
        // One step per cell by default; more steps than cells of the world could never show.
        const int32_t most = std::min(along, 2048);
        // The emptiness check has already ensured a length of at least 1, so the range 1..most is
        // never empty.
        shape.Steps = most;
        if (const toml::node* s = keys.Find("steps")) shape.Steps = Integer(*s, "steps", 1, most);
    }
    ParseFill(keys, table, scene, shape);
    if (const toml::node* n = keys.Find("shade")) shape.Shade = ShadeOf(*n, {Shading::None, Shading::Faces});
    // Refuses keys that belong to another type: 'steps' in a ramp was never asked for, so it gives
    // "'steps' does not belong in a ramp".
    keys.Done("a " + type);
    scene.Shapes.push_back(std::move(shape));
}

void ParsePlacement(Keys& keys, Placement& at) {
    if (const toml::node* p = keys.Find("position")) {
        // Fills three consecutive numbers beginning at X, so the other two coordinates must
        // directly follow X in Placement.
        Integers(*p, "position", 3, -kCoordinateLimit, kCoordinateLimit, &at.X);
    }
    if (const toml::node* s = keys.Find("scale")) at.Scale = Integer(*s, "scale", 1, 256);
    // The mask brings negative turns into 0..3: -1 becomes 3, since one quarter turn back equals
    // three forward, and -3 becomes 1.
    if (const toml::node* t = keys.Find("turns")) at.Turns = Integer(*t, "turns", -3, 3) & 3;
}

void ParseTerrain(const toml::table& table, size_t index, Scene& scene) {
    Terrain terrain;
    terrain.Label = LineLabel("terrain", index, table);
    Keys keys(table, "[[terrain]] " + std::to_string(index + 1),
              {"height", "colour", "material", "height_scale", "position", "shade", "repeat", "edge_ground"});
    terrain.HeightFile = FileName(keys.Need("height"), "height");
    // As with a material's sources, both keys are taken before the choice is checked. Past the two
    // refusals exactly one of them is set.
    const toml::node* colour = keys.Find("colour");
    const toml::node* material = keys.Find("material");
    if (colour != nullptr && material != nullptr) {
        Fail(*material, terrain.Label + " has both 'colour' and 'material': give one of them");
    }
    if (colour == nullptr && material == nullptr) {
        Fail(table, terrain.Label + " needs 'colour = \"FILE\"' (a colour image) or 'material = \"NAME\"'");
    }
    if (colour != nullptr) terrain.ColourFile = FileName(*colour, "colour");
    if (material != nullptr) terrain.Material = MaterialIndex(*material, "material", scene);
    if (const toml::node* s = keys.Find("height_scale")) terrain.HeightScale = Real(*s, "height_scale");
    if (const toml::node* p = keys.Find("position")) {
        // Three numbers are written from X on, so the order of the coordinates in Terrain matters
        // here too.
        Integers(*p, "position", 3, -kCoordinateLimit, kCoordinateLimit, &terrain.X);
    }
    if (const toml::node* n = keys.Find("shade"))
        terrain.Shade = ShadeOf(*n, {Shading::None, Shading::Slope});
    if (const toml::node* n = keys.Find("repeat")) terrain.Repeat = Flag(*n, "repeat");
    if (const toml::node* n = keys.Find("edge_ground")) terrain.EdgeGround = Flag(*n, "edge_ground");
    if (terrain.Repeat && terrain.EdgeGround) {
        // Asking again only fetches the node for the message. It cannot be null, because
        // EdgeGround was set to true from this very key.
        Fail(*keys.Find("edge_ground"),
             terrain.Label +
                 " has both repeat = true and edge_ground = true: a repeated terrain covers the whole world");
    }
    // A terrain coloured by a material has no image to take edge colours from, so this combination
    // is refused here and not left for the build.
    if (terrain.EdgeGround && colour == nullptr) {
        Fail(*keys.Find("edge_ground"),
             terrain.Label + ": edge_ground = true takes its colours from a colour image ('colour')");
    }
    keys.Done();
    scene.Terrains.push_back(std::move(terrain));
}

void ParseModel(const toml::table& table, size_t index, Scene& scene) {
    Model model;
    model.Label = LineLabel("model", index, table);
    Keys keys(table, "[[model]] " + std::to_string(index + 1),
              {"file", "position", "scale", "turns", "shade"});
    model.File = FileName(keys.Need("file"), "file");
    // Reads 'position', 'scale' and 'turns' through the same Keys object, so that Done below
    // counts them as taken.
    ParsePlacement(keys, model.At);
    if (const toml::node* n = keys.Find("shade")) model.Shade = ShadeOf(*n, {Shading::None, Shading::Faces});
    keys.Done();
    scene.Models.push_back(std::move(model));
}

void ParseSlices(const toml::table& table, size_t index, Scene& scene) {
    SliceStack stack;
    stack.Label = LineLabel("slices", index, table);
    Keys keys(table, "[[slices]] " + std::to_string(index + 1),
              {"files", "repeat", "position", "scale", "turns", "shade"});
    const toml::node& files = keys.Need("files");
    const toml::array* a = files.as_array();
    // An empty list is refused as well as an overlong one, so a stack has at least one file.
    if (a == nullptr || a->empty() || a->size() > 4096)
        Fail(files, "'files' must be an array of 1 to 4096 file names");
    for (const toml::node& f : *a) stack.Files.push_back(FileName(f, "files"));
    // Repeat is kept as long as Files, with a count of 1 for each, so the two can be walked with
    // one index even when the key is absent.
    stack.Repeat.assign(stack.Files.size(), 1);
    if (const toml::node* r = keys.Find("repeat")) {
        const toml::array* ra = r->as_array();
        // Counts are matched to files by position, so a shorter or longer list is refused and not
        // padded or cut.
        if (ra == nullptr || ra->size() != stack.Files.size())
            Fail(*r, "'repeat' must hold one count per file");
        for (size_t i = 0; i < ra->size(); ++i) stack.Repeat[i] = Integer((*ra)[i], "repeat", 1, 32766);
    }
    ParsePlacement(keys, stack.At);
    if (const toml::node* n = keys.Find("shade")) stack.Shade = ShadeOf(*n, {Shading::None, Shading::Faces});
    keys.Done();
    scene.Slices.push_back(std::move(stack));
}

void ParseRoot(const toml::table& root, Scene& scene) {
    Keys keys(root, "the scene", {"materials", "world", "camera", "shape", "terrain", "model", "slices"});
    // Materials come first because the world, shapes and terrains look up their names in
    // scene.Materials. In the opposite order each valid name would be unknown.
    if (const toml::node* m = keys.Find("materials")) ParseMaterials(*m, scene);
    if (const toml::node* w = keys.Find("world")) ParseWorld(*w, scene);
    if (const toml::node* c = keys.Find("camera")) ParseCamera(*c, scene);
    // The results of these four calls are dropped: they only mark the keys as taken, so that Done
    // accepts them. The tables are fetched by TablesOf below.
    keys.Find("shape");
    keys.Find("terrain");
    keys.Find("model");
    keys.Find("slices");
    keys.Done();
    // Parts are gathered by kind, and within a kind they keep the order of the file, which is the
    // order in which shapes apply. The first fault ends the whole parse.
    if (const toml::array* shapes = TablesOf(root, "shape")) {
        for (size_t i = 0; i < shapes->size(); ++i) ParseShape(*(*shapes)[i].as_table(), i, scene);
    }
    if (const toml::array* terrains = TablesOf(root, "terrain")) {
        for (size_t i = 0; i < terrains->size(); ++i) ParseTerrain(*(*terrains)[i].as_table(), i, scene);
    }
    if (const toml::array* models = TablesOf(root, "model")) {
        for (size_t i = 0; i < models->size(); ++i) ParseModel(*(*models)[i].as_table(), i, scene);
    }
    if (const toml::array* slices = TablesOf(root, "slices")) {
        for (size_t i = 0; i < slices->size(); ++i) ParseSlices(*(*slices)[i].as_table(), i, scene);
    }
}

}  // namespace

std::string ParseScene(std::string_view text, const std::string& sourceName, Scene& scene) {
    // Copied before the reset below, which would otherwise wipe the folders that ReadSceneFile or
    // another caller has set.
    const std::string folder = scene.Folder, library = scene.LibraryFolder;
    // Clears anything left from an earlier parse. After a failure the scene holds whatever was
    // read before the fault, so callers must look at the returned message first.
    scene = Scene{};
    scene.Folder = folder;
    scene.LibraryFolder = library;
    scene.Source = sourceName;
    std::string error;
    const std::optional<toml::table> root = ParseToml(text, sourceName, error);
    // A fault in the TOML itself is reported by ParseToml in its own words; SceneError covers only
    // text that is sound TOML but not a valid scene.
    if (!root) return error;
    try {
        ParseRoot(*root, scene);
    } catch (const SceneError& e) {
        return TomlPlace(sourceName, e.At) + e.Text;
    }
    return "";
}

std::string ReadSceneFile(const std::string& path, Scene& scene) {
    std::string text;
    // Nothing in the scene has been touched yet, so a file that cannot be read leaves it as it
    // was.
    if (const std::string why = ReadTextFile(path, kSceneFileLimit, text); !why.empty())
        return path + ": cannot open the file: " + why;
    // A bare file name has no parent, which gives an empty folder. Both folders are set before
    // ParseScene, which carries them across its reset.
    scene.Folder = std::filesystem::path(path).parent_path().string();
    if (scene.LibraryFolder.empty()) {
        const std::string installed = InstalledDataFolder();
        scene.LibraryFolder = installed.empty() ? "" : installed + "/textures";
    }
    return ParseScene(text, path, scene);
}

}  // namespace orb::authoring
