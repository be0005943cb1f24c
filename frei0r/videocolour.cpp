/*
 * Converts pixels between full-range 8-bit R'G'B' words and studio-range Y'CbCr words with integer
 * arithmetic. Both directions pick one of two sets of 16.16 fixed-point weights, computed at
 * compile time from the luma coefficients kr and kb. Each result is rounded half up and clipped.
 * Forward conversion clips Y', Cb and Cr to 1..254, and reverse conversion clips R'G'B' to 0..255
 * and sets alpha to opaque. The row functions apply the word converters to each pixel.
 */
#include "frei0r/videocolour.h"

namespace {

// Weights in 16.16 fixed point.
constexpr int FixedShift = 16;
// Half a unit in 16.16: added before the shift, it makes the shift round to nearest.
constexpr int FixedHalf = 1 << (FixedShift - 1);
constexpr int32_t fixed(double value) {
  // Rounds half away from zero, so fixed(0.5) is 32768 and fixed(-0.5) is -32768.
  return (int32_t)(value * (1 << FixedShift) + (value < 0 ? -0.5 : 0.5));
}

// Studio range: Y' 16..235 (219 codes), Cb and Cr 128 ± 112 (224 codes).
constexpr double LumaScale = 219.0 / 255.0, ChromaScale = 224.0 / 255.0;

struct Weights {
  int32_t yr, yg, yb;      // R'G'B' to Y'
  int32_t br, bg, bb;      // R'G'B' to Cb
  int32_t rr, rg, rb;      // R'G'B' to Cr
  int32_t luma;            // Y' - 16 to R', G', B'
  int32_t rcr, gcb, gcr, bcb;   // Cb, Cr - 128 to R', G', B'
};

// The forward rows scale the BT weights into the studio range; the last five weights invert them,
// with green's chroma weights found by solving the luma equation for G'.
constexpr Weights weightsOf(double kr, double kb) {
  double kg = 1 - kr - kb;
  // Chroma is normalised by 2(1 - kb) and 2(1 - kr), so that a full swing of B' - Y' or R' - Y'
  // spans ChromaScale.
  double cb = ChromaScale / (2 * (1 - kb)), cr = ChromaScale / (2 * (1 - kr));
  return Weights{
      fixed(LumaScale * kr), fixed(LumaScale * kg), fixed(LumaScale * kb),
      fixed(-cb * kr), fixed(-cb * kg), fixed(cb * (1 - kb)),
      fixed(cr * (1 - kr)), fixed(-cr * kg), fixed(-cr * kb),
      fixed(1 / LumaScale),
      fixed(2 * (1 - kr) / ChromaScale),
      fixed(-2 * kb * (1 - kb) / kg / ChromaScale),
      fixed(-2 * kr * (1 - kr) / kg / ChromaScale),
      fixed(2 * (1 - kb) / ChromaScale)};
}

constexpr Weights Bt601Weights = weightsOf(0.299, 0.114);
constexpr Weights Bt709Weights = weightsOf(0.2126, 0.0722);

const Weights& weights(Matrix matrix) {
  // Any matrix other than Bt709 gets the BT.601 weights.
  return matrix == Matrix::Bt709 ? Bt709Weights : Bt601Weights;
}

// Rounds a 16.16 value to the nearest integer (halves up) and clips it.
int roundClip(int32_t value, int low, int high) {
  // For example, 1.5 in 16.16 is 0x18000; adding 0x8000 gives 0x20000, which shifts down to 2.
  int n = (value + FixedHalf) >> FixedShift;
  return n < low ? low : n > high ? high : n;
}

}  // namespace

Matrix matrixForHeight(int frameHeight) {
  // 576 lines and fewer use BT.601; 720 and 1080 use BT.709.
  return frameHeight > 576 ? Matrix::Bt709 : Matrix::Bt601;
}

uint32_t rgbaToVideo(uint32_t rgba, Matrix matrix) {
  const Weights& w = weights(matrix);
  int32_t r = rgba & 0xFF, g = rgba >> 8 & 0xFF, b = rgba >> 16 & 0xFF;
  // White (255,255,255): the three luma weights sum to about 219/255 of one, giving 219, plus the
  // offset 16 gives 235.
  int y = roundClip(w.yr * r + w.yg * g + w.yb * b + (16 << FixedShift), 1, 254);
  int cb = roundClip(w.br * r + w.bg * g + w.bb * b + (128 << FixedShift), 1, 254);
  int cr = roundClip(w.rr * r + w.rg * g + w.rb * b + (128 << FixedShift), 1, 254);
  // The low byte is left zero.
  return (uint32_t)y << 24 | (uint32_t)cb << 16 | (uint32_t)cr << 8;
}

uint32_t videoToRgba(uint32_t video, Matrix matrix) {
  const Weights& w = weights(matrix);
  // The offsets are removed before weighting, so the weights act on signed values centred on black
  // and on neutral chroma.
  int32_t y = (int32_t)(video >> 24) - 16;
  int32_t cb = (int32_t)(video >> 16 & 0xFF) - 128, cr = (int32_t)(video >> 8 & 0xFF) - 128;
  int32_t luma = w.luma * y;
  int r = roundClip(luma + w.rcr * cr, 0, 255);
  int g = roundClip(luma + w.gcb * cb + w.gcr * cr, 0, 255);
  int b = roundClip(luma + w.bcb * cb, 0, 255);
  return 0xFF000000u | (uint32_t)b << 16 | (uint32_t)g << 8 | (uint32_t)r;
}

void rgbaRowToVideo(const uint32_t* rgba, uint32_t* video, int width, Matrix matrix) {
  for (int x = 0; x < width; ++x) video[x] = rgbaToVideo(rgba[x], matrix);
}

void videoRowToRgba(const uint32_t* video, uint32_t* rgba, int width, Matrix matrix) {
  for (int x = 0; x < width; ++x) rgba[x] = videoToRgba(video[x], matrix);
}
