// Where in the effect each field of a frame is rendered. Editors give a
// progress from 0 to 1 per frame; the effects take a field index and a
// length in fields and work at (index + 0.5) / length.
#pragma once

#include <stdint.h>

enum class FieldOrder { Progressive, TopFirst, BottomFirst };

// The length every request states: odd, so that progress 0.5 is exactly the
// middle field, and short enough that the effects' single-precision
// progress never reaches 0 or 1.
constexpr uint32_t PointsPerEffect = (1u << 23) - 1;

// The field index whose point (index + 0.5) / PointsPerEffect is nearest to
// progress, which is limited to 0..1 first.
uint32_t pointAt(double progress);

struct FieldPoint {
  bool upper;       // the frame's even rows (0, 2, 4...)
  uint32_t index;   // of PointsPerEffect
};

// The two fields of a frame at progress, in the order they are shown.
// Progressive frames render both at progress; interlaced ones a quarter of
// step (the progress from one frame to the next) either side of it, so the
// fields are half a frame apart. A step of 0 (not known) renders both at
// progress.
void planFields(FieldOrder order, double progress, double step, FieldPoint fields[2]);
