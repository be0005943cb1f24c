// The math library. Each function reduces its argument to a small interval
// where a short polynomial is accurate to well beyond double precision, and
// carries the few values where rounding would hurt (the reduced argument, a
// table entry, the sum of the leading terms) as double-double pairs, so that
// the only error of any size is the last rounding: results stay within 1 ulp,
// most of them correctly rounded.
//
//   sin, cos, tan  x = n pi/2 + r: an exact 33-bit piece of pi/2 and its
//                  rest for |x| < 2^20 (three pieces where r is tiny), 2/pi
//                  word by word in integers above; near-minimax kernels on
//                  |r| <= pi/4; tan divides the two kernels in pairs.
//   atan, asin,    one core: atan(y/x) for 0 <= y <= x, the series for
//   atan2          small quotients, else atan(k/64) + atan((y - c x)/(x + c y)).
//   exp            x = k ln2/128 + r, 2^(k/128) from a table, a short series
//                  for e^r.
//   log            x = 2^e m, m near 1 + j/128, log m = log c_j + log1p(r).
#include "vxmath/vxmath.h"

#include <stdint.h>

#ifdef VX_LIBC_MATH
#include <math.h>

// The C library's functions, for comparison.
extern "C" {
double vxSin(double x) { return sin(x); }
double vxCos(double x) { return cos(x); }
double vxTan(double x) { return tan(x); }
double vxAtan(double x) { return atan(x); }
double vxAsin(double x) { return asin(x); }
double vxAtan2(double y, double x) { return atan2(y, x); }
double vxExp(double x) { return exp(x); }
double vxLog(double x) { return log(x); }
double vxSqrt(double x) { return sqrt(x); }
double vxFloor(double x) { return floor(x); }
double vxCeil(double x) { return ceil(x); }
}

#else

#include <emmintrin.h>

#include "vxmath/polynomials.h"

namespace {

// An unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
struct DoubleDouble {
  double hi, lo;
};

#include "vxmath/tables.inc"

// --- Bits --------------------------------------------------------------------

uint64_t bitsOf(double x) {
  uint64_t bits;
  __builtin_memcpy(&bits, &x, sizeof bits);
  return bits;
}

double fromBits(uint64_t bits) {
  double x;
  __builtin_memcpy(&x, &bits, sizeof x);
  return x;
}

const double Infinity = __builtin_inf();
const int ExponentBias = 1023;

int biasedExponent(double x) { return (int)((bitsOf(x) >> 52) & 0x7ff); }

// 2^e for a normal result, -1022 <= e <= 1023.
double powerOfTwo(int e) { return fromBits((uint64_t)(e + ExponentBias) << 52); }

// x * 2^e for any e the results of exp need: two steps where 2^e alone
// would overflow or be subnormal, so only the final product rounds.
double scaleBy(double x, int e) {
  if (e > 1023) return x * powerOfTwo(1023) * powerOfTwo(e - 1023);
  if (e < -1022) return x * powerOfTwo(e + 1000) * powerOfTwo(-1000);
  return x * powerOfTwo(e);
}

// SSE2 bit operations: through memory, a double's halves would stall the
// loads that follow on 32-bit x86.
double absolute(double x) { return __builtin_fabs(x); }
double withSignOf(double magnitude, double sign) { return __builtin_copysign(magnitude, sign); }

// The integer nearest x, ties to even, for |x| < 2^51: adding 1.5 * 2^52
// leaves no fraction bits.
double nearestInteger(double x) { return (x + 0x1.8p52) - 0x1.8p52; }

// The same for 0 <= x < 2^52.
double nearestToMagnitude(double x) { return (x + 0x1p52) - 0x1p52; }

// --- Exact sums and products (Knuth, Dekker) --------------------------------

// a + b = s + e exactly, for any a and b.
DoubleDouble twoSum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| (or a is zero).
DoubleDouble fastTwoSum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// a = hi + lo with 26 significant bits each, for |a| < 2^995.
DoubleDouble split(double a) {
  double c = 134217729.0 * a;   // 2^27 + 1
  double hi = c - (c - a);
  return {hi, a - hi};
}

// a * b = p + e exactly, when neither overflows nor underflows.
DoubleDouble twoProduct(double a, double b) {
  double p = a * b;
  DoubleDouble x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// c * b = p + e exactly, when c has at most 26 significant bits (c = k/64):
// c needs no splitting.
DoubleDouble twoProductShort(double c, double b) {
  double p = c * b;
  DoubleDouble y = split(b);
  return {p, (c * y.hi - p) + c * y.lo};
}

double squareRoot(double x) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x))); }

