// SPDX-License-Identifier: MIT
#include "shell/explorer_driver.h"

#include <algorithm>

#include "camera/orb.h"

namespace orb {

namespace {

// Set-1 codes of the demo's page keys, which the demo dispatches as Raise(step) and Raise(-step).
constexpr uint8_t kPgUp = 0x49, kPgDn = 0x51;
// Above this eye the frame key is PgDn: the camera is set `step` (at most 32) units above the eye and
// brought down, which always fits under the camera's highest position; below it PgUp, which sets it
// `step` units lower, always above the lowest.
constexpr double kFrameKeySwitch = 1024;

}  // namespace

ExplorerDriver::ExplorerDriver(::Orb& camera, const ExplorerSettings& settings, int fps)
    : Camera_(camera), Explorer_(settings), FrameSeconds_(1.0 / (fps > 0 ? fps : 30)) {}

bool ExplorerDriver::Key(orb::Key key, bool pressed) {
    if (pressed) UserActed_ = true;
    // By code alone, as the demo's latch takes them: the keypad's arrows walk too.
    Action action;
    switch (key.Code) {
        case 0x48:
            action = Forward;
            break;
        case 0x50:
            action = Back;
            break;
        case 0x4B:
            action = TurnLeft;
            break;
        case 0x4D:
            action = TurnRight;
            break;
        case 0x33:
            action = StrafeLeft;
            break;
        case 0x34:
            action = StrafeRight;
            break;
        case kPgUp:
            action = Rise;
            break;
        case kPgDn:
            action = Sink;
            break;
        case 0x21:
            action = Fly;
            break;
        default:
            return false;
    }
    if (pressed) {
        ++Held_[action];
        if (action == Fly) ToggleFly_ = true;
    } else {
        Held_[action] = std::max(0, Held_[action] - 1);
    }
    return true;
}

void ExplorerDriver::Mouse(int32_t dx) {
    if (dx != 0) UserActed_ = true;
    MouseX_ += dx;
}

ExplorerDriver::CameraPose ExplorerDriver::Pose() const {
    return CameraPose{Camera_.xOrg, Camera_.yOrg, Camera_.zOrg, Camera_.xAng, Camera_.yAng};
}

void ExplorerDriver::Settle(platform::InputSink& sink) {
    bool busy = ToggleFly_ || MouseX_ != 0 || (Started_ && !Explorer_.AtRest());
    for (int a = 0; a < kActions; ++a) busy = busy || (a != Fly && Held_[a] > 0);
    const uint8_t wanted = !busy || !UserActed_ ? 0 : Explorer_.Eye() < kFrameKeySwitch ? kPgUp : kPgDn;
    if (wanted == FrameKey_) return;
    if (FrameKey_ != 0) sink.Key(FrameKey_, true, false);
    if (wanted != 0) sink.Key(wanted, true, true);
    FrameKey_ = wanted;
}

void ExplorerDriver::Dispatch(uint8_t key, int32_t step) {
    // The explorer keeps the user's page keys, so every page key the demo dispatches is a frame key.
    if (key != kPgUp && key != kPgDn) return;
    if (!Started_ || Pose() != Left_) Explorer_.Start(Camera_);
    Started_ = true;
    ExplorerInput input;
    input.Forward = Held_[Forward] > 0;
    input.Back = Held_[Back] > 0;
    input.TurnLeft = Held_[TurnLeft] > 0;
    input.TurnRight = Held_[TurnRight] > 0;
    input.StrafeLeft = Held_[StrafeLeft] > 0;
    input.StrafeRight = Held_[StrafeRight] > 0;
    input.Rise = Held_[Rise] > 0;
    input.Sink = Held_[Sink] > 0;
    input.ToggleFly = ToggleFly_;
    input.MouseX = MouseX_;
    ToggleFly_ = false;
    MouseX_ = 0;
    Explorer_.Step(input, FrameSeconds_);

    if (Explorer_.Turned()) {
        int32_t x = 0, y = 0;
        Explorer_.CameraDirection(x, y);
        // A direction that did not change keeps its rays: SetDirection recomputes every one.
        if (x != Camera_.xAng || y != Camera_.yAng) Camera_.SetDirection(x, y, 0);
    }
    // The demo raises the camera by `step` whole units right after this (down for PgDn).
    const int64_t raise = static_cast<int64_t>(key == kPgUp ? step : -step) << Orb_Position_Shift;
    const int64_t low = 1 << Orb_Position_Shift, high = Camera_.World_Extent - 2 * low;
    const int64_t z = std::clamp<int64_t>(Explorer_.CameraZ() - raise, low, high);
    Camera_.SetPosition(Explorer_.CameraX(), Explorer_.CameraY(), static_cast<int32_t>(z));
    Left_ = Pose();
    Left_.Z = static_cast<int32_t>(std::clamp<int64_t>(z + raise, low, high));  // after the demo's Raise
}

}  // namespace orb
