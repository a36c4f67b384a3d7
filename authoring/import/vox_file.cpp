// SPDX-License-Identifier: MIT
#include "authoring/import/vox_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "cp/readable_file.h"

namespace orb::authoring {

namespace {

// A bounded little-endian reader over [At, End): every read checks the bytes left first.
struct Cursor {
    const uint8_t* At;
    const uint8_t* End;

    // At moves only forward and stays at or before End, so the difference cannot be negative and
    // the cast cannot turn it into a huge count.
    size_t Left() const { return static_cast<size_t>(End - At); }
    bool Int(int32_t& v) {
        if (Left() < 4) return false;
        // Copied rather than read through a cast pointer: strings of odd length push later
        // integers off 4-byte boundaries.
        uint32_t u = 0;
        std::memcpy(&u, At, 4);
        v = static_cast<int32_t>(u);
        At += 4;
        return true;
    }
    // Hands out a pointer into the buffer, not a copy, so p is usable only while the buffer lives.
    // On failure neither p nor At changes.
    bool Bytes(size_t n, const uint8_t*& p) {
        if (Left() < n) return false;
        p = At;
        At += n;
        return true;
    }
    // A string: a 32-bit byte count and the bytes.
    bool String(std::string& s) {
        int32_t n = 0;
        const uint8_t* p = nullptr;
        if (!Int(n) || n < 0 || !Bytes(static_cast<size_t>(n), p)) return false;
        s.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
        return true;
    }
    // A dictionary: a pair count, then key and value strings. Each pair takes at least 8 bytes, so a
    // count above Left() / 8 cannot be real.
    bool Dict(std::map<std::string, std::string>& d) {
        int32_t n = 0;
        if (!Int(n) || n < 0 || static_cast<size_t>(n) > Left() / 8) return false;
        for (int32_t i = 0; i < n; ++i) {
            std::string key, value;
            if (!String(key) || !String(value)) return false;
            // A repeated key keeps its last value. Pairs are added to whatever d already holds, so
            // callers pass an empty map.
            d[key] = value;
        }
        return true;
    }
};

struct Node {
    // Type has no default, and each branch of SceneNode sets it. It also decides what Children
    // means: node ids to look up in Nodes, or indices into File.Models.
    enum Kind { Transform, Group, Shape } Type;
    int32_t X = 0, Y = 0, Z = 0;  // Transform: translation of frame 0
    VoxRotation Rotation;         // Transform: rotation of frame 0
    std::vector<int32_t> Children;  // Transform: one child; Group: children; Shape: model ids
};

// Bytes outside printable ASCII become '?' so that an id can go into a message. Child also
// compares the result with the known chunk names; none of them contains '?', so an altered id
// matches none.
std::string Id(const uint8_t* p) {
    std::string s(reinterpret_cast<const char*>(p), 4);
    for (char& c : s) {
        if (c < 32 || c > 126) c = '?';
    }
    return s;
}

// "x y z" of a translation; false when it is not three integers.
bool ParseTranslation(const std::string& text, int32_t& x, int32_t& y, int32_t& z) {
    long v[3];
    const char* p = text.c_str();
    for (long& value : v) {
        char* end = nullptr;
        // strtol skips the blanks before each number, so "1 -2 30" gives 1, -2 and 30. A number
        // too long for a long comes back as the type's limit, which the range test refuses.
        value = std::strtol(p, &end, 10);
        if (end == p || value < -(1L << 24) || value > (1L << 24)) return false;
        p = end;
    }
    while (*p == ' ') ++p;
    if (*p != '\0') return false;
    // Written only after the whole text has passed, so a refused text such as "1 2 3 4" leaves the
    // node's translation as it was.
    x = static_cast<int32_t>(v[0]);
    y = static_cast<int32_t>(v[1]);
    z = static_cast<int32_t>(v[2]);
    return true;
}

// A rotation byte written as a decimal number; false when it is not one integer.
bool ParseRotationByte(const std::string& text, int32_t& byte) {
    const char* p = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    // Accepts any byte value; DecodeVoxRotation then narrows it, so "200" passes here and is
    // refused there.
    if (end == p || value < 0 || value > 255) return false;
    while (*end == ' ') ++end;
    if (*end != '\0') return false;
    byte = static_cast<int32_t>(value);
    return true;
}

// Where the transforms above a node take a point: p -> Rotation p + (X, Y, Z).
struct Frame {
    // The defaults, no rotation and no translation, are the frame the walk starts with at node 0.
    VoxRotation Rotation;
    int64_t X = 0, Y = 0, Z = 0;

