// SPDX-License-Identifier: MIT
// r3D: the world object (source module "3d_coord").
//
// The world stands on a grid of SizeX x SizeY unit cells (2048 x 2048 for every loadable world). Every
// line of cells is a row: an x-row has one x and runs along y, a y-row has one y and runs along x.
// Rows are cut into clusters of cells that share one vertical profile: the wall at the cluster's first
// edge (wall runs, each solid with a pattern or open) and the horizontal surfaces spanning its cells.
// The world is stored at scales 0..MaxScale, scale d having every dimension divided by 2^d.
//
// Everything lives in four vector stores whose top levels are the static arrays and renderer views of
// world/world_views.h; row slots and bases are in world/row_slot.h. Failures are WorldError
// (world/world_error.h) or orb::DVectError from the store.
//
// Life of a world:
//   construct (tables empty, top arrays zero) -> Load (a world file: every table packed, checked)
//       -> drawn -> destroyed;
//   construct -> set SizeX/SizeY/MaxScale -> build (the Begin/Add/End operations below, then
//       ComputeHRefs) -> Save (a world file), or ConvertPatterns and draw it directly -> destroyed.
// Only one r3D exists at a time, because the top arrays are process-wide; a program may construct and
// destroy any number of them one after the other.
//
// The renderer object (class Orb, camera/) derives from r3D and adds the camera and the per-column
// state behind these fields. Its own Load calls r3D::Load and then places the camera.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "cp/dynvect/dvect.h"
#include "world/row_slot.h"
#include "world/world_error.h"
#include "world/world_prefixes.h"
#include "world/world_views.h"

// Stream tags of the four tables (the tag of each table's deepest level; the level above adds 1).
inline constexpr uint32_t kPatternsID = 6632701;
inline constexpr uint32_t kZStartsID = 7831034;
inline constexpr uint32_t kHStartsID = 14546243;
inline constexpr uint32_t kHRefsID = 4476925;
inline constexpr int32_t kPatternsLevels = 4;  // top, rows, pattern lists, patterns
inline constexpr int32_t kZStartsLevels = 3;   // top, rows, z lists
inline constexpr int32_t kHStartsLevels = 2;   // top, rows of 32-bit starts
inline constexpr int32_t kHRefsLevels = 2;     // top, rows of 16-bit cluster indices

// The world file header: 16 bytes, little-endian, followed by the four tables in the vector store's
// stream format (Patterns, ZStarts, HStarts, HRefs).
inline constexpr uint32_t kWorldMagic = 0x00075C17;  // 482327
inline constexpr int32_t kWorldSize = 2048;          // SizeX and SizeY of every loadable world
inline constexpr int32_t kWorldMaxScale = 10;        // the coarsest scale the world compilers build
// The highest MaxScale a loadable world may have: the last scale of the row-slot layout (one row per
// orientation).
inline constexpr int32_t kLoadableMaxScale = kMaxScales - 1;
struct WorldFileHeader {
    uint32_t Magic;    // kWorldMagic
    int32_t SizeX;     // must be 2048
    int32_t SizeY;     // must equal SizeX
    int32_t MaxScale;  // scales 0..MaxScale are stored
};
static_assert(sizeof(WorldFileHeader) == 16);
static_assert(offsetof(WorldFileHeader, MaxScale) == 12);

// Longest pattern, in texels: its mask must fit the one byte before its first texel.
inline constexpr int32_t kMaxPatternLen = 256;

// Claims the process-wide top arrays for the lifetime of one world: constructed before the tables,
// released after them, even when a table's construction throws. Asserts that no other world exists.
class WorldClaim {
  protected:
    WorldClaim();
    ~WorldClaim();
};

class r3D : private WorldClaim {
  public:
    // Creates the four tables (Patterns, ZStarts, HStarts, HRefs) over the static top arrays, which are
    // cleared: a new world starts empty. Asserts that no other r3D exists.
    r3D();
    // Destroys the tables in reverse order and clears the top arrays, so that no stale reference
    // outlives the blocks it named.
    ~r3D();
    r3D(const r3D&) = delete;
    r3D& operator=(const r3D&) = delete;

    // ---------------------------------------------------------------- fields, in this order
    orb::DVect Patterns;       // ID 6632701, 4 levels, top PatternsTop
    orb::DVectWords ZStarts;   // ID 7831034, 3 levels, top ZStartsTop
    orb::DVectDWords HStarts;  // ID 14546243, 2 levels, top HStartsTop
    orb::DVectWords HRefs;     // ID 4476925, 2 levels, top HRefsTop
    int32_t SizeX = 0;     // x-rows at scale 0 (positions along a y-row); set by Load or the builder's caller
    int32_t SizeY = 0;     // y-rows at scale 0 (positions along an x-row)
    int32_t MaxScale = 0;  // highest scale stored
    // Builder cursor (written by BeginScale/BeginRefScale/BeginRow/BeginCluster/AddWallRun...).
    int32_t ScaleNumber = 0;     // scale d being built
    int32_t ScaleBase = 0;       // 4096 - (4096 >> d)
    int32_t ScaleRows = 2048;    // 2048 >> d
    int32_t OwnBase = 0;         // 0 for x-rows, 4096 for y-rows
    int32_t CrossBase = 4096;    // 4096 for x-rows, 0 for y-rows
    int32_t CurRow = -1;         // slot chosen by BeginRow, or -1
    int32_t CurRowClusters = 0;  // clusters of the row that stood in CurRow when the row was begun
    int32_t WallOpen = 0;        // 1 from BeginCluster until a wall run with non-null texels is added

