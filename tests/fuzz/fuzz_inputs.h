// SPDX-License-Identifier: MIT
// The work of the fuzz targets, one call per input, shared by the libFuzzer programs (build-fuzz,
// scripts/fuzz.sh) and by the regression test that replays the committed corpora and crash inputs in
// the ordinary build.
//
// Each call treats its bytes as outside input and must return normally whatever they hold: refusals
// are the expected outcome of most inputs. A broken promise of the code under test (a world that loads
// but fails its own check, an error code that its interface does not allow) aborts, so that the
// fuzzer reports it like a crash; reads and writes outside the data are the sanitizers' to catch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// What became of a world input.
enum class WorldOutcome { Refused, Loaded };

// Loads the bytes as a world file (r3D::Load from a stream) into the renderer object. When the world
// loads, checks that it passes CheckTables, walks every cluster of every stored row through the views
// and the dumps, and draws one frame with RenderFrame: view 3, the camera taken from the bytes behind
// the tables (x, y, z as 16-bit little-endian whole units, a heading code, a signed turn) when there
// are at least seven of them, else the start camera. The frame must paint every pixel of the view.
WorldOutcome RunWorldInput(const uint8_t* data, size_t size);

// Writes the bytes to a file of this process and reads it with ReadBMP twice, decoding and keeping
// RLE8 data. After each successful read of a picture of at most 1 << 16 pixels every row, column and
// pixel is fetched raw and mapped, the colours are counted and the dumps are written (to nowhere).
// Returns how many of the two reads succeeded.
int RunBmpInput(const uint8_t* data, size_t size);

}  // namespace fuzz
