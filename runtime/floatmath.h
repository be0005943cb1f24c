// Float results of the math services, computed inline where the float is
// certain. Much of the effects' per-pixel math takes a service's double
// result and rounds it to a float at once: (float)vxCos(a). The float needs
// far less than the service's double accuracy, except in the rare case where
// the exact value lies next to the midpoint between two floats. So each
// function here computes a short double estimate with a known error bound
// (about 2^-50 relative; the bounds used below allow 2^-44, which also covers
// the service's own 1 ulp and the rounding of the test), and rounds it only
// when the whole interval estimate ± bound rounds to one float: rounding is
// monotonic, so the service's result, inside the interval, rounds to that
// float too. Otherwise, about once in half a million calls, and for the
// arguments the short forms do not cover, the service is asked. The results
// are therefore bit for bit (float)service(x), in every build.
//
// Sine, cosine and the exponential, which the water effects ask for at
// every pixel, come two arguments at a time, in the lanes of a Double2
// (runtime/lanes.h), each lane's result its own argument's alone. Their
// results fill lanes 0 and 1 of a Float4 (lanes 2 and 3 are zero), which
// joinLows puts together.
#pragma once

#include "runtime/lanes.h"
#include "runtime/services.h"
#include "vxmath/polynomials.h"

namespace floatmath {

// The estimate e of an exact value, within `bound`, rounded to a float when
// every value within the bound rounds alike; false when one might not (a NaN
// never does).
inline bool certainFloat(double e, double bound, float* out) {
  float lo = (float)(e - bound), hi = (float)(e + bound);
  *out = hi;
  return lo == hi;
}

// The bound for an estimate e: 2^-44 relative, and 2^-64 absolute for the
// reduced arguments' own error near a result of zero.
inline double boundFor(double e) { return __builtin_fabs(e) * 0x1p-44 + 0x1p-64; }

// The same two, lane by lane: the estimates rounded to floats, and which of
// them are certain (lanes 0 and 1 of *certain).
inline Double2 absolute(Double2 x) {
  return (Double2)((Bits2)x & Bits2{~0ull >> 1, ~0ull >> 1});
}
inline Double2 boundsFor(Double2 e) { return absolute(e) * 0x1p-44 + 0x1p-64; }
inline Float4 certainFloats(Double2 e, Double2 bound, Int4* certain) {
  Float4 lo = __builtin_ia32_cvtpd2ps(e - bound), hi = __builtin_ia32_cvtpd2ps(e + bound);
  *certain = lo == hi;
  return hi;
}
inline Float4 certainFloats(Double2 e, Int4* certain) { return certainFloats(e, boundsFor(e), certain); }

// The integer nearest x, ties to even, for |x| < 2^51: adding 1.5 * 2^52
// leaves no fraction bits, and leaves the integer, two's complement, in the
// low bits of the sum's mantissa.
constexpr double RoundingShift = 0x1.8p52;
constexpr Bits2 RoundingShiftBits = {0x4338000000000000ull, 0x4338000000000000ull};
inline double nearestInteger(double x) { return (x + RoundingShift) - RoundingShift; }

// sin r and cos r for |r| <= pi/4 (a hair more after rounding): the math
// library's polynomials, good to 2^-58, each with a few roundings. The
// polynomials are taken in pairs of terms (z, z^2, z^4) rather than one
// term after another: the same few roundings, in a third of the chain of
// dependent steps, which is what a per-pixel call waits for.
struct SinCosPair {
  Double2 sin, cos;
};
inline SinCosPair sinCosKernel(Double2 r) {
  using namespace sinCosPolynomial;
  Double2 z = r * r, z2 = z * z, z4 = z2 * z2;
  Double2 s = (S1 + z * S2) + z2 * (S3 + z * S4) + z4 * (S5 + z * S6);
  Double2 c = (C1 + z * C2) + z2 * (C3 + z * C4) + z4 * (C5 + z * C6);
  return SinCosPair{r + r * z * s, (1 - 0.5 * z) + z2 * c};
}

// Whether estimateSinCos covers x: SinCosLeast <= |x| < SinCosBeyond.
constexpr double SinCosLeast = 0x1p-30, SinCosBeyond = 0x1p20;
inline bool sinCosCovered(double x) {
  double a = __builtin_fabs(x);
  return a >= SinCosLeast && a < SinCosBeyond;
}

// The same for both lanes of x at once.
inline bool sinCosCoversBoth(Double2 x) {
  Double2 a = absolute(x);
  return __builtin_ia32_movmskpd((Double2)((a >= SinCosLeast) & (a < SinCosBeyond))) == 3;
}

// Whether lanes 0 and 1 of a certainFloats mask are both set: then a pair
// function has no lane to ask the service for.
inline bool bothCertain(Int4 certain) { return (__builtin_ia32_movmskps((Float4)certain) & 3) == 3; }

// sin x and cos x for the x that sinCosCovered takes, from one reduction:
// x = n pi/2 + r with an exact 33-bit piece of pi/2 (n pi/2 exact, and x
// minus it exact) and the rest of pi/2, which leaves r within
// 2^-65 + 2^-53 |r|. Lanes with other arguments hold no estimate.
inline SinCosPair estimateSinCos(Double2 x) {
  const double HalfPi1 = 0x1.921fb544p+0, HalfPi1Rest = 0x1.0b4611a626331p-34;
  const double TwoOverPi = 0x1.45f306dc9c883p-1;
  Double2 shifted = x * TwoOverPi + RoundingShift;
  Double2 n = shifted - RoundingShift;
  SinCosPair k = sinCosKernel((x - n * HalfPi1) - n * HalfPi1Rest);
  // The quadrant n mod 4 is in the two lowest bits: an odd one swaps sine
  // and cosine, quadrants 2 and 3 negate the sine, 1 and 2 the cosine.
  Bits2 quadrant = (Bits2)shifted;
  Bits2 swap = -(quadrant & 1);
  Bits2 sinSign = (quadrant & 2) << 62, cosSign = ((quadrant + 1) & 2) << 62;
  return SinCosPair{(Double2)((((Bits2)k.sin & ~swap) | ((Bits2)k.cos & swap)) ^ sinSign),
                    (Double2)((((Bits2)k.cos & ~swap) | ((Bits2)k.sin & swap)) ^ cosSign)};
}

// atan(k/16), k = 0..16.
constexpr double AtanSixteenths[17] = {
    0.0,                  0x1.ff55bb72cfdeap-5, 0x1.fd5ba9aac2f6ep-4, 0x1.7b97b4bce5b02p-3,
    0x1.f5b75f92c80ddp-3, 0x1.362773707ebccp-2, 0x1.6f61941e4def1p-2, 0x1.a64eec3cc23fdp-2,
    0x1.dac670561bb4fp-2, 0x1.0657e94db30d0p-1, 0x1.1e00babdefeb4p-1, 0x1.345f01cce37bbp-1,
    0x1.4978fa3269ee1p-1, 0x1.5d58987169b18p-1, 0x1.700a7c5784634p-1, 0x1.819d0b7158a4dp-1,
    0x1.921fb54442d18p-1};

// atan(t) for 0 <= t <= 1: atan(k/16) from the table plus
// atan((t - k/16)/(1 + t k/16)), whose argument is at most 1/32, by its
// series to the ninth power (the rest is below 2^-59 of it). t - k/16 is
// exact, so the only errors are the division's and the sums'.
inline double atanOfFraction(double t) {
  int k = (int)nearestInteger(16 * t);
  double c = k * 0.0625;
  double u = (t - c) / (1 + t * c);
  double z = u * u;
  double series = u + u * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9))));
  return AtanSixteenths[k] + series;
}

