// Two crossing trains of straight waves, 7.5 degrees either side of a mean
// travel angle, swelling in over the first tenth of the effect and dying away
// over the last. The ripple effect and the ripple transition share it.
#pragma once

#include "runtime/minmax.h"
#include "runtime/operator.h"
#include "water/waterview.h"

// Tilt of the ripples' camera: 85 degrees.
constexpr float RippleSinTilt = 0.9961947f;
constexpr float RippleCosTilt = 0.0871557f;

struct RippleParameters {
  int direction;    // 0..3: mean travel angle pi/4, -pi/4, -3pi/4, 3pi/4
  int speed;        // wave periods passing a point over the whole effect
  int waveSize;     // 0 small .. 2 large
  int waveHeight;   // height doubles with each step
};

// A ripple module's parameter descriptors. Labels are consecutive:
// direction, speed, waveSize, waveHeight, speed's second text, then the
// three texts of each option list.
enum RippleLabel : int {   // host text numbers, from the module's first label
  RippleDirectionLabel = 0,
  RippleSpeedLabel = 1,
  RippleSizeLabel = 2,
  RippleHeightLabel = 3,
  RippleSpeedSecondText = 4,
  RippleSizeTexts = 5,
  RippleHeightTexts = 8,
};
struct RippleControls {
  OptionDescriptor direction;
  RangeDescriptor speed;
  uint32_t sizeTexts[4];
  OptionDescriptor waveSize;
  uint32_t heightTexts[4];
  OptionDescriptor waveHeight;
};

// A ripple module's values in tag order.
inline RippleParameters rippleParameters(const ParameterValues& values) {
  return RippleParameters{values.at[0], values.at[1], values.at[2], values.at[3]};
}

constexpr int SpeedMinimum = 2, SpeedMaximum = 10, SpeedDefault = 5;

#define VX_RIPPLE_CONTROLS(name, firstLabel)                                            \
  RippleControls name = {                                                               \
      directionDescriptor((firstLabel) + RippleDirectionLabel),                         \
      {DescriptorRange, (firstLabel) + RippleSpeedLabel, 0,                             \
       (firstLabel) + RippleSpeedSecondText, 0, SpeedMinimum, SpeedMaximum, SpeedDefault}, \
      VX_TEXT_OPTIONS((firstLabel) + RippleSizeTexts),                                  \
      {DescriptorOptions, (firstLabel) + RippleSizeLabel, OptionsAreTexts, name.sizeTexts, 1}, \
      VX_TEXT_OPTIONS((firstLabel) + RippleHeightTexts),                                \
      {DescriptorOptions, (firstLabel) + RippleHeightLabel, OptionsAreTexts,            \
       name.heightTexts, 1}}

// The operator list of a ripple module: kind 1 for an effect on one clip, 0
// for a transition.
#define VX_RIPPLE_OPERATOR_INFO(name, kind, version, controls)                    \
  VX_OPERATOR_INFO(name, kind, version, &(controls).direction, &(controls).speed, \
                   &(controls).waveSize, &(controls).waveHeight)

// The surface at one ground point: normal components and height shape.
struct RippleSample {
  float nx, ny;
  float shape;      // sin a1 + sin a2, from -2 to 2
};

// The surface at four points, a lane each.
struct RippleSamples {
  Float4 nx, ny, shape;
  RippleSample operator[](int lane) const { return RippleSample{nx[lane], ny[lane], shape[lane]}; }
};

class RippleSurface {
 public:
  void setup(const RippleParameters& parameters, float progress);

  // The surface under view-plane point (u, v); the height shape (else 0)
  // only when asked for.
  RippleSample at(const WaterCamera& camera, float u, float v, bool withShape) const;
  // Four points of one row, each lane bit for bit what at() gives for it.
  RippleSamples atFour(const WaterCamera& camera, Float4 u, float v, bool withShape) const;

  float groundScale;   // A: ground units per unit of the view plane
  float slope;         // B: slope factor of the height field
  float k1x, k1y, k2x, k2y;   // wave vectors, length 2 pi (one ground unit per wave)
  float phase;         // phi = speed 2 pi p
};

// How far a transition has turned to the incoming clip at a point of height
// shape s: crests (s near 2) turn over up to half the effect before troughs.
// For one point, or four in lanes (runtime/lanes.h).
template <class Column>
inline Column rippleMix(Column shape, float progress) {
  Column t0 = 0.25f * shape + (2 * progress - 0.5f);
  Column t = 2 * (t0 - 0.5f) + 0.5f;
  return clamped(t, Column{} + 0.0f, Column{} + 1.0f);
}
