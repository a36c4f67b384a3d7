// SPDX-License-Identifier: MIT
#include "authoring/import/terrain.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "authoring/compile/column_profile.h"
#include "authoring/import/block_set.h"
#include "authoring/import/column_painter.h"
#include "authoring/import/image_file.h"
#include "authoring/import/shading.h"

namespace orb::authoring {

namespace {

// Grey steps of an image (a 16-bit image counted in 1/256 steps, exact in a float), at width x height:
// the image itself when it has that size, else resampled bilinearly between pixel centres
// (coordinates outside the outer centres held to the edge).
std::vector<float> GreySteps(const Picture& heights, int32_t width, int32_t height) {
    const double unit = heights.GreyBits == 16 ? 1.0 / 256.0 : 1.0;
    std::vector<float> out(static_cast<size_t>(width) * height);
    if (width == heights.Width && height == heights.Height) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(heights.Grey[i] * unit);
        return out;
    }
    const auto source = [&](int32_t at, int32_t to, int32_t from, int32_t& a, int32_t& b, double& t) {
        const double p = std::clamp((at + 0.5) * from / to - 0.5, 0.0, from - 1.0);
        a = static_cast<int32_t>(p);
        b = std::min(a + 1, from - 1);
        t = p - a;
    };
    for (int32_t j = 0; j < height; ++j) {
        int32_t j0, j1;
        double tj;
        source(j, height, heights.Height, j0, j1, tj);
        for (int32_t i = 0; i < width; ++i) {
            int32_t i0, i1;
            double ti;
            source(i, width, heights.Width, i0, i1, ti);
            const double top = heights.GreyAt(i0, j0) * (1 - ti) + heights.GreyAt(i1, j0) * ti;
            const double bottom = heights.GreyAt(i0, j1) * (1 - ti) + heights.GreyAt(i1, j1) * ti;
            out[static_cast<size_t>(j) * width + i] =
                static_cast<float>((top * (1 - tj) + bottom * tj) * unit);
        }
    }
    return out;
}

int64_t Wrap(int64_t v, int64_t n) {
    return ((v % n) + n) % n;
}

}  // namespace

int32_t TerrainHeight(uint32_t grey, int32_t greyBits, double scale) {
    // A 16-bit grey of 32768 counts as 128 steps, the same as an 8-bit 128; at scale 1.5 both give
    // height 192.
    const double steps = greyBits == 16 ? grey / 256.0 : grey;
    return static_cast<int32_t>(std::lround(steps * scale));
}