// atan2(y, x) for finite y, x whose smaller-to-larger ratio is at least
// 2^-30 (so that quotient is a normal number with one rounding); false
// otherwise, for zeros and infinities among them.
inline bool estimateAtan2(double y, double x, double* out) {
  const double HalfPi = 0x1.921fb54442d18p+0, Pi = 0x1.921fb54442d18p+1;
  double ax = __builtin_fabs(x), ay = __builtin_fabs(y);
  bool steep = ay > ax;
  double t = steep ? ax / ay : ay / ax;
  if (!(t >= 0x1p-30)) return false;   // also NaN, and inf / inf
  double angle = atanOfFraction(t);
  if (steep) angle = HalfPi - angle;
  if (x < 0) angle = Pi - angle;
  *out = __builtin_copysign(angle, y);
  return true;
}

// e^r for |r| <= ln2/16 by its series to the eighth power (the rest is
// below 2^-59), in pairs of terms as in sinCosKernel.
inline Double2 expSeries(Double2 r) {
  Double2 r2 = r * r, r4 = r2 * r2;
  return (1 + r) + r2 * (1.0 / 2 + r * (1.0 / 6)) +
         r4 * ((1.0 / 24 + r * (1.0 / 120)) + r2 * (1.0 / 720 + r * (1.0 / 5040)) +
               r4 * (1.0 / 40320));
}