    // ---------------------------------------------------------------- loading and writing
    // Reads a world file, `name` as ProgramFilePath resolves it. Prints "### Restoring 3D structure
    // from: <name>" to standard output first.
    // WorldError 10 (cannot open), 11 (header shorter than 16 bytes), 13 (wrong magic, or tables that
    // break the world's invariants: see CheckTables; the error's Detail() says what is wrong where),
    // 5 (SizeX not 2048 or SizeY not SizeX; the sizes are stored before the check); DVectError 16,
    // 13, 6, 1 from the tables, whose Detail() names the table, the level, the record's position in
    // the file and what is wrong ("HRefs, level 1 (tag 4476925), record at byte 11559650: ..."). A failure
    // while reading the tables, or tables that fail CheckTables, leave the levels read so far in place but
    // clear the top arrays, so that nothing walks unchecked data. After a successful load the slots of scales
    // above MaxScale (which no checked row leads to) are empty whatever the file put there. Call it on a
    // freshly constructed r3D. (The renderer object's Load calls this, then places its camera.)
    void Load(const char* name);
    // The same from an open binary stream (the world file's bytes from its header on), without the
    // message: codes 11, 13, 5 and the DVectErrors as above.
    void Load(std::istream& in);
    // Empties the world as it was constructed (top arrays zero, every table's blocks freed), so that
    // another world can be loaded into it: the renderer object keeps its camera and view meanwhile.
    void Unload();

    // Checks the loaded (packed) tables against every invariant the renderer relies on to stay inside
    // its data: MaxScale 0..10; rows in all four tables at every slot of scales 0..MaxScale in both
    // orientations; HStarts rising from the row's first to its last position, which gives the row's
    // cluster count n; Ver rows of n and Flat rows of n - 1 entries; every list inside its level's
    // block; z lists 0-first, rising, below 0x7FFF and terminated; one pattern per run and surface;
    // border clusters walled by one solid run from 0; flat patterns present; pattern masks 2^k - 1
    // with their texels inside the patterns block; HRefs naming the neighbour row's cluster by the
    // rule. Returns "" when the world is sound, else a description of the first defect found:
    //   "<table>/<view>, slot <s> (<x-row|y-row> <r> at scale <d>)[, cluster <k>][, run|surface <i>]:
    //    <what is wrong>", or "world header: ..." for MaxScale.
    std::string CheckTables() const;

    // Writes the built world (editable tables, patterns not converted) as a world file: the header,
    // then the four tables, the patterns level with a one-byte mask prefix (Prefix_1 | Prefix_Coded,
    // LenToMask), the deepest levels of ZStarts, HStarts and HRefs with length prefixes of the widths
    // given (none by default, which keeps their elements on word boundaries). WorldError 9 when the
    // file cannot be created, 12 when the header or the final flush fails; DVectError 14, 15, 2, 17
    // from the tables. Writing consumes the reference counts: the tables are not edited afterwards.
    void Save(const char* name, const WorldPrefixes& prefixes = {});
    void Save(std::ostream& os, const WorldPrefixes& prefixes = {});

    // Gives every pattern of a Patterns table built in memory its mask: the byte before its first
    // texel (the top byte of the length word) becomes length - 1. Prints "\t*** Converted <n>
    // patterns\n". WorldError 2 (length 0), 3 (above 256), 4 (not a power of two); the patterns before
    // the failing one keep their masks. A converted table is only drawn, never edited or written.
    static void ConvertPatterns(orb::DVect& patterns);

    // ---------------------------------------------------------------- row accessors
    // Rows whose slot is CurRow (set by BeginRow), cluster k; valid on tables built in memory.
    int32_t WallRunCount(int32_t k) const;      // runs of VerZStarts[CurRow][k], -1 when the list is null
    int32_t FlatSurfaceCount(int32_t k) const;  // surfaces of FlatZStarts[CurRow][k], -1 when null
    int32_t ClusterStart(int32_t k) const;      // HStarts[CurRow][k] - CrossBase - ScaleBase
    uint32_t RawClusterStart(int32_t k) const;  // HStarts[CurRow][k]
    Heights WallZList(int32_t k) const;
    Heights FlatZList(int32_t k) const;
    const uint32_t* WallPatternList(int32_t k) const;
    const uint32_t* FlatPatternList(int32_t k) const;

    // Clusters in row slot s: 0 for an empty slot. Editable tables count by the row's length word,
    // loaded ones by the border invariant (the row ends with the start value of position 2047 >> d).
    int32_t RowClusterCount(int32_t s) const;

