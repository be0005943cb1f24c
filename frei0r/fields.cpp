/*
 * Turns editor progress into effect field indexes and orders a frame's two fields.
 */
#include "frei0r/fields.h"

#include <math.h>

uint32_t pointAt(double progress) {
  // NaN also fails this test, so it gives 0 like any negative progress.
  if (!(progress > 0)) return 0;
  if (progress >= 1) return PointsPerEffect - 1;
  // E.g. 0.5 gives floor(4194303.5) = 4194303, whose point 4194303.5 / 8388607 is exactly 0.5.
  double index = floor(progress * PointsPerEffect);   // index + 0.5 nearest to progress·length
  return index >= PointsPerEffect ? PointsPerEffect - 1 : (uint32_t)index;
}

void planFields(FieldOrder order, double progress, double step, FieldPoint fields[2]) {
  bool topFirst = order != FieldOrder::BottomFirst;
  double offset = order == FieldOrder::Progressive ? 0 : step / 4;
  fields[0] = FieldPoint{topFirst, pointAt(progress - offset)};
  fields[1] = FieldPoint{!topFirst, pointAt(progress + offset)};
}
