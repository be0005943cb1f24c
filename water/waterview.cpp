#include "water/waterview.h"

#include "runtime/services.h"

FieldView InitFieldView(const OpImage* image) {
  InitColourTables();
  FieldView view;
  int stride = image->stride;
  view.origin = (const uint8_t*)(image->pixels + (image->y * stride + image->x));
  view.width = image->width;
  view.height = image->height;
  view.strideBytes = stride * 4;
  view.linear = nullptr;
  view.linearBlock = nullptr;
  return view;
}

namespace {

// One axis of the bilinear footprints of four points: the first pixel and
// the weight of the next, lane by lane. Points before the first centre take
// the first pixel, points after the last centre the last one. Each lane's
// difference, truncation and conversion is the one IEEE operation a point
// of its own would take.
struct Taps {
  Int4 index;
  Float4 weight;
};

Taps tapsAt(Float4 coordinate, int size) {
  Float4 f = coordinate - 0.5f;
  Int4 after = f > 0.0f;   // false for NaN
  Int4 past = f >= (float)size;
  Int4 index = __builtin_ia32_cvttps2dq(f);
  Float4 weight = f - __builtin_convertvector(index, Float4);
  const Int4 none = {0, 0, 0, 0}, last = {size - 1, size - 1, size - 1, size - 1};
  const Float4 zero = floatLanes(0.0f), one = floatLanes(1.0f);
  return Taps{after ? (past ? last : index) : none, after ? (past ? one : weight) : zero};
}

// Red, green, blue and a zero: one pixel in linear light, which SSE2 lerps
// lane by lane with the same single operations as one channel at a time.
using Linear4 = Float4;

Linear4 lerp(Linear4 a, Linear4 b, float w) { return a + (b - a) * w; }

const VideoPixel* pixelAt(const FieldView& view, int i, int j) {
  return (const VideoPixel*)(view.origin + j * view.strideBytes + i * 4);
}

inline __attribute__((always_inline)) Linear4 linearAt(const FieldView& view, int i, int j) {
  if (view.linear) return *(const Linear4*)(view.linear + 4 * (j * view.width + i));
  return VideoToLinear(pixelAt(view, i, j));
}

LinearRgb toLinearRgb(Linear4 c) { return LinearRgb{c[0], c[1], c[2]}; }

// Where a sample point falls in a view: the pixel whose centre is at or
// before it both ways, the weights of the next column and row, and whether
// there is a next column and row to weigh.
struct Footprint {
  int x, y;
  float xWeight, yWeight;
  bool right, below;
};

// The footprints of four points, lane by lane.
struct Footprints {
  Taps x, y;
};

Footprints footprintsAt(const FieldView& view, Float4 x, Float4 y) {
  return Footprints{tapsAt(x, view.width), tapsAt(y, view.height)};
}

Footprint laneOf(const Footprints& f, int k, const FieldView& view) {
  const int x = f.x.index[k], y = f.y.index[k];
  return Footprint{x, y, f.x.weight[k], f.y.weight[k], x + 1 < view.width, y + 1 < view.height};
}

bool sameSize(const FieldView& a, const FieldView& b) {
  return a.width == b.width && a.height == b.height;
}

// The interpolated colour over a footprint, or false when the point clamps
// to one pixel both ways, which *corner then names. Inline, like sampleOver:
// a call for every sample, with the footprint passed through memory, cost
// the samplers a tenth of their instructions.
inline __attribute__((always_inline)) bool interpolate(const FieldView& view, const Footprint& f,
                                                       Linear4* out, const VideoPixel** corner) {
  int i = f.x, j = f.y;
  *corner = pixelAt(view, i, j);
  if (!f.right && !f.below) return false;
  Linear4 c00 = linearAt(view, i, j);
  // On a pixel's centre both weights are 0, and a + (b - a)·0 is a for the
  // finite, never negative-zero values of linear light: the pixel itself.
  if (f.xWeight == 0 && f.yWeight == 0) {
    *out = c00;
    return true;
  }
  if (f.right && f.below) {
    Linear4 top = lerp(c00, linearAt(view, i + 1, j), f.xWeight);
    Linear4 bottom = lerp(linearAt(view, i, j + 1), linearAt(view, i + 1, j + 1), f.xWeight);
    *out = lerp(top, bottom, f.yWeight);
  } else if (f.below) {
    *out = lerp(c00, linearAt(view, i, j + 1), f.yWeight);
  } else {
    *out = lerp(c00, linearAt(view, i + 1, j), f.xWeight);
  }
  return true;
}

// The colour over a footprint in linear light, a clamped corner included.
inline __attribute__((always_inline)) Linear4 sampleOver(const FieldView& view,
                                                         const Footprint& f) {
  const VideoPixel* corner;
  Linear4 colour;
  if (interpolate(view, f, &colour, &corner)) return colour;
  return VideoToLinear(corner);
}

}  // namespace