std::string PaintTerrain(ColumnPainter& painter, BlockSet& blocks, const TerrainLook& look,
                         std::vector<std::string>& notes) {
    const Picture& heights = *look.Heights;
    const Picture* colours = look.Colours;
    const int32_t w = colours != nullptr ? colours->Width : heights.Width;
    const int32_t h = colours != nullptr ? colours->Height : heights.Height;
    if (int64_t{w} * heights.Height != int64_t{h} * heights.Width) {
        return look.Label + ": the colour image is " + std::to_string(w) + " x " + std::to_string(h) +
               ", the height image " + std::to_string(heights.Width) + " x " +
               std::to_string(heights.Height) +
               " (a height image is resampled to its colour image's size only when both have one shape)";
    }
    const std::vector<float> steps = GreySteps(heights, w, h);
    const auto top = [&](int32_t i, int32_t j) {
        return look.Z + static_cast<int32_t>(std::lround(steps[static_cast<size_t>(j) * w + i] * look.Scale));
    };
    // The highest column first, so that an error is found before anything is painted.
    const double highest = *std::max_element(steps.begin(), steps.end());
    const int64_t highestTop = look.Z + std::lround(highest * look.Scale);
    if (highestTop > compile::kHighestTop) {
        return look.Label + ": the height image reaches height " + std::to_string(highestTop) +
               ", above 32766";
    }
    std::string error;
    int32_t blockOf[256];
    std::fill(std::begin(blockOf), std::end(blockOf), -1);
    const auto cubeBlock = [&](uint8_t cube) {
        if (blockOf[cube] < 0) blockOf[cube] = blocks.ColourBlock(cube, error);
        return blockOf[cube];
    };
    // The height of a neighbour for the slope: wrapping on a repeated terrain, held to the edge else.
    const auto at = [&](int32_t i, int32_t j) {
        if (look.Repeat) return steps[static_cast<size_t>(Wrap(j, h)) * w + Wrap(i, w)] * look.Scale;
        return steps[static_cast<size_t>(std::clamp(j, 0, h - 1)) * w + std::clamp(i, 0, w - 1)] * look.Scale;
    };
    // The run list of every pixel (kNone: no column); run lists by (top, block), since a terrain has
    // few distinct columns.
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> pixelRuns(static_cast<size_t>(w) * h, kNone);
    std::unordered_map<uint32_t, uint32_t> runs;
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            const int32_t t = top(i, j);
            if (t <= 0) continue;  // terrain is ground: solid from the floor of the world
            int32_t b = look.Block;
            if (look.Slope) {
                // Image rows run south: the northward rise is the row above minus the row below.
                const double brightness =
                    SlopeBrightness((at(i + 1, j) - at(i - 1, j)) / 2, (at(i, j - 1) - at(i, j + 1)) / 2);
                const uint8_t* rgb = colours != nullptr ? colours->RgbAt(i, j) : look.PlainColour;
                const uint8_t cube = brightness == 1.0 && colours != nullptr ? colours->CubeAt(i, j)
                                                                             : ShadedCube(rgb, brightness);
                b = cubeBlock(cube);
            } else if (colours != nullptr) {
                b = cubeBlock(colours->CubeAt(i, j));
            }
            if (b < 0) return look.Label + ": " + error;
            const uint32_t key = static_cast<uint32_t>(t) << 8 | static_cast<uint32_t>(b);
            auto it = runs.find(key);
            if (it == runs.end()) {
                const compile::Span s{0, static_cast<uint16_t>(t), static_cast<uint8_t>(b)};
                it = runs.emplace(key, painter.Runs({s})).first;
            }
            pixelRuns[static_cast<size_t>(j) * w + i] = it->second;
        }
    }
    compile::ProfileGrid& grid = painter.Target();
    const int32_t size = grid.Size();
    if (look.Repeat) {
        // Every cell of the world: cell (x, y) shows pixel ((x - X) mod W, H - 1 - (y - Y) mod H).
        for (int32_t cy = 0; cy < size; ++cy) {
            const auto j = static_cast<int32_t>(h - 1 - Wrap(int64_t{cy} - look.Y, h));
            for (int32_t cx = 0; cx < size; ++cx) {
                const uint32_t r = pixelRuns[static_cast<size_t>(j) * w + Wrap(int64_t{cx} - look.X, w)];
                if (r != kNone) painter.Apply(cx, cy, r);
            }
        }
        return "";
    }
    if (look.EdgeGround && colours != nullptr) {
        // Strips outward from every edge pixel, the corners from the corner pixels; cells under the
        // image keep the ground they have.
        const auto ground = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t i, int32_t j) {
            x0 = std::clamp<int64_t>(x0, 0, size), x1 = std::clamp<int64_t>(x1, 0, size);
            y0 = std::clamp<int64_t>(y0, 0, size), y1 = std::clamp<int64_t>(y1, 0, size);
            if (x0 >= x1 || y0 >= y1) return true;
            const int32_t b = cubeBlock(colours->CubeAt(i, j));
            if (b < 0) return false;
            grid.SetGround(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                           static_cast<int32_t>(y1), blocks.Blocks()[b].Top);
            return true;
        };
        const int64_t x0 = look.X, y0 = look.Y, x1 = x0 + w, y1 = y0 + h;
        bool ok = true;
        for (int32_t i = 0; i < w && ok; ++i) {
            ok = ground(x0 + i, y1, x0 + i + 1, size, i, 0) && ground(x0 + i, 0, x0 + i + 1, y0, i, h - 1);
        }
        for (int32_t j = 0; j < h && ok; ++j) {
            const int64_t y = y1 - 1 - j;
            ok = ground(0, y, x0, y + 1, 0, j) && ground(x1, y, size, y + 1, w - 1, j);
        }
        ok = ok && ground(0, y1, x0, size, 0, 0) && ground(x1, y1, size, size, w - 1, 0) &&
             ground(0, 0, x0, y0, 0, h - 1) && ground(x1, 0, size, y0, w - 1, h - 1);
        if (!ok) return look.Label + ": " + error;
    }
    bool clipped = false;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t cy = look.Y + h - 1 - j;
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t r = pixelRuns[static_cast<size_t>(j) * w + i];
            if (r != kNone && !painter.Apply(look.X + i, cy, r)) clipped = true;
        }
    }
    if (clipped) notes.push_back(look.Label + " reaches outside the world: clipped to it");
    return "";
}

}  // namespace orb::authoring
