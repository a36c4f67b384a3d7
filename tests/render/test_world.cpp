// SPDX-License-Identifier: MIT
#include "tests/render/test_world.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "world/r3d.h"

namespace rtest {

// Turns a world described by a function from cell to type into the r3D tables, for both
// orientations and every scale. AddPattern and AddType hand out indexes by which types and TypeAt
// refer to their entries. BuildTables then has a Builder walk each scale row by row, sampling
// types, cutting the row into clusters and writing each cluster's wall runs before its flats.
// Build also converts the finished patterns.
int32_t TestWorld::AddPattern(std::vector<uint8_t> texels) {
    Patterns.push_back(std::move(texels));
    return static_cast<int32_t>(Patterns.size()) - 1;
}

int32_t TestWorld::AddType(CellType type) {
    Types.push_back(std::move(type));
    return static_cast<int32_t>(Types.size()) - 1;
}

namespace {

// Bottom and Top are in units of the reduced scale, while Source points at the unreduced span in
// the TestWorld's types, which must not change while this is in use.
struct ScaledSpan {
    int32_t Bottom, Top;
    const SolidSpan* Source;
};

class Builder {
  public:
    Builder(const TestWorld& w, r3D& world) : W(w), World(world) {}

    void BuildScale(int32_t orientation, int32_t d) {
        const int32_t rows = 2048 >> d;
        World.BeginScale(orientation, d);
        std::vector<int32_t> types(rows);
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t p = 0; p < rows; ++p) {
                const int32_t x = orientation == XRows ? r : p;
                const int32_t y = orientation == XRows ? p : r;
                // A coarse cell takes the type of its lowest corner: at d = 3, cell 5 is sampled
                // at 40, and what stands only in 41..47 is not seen.
                types[p] = W.TypeAt(x << d, y << d);
            }
            World.BeginRow(r);
            BuildRow(types, d, rows);
            World.EndRow();
        }
        World.CheckScaleDone();
    }

  private:
    // Keeps every 2^d-th texel, at least one: four texels become 0 and 2 at d = 1, and texel 0
    // alone at d = 3. A pattern must not be empty, since its size is the divisor. The reference
    // stays good while others are added, because a map does not move its entries; BuildRow relies
    // on that for the border.
    const std::vector<uint8_t>& Pattern(int32_t index, int32_t d) {
        auto key = std::make_pair(index, d);
        auto it = Reduced.find(key);
        if (it != Reduced.end()) return it->second;
        const std::vector<uint8_t>& p = W.Patterns.at(index);
        const size_t len = std::max<size_t>(1, p.size() >> d);
        std::vector<uint8_t> out(len);
        for (size_t i = 0; i < len; ++i) out[i] = p[(i << d) % p.size()];
        return Reduced.emplace(key, std::move(out)).first->second;
    }

    // Spans must be listed from the bottom up, as each is compared only with the last one kept. At
    // d = 1, [2, 4) and [5, 8) become [1, 2) and [2, 4), which merge into [1, 4) with the first
    // one's patterns.
    std::vector<ScaledSpan> Spans(int32_t type, int32_t d) const {
        std::vector<ScaledSpan> out;
        for (const SolidSpan& s : W.Types.at(type).Spans) {
            const int32_t b = s.Bottom >> d;
            const int32_t t = s.Top == kUnlimited ? kUnlimited : s.Top >> d;
            // Spans thinner than the scale can vanish: [2, 3) at d = 1 is [1, 1).
            if (t <= b) continue;
            if (!out.empty() && b <= out.back().Top) {
                out.back().Top = std::max(out.back().Top, t);  // spans that meet at a coarse scale
                continue;
            }
            out.push_back(ScaledSpan{b, t, &s});
        }
        return out;
    }

    void AddRun(int32_t z, int32_t pattern, int32_t d) {
        if (pattern < 0) {
            World.AddWallRun(z, nullptr, 0);
        } else {
            const std::vector<uint8_t>& p = Pattern(pattern, d);
            World.AddWallRun(z, p.data(), static_cast<int32_t>(p.size()));
        }
    }

