// SPDX-License-Identifier: MIT
// The explorer mode of the host (orb --explore): drives the demo's camera with an Explorer between the
// demo's frames, without a line of the demo changed.
//
// The demo draws a frame only after it reads a key from its KeyLatch and dispatches it, and moves its
// camera by that key. So the driver keeps the explorer's keys (walk, turn, strafe, rise, sink, fly:
// the demo's arrows and page keys and F, Comma, Period, after the key map) and the mouse to itself,
// and while the explorer has something to do (a key held, mouse motion, a fall) it holds one key
// down on the emulated keyboard, the frame key: PgUp while the eye is below 1024, PgDn above. Every
// dispatch of the frame key is one frame: the driver steps the explorer by one frame's time, sets the
// camera through its own operations (SetDirection, SetPosition) to the explorer's eye, lowered (or
// raised) by the step the demo is about to raise it by, and the demo's Raise completes the move. The
// other keys (S, B, Esc, Y, N, F1, ...) reach the demo as they are. Nothing is allocated.
//
// The explorer's clock is the emulated display's: each frame is 1 / fps seconds (1 / 30 when the
// display is unpaced), so that a script of key reads replays to the same frames at any speed.
//
// The camera stays the truth: the explorer starts from it at the first frame key, and starts again
// from it whenever it stands elsewhere than the explorer left it (another part of the host placed it,
// or the demo moved it by a key of its own), so that nothing else's placement is undone.
#pragma once

#include <cstdint>

#include "platform/presenter.h"
#include "shell/explorer.h"
#include "shell/key_map.h"

class Orb;

namespace orb {

class ExplorerDriver {
  public:
    // Drives `camera` (the demo's World) at `fps` display refreshes a second (0: unpaced).
    ExplorerDriver(::Orb& camera, const ExplorerSettings& settings, int fps);

    // A key as the key map delivers it: true when it is the explorer's, which goes no further.
    bool Key(Key key, bool pressed);
    // Sideways mouse motion.
    void Mouse(int32_t dx);
    // After the input of one service point (the presenter's Poll or Wait): presses, switches or
    // releases the frame key through `sink` as the explorer needs frames or not.
    void Settle(platform::InputSink& sink);
    // The demo dispatches `key` with `step` (DemoProgram's dispatch observer): for the frame key, one
    // frame of the explorer, set on the camera.
    void Dispatch(uint8_t key, int32_t step);

    const Explorer& Viewer() const { return Explorer_; }

  private:
    enum Action { Forward, Back, TurnLeft, TurnRight, StrafeLeft, StrafeRight, Rise, Sink, Fly, kActions };
    // The camera as the explorer left it after its last frame.
    struct CameraPose {
        int32_t X, Y, Z, XAng, YAng;
        bool operator==(const CameraPose&) const = default;
    };
    CameraPose Pose() const;

    ::Orb& Camera_;
    Explorer Explorer_;
    double FrameSeconds_;
    int Held_[kActions] = {};  // presses of each action's keys not yet released
    bool ToggleFly_ = false;   // the fly key went down since the last frame
    int32_t MouseX_ = 0;       // mouse counts since the last frame
    bool Started_ = false;
    CameraPose Left_{};       // valid once Started_
    bool UserActed_ = false;  // the user has pressed a key or moved the mouse: the first help is theirs
    uint8_t FrameKey_ = 0;    // the frame key held down, 0 for none
};

}  // namespace orb
