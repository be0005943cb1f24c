// fx_drop1: one clip seen through water into which a drop falls.
#include "runtime/operator.h"
#include "water/drop.h"
#include "water/waterframe.h"

namespace {

char version[] = "$Id: kadrop1.c,v 0.1 2001/03/22 10:16:02 vxfx Exp vxfx $";

const WaterModule module = {Drop1Log, 1, DropSinTilt, DropCosTilt};

VX_DROP_CONTROLS(controls, 0x2B);

class DropEffect {
 public:
  explicit DropEffect(const ParameterValues& values) : parameters(dropParameters(values)) {}

  void beginField(const WaterField& field) {
    wave.setup(parameters, field.progress, field.camera);
  }

  void row(const WaterField& field, float v, int j, int columns, VideoPixel* out) {
    forEachFour(field.camera, columns, [&](int i, Float4 u, int lanes) {
      DropSamples water = wave.atFour(field.camera, u, v);
      SamplePointOf<Float4> points = dropSamplePoints(field.camera, u, v, i, j, water);
      SampleVideoFour(field.input[0], out + i, points.x, points.y, lanes);
    });
  }

 private:
  DropParameters parameters;
  DropWave wave;
};

VX_DROP_OPERATOR_INFO(info, 1, version, controls);

}  // namespace

extern "C" OpTag* GetOperatorInfo() { return info.pairs; }

extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
  return waterRender<DropEffect, module>(request, *values);
}
