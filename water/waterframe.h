// The render frame of every water effect: fetch the input field(s), allocate
// the output, walk the output row by row asking the effect for each row,
// give the inputs back and deliver the output. Any failure before delivery
// logs its message, gives back what is held and yields -1.
//
// Adding a water effect: one source in src/ holding its descriptors, a
// WaterModule naming its log constants (water/waterlogs.h), its streams and
// its camera's tilt, and an effect class; waterRender makes its render core:
//
//   const WaterModule module = {Drop1Log, 1, DropSinTilt, DropCosTilt};
//   class DropEffect { ... };
//   extern "C" int renderOperator(const OpRequest* request, const ParameterValues* values) {
//     return waterRender<DropEffect, module>(request, *values);
//   }
#pragma once

#include "runtime/operator.h"
#include "water/waterlogs.h"
#include "water/waterview.h"

// A water module as the frame sees it.
struct WaterModule {
  WaterLog log;
  int streams;              // 1 for an effect on one clip, 2 for a transition
  float sinTilt, cosTilt;   // of its camera's tilt from the vertical
};

// What an effect sees of the field being rendered.
struct WaterField {
  float progress;
  WaterCamera camera;
  FieldView input[2];   // stream 0, and stream 1 for transitions
};

// Effect is a class with
//   void beginField(const WaterField&)           per-field values
//   void row(const WaterField&, float v, int j, int columns, VideoPixel* out)
// which writes the pixels 0..columns-1 of row j, at view-plane v.
template <class Effect>
int renderWater(const OpRequest* request, const WaterModule& module, Effect& effect) {
  if (request->code != OpRender) return 0;
  InitColourTables();
  const WaterLog& log = module.log;
  int streams = module.streams;

  OpImage* inputs[2] = {nullptr, nullptr};
  for (int stream = 0; stream < streams; ++stream) {
    inputs[stream] = opGetField(stream, request->index);
    if (!inputs[stream]) {
      logFailure(log.identity, stream == 0 ? log.lineNoStream0 : log.lineNoStream1,
                 messageNoStream(stream));
      if (stream == 1) opFreeImage(inputs[0]);
      return -1;
    }
  }
  OpImage* output = opAllocImage(-1, -1, 1, 0);
  if (!output) {
    logFailure(log.identity, log.lineNoImage, MessageNoImage);
    for (int stream = 0; stream < streams; ++stream) opFreeImage(inputs[stream]);
    return -1;
  }

  WaterField field;
  for (int stream = 0; stream < streams; ++stream) {
    field.input[stream] = InitFieldView(inputs[stream]);
    convertToLinear(&field.input[stream]);
  }
  // An incoming field without pixels is no picture to mix towards: the mix
  // stays on the outgoing one, whose linear copy stream 0 keeps owning.
  if (streams == 2 && (field.input[1].width < 1 || field.input[1].height < 1)) {
    field.input[1] = field.input[0];
    field.input[1].linearBlock = nullptr;
  }
  int width = field.input[0].width, height = field.input[0].height;
  field.progress = effectProgress(request);
  field.camera = makeWaterCamera(width, height, lineScale(request), module.sinTilt,
                                 module.cosTilt);
  effect.beginField(field);

  // The view is the input's active size; the output takes the part of it
  // that its own active area covers, rows stepping by the output stride.
  int rows = height < output->height ? height : output->height;
  int columns = width < output->width ? width : output->width;
  VideoPixel* row = (VideoPixel*)(output->pixels + (output->y * output->stride + output->x));
  for (int j = 0; j < rows; ++j, row += output->stride) {
    opChkAbort();
    effect.row(field, viewV(field.camera, j), j, columns, row);
  }

  for (int stream = 0; stream < streams; ++stream) {
    releaseLinear(&field.input[stream]);
    opFreeImage(inputs[stream]);
  }
  return opPutField(output);
}

// The render core of a water module: each request gets a fresh Effect, made
// from the values of its parameters.
template <class Effect, const WaterModule& module>
int waterRender(const OpRequest* request, const ParameterValues& values) {
  Effect effect(values);
  return renderWater(request, module, effect);
}
