#include "water/ripple.h"

#include "runtime/floatmath.h"
#include "runtime/services.h"

namespace {

const double HalfSpread = 0.1308996938995747;   // pi/24: each train's offset from theta

// Mean travel angle by direction, radians from the ground x axis toward y.
const float travelAngle[4] = {0.7853982f, -0.7853982f, -2.3561945f, 2.3561945f};

// What two points take from their trains' phases a1 and a2, a lane each:
// the cosines, (float)vxCos(a), and the sum of the sines as doubles,
// rounded once, (float)(vxSin(a1) + vxSin(a2)); from one reduction of each
// phase, and certain to be those floats in the way floatmath.h says.
// Results in lanes 0 and 1.
struct TrainPair {
  Float4 cos1, cos2, sineSum;
};

TrainPair trainsAt(Double2 a1, Double2 a2, bool withSineSum) {
  using namespace floatmath;
  SinCosPair e1 = estimateSinCos(a1), e2 = estimateSinCos(a2);
  Int4 certain1, certain2, sumCertain = {};
  TrainPair t{certainFloats(e1.cos, &certain1), certainFloats(e2.cos, &certain2), Float4{}};
  if (withSineSum) {
    // The sum's bound adds the two sines' and that of its own rounding.
    Double2 sum = e1.sin + e2.sin;
    t.sineSum = certainFloats(sum, boundsFor(e1.sin) + boundsFor(e2.sin) + boundsFor(sum), &sumCertain);
  }
  for (int lane = 0; lane < 2; ++lane) {
    double p1 = a1[lane], p2 = a2[lane];
    bool estimated = sinCosCovered(p1) && sinCosCovered(p2);
    if (!estimated || !certain1[lane]) t.cos1[lane] = (float)vxCos(p1);
    if (!estimated || !certain2[lane]) t.cos2[lane] = (float)vxCos(p2);
    if (withSineSum && (!estimated || !sumCertain[lane])) t.sineSum[lane] = (float)(vxSin(p1) + vxSin(p2));
  }
  return t;
}

}  // namespace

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
  return atFour(camera, floatLanes(u), v, withShape)[0];
}

RippleSamples RippleSurface::atFour(const WaterCamera& camera, Float4 u, float v,
                                    bool withShape) const {
  // Phases of the two trains and the normal of B (sin a1 + sin a2)
  GroundPointOf<Float4> g = groundPoint(camera, groundScale, 0.0f, u, v);
  Float4 a1 = k1x * g.gx + k1y * g.gy - phase;
  Float4 a2 = k2x * g.gx + k2y * g.gy - phase;
  TrainPair low = trainsAt(lowPair(a1), lowPair(a2), withShape);
  TrainPair high = trainsAt(highPair(a1), highPair(a2), withShape);
  Float4 c1 = joinLows(low.cos1, high.cos1), c2 = joinLows(low.cos2, high.cos2);
  return RippleSamples{-slope * (k1x * c1 + k2x * c2), -slope * (k1y * c1 + k2y * c2),
                       joinLows(low.sineSum, high.sineSum)};
}
