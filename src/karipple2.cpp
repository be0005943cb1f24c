// tx_ripple2: one clip carried over into the next under rippling water; the
// crests carry the incoming picture in first.
#include "runtime/operator.h"
#include "water/ripple.h"
#include "water/waterframe.h"

namespace {

char version[] = "$Id: karipple2.c,v 0.1 2001/03/22 10:15:07 vxfx Exp vxfx $";

const WaterModule module = {Ripple2Log, 2, RippleSinTilt, RippleCosTilt};

VX_RIPPLE_CONTROLS(controls, 0x61);

class RippleTransition {
 public:
  // Parameters are read once at construction and shared by every field.
  explicit RippleTransition(const ParameterValues& values) : parameters(rippleParameters(values)) {}

  void beginField(const WaterField& field) {
    // Both the surface and the stored progress must be set before the field's rows, which read
    // them.
    surface.setup(parameters, field.progress);
    progress = field.progress;
  }

  void row(const WaterField& field, float v, int, int columns, VideoPixel* out) {
    // Columns go four at a time, with lanes passed on along with out + i.
    forEachFour(field.camera, columns, [&](int i, Float4 u, int lanes) {
      RippleSamples water = surface.atFour(field.camera, u, v, true);
      SamplePointOf<Float4> points = ReflectSample(field.camera, u, v, water.nx, water.ny);
      // Both clips are sampled at the same bent point, and rippleMix of the water's shape and the
      // field's progress sets each pixel's blend.
      sampleMixFour(field.input[0], field.input[1], points.x, points.y,
                    rippleMix(water.shape, progress), lanes, out + i);
    });
  }

 private:
  RippleParameters parameters;
  RippleSurface surface;
  // Written only in beginField and read by row.
  float progress;
};

VX_RIPPLE_OPERATOR_INFO(info, 0, version, controls);

}  // namespace

extern "C" OpTag* GetOperatorInfo() { return info.pairs; }

extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
  return waterRender<RippleTransition, module>(request, *values);
}
