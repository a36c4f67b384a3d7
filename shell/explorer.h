// SPDX-License-Identifier: MIT
// The explorer: walking through the world by time instead of flying by frame.
//
// Pure logic over the camera and the world in memory: each frame the host hands over what the user
// holds (ExplorerInput) and the frame's duration, and the explorer moves a viewer with a body. Walking
// keeps the eye EyeHeight above the floor under the viewer, walks up steps of at most StepHeight, stops
// at walls that are higher or that leave too little head room, and falls onto lower floors; flying
// moves freely, rising and sinking on request. Turning is by degrees per second (keys) and degrees
// per count (mouse). The viewer keeps BorderMargin units from the world's border on every side. Floors
// and walls are read through the world's renderer views (world/cell_probe.h).
//
// The same inputs over the same time give the same path whatever the frame rate: speeds are per
// second, the fall is integrated exactly for constant gravity, and the walk is taken in sub-steps of
// at most half a unit, so no wall is skipped at any speed. Nothing is allocated.
#pragma once

#include <cstdint>

class Orb;

namespace orb {

// Settings of the explorer (the config file's [explorer] table); units are world units (one cell).
struct ExplorerSettings {
    double WalkSpeed = 120;    // units per second forwards, backwards and sideways: the citadel plaza
                               // (600 x 420 units) is crossed in 5 s, its short side in 3.5 s
    double TurnSpeed = 90;     // degrees per second with the turn keys: a quarter turn in a second
    double ClimbSpeed = 120;   // units per second of rising and sinking while flying
    double EyeHeight = 34;     // the eye above the floor: the demo's start camera above the plaza
    double StepHeight = 8;     // the highest step walked up: the citadel's stairs (6), not its
                               // planters (10) or the fountain's rim (14)
    double HeadRoom = 4;       // room above the eye that a passage must leave
    double Gravity = 400;      // units per second squared while falling
    double BodyRadius = 2;     // walls are kept this far from the eye
    double BorderMargin = 64;  // units kept from the world's border
    double MouseTurn = 0.15;   // degrees per count of horizontal mouse motion
};

// What the user asks of one frame.
struct ExplorerInput {
    bool Forward = false, Back = false;
    bool TurnLeft = false, TurnRight = false;
    bool StrafeLeft = false, StrafeRight = false;
    bool Rise = false, Sink = false;  // while flying
    bool ToggleFly = false;           // the fly key went down since the last frame
    int32_t MouseX = 0;               // horizontal mouse counts since the last frame, rightwards > 0

    // Whether this frame asks for any movement.
    bool Any() const {
        return Forward || Back || TurnLeft || TurnRight || StrafeLeft || StrafeRight || Rise || Sink ||
               ToggleFly || MouseX != 0;
    }
};

class Explorer {
  public:
    explicit Explorer(const ExplorerSettings& settings = {});

    // Takes the camera's position and direction as the viewer's, walking, keeps them inside the border
    // margin and finds the floor under the body in the world loaded (a viewer above it falls at the
    // next Step).
    void Start(const ::Orb& camera);
    // One frame of `seconds` with `input`. Start must have been called.
    void Step(const ExplorerInput& input, double seconds);

    // Whether a frame without input would change nothing: flying, or standing on a floor.
    bool AtRest() const { return Flying_ || (FallSpeed_ == 0 && Feet_ <= Support_); }
    bool Flying() const { return Flying_; }

    // The viewer in world units: eye position, and the heading in degrees counter-clockwise from +x.
    double X() const { return X_; }
    double Y() const { return Y_; }
    double Eye() const { return Feet_ + Settings_.EyeHeight; }
    double Heading() const { return Heading_; }

    // The camera's 24.8 position of the viewer's eye.
    int32_t CameraX() const;
    int32_t CameraY() const;
    int32_t CameraZ() const;
    // Whether the heading changed since Start (until then the camera's own direction stands).
    bool Turned() const { return Turned_; }
    // The camera direction of the heading: on the square of half-side kFullDirection.
    void CameraDirection(int32_t& x, int32_t& y) const;

  private:
    // The highest surface under the body at or below `top`; 0 where nothing lies lower.
    double SupportBelow(double top) const;
    // Moves the body by `delta` along x (axis 0) or y (axis 1), unless it would cross a wall it cannot.
    void MoveAlong(int axis, double delta);
    void KeepInside();

    ExplorerSettings Settings_;
    double X_ = 0, Y_ = 0;  // eye position
    double Feet_ = 0;       // Eye - EyeHeight
    double Support_ = 0;    // the floor under the body at the end of the last step
    double FallSpeed_ = 0;  // units per second downwards
    double Heading_ = 0;    // degrees, [0, 360)
    double StartHeading_ = 0;
    bool Turned_ = false;
    bool Flying_ = false;
};

}  // namespace orb
