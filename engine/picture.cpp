// The frame's colour over the output picture, and the half-size picture of
// the fast render, both in linear light.
#include "engine/picture.h"

#include <stdint.h>

#include "engine/frame.h"

void composite(RenderFrame* frame, VideoPixel* dst, int dstStrideBytes) {
  for (int r = 0; r < frame->height; ++r) {
    VideoPixel* out = (VideoPixel*)((char*)dst + (intptr_t)r * dstStrideBytes);
    int base = r * frame->width;
    for (int c = 0; c < frame->width; ++c) {
      float w = frame->coverage[base + c];
      if (w <= 0.0f) continue;
      // Red, green and blue in lanes 0 to 2: each lane's quotient, product
      // and sum is the one IEEE operation a channel of its own would do.
      Float4 sum = {frame->red[base + c], frame->green[base + c], frame->blue[base + c], 0.0f};
      if (w >= 1.0f) {
        LinearToVideo(&out[c], sum / w);
      } else {
        LinearToVideo(&out[c], sum + (1.0f - w) * VideoToLinear(&out[c]));
      }
    }
  }
}

namespace {

inline const VideoPixel* pixelAt(const VideoPixel* image, int strideBytes, int row,
                                 int column) {
  return (const VideoPixel*)((const char*)image + (intptr_t)row * strideBytes) + column;
}

// Mean of count pixels in linear light, back to video. Inline: it runs for
// every pixel of the half-size picture.
inline __attribute__((always_inline)) void meanOf(VideoPixel* out, const VideoPixel* const* in,
                                                  int count, float weight) {
  Float4 sum = VideoToLinear(in[0]);
  for (int k = 1; k < count; ++k) sum += VideoToLinear(in[k]);
  LinearToVideo(out, sum * weight);
}

}  // namespace

void halveImage(VideoPixel* dst, int dstStrideBytes, int dstWidth, int dstHeight,
                const VideoPixel* src, int srcStrideBytes, int srcWidth,
                int srcHeight) {
  for (int r = 0; r < dstHeight; ++r) {
    VideoPixel* out = (VideoPixel*)((char*)dst + (intptr_t)r * dstStrideBytes);
    const bool twoRows = 2 * r + 1 < srcHeight;
    for (int c = 0; c < dstWidth; ++c) {
      const bool twoColumns = 2 * c + 1 < srcWidth;
      const VideoPixel* in[4] = {pixelAt(src, srcStrideBytes, 2 * r, 2 * c)};
      if (twoColumns && twoRows) {
        in[1] = pixelAt(src, srcStrideBytes, 2 * r, 2 * c + 1);
        in[2] = pixelAt(src, srcStrideBytes, 2 * r + 1, 2 * c);
        in[3] = pixelAt(src, srcStrideBytes, 2 * r + 1, 2 * c + 1);
        meanOf(&out[c], in, 4, 0.25f);
      } else if (twoColumns) {
        in[1] = pixelAt(src, srcStrideBytes, 2 * r, 2 * c + 1);
        meanOf(&out[c], in, 2, 0.5f);
      } else if (twoRows) {
        in[1] = pixelAt(src, srcStrideBytes, 2 * r + 1, 2 * c);
        meanOf(&out[c], in, 2, 0.5f);
      } else {
        out[c] = *in[0];
      }
    }
  }
}