// n / d, both pairs, to about 100 bits.
DoubleDouble divide(DoubleDouble n, DoubleDouble d) {
  double q = n.hi / d.hi;
  DoubleDouble p = twoProduct(q, d.hi);
  double rest = ((n.hi - p.hi) - p.lo + n.lo) - q * d.lo;
  return fastTwoSum(q, rest / d.hi);
}

// --- sin, cos, tan ----------------------------------------------------------

// x = quadrant * pi/2 + (hi + lo), |hi + lo| <= pi/4 (a hair more after
// rounding); only the quadrant's lowest two bits matter.
struct Reduced {
  int quadrant;
  DoubleDouble r;
};

// For |x| < 2^20: n pi/2 subtracted in two steps, an exact 33-bit piece
// and the rest of pi/2 rounded to a double, which leaves an absolute error
// below 2^-66. Where the result is small enough for that to matter (x near a
// multiple of pi/2), the subtraction is done again with pi/2 in three exact
// pieces and a rest, each rounding error kept.
inline __attribute__((always_inline)) Reduced reduceMedium(double x) {
  double n = nearestInteger(x * TwoOverPi);
  double a = x - n * HalfPi1;   // exact: n < 2^20 and a is small
  double tail = n * HalfPi1Rest;
  double hi = a - tail;
  if (absolute(hi) > 0x1p-10) return {(int)n, {hi, (a - hi) - tail}};
  DoubleDouble s = twoSum(a, -n * HalfPi2);
  DoubleDouble t = twoSum(s.hi, -n * HalfPi3);
  DoubleDouble u = twoSum(t.hi, -n * HalfPiRest);
  return {(int)n, fastTwoSum(u.hi, s.lo + t.lo + u.lo)};
}

// For |x| >= 2^20 (finite): x = M 2^E with an integer M < 2^53, and
// x 2/pi mod 4 is formed in integers from the eight words of 2/pi whose
// products with M reach between the units' bit and 2^-190 (the words before
// them only add multiples of 4).
constexpr int Words = 8;   // words of 2/pi in the product

// limb = M * (words first .. first + 7 of 2/pi as one 256-bit integer), in
// 32-bit limbs, least significant first.
void productWithTwoOverPi(uint64_t m, int first, uint32_t (&limb)[Words + 2]) {
  uint64_t mLow = m & 0xffffffffu, mHigh = m >> 32;
  for (int i = 0; i < Words; ++i) {
    uint64_t w = TwoOverPiBits[first + Words - 1 - i];
    uint64_t low = w * mLow, high = w * mHigh;
    uint64_t carry = (uint64_t)limb[i] + (uint32_t)low;
    limb[i] = (uint32_t)carry;
    carry = (carry >> 32) + limb[i + 1] + (low >> 32) + (uint32_t)high;
    limb[i + 1] = (uint32_t)carry;
    carry = (carry >> 32) + limb[i + 2] + (high >> 32);
    limb[i + 2] = (uint32_t)carry;
    for (int k = i + 3; k < Words + 2 && (carry >> 32); ++k) {
      carry = (carry >> 32) + limb[k];
      limb[k] = (uint32_t)carry;
    }
  }
}