    // This frame applied after the child transform `node`.
    Frame Then(const Node& node) const {
        // Outer after inner: R(R' p + t') + t = (R R') p + (R t' + t). With the outer Axis {1, 0,
        // 2}, Sign {-1, 1, 1} and translation (10, 0, 0), a child translation (3, 5, 0) turns into
        // (-5, 3, 0) and the new frame stands at (5, 3, 0).
        const int64_t t[3] = {node.X, node.Y, node.Z};
        Frame f;
        f.Rotation = Rotation.Then(node.Rotation);
        f.X = X + Rotation.Row(0, t);
        f.Y = Y + Rotation.Row(1, t);
        f.Z = Z + Rotation.Row(2, t);
        return f;
    }
};

// Fills File in two passes: Child collects models, palette and scene nodes in chunk order, then
// Instances resolves the ids between them. The counters start at zero once per object, so one
// Parser serves one parse.
class Parser {
  public:
    explicit Parser(VoxFile& file) : File(file) {}

    std::string Main(Cursor c) {
        const uint8_t* p = nullptr;
        // Only its presence is checked; no version is refused.
        int32_t version = 0;
        if (!c.Bytes(4, p) || std::memcmp(p, "VOX ", 4) != 0) return "not a .vox file (no \"VOX \" signature)";
        if (!c.Int(version)) return "truncated file: no version";
        if (!c.Bytes(4, p)) return "truncated file: no MAIN chunk";
        if (std::memcmp(p, "MAIN", 4) != 0) return "the first chunk is " + Id(p) + ", not MAIN";
        int32_t content = 0, children = 0;
        if (!c.Int(content) || !c.Int(children)) return "truncated MAIN chunk header";
        // Content is compared first so that the subtraction in the second test cannot wrap below
        // zero. With 100 bytes left, content 40 and children 70 fail because 70 > 60.
        if (content < 0 || children < 0 || static_cast<size_t>(content) > c.Left() ||
            static_cast<size_t>(children) > c.Left() - static_cast<size_t>(content)) {
            return "MAIN chunk runs past the end of the file";
        }
        // The children start after MAIN's own content, which is skipped. Bytes behind the children
        // are not looked at.
        Cursor kids{c.At + content, c.At + content + children};
        while (kids.Left() > 0) {
            // Child either fails or consumes at least the 12 bytes of a chunk header, so the loop
            // ends.
            const std::string error = Child(kids);
            if (!error.empty()) return error;
        }
        if (PendingSize) return "SIZE chunk without its XYZI chunk";
        if (File.Models.empty()) return "no model in the file";
        // Must come after the last chunk: a node may name a child or a model that stands later in
        // the file.
        return Instances();
    }

  private:
    std::string Child(Cursor& kids) {
        const uint8_t* id = nullptr;
        int32_t content = 0, children = 0;
        if (!kids.Bytes(4, id) || !kids.Int(content) || !kids.Int(children)) {
            return "truncated chunk header inside MAIN";
        }
        const std::string name = Id(id);
        if (content < 0 || children < 0 || static_cast<size_t>(content) > kids.Left() ||
            static_cast<size_t>(children) > kids.Left() - static_cast<size_t>(content)) {
            return name + " chunk runs past the end of MAIN";
        }
        Cursor body{kids.At, kids.At + content};
        // Moved past the whole chunk before its handler runs. A handler works on its own copy of
        // the range, so content it leaves unread cannot shift the start of the next chunk; nested
        // children are skipped with it.
        kids.At += static_cast<size_t>(content) + static_cast<size_t>(children);
        if (name == "SIZE") return Size(body);
        if (name == "XYZI") return Voxels(body);
        if (name == "RGBA") return Colours(body);
        if (name == "nTRN" || name == "nGRP" || name == "nSHP") return SceneNode(name, body);
        return "";  // chunks of other uses (materials, layers, cameras, ...) are skipped
    }

