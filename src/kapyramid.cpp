// tx_pyramid: the outgoing picture, cut into four upright strips, folds like
// a folding screen into an open four-sided pyramid while every strip leans
// inward about its bottom edge; the pyramid spins and flies off towards a
// corner, uncovering the incoming picture.
#include "src/kapyramid.h"

namespace {

char version[] = "$Id: kapyramid.c,v 0.1 2001/03/22 10:16:48 vxfx Exp vxfx $";

VX_SHAPE_CONTROLS(controls, 0x45);

const ShapeModule module = {PyramidLog, WithDirection};

VX_SHAPE_OPERATOR_INFO(info, version, controls);

}  // namespace

extern "C" OpTag* GetOperatorInfo() { return info.pairs; }

extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
  return shapeRender<PyramidBuilder, module>(request, *values);
}