__attribute__((noinline)) Reduced reduceHuge(double x) {
  uint64_t bits = bitsOf(x);
  int e = (int)((bits >> 52) & 0x7ff) - 1075;   // x = M 2^e, e >= -32
  uint64_t m = (bits & 0xfffffffffffffull) | 0x10000000000000ull;
  int first = e >= 34 ? (e - 2) / 32 - 1 : 0;
  // The product's binary point lies `point` bits above its lowest bit.
  uint32_t limb[Words + 2] = {};
  productWithTwoOverPi(m, first, limb);
  int point = 32 * (first + Words) - e;   // fraction bits in the product
  // The quadrant (two bits above the point) and 128 fraction bits below it.
  auto bitsAt = [&](int from) -> uint32_t {   // 32 bits whose lowest is bit `from`
    int word = from >> 5, shift = from & 31;
    uint64_t pair = (uint64_t)limb[word] | ((word + 1 < Words + 2 ? (uint64_t)limb[word + 1] : 0) << 32);
    return (uint32_t)(pair >> shift);
  };
  int quadrant = (int)(bitsAt(point) & 3);
  uint32_t f[4];   // fraction, most significant first
  for (int i = 0; i < 4; ++i) f[i] = bitsAt(point - 32 * (i + 1));
  // A fraction of half a quarter turn or more is taken from the next
  // quadrant: negate the 128-bit fraction.
  double sign = 1;
  if (f[0] & 0x80000000u) {
    ++quadrant;
    sign = -1;
    uint64_t borrow = 1;
    for (int i = 3; i >= 0; --i) {
      uint64_t v = (uint64_t)(uint32_t)~f[i] + borrow;
      f[i] = (uint32_t)v;
      borrow = v >> 32;
    }
  }
  // The fraction as a pair, summed from its smallest words, then in radians.
  double low = (double)f[2] * 0x1p-96 + (double)f[3] * 0x1p-128;
  DoubleDouble s = twoSum((double)f[1] * 0x1p-64, low);
  DoubleDouble t = twoSum((double)f[0] * 0x1p-32, s.hi);
  DoubleDouble fraction = fastTwoSum(t.hi, t.lo + s.lo);
  DoubleDouble p = twoProduct(fraction.hi, HalfPi.hi);
  double lo = p.lo + fraction.hi * HalfPi.lo + fraction.lo * HalfPi.hi;
  DoubleDouble r = fastTwoSum(p.hi, lo);
  if (x < 0) {
    sign = -sign;
    quadrant = -quadrant;
  }
  return {quadrant & 3, {sign * r.hi, sign * r.lo}};
}

inline __attribute__((always_inline)) Reduced reduce(double x) {
  double a = absolute(x);
  if (a <= 0.78539816339744830962) return {0, {x, 0.0}};   // |x| <= pi/4 already
  return a < 0x1p20 ? reduceMedium(x) : reduceHuge(x);
}

using namespace sinCosPolynomial;

// sin(hi + lo) as the pair hi + (a small correction).
inline __attribute__((always_inline)) DoubleDouble sinKernel(DoubleDouble x) {
  double z = x.hi * x.hi, v = z * x.hi;
  double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  double tail = -((z * (0.5 * x.lo - v * r) - x.lo) - v * S1);
  return fastTwoSum(x.hi, tail);
}

// cos(hi + lo) as the pair w + (a small correction), w = 1 - hi^2/2.
inline __attribute__((always_inline)) DoubleDouble cosKernel(DoubleDouble x) {
  double z = x.hi * x.hi;
  double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  double half = 0.5 * z, w = 1.0 - half;
  return fastTwoSum(w, ((1.0 - w) - half) + (z * r - x.hi * x.lo));
}