    std::string Size(Cursor body) {
        if (PendingSize) return "two SIZE chunks without an XYZI chunk between them";
        int32_t x = 0, y = 0, z = 0;
        if (!body.Int(x) || !body.Int(y) || !body.Int(z)) return "SIZE chunk too short";
        // The upper limit matches the voxel format: a coordinate is one byte, 0..255.
        for (int32_t v : {x, y, z}) {
            if (v < 1 || v > kMaxVoxSide) {
                return "model size " + std::to_string(x) + " x " + std::to_string(y) + " x " + std::to_string(z) +
                       ": every side must be 1..256";
            }
        }
        VoxModel model;
        model.SizeX = x;
        model.SizeY = y;
        model.SizeZ = z;
        // Added before its voxels are known, so a model's index is the position of its SIZE chunk
        // among the SIZE chunks. Voxels then fills the last entry.
        File.Models.push_back(std::move(model));
        PendingSize = true;
        return "";
    }

    std::string Voxels(Cursor body) {
        if (!PendingSize) return "XYZI chunk without a SIZE chunk before it";
        PendingSize = false;
        VoxModel& model = File.Models.back();
        const size_t index = File.Models.size() - 1;
        int32_t n = 0;
        if (!body.Int(n)) return "XYZI chunk too short";
        // Dividing the bytes left avoids the overflow that n * 4 could give. The message adds 4 to
        // name the chunk's full size, since the count has already been read.
        if (n < 0 || static_cast<size_t>(n) > body.Left() / 4) {
            return "model " + std::to_string(index) + ": " + std::to_string(n) +
                   " voxels do not fit the XYZI chunk of " + std::to_string(body.Left() + 4) + " bytes";
        }
        // Summed over all models and tested before the resize, so the counts in a file cannot ask
        // for more than 2^24 voxels of memory.
        TotalVoxels += n;
        if (TotalVoxels > kMaxPlacedVoxels) return "more than 2^24 voxels in the file";
        model.Voxels.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* p = nullptr;
            // The result needs no test: n was checked against the bytes left, so 4 bytes remain
            // for every turn.
            body.Bytes(4, p);
            if (p[0] >= model.SizeX || p[1] >= model.SizeY || p[2] >= model.SizeZ) {
                return "model " + std::to_string(index) + ": voxel (" + std::to_string(p[0]) + ", " +
                       std::to_string(p[1]) + ", " + std::to_string(p[2]) + ") lies outside its size";
            }
            // Colour index 0 is kept here and counts toward the limits; PlaceVoxels drops it.
            model.Voxels[i] = VoxVoxel{p[0], p[1], p[2], p[3]};
        }
        return "";
    }

    std::string Colours(Cursor body) {
        const uint8_t* p = nullptr;
        if (!body.Bytes(256 * 4, p)) return "RGBA chunk holds fewer than 256 colours";
        File.Palette[0] = VoxColour{0, 0, 0, 0};
        // Entry i of the chunk is colour index i + 1: bytes 36..39, entry 9, become index 10. The
        // last of the 256 entries has no index to go to and is not used. A second RGBA chunk
        // replaces the first.
        for (int i = 0; i < 255; ++i) File.Palette[i + 1] = VoxColour{p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]};
        File.DefaultPalette = false;
        return "";
    }

