// The math library against MPFR: errors in ulps over millions of seeded
// arguments per function, drawn where the effects call it, over the whole
// domain by bit pattern, and where range reduction or cancellation is hard;
// and the C library's results for the special values.
#include "vxmath/vxmath.h"

#include <gtest/gtest.h>
#include <math.h>
#include <mpfr.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <random>

namespace {

// The reference precision is far above 53 bits, so rounding the exact value adds a negligible
// amount to the measured error.
const mpfr_prec_t Precision = 160;

// |got - exact| in units of the last place of the exact value's binade
// (2^-1074 at the bottom of the subnormals).
double ulpError(double got, const mpfr_t exact) {
  // When the exact result is NaN, any NaN counts as exact and anything else as an infinite error.
  if (mpfr_nan_p(exact)) return isnan(got) ? 0 : INFINITY;
  if (mpfr_inf_p(exact) || isinf(got)) {
    // A result beyond the largest double may round to infinity.
    mpfr_t limit;
    mpfr_init2(limit, 64);
    mpfr_set_d(limit, DBL_MAX, MPFR_RNDN);
    // Infinity is accepted only where the exact magnitude exceeds DBL_MAX. A finite result against
    // an infinite exact value, or an infinity with the wrong sign, is an infinite error.
    bool beyond = mpfr_cmpabs(exact, limit) > 0;
    mpfr_clear(limit);
    bool sameSign = (got > 0) == (mpfr_sgn(exact) > 0);
    return isinf(got) && beyond && sameSign ? 0 : INFINITY;
  }
  // An exact zero needs a zero of either sign, since -0 == 0.
  if (mpfr_zero_p(exact)) return got == 0 ? 0 : INFINITY;
  // With |exact| in [2^(e-1), 2^e), one ulp is 2^(e-53); for exact = 1.5, e = 1 and the ulp is
  // 2^-52. The clamp keeps subnormals at 2^-1074.
  long exponent = mpfr_get_exp(exact);   // exact = m 2^exponent, 1/2 <= |m| < 1
  long ulpExponent = exponent - 53 < -1074 ? -1074 : exponent - 53;
  mpfr_t diff;
  // Wide enough that, when got is near exact, the subtraction holds the difference without
  // rounding.
  mpfr_init2(diff, Precision + 64);
  mpfr_set_d(diff, got, MPFR_RNDN);
  mpfr_sub(diff, diff, exact, MPFR_RNDN);
  // Multiplying by a power of two is exact and turns the difference into ulps.
  mpfr_mul_2si(diff, diff, -ulpExponent, MPFR_RNDN);
  double error = fabs(mpfr_get_d(diff, MPFR_RNDN));
  mpfr_clear(diff);
  return error;
}

typedef int (*MpfrUnary)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

struct Worst {
  double error = 0, x = 0, y = 0;
  void see(double e, double at, double at2 = 0) {
    // Written as !(e <= error) so that a NaN error, from a NaN result against a finite exact
    // value, is recorded and then fails EXPECT_LE.
    if (!(e <= error)) error = e, x = at, y = at2;
  }
};

class Arguments {
 public:
  // A fixed seed gives the same arguments on every run.
  explicit Arguments(uint64_t seed) : random_(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
  // A double of either sign with its exponent uniform in [lowest, highest).
  double logUniform(int lowest, int highest) {
    // The mantissa is in [1, 2), so |result| is in [2^lowest, 2^highest), and one random bit picks
    // the sign.
    double m = uniform(1, 2);
    int e = std::uniform_int_distribution<int>(lowest, highest - 1)(random_);
    return ldexp(m, e) * (random_() & 1 ? -1 : 1);
  }
  // Any finite double, every bit pattern alike.
  double anyFinite() {
    for (;;) {
      // Uniform bits make each binade equally likely, so subnormals and huge values are as common
      // as ordinary ones. Patterns with the all-ones exponent (infinity, NaN) are drawn again.
      uint64_t bits = random_();
      double x;
      memcpy(&x, &bits, sizeof x);
      if (isfinite(x)) return x;
    }
  }
  // The double nearest n pi/2 for a random n below 2^limit, moved a few ulps:
  // the arguments whose reduction cancels most.
  double nearQuarterTurns(int limit) {
    // n is an integer in [1, 2^limit).
    double n = floor(uniform(1, ldexp(1, limit)));
    // The product rounds, so x lands near, not on, n times pi/2.
    double x = n * 1.5707963267948966;
    // A shift of up to three ulps either way.
    int steps = std::uniform_int_distribution<int>(-3, 3)(random_);
    for (; steps > 0; --steps) x = nextafter(x, INFINITY);
    for (; steps < 0; ++steps) x = nextafter(x, -INFINITY);
    return x;
  }

 private:
  std::mt19937_64 random_;
};

typedef std::function<double(Arguments&)> Draw;

struct Sample {
  Draw draw;
  int count;
};

// Each argument is converted exactly into a 53-bit MPFR number, then the reference function gives
// its value at Precision bits. Samples run in order from one generator.
Worst measure(double (*ours)(double), MpfrUnary exact, const std::vector<Sample>& samples,
              uint64_t seed) {
  Arguments args(seed);
  mpfr_t in, out;
  mpfr_init2(in, 53);
  mpfr_init2(out, Precision);
  Worst worst;
  for (const Sample& sample : samples) {
    for (int i = 0; i < sample.count; ++i) {
      double x = sample.draw(args);
      mpfr_set_d(in, x, MPFR_RNDN);
      exact(out, in, MPFR_RNDN);
      worst.see(ulpError(ours(x), out), x);
    }
  }
  mpfr_clears(in, out, (mpfr_ptr)0);
  return worst;
}

// The largest error is printed even when the test passes. For atan2 the second argument is printed
// as well.
void expectWithinOneUlp(const char* name, const Worst& worst) {
  printf("%s: largest error %.3f ulp at %a\n", name, worst.error, worst.x);
  EXPECT_LE(worst.error, 1.0) << name << " at " << worst.x << " (" << worst.y << ")";
}

#ifdef VX_LIBC_MATH
#define SKIP_FOR_LIBC() GTEST_SKIP() << "the C library stands in for vxmath in this build"
#else
#define SKIP_FOR_LIBC() (void)0
#endif

struct UnaryCase {
  const char* name;
  double (*ours)(double);
  MpfrUnary exact;
  std::vector<Sample> samples;
};

const int Million = 1000000;

// About 2.3 million arguments in all: 1M over [-800, 800], 0.5M over [-4, 4], 0.5M log-uniform,
// 250k near multiples of pi/2, and 50k raw bit patterns.
std::vector<Sample> trigonometricSamples() {
  return {{[](Arguments& a) { return a.uniform(-800, 800); }, Million},
          {[](Arguments& a) { return a.uniform(-4, 4); }, Million / 2},
          {[](Arguments& a) { return a.logUniform(-40, 40); }, Million / 2},
          {[](Arguments& a) { return a.nearQuarterTurns(20); }, 200000},
          {[](Arguments& a) { return a.nearQuarterTurns(52); }, 50000},
          {[](Arguments& a) { return a.anyFinite(); }, 50000}};
}

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const UnaryCase& c, std::ostream* out) { *out << c.name; }

class MathAgainstMpfr : public ::testing::TestWithParam<UnaryCase> {};

TEST_P(MathAgainstMpfr, WithinOneUlp) {
  SKIP_FOR_LIBC();
  const UnaryCase& c = GetParam();
  // The seed depends only on the name's length, so sin, cos and tan draw identical arguments.
  expectWithinOneUlp(c.name, measure(c.ours, c.exact, c.samples, 0x5eed0000u + strlen(c.name)));
}

// asin draws 1 - |d| with |d| in [2^-53, 2^-1), giving values from just over 0.5 up to one ulp
// below 1. log's last sample is subnormal, and exp's range reaches underflow and overflow.
INSTANTIATE_TEST_SUITE_P(
    Functions, MathAgainstMpfr,
    ::testing::Values(
        UnaryCase{"sin", vxSin, mpfr_sin, trigonometricSamples()},
        UnaryCase{"cos", vxCos, mpfr_cos, trigonometricSamples()},
        UnaryCase{"tan", vxTan, mpfr_tan, trigonometricSamples()},
        UnaryCase{"atan", vxAtan, mpfr_atan,
                  {{[](Arguments& a) { return a.uniform(-4, 4); }, Million},
                   {[](Arguments& a) { return a.logUniform(-60, 70); }, Million / 2},
                   {[](Arguments& a) { return a.anyFinite(); }, 50000}}},
        UnaryCase{"asin", vxAsin, mpfr_asin,
                  {{[](Arguments& a) { return a.uniform(-1, 1); }, Million},
                   {[](Arguments& a) { return copysign(1 - fabs(a.logUniform(-53, -1)), a.uniform(-1, 1)); }, Million / 2},
                   {[](Arguments& a) { return a.logUniform(-60, 0); }, Million / 2}}},
        UnaryCase{"exp", vxExp, mpfr_exp,
                  {{[](Arguments& a) { return a.uniform(-746, 710); }, Million},
                   {[](Arguments& a) { return a.uniform(-2, 2); }, Million / 2},
                   {[](Arguments& a) { return a.logUniform(-60, 10); }, Million / 2}}},
        UnaryCase{"log", vxLog, mpfr_log,
                  {{[](Arguments& a) { return fabs(a.anyFinite()); }, Million},
                   {[](Arguments& a) { return a.uniform(0.5, 2); }, Million / 2},
                   {[](Arguments& a) { return 1 + a.logUniform(-53, -1); }, Million / 2},
                   {[](Arguments& a) { return ldexp(a.uniform(0, 1), -1022); }, 100000}}},
        UnaryCase{"sqrt", vxSqrt, mpfr_sqrt,
                  {{[](Arguments& a) { return fabs(a.anyFinite()); }, Million}}}),
    [](const ::testing::TestParamInfo<UnaryCase>& info) { return std::string(info.param.name); });

// Four draws of half a million (y, x) pairs each, with both inputs in the worst record.
TEST(MathAgainstMpfr, Atan2WithinOneUlp) {
  SKIP_FOR_LIBC();
  Arguments args(0xa7a2);
  mpfr_t y, x, out;
  // y and x get 53 bits so the doubles convert exactly; only the result uses Precision bits.
  mpfr_inits2(53, y, x, (mpfr_ptr)0);
  mpfr_init2(out, Precision);
  Worst worst;
  const std::function<void(double*, double*)> draws[] = {
      [&](double* py, double* px) { *py = args.uniform(-1, 1), *px = args.uniform(-1, 1); },
      [&](double* py, double* px) { *py = args.logUniform(-70, 70), *px = args.logUniform(-70, 70); },
      [&](double* py, double* px) { *py = args.anyFinite(), *px = args.anyFinite(); },
      [&](double* py, double* px) {   // nearly equal magnitudes, any quadrant
        *px = args.logUniform(-10, 10);
        *py = copysign(fabs(*px) * (1 + args.uniform(-1e-6, 1e-6)), args.uniform(-1, 1));
      }};
  for (const auto& draw : draws) {
    for (int i = 0; i < Million / 2; ++i) {
      double py, px;
      draw(&py, &px);
      mpfr_set_d(y, py, MPFR_RNDN);
      mpfr_set_d(x, px, MPFR_RNDN);
      mpfr_atan2(out, y, x, MPFR_RNDN);
      worst.see(ulpError(vxAtan2(py, px), out), py, px);
    }
  }
  mpfr_clears(y, x, out, (mpfr_ptr)0);
  expectWithinOneUlp("atan2", worst);
}

// Special values give the C library's results, bit for bit (NaN as any NaN).
struct Special {
  const char* name;
  double got, expected;
};

// Compares bits, so +0 and -0 differ. Any two NaNs match, whatever their payloads.
bool sameResult(double a, double b) {
  if (isnan(a) || isnan(b)) return isnan(a) && isnan(b);
  return memcmp(&a, &b, sizeof a) == 0;
}

TEST(MathSpecialValues, MatchTheCLibrary) {
  // tiny is the smallest subnormal and 0x1p-1022 the smallest normal.
  const double inf = INFINITY, nan = NAN, tiny = 0x1p-1074, huge = DBL_MAX;
  const double xs[] = {0.0, -0.0, tiny, -tiny, 0x1p-1022, 1.0, -1.0, 0.5, huge, -huge, inf, -inf, nan};
  for (double x : xs) {
    const Special cases[] = {
        {"sin", vxSin(x), sin(x)},       {"cos", vxCos(x), cos(x)},
        {"tan", vxTan(x), tan(x)},       {"atan", vxAtan(x), atan(x)},
        {"asin", vxAsin(x), asin(x)},    {"exp", vxExp(x), exp(x)},
        {"log", vxLog(x), log(x)},       {"sqrt", vxSqrt(x), sqrt(x)},
        {"floor", vxFloor(x), floor(x)}, {"ceil", vxCeil(x), ceil(x)}};
    for (const Special& c : cases) {
      // Finite non-trivial values are the random tests' business; here the
      // zeros, infinities and NaN must be exact.
      if (isfinite(c.expected) && c.expected != 0 && fabs(c.expected) != 1 && !isnan(c.expected))
        continue;
      // Results such as cos(0) = 1, exp(0) = 1, log(1) = +0 or sqrt(-0) = -0 must match bit for
      // bit.
      EXPECT_TRUE(sameResult(c.got, c.expected)) << c.name << "(" << x << ") = " << c.got
                                                 << ", the C library gives " << c.expected;
    }
  }
}

TEST(MathSpecialValues, Atan2QuadrantsAndZeros) {
  const double inf = INFINITY, nan = NAN;
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, -3.5, inf, -inf, nan, 1e300, -1e-300};
  for (double y : values) {
    for (double x : values) {
      double expected = atan2(y, x);
      // Zero and NaN results must match exactly, signed zeros included. Others may differ by 4e-16
      // relative, roughly two to four ulps.
      if (expected == 0 || isnan(expected)) {
        EXPECT_TRUE(sameResult(vxAtan2(y, x), expected)) << "atan2(" << y << ", " << x << ")";
      } else {
        EXPECT_NEAR(vxAtan2(y, x), expected, 4e-16 * fabs(expected))
            << "atan2(" << y << ", " << x << ")";
      }
    }
  }
  // These are the exact bits of the doubles nearest pi/2 and pi.
  EXPECT_EQ(vxAtan2(1.0, 0.0), 0x1.921fb54442d18p+0);   // pi/2
  EXPECT_EQ(vxAtan2(0.0, -1.0), 0x1.921fb54442d18p+1);  // pi
}