// tan(hi + lo) for |hi| <= pi/4, or -1/tan for the odd quadrants: sine and
// cosine as pairs good to about 2^-60 relative, sharing x^2 formed exactly;
// the sine's leading term x^3 S1 is formed exactly too, since tan passes
// any relative error of its parts straight on. Then divided as pairs, so
// that the quotient rounds once.
double tanOfReduced(DoubleDouble x, bool odd) {
  DoubleDouble z = twoProduct(x.hi, x.hi);
  double zz = z.hi;
  DoubleDouble cube = twoProduct(zz, x.hi);
  DoubleDouble first = twoProduct(cube.hi, S1);
  double rest = cube.hi * zz * (S2 + zz * (S3 + zz * (S4 + zz * (S5 + zz * S6))));
  double shift = x.lo * (1 - 0.5 * zz);   // sin(x + lo) = sin x + lo cos x
  DoubleDouble lead = fastTwoSum(x.hi, first.hi);
  DoubleDouble sine = fastTwoSum(
      lead.hi, lead.lo + first.lo + (cube.lo + z.lo * x.hi) * S1 + rest + shift);
  DoubleDouble w = fastTwoSum(1.0, -0.5 * zz);
  double cosTail = w.lo - 0.5 * z.lo +
                   zz * zz * (C1 + zz * (C2 + zz * (C3 + zz * (C4 + zz * (C5 + zz * C6))))) -
                   x.lo * x.hi;   // cos(x + lo) = cos x - lo sin x
  DoubleDouble cosine = fastTwoSum(w.hi, cosTail);
  DoubleDouble q = odd ? divide(cosine, sine) : divide(sine, cosine);
  double result = q.hi + q.lo;
  return odd ? -result : result;
}

}  // namespace

extern "C" {

double vxSin(double x) {
  if (absolute(x) < 0x1p-26) return x;   // sin x = x within half an ulp
  if (!(absolute(x) < Infinity)) return x - x;   // NaN for NaN and infinities
  Reduced a = reduce(x);
  DoubleDouble v = (a.quadrant & 1) ? cosKernel(a.r) : sinKernel(a.r);
  double result = v.hi + v.lo;
  return (a.quadrant & 2) ? -result : result;
}

double vxCos(double x) {
  if (absolute(x) < 0x1p-27) return 1.0;
  if (!(absolute(x) < Infinity)) return x - x;
  Reduced a = reduce(x);
  DoubleDouble v = (a.quadrant & 1) ? sinKernel(a.r) : cosKernel(a.r);
  double result = v.hi + v.lo;
  return ((a.quadrant + 1) & 2) ? -result : result;
}

// tan = sin / cos, or -cos / sin in odd quadrants, divided as pairs so that
// the quotient rounds once.
double vxTan(double x) {
  if (absolute(x) < 0x1p-27) return x;
  if (!(absolute(x) < Infinity)) return x - x;
  Reduced a = reduce(x);
  return tanOfReduced(a.r, a.quadrant & 1);
}

}  // extern "C"

namespace {

// --- atan, asin, atan2 ------------------------------------------------------

// atan(y / x) for pairs 0 <= y <= x, x > 0. Small quotients take the
// series directly (|u| < 1/8: ten terms reach 2^-58), with u formed to a
// pair so that the division's rounding does not reach the result. Larger
// ones take atan(c) from the table for c = k/64 nearest the quotient, plus
// atan(t) for t = (y - c x) / (x + c y), |t| <= 1/128: t's own rounding
// (a few parts in 2^53) is then scaled down by t / atan(c) <= 1/15.
const double SmallQuotient = 0.125;

DoubleDouble atanOfQuotient(DoubleDouble y, DoubleDouble x) {
  double u = y.hi / x.hi;
  if (u < SmallQuotient) {
    DoubleDouble p = twoProduct(u, x.hi);
    double lo = (((y.hi - p.hi) - p.lo) + (y.lo - u * x.lo)) / x.hi;
    double u2 = u * u;
    double series = u * u2 * (-1.0 / 3 + u2 * (1.0 / 5 + u2 * (-1.0 / 7 + u2 * (1.0 / 9 +
                    u2 * (-1.0 / 11 + u2 * (1.0 / 13 + u2 * (-1.0 / 15 + u2 * (1.0 / 17 +
                    u2 * (-1.0 / 19)))))))));
    return fastTwoSum(u, lo + series);
  }
  int k = (int)(u * AtanSteps + 0.5);
  if (k > AtanSteps) k = AtanSteps;
  double c = k * (1.0 / AtanSteps);
  DoubleDouble p = twoProductShort(c, x.hi);
  double top = ((y.hi - p.hi) - p.lo) + (y.lo - c * x.lo);   // y.hi - p.hi is exact
  double t = top / (x.hi + (c * y.hi + (x.lo + c * y.lo)));
  double t2 = t * t;
  double series = t + t * t2 * (-1.0 / 3 + t2 * (1.0 / 5 + t2 * (-1.0 / 7 + t2 * (1.0 / 9))));
  DoubleDouble table = AtanTable[k];
  return fastTwoSum(table.hi, table.lo + series);
}

// pi/2 - a, for a in [0, pi/2].
DoubleDouble halfPiMinus(DoubleDouble a) {
  DoubleDouble s = twoSum(HalfPi.hi, -a.hi);
  return fastTwoSum(s.hi, s.lo + HalfPi.lo - a.lo);
}

// pi - a, for a in [0, pi].
DoubleDouble piMinus(DoubleDouble a) {
  DoubleDouble s = twoSum(Pi.hi, -a.hi);
  return fastTwoSum(s.hi, s.lo + Pi.lo - a.lo);
}


}  // namespace

