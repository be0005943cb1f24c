// fx_ripple1: one clip seen through rippling water.
#include "runtime/operator.h"
#include "water/ripple.h"
#include "water/waterframe.h"

namespace {

char version[] = "$Id: karipple1.c,v 0.1 2001/03/22 10:14:31 vxfx Exp vxfx $";

const WaterModule module = {Ripple1Log, 1, RippleSinTilt, RippleCosTilt};

VX_RIPPLE_CONTROLS(controls, 0x55);

class RippleEffect {
 public:
  // The controls are turned into ripple parameters once, when the effect is built, and every field
  // then reuses them.
  explicit RippleEffect(const ParameterValues& values) : parameters(rippleParameters(values)) {}

  // Must come before the field's rows, which read the surface set up here.
  void beginField(const WaterField& field) { surface.setup(parameters, field.progress); }

  void row(const WaterField& field, float v, int, int columns, VideoPixel* out) {
    // Columns come four at a time: u holds their positions, i the first of them, and lanes goes on
    // with out + i.
    forEachFour(field.camera, columns, [&](int i, Float4 u, int lanes) {
      RippleSamples water = surface.atFour(field.camera, u, v, false);
      // The water's normal bends each line of sight to the point of the picture seen.
      SamplePointOf<Float4> points = ReflectSample(field.camera, u, v, water.nx, water.ny);
      SampleVideoFour(field.input[0], out + i, points.x, points.y, lanes);
    });
  }

 private:
  RippleParameters parameters;
  RippleSurface surface;
};

VX_RIPPLE_OPERATOR_INFO(info, 1, version, controls);

}  // namespace

extern "C" OpTag* GetOperatorInfo() { return info.pairs; }

extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
  return waterRender<RippleEffect, module>(request, *values);
}
