#include "water/ripple.h"

#include "runtime/floatmath.h"
#include "runtime/minmax.h"
#include "runtime/services.h"

namespace {

const double HalfSpread = 0.1308996938995747;   // pi/24: each train's offset from theta

// Mean travel angle by direction, radians from the ground x axis toward y.
const float travelAngle[4] = {0.7853982f, -0.7853982f, -2.3561945f, 2.3561945f};

// What a point takes from the two trains' phases a1 and a2: their cosines,
// (float)vxCos(a), and the sum of their sines as doubles, rounded once,
// (float)(vxSin(a1) + vxSin(a2)); from one reduction of each phase, and
// certain to be those floats in the way floatmath.h says.
struct Trains {
  float cos1, cos2, sineSum;
};

Trains trainsAt(float a1, float a2, bool withSineSum) {
  using namespace floatmath;
  // Both phases in one pair of lanes.
  SinCosOf<Double2> e = estimateSinCosPair(Double2{a1, a2});
  bool estimated = sinCosCovered(a1) && sinCosCovered(a2);
  Int4 certain;
  Float4 cosines = certainFloats(e.cos, &certain);
  Trains t;
  t.cos1 = estimated && certain[0] ? cosines[0] : (float)vxCos(a1);
  t.cos2 = estimated && certain[1] ? cosines[1] : (float)vxCos(a2);
  t.sineSum = 0.0f;
  if (!withSineSum) return t;
  // The sum's bound adds the two sines' and that of its own rounding.
  double sin1 = e.sin[0], sin2 = e.sin[1];
  double sum = estimated ? sin1 + sin2 : 0.0;
  double bound = estimated ? boundFor(sin1) + boundFor(sin2) + boundFor(sum) : 0.0;
  if (!estimated || !certainFloat(sum, bound, &t.sineSum)) t.sineSum = (float)(vxSin(a1) + vxSin(a2));
  return t;
}

}  // namespace

float rippleMix(float shape, float progress) {
  float t0 = 0.25f * shape + (2 * progress - 0.5f);
  float t = 2 * (t0 - 0.5f) + 0.5f;
  return clamped(t, 0.0f, 1.0f);
}

void RippleSurface::setup(const RippleParameters& parameters, float progress) {
  groundScale = 3.5f * twoToThe(2 - parameters.waveSize);
  slope = waveEnvelope(progress) * twoToThe(parameters.waveHeight) / (2000.0f * groundScale);
  unsigned direction = (unsigned)parameters.direction;
  float theta = travelAngle[direction < 4 ? direction : 0];
  double theta1 = theta - HalfSpread, theta2 = theta + HalfSpread;
  k1x = (float)(2 * Pi * vxCos(theta1));
  k1y = (float)(2 * Pi * vxSin(theta1));
  k2x = (float)(2 * Pi * vxCos(theta2));
  k2y = (float)(2 * Pi * vxSin(theta2));
  phase = (float)(parameters.speed * 2 * Pi * progress);
}

RippleSample RippleSurface::at(const WaterCamera& camera, float u, float v,
                               bool withShape) const {
  // Phases of the two trains and the normal of B (sin a1 + sin a2)
  GroundPoint g = groundPoint(camera, groundScale, 0.0f, u, v);
  float a1 = k1x * g.gx + k1y * g.gy - phase;
  float a2 = k2x * g.gx + k2y * g.gy - phase;
  Trains trains = trainsAt(a1, a2, withShape);
  float c1 = trains.cos1, c2 = trains.cos2;
  RippleSample sample;
  sample.nx = -slope * (k1x * c1 + k2x * c2);
  sample.ny = -slope * (k1y * c1 + k2y * c2);
  sample.shape = trains.sineSum;
  return sample;
}
