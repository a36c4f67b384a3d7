#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs orb-bmp on the fixtures: every command, its output files and its failures.
# Usage: orb_bmp_tool_test.sh ORB_BMP FIXTURES_DIR
set -u
tool=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS PATTERN COMMAND...: runs the tool, checks its exit status and that its output matches.
expect() {
    local status=$1 pattern=$2
    shift 2
    local out rc
    out=$("$tool" "$@" 2>&1)
    rc=$?
    [ "$rc" -eq "$status" ] || fail "orb-bmp $* exited with $rc, expected $status"
    grep -qE -- "$pattern" <<<"$out" || fail "orb-bmp $* printed no line matching '$pattern':"$'\n'"$out"
}

expect 0 "^	Info_Header.biWidth            = 9$" info "$fixtures/bit8_9x7.bmp"
expect 0 "^	   1\. 6B:15: A  0$" info "$fixtures/bit8_9x7.bmp"
expect 0 "^	    6\.   1  0  1  5" pixels "$fixtures/rle8_9x7.bmp" --keep-rle
expect 0 "^  E 3B  A 1E 2C 1A 28 3E  B  0  0  0$" pixels "$fixtures/bit8_9x7.bmp"

expect 0 "^orb-bmp: wrote .*/rle\.bmp \(37 x 6, 8 bits per pixel, RLE8\)$" convert "$fixtures/bit8_37x6.bmp" "$work/rle.bmp" --rle
expect 0 "Info_Header.biCompression      = 1$" info "$work/rle.bmp"
expect 0 "^orb-bmp: wrote .*/plain\.bmp \(37 x 6, 8 bits per pixel, uncompressed\)$" convert "$work/rle.bmp" "$work/plain.bmp"
cmp -s <(tail -c +55 "$work/plain.bmp") <(tail -c +55 "$fixtures/bit8_37x6.bmp") ||
    fail "convert to RLE8 and back changed the palette or the pixels"

expect 0 "^orb-bmp: wrote .*/half\.bmp \(19 x 3, 8 bits per pixel, uncompressed\)$" half "$fixtures/bit8_37x6.bmp" "$work/half.bmp" --shift-x
expect 0 "Info_Header.biWidth            = 19$" info "$work/half.bmp"
expect 0 "Info_Header.biHeight           = 3$" info "$work/half.bmp"

expect 0 "^orb-bmp: wrote .*/four\.bmp \(9 x 7, 8 bits per pixel, uncompressed\)$" colors "$fixtures/bit8_9x7.bmp" 4 "$work/four.bmp"
distinct=$("$tool" pixels "$work/four.bmp" | tr -s ' \t' '\n\n' | grep -v '^$' | sort -u | wc -l)
# Four colours, plus the 0 of the alignment bytes (palette entry 0 is not among the pixels here).
[ "$distinct" -le 5 ] || fail "colors 4 left $distinct distinct pixel values"

expect 1 "orb-bmp: .*rgb_5x3.ppm: This is not BMP File$" info "$fixtures/rgb_5x3.ppm"
expect 1 "orb-bmp: .*missing.bmp: cannot open the BMP file: No such file or directory$" pixels "$work/missing.bmp"
expect 1 "Unimplemented Bitmap Case$" half "$fixtures/bit8_9x7_topdown.bmp" "$work/x.bmp"
expect 1 "8 Bits Per Pixel Required$" convert "$fixtures/bit4_7x6.bmp" "$work/x.bmp" --rle
expect 1 "x.bmp: Cannot Open File: No such file or directory$" convert "$fixtures/bit8_9x7.bmp" "$work/no/dir/x.bmp"
expect 2 "^orb-bmp: .*frobnicate" frobnicate
expect 2 "^orb-bmp: .*command is needed"
expect 2 "^orb-bmp: .*--fast" convert a b --fast
expect 2 "^orb-bmp: N: .*many" colors "$fixtures/bit8_9x7.bmp" many "$work/x.bmp"
expect 2 "^orb-bmp: N: .*257" colors "$fixtures/bit8_9x7.bmp" 257 "$work/x.bmp"
# No colour at all is no picture: N starts at 1.
expect 2 "^orb-bmp: N: takes a whole number from 1 to 256, not '0' \(see orb-bmp --help\)$" colors "$fixtures/bit8_9x7.bmp" 0 "$work/x.bmp"
expect 2 "^orb-bmp: OUT is required" convert "$fixtures/bit8_9x7.bmp"
expect 0 "^  half " --help
expect 0 "^Usage: orb-bmp half \[OPTIONS\] IN OUT" half --help

[ "$failures" -eq 0 ] && echo "orb-bmp: all checks passed"
exit $((failures > 0))
