/*
 * Tests the water effects' field samplers, the camera's row walk, and the ripple and drop waves.
 * Sampler results are checked against pixels placed in a padded buffer and against a bilinear
 * reference worked out one point at a time. Every four-lane routine (SampleVideoFour,
 * sampleMixFour, atFour, the Float4 rippleMix, forEachFour) must match its one-point form bit for
 * bit, whatever the other lanes hold. Ripple and drop tests set a surface up from parameters and a
 * progress, then check how size, height, speed and direction scale its fields. A field made by
 * convertToLinear is released with releaseLinear once its test is done with it.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>

#include "runtime/operator.h"
#include "tests/testhost.h"
#include "water/drop.h"
#include "water/ripple.h"
#include "water/waterview.h"

namespace {

// Whether two samples hold the same bits.
template <class Sample>
bool sameBits(const Sample& a, const Sample& b) {
  // memcmp compares bytes, which is stricter than ==: two NaNs with the same bits count as equal,
  // and 0.0 differs from -0.0.
  return memcmp(&a, &b, sizeof a) == 0;
}

// A 4 x 3 field with distinct pixels, inside a wider buffer.
struct SmallField {
  // The buffer is (width + 3) x (height + 2) words, all set to one fill colour, so a sampler that
  // reads outside the field picks up that colour instead of a field pixel. For example, a 4 x 3
  // field lives in a 7 x 5 buffer of 35 words.
  std::vector<uint32_t> buffer;
  OpImage image;
  SmallField(int width, int height) : buffer((width + 3) * (height + 2), videoWord(200, 30, 220)) {
    // The 2 and 1 passed here match the offsets that pixel() adds, x + 2 and y + 1, so the field
    // starts at column 2 of row 1 of the buffer.
    image = OpImage{buffer.data(), (int16_t)(width + 3), (int16_t)(height + 2), 2, 1,
                    (int16_t)width, (int16_t)height};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixel(x, y) = videoWord(30 + 40 * x, 100 + 10 * y, 140) | 7;
  }
  // Returns a reference, so tests can both read and overwrite field pixels in place.
  uint32_t& pixel(int x, int y) { return buffer[(y + 1) * image.stride + x + 2]; }
};

// The 4-byte VideoPixel is copied into a word so that it compares directly with pixel() words
// through EXPECT_EQ.
uint32_t sampleVideo(const FieldView& view, float x, float y) {
  VideoPixel out;
  SampleVideo(view, &out, x, y);
  uint32_t word;
  memcpy(&word, &out, 4);
  return word;
}

LinearRgb linearOf(uint32_t word) {
  VideoPixel p;
  memcpy(&p, &word, 4);
  LinearRgb c;
  VideoToLinear(&c, &p);
  return c;
}

// A coordinate of n + 0.5 is the centre of pixel n. Points beyond the field clamp to the edge
// pixel.
TEST(SamplerTest, PixelCentresAndClampedPointsGiveThePixelsThemselves) {
  SmallField f(4, 3);
  FieldView view = InitFieldView(&f.image);
  // The last pixel comes back with all four bytes, unconverted.
  EXPECT_EQ(sampleVideo(view, 3.5f, 2.5f), f.pixel(3, 2));
  EXPECT_EQ(sampleVideo(view, 1e30f, 1e30f), f.pixel(3, 2));
  LinearRgb first, expected = linearOf(f.pixel(0, 0));
  SampleLinear(view, &first, 0.5f, 0.5f);
  EXPECT_EQ(first.red, expected.red);
  EXPECT_EQ(first.blue, expected.blue);

  // Each entry gives the pixel that is expected. A coordinate below 0.5, NaN or -INFINITY takes
  // index 0, and one at or beyond the field's size takes the last index. For example, x = -10
  // clamps to column 0, while y = 3.5 is the centre of row 2. NaN lands on index 0 because both of
  // the reference's comparisons against it are false.
  struct { float x, y; int px, py; } clamped[] = {
      {-10.0f, 3.5f, 0, 2}, {-10.0f, 1.5f, 0, 1}, {2.5f, -1e30f, 2, 0}, {1e9f, 0.5f, 3, 0},
      {NAN, 1.5f, 0, 1}, {-INFINITY, INFINITY, 0, 2}};
  for (auto c : clamped) {
    LinearRgb got, want = linearOf(f.pixel(c.px, c.py));
    SampleLinear(view, &got, c.x, c.y);
    EXPECT_EQ(got.green, want.green) << c.x << ", " << c.y;
  }
}

// x = 1.0 lies halfway between the centres 0.5 and 1.5, so both pixels get weight 0.5.
TEST(SamplerTest, HalfwayBetweenTwoPixelsIsTheirLinearMean) {
  SmallField f(4, 3);
  FieldView view = InitFieldView(&f.image);
  LinearRgb got, a = linearOf(f.pixel(0, 0)), b = linearOf(f.pixel(1, 0));
  SampleLinear(view, &got, 1.0f, 0.5f);
  EXPECT_FLOAT_EQ(got.red, (a.red + b.red) / 2);
  EXPECT_FLOAT_EQ(got.blue, (a.blue + b.blue) / 2);
}

// In the one-wide column, y = 1.25 becomes 0.75 after the half-pixel shift, giving 0.75 of row 1.
// The x neighbour clamps back to column 0, so the x weight changes nothing. In the one-high row, x
// = 2.0 gives weight 0.5 between columns 1 and 2, and y = 0.1 shifts below zero to row 0 with
// weight 0.
TEST(SamplerTest, FieldsOneWideOrOneHighInterpolateAlongTheOtherAxisOnly) {
  SmallField column(1, 3), row(4, 1);
  FieldView columnView = InitFieldView(&column.image), rowView = InitFieldView(&row.image);
  LinearRgb got, a = linearOf(column.pixel(0, 0)), b = linearOf(column.pixel(0, 1));
  SampleLinear(columnView, &got, 0.9f, 1.25f);
  EXPECT_FLOAT_EQ(got.green, a.green + (b.green - a.green) * 0.75f);
  a = linearOf(row.pixel(1, 0));
  b = linearOf(row.pixel(2, 0));
  SampleLinear(rowView, &got, 2.0f, 0.1f);
  EXPECT_FLOAT_EQ(got.red, (a.red + b.red) / 2);
}

// Each callback must start where the last one ended, with lanes = min(4, columns left). All four u
// lanes still hold viewU, even past the end of the row. For example, 7 columns give calls at 0 (4
// lanes) and 4 (3 lanes), and 718 give 179 full calls plus one of 2 lanes. With 0 columns there is
// no call at all, and next stays 0.
TEST(WaterViewTest, RowsAreWalkedInFoursOfTheirOwnColumns) {
  WaterCamera camera = makeWaterCamera(720, 288, 1.875f, RippleSinTilt, RippleCosTilt);
  for (int columns : {0, 1, 4, 7, 718}) {
    int next = 0;
    forEachFour(camera, columns, [&](int i, Float4 u, int lanes) {
      EXPECT_EQ(i, next);
      EXPECT_EQ(lanes, std::min(4, columns - i));
      for (int k = 0; k < 4; ++k) EXPECT_EQ(u[k], viewU(camera, i + k));
      next += lanes;
    });
    EXPECT_EQ(next, columns);
  }
}

// With zero normals, each pixel centre's view-plane point must map back to that centre, checked at
// two scales on every 7th row and every 11th column.
TEST(WaterViewTest, FlatWaterSamplesEveryPixelAtItsOwnCentre) {
  for (float scale : {1.875f, 2.25f}) {
    WaterCamera camera = makeWaterCamera(720, 288, scale, RippleSinTilt, RippleCosTilt);
    for (int j = 0; j < 288; j += 7)
      for (int i = 0; i < 720; i += 11) {
        SamplePoint p = ReflectSample(camera, viewU(camera, i), viewV(camera, j), 0.0f, 0.0f);
        EXPECT_NEAR(p.x, i + 0.5f, 1e-3) << i << ", " << j;
        EXPECT_NEAR(p.y, j + 0.5f, 1e-3) << i << ", " << j;
      }
  }
}

TEST(RippleTest, EnvelopeRisesAndFallsContinuously) {
  // The envelope is 0.5 at 0.05 and 0.95, and 1 from 0.1 through 0.9. The value just below 0.1
  // checks that it reaches 1 without a jump.
  EXPECT_FLOAT_EQ(waveEnvelope(0.05f), 0.5f);
  EXPECT_NEAR(waveEnvelope(0.1f), 1.0f, 1e-6);
  EXPECT_NEAR(waveEnvelope(0.0999999f), 1.0f, 1e-5);
  EXPECT_EQ(waveEnvelope(0.5f), 1.0f);
  EXPECT_NEAR(waveEnvelope(0.9f), 1.0f, 1e-6);
  EXPECT_NEAR(waveEnvelope(0.95f), 0.5f, 1e-6);
}

RippleSurface ripple(int direction, int speed, int waveSize, int waveHeight, float progress) {
  RippleSurface s;
  s.setup(RippleParameters{direction, speed, waveSize, waveHeight}, progress);
  return s;
}

TEST(RippleTest, ParametersScaleTheWavesAsTheyShould) {
  // Height 2 gives four times the slope of height 0, so each step of height doubles the slope.
  EXPECT_FLOAT_EQ(ripple(0, 5, 1, 2, 0.5f).slope, 4 * ripple(0, 5, 1, 0, 0.5f).slope);
  RippleSurface small = ripple(0, 5, 0, 1, 0.5f), large = ripple(0, 5, 2, 1, 0.5f);
  // Size 2 has a quarter of size 0's ground scale (14 down to 3.5) and four times its slope.
  EXPECT_FLOAT_EQ(small.groundScale, 14.0f);
  EXPECT_FLOAT_EQ(large.groundScale, 3.5f);
  EXPECT_FLOAT_EQ(small.slope * 4, large.slope);
  // Each wave vector is 2 pi long: one wave per ground unit.
  EXPECT_NEAR(hypot(small.k1x, small.k1y), 2 * M_PI, 1e-5);
  EXPECT_NEAR(hypot(small.k2x, small.k2y), 2 * M_PI, 1e-5);
}

TEST(RippleTest, SpeedSetsHowManyWavesPassOverTheEffect) {
  for (int speed : {2, 10}) {
    // From progress 0 to 1 the phase turns speed whole cycles of 2 pi. For example, speed 10 turns
    // through 20 pi.
    float start = ripple(0, speed, 1, 1, 0.0f).phase, end = ripple(0, speed, 1, 1, 1.0f).phase;
    EXPECT_NEAR((end - start) / (2 * M_PI), speed, 1e-5);
  }
}

TEST(RippleTest, OppositeDirectionReversesTheWaves) {
  // Direction 2 negates both wave vectors.
  RippleSurface forward = ripple(0, 5, 1, 1, 0.5f), backward = ripple(2, 5, 1, 1, 0.5f);
  EXPECT_NEAR(backward.k1x, -forward.k1x, 1e-5);
  EXPECT_NEAR(backward.k1y, -forward.k1y, 1e-5);
  EXPECT_NEAR(backward.k2x, -forward.k2x, 1e-5);
  EXPECT_NEAR(backward.k2y, -forward.k2y, 1e-5);
  // A direction outside the list takes the first.
  EXPECT_EQ(ripple(7, 5, 1, 1, 0.5f).k1x, forward.k1x);
}

TEST(RippleTest, EachLaneIsThatPointsOwnSurface) {
  WaterCamera camera = makeWaterCamera(720, 288, 1.875f, RippleSinTilt, RippleCosTilt);
  // The fixed seed makes a failing point reproducible.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
  for (int direction = 0; direction < 4; ++direction)
    for (float progress : {0.0f, 0.3f, 0.95f}) {
      // Integer division gives speeds 2, 3, 4 and 6, and direction % 3 gives sizes 0, 1, 2 and 0,
      // so several parameter mixes are covered.
      RippleSurface s = ripple(direction, 2 + 4 * direction / 3, direction % 3, 1, progress);
      for (int k = 0; k < 5000; ++k) {
        Float4 u = {coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
        float v = coordinate(random) / 4;
        for (bool withShape : {false, true}) {
          RippleSamples four = s.atFour(camera, u, v, withShape);
          for (int lane = 0; lane < 4; ++lane)
            ASSERT_TRUE(sameBits(four[lane], s.at(camera, u[lane], v, withShape)))
                << direction << " " << progress << " at " << u[lane] << ", " << v;
          // Without shape, lane 0's shape must come out as 0.
          if (!withShape) {
            EXPECT_EQ(four.shape[0], 0.0f);
          }
        }
      }
    }
}

TEST(RippleTest, OneFieldEffectRendersTheMiddleAtFullHeight) {
  OpRequest request = {OpRender, 0, 0, 1, 0};
  // This request's progress must be exactly 0.5, which the envelope maps to full height. The
  // second request's progress must stay below 1.
  EXPECT_EQ(effectProgress(&request), 0.5f);
  EXPECT_EQ(waveEnvelope(effectProgress(&request)), 1.0f);
  OpRequest last = {OpRender, 0, 0, 100000, 99999};
  EXPECT_LT(effectProgress(&last), 1.0f);
}

}  // namespace

namespace {

// Unlike the ripple, a drop's setup also needs the camera.
DropWave drop(int waveSize, int waveHeight, float progress, const WaterCamera& camera) {
  DropWave w;
  w.setup(DropParameters{waveSize, waveHeight}, progress, camera);
  return w;
}

// Ground distance from the impact point under view-plane point (u, v).
float distanceFromImpact(const DropWave& w, const WaterCamera& camera, float u, float v) {
  // Because the offset moves the ground origin onto the impact point, the distance is just the
  // length of (gx, gy).
  GroundPoint g = groundPoint(camera, DropGroundScale, w.groundOffset, u, v);
  return sqrtf(g.gx * g.gx + g.gy * g.gy);
}

// The odd 17 x 300 view and the two scales check that the reach fits every corner, to within 1e-4
// of the reach.
TEST(DropTest, CornersLieAtTheReachFromTheImpactPoint) {
  struct { int width, height; float scale; } views[] = {
      {720, 288, 1.875f}, {720, 240, 2.25f}, {1920, 540, 1.875f}, {64, 64, 2.25f}, {17, 300, 1.875f}};
  for (auto view : views) {
    WaterCamera camera = makeWaterCamera(view.width, view.height, view.scale, DropSinTilt, DropCosTilt);
    DropWave w = drop(1, 1, 0.5f, camera);
    float halfX = camera.extentX / 2, halfY = camera.extentY / 2;
    for (float u : {-halfX, halfX}) {
      for (float v : {-halfY, halfY}) {
        EXPECT_NEAR(distanceFromImpact(w, camera, u, v), w.reach, 1e-4 * w.reach)
            << view.width << "x" << view.height << " at " << u << ", " << v;
      }
    }
    // The impact point is on the picture's vertical centre line.
    EXPECT_LT(distanceFromImpact(w, camera, 0.0f, viewV(camera, view.height / 3)), w.reach / 2);
  }
}

TEST(DropTest, InsideTheInnerRadiusTheWaterIsCalmAndShowsTheIncomingClip) {
  WaterCamera camera = makeWaterCamera(720, 288, 1.875f, DropSinTilt, DropCosTilt);
  DropWave w = drop(1, 2, 0.5f, camera);
  int inside = 0;
  // The sample is taken every 3rd row and 5th column. Requiring more than 100 points inside keeps
  // the checks from passing with nothing tested.
  for (int j = 0; j < 288; j += 3)
    for (int i = 0; i < 720; i += 5) {
      float u = viewU(camera, i), v = viewV(camera, j);
      DropSample s = w.at(camera, u, v);
      if (distanceFromImpact(w, camera, u, v) < w.innerRadius) {
        ++inside;
        EXPECT_EQ(s.nx, 0.0f);
        EXPECT_EQ(s.ny, 0.0f);
        EXPECT_EQ(s.mix, 1.0f);
      }
    }
  EXPECT_GT(inside, 100);
}

TEST(DropTest, MixIsContinuousAtTheInnerRadiusAndZeroFarOut) {
  WaterCamera camera = makeWaterCamera(720, 288, 1.875f, DropSinTilt, DropCosTilt);
  DropWave w = drop(1, 1, 0.3f, camera);
  // Walk down the centre line from the impact point outward.
  bool crossed = false;
  for (int j = 0; j < 288; ++j) {
    float v = viewV(camera, j);
    float d = distanceFromImpact(w, camera, 0.0f, v);
    DropSample s = w.at(camera, 0.0f, v);
    // Just outside the inner radius, mix must still be within 1e-6 of 1, which shows there is no
    // step at the boundary. Past twice the outer radius it must be exactly 0. crossed proves the
    // band was reached.
    if (d >= w.innerRadius && d < w.innerRadius * 1.2f) {
      EXPECT_NEAR(s.mix, 1.0f, 1e-6) << d;
      crossed = true;
    }
    if (d > 2 * w.outerRadius) {
      EXPECT_EQ(s.mix, 0.0f) << d;
    }
  }
  EXPECT_TRUE(crossed);
}

TEST(DropTest, ParametersScaleTheWave) {
  WaterCamera camera = makeWaterCamera(720, 288, 1.875f, DropSinTilt, DropCosTilt);
  DropWave small = drop(0, 1, 0.0f, camera), large = drop(2, 1, 0.0f, camera);
  // Size 0 grows at 100 and size 2 at 25. Size 2 starts with four times the outer radius but grows
  // less relative to its start, and height 2 gives four times the amplitude of height 0.
  EXPECT_FLOAT_EQ(small.growth, 100.0f);
  EXPECT_FLOAT_EQ(large.growth, 25.0f);
  EXPECT_FLOAT_EQ(small.outerRadius * 4, large.outerRadius);   // a quarter of the ring at the start
  EXPECT_GT(drop(0, 1, 0.5f, camera).outerRadius / small.outerRadius,
            drop(2, 1, 0.5f, camera).outerRadius / large.outerRadius);   // and grows faster
  EXPECT_FLOAT_EQ(drop(1, 2, 0.5f, camera).amplitude, 4 * drop(1, 0, 0.5f, camera).amplitude);
  // The ring ends beyond every corner.
  EXPECT_NEAR(drop(1, 1, 1.0f, camera).outerRadius, 2 * small.reach, 1e-4);
}

// The rows of every water effect are walked four columns at a time; each
// lane must be its own column's wave and sample point, whatever its
// neighbours are: calm or not, inside the ring or beyond it, over every
// progress and parameter.
TEST(DropTest, EachLaneOfARowIsThatColumnsOwnWaveAndSamplePoint) {
  // 718 columns leave a final call of 2 lanes, so partial groups are covered.
  WaterCamera camera = makeWaterCamera(718, 288, 1.875f, DropSinTilt, DropCosTilt);
  int visits = 0, calm = 0, waves = 0;
  for (float progress : {0.0f, 0.05f, 0.3f, 0.5f, 0.8f, 0.97f, 1.0f})
    for (int size = 0; size <= 2; ++size) {
      // Size and height move in opposite directions, giving the pairs (0, 2), (1, 1) and (2, 0).
      DropWave w = drop(size, 2 - size, progress, camera);
      for (int j = 0; j < 288; j += 7) {
        float v = viewV(camera, j);
        forEachFour(camera, 718, [&](int i, Float4 u, int lanes) {
          DropSamples four = w.atFour(camera, u, v);
          SamplePointOf<Float4> points = dropSamplePoints(camera, u, v, i, j, four);
          for (int k = 0; k < lanes; ++k) {
            DropSample one = w.at(camera, u[k], v);
            ASSERT_TRUE(sameBits(four[k], one)) << progress << " " << i + k << ", " << j;
            bool flat = one.nx == 0 && one.ny == 0;
            // A calm lane samples its own pixel centre. A moving lane takes the reflected point.
            SamplePoint want = flat ? SamplePoint{i + k + 0.5f, j + 0.5f}
                                    : ReflectSample(camera, u[k], v, one.nx, one.ny);
            ASSERT_TRUE(sameBits(SamplePoint{points.x[k], points.y[k]}, want)) << i + k << ", " << j;
            ++(flat ? calm : waves);
            ++visits;
          }
        });
      }
    }
  // Both branches must each cover more than a tenth of the visits, so neither is left untested.
  EXPECT_GT(calm, visits / 10);
  EXPECT_GT(waves, visits / 10);
}

TEST(DropTest, FourPointsAreEachPointsOwnWave) {
  WaterCamera camera = makeWaterCamera(720, 288, 1.875f, DropSinTilt, DropCosTilt);
  DropWave w = drop(1, 1, 0.4f, camera);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f);
  for (int k = 0; k < 20000; ++k) {
    Float4 u = {coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
    float v = coordinate(random) / 4;
    DropSamples four = w.atFour(camera, u, v);
    for (int lane = 0; lane < 4; ++lane)
      ASSERT_TRUE(sameBits(four[lane], w.atFour(camera, floatLanes(u[lane]), v)[0]))
          << u[lane] << ", " << v << " lane " << lane;
  }
}

TEST(RippleTest, TransitionMixFollowsTheHeightShape) {
  // The crest of shape 2 reaches a mix of 0.5 at progress 0.25 and the trough of shape -2 at 0.75.
  // A flat point reaches it at 0.5, and at 0.1 or 0.9 the extremes are still at 0 or already at 1.
  EXPECT_EQ(rippleMix(0.0f, 0.5f), 0.5f);
  EXPECT_EQ(rippleMix(2.0f, 0.25f), 0.5f);    // highest crests turn half-way first
  EXPECT_EQ(rippleMix(-2.0f, 0.75f), 0.5f);   // deepest troughs last
  EXPECT_EQ(rippleMix(2.0f, 0.1f), 0.0f);
  EXPECT_EQ(rippleMix(-2.0f, 0.9f), 1.0f);
  // Four points in lanes: each lane is that point's own mix, NaN passing
  // through as it does for one point.
  const Float4 shapes = {0.0f, 2.0f, -2.0f, NAN};
  for (float progress : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
    Float4 four = rippleMix(shapes, progress);
    for (int k = 0; k < 4; ++k) {
      float one = rippleMix(shapes[k], progress);
      // sameBits lets the NaN lane pass, since NaN never compares equal under ==.
      EXPECT_TRUE(sameBits(four[k], one)) << k << " at " << progress;
    }
  }
}

TEST(SamplerTest, MixOfTwoFieldsIsTakenInLinearLight) {
  SmallField a(4, 3), b(2, 2);
  FieldView from = InitFieldView(&a.image), to = InitFieldView(&b.image);
  VideoPixel got;
  // Both fields are sampled at the centre of their first pixel, even though the fields differ in
  // size. The mean is taken in linear light and converted back once.
  sampleMix(from, to, 0.5f, 0.5f, 0.5f, &got);
  LinearRgb ca = linearOf(a.pixel(0, 0)), cb = linearOf(b.pixel(0, 0));
  LinearRgb mean = {(ca.red + cb.red) / 2, (ca.green + cb.green) / 2, (ca.blue + cb.blue) / 2};
  VideoPixel want;
  LinearToVideo(&want, &mean);
  EXPECT_EQ(memcmp(&got, &want, 4), 0);
}

// a + (b - a) w, channel by channel.
LinearRgb mixOf(LinearRgb a, LinearRgb b, float w) {
  return LinearRgb{a.red + (b.red - a.red) * w, a.green + (b.green - a.green) * w,
                   a.blue + (b.blue - a.blue) * w};
}

// The bilinear sample at (x, y) as the samplers define it, worked out one
// point at a time from the pixels.
LinearRgb referenceSample(SmallField& f, float x, float y) {
  // Shifts to a pixel-centre frame. At or below 0, and for NaN, it takes index 0 with weight 0. At
  // or beyond size it takes the last index with weight 1. Otherwise it takes the floor and its
  // fraction. For example, x = 1.75 in width 4 gives at = 1.25, index 1, weight 0.25. x = 4.5
  // gives at = 4, index 3, weight 1.
  auto tap = [](float coordinate, int size, int* index, float* weight) {
    float at = coordinate - 0.5f;
    *index = 0;
    *weight = 0.0f;
    if (at >= (float)size) {
      *index = size - 1;
      *weight = 1.0f;
    } else if (at > 0) {
      *index = (int)at;
      *weight = at - (float)*index;
    }
  };
  const int width = f.image.width, height = f.image.height;
  int i, j;
  float wx, wy;
  tap(x, width, &i, &wx);
  tap(y, height, &j, &wy);
  auto at = [&](int di, int dj) {
    // The neighbour index clamps to the last row or column, so any weight on a missing neighbour
    // falls back on the edge pixel.
    return linearOf(f.pixel(std::min(i + di, width - 1), std::min(j + dj, height - 1)));
  };
  // The reference mixes along x within each row, then along y. Results are compared bit for bit,
  // so the order of these operations matters.
  return mixOf(mixOf(at(0, 0), at(1, 0), wx), mixOf(at(0, 1), at(1, 1), wx), wy);
}

// Four points sampled together give each point's own sample, whatever the
// other lanes hold, and nothing is written past the count: on pixel
// centres, between them, on the edges, far outside and at non-finite
// points, in fields of several sizes, plain and converted.
TEST(SamplerTest, EachLaneSamplesItsOwnPoint) {
  const int sizes[][2] = {{5, 4}, {1, 3}, {4, 1}, {1, 1}};
  std::mt19937 random(0x5a4d);
  std::uniform_real_distribution<float> spread(-2.0f, 7.0f);
  const float special[] = {0.5f, 1.0f,   1.5f,   4.5f, 5.0f,     0.0f,
                           -0.0f, 1e30f, -1e30f, NAN,  INFINITY, -INFINITY};
  auto coordinate = [&]() {
    // About two draws in three come from the spread. The rest come from the special list of
    // centres, edges, signed zeros, huge values and non-finite values.
    return random() % 3 ? spread(random) : special[random() % (sizeof special / sizeof *special)];
  };
  for (const auto& size : sizes) {
    // Field b is 3 wider and 2 higher, so the mix joins fields of different sizes.
    SmallField a(size[0], size[1]), b(size[0] + 3, size[1] + 2);
    for (int y = 0; y < size[1]; ++y)
      for (int x = 0; x < size[0]; ++x)
        a.pixel(x, y) = videoWord(16 + random() % 220, 16 + random() % 225, 16 + random() % 225);
    FieldView plain = InitFieldView(&a.image), other = InitFieldView(&b.image);
    FieldView fast = plain;
    convertToLinear(&fast);
    for (const FieldView* view : {&plain, &fast}) {
      for (int n = 0; n < 500; ++n) {
        Float4 x, y, t;
        for (int k = 0; k < 4; ++k) {
          x[k] = coordinate();
          y[k] = coordinate();
          // Half of the weights are zero, so the t == 0 path is covered.
          t[k] = random() % 2 ? spread(random) / 5 : 0.0f;
        }
        const int count = 1 + n % 4;
        VideoPixel four[5], mixFour[5], sameSizeMix[5];
        // The 0xa5 fill in all five slots shows whether anything was written past count, including
        // past the fourth slot.
        memset(four, 0xa5, sizeof four);
        memset(mixFour, 0xa5, sizeof mixFour);
        memset(sameSizeMix, 0xa5, sizeof sameSizeMix);
        SampleVideoFour(*view, four, x, y, count);
        sampleMixFour(*view, other, x, y, t, count, mixFour);
        sampleMixFour(*view, *view, x, y, t, count, sameSizeMix);
        for (int k = 0; k < count; ++k) {
          VideoPixel one, mix, mixSelf;
          SampleVideo(*view, &one, x[k], y[k]);
          sampleMix(*view, other, x[k], y[k], t[k], &mix);
          sampleMix(*view, *view, x[k], y[k], t[k], &mixSelf);
          ASSERT_TRUE(sameBits(four[k], one)) << x[k] << ", " << y[k];
          ASSERT_TRUE(sameBits(mixFour[k], mix)) << x[k] << ", " << y[k] << " at " << t[k];
          ASSERT_TRUE(sameBits(sameSizeMix[k], mixSelf)) << x[k] << ", " << y[k] << " at " << t[k];
          LinearRgb got, want = referenceSample(a, x[k], y[k]);
          SampleLinear(*view, &got, x[k], y[k]);
          ASSERT_TRUE(sameBits(got, want)) << x[k] << ", " << y[k];
          // The mix of fields of two sizes, each sampled at its own footprint
          LinearRgb mixed = t[k] != 0 ? mixOf(want, referenceSample(b, x[k], y[k]), t[k]) : want;
          VideoPixel wantMix;
          LinearToVideo(&wantMix, &mixed);
          ASSERT_TRUE(sameBits(mixFour[k], wantMix)) << x[k] << ", " << y[k] << " at " << t[k];
        }
        for (int k = count; k < 5; ++k) {
          ASSERT_EQ(four[k].y, 0xa5);
          ASSERT_EQ(mixFour[k].y, 0xa5);
        }
      }
    }
    releaseLinear(&fast);
  }
}

// The converted copy is a faster route to the same values: every sampler
// gives the same bits with and without it, at pixel centres, between them,
// on the edges and far outside.
TEST(SamplerTest, ConvertedFieldsSampleExactlyAsTheVideoPixels) {
  const int sizes[][2] = {{5, 4}, {1, 3}, {4, 1}, {1, 1}};
  std::mt19937 random(0x11ea);
  std::uniform_real_distribution<float> spread(-2.0f, 7.0f);
  for (const auto& size : sizes) {
    SmallField a(size[0], size[1]), b(size[0], size[1]);
    for (int y = 0; y < size[1]; ++y)
      for (int x = 0; x < size[0]; ++x)
        a.pixel(x, y) = videoWord(16 + random() % 220, 16 + random() % 225, 16 + random() % 225);
    FieldView plainA = InitFieldView(&a.image), plainB = InitFieldView(&b.image);
    FieldView fastA = plainA, fastB = plainB;
    convertToLinear(&fastA);
    convertToLinear(&fastB);
    // After conversion the field must hold a linear copy, and after release that copy must be null
    // again.
    ASSERT_NE(fastA.linear, nullptr);
    for (int n = 0; n < 2000; ++n) {
      float x = spread(random), y = spread(random), t = spread(random) / 5;
      EXPECT_EQ(sampleVideo(plainA, x, y), sampleVideo(fastA, x, y)) << x << ", " << y;
      LinearRgb slow, fast;
      SampleLinear(plainA, &slow, x, y);
      SampleLinear(fastA, &fast, x, y);
      EXPECT_EQ(memcmp(&slow, &fast, sizeof slow), 0) << x << ", " << y;
      VideoPixel mixSlow, mixFast;
      sampleMix(plainA, plainB, x, y, t, &mixSlow);
      sampleMix(fastA, fastB, x, y, t, &mixFast);
      EXPECT_EQ(memcmp(&mixSlow, &mixFast, 4), 0) << x << ", " << y << " at " << t;
    }
    releaseLinear(&fastA);
    releaseLinear(&fastB);
    EXPECT_EQ(fastA.linear, nullptr);
  }
}

}  // namespace
