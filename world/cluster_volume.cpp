// SPDX-License-Identifier: MIT
#include "world/cluster_volume.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bmp/bmp.h"
#include "cp/assert.h"

namespace {

enum VolumeAxis : int32_t { AxisU = 0, AxisV = 1, AxisW = 2 };

// kAxisOf[Orientation][k]: the volume axis that the caller's coordinate c(k + 1) runs along.
constexpr VolumeAxis kAxisOf[6][3] = {
    {AxisU, AxisV, AxisW}, {AxisV, AxisU, AxisW}, {AxisU, AxisW, AxisV},
    {AxisV, AxisW, AxisU}, {AxisW, AxisU, AxisV}, {AxisW, AxisV, AxisU},
};

// Orientation and axis numbers come from the program, never from input: a bad one stops the program
// in every build.
void CheckOrientation(int32_t orientation) {
    if (orientation < 0 || orientation > 5) {
        orb::AssertionFailed("Orientation in 0..5", "3d_coord", __LINE__);
    }
}
void CheckAxis(int32_t axis) {
    if (axis < 1 || axis > 3) orb::AssertionFailed("axis 1, 2 or 3", "3d_coord", __LINE__);
}

// value modulo size, in 0 .. size - 1 for negative values too.
uint32_t Wrap(int64_t value, uint32_t size) {
    const int64_t r = value % static_cast<int64_t>(size);
    return static_cast<uint32_t>(r < 0 ? r + size : r);
}

void FreeChain(ClusterSlice* record) {
    while (record) {
        ClusterSlice* next = record->Next;
        delete record;
        record = next;
    }
}

}  // namespace

ClusterVolume::ClusterVolume()
    : VolumeError(0),
      SizeV(0),
      SizeU(0),
      SizeW(0),
      Head(nullptr),
      Tail(nullptr),
      LineBuffer(nullptr),
      Orientation(0),
      Spare{0, 0, 0} {}

ClusterVolume::~ClusterVolume() {
    VolumeError = 0;
    FreeChain(Head);
    Head = Tail = nullptr;
    delete[] LineBuffer;
    LineBuffer = nullptr;
}

ClusterSlice* ClusterVolume::Append(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV,
                                    uint32_t shear) {
    ORB_ASSERT_TEXT("3d_coord", bitmap != nullptr, "AddSlice needs a bitmap");
    if (Tail && last <= Tail->Last) {
        // Replaces the tail record as it stands, without checks; a refused record behind it goes.
        FreeChain(Tail->Next);
        *Tail = ClusterSlice{nullptr, bitmap, last, offsetV, offsetU, shear};
        return Tail;
    }
    ClusterSlice* record = new (std::nothrow) ClusterSlice{nullptr, bitmap, last, offsetV, offsetU, shear};
    if (!record) {
        VolumeError = Volume_NotEnoughRAM;
        return nullptr;
    }
    if (!Tail) {
        FreeChain(Head);  // only a refused first record can be there
        Head = Tail = record;
        return record;
    }
    // A record refused earlier is still linked behind the tail (so that it is freed with the volume);
    // the new one takes its place.
    FreeChain(Tail->Next);
    Tail->Next = record;
    const BMP& tailMap = *Tail->Bitmap;
    if (bitmap->Info_Header.biWidth != tailMap.Info_Header.biWidth ||
        bitmap->Info_Header.biHeight != tailMap.Info_Header.biHeight) {
        VolumeError = Volume_SizeMismatch;
        return record;
    }
    if (bitmap->BMP_Flags != tailMap.BMP_Flags) {
        VolumeError = Volume_TypeMismatch;
        return record;
    }
    Tail = record;
    return record;
}

ClusterSlice* ClusterVolume::AddSlice(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV) {
    return Append(bitmap, last, offsetU, offsetV, 0);
}
ClusterSlice* ClusterVolume::AddSliceShearV(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV) {
    return Append(bitmap, last, offsetU, offsetV, kShearV);
}
ClusterSlice* ClusterVolume::AddSliceShearU(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV) {
    return Append(bitmap, last, offsetU, offsetV, kShearU);
}
ClusterSlice* ClusterVolume::AddSliceShearUV(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV) {
    return Append(bitmap, last, offsetU, offsetV, kShearV | kShearU);
}

