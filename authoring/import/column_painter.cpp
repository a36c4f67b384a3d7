// SPDX-License-Identifier: MIT
#include "authoring/import/column_painter.h"

namespace orb::authoring {

// Paints runs of solid heights into grid cells through two lookups. Runs gives equal lists one id,
// an index into RunLists, so Apply must be given an id from Runs. Apply edits spans once per pair
// of cell profile and id.
uint32_t ColumnPainter::Runs(const std::vector<compile::Span>& runs) {
    std::vector<uint64_t> key;
    key.reserve(runs.size());
    // The fields of a span do not overlap: bottom 0, top 300, block 5 packs to 300 * 256 + 5 =
    // 76805.
    for (const compile::Span& s : runs)
        key.push_back(uint64_t{s.Bottom} << 24 | uint64_t{s.Top} << 8 | s.Block);
    auto [it, added] = RunIds.emplace(std::move(key), static_cast<uint32_t>(RunLists.size()));
    if (added) RunLists.push_back(runs);
    return it->second;
}

bool ColumnPainter::Apply(int32_t x, int32_t y, uint32_t runs) {
    if (x < 0 || y < 0 || x >= Grid.Size() || y >= Grid.Size()) return false;
    const uint32_t before = Grid.Cell(x, y);
    const uint64_t key = uint64_t{before} << 32 | runs;
    auto it = Applied.find(key);
    if (it == Applied.end()) {
        compile::ColumnProfile profile = Grid.Table().Get(before);
        for (const compile::Span& s : RunLists[runs])
            profile.Spans = compile::EditSpans(profile.Spans, s.Bottom, s.Top, s.Block);
        it = Applied.emplace(key, Grid.Table().Intern(profile)).first;
    }
    Grid.SetCell(x, y, it->second);
    return true;
}

}  // namespace orb::authoring
