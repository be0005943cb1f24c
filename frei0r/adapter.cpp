// A frei0r plug-in around one effect module, built natively with the module.
// The module's descriptors give its parameters, options, ranges and
// defaults; each instance keeps its own values and renders with the
// module's render core, so instances run at once on several threads.
//
// Parameters, in frei0r order: progress, the effect's own (frei0r doubles
// 0..1 spread evenly over the options or the range), fieldOrder and frames.
// A frame is split into its two fields (even and odd rows), each rendered at
// its point of the effect, and woven back.
#include <math.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "frei0r/effects.h"
#include "frei0r/fieldhost.h"
#include "frei0r/fields.h"
#include "frei0r/videocolour.h"
#include "runtime/colour.h"
#include "runtime/minmax.h"

// The header declares the entry points without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#ifndef VX_EFFECT_NAME
#error "VX_EFFECT_NAME names the effect the adapter carries"
#endif

namespace {

// --- The module's operator, read once ---

struct OwnParameter {
  const char* name;
  int32_t minimum, maximum;   // option positions 0..n-1, or the range
  int32_t defaultValue;
};

struct Operator {
  const EffectText* text;
  bool transition;
  int count;                  // own parameters
  OwnParameter own[MaxParameters];
};

Operator op;
std::once_flag opOnce;

// A damaged option list must not send the reader through all of memory.
constexpr int MaxOptions = 64;

void readOperator() {
  op.text = findEffect(VX_EFFECT_NAME);
  for (const OpTag* pair = GetOperatorInfo(); pair->tag != 0; ++pair) {
    if (pair->tag == OPE1) op.transition = pair->value == 0;
    unsigned n = (unsigned)(pair->tag - OPE4);
    if (pair->tag < OPE4 || n >= (unsigned)MaxParameters || !pair->value) continue;
    OwnParameter& p = op.own[n];
    p.name = op.text && op.text->parameters[n] ? op.text->parameters[n] : "value";
    if (*(const uint16_t*)pair->value == DescriptorRange) {
      const auto* d = (const RangeDescriptor*)pair->value;
      p.minimum = d->minimum;
      p.maximum = d->maximum;
      p.defaultValue = d->value;
    } else {
      const auto* d = (const OptionDescriptor*)pair->value;
      int options = 0;
      while (d->options && d->options[options] != 0 && options < MaxOptions) ++options;
      p.minimum = 0;
      p.maximum = options > 0 ? options - 1 : 0;
      p.defaultValue = d->value;
    }
    if ((int)n + 1 > op.count) op.count = (int)n + 1;
  }
}

// The colour tables and the description exist before any instance renders.
void prepare() {
  std::call_once(opOnce, [] {
    InitColourTables();
    readOperator();
  });
}

// --- frei0r parameter indexes ---

enum : int { ProgressIndex = 0, FirstOwnIndex = 1 };
int fieldOrderIndex() { return FirstOwnIndex + op.count; }
int framesIndex() { return FirstOwnIndex + op.count + 1; }
int parameterCount() { return FirstOwnIndex + op.count + 2; }

constexpr double MaxFrames = 1e7;

// The descriptor value for a frei0r value 0..1, and back.
int32_t valueOf(const OwnParameter& p, double share) {
  return p.minimum + (int32_t)lround(clamped(share, 0.0, 1.0) * (p.maximum - p.minimum));
}
double shareOf(const OwnParameter& p, int32_t value) {
  return p.maximum > p.minimum ? (double)(value - p.minimum) / (p.maximum - p.minimum) : 0;
}

// --- Instances ---

struct Instance {
  int width, height;
  double progress = 0;
  double own[MaxParameters];    // 0..1
  double fieldOrder = 0;        // 0 progressive, 0.5 top first, 1 bottom first
  double frames = 0;            // the effect's length in frames; 0: not known
  std::atomic<double> lastProgress{NAN};   // of the previous frame rendered
};

FieldOrder fieldOrderOf(double share) {
  long n = lround(clamped(share, 0.0, 1.0) * 2);
  return n == 0 ? FieldOrder::Progressive : n == 1 ? FieldOrder::TopFirst : FieldOrder::BottomFirst;
}

// Progress from one frame to the next: from the effect's length when given,
// else from the previous frame's progress when that is near.
double progressStep(Instance* instance, double progress) {
  double last = instance->lastProgress.exchange(progress);
  if (instance->frames >= 2) return 1 / (instance->frames - 1);
  double step = fabs(progress - last);
  return step > 0 && step <= 0.25 ? step : 0;
}

bool fieldsFit(const Instance& instance) {
  return instance.width >= 1 && instance.height >= 1 && instance.width <= MaxImageSide &&
         (instance.height + 1) / 2 <= MaxImageSide;
}

// One field of the frame: gathers its rows of each input, renders, and
// writes its rows of the output; rows the module did not deliver pass the
// first input through.
void renderFrameField(const Instance& instance, const FieldPoint& point, const ParameterValues& values,
                      const uint32_t* const* inputs, int streams, uint32_t* out, Matrix matrix) {
  int width = instance.width, first = point.upper ? 0 : 1;
  int rows = (instance.height - first + 1) / 2;
  if (rows < 1) return;
  size_t size = (size_t)width * rows;
  std::vector<uint32_t> pictures((size_t)(streams + 1) * size);
  FieldJob job = {{nullptr, nullptr}, streams, width, rows, pictures.data() + streams * size};
  for (int s = 0; s < streams; ++s) {
    job.input[s] = pictures.data() + s * size;
    for (int r = 0; r < rows; ++r)
      rgbaRowToVideo(inputs[s] + (size_t)(first + 2 * r) * width, pictures.data() + s * size + r * width,
                     width, matrix);
  }
  // Fields of 240 to 243 rows are 525-line video, as in vxhost.
  int upperRows = (instance.height + 1) / 2;
  bool lines525 = upperRows >= 240 && upperRows <= 243;
  OpRequest request = {OpRender, 0, (point.upper ? OpFlagParity : 0u) | (lines525 ? OpFlag525 : 0u),
                       PointsPerEffect, point.index};
  bool rendered = renderField(job, request, values);
  for (int r = 0; r < rows; ++r) {
    uint32_t* row = out + (size_t)(first + 2 * r) * width;
    if (rendered) videoRowToRgba(job.output + r * width, row, width, matrix);
    else memcpy(row, inputs[0] + (size_t)(first + 2 * r) * width, width * sizeof(uint32_t));
  }
}

void update(Instance* instance, const uint32_t* const* inputs, int streams, uint32_t* out) {
  if (!instance || !out || !inputs[0]) return;
  size_t pixels = (size_t)instance->width * instance->height;
  if (!fieldsFit(*instance)) {
    if (out != inputs[0]) memmove(out, inputs[0], pixels * sizeof(uint32_t));
    return;
  }
  ParameterValues values = {};
  for (int n = 0; n < op.count; ++n) values.at[n] = valueOf(op.own[n], instance->own[n]);
  double progress = instance->progress;
  FieldPoint points[2];
  planFields(fieldOrderOf(instance->fieldOrder), progress, progressStep(instance, progress), points);
  Matrix matrix = matrixForHeight(instance->height);
  // Each field reads its own rows before writing them and no others, so
  // the output may be one of the inputs.
  for (const FieldPoint& point : points)
    renderFrameField(*instance, point, values, inputs, streams, out, matrix);
}

}  // namespace

