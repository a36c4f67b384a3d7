// SPDX-License-Identifier: MIT
#include "tests/fuzz/fuzz_inputs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "cp/dynvect/dvect.h"
#include "render/render_frame.h"
#include "world/r3d.h"

namespace fuzz {

namespace {

// Reports a broken promise of the code under test and stops, so that the fuzzer keeps the input.
[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

// Reads every texel of a pattern the way the renderer does: p[-1] is the mask, p[0..mask] the texels.
unsigned TouchPattern(const uint8_t* p) {
    unsigned sum = PatternMask(p);
    for (unsigned i = 0; i <= PatternMask(p); ++i) sum += p[i];
    return sum;
}

// Entries of a z list before its terminator.
int32_t Entries(Heights z) {
    int32_t n = 0;
    while (z[n] != kHeightEnd) ++n;
    return n;
}

// Walks everything the renderer and the dumps can reach from the views of a loaded world.
unsigned WalkWorld(const r3D& world) {
    unsigned sum = 0;
    std::ostream nowhere(nullptr);
    for (int32_t o = XRows; o <= YRows; ++o) {
        for (int32_t d = 0; d <= world.MaxScale; ++d) {
            const int32_t rows = ScaleRowsOf(d);
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t s = RowSlot(o, d, r);
                const int32_t n = world.RowClusterCount(s);
                if (n < 2) Broken("stored row " + std::to_string(s) + " with fewer than two clusters");
                for (int32_t k = 0; k < n; ++k) {
                    const Heights wallZ = WallZs(s, k);
                    const int32_t runs = Entries(wallZ);
                    for (int32_t i = 0; i < runs; ++i) {
                        const uint32_t p = WallPatterns(s, k)[i];
                        if (p != 0)
                            sum += TouchPattern(PatternTexels(p)) + WallTexel(PatternTexels(p), wallZ[i]);
                    }
                    // Row-to-row searches as a ray makes them, from the neighbour's HRefs entry; the
                    // last cluster's start is never searched for.
                    if (k + 1 < n) {
                        const Heights flatZ = FlatZs(s, k);
                        const int32_t surfaces = Entries(flatZ);
                        for (int32_t i = 0; i < surfaces; ++i) {
                            const uint32_t p = FlatSurfacePatterns(s, k)[i];
                            if (p == 0) Broken("a flat surface without a pattern passed the check");
                            sum += FlatTexel(PatternTexels(p), ClusterStartValue(s, k));
                        }
                        const uint32_t v = ClusterStartValue(s, k);
                        if (r + 1 < rows) sum += FindClusterForward(s + 1, v, ClusterRefUp(s, k));
                        if (r > 0) sum += FindClusterForward(s - 1, v, ClusterRefDown(s, k));
                        sum += FindCluster(s, v);
                    }
                }
                // The dumps of the row's first cluster (argument checks included).
                world.DumpCluster(s, 0, nowhere);
                world.DumpHRef(s, n - 1, nowhere);
                world.DumpZStart(s, n - 1, 1, nowhere);
            }
        }
    }
    return sum;
}

// Draws one frame of view 3 (240 x 120 in a 320 x 200 frame) of a loaded world. The camera comes from
// the bytes behind the world's tables when there are at least seven (x, y, z as 16-bit whole units,
// a heading code, a turn), else it is the start camera. The frame is drawn twice over two different
// fills: every pixel of the window is painted, so both must come out the same.
void DrawFrame(Orb& orb, std::istream& rest) {
    static uint8_t frames[2][320 * 200];
    const ViewMode& view = ViewModeTable[3];
    orb.PlaceCamera();
    try {
        orb.ViewSetup(frames[0], 320, 200, view.hVideo_Start, view.hVideo_End, view.vVideo_Start,
                      view.vVideo_End, view.Distance, view.vScale);
    } catch (const WorldError& e) {
        Broken(std::string("the view set-up of view 3 refused: ") + e.what());
    }
    uint8_t camera[8] = {};
    rest.read(reinterpret_cast<char*>(camera), sizeof camera);
    if (rest.gcount() >= 7) {
        const auto u16 = [&](int at) { return camera[at] | camera[at + 1] << 8; };
        orb.Place(u16(0) % kWorldSize, u16(2) % kWorldSize, u16(4) % kWorldSize, camera[6] & 15);
        orb.SetDirection(orb.xAng, orb.yAng, 0);
        orb.Turn(static_cast<int8_t>(camera[7]) % 91);
    } else {
        orb.UpdateRays();
    }
    std::memset(frames[0], 0x00, sizeof frames[0]);
    RenderFrame(orb);
    std::memcpy(frames[1], frames[0], sizeof frames[0]);
    std::memset(frames[0], 0xFF, sizeof frames[0]);
    RenderFrame(orb);
    for (int32_t y = view.vVideo_Start + 1; y <= view.vVideo_End; ++y) {
        for (int32_t x = view.hVideo_Start; x < view.hVideo_End; ++x) {
            if (frames[0][y * 320 + x] != frames[1][y * 320 + x]) {
                Broken("pixel " + std::to_string(x) + "," + std::to_string(y) +
                       " of the view was not painted");
            }
        }
    }
}

}  // namespace

WorldOutcome RunWorldInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    Orb world;
    try {
        world.r3D::Load(in);
    } catch (const WorldError& e) {
        if (e.Code != WorldError_CannotRead && e.Code != WorldError_FileCorrupted &&
            e.Code != WorldError_BaseArraySize)
            Broken("Load threw world error " + std::to_string(e.Code));
        if (e.Code == WorldError_FileCorrupted && e.Detail()[0] == '\0')
            Broken("a refusal without its detail");
        return WorldOutcome::Refused;
    } catch (const orb::DVectError&) {
        return WorldOutcome::Refused;
    }
    const std::string defect = world.CheckTables();
    if (!defect.empty()) Broken("loaded, then failed its check: " + defect);
    volatile unsigned sink = WalkWorld(world);
    static_cast<void>(sink);
    DrawFrame(world, in);
    return WorldOutcome::Loaded;
}

