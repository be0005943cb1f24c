#include "water/drop.h"

#include "runtime/floatmath.h"
#include "runtime/minmax.h"
#include "runtime/services.h"

void DropWave::setup(const DropParameters& parameters, float progress, const WaterCamera& camera) {
  growth = 25.0f * twoToThe(2 - parameters.waveSize);
  float height = waveEnvelope(progress) * twoToThe(parameters.waveHeight) * growth / 2000.0f;

  // Impact point and reach: the ground points seen at the four corners all
  // lie at distance Rm from the impact point.
  float sa = camera.sinTilt, ca = camera.cosTilt;
  float fx = camera.extentX, f = camera.extentY;
  float p = sa * sa * fx * fx + f * f;
  float d = 4 * sa * sa - f * f * ca * ca;
  groundOffset = DropGroundScale * ca * p / d;
  reach = DropGroundScale * sa * (float)vxSqrt(p * (4 + fx * fx * ca * ca)) / d;

  // Spread: the ring grows from 2 Rm / K to 2 Rm
  spread = (growth - 1) * progress + 1;
  outerRadius = 2 * reach / growth * spread;
  innerRadius = outerRadius / 3;
  amplitude = height / spread;
}

DropSample DropWave::at(const WaterCamera& camera, float u, float v) const {
  return atFour(camera, floatLanes(u), v)[0];
}

namespace {

// The wave's exponential and turn at four points, two at a time in double.
Float4 ringEnvelope(Float4 q2) {   // exp(-q^4 / 2)
  Double2 low = lowPair(q2), high = highPair(q2);
  return joinLows(floatExpPair(-0.5 * low * low), floatExpPair(-0.5 * high * high));
}

FloatSinCosPair turnOf(Float4 phase) {
  FloatSinCosPair low = floatSinCosPair(lowPair(phase)), high = floatSinCosPair(highPair(phase));
  return FloatSinCosPair{joinLows(low.sin, high.sin), joinLows(low.cos, high.cos)};
}

}  // namespace

DropSamples DropWave::atFour(const WaterCamera& camera, Float4 u, float v) const {
  GroundPointOf<Float4> g = groundPoint(camera, DropGroundScale, groundOffset, u, v);
  Float4 gx = g.gx;
  float gy = g.gy;
  // The float square root of a float sum is the double one rounded: a
  // double carries more than twice the float's bits, so the two roundings
  // give the correctly rounded float.
  Float4 d = __builtin_ia32_sqrtps(gx * gx + gy * gy);
  // Inside the inner radius the wave is below 1e-17: calm, fully stream 1.
  // Four calm lanes need nothing more; calm lanes among others take the
  // ring's own radius for the arithmetic below, whose results they do not use.
  Int4 calm = d < innerRadius;
  Float4 zero = floatLanes(0), one = floatLanes(1);
  if (allLanes(calm)) return DropSamples{zero, zero, one};
  Float4 ringD = choose(calm, floatLanes(outerRadius), d);

  // The ring: q^2 E peaks on d = rOut, calm inside, fading outside
  Float4 q = outerRadius / ringD;
  Float4 q2 = q * q;
  Float4 e = ringEnvelope(q2);
  FloatSinCosPair turn = turnOf(q * spread);
  Float4 cq = turn.cos, sq = turn.sin;
  Float4 eq = e * q2;

  Float4 mix = clamped(q2 / 2 - 1 - eq * sq, zero, one);
  Float4 slope = amplitude * eq * (q2 * cq + 2 * q * (1 - q2 * q2) * sq / spread);
  return DropSamples{choose(calm, zero, -slope * gx / ringD), choose(calm, zero, -slope * gy / ringD),
                     choose(calm, one, mix)};
}

SamplePointOf<Float4> dropSamplePoints(const WaterCamera& camera, Float4 u, float v, int i,
                                       int j, const DropSamples& water) {
  SamplePointOf<Float4> bent = ReflectSample(camera, u, v, water.nx, water.ny);
  Int4 calm = (water.nx == 0) & (water.ny == 0);
  Float4 centreX = {i + 0.5f, i + 1 + 0.5f, i + 2 + 0.5f, i + 3 + 0.5f};
  return SamplePointOf<Float4>{choose(calm, centreX, bent.x), choose(calm, floatLanes(j + 0.5f), bent.y)};
}
