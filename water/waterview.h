// The water effects look at the picture through a water surface seen from
// above at a slant. An output pixel's view ray is bent by the surface normal
// and the input is sampled bilinearly, in linear light, where the bent ray
// lands. This holds what the four effects share: the view onto an input
// field, the samplers, the viewing geometry and the bending of the ray.
#pragma once

#include "runtime/colour.h"
#include "runtime/lanes.h"
#include "runtime/oprecords.h"

// The active area of one input field.
struct FieldView {
  const uint8_t* origin;   // first active pixel
  int width, height;       // active size, pixels
  int strideBytes;         // from one row to the next
  // The active area in linear light, four floats a pixel (red, green, blue,
  // 0), width pixels a row; null where the samplers convert as they read.
  const float* linear;
  void* linearBlock;       // what the malloc service gave for it
};

FieldView InitFieldView(const OpImage* image);

// Converts the view's pixels to linear light once, so that the samplers read
// four floats instead of converting four pixels for every sample: the same
// values, fetched faster. Without memory for it (or for a size it could not
// count) the view stays as it was and the samplers convert as they go.
void convertToLinear(FieldView* view);
void releaseLinear(FieldView* view);

// Bilinear samples at (x, y) in pixel coordinates (pixel (i, j) covers
// [i, i+1) x [j, j+1)); points outside the pixel centres are clamped to the
// first or last row and column, so every finite or non-finite point reads
// inside the active area.
void SampleLinear(const FieldView& view, LinearRgb* out, float x, float y);
void SampleVideo(const FieldView& view, VideoPixel* out, float x, float y);
// The same for count (1 to 4) points in lanes, the point in lane k to
// out[k]: the footprints are found four at a time.
void SampleVideoFour(const FieldView& view, VideoPixel* out, Float4 x, Float4 y, int count);

// The mix of two fields sampled at one point: from + (to - from) t per
// channel, in linear light; and of count points in lanes, as above.
void sampleMix(const FieldView& from, const FieldView& to, float x, float y, float t,
               VideoPixel* out);
void sampleMixFour(const FieldView& from, const FieldView& to, Float4 x, Float4 y, Float4 t,
                   int count, VideoPixel* out);

// The slanted camera over the water, for a field of width x height pixels.
struct WaterCamera {
  float sinTilt, cosTilt;   // of the camera's tilt from the vertical
  float extentX, extentY;   // view-plane extents Fx and F at unit distance
  float width, height;      // of the stream 0 field, pixels
  // Derived once per field: the same single operations every pixel would do.
  float halfX, halfY;                     // Fx / 2, F / 2
  float unitsPerPixelX, unitsPerPixelY;   // Fx / W, F / H
  float pixelsPerUnitX, pixelsPerUnitY;   // W / Fx, H / F
};

// Vertical view extent: a 45-degree field of view, 2 tan(pi/8).
constexpr float ViewExtent = 0.8284271247f;

WaterCamera makeWaterCamera(int width, int height, float lineScale,
                            float sinTilt, float cosTilt);

// View-plane point of the centre of column i and of row j.
inline float viewU(const WaterCamera& camera, int i) {
  return (i + 0.5f) * camera.unitsPerPixelX - camera.halfX;
}
inline float viewV(const WaterCamera& camera, int j) {
  return camera.halfY - (j + 0.5f) * camera.unitsPerPixelY;
}

// The point on the water under view-plane point (u, v): ground units, gx to
// the right, gy up the screen (away from the viewer), moved down by `offset`.
// For one u, or four of one row (runtime/lanes.h).
template <class Column>
struct GroundPointOf {
  Column gx;
  float gy;
};
using GroundPoint = GroundPointOf<float>;
template <class Column>
inline GroundPointOf<Column> groundPoint(const WaterCamera& camera, float scale, float offset,
                                         Column u, float v) {
  float den = camera.sinTilt - camera.cosTilt * v;
  return GroundPointOf<Column>{scale * camera.sinTilt * u / den, scale * v / den - offset};
}

// Where the ray through view-plane point (u, v), bent by a surface whose
// normal has horizontal components (nx, ny), meets the picture; input pixel
// coordinates. A flat surface gives the pixel's own centre. For one point,
// or four of one row.
template <class Column>
struct SamplePointOf {
  Column x, y;
};
using SamplePoint = SamplePointOf<float>;
template <class Column>
SamplePointOf<Column> ReflectSample(const WaterCamera& camera, Column u, float v, Column nx,
                                    Column ny) {
  Column m = 1.0f - 2.0f * (camera.sinTilt * u * nx + v * ny);
  Column bentX = u + 2.0f * nx * (camera.sinTilt - camera.cosTilt * v);
  Column bentY = v + 2.0f * (ny + camera.cosTilt * u * nx);
  return SamplePointOf<Column>{(bentX / m + camera.halfX) * camera.pixelsPerUnitX,
                               (camera.halfY - bentY / m) * camera.pixelsPerUnitY};
}

// visit(i, u, lanes) for the columns of a row in fours: i the first column,
// u their view-plane points, lanes how many of the four are columns (the
// last four may run past the row; their lanes are computed and not used).
template <class Visit>
void forEachFour(const WaterCamera& camera, int columns, Visit visit) {
  for (int i = 0; i < columns; i += 4) {
    Float4 u = {viewU(camera, i), viewU(camera, i + 1), viewU(camera, i + 2), viewU(camera, i + 3)};
    visit(i, u, columns - i < 4 ? columns - i : 4);
  }
}

// Wave envelope: rises linearly over the first tenth, falls over the last.
float waveEnvelope(float progress);

// 2^n for the small exponents the parameters give.
float twoToThe(int n);