// ln2/8 in two pieces, the first short enough for k times it to be exact.
constexpr double EighthLn2 = 0x1.62e42fefa3800p-4, EighthLn2Rest = 0x1.ef35793c76730p-48;
constexpr double EightOverLn2 = 0x1.71547652b82fep+3;

// 2^(j/8), j = 0..7.
constexpr double TwoToEighths[8] = {
    1.0,                  0x1.172b83c7d517bp+0, 0x1.306fe0a31b715p+0, 0x1.4bfdad5362a27p+0,
    0x1.6a09e667f3bcdp+0, 0x1.8ace5422aa0dbp+0, 0x1.ae89f995ad3adp+0, 0x1.d5818dcfba487p+0};

}  // namespace floatmath

// (float)vxSin(x) and (float)vxCos(x) for both lanes of x.
struct FloatSinCosPair {
  Float4 sin, cos;
};
inline FloatSinCosPair floatSinCosPair(Double2 x) {
  using namespace floatmath;
  SinCosPair e = estimateSinCos(x);
  Int4 sinCertain, cosCertain;
  FloatSinCosPair out{certainFloats(e.sin, &sinCertain), certainFloats(e.cos, &cosCertain)};
  if (bothCertain(sinCertain & cosCertain) && sinCosCoversBoth(x)) return out;
  for (int lane = 0; lane < 2; ++lane) {
    bool covered = sinCosCovered(x[lane]);
    if (!(covered && sinCertain[lane])) out.sin[lane] = (float)vxSin(x[lane]);
    if (!(covered && cosCertain[lane])) out.cos[lane] = (float)vxCos(x[lane]);
  }
  return out;
}

// (float)vxExp(x) for both lanes of x. For -80 <= x <= 80 (results well
// inside the normal floats): x = k ln2/8 + r, |r| <= ln2/16, with ln2/8 in
// two pieces, the first short enough for k times it to be exact; 2^(k/8)
// from a table and the exponent; e^r by expSeries.
inline Float4 floatExpPair(Double2 x) {
  using namespace floatmath;
  Double2 shifted = x * EightOverLn2 + RoundingShift;
  Double2 k = shifted - RoundingShift;
  Double2 r = (x - k * EighthLn2) - k * EighthLn2Rest;
  Double2 series = expSeries(r);
  // 2^floor(k/8) as (floor(k/8) + 1023) << 52: the bits of k above the
  // three that index the table, moved into the exponent.
  Bits2 n = (Bits2)shifted - RoundingShiftBits;
  Double2 scale = (Double2)(((n & ~7ull) << 49) + (1023ull << 52));
  Double2 table = {TwoToEighths[n[0] & 7], TwoToEighths[n[1] & 7]};
  Int4 certain;
  Float4 out = certainFloats(table * series * scale, &certain);
  if (bothCertain(certain) && __builtin_ia32_movmskpd((Double2)(absolute(x) <= 80.0)) == 3) return out;
  for (int lane = 0; lane < 2; ++lane)
    if (!(certain[lane] && x[lane] >= -80 && x[lane] <= 80)) out[lane] = (float)vxExp(x[lane]);
  return out;
}

// (float)vxAtan2(y, x).
inline float floatAtan2(double y, double x) {
  using namespace floatmath;
  double e;
  float out;
  if (estimateAtan2(y, x, &e) && certainFloat(e, boundFor(e), &out)) return out;
  return (float)vxAtan2(y, x);
}

// (float)vxAsin(z): atan2(z, sqrt((1 - z)(1 + z))), whose root carries
// about 2^-52 relative error, which moves the angle by at most half that.
inline float floatAsin(double z) {
  using namespace floatmath;
  double a = __builtin_fabs(z);
  double e;
  float out;
  if (a <= 1 && estimateAtan2(z, squareRoot((1 - a) * (1 + a)), &e) &&
      certainFloat(e, boundFor(e), &out))
    return out;
  return (float)vxAsin(z);
}
