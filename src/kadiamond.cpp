// tx_diamond: the outgoing picture, cut into four upright strips and each
// strip creased at the picture's horizontal centre line, folds into two
// four-sided pyramids joined at their bases, a double pyramid that spins and
// flies off towards a corner, uncovering the incoming picture.
#include "src/kadiamond.h"

namespace {

char version[] = "$Id: kadiamond.c,v 0.1 2001/03/22 10:15:37 vxfx Exp vxfx $";

VX_SHAPE_CONTROLS(controls, 0x23);

const ShapeModule module = {DiamondLog, WithDirection};

VX_SHAPE_OPERATOR_INFO(info, version, controls);

}  // namespace

extern "C" OpTag* GetOperatorInfo() { return info.pairs; }

extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
  return shapeRender<DiamondBuilder, module>(request, *values);
}
