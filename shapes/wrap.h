// How the curved solids (sphere, ellipsoid, cylinder, cone) carry the
// picture: the placement that stands a surface upright and turns it, the
// texel mapping that wraps the picture once over a parameter rectangle, and
// the camera that follows the turning picture.
#pragma once

#include "engine/scene.h"
#include "shapes/shapeframe.h"

// placement = rows (sin turn, cos turn, 0, 0), (0, 0, stretch, lift),
// (cos turn, −sin turn, 0, 0), (0, 0, 0, 1): the surface's z axis becomes
// the world's vertical axis, scaled by stretch and raised by lift, and the
// surface point at angle u around it lands at angle u + turn from the world
// z axis (towards +x), so u = 0 faces the camera at turn 0.
void standUpright(Mat4* placement, float turn, float stretch, float lift);

// Gives surface its domain and the frame's texture, sets its parameter
// rectangle to [−uHalf, uHalf] x [vMiddle − vHalf, vMiddle + vHalf], and maps
// the texture onto that rectangle exactly, its centre at (0, vMiddle).
// uHalf and vHalf must be positive.
void wrapPicture(Surface* surface, SurfaceDomain* domain, const TransitionFrame& frame,
                 double uHalf, double vMiddle, double vHalf);

// The camera looks at the point at distance radius from the vertical axis
// that a turn has carried round from facing the camera (+z).
void followTurnedPoint(CameraInputs* inputs, float radius, float turn);

// The camera's box: x, y and z from −x to x, −y to y and −z to z.
void setCentredBox(CameraInputs* inputs, float x, float y, float z);