    // ---------------------------------------------------------------- builder
    // Order for one orientation and scale: BeginScale; per row BeginRow, then clusters (CopyCluster,
    // or BeginCluster, AddWallRun..., EndHeights, BeginFlats, AddFlatSurface..., EndHeights,
    // EndCluster), EndRow, PlaceRow...; CheckScaleDone. Heights z are 0..32766: the first of a list is
    // 0, each further one above the last (assertions). Patterns are 1..256 texels, a power of two.
    void BeginScale(int32_t orientation, int32_t scale);  // orientation 0: x-rows, other: y-rows
    void BeginRow(int32_t r);                             // row r at the scale, or -1: not stored
    void BeginCluster();
    // A wall run from height z with the given texels (nullptr or length 0: open). Merges with the
    // previous run when the reduced pattern equals it. Texels that are not null, even of length 0,
    // clear WallOpen: the cluster keeps the wall lists given and is never absorbed.
    void AddWallRun(int32_t z, const uint8_t* bytes, int32_t length);
    void AddWallRunRef(int32_t z, uint32_t pattern);  // an existing pattern of Patterns, 0: open
    void EndHeights();
    void BeginFlats();
    void AddFlatSurface(int32_t z, const uint8_t* bytes, int32_t length);  // length >= 1
    void AddFlatSurfaceRef(int32_t z, uint32_t pattern);                   // pattern != 0
    // Files the cluster starting at position `start` (along the row, at the scale); a cluster with an
    // open first edge whose flats equal its predecessor's is absorbed into it.
    void EndCluster(int32_t start);
    void CopyCluster(int32_t k);  // cluster k of the row that stood in CurRow, unchanged
    void EndRow();                // stores the row in slot CurRow (if >= 0)
    void PlaceRow(int32_t r);     // stores the last finished row also as row r
    void CheckScaleDone();        // DVectError 7 unless the three cursors are at the top

    void BeginRefScale(int32_t orientation, int32_t scale);
    void BeginRefRow();
    void AddClusterRef(uint16_t cluster);
    void EndRefRowUp(int32_t r);
    void EndRefRowDown(int32_t r);
    void CheckRefScaleDone();

    // Halves a pattern while its halves are equal: length is in/out. WorldError 4 for an odd length
    // above 1 met on the way. A null pattern or a length of 0 or 1 is left alone.
    static void ReducePattern(const uint8_t* bytes, int32_t& length);

    // Builds every scale 0..MaxScale of one orientation as a test grid of period gridSize (at most
    // 128, assertion): every row two clusters, walls wA/wB, floors fA/fB. Needs SizeX, SizeY and
    // MaxScale set. Writes no HRefs.
    void BuildGridWorld(int32_t orientation, int32_t gridSize, uint8_t floorA, uint8_t floorB, uint8_t wallA,
                        uint8_t wallB);

    // Fills HRefs for every filled row of scales 0..MaxScale in both orientations of a world built in
    // memory: HRefsUp[s][k] = the largest j with HStarts[s+1][j] <= HStarts[s][k], HRefsDown the same
    // with row s-1. The last row of a scale gets an Up row and the first a Down row of zeros, which
    // no ray reads.
    void ComputeHRefs();

    // ---------------------------------------------------------------- dumps
    // Diagnostic printers to standard output (or the stream given). Slots s are row slots, k cluster
    // indices. An argument outside the world (an empty slot, a cluster past the row's end, an index
    // past a z list's terminator) throws WorldError 7 for a slot, 8 for a cluster or index, before
    // anything is printed.
    void DumpZStart(int32_t s, int32_t k, int32_t i) const;
    void DumpZStart(int32_t s, int32_t k, int32_t i, std::ostream& os) const;
    void DumpHStart(int32_t s, int32_t k) const;
    void DumpHStart(int32_t s, int32_t k, std::ostream& os) const;
    void DumpHRef(int32_t s, int32_t k) const;
    void DumpHRef(int32_t s, int32_t k, std::ostream& os) const;
    // Everything of cluster k of row s; k must not be the row's last cluster.
    void DumpCluster(int32_t s, int32_t k) const;
    void DumpCluster(int32_t s, int32_t k, std::ostream& os) const;
    // A ray's position: DumpCluster(ndoCoord, domCluster), then DumpCluster(domCoord, ndoCluster).
    void DumpPosition(int32_t domCoord, int32_t domCluster, int32_t ndoCoord, int32_t ndoCluster) const;
    void DumpPosition(int32_t domCoord, int32_t domCluster, int32_t ndoCoord, int32_t ndoCluster,
                      std::ostream& os) const;

  private:
    // Load's steps, the large records read through `file` when it has a descriptor.
    void LoadFrom(std::istream& in, const orb::ParallelReads& file);
    void ClearTopArrays();
    // Points the builder cursor at `scale` of an orientation (0: x-rows): number, base, rows, bases.
    void SetScaleCursor(int32_t orientation, int32_t scale);
    bool Packed() const;  // the tables were read from a file
    void CheckClusterArgs(int32_t s, int32_t k) const;
    void HeightCheck(int32_t z) const;
    void SetRowRefs(int32_t slot);
};
