// tx_drop2: a drop falls into the water and the incoming clip fills a disc
// that spreads with the ring wave until it covers the picture.
#include "runtime/operator.h"
#include "water/drop.h"
#include "water/waterframe.h"

namespace {

char version[] = "$Id: kadrop2.c,v 0.1 2001/03/22 10:16:40 vxfx Exp vxfx $";

const WaterModule module = {Drop2Log, 2, DropSinTilt, DropCosTilt};

VX_DROP_CONTROLS(controls, 0x34);

class DropTransition {
 public:
  explicit DropTransition(const ParameterValues& values) : parameters(dropParameters(values)) {}

  void beginField(const WaterField& field) {
    wave.setup(parameters, field.progress, field.camera);
  }

  void row(const WaterField& field, float v, int j, int columns, VideoPixel* out) {
    forEachFour(field.camera, columns, [&](int i, Float4 u, int lanes) {
      DropSamples water = wave.atFour(field.camera, u, v);
      SamplePointOf<Float4> points = dropSamplePoints(field.camera, u, v, i, j, water);
      sampleMixFour(field.input[0], field.input[1], points.x, points.y, water.mix, lanes, out + i);
    });
  }

 private:
  DropParameters parameters;
  DropWave wave;
};

VX_DROP_OPERATOR_INFO(info, 0, version, controls);

}  // namespace

extern "C" OpTag* GetOperatorInfo() { return info.pairs; }

extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
  return waterRender<DropTransition, module>(request, *values);
}