// --- frei0r entry points ---

// The only symbols the plug-in exports (the rest is hidden, so that the
// modules of several plug-ins in one editor never bind to each other).
#pragma GCC visibility push(default)
extern "C" {

int f0r_init(void) {
  prepare();
  return 1;
}

void f0r_deinit(void) {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  prepare();
  info->name = op.text ? op.text->label : VX_EFFECT_NAME;
  info->author = "vxfx";
  info->plugin_type = op.transition ? F0R_PLUGIN_TYPE_MIXER2 : F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = 1;
  info->minor_version = 0;
  info->num_params = parameterCount();
  info->explanation = op.text ? op.text->explanation : "";
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
  prepare();
  info->type = F0R_PARAM_DOUBLE;
  if (index == ProgressIndex) info->name = "progress";
  else if (index >= FirstOwnIndex && index < FirstOwnIndex + op.count)
    info->name = op.own[index - FirstOwnIndex].name;
  else if (index == fieldOrderIndex()) info->name = "fieldOrder";
  else if (index == framesIndex()) info->name = "frames";
  else info->name = "";
  const ParameterText* text = findParameter(info->name);
  info->explanation = text ? text->explanation : "";
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  prepare();
  if (width == 0 || height == 0 || width > 1u << 20 || height > 1u << 20) return nullptr;
  Instance* instance = new Instance;
  instance->width = (int)width;
  instance->height = (int)height;
  for (int n = 0; n < op.count; ++n) instance->own[n] = shareOf(op.own[n], op.own[n].defaultValue);
  return instance;
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance*>(instance); }

// NaN leaves a value as it was; anything else is limited to its range.
void f0r_set_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
  Instance* instance = static_cast<Instance*>(handle);
  if (!instance || !param) return;
  double value = *static_cast<const f0r_param_double*>(param);
  if (isnan(value)) return;
  if (index == ProgressIndex) instance->progress = clamped(value, 0.0, 1.0);
  else if (index >= FirstOwnIndex && index < FirstOwnIndex + op.count)
    instance->own[index - FirstOwnIndex] = clamped(value, 0.0, 1.0);
  else if (index == fieldOrderIndex()) instance->fieldOrder = clamped(value, 0.0, 1.0);
  else if (index == framesIndex()) instance->frames = clamped(value, 0.0, MaxFrames);
}

void f0r_get_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
  Instance* instance = static_cast<Instance*>(handle);
  if (!instance || !param) return;
  double* value = static_cast<f0r_param_double*>(param);
  if (index == ProgressIndex) *value = instance->progress;
  else if (index >= FirstOwnIndex && index < FirstOwnIndex + op.count)
    *value = instance->own[index - FirstOwnIndex];
  else if (index == fieldOrderIndex()) *value = instance->fieldOrder;
  else if (index == framesIndex()) *value = instance->frames;
}

// A transition given one clip shows it as it is.
void f0r_update(f0r_instance_t handle, double, const uint32_t* in, uint32_t* out) {
  Instance* instance = static_cast<Instance*>(handle);
  const uint32_t* inputs[2] = {in, in};
  if (!op.transition) update(instance, inputs, 1, out);
  else if (instance && in && out && in != out)
    memmove(out, in, (size_t)instance->width * instance->height * sizeof(uint32_t));
}

void f0r_update2(f0r_instance_t handle, double, const uint32_t* in1, const uint32_t* in2,
                 const uint32_t*, uint32_t* out) {
  const uint32_t* inputs[2] = {in1, in2 ? in2 : in1};
  update(static_cast<Instance*>(handle), inputs, op.transition ? 2 : 1, out);
}
}
#pragma GCC visibility pop