    std::string SceneNode(const std::string& name, Cursor body) {
        int32_t id = 0;
        std::map<std::string, std::string> attributes;
        // The attributes are parsed only to move the cursor to the fields behind them; their
        // values are not used.
        if (!body.Int(id) || !body.Dict(attributes)) return name + " chunk too short";
        if (id < 0) return name + " node with a negative id";
        Node node;
        if (name == "nTRN") {
            node.Type = Node::Transform;
            int32_t child = 0, reserved = 0, layer = 0, frames = 0;
            // Each frame is a dictionary and takes at least the 4 bytes of its pair count, which
            // bounds the frame count.
            if (!body.Int(child) || !body.Int(reserved) || !body.Int(layer) || !body.Int(frames) || frames < 0 ||
                static_cast<size_t>(frames) > body.Left() / 4) {
                return "nTRN node " + std::to_string(id) + " too short";
            }
            // Stored unchecked, as the child's chunk may not have been read yet; Walk reports an
            // id that names no node.
            node.Children.push_back(child);
            for (int32_t f = 0; f < frames; ++f) {
                std::map<std::string, std::string> frame;
                if (!body.Dict(frame)) return "nTRN node " + std::to_string(id) + ": frame too short";
                // Later frames are still parsed, so a truncated one refuses the file although its
                // values are ignored.
                if (f != 0) continue;
                auto t = frame.find("_t");
                // A frame without "_t" keeps the translation (0, 0, 0), and one without "_r" keeps
                // the identity rotation.
                if (t != frame.end() && !ParseTranslation(t->second, node.X, node.Y, node.Z)) {
                    return "nTRN node " + std::to_string(id) + ": translation \"" + t->second +
                           "\" is not three integers";
                }
                auto r = frame.find("_r");
                int32_t byte = 0;
                if (r != frame.end() && (!ParseRotationByte(r->second, byte) || !DecodeVoxRotation(byte, node.Rotation))) {
                    return "nTRN node " + std::to_string(id) + ": rotation \"" + r->second +
                           "\" is not a rotation byte (0..127, bits 0-1 and 2-3 naming two different axes 0..2)";
                }
            }
        } else if (name == "nGRP") {
            node.Type = Node::Group;
            int32_t n = 0;
            if (!body.Int(n) || n < 0 || static_cast<size_t>(n) > body.Left() / 4) {
                return "nGRP node " + std::to_string(id) + ": child count does not fit the chunk";
            }
            node.Children.resize(static_cast<size_t>(n));
            // Cannot fail: the count was checked to fit in the bytes left.
            for (int32_t& child : node.Children) body.Int(child);
        } else {
            node.Type = Node::Shape;
            int32_t n = 0;
            // A model entry takes at least 8 bytes: its id and the pair count of an empty
            // dictionary.
            if (!body.Int(n) || n < 0 || static_cast<size_t>(n) > body.Left() / 8) {
                return "nSHP node " + std::to_string(id) + ": model count does not fit the chunk";
            }
            for (int32_t i = 0; i < n; ++i) {
                int32_t model = 0;
                std::map<std::string, std::string> d;
                if (!body.Int(model) || !body.Dict(d)) return "nSHP node " + std::to_string(id) + " too short";
                node.Children.push_back(model);
            }
        }
        // emplace leaves an existing node in place and reports false, so a repeated id is refused
        // instead of replacing the first node.
        if (!Nodes.emplace(id, std::move(node)).second) return "two scene nodes with id " + std::to_string(id);
        return "";
    }

    // Walks the scene graph from node 0, composing the transforms down to the shapes.
    std::string Walk(int32_t id, const Frame& at, std::set<int32_t>& path) {
        auto it = Nodes.find(id);
        if (it == Nodes.end()) return "scene node " + std::to_string(id) + " is named but missing";
        // The set holds only the ids between node 0 and this one, not every node seen. A node
        // shared by two groups is therefore walked twice without error, while one that reaches
        // itself is refused.
        if (!path.insert(id).second) return "the scene graph loops through node " + std::to_string(id);
        // A graph may name one node from many places; bounding the visits keeps a small file from
        // spelling out an exponential walk.
        if (path.size() > kMaxSceneDepth || ++Visits > kMaxSceneVisits) {
            return "the scene graph is deeper than 64 nodes or has more than 2^20 paths";
        }
        const Node& node = it->second;
        std::string error;
        for (int32_t child : node.Children) {
            // A shape's children are model indices, so it ends the recursion; only transforms and
            // groups name further nodes.
            if (node.Type == Node::Shape) {
                if (child < 0 || static_cast<size_t>(child) >= File.Models.size()) {
                    error = "shape node " + std::to_string(id) + " names model " + std::to_string(child) +
                            " of " + std::to_string(File.Models.size());
                    break;
                }
                const VoxModel& m = File.Models[child];
                // Counted per placement: a model of 1000 voxels named by three shapes adds 3000,
                // though TotalVoxels counted it once.
                PlacedVoxelCount += static_cast<int64_t>(m.Voxels.size());
                if (PlacedVoxelCount > kMaxPlacedVoxels) {
                    error = "the scene graph places more than 2^24 voxels";
                    break;
                }
                // The turned model's box, centred on the frame's origin. Translations are at most
                // 2^24 a node and 64 nodes deep, so the corner fits 32 bits.
                const int64_t size[3] = {m.SizeX, m.SizeY, m.SizeZ};
                const VoxRotation& r = at.Rotation;
                // The box's side i is the model's side Axis[i]. A 4 x 6 x 9 model with Axis {1, 0,
                // 2} at (10, 10, 10) gets its corner at (10 - 3, 10 - 2, 10 - 4) = (7, 8, 6).
                // Signs play no part, since a mirrored model fills the same box.
                File.Instances.push_back(VoxInstance{child, static_cast<int32_t>(at.X - size[r.Axis[0]] / 2),
                                                     static_cast<int32_t>(at.Y - size[r.Axis[1]] / 2),
                                                     static_cast<int32_t>(at.Z - size[r.Axis[2]] / 2), r});
            } else {
                error = Walk(child, node.Type == Node::Transform ? at.Then(node) : at, path);
                if (!error.empty()) break;
            }
        }
        // Taken off the path on the way back so that a sibling branch may name this node again.
        // The early returns above skip this, but any error ends the whole walk.
        path.erase(id);
        return error;
    }

