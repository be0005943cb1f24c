// The host services that module code calls (opGetField, opAllocImage...),
// served to whichever field render runs on the calling thread: each thread
// renders its own field with its own pictures, so instances render at once.
#pragma once

#include <stdint.h>

#include "runtime/operator.h"

// The largest side an image record holds (its sizes and stride are 16-bit).
constexpr int MaxImageSide = 32767;

// One field to render: the input pictures, by stream, and where the
// delivered field goes. Pictures are the effects' pixel words, row by row.
struct FieldJob {
  const uint32_t* input[2];   // stream 0, and stream 1 for transitions
  int streams;
  int width, height;          // of every picture, 1..MaxImageSide
  uint32_t* output;           // width x height
};

// Renders the field with the module's render core on the calling thread.
// Returns true when the module delivered a field of the job's size into
// output; otherwise output may hold part of one.
bool renderField(const FieldJob& job, const OpRequest& request, const ParameterValues& values);
