// SPDX-License-Identifier: MIT
// The camera of the renderer object: start values, position, direction, moving, raising and turning.
#include <algorithm>
#include <cstdlib>

#include "camera/orb.h"

namespace {

// One whole unit, the low margin of every coordinate; the high margin is two units.
constexpr int32_t kUnit = 1 << Orb_Position_Shift;

// -1 for v < 0, +1 otherwise.
constexpr int64_t SignOf(int64_t v) {
    return v < 0 ? -1 : 1;
}

}  // namespace

void Orb::Load(const char* name) {
    r3D::Load(name);
    PlaceCamera();
}

void Orb::PlaceCamera() {
    World_Extent = SizeX << Orb_Position_Shift;
    xOrg = (SizeX << Orb_Position_Shift) / 2;
    yOrg = (SizeY << Orb_Position_Shift) / 8;
    zOrg = 0x8000;
    xAng = 0;
    yAng = kFullDirection;
    zAng = 0;
}

int32_t Orb::ClampCoordinate(int64_t v) const {
    if (v < kUnit) return kUnit;
    const int64_t high = static_cast<int64_t>(World_Extent) - 2 * kUnit;
    if (v > high) return static_cast<int32_t>(high);
    return static_cast<int32_t>(v);
}

void Orb::SetPosition(int32_t x, int32_t y, int32_t z) {
    xOrg = ClampCoordinate(x);
    yOrg = ClampCoordinate(y);
    zOrg = ClampCoordinate(z);
}

void Orb::Place(int32_t x, int32_t y, int32_t z, int32_t heading) {
    const int64_t unit = kUnit;
    xOrg = ClampCoordinate(x * unit);
    yOrg = ClampCoordinate(y * unit);
    zOrg = ClampCoordinate(z * unit);
    if (heading == 0) heading = Heading_PlusY;
    xAng = 0;
    yAng = 0;
    zAng = 0;
    // Tested in this order, a later bit overriding an earlier one.
    if (heading & Heading_PlusX) xAng = kFullDirection;
    if (heading & Heading_MinusX) xAng = -kFullDirection;
    if (heading & Heading_PlusY) yAng = kFullDirection;
    if (heading & Heading_MinusY) yAng = -kFullDirection;
}

void Orb::SetDirection(int32_t x, int32_t y, int32_t z) {
    xAng = x;
    yAng = y;
    zAng = z;
    UpdateRays();
}

void Orb::Move(int32_t a) {
    // A direction component of full length (0x100000 = 256 * 4096) moves 256 * a, i.e. a whole units.
    constexpr int64_t kDirectionPerPositionStep = kFullDirection >> Orb_Position_Shift;  // 4096
    const int64_t z = zOrg + static_cast<int64_t>(zAng) * a / kDirectionPerPositionStep;
    const int64_t y = yOrg + static_cast<int64_t>(yAng) * a / kDirectionPerPositionStep;
    const int64_t x = xOrg + static_cast<int64_t>(xAng) * a / kDirectionPerPositionStep;
    xOrg = ClampCoordinate(x);
    yOrg = ClampCoordinate(y);
    zOrg = ClampCoordinate(z);
}

void Orb::Raise(int32_t a) {
    xOrg = ClampCoordinate(xOrg);
    yOrg = ClampCoordinate(yOrg);
    zOrg = ClampCoordinate(zOrg + static_cast<int64_t>(a) * kUnit);
}

void Orb::Turn(int32_t a) {
    // 90 units of a are an eighth of a turn. Above 90 counts as 90. Below -90 the amount is turned as
    // given: the result stays on the square while the walk passes at most one corner, going at most the
    // side's length 2D past it (D = the half-side). A longer walk, possible only below -180, stops at the
    // second corner (e is held at 2D).
    if (a > 90) a = 90;
    // The products are exact in 64 bits; for the program's directions (components up to 0x100000) and
    // amounts they equal the 32-bit products. Divisions truncate towards zero.
    int64_t x = xAng;
    int64_t y = yAng;
    if (std::llabs(y) < std::llabs(x)) {
        // x dominant: the minor component y walks along the side x = +-D.
        y += x * a / 90;
        const int64_t d = std::llabs(x);
        const int64_t e = std::min<int64_t>(std::llabs(y) - d, 2 * d);
        if (e > 0) {  // passed the corner: the rest of the walk continues along the next side
            y = SignOf(y) * d;
            x = SignOf(x) * (d - e);
        }
    } else {
        // y dominant (ties included): x walks along the side y = +-D.
        x -= y * a / 90;
        const int64_t d = std::llabs(y);
        const int64_t e = std::min<int64_t>(std::llabs(x) - d, 2 * d);
        if (e > 0) {
            x = SignOf(x) * d;
            y = SignOf(y) * (d - e);
        }
    }
    xAng = static_cast<int32_t>(x);
    yAng = static_cast<int32_t>(y);
    UpdateRays();
}