    // The wall between a cell of type `before` and one of type `after`: solid where either is.
    void Wall(int32_t before, int32_t after, int32_t d) {
        const std::vector<ScaledSpan> a = Spans(before, d), b = Spans(after, d);
        // The cut at 0 makes the list start at the ground even when nothing solid stands there.
        std::vector<int32_t> cuts{0};
        for (const auto* list : {&a, &b}) {
            for (const ScaledSpan& s : *list) {
                cuts.push_back(s.Bottom);
                if (s.Top != kUnlimited) cuts.push_back(s.Top);
            }
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        auto wallAt = [&](const std::vector<ScaledSpan>& list, int32_t z) {
            for (const ScaledSpan& s : list) {
                if (s.Bottom <= z && z < s.Top) return s.Source->Wall;
            }
            return -1;
        };
        // Where both sides are solid, the later cell's wall wins. With [0, 10) before and [4, 6)
        // after, the runs start at 0 (before), 4 (after), 6 (before) and 10 (open).
        for (int32_t z : cuts) {
            int32_t p = wallAt(b, z);
            if (p < 0) p = wallAt(a, z);
            AddRun(z, p, d);
        }
    }

    void Flats(int32_t type, int32_t d) {
        std::vector<std::pair<int32_t, int32_t>> surfaces{{0, W.Types.at(type).Ground}};
        for (const ScaledSpan& s : Spans(type, d)) {
            if (s.Bottom > 0) surfaces.emplace_back(s.Bottom, s.Source->BottomFlat);
            if (s.Top != kUnlimited) surfaces.emplace_back(s.Top, s.Source->TopFlat);
        }
        std::stable_sort(surfaces.begin(), surfaces.end(),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
        int32_t last = -1;
        for (const auto& [z, pattern] : surfaces) {
            if (z == last) continue;
            const std::vector<uint8_t>& p = Pattern(pattern, d);
            World.AddFlatSurface(z, p.data(), static_cast<int32_t>(p.size()));
            last = z;
        }
    }

    void BuildRow(const std::vector<int32_t>& types, int32_t d, int32_t rows) {
        const std::vector<uint8_t>& border = Pattern(W.BorderWall, d);
        // The last cell is left out because the closing border cluster takes its place, whatever
        // its type. Types A A B B give clusters at 0, 2 and 3.
        for (int32_t p = 0; p < rows - 1; ++p) {
            if (p > 0 && types[p] == types[p - 1]) continue;
            World.BeginCluster();
            if (p == 0) {
                World.AddWallRun(0, border.data(), static_cast<int32_t>(border.size()));
            } else {
                Wall(types[p - 1], types[p], d);
            }
            World.EndHeights();
            World.BeginFlats();
            Flats(types[p], d);
            World.EndHeights();
            World.EndCluster(p);
        }
        World.BeginCluster();
        World.AddWallRun(0, border.data(), static_cast<int32_t>(border.size()));
        World.EndHeights();
        World.BeginFlats();
        World.EndHeights();
        World.EndCluster(rows - 1);
    }

    const TestWorld& W;
    r3D& World;
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> Reduced;
};

}  // namespace

void TestWorld::Build(r3D& world, int32_t maxScale) const {
    BuildTables(world, maxScale);
    r3D::ConvertPatterns(world.Patterns);
}

void TestWorld::BuildTables(r3D& world, int32_t maxScale) const {
    // These sizes must agree with the 2048 from which BuildScale derives its row count.
    world.SizeX = 2048;
    world.SizeY = 2048;
    world.MaxScale = maxScale;
    Builder builder(*this, world);
    for (int32_t orientation : {XRows, YRows}) {
        for (int32_t d = 0; d <= maxScale; ++d) builder.BuildScale(orientation, d);
    }
    world.ComputeHRefs();
}

}  // namespace rtest
