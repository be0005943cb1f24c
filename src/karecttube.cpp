// tx_recttube: the outgoing picture, cut into four level strips, folds about
// the strips' joins into a square tube lying along the x axis, open at both
// ends; the tube rolls about a level axis, turns a little about an upright
// one, and flies off towards a corner, uncovering the incoming picture.
#include "src/karecttube.h"

namespace {

char version[] = "$Id: karecttube.c,v 0.1 2001/03/22 10:17:25 vxfx Exp vxfx $";

VX_SHAPE_CONTROLS(controls, 0x4D);

const ShapeModule module = {RectTubeLog, WithDirection};

VX_SHAPE_OPERATOR_INFO(info, version, controls);

}  // namespace

extern "C" OpTag* GetOperatorInfo() { return info.pairs; }

extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
  return shapeRender<RectTubeBuilder, module>(request, *values);
}