    std::string Instances() {
        // Here the corner, not the centre, of each model goes to (0, 0, 0), so several models
        // overlap. No count is needed: each model is placed once, and TotalVoxels has already been
        // held to the same limit.
        if (Nodes.empty()) {
            for (size_t i = 0; i < File.Models.size(); ++i) {
                File.Instances.push_back(VoxInstance{static_cast<int32_t>(i), 0, 0, 0, VoxRotation{}});
            }
            return "";
        }
        std::set<int32_t> path;
        // Nodes that node 0 does not lead to place nothing, and the ids they name go unchecked.
        const std::string error = Walk(0, Frame{}, path);
        if (!error.empty()) return error;
        if (File.Instances.empty()) return "the scene graph places no model";
        return "";
    }

    static constexpr size_t kMaxSceneDepth = 64;
    static constexpr int64_t kMaxSceneVisits = int64_t{1} << 20;

    // The caller's object, filled as chunks are read; after an error it holds what was read up to
    // then.
    VoxFile& File;
    int64_t Visits = 0;
    // True between a SIZE chunk and its XYZI chunk, while the last model still waits for its
    // voxels.
    bool PendingSize = false;
    int64_t TotalVoxels = 0;
    int64_t PlacedVoxelCount = 0;
    std::map<int32_t, Node> Nodes;
};

}  // namespace

VoxRotation VoxRotation::Then(const VoxRotation& inner) const {
    // (this inner v)[i] = Sign[i] * (inner v)[Axis[i]] = Sign[i] * inner.Sign[Axis[i]] * v[inner.Axis[Axis[i]]].
    VoxRotation r;
    // Composing Axis {1, 0, 2}, Sign {-1, 1, 1} with itself gives Axis {0, 1, 2}, Sign {-1, -1,
    // 1}: two quarter turns about z make a half turn. The result is built in r, so `inner` may be
    // this same object.
    for (int i = 0; i < 3; ++i) {
        r.Axis[i] = inner.Axis[Axis[i]];
        r.Sign[i] = static_cast<int8_t>(Sign[i] * inner.Sign[Axis[i]]);
    }
    return r;
}

bool DecodeVoxRotation(int32_t byte, VoxRotation& rotation) {
    // Byte 17 (binary 0010001) has first 1, second 0 and bit 4 set: Axis {1, 0, 2}, Sign {-1, 1,
    // 1}. Byte 4 is the identity. A refused byte leaves `rotation` unchanged.
    const int32_t first = byte & 3, second = (byte >> 2) & 3;
    if (byte < 0 || byte > 127 || first > 2 || second > 2 || first == second) return false;
    rotation.Axis[0] = static_cast<int8_t>(first);
    rotation.Axis[1] = static_cast<int8_t>(second);
    // The three axes add up to 0 + 1 + 2 = 3, so the one left over is 3 minus the other two.
    rotation.Axis[2] = static_cast<int8_t>(3 - first - second);
    for (int i = 0; i < 3; ++i) rotation.Sign[i] = (byte >> (4 + i)) & 1 ? -1 : 1;
    return true;
}