extern "C" {

double vxAtan(double x) {
  double a = absolute(x);
  if (a != a) return x + x;
  if (a < 0x1p-27) return x;   // atan x = x within half an ulp
  if (a > 0x1p60) return withSignOf(HalfPi.hi, x);
  DoubleDouble v = a <= 1.0 ? atanOfQuotient({a, 0.0}, {1.0, 0.0})
                            : halfPiMinus(atanOfQuotient({1.0, 0.0}, {a, 0.0}));
  return withSignOf(v.hi + v.lo, x);
}

double vxAsin(double x) {
  double a = absolute(x);
  if (!(a <= 1.0)) return (x - x) / (x - x);   // NaN outside [-1, 1] and for NaN
  if (a < 0x1p-26) return x;
  // s = sqrt(1 - a^2) as a pair; asin a = atan(a / s) = pi/2 - atan(s / a).
  DoubleDouble square = twoProduct(a, a);
  DoubleDouble rest = fastTwoSum(1.0, -square.hi);   // exact near a = 1
  double restLo = rest.lo - square.lo;
  double root = squareRoot(rest.hi);
  DoubleDouble rootSquare = twoProduct(root, root);
  DoubleDouble s = {root, root > 0 ? ((rest.hi - rootSquare.hi) - rootSquare.lo + restLo) / (2 * root) : 0.0};
  DoubleDouble v = a <= 0.70710678118654752 ? atanOfQuotient({a, 0.0}, s)
                                             : halfPiMinus(atanOfQuotient(s, {a, 0.0}));
  return withSignOf(v.hi + v.lo, x);
}

double vxAtan2(double y, double x) {
  if (x != x || y != y) return x + y;
  double ay = absolute(y), ax = absolute(x);
  bool left = __builtin_signbit(x);   // x < 0 or x = -0
  // Zeros and infinities, where the quotient says nothing.
  if (ay == 0) return withSignOf(left ? Pi.hi : 0.0, y);
  if (ax == 0) return withSignOf(HalfPi.hi, y);
  if (ax == Infinity || ay == Infinity) {
    if (ax != ay) return withSignOf(ay > ax ? HalfPi.hi : (left ? Pi.hi : 0.0), y);
    DoubleDouble quarter = {Pi.hi / 4, Pi.lo / 4};
    DoubleDouble v = left ? piMinus(quarter) : quarter;
    return withSignOf(v.hi + v.lo, y);
  }
  // Quotients too small to matter beside pi/2 or pi, or too small to be
  // formed as a pair: atan t = t for t < 2^-60.
  if (ay > ax * 0x1p62) return withSignOf(HalfPi.hi, y);
  if (ay < ax * 0x1p-62) return left ? withSignOf(Pi.hi, y) : y / x;
  // Both scaled by one power of two, so that the pair arithmetic neither
  // overflows nor underflows.
  double larger = ay > ax ? ay : ax;
  double scale = larger > 0x1p500 ? 0x1p-600 : larger < 0x1p-500 ? 0x1p600 : 1.0;
  ay *= scale;
  ax *= scale;
  DoubleDouble v = ay <= ax ? atanOfQuotient({ay, 0.0}, {ax, 0.0})
                            : halfPiMinus(atanOfQuotient({ax, 0.0}, {ay, 0.0}));
  if (left) v = piMinus(v);
  return withSignOf(v.hi + v.lo, y);
}

}  // extern "C"

