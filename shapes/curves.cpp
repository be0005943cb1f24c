/*
 * Computes the shared ramp yaw in two precisions.
 */
#include "shapes/curves.h"

#include "shapes/shapeframe.h"

float rampYaw(const TransitionFrame& frame) {
  return -(float)vxAtan(0.25f * frame.ramp * frame.viewWidth / frame.focal);
}

float rampYawDouble(const TransitionFrame& frame) {
  // The double literal forms the whole ratio in double before the float cast.
  return (float)-vxAtan(0.25 * frame.ramp * frame.viewWidth / frame.focal);
}
