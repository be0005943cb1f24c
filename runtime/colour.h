// Conversion between studio-range Y'CbCr video pixels and linear light,
// through four tables built once per process. The per-pixel work is integer
// arithmetic and table look-ups, plus one multiply-and-round per component on
// the way back.
#pragma once

#include <stdint.h>

#include "runtime/lanes.h"

// Bytes in memory: 0 unused, 1 Cr, 2 Cb, 3 Y.
struct VideoPixel {
  uint8_t unused;
  uint8_t cr;
  uint8_t cb;
  uint8_t y;
};
static_assert(sizeof(VideoPixel) == 4, "VideoPixel is one 32-bit word");

// Linear light: 0.0 is black, 1.0 the white of the video signal.
struct LinearRgb {
  float red, green, blue;
};

// Index ranges of the tables: exactly what the conversions can produce.
enum : int {
  GammaCodeMin = -277, GammaCodeMax = 534,        // gammaToLinear
  LinearStepsToWhite = 1148,                      // linearToGamma steps per 1.0
  LinearIndexMin = -276, LinearIndexMax = 3687,   // linearToGamma
  LumaIndexMin = -237, LumaIndexMax = 459,        // lumaCode
  ChromaIndexMin = -356, ChromaIndexMax = 356,    // chromaCode
};

void InitColourTables();

// Linear light of each gamma code, indexed from GammaCodeMin.
extern float gammaToLinearTable[GammaCodeMax - GammaCodeMin + 1];
// The gamma code of each linear step, indexed from LinearIndexMin.
extern int16_t linearToGammaTable[LinearIndexMax - LinearIndexMin + 1];
// The byte of each luma and chroma value, indexed from LumaIndexMin and
// ChromaIndexMin.
extern uint8_t lumaCode[LumaIndexMax - LumaIndexMin + 1];
extern uint8_t chromaCode[ChromaIndexMax - ChromaIndexMin + 1];

// The linear step of each of red, green and blue (lanes 0, 1 and 2; lane 3
// is not looked at), in lanes 0 and 1 of the first result and lane 0 of the
// second: 1148 c rounded half away from zero, limited to the table, so that
// no component, however far out of range, indexes outside it, NaN taking the
// lowest step. Limiting first rounds nothing differently: what lies within
// half a step beyond an end rounds to that end anyway. Truncation is
// symmetric about zero, so |x| + 1/2 truncated, given x's sign, is x rounded
// half away from zero. Two components a register, and no branch.
inline void linearSteps(Float4 rgb, Int4* redGreen, Int4* blue) {
  const Double2 steps = {(double)LinearStepsToWhite, (double)LinearStepsToWhite};
  const Double2 lowest = {(double)LinearIndexMin, (double)LinearIndexMin};
  const Double2 highest = {(double)LinearIndexMax, (double)LinearIndexMax};
  const Bits2 sign = {1ull << 63, 1ull << 63};
  auto rounded = [&](Double2 scaled) {
    // maxpd gives its second operand where the first is NaN.
    Double2 x = __builtin_ia32_minpd(__builtin_ia32_maxpd(scaled, lowest), highest);
    Double2 away = (Double2)((Bits2)x & ~sign) + 0.5;
    return __builtin_ia32_cvttpd2dq((Double2)((Bits2)away | ((Bits2)x & sign)));
  };
  *redGreen = rounded(lowPair(rgb) * steps);
  *blue = rounded(highPair(rgb) * steps);
}

// Linear light, red, green and blue in lanes 0 to 2, to the video pixel.
// Always inline: every sampled or composited pixel ends here, and a call
// costs the i386 samplers a twentieth of their instructions.
inline __attribute__((always_inline)) void LinearToVideo(VideoPixel* out, Float4 rgb) {
  Int4 redGreen, blue;
  linearSteps(rgb, &redGreen, &blue);
  int r = linearToGammaTable[redGreen[0] - LinearIndexMin];
  int g = linearToGammaTable[redGreen[1] - LinearIndexMin];
  int b = linearToGammaTable[blue[0] - LinearIndexMin];
  int y = (1053 * r + 2066 * g + 400 * b + 2048) >> 12;
  int cb = (1801 * (b - r) + 1193 * (r - g) + 2048) >> 12;
  int cr = (1509 * (b - g) - 1801 * (b - r) + 2048) >> 12;
  out->unused = 0;
  out->cr = chromaCode[cr - ChromaIndexMin];
  out->cb = chromaCode[cb - ChromaIndexMin];
  out->y = lumaCode[y - LumaIndexMin];
}

inline void LinearToVideo(VideoPixel* out, const LinearRgb* in) {
  LinearToVideo(out, Float4{in->red, in->green, in->blue, 0.0f});
}

// Inline: the samplers convert four pixels for every one they write. Red,
// green and blue in lanes 0 to 2, 0 in lane 3.
inline Float4 VideoToLinear(const VideoPixel* in) {
  int y = in->y, cb = in->cb, cr = in->cr;
  int r = (298 * y + 408 * cr - 56864) >> 8;
  int g = (298 * y - 100 * cb - 208 * cr + 34784) >> 8;
  int b = (298 * y + 516 * cb - 70688) >> 8;
  return Float4{gammaToLinearTable[r - GammaCodeMin], gammaToLinearTable[g - GammaCodeMin],
                gammaToLinearTable[b - GammaCodeMin], 0.0f};
}

inline void VideoToLinear(LinearRgb* out, const VideoPixel* in) {
  Float4 c = VideoToLinear(in);
  *out = LinearRgb{c[0], c[1], c[2]};
}