const std::array<VoxColour, 256>& DefaultVoxPalette() {
    // Indices 1..215: a cube of six levels per component (ff, cc, 99, 66, 33, 00) from white, blue
    // changing fastest, red slowest, without the final black; 216..255: ramps of red, green, blue and
    // grey over the ten levels between those (ee, dd, bb, aa, 88, 77, 55, 44, 22, 11).
    static const std::array<VoxColour, 256> palette = [] {
        // Zeroed first, which leaves the unused entry 0 as transparent black. The table is built
        // on the first call, and the returned reference stays valid for the rest of the program.
        std::array<VoxColour, 256> p{};
        const uint8_t cube[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
        const uint8_t ramp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
        int i = 1;
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    // The loops give 216 colours, and the test drops the last one, black. Index 1
                    // is white, 2 is (FF, FF, CC) and 7 is (FF, CC, FF).
                    if (i <= 215) p[i++] = VoxColour{cube[r], cube[g], cube[b], 0xFF};
                }
            }
        }
        for (int k = 0; k < 10; ++k) p[216 + k] = VoxColour{ramp[k], 0, 0, 0xFF};
        for (int k = 0; k < 10; ++k) p[226 + k] = VoxColour{0, ramp[k], 0, 0xFF};
        for (int k = 0; k < 10; ++k) p[236 + k] = VoxColour{0, 0, ramp[k], 0xFF};
        for (int k = 0; k < 10; ++k) p[246 + k] = VoxColour{ramp[k], ramp[k], ramp[k], 0xFF};
        return p;
    }();
    return palette;
}

std::string ParseVox(const uint8_t* data, size_t size, VoxFile& file) {
    // Clears whatever an earlier parse left. The default palette must go in before parsing,
    // because an RGBA chunk overwrites it.
    file = VoxFile{};
    file.Palette = DefaultVoxPalette();
    Parser parser(file);
    return parser.Main(Cursor{data, data + size});
}

std::string ReadVoxFile(const std::string& path, VoxFile& file) {
    std::string why;
    std::FILE* f = OpenRegularStream(path, why);
    if (f == nullptr) return path + ": cannot open the file: " + why;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got = 0;
    // 4 bytes a voxel: a file above the voxel limit's size cannot be a sound model.
    constexpr size_t kMaxBytes = static_cast<size_t>(kMaxPlacedVoxels) * 4 + (1u << 20);
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        // Tested after each block, so at most one 64 KiB buffer beyond the limit is ever held,
        // whatever the file's length.
        if (bytes.size() > kMaxBytes) {
            std::fclose(f);
            return path + ": file larger than any model it could hold";
        }
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must be asked before the stream is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return path + ": cannot read the file";
    const std::string error = ParseVox(bytes.data(), bytes.size(), file);
    return error.empty() ? "" : path + ": " + error;
}

