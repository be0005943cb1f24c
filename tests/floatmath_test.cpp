// The inline float results against the services they stand for: bit for
// bit (float)service(x) over millions of seeded arguments where the effects
// call them and beyond, over arguments whose exact result lies next to the
// midpoint of two floats (where a wrong error bound shows), and over the
// special values.
#include "runtime/floatmath.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <random>
#include <vector>

namespace {

uint32_t bitsOf(float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  return b;
}

bool sameFloat(float a, float b) { return bitsOf(a) == bitsOf(b) || (isnan(a) && isnan(b)); }

// The midpoints between neighbouring floats, seeded, with their magnitude
// uniform in [lo, hi): the values where rounding a double to a float is
// hardest to get right.
std::vector<double> floatMidpoints(uint64_t seed, int count, double lo, double hi) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> magnitude(lo, hi);
  std::vector<double> out;
  for (int k = 0; k < count; ++k) {
    float f = (float)magnitude(random);
    double next = nextafterf(f, INFINITY);
    out.push_back((random() & 1 ? -0.5 : 0.5) * ((double)f + next));
  }
  return out;
}

struct UnaryCase {
  const char* name;
  std::function<float(double)> fast;
  double (*service)(double);
  double lo, hi;                     // the seeded arguments' range
  double (*inverse)(double);         // an argument whose result is the given value
  double midLo, midHi;               // magnitudes of the midpoints tried
};

void PrintTo(const UnaryCase& c, std::ostream* out) { *out << c.name; }

double cosInverse(double c) { return vxAtan2(vxSqrt((1 - c) * (1 + c)), c); }

// Sine, cosine and exp take two arguments at a time: each lane is checked
// beside a different argument in the other.
float expFirst(double x) { return floatExpPair(Double2{x, -0.75 * x})[0]; }
float expSecond(double x) { return floatExpPair(Double2{0.75 * x, x})[1]; }
float sinFirst(double x) { return floatSinCosPair(Double2{x, -0.75 * x}).sin[0]; }
float sinSecond(double x) { return floatSinCosPair(Double2{0.75 * x, x}).sin[1]; }
float cosFirst(double x) { return floatSinCosPair(Double2{x, -0.75 * x}).cos[0]; }
float cosSecond(double x) { return floatSinCosPair(Double2{0.75 * x, x}).cos[1]; }

class FloatUnary : public testing::TestWithParam<UnaryCase> {};

TEST_P(FloatUnary, IsTheServicesResultRounded) {
  const UnaryCase& c = GetParam();
  std::mt19937_64 random(20261212);
  std::uniform_real_distribution<double> argument(c.lo, c.hi);
  int differ = 0;
  double first = 0;
  auto check = [&](double x) {
    if (!sameFloat(c.fast(x), (float)c.service(x)) && differ++ == 0) first = x;
  };
  for (int k = 0; k < 2000000; ++k) check(argument(random));
  for (double m : floatMidpoints(7, 200000, c.midLo, c.midHi)) {
    double x = c.inverse(m);
    check(x);
    check(nextafter(x, INFINITY));
    check(nextafter(x, -INFINITY));
  }
  EXPECT_EQ(differ, 0) << c.name << " first differs at " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Functions, FloatUnary,
    testing::Values(
        UnaryCase{"sin first of two", sinFirst, vxSin, -2000, 2000, vxAsin, 1e-6, 1},
        UnaryCase{"sin second of two", sinSecond, vxSin, -2000, 2000, vxAsin, 1e-6, 1},
        UnaryCase{"cos first of two", cosFirst, vxCos, -2000, 2000, cosInverse, 1e-6, 1},
        UnaryCase{"cos second of two", cosSecond, vxCos, -2000, 2000, cosInverse, 1e-6, 1},
        UnaryCase{"exp first of two", expFirst, vxExp, -90, 90, vxLog, 1e-36, 1e36},
        UnaryCase{"exp second of two", expSecond, vxExp, -90, 90, vxLog, 1e-36, 1e36},
        UnaryCase{"asin", floatAsin, vxAsin, -1, 1, vxSin, 1e-6, 1.57},
        UnaryCase{"atan2 on the unit x", [](double y) { return floatAtan2(y, 1.0); },
                  [](double y) { return vxAtan2(y, 1.0); }, -1e3, 1e3, vxTan, 1e-6, 1.57}),
    [](const testing::TestParamInfo<UnaryCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(FloatAtan2, IsTheServicesResultRoundedInEveryQuadrant) {
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> coordinate(-10, 10);
  std::uniform_int_distribution<int> scale(-40, 40);
  int differ = 0;
  for (int k = 0; k < 2000000; ++k) {
    double y = ldexp(coordinate(random), scale(random)), x = ldexp(coordinate(random), scale(random));
    if (!sameFloat(floatAtan2(y, x), (float)vxAtan2(y, x))) ++differ;
  }
  // Angles next to float midpoints, from every side of the axes.
  for (double m : floatMidpoints(11, 100000, 1e-6, 3.14)) {
    double y = vxSin(m), x = vxCos(m);
    for (double sy : {1.0, -1.0})
      for (double sx : {1.0, -1.0})
        if (!sameFloat(floatAtan2(sy * y, sx * x), (float)vxAtan2(sy * y, sx * x))) ++differ;
  }
  EXPECT_EQ(differ, 0);
}

TEST(FloatMath, SpecialValuesAreTheServices) {
  const double inf = INFINITY, nan = NAN, tiny = 4.9e-324, huge = 1e300;
  const double values[] = {0.0,  -0.0,   tiny, -tiny, 1e-310, 0x1p-30, -0x1p-31, 1, -1, 1.0000000000000002,
                           0x1p20, -0x1p20, 0x1.fffffffffffffp19, 1e22, huge, inf, -inf, nan, 80, 80.5, -80,
                           -80.5, 88.8, -104, 710, 3.141592653589793, 1.5707963267948966};
  for (double x : values) {
    EXPECT_TRUE(sameFloat(floatAsin(x), (float)vxAsin(x))) << "asin " << x;
    for (double x2 : values) {
      EXPECT_TRUE(sameFloat(floatAtan2(x, x2), (float)vxAtan2(x, x2))) << "atan2 " << x << ", " << x2;
      Double2 pair = {x, x2};
      FloatSinCosPair turn = floatSinCosPair(pair);
      Float4 e = floatExpPair(pair);
      for (int lane = 0; lane < 2; ++lane) {
        double a = pair[lane];
        EXPECT_TRUE(sameFloat(turn.sin[lane], (float)vxSin(a))) << "sin " << x << ", " << x2;
        EXPECT_TRUE(sameFloat(turn.cos[lane], (float)vxCos(a))) << "cos " << x << ", " << x2;
        EXPECT_TRUE(sameFloat(e[lane], (float)vxExp(a))) << "exp " << x << ", " << x2;
      }
    }
  }
}

TEST(FloatMath, SquareRootIsTheService) {
  std::mt19937_64 random(5);
  for (int k = 0; k < 1000000; ++k) {
    uint64_t bits = random();
    double x;
    memcpy(&x, &bits, sizeof x);
    double a = squareRoot(x), b = vxSqrt(x);
    ASSERT_TRUE(memcmp(&a, &b, sizeof a) == 0 || (isnan(a) && isnan(b))) << x;
  }
}

}  // namespace
