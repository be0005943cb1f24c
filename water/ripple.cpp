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
  SinCos e1, e2;
  bool estimated = estimateSinCos(a1, &e1) && estimateSinCos(a2, &e2);
  Trains t;
  if (!estimated || !certainFloat(e1.cos, boundFor(e1.cos), &t.cos1)) t.cos1 = (float)vxCos(a1);
  if (!estimated || !certainFloat(e2.cos, boundFor(e2.cos), &t.cos2)) t.cos2 = (float)vxCos(a2);
  t.sineSum = 0.0f;
  if (!withSineSum) return t;
  // The sum's bound adds the two sines' and that of its own rounding.
  double sum = estimated ? e1.sin + e2.sin : 0.0;
  double bound = estimated ? boundFor(e1.sin) + boundFor(e2.sin) + boundFor(sum) : 0.0;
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