void ClusterVolume::PrepareVolume() {
    ORB_ASSERT_TEXT("3d_coord", Tail != nullptr, "PrepareVolume needs at least one slice");
    const BMP& tailMap = *Tail->Bitmap;
    // Every accepted bitmap is read with the tail's sizes: a tail replaced without checks must still
    // match the others, and the byte-per-pixel reads need 8-bit pixels.
    uint32_t rowBytes = 0;
    for (const ClusterSlice* r = Head;; r = r->Next) {
        const BMP& b = *r->Bitmap;
        if (b.Info_Header.biWidth != tailMap.Info_Header.biWidth ||
            b.Info_Header.biHeight != tailMap.Info_Header.biHeight || b.Info_Header.biWidth <= 0 ||
            b.Info_Header.biHeight == 0) {
            VolumeError = Volume_SizeMismatch;
            return;
        }
        if (b.BMP_Flags != tailMap.BMP_Flags || b.Info_Header.biBitCount != 8 || !b.Data ||
            ((b.BMP_Flags & Rle_Kept) && !b.Row_Index) || b.Width_In_Bytes < b.Info_Header.biWidth) {
            VolumeError = Volume_TypeMismatch;
            return;
        }
        rowBytes = std::max(rowBytes, static_cast<uint32_t>(b.Width_In_Bytes));
        if (r == Tail) break;
    }
    if (Tail->Last >= kMaxVolumeSlices) {
        VolumeError = Volume_NotEnoughRAM;
        return;
    }
    const int64_t h = tailMap.Info_Header.biHeight;
    SizeV = static_cast<uint32_t>(h < 0 ? -h : h);
    SizeU = static_cast<uint32_t>(tailMap.Info_Header.biWidth);
    SizeW = Tail->Last + 1;
    // Room for a whole line, its wrapped copy of up to n - 1 voxels, and one stored row for GetRow.
    const size_t bytes = std::max<size_t>(2 * size_t{std::max({SizeV, SizeU, SizeW})}, rowBytes);
    delete[] LineBuffer;
    LineBuffer = new (std::nothrow) uint8_t[bytes];
    if (!LineBuffer) VolumeError = Volume_NotEnoughRAM;
}

const ClusterSlice* ClusterVolume::SliceFor(uint32_t w) const {
    // w < SizeW = Tail->Last + 1, so the walk ends at the tail at the latest.
    const ClusterSlice* r = Head;
    while (r->Last < w) r = r->Next;
    return r;
}

uint32_t ClusterVolume::VolumeSize(int32_t axis) const {
    CheckOrientation(Orientation);
    CheckAxis(axis);
    switch (kAxisOf[Orientation][axis - 1]) {
        case AxisU:
            return SizeU;
        case AxisV:
            return SizeV;
        default:
            return SizeW;
    }
}

VolumeLineResult ClusterVolume::Line(int32_t axis, int64_t c1, int64_t c2, int64_t c3, bool mapped) {
    CheckOrientation(Orientation);
    CheckAxis(axis);
    ORB_ASSERT_TEXT("3d_coord", LineBuffer != nullptr,
                    "line operations need a prepared volume without errors");
    // (u, v, w) in volume axes.
    int64_t at[3];
    const int64_t c[3] = {c1, c2, c3};
    for (int32_t k = 0; k < 3; ++k) at[kAxisOf[Orientation][k]] = c[k];
    const int64_t a = at[AxisU], b = at[AxisV];

    uint32_t n = 0;
    uint32_t t = 0;
    const int32_t lineAxis = kAxisOf[Orientation][axis - 1];
    switch (lineAxis) {
        case AxisU:
        case AxisV: {
            // A line in one slice: a column of its bitmap along v, a row along u.
            const uint32_t slice = Wrap(at[AxisW], SizeW);
            const ClusterSlice& r = *SliceFor(slice);
            const int64_t shearU = (r.Shear & kShearU) ? slice : 0;
            const int64_t shearV = (r.Shear & kShearV) ? slice : 0;
            const int64_t u = a + r.OffsetU + shearU;
            const int64_t v = b + r.OffsetV + shearV;
            if (lineAxis == AxisV) {
                const int32_t x = static_cast<int32_t>(Wrap(u, SizeU));
                n = SizeV;
                t = Wrap(v, SizeV);
                if (mapped) {
                    r.Bitmap->GetMappedColumn(LineBuffer, x, true);
                } else {
                    r.Bitmap->GetColumn(LineBuffer, x, true);
                }
            } else {
                const int32_t y = static_cast<int32_t>(Wrap(v, SizeV));
                n = SizeU;
                t = Wrap(u, SizeU);
                if (mapped) {
                    r.Bitmap->GetMappedRow(LineBuffer, y, true);
                } else {
                    r.Bitmap->GetRow(LineBuffer, y, true);
                }
            }
            break;
        }
        case AxisW: {
            n = SizeW;
            t = Wrap(at[AxisW], SizeW);
            // The shear mode of the whole line is the first record's.
            const uint32_t shear = Head->Shear;
            const ClusterSlice* r = Head;
            auto pixel = [&](int64_t row, int64_t column) {
                const int32_t y = static_cast<int32_t>(Wrap(row, SizeV));
                const int32_t x = static_cast<int32_t>(Wrap(column, SizeU));
                return mapped ? r->Bitmap->GetMappedPixel(y, x, true) : r->Bitmap->GetPixel(y, x, true);
            };
            for (uint32_t i = 0; i < n;) {
                if (shear & kShearV) {
                    LineBuffer[i] = pixel(b + i + r->OffsetV, a + r->OffsetU);
                    ++i;
                } else if (shear & kShearU) {
                    LineBuffer[i] = pixel(b + r->OffsetV, a + i + r->OffsetU);
                    ++i;
                } else {
                    // One pixel for the record's whole range of slices.
                    const uint8_t voxel = pixel(b + r->OffsetV, a + r->OffsetU);
                    const uint32_t end = std::min(r->Last + 1, n);
                    std::memset(LineBuffer + i, voxel, end - i);
                    i = end;
                }
                while (i < n && i > r->Last) r = r->Next;
            }
            break;
        }
    }
    // Byte i of the result is voxel (t + i) modulo n: the first t voxels are repeated after the line.
    if (t > 0) std::memcpy(LineBuffer + n, LineBuffer, t);
    return VolumeLineResult{LineBuffer + t, t, n};
}

