// SPDX-License-Identifier: MIT
#include "shell/explorer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "camera/orb.h"
#include "world/cell_probe.h"

namespace orb {

namespace {

// The longest stretch walked at once: at most one cell edge is crossed per axis and sub-step, so no
// wall is passed at any speed or frame rate.
constexpr double kSubStep = 0.5;
// The highest eye the camera holds: two units below the world's extent of 2048 (Orb::SetPosition).
constexpr double kHighestEye = kScale0Rows - 3;
constexpr double kLowestEye = 1;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

int32_t Cell(double v) {
    return static_cast<int32_t>(std::floor(v));
}

// The highest surface of `surfaces` at or below `top`, its index in `index`; surfaces start at 0.
double HighestAtOrBelow(Heights surfaces, double top, int32_t& index) {
    index = 0;
    while (surfaces[index + 1] != kHeightEnd && surfaces[index + 1] <= top) ++index;
    return surfaces[index];
}

int32_t ToPosition(double units) {
    return static_cast<int32_t>(std::lround(units * (1 << Orb_Position_Shift)));
}

}  // namespace

Explorer::Explorer(const ExplorerSettings& settings) : Settings_(settings) {
    // The body's lead points must stay off the border's last cells, which no probe may read.
    Settings_.BorderMargin = std::max(Settings_.BorderMargin, Settings_.BodyRadius + 2);
}

void Explorer::Start(const ::Orb& camera) {
    X_ = static_cast<double>(camera.xOrg) / (1 << Orb_Position_Shift);
    Y_ = static_cast<double>(camera.yOrg) / (1 << Orb_Position_Shift);
    Feet_ = static_cast<double>(camera.zOrg) / (1 << Orb_Position_Shift) - Settings_.EyeHeight;
    Heading_ = std::atan2(static_cast<double>(camera.yAng), static_cast<double>(camera.xAng)) * 180.0 /
               std::numbers::pi;
    if (Heading_ < 0) Heading_ += 360.0;
    StartHeading_ = Heading_;
    Turned_ = false;
    Flying_ = false;
    FallSpeed_ = 0;
    KeepInside();
    Support_ = SupportBelow(Feet_);
    if (Feet_ < Support_) Feet_ = Support_;
}

double Explorer::SupportBelow(double top) const {
    // The cells under the body's four corners.
    const double r = Settings_.BodyRadius;
    double support = 0;
    for (const double dx : {-r, r}) {
        for (const double dy : {-r, r}) {
            int32_t index = 0;
            support =
                std::max(support, HighestAtOrBelow(CellSurfaces(Cell(X_ + dx), Cell(Y_ + dy)), top, index));
        }
    }
    return support;
}

void Explorer::MoveAlong(int axis, double delta) {
    double& along = axis == 0 ? X_ : Y_;
    const double across = axis == 0 ? Y_ : X_;
    const double lead = delta > 0 ? Settings_.BodyRadius : -Settings_.BodyRadius;
    const int32_t from = Cell(along + lead);
    const int32_t to = Cell(along + delta + lead);
    if (from == to || Flying_) {
        along += delta;
        return;
    }
    // The lead point crosses the edge between cells min(from, to) and max(from, to).
    const int32_t edge = std::max(from, to);
    const int32_t row = Cell(across);
    const Heights surfaces = axis == 0 ? CellSurfaces(to, row) : CellSurfaces(row, to);
    int32_t index = 0;
    const double floor = HighestAtOrBelow(surfaces, Feet_ + Settings_.StepHeight, index);
    // The body passes the edge from its feet (or the higher floor it steps onto) up to the head room.
    const double base = std::max(floor, Feet_);
    const double top = base + Settings_.EyeHeight + Settings_.HeadRoom;
    const int32_t low = Cell(base), high = static_cast<int32_t>(std::ceil(top));
    const bool wall =
        axis == 0 ? WallSolidAcrossX(edge, row, low, high) : WallSolidAcrossY(row, edge, low, high);
    const bool ceiling = surfaces[index + 1] != kHeightEnd && surfaces[index + 1] < top;
    if (wall || ceiling) {
        // Up to the wall: the lead point stays in its cell, just short of the edge when moving up,
        // on it when moving down.
        along = delta > 0 ? std::max(along, edge - Settings_.BodyRadius - 1e-6)
                          : std::min(along, edge + Settings_.BodyRadius);
        return;
    }
    along += delta;
    if (floor > Feet_) {  // a step up
        Feet_ = floor;
        FallSpeed_ = 0;
    }
}

void Explorer::KeepInside() {
    const double low = Settings_.BorderMargin, high = kScale0Rows - Settings_.BorderMargin;
    X_ = std::clamp(X_, low, high);
    Y_ = std::clamp(Y_, low, high);
    Feet_ = std::clamp(Feet_, kLowestEye - Settings_.EyeHeight, kHighestEye - Settings_.EyeHeight);
}

void Explorer::Step(const ExplorerInput& input, double seconds) {
    if (input.ToggleFly) {
        Flying_ = !Flying_;
        FallSpeed_ = 0;
    }
    const double turn = (input.TurnLeft ? 1 : 0) - (input.TurnRight ? 1 : 0);
    const double turned = turn * Settings_.TurnSpeed * seconds - input.MouseX * Settings_.MouseTurn;
    if (turned != 0) {
        Heading_ = std::fmod(Heading_ + turned, 360.0);
        if (Heading_ < 0) Heading_ += 360.0;
        Turned_ = Turned_ || Heading_ != StartHeading_;
    }

    // The walk: forwards along the heading, sideways to its left; both at once no faster than one.
    const double forward = (input.Forward ? 1 : 0) - (input.Back ? 1 : 0);
    const double left = (input.StrafeLeft ? 1 : 0) - (input.StrafeRight ? 1 : 0);
    double dx = 0, dy = 0;
    if (forward != 0 || left != 0) {
        const double h = Radians(Heading_);
        const double scale = Settings_.WalkSpeed * seconds / std::hypot(forward, left);
        dx = (forward * std::cos(h) - left * std::sin(h)) * scale;
        dy = (forward * std::sin(h) + left * std::cos(h)) * scale;
    }
    const bool wasOnFloor = AtRest();
    const int steps = static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / kSubStep));
    for (int i = 0; i < steps; ++i) {
        MoveAlong(0, dx / steps);
        MoveAlong(1, dy / steps);
    }
    KeepInside();

    if (Flying_) {
        const double climb = (input.Rise ? 1 : 0) - (input.Sink ? 1 : 0);
        Feet_ += climb * Settings_.ClimbSpeed * seconds;
        KeepInside();
        Support_ = SupportBelow(Feet_);
        return;
    }
    Support_ = SupportBelow(Feet_);
    if (Feet_ < Support_) Feet_ = Support_;  // below the ground (a low start): stand on it
    if (Feet_ > Support_) {
        if (wasOnFloor && Feet_ - Support_ <= Settings_.StepHeight) {
            Feet_ = Support_;  // down a step
        } else {
            // Exact for constant gravity, so the fall takes the same time at every frame rate.
            Feet_ -= FallSpeed_ * seconds + 0.5 * Settings_.Gravity * seconds * seconds;
            FallSpeed_ += Settings_.Gravity * seconds;
            if (Feet_ <= Support_) {
                Feet_ = Support_;
                FallSpeed_ = 0;
            }
        }
    }
    KeepInside();
}

int32_t Explorer::CameraX() const {
    return ToPosition(X_);
}
int32_t Explorer::CameraY() const {
    return ToPosition(Y_);
}
int32_t Explorer::CameraZ() const {
    return ToPosition(Eye());
}

void Explorer::CameraDirection(int32_t& x, int32_t& y) const {
    const double h = Radians(Heading_);
    const double c = std::cos(h), s = std::sin(h);
    const double side = std::max(std::abs(c), std::abs(s));
    x = static_cast<int32_t>(std::lround(c / side * kFullDirection));
    y = static_cast<int32_t>(std::lround(s / side * kFullDirection));
}

}  // namespace orb
