// A drop falls into the water and a ring wave spreads from the point of
// impact until it has passed every corner of the picture. The drop effect and
// the drop transition share it.
#pragma once

#include "runtime/lanes.h"
#include "runtime/operator.h"
#include "water/waterview.h"

// Tilt of the drops' camera: 75 degrees.
constexpr float DropSinTilt = 0.9659258f;
constexpr float DropCosTilt = 0.2588190f;

// Ground units per unit of the view plane (sigma).
constexpr float DropGroundScale = 3.5f;

struct DropParameters {
  int waveSize;     // 0..2: sets the growth constant K = 100, 50 or 25
  int waveHeight;   // height doubles with each step
};

// A drop module's parameter descriptors. Labels are consecutive: waveSize,
// waveHeight, then the three texts of each option list.
enum DropLabel : int {   // host text numbers, from the module's first label
  DropSizeLabel = 0,
  DropHeightLabel = 1,
  DropSizeTexts = 2,
  DropHeightTexts = 5,
};
struct DropControls {
  uint32_t sizeTexts[4];
  OptionDescriptor waveSize;
  uint32_t heightTexts[4];
  OptionDescriptor waveHeight;
};

// A drop module's values in tag order.
inline DropParameters dropParameters(const ParameterValues& values) {
  return DropParameters{values.at[0], values.at[1]};
}

#define VX_DROP_CONTROLS(name, firstLabel)                                              \
  DropControls name = {                                                                 \
      VX_TEXT_OPTIONS((firstLabel) + DropSizeTexts),                                    \
      {DescriptorOptions, (firstLabel) + DropSizeLabel, OptionsAreTexts, name.sizeTexts, 1}, \
      VX_TEXT_OPTIONS((firstLabel) + DropHeightTexts),                                  \
      {DescriptorOptions, (firstLabel) + DropHeightLabel, OptionsAreTexts, name.heightTexts, 1}}

// The operator list of a drop module: kind 1 for an effect on one clip, 0
// for a transition.
#define VX_DROP_OPERATOR_INFO(name, kind, version, controls) \
  VX_OPERATOR_INFO(name, kind, version, &(controls).waveSize, &(controls).waveHeight)

// The wave at one ground point.
struct DropSample {
  float nx, ny;   // horizontal normal components; both exactly 0 where calm
  float mix;      // transition mix toward stream 1, 0..1
};

// The wave at four points, a lane each.
struct DropSamples {
  Float4 nx, ny, mix;
  DropSample operator[](int lane) const { return DropSample{nx[lane], ny[lane], mix[lane]}; }
};

// Where the output pixels i..i+3 of row j, at view-plane points (u, v),
// look: calm water shows a pixel's own centre.
SamplePointOf<Float4> dropSamplePoints(const WaterCamera& camera, Float4 u, float v, int i,
                                       int j, const DropSamples& water);

class DropWave {
 public:
  void setup(const DropParameters& parameters, float progress, const WaterCamera& camera);
  DropSample at(const WaterCamera& camera, float u, float v) const;
  // Four points of one row, each lane bit for bit what at() gives for it.
  DropSamples atFour(const WaterCamera& camera, Float4 u, float v) const;

  float growth;       // K
  float spread;       // G = (K - 1) p + 1, from 1 to K
  float amplitude;    // amp = Hd / G
  float groundOffset; // yc: puts the impact point on the picture's centre line
  float reach;        // Rm: ground distance from the impact point to every corner
  float outerRadius;  // rOut: the ring's radius
  float innerRadius;  // rIn = rOut / 3: calm inside
};
