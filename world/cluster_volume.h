// SPDX-License-Identifier: MIT
// ClusterVolume: a block of voxels made from a stack of 8-bit bitmaps (source module "3d_coord").
//
// Every bitmap is a cut through the block; one bitmap may stand for several consecutive cuts. Volume
// axes: U along a bitmap row (its columns, left to right), V along a bitmap column (its rows counted from
// the bottom row), W across the stack (slice index). Every coordinate is taken modulo the size of its
// axis (negative ones too), so the volume repeats in all three directions.
//
// The caller's coordinates c1, c2, c3 map onto U, V, W by Orientation:
//
//     Orientation   c1  c2  c3
//          0         U   V   W
//          1         V   U   W
//          2         U   W   V
//          3         V   W   U
//          4         W   U   V
//          5         W   V   U
//
// Order of use: construct; AddSlice (or a shear variant) once per bitmap, in rising Last; check
// VolumeError; PrepareVolume; check VolumeError; set Orientation; then any number of line, voxel and
// plane calls. A volume with an error is only destroyed. Voxels are the bitmaps' palette indices, or in
// the mapped forms the colour-cube index each palette entry carries in its fourth byte (BMP::MapToCube).
// Bitmaps are not owned and must outlive the volume's use of them.
#pragma once

#include <cstdint>

class BMP;

// One range of slices taken from one bitmap; owned by the volume, linked in slice order.
struct ClusterSlice {
    ClusterSlice* Next;  // following record or null
    BMP* Bitmap;         // the bitmap of these slices (not owned)
    uint32_t Last;       // last slice index covered; the first is the previous record's Last + 1 (0 first)
    int32_t OffsetV;     // added to every V coordinate read from this bitmap
    int32_t OffsetU;     // added to every U coordinate read from this bitmap
    uint32_t Shear;      // bit 0 (kShearV): V shifted by the slice index; bit 1 (kShearU): U likewise
};

inline constexpr uint32_t kShearV = 1;
inline constexpr uint32_t kShearU = 2;

// VolumeError codes (texts: VolumeErrorName).
enum VolumeErrorCode : uint32_t {
    Volume_NoError = 0,
    Volume_NotEnoughRAM = 1,  // AddSlice, PrepareVolume (also: more than kMaxVolumeSlices slices)
    Volume_NotInOrder = 2,    // never set
    Volume_SizeMismatch = 3,  // a bitmap's width, height or row order differs from the others
    Volume_TypeMismatch = 4,  // a bitmap's flags differ, or it is not 8 bits per pixel with pixel data
};

inline constexpr uint32_t kMaxVolumeSlices = 1u << 24;  // largest SizeW that PrepareVolume accepts

// A line of voxels handed out by VolumeLine / VolumeMappedLine: Voxels[i] is the voxel at the line's
// start + i. Rotation is the rotation applied to the bitmap line: the start plus the record's offset
// (and shear) along that axis, modulo Length; along W it is the start modulo SizeW. Valid until the
// next line operation.
struct VolumeLineResult {
    const uint8_t* Voxels;
    uint32_t Rotation;
    uint32_t Length;
};

class ClusterVolume {
  public:
    ClusterVolume();
    ~ClusterVolume();
    ClusterVolume(const ClusterVolume&) = delete;
    ClusterVolume& operator=(const ClusterVolume&) = delete;

    // Appends a record for slices (previous Last + 1) .. last taken from `bitmap`, or, when last is not
    // above the tail's Last, overwrites the tail record. Returns the record, or null when out of memory
    // (VolumeError 1). A bitmap whose width, |height| or row order differs from the tail's sets error 3,
    // one whose BMP_Flags differ error 4; the record is kept but not accepted.
    ClusterSlice* AddSlice(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV);
    ClusterSlice* AddSliceShearV(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV);
    ClusterSlice* AddSliceShearU(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV);
    ClusterSlice* AddSliceShearUV(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV);

    // Sets SizeU, SizeV, SizeW from the tail and allocates LineBuffer. Checks that every accepted bitmap
    // has the tail's size (error 3) and is an 8-bit bitmap with pixels and the tail's flags (error 4).
    // Needs at least one slice.
    void PrepareVolume();

    // Line of voxels along the caller's axis (1, 2 or 3) through (c1, c2, c3), starting at that axis's
    // coordinate; Length is the size of that axis. Raw palette indices or mapped values.
    VolumeLineResult VolumeLine(int32_t axis, int32_t c1, int32_t c2, int32_t c3);
    VolumeLineResult VolumeMappedLine(int32_t axis, int32_t c1, int32_t c2, int32_t c3);

    // One voxel (the shear bits do not apply to single voxels).
    uint8_t VolumeVoxel(int32_t c1, int32_t c2, int32_t c3);
    uint8_t VolumeMappedVoxel(int32_t c1, int32_t c2, int32_t c3);

    // Size of the volume axis that the caller's axis (1, 2 or 3) maps to.
    uint32_t VolumeSize(int32_t axis) const;

    // Writes a plane into an image whose rows are `pitch` bytes apart: one line per value of the rows
    // axis from its start, the line of the start coordinate in the image's last row (dest + pitch *
    // (lines - 1)), the following lines in the rows above it. fixedAxis 1: lines along c2, one per c3;
    // 2: lines along c1, one per c3; 3: lines along c1, one per c2. (c1, c2, c3) give the fixed
    // coordinate and the starts of the other two axes.
    void VolumePlane(int32_t fixedAxis, uint8_t* dest, int32_t pitch, int32_t c1, int32_t c2, int32_t c3);
    void VolumeMappedPlane(int32_t fixedAxis, uint8_t* dest, int32_t pitch, int32_t c1, int32_t c2,
                           int32_t c3);

    static const char* VolumeErrorName(uint32_t code);

    uint32_t VolumeError;  // 0 or the code of the last failure
    uint32_t SizeV;        // |biHeight| of the bitmaps (set by PrepareVolume)
    uint32_t SizeU;        // biWidth of the bitmaps (set by PrepareVolume)
    uint32_t SizeW;        // number of slices, the tail's Last + 1 (set by PrepareVolume)
    ClusterSlice* Head;    // first slice record
    ClusterSlice* Tail;    // last accepted slice record
    uint8_t* LineBuffer;   // 2 * max(SizeV, SizeU, SizeW) bytes, at least one stored bitmap row; owned
    int32_t Orientation;   // 0..5, set by the caller (table above); default 0
    int32_t Spare[3];      // 0, unused

  private:
    ClusterSlice* Append(BMP* bitmap, uint32_t last, int32_t offsetU, int32_t offsetV, uint32_t shear);
    VolumeLineResult Line(int32_t axis, int64_t c1, int64_t c2, int64_t c3, bool mapped);
    uint8_t Voxel(int32_t c1, int32_t c2, int32_t c3, bool mapped);
    void Plane(int32_t fixedAxis, uint8_t* dest, int32_t pitch, int32_t c1, int32_t c2, int32_t c3,
               bool mapped);
    const ClusterSlice* SliceFor(uint32_t w) const;
};