namespace {

// --- exp, log ---------------------------------------------------------------

const int ExpShift = 7;   // log2 of the steps per octave
static_assert(1 << ExpShift == ExpSteps, "exp table");

}  // namespace

extern "C" {

// exp x = 2^(k/128) e^r, x = k ln2/128 + r, |r| <= ln2/256.
double vxExp(double x) {
  if (x != x) return x + x;
  if (x > 709.8) return Infinity;
  if (x < -745.2) return 0x1p-1022 * 0x1p-1022;   // +0
  if (absolute(x) < 0x1p-54) return 1.0 + x;
  double k = nearestInteger(x * StepsPerLn2);
  double rHigh = x - k * Ln2PerStepHead;   // exact: |k| < 2^17
  double r = rHigh - k * Ln2PerStepTail;
  double series = r + r * r * (0.5 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120))));
  int n = (int)k;
  DoubleDouble t = ExpTable[n & ((1 << ExpShift) - 1)];
  double y = t.hi + (t.lo + t.hi * series + t.lo * series);
  return scaleBy(y, n >> ExpShift);   // arithmetic shift: floor(n / 128)
}

// log x = e ln2 + log c + log1p(r), x = 2^e m, m in [sqrt(1/2), sqrt(2)),
// r = m / c - 1 formed exactly, |r| < 1/180.
double vxLog(double x) {
  if (x != x) return x + x;
  if (x < 0) return (x - x) / (x - x);
  if (x == 0) return -1.0 / absolute(x);   // -inf
  if (x == Infinity) return x;
  int e = 0;
  if (x < 0x1p-1022) {   // subnormal
    x *= 0x1p54;
    e = -54;
  }
  uint64_t bits = bitsOf(x);
  e += biasedExponent(x) - ExponentBias;
  double m = fromBits((bits & 0xfffffffffffffull) | ((uint64_t)ExponentBias << 52));
  if (m >= 1.4142135623730950488) {
    m *= 0.5;
    ++e;
  }
  int j = (int)nearestInteger((m - 1.0) * LogSteps);
  const LogEntry& entry = LogTable[j - LogFirst];
  DoubleDouble p = twoProduct(m, entry.inverse);
  double rHigh = p.hi - 1.0;   // exact: p.hi is near 1
  double r = rHigh + p.lo;
  double series = r * r * (-0.5 + r * (1.0 / 3 + r * (-0.25 + r * (0.2 + r * (-1.0 / 6 +
                  r * (1.0 / 7 + r * (-0.125 + r * (1.0 / 9))))))));
  DoubleDouble s = twoSum(e * Ln2Head, entry.minusLog.hi);
  DoubleDouble t = twoSum(s.hi, rHigh);
  return t.hi + (s.lo + t.lo + e * Ln2Tail + entry.minusLog.lo + p.lo + series);
}

double vxSqrt(double x) { return squareRoot(x); }

// floor and ceil from the nearest integer, which SSE2 forms by adding and
// taking away 2^52; values from 2^52 up, infinities and NaN are their own.
double vxFloor(double x) {
  if (!(absolute(x) < 0x1p52)) return x;
  double r = withSignOf(nearestToMagnitude(absolute(x)), x);
  return r > x ? r - 1.0 : r;
}

double vxCeil(double x) {
  if (!(absolute(x) < 0x1p52)) return x;
  double r = withSignOf(nearestToMagnitude(absolute(x)), x);
  return r < x ? withSignOf(r + 1.0, x) : r;
}

}  // extern "C"

#endif