TEST(MathSpecialValues, FloorAndCeilKeepSignsAndHalves) {
  // Halves check the rounding direction, and -0 and -tiny check sign keeping, since ceil(-tiny) is
  // -0. Values near 2^52 are where doubles stop having fractional parts.
  const double xs[] = {-0.5, 0.5, -1.5, 1.5, -0.0, 2.5, -2.5, 0x1p52 - 0.5, -(0x1p52 - 0.5),
                       0x1p52, 0x1p-1074, -0x1p-1074, 4503599627370495.5, 1e300};
  for (double x : xs) {
    EXPECT_TRUE(sameResult(vxFloor(x), floor(x))) << "floor(" << x << ")";
    EXPECT_TRUE(sameResult(vxCeil(x), ceil(x))) << "ceil(" << x << ")";
  }
  Arguments args(0xf100);
  for (int i = 0; i < Million; ++i) {
    // Even i draws from raw bit patterns and odd i from moderate magnitudes, where fractional
    // parts exist.
    double x = i % 2 ? args.logUniform(-30, 60) : args.anyFinite();
    // ASSERT stops at the first mismatch instead of logging up to a million.
    ASSERT_TRUE(sameResult(vxFloor(x), floor(x))) << "floor(" << x << ")";
    ASSERT_TRUE(sameResult(vxCeil(x), ceil(x))) << "ceil(" << x << ")";
  }
}

}  // namespace