namespace {

// Pictures up to this many pixels have every accessor run on them (a column of kept RLE8 data decodes
// each row up to the column, so bigger ones would slow the fuzzer down without reaching new code).
constexpr int64_t kTouchPixels = int64_t{1} << 16;

// A file of this process for the BMP reader, which reads only from files.
const std::string& BmpPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("orb_fuzz_" + std::to_string(getpid()) + ".bmp")).string();
    return path;
}

// Every accessor on a bitmap that was read without an error.
void TouchBitmap(BMP& bmp) {
    const int64_t width = bmp.Info_Header.biWidth;
    const int64_t rows =
        bmp.Info_Header.biHeight < 0 ? -int64_t{bmp.Info_Header.biHeight} : bmp.Info_Header.biHeight;
    if (width <= 0 || rows <= 0 || width * rows > kTouchPixels) return;
    const int64_t stride = std::max<int64_t>(width, bmp.Width_In_Bytes);
    std::vector<uint8_t> rowsOut(static_cast<size_t>(stride * rows));
    std::vector<uint8_t> columnsOut(static_cast<size_t>(width * rows));
    bmp.MapToCube(0, 0, 0);
    bmp.GetAllRows(rowsOut.data(), static_cast<int32_t>(stride));
    bmp.GetAllMappedRows(rowsOut.data(), static_cast<int32_t>(stride));
    // Columns and single pixels are byte pixels: 8 bits per pixel (an assertion otherwise).
    if (bmp.Info_Header.biBitCount == 8) {
        bmp.GetAllColumns(columnsOut.data(), static_cast<int32_t>(rows));
        bmp.GetAllMappedColumns(columnsOut.data(), static_cast<int32_t>(rows));
        const int32_t lastRow = static_cast<int32_t>(rows - 1);
        const int32_t lastColumn = static_cast<int32_t>(width - 1);
        volatile uint8_t sink = bmp.GetPixel(lastRow, lastColumn, true) + bmp.GetPixel(0, 0, false) +
                                bmp.GetMappedPixel(lastRow, 0, false) +
                                bmp.GetMappedPixel(0, lastColumn, true);
        static_cast<void>(sink);
    }
    bmp.UsedColors();
    std::ostream nowhere(nullptr);
    bmp.DumpMain(nowhere);
    bmp.DumpPalette(nowhere);
    bmp.DumpData(nowhere);
}

}  // namespace

int RunBmpInput(const uint8_t* data, size_t size) {
    // The file goes when the input has been run, however it ends.
    struct Removed {
        ~Removed() { std::remove(BmpPath().c_str()); }
    } removed;
    std::FILE* f = std::fopen(BmpPath().c_str(), "wb");
    if (f == nullptr) Broken("cannot write " + BmpPath());
    if (size > 0 && std::fwrite(data, 1, size, f) != size) Broken("cannot write " + BmpPath());
    std::fclose(f);
    int read = 0;
    BMP bmp;
    for (uint32_t options : {0u, kReadKeepRle8}) {
        bmp.ReadBMP(BmpPath().c_str(), options);
        if (bmp.Error_Code < 0 || bmp.Error_Code > BMP_NeedsPalette) {
            Broken("ReadBMP set error code " + std::to_string(bmp.Error_Code));
        }
        if (bmp.Error_Code != BMP_NoError) {
            // A failed read leaves an object that can still be dumped.
            const int64_t rows = bmp.Info_Header.biHeight;
            if (int64_t{bmp.Width_In_Bytes} * (rows < 0 ? -rows : rows) <= kTouchPixels) {
                std::ostream nowhere(nullptr);
                bmp.DumpMain(nowhere);
                bmp.DumpData(nowhere);
            }
            continue;
        }
        ++read;
        TouchBitmap(bmp);
    }
    return read;
}

}  // namespace fuzz
