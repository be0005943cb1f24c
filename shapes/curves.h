// The angles and camera curves the shape transitions share, each under one
// name.
#pragma once

#include "runtime/services.h"

struct TransitionFrame;

constexpr float QuarterTurn = (float)(Pi / 2);
constexpr float HalfTurn = (float)Pi;

// The camera's downward pitch once the solid has formed (ramp 1): 15°.
constexpr float FinalPitch = (float)(Pi / 12);

// √0.75 = sin(π/3).
constexpr double SqrtThreeQuarters = 0.86602540378443865;

// Two curves come in two precisions. The strip transitions (pyramid,
// diamond, rectangular tube) work them out in double, the others in float;
// the two differ in the last bit for many fields, enough to move pixels, so
// each keeps its own.

// Radians turned after progress of a transition that makes `turns` whole
// turns in all.
inline float turnSoFar(float progress, int turns) {
  return (float)(2 * Pi) * progress * (float)turns;
}
inline float turnSoFarDouble(float progress, int turns) {
  return (float)(2.0 * Pi * progress * turns);
}

// The yaw most transitions give the camera as the ramp rises, radians:
// -atan(ramp/40) for the view's width and focal length (a transition may
// apply its spinSign to it).
float rampYaw(const TransitionFrame& frame);
float rampYawDouble(const TransitionFrame& frame);
