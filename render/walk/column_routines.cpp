// SPDX-License-Identifier: MIT
// The table of the 40 column routine entries: each index of camera/column_routine_id.h maps to the
// entry of its body (signs, slope class) for its dominant axis.
#include <array>
#include <utility>

#include "render/render_frame.h"
#include "render/walk/column_walk.h"

namespace {

template <size_t Index>
void Entry() {
    constexpr ColumnRoutineId id = ColumnRoutineFromIndex(static_cast<uint32_t>(Index));
    orb::render::walk::ColumnEntry<id.Dom, id.SD, id.SN, id.SlopeClass>();
}

template <size_t... I>
constexpr std::array<ColumnRoutine, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
    return {&Entry<I>...};
}

}  // namespace

const std::array<ColumnRoutine, kColumnRoutineCount> ColumnRoutines =
    MakeTable(std::make_index_sequence<kColumnRoutineCount>{});