void convertToLinear(FieldView* view) {
  if (view->width <= 0 || view->height <= 0) return;
  uint64_t bytes = (uint64_t)view->width * (uint64_t)view->height * sizeof(Linear4);
  if (bytes > 0x40000000u) return;   // 1 GiB: more than a field needs
  void* block = malloc((VxSize)bytes + sizeof(Linear4));
  if (!block) return;
  // Aligned for SSE2 loads, whatever alignment the malloc service keeps.
  Linear4* linear = (Linear4*)(((VxAddress)block + sizeof(Linear4) - 1) & ~(VxAddress)(sizeof(Linear4) - 1));
  Linear4* to = linear;
  for (int j = 0; j < view->height; ++j) {
    const VideoPixel* from = pixelAt(*view, 0, j);
    for (int i = 0; i < view->width; ++i) *to++ = VideoToLinear(from + i);
  }
  view->linear = (const float*)linear;
  view->linearBlock = block;
}

void releaseLinear(FieldView* view) {
  free(view->linearBlock);
  view->linear = nullptr;
  view->linearBlock = nullptr;
}

void SampleLinear(const FieldView& view, LinearRgb* out, float x, float y) {
  Footprints f = footprintsAt(view, floatLanes(x), floatLanes(y));
  *out = toLinearRgb(sampleOver(view, laneOf(f, 0, view)));
}

void SampleVideoFour(const FieldView& view, VideoPixel* out, Float4 x, Float4 y, int count) {
  Footprints f = footprintsAt(view, x, y);
  for (int k = 0; k < count; ++k) {
    const VideoPixel* corner;
    Linear4 colour;
    if (interpolate(view, laneOf(f, k, view), &colour, &corner))
      LinearToVideo(out + k, colour);
    else
      out[k] = *corner;
  }
}

void SampleVideo(const FieldView& view, VideoPixel* out, float x, float y) {
  SampleVideoFour(view, out, floatLanes(x), floatLanes(y), 1);
}

void sampleMixFour(const FieldView& from, const FieldView& to, Float4 x, Float4 y, Float4 t,
                   int count, VideoPixel* out) {
  // Fields of one size share the footprint. A mix of 0 is the first field
  // alone, a + (b - a)·0 being a, as on a pixel's centre.
  Footprints f = footprintsAt(from, x, y);
  Footprints g = sameSize(from, to) ? f : footprintsAt(to, x, y);
  for (int k = 0; k < count; ++k) {
    Linear4 mixed = sampleOver(from, laneOf(f, k, from));
    if (t[k] != 0) mixed = lerp(mixed, sampleOver(to, laneOf(g, k, to)), t[k]);
    LinearToVideo(out + k, mixed);
  }
}

void sampleMix(const FieldView& from, const FieldView& to, float x, float y, float t,
               VideoPixel* out) {
  sampleMixFour(from, to, floatLanes(x), floatLanes(y), floatLanes(t), 1, out);
}

WaterCamera makeWaterCamera(int width, int height, float lineScale,
                            float sinTilt, float cosTilt) {
  WaterCamera camera;
  camera.sinTilt = sinTilt;
  camera.cosTilt = cosTilt;
  camera.width = (float)width;
  camera.height = (float)height;
  camera.extentY = ViewExtent;
  camera.extentX = ViewExtent * camera.width / (camera.height * lineScale);
  camera.halfX = camera.extentX / 2;
  camera.halfY = camera.extentY / 2;
  camera.unitsPerPixelX = camera.extentX / camera.width;
  camera.unitsPerPixelY = camera.extentY / camera.height;
  camera.pixelsPerUnitX = camera.width / camera.extentX;
  camera.pixelsPerUnitY = camera.height / camera.extentY;
  return camera;
}

float twoToThe(int n) {
  float value = 1.0f;
  for (int k = 0; k < n && k < 64; ++k) value *= 2.0f;
  for (int k = 0; k > n && k > -64; --k) value *= 0.5f;
  return value;
}

float waveEnvelope(float progress) {
  if (progress < 0.1) return 10.0f * progress;
  if (progress < 0.9) return 1.0f;
  return 10.0f * (1.0f - progress);
}