VolumeLineResult ClusterVolume::VolumeLine(int32_t axis, int32_t c1, int32_t c2, int32_t c3) {
    return Line(axis, c1, c2, c3, false);
}

VolumeLineResult ClusterVolume::VolumeMappedLine(int32_t axis, int32_t c1, int32_t c2, int32_t c3) {
    return Line(axis, c1, c2, c3, true);
}

uint8_t ClusterVolume::Voxel(int32_t c1, int32_t c2, int32_t c3, bool mapped) {
    CheckOrientation(Orientation);
    ORB_ASSERT_TEXT("3d_coord", LineBuffer != nullptr, "voxel reads need a prepared volume without errors");
    int64_t at[3];
    const int64_t c[3] = {c1, c2, c3};
    for (int32_t k = 0; k < 3; ++k) at[kAxisOf[Orientation][k]] = c[k];
    const ClusterSlice& r = *SliceFor(Wrap(at[AxisW], SizeW));
    const int32_t x = static_cast<int32_t>(Wrap(at[AxisU] + r.OffsetU, SizeU));
    const int32_t y = static_cast<int32_t>(Wrap(at[AxisV] + r.OffsetV, SizeV));
    return mapped ? r.Bitmap->GetMappedPixel(y, x, true) : r.Bitmap->GetPixel(y, x, true);
}

uint8_t ClusterVolume::VolumeVoxel(int32_t c1, int32_t c2, int32_t c3) {
    return Voxel(c1, c2, c3, false);
}

uint8_t ClusterVolume::VolumeMappedVoxel(int32_t c1, int32_t c2, int32_t c3) {
    return Voxel(c1, c2, c3, true);
}

void ClusterVolume::Plane(int32_t fixedAxis, uint8_t* dest, int32_t pitch, int32_t c1, int32_t c2, int32_t c3,
                          bool mapped) {
    CheckAxis(fixedAxis);
    // Across c1: lines along c2, one per c3. Across c2 or c3: lines along c1, one per c3 or c2.
    const int32_t lineAxis = fixedAxis == 1 ? 2 : 1;
    const int32_t rowsAxis = fixedAxis == 3 ? 2 : 3;
    const uint32_t lines = VolumeSize(rowsAxis);
    const uint32_t length = VolumeSize(lineAxis);
    int64_t c[3] = {c1, c2, c3};
    const int64_t start = c[rowsAxis - 1];
    // The line of the start coordinate goes into the image's last row, the following ones above it.
    uint8_t* row = dest + static_cast<ptrdiff_t>(pitch) * lines;
    for (uint32_t j = 0; j < lines; ++j) {
        row -= pitch;
        c[rowsAxis - 1] = start + j;
        const VolumeLineResult line = Line(lineAxis, c[0], c[1], c[2], mapped);
        std::memcpy(row, line.Voxels, length);
    }
}

void ClusterVolume::VolumePlane(int32_t fixedAxis, uint8_t* dest, int32_t pitch, int32_t c1, int32_t c2,
                                int32_t c3) {
    Plane(fixedAxis, dest, pitch, c1, c2, c3, false);
}

void ClusterVolume::VolumeMappedPlane(int32_t fixedAxis, uint8_t* dest, int32_t pitch, int32_t c1, int32_t c2,
                                      int32_t c3) {
    Plane(fixedAxis, dest, pitch, c1, c2, c3, true);
}

const char* ClusterVolume::VolumeErrorName(uint32_t code) {
    switch (code) {
        case Volume_NoError:
            return "No Error";
        case Volume_NotEnoughRAM:
            return "Not Enough RAM";
        case Volume_NotInOrder:
            return "3D Clusters must be in Order";
        case Volume_SizeMismatch:
            return "Clusters must have the same dimensions";
        case Volume_TypeMismatch:
            return "Cluster bitmap must be the same type";
        default:
            return "Unknown Error";
    }
}