std::vector<PlacedVoxel> PlaceVoxels(const VoxFile& file, int32_t& sizeX, int32_t& sizeY, int32_t& sizeZ) {
    std::vector<PlacedVoxel> voxels;
    // Reserved whole: growing by doubling would hold up to twice the voxels' memory.
    size_t total = 0;
    // An upper bound: voxels of colour index 0 are counted although they are not placed.
    for (const VoxInstance& instance : file.Instances) total += file.Models[instance.Model].Voxels.size();
    voxels.reserve(total);
    int32_t lo[3] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                     std::numeric_limits<int32_t>::max()};
    int32_t hi[3] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::min()};
    for (const VoxInstance& instance : file.Instances) {
        const VoxModel& m = file.Models[instance.Model];
        const int32_t size[3] = {m.SizeX, m.SizeY, m.SizeZ};
        const VoxRotation& r = instance.Rotation;
        for (const VoxVoxel& v : m.Voxels) {
            if (v.Colour == 0) continue;  // index 0 is no colour: empty
            // Box position along side i: the voxel's coordinate on axis Axis[i], counted from the
            // far end when that side is mirrored.
            const int32_t c[3] = {v.X, v.Y, v.Z};
            int32_t box[3];
            // On a side of size 6, coordinate 0 stays at 0 when the sign is positive and goes to 5
            // when it is negative, so the position stays within 0..5.
            for (int i = 0; i < 3; ++i) box[i] = r.Sign[i] > 0 ? c[r.Axis[i]] : size[r.Axis[i]] - 1 - c[r.Axis[i]];
            const PlacedVoxel p{instance.X + box[0], instance.Y + box[1], instance.Z + box[2], v.Colour};
            voxels.push_back(p);
            lo[0] = std::min(lo[0], p.X), hi[0] = std::max(hi[0], p.X);
            lo[1] = std::min(lo[1], p.Y), hi[1] = std::max(hi[1], p.Y);
            lo[2] = std::min(lo[2], p.Z), hi[2] = std::max(hi[2], p.Z);
        }
    }
    // Without a voxel, lo and hi still hold their extreme starting values, and the subtractions
    // below would overflow.
    if (voxels.empty()) {
        sizeX = sizeY = sizeZ = 0;
        return voxels;
    }
    for (PlacedVoxel& p : voxels) {
        p.X -= lo[0];
        p.Y -= lo[1];
        p.Z -= lo[2];
    }
    // Both ends are occupied cells, hence the + 1: positions 3 to 7 give 5. For a parsed file the
    // difference fits 32 bits: at most 63 transforms stand above a shape, so origins lie within 63
    // * 2^24 of zero, and twice that is below 2^31.
    sizeX = hi[0] - lo[0] + 1;
    sizeY = hi[1] - lo[1] + 1;
    sizeZ = hi[2] - lo[2] + 1;
    // Column by column, bottom up; of two voxels at one place the later instance's stays.
    std::stable_sort(voxels.begin(), voxels.end(), [](const PlacedVoxel& a, const PlacedVoxel& b) {
        return a.X != b.X ? a.X < b.X : a.Y != b.Y ? a.Y < b.Y : a.Z < b.Z;
    });
    // Compacts in place: `out` never passes i, so no entry is overwritten before it is read. Equal
    // places are neighbours after the sort, and each further one replaces the last kept.
    size_t out = 0;
    for (size_t i = 0; i < voxels.size(); ++i) {
        if (out > 0 && voxels[out - 1].X == voxels[i].X && voxels[out - 1].Y == voxels[i].Y &&
            voxels[out - 1].Z == voxels[i].Z) {
            voxels[out - 1] = voxels[i];
        } else {
            voxels[out++] = voxels[i];
        }
    }
    voxels.resize(out);
    return voxels;
}

}  // namespace orb::authoring

namespace orb::authoring {

// Counts empty space inside the models too, so the result can be larger than the extent
// PlaceVoxels reports. Without instances all three sizes are 0.
void VoxExtent(const VoxFile& file, int32_t& sizeX, int32_t& sizeY, int32_t& sizeZ) {
    int32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool first = true;
    for (const VoxInstance& i : file.Instances) {
        const VoxModel& m = file.Models[i.Model];
        const int32_t size[3] = {m.SizeX, m.SizeY, m.SizeZ};
        const VoxRotation& r = i.Rotation;
        const int32_t a[3] = {i.X, i.Y, i.Z};
        // One past the last cell, so the final subtraction needs no + 1: sides -3..3 and 2..6
        // together give 9.
        const int32_t b[3] = {i.X + size[r.Axis[0]], i.Y + size[r.Axis[1]], i.Z + size[r.Axis[2]]};
        for (int k = 0; k < 3; ++k) {
            // The first box replaces the zeros; taking the minimum with them would stretch a lone
            // box at 100..110 to 110 cells instead of 10.
            lo[k] = first ? a[k] : std::min(lo[k], a[k]);
            hi[k] = first ? b[k] : std::max(hi[k], b[k]);
        }
        first = false;
    }
    sizeX = hi[0] - lo[0];
    sizeY = hi[1] - lo[1];
    sizeZ = hi[2] - lo[2];
}

}  // namespace orb::authoring
