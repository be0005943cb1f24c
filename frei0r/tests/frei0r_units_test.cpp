// The adapters' pixel conversion and field planning.
#include <gtest/gtest.h>
#include <math.h>

#include "frei0r/fields.h"
#include "frei0r/videocolour.h"

namespace {

// Packs Y' into the top byte, then Cb and Cr, with the low byte zero, the layout that rgbaToVideo
// returns.
uint32_t video(int y, int cb, int cr) { return (uint32_t)y << 24 | (uint32_t)cb << 16 | (uint32_t)cr << 8; }
// Puts R in the low byte and B in the third byte, with alpha always opaque, the layout that
// videoToRgba returns.
uint32_t rgba(int r, int g, int b) { return 0xFF000000u | (uint32_t)b << 16 | (uint32_t)g << 8 | (uint32_t)r; }

// --- Colour ---

struct ColourCase {
  Matrix matrix;
  uint32_t rgba, video;
};

TEST(VideoColour, KnownColours) {
  const ColourCase cases[] = {
      {Matrix::Bt601, rgba(0, 0, 0), video(16, 128, 128)},
      {Matrix::Bt601, rgba(255, 255, 255), video(235, 128, 128)},
      {Matrix::Bt601, rgba(255, 0, 0), video(81, 90, 240)},
      {Matrix::Bt601, rgba(0, 0, 255), video(41, 240, 110)},
      {Matrix::Bt709, rgba(255, 255, 255), video(235, 128, 128)},
      {Matrix::Bt709, rgba(255, 0, 0), video(63, 102, 240)},
      {Matrix::Bt709, rgba(0, 255, 0), video(173, 42, 26)},
  };
  for (const ColourCase& c : cases) {
    // The input is printed in hex on failure, so a failing row of the table can be found.
    EXPECT_EQ(rgbaToVideo(c.rgba, c.matrix), c.video) << std::hex << c.rgba;
    // Back within the rounding of Y'CbCr: one code a component.
    uint32_t back = videoToRgba(c.video, c.matrix);
    // All four bytes are compared, alpha included; both sides carry opaque alpha, so that byte
    // must match exactly.
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR((int)(back >> (8 * k) & 0xFF), (int)(c.rgba >> (8 * k) & 0xFF), 1)
          << std::hex << c.video;
  }
}

TEST(VideoColour, AlphaIsIgnoredAndComesBackOpaque) {
  // An input with zero alpha must still give the studio-range code of white, so alpha takes no
  // part in the weights.
  EXPECT_EQ(rgbaToVideo(0x00FFFFFFu, Matrix::Bt601), video(235, 128, 128));
  EXPECT_EQ(videoToRgba(video(235, 128, 128), Matrix::Bt601) >> 24, 0xFFu);
}

// R'G'B' of a Y'CbCr value, unrounded.
void exactRgb(int y, int cb, int cr, double kr, double kb, double rgb[3]) {
  // Undoes the studio scaling: y 235 gives luma 255 and cb 240 gives pb 127.5, unrounded, so the
  // test does not rely on the converter's own fixed-point weights.
  double luma = (y - 16) * 255.0 / 219, pb = (cb - 128) * 255.0 / 224, pr = (cr - 128) * 255.0 / 224;
  rgb[0] = luma + 2 * (1 - kr) * pr;
  rgb[2] = luma + 2 * (1 - kb) * pb;
  // Green comes from solving Y' = kr R' + kg G' + kb B' for G', with kg = 1 - kr - kb.
  rgb[1] = (luma - kr * rgb[0] - kb * rgb[2]) / (1 - kr - kb);
}

// Every Y'CbCr value inside the R'G'B' cube survives the trip through RGBA.
TEST(VideoColour, EveryValueInsideTheCubeComesBackExactly) {
  const struct {
    Matrix matrix;
    double kr, kb;
  } matrices[] = {{Matrix::Bt601, 0.299, 0.114}, {Matrix::Bt709, 0.2126, 0.0722}};
  for (const auto& m : matrices) {
    // inside counts the codes whose R'G'B' lies in the cube; failures counts those that do not
    // come back exactly.
    long inside = 0, failures = 0;
    for (int y = 16; y <= 235; ++y)
      for (int cb = 16; cb <= 240; ++cb)
        for (int cr = 16; cr <= 240; ++cr) {
          double rgb[3];
          exactRgb(y, cb, cr, m.kr, m.kb, rgb);
          bool clipped = false;
          for (double c : rgb) clipped |= c < 0 || c > 255;
          // Codes outside the cube are clipped by videoToRgba, so they cannot come back and are
          // skipped.
          if (clipped) continue;
          ++inside;
          uint32_t v = video(y, cb, cr);
          failures += rgbaToVideo(videoToRgba(v, m.matrix), m.matrix) != v;
        }
    // The grid holds 220 x 225 x 225 codes; requiring over two million inside keeps the loop from
    // passing with almost nothing tested.
    EXPECT_GT(inside, 2000000);
    EXPECT_EQ(failures, 0);
  }
}

TEST(VideoColour, HeightChoosesTheMatrix) {
  EXPECT_EQ(matrixForHeight(576), Matrix::Bt601);
  EXPECT_EQ(matrixForHeight(480), Matrix::Bt601);
  EXPECT_EQ(matrixForHeight(720), Matrix::Bt709);
  EXPECT_EQ(matrixForHeight(1080), Matrix::Bt709);
}

// --- Fields ---

float effectProgressOf(uint32_t index) {
  // The centre of point index among PointsPerEffect points: (index + 0.5) / PointsPerEffect, so
  // index 0 lies above 0 and the last index lies below 1.
  return (float)((index + 0.5L) / PointsPerEffect);
}

TEST(Fields, ProgressMapsOntoTheEffectsPoints) {
  // Exact equality holds only if pointAt maps 0.5 onto the point whose centre is exactly one half.
  EXPECT_EQ(effectProgressOf(pointAt(0.5)), 0.5f);
  EXPECT_GT(effectProgressOf(pointAt(0)), 0.0f);
  EXPECT_LT(effectProgressOf(pointAt(1)), 1.0f);
  // Out-of-range progress is clamped to the ends, and NaN is treated as 0.
  EXPECT_EQ(pointAt(-3), pointAt(0));
  EXPECT_EQ(pointAt(7), pointAt(1));
  EXPECT_EQ(pointAt(NAN), pointAt(0));
  for (double p : {0.1, 0.25, 1.0 / 3, 0.9})
    EXPECT_NEAR(effectProgressOf(pointAt(p)), p, 1e-6) << p;
}

struct PlanCase {
  FieldOrder order;
  double progress, step;
  bool firstUpper;
  double first, second;   // progress of each field
};

TEST(Fields, InterlacedFieldsAreHalfAFrameApart) {
  // With step 0.1 the two fields lie a quarter step on each side of progress: 0.475 and 0.525,
  // half a frame apart; at progress 0 the first field is held at 0 and the second stays at 0.05.
  const PlanCase cases[] = {
      {FieldOrder::Progressive, 0.5, 0.1, true, 0.5, 0.5},
      {FieldOrder::TopFirst, 0.5, 0.1, true, 0.475, 0.525},
      {FieldOrder::BottomFirst, 0.5, 0.1, false, 0.475, 0.525},
      {FieldOrder::TopFirst, 0.5, 0, true, 0.5, 0.5},        // step not known
      {FieldOrder::TopFirst, 0, 0.2, true, 0, 0.05},          // limited to the effect
      {FieldOrder::BottomFirst, 1, 0.2, false, 0.95, 1},
  };
  for (const PlanCase& c : cases) {
    FieldPoint fields[2];
    planFields(c.order, c.progress, c.step, fields);
    EXPECT_EQ(fields[0].upper, c.firstUpper);
    EXPECT_EQ(fields[1].upper, !c.firstUpper);
    // The fields are compared as point indices, so two progress values that fall on the same point
    // pass.
    EXPECT_EQ(fields[0].index, pointAt(c.first)) << c.progress;
    EXPECT_EQ(fields[1].index, pointAt(c.second)) << c.progress;
  }
}

}  // namespace
