// Each adapter loaded with dlopen and driven as MLT drives it: init, info,
// parameter info, construct, set parameters, update or update2, destruct,
// deinit. Several instances with different settings render at once on
// their own threads; each output is checked against the same fields
// rendered by the 32-bit plug-in through the test host (frei0r_reference).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frei0r/fields.h"
#include "frei0r/videocolour.h"

extern "C" {
#include <frei0r.h>
}

namespace {

// --- The adapter's entry points ---

struct Adapter {
  // Null when dlopen failed; the destructor then calls nothing, and each test checks it before
  // using any entry point.
  void* handle = nullptr;
  int (*init)();
  void (*deinit)();
  void (*pluginInfo)(f0r_plugin_info_t*);
  void (*paramInfo)(f0r_param_info_t*, int);
  f0r_instance_t (*construct)(unsigned, unsigned);
  void (*destruct)(f0r_instance_t);
  void (*setParam)(f0r_instance_t, f0r_param_t, int);
  void (*getParam)(f0r_instance_t, f0r_param_t, int);
  void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*);
  void (*update2)(f0r_instance_t, double, const uint32_t*, const uint32_t*, const uint32_t*,
                  uint32_t*);

  // Loads VX_FREI0R_DIR/vxfx_<effect>.so and resolves every entry point; a failed dlopen is
  // recorded as a test failure rather than ending the test.
  explicit Adapter(const std::string& effect) {
    std::string path = std::string(VX_FREI0R_DIR) + "/vxfx_" + effect + ".so";
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      ADD_FAILURE() << dlerror();
      return;
    }
    load(init, "f0r_init");
    load(deinit, "f0r_deinit");
    load(pluginInfo, "f0r_get_plugin_info");
    load(paramInfo, "f0r_get_param_info");
    load(construct, "f0r_construct");
    load(destruct, "f0r_destruct");
    load(setParam, "f0r_set_param_value");
    load(getParam, "f0r_get_param_value");
    load(update, "f0r_update");
    load(update2, "f0r_update2");
    // f0r_init must report 1 before the plug-in is used.
    EXPECT_EQ(init(), 1);
  }
  // deinit must come before dlclose, because the plug-in's code goes away with the library.
  ~Adapter() {
    if (!handle) return;
    deinit();
    dlclose(handle);
  }
  // ASSERT_NE may only return from a void function, so a missing symbol ends load, not the
  // constructor; the failure is still recorded for the test.
  template <class F>
  void load(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(function, nullptr) << name;
  }

  // Parameters are passed as a pointer to a double, the F0R_PARAM_DOUBLE form.
  void set(f0r_instance_t instance, int index, double value) { setParam(instance, &value, index); }
  double get(f0r_instance_t instance, int index) {
    // Preset to -1, so an index the adapter ignores reads back as -1; the bad-index test relies on
    // this.
    double value = -1;
    getParam(instance, &value, index);
    return value;
  }
  // Searches the plug-in's parameter names in order; returns -1 when the name is absent.
  int paramIndex(const std::string& name) {
    f0r_plugin_info_t info;
    pluginInfo(&info);
    for (int i = 0; i < info.num_params; ++i) {
      f0r_param_info_t p;
      paramInfo(&p, i);
      if (name == p.name) return i;
    }
    return -1;
  }
};

// --- The effects and their parameters ---

struct Effect {
  const char* name;
  bool transition;
  std::vector<std::string> parameters;
};

// Listed in the adapters' parameter order, which is also the order of the reference tool's four
// value columns.
const std::vector<std::string> ShapeParameters = {"direction", "spin", "quality"};
const std::vector<std::string> RippleParameters = {"direction", "speed", "waveSize", "waveHeight"};
const std::vector<std::string> DropParameters = {"waveSize", "waveHeight"};

// tx_spherex4 has no direction, so only spin and quality are checked and passed.
const Effect Effects[] = {
    {"tx_saucer", true, ShapeParameters},     {"tx_cube", true, ShapeParameters},
    {"tx_sphere", true, ShapeParameters},     {"tx_ellipsoid", true, ShapeParameters},
    {"tx_cone", true, ShapeParameters},       {"tx_diamond", true, ShapeParameters},
    {"tx_cylinder", true, ShapeParameters},   {"tx_spherex4", true, {"spin", "quality"}},
    {"tx_pyramid", true, ShapeParameters},    {"tx_recttube", true, ShapeParameters},
    {"fx_ripple1", false, RippleParameters},  {"tx_ripple2", true, RippleParameters},
    {"fx_drop1", false, DropParameters},      {"tx_drop2", true, DropParameters},
};

// Range of each parameter's descriptor value, and the default.
struct Range {
  const char* name;
  int minimum, maximum, defaultValue;
};
// An adapter holds each descriptor value as (value - minimum) / (maximum - minimum); e.g. speed 7
// is (7 - 2) / 8 = 0.625.
const Range Ranges[] = {
    {"direction", 0, 3, 0}, {"spin", 0, 10, 2},     {"quality", 0, 2, 0},
    {"speed", 2, 10, 5},    {"waveSize", 0, 2, 1},  {"waveHeight", 0, 2, 1},
};
const Range& rangeOf(const std::string& name) {
  for (const Range& r : Ranges)
    if (name == r.name) return r;
  // A name without a range throws, which fails the test that asked for it.
  throw std::runtime_error("no range for " + name);
}

// One instance's settings: descriptor values by name, field order as the
// frei0r value, the effect's length in frames.
struct Setting {
  double progress;
  std::vector<std::pair<std::string, int>> values;
  // Paired with the order in Settings: 0 with Progressive, 0.5 with TopFirst, 1 with BottomFirst.
  double fieldOrder;
  // Below 2, the reference uses a step of 0, so both fields render at progress.
  double frames;
  FieldOrder order;
};

const Setting Settings[] = {
    {0.3, {{"direction", 1}, {"spin", 3}, {"quality", 2}, {"speed", 7}, {"waveSize", 0}, {"waveHeight", 2}},
     0, 0, FieldOrder::Progressive},
    {0.5, {{"direction", 2}, {"spin", 0}, {"quality", 1}, {"speed", 2}, {"waveSize", 2}, {"waveHeight", 0}},
     0.5, 25, FieldOrder::TopFirst},
    {0.8, {{"direction", 3}, {"spin", 10}, {"quality", 0}, {"speed", 10}, {"waveSize", 1}, {"waveHeight", 1}},
     1, 11, FieldOrder::BottomFirst},
};

int valueOf(const Setting& s, const std::string& name) {
  for (const auto& v : s.values)
    if (v.first == name) return v.second;
  // A parameter the setting leaves out takes its descriptor default.
  return rangeOf(name).defaultValue;
}

// --- Pictures ---

constexpr int Width = 40, Height = 30;

// Y' goes in the top byte, then Cb and Cr; the low byte stays 0.
uint32_t video(int y, int cb, int cr) { return (uint32_t)y << 24 | (uint32_t)cb << 16 | (uint32_t)cr << 8; }

// A picture of Y'CbCr values inside the R'G'B' cube, so that RGBA carries
// them exactly: a luma ramp with colour bands, different per stream.
std::vector<uint32_t> studioPicture(int stream) {
  std::vector<uint32_t> p(Width * Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      // Luma runs 60..177 across the 40 columns, and 80..197 on stream 1; e.g. x = 39 gives 60 +
      // 4680 / 40 = 177.
      int luma = 60 + (x * 120) / Width + (stream ? 20 : 0);
      // Bands change every 5 rows and every 8 columns, shifted by one on stream 1, so the two
      // streams' bands do not line up.
      int band = (y / 5 + x / 8 + stream) % 3;
      p[y * Width + x] = video(luma, band == 0 ? 128 : band == 1 ? 110 : 140, band == 2 ? 120 : 136);
    }
  return p;
}

std::vector<uint32_t> toRgba(const std::vector<uint32_t>& picture) {
  std::vector<uint32_t> out(picture.size());
  for (size_t i = 0; i < picture.size(); ++i) out[i] = videoToRgba(picture[i], Matrix::Bt601);
  return out;
}

// --- The reference: the 32-bit plug-in, field by field ---

std::string temporaryFolder() {
  char dir[] = "/tmp/vxfrei0r-XXXXXX";
  // mkdtemp replaces the Xs in dir itself, so the returned string is the folder it made.
  if (!mkdtemp(dir)) throw std::runtime_error("no temporary folder");
  return dir;
}

void writeWords(const std::string& path, const std::vector<uint32_t>& words) {
  std::ofstream out(path, std::ios::binary);
  // Words are written in the machine's own byte order, 4 bytes each.
  out.write(reinterpret_cast<const char*>(words.data()), (std::streamsize)(words.size() * 4));
}

std::vector<uint32_t> readWords(const std::string& path, size_t count) {
  std::vector<uint32_t> words(count);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(words.data()), (std::streamsize)(count * 4));
  // A short or missing file leaves the stream failed, so a field the tool did not write throws.
  if (!in) throw std::runtime_error("no reference output " + path);
  return words;
}

std::vector<uint32_t> fieldOf(const std::vector<uint32_t>& frame, bool upper) {
  std::vector<uint32_t> field;
  // The upper field takes rows 0, 2, 4..., the lower rows 1, 3, 5...; at this size each is 15 rows
  // of 40 words.
  for (int y = upper ? 0 : 1; y < Height; y += 2)
    field.insert(field.end(), frame.begin() + y * Width, frame.begin() + (y + 1) * Width);
  return field;
}

// The frames the 32-bit plug-in renders for each setting, as Y'CbCr.
std::vector<std::vector<uint32_t>> referenceFrames(const Effect& effect,
                                                   const std::vector<uint32_t> inputs[2]) {
  // Writes each stream's two fields, sends the tool one job line per field of every setting, then
  // weaves its outputs back into frames.
  std::string dir = temporaryFolder();
  std::string jobs;
  for (int s = 0; s < 2; ++s)
    for (bool upper : {true, false})
      writeWords(dir + "/in" + std::to_string(s) + (upper ? "u" : "l"), fieldOf(inputs[s], upper));
  for (size_t k = 0; k < std::size(Settings); ++k) {
    const Setting& s = Settings[k];
    FieldPoint points[2];
    // The step is the progress from one frame to the next; e.g. 25 frames give 1/24, so TopFirst
    // at 0.5 renders the upper field at 0.5 - 1/96 and the lower at 0.5 + 1/96.
    planFields(s.order, s.progress, s.frames >= 2 ? 1 / (s.frames - 1) : 0, points);
    for (const FieldPoint& point : points) {
      std::string field = point.upper ? "u" : "l";
      char line[512];
      // Unused columns stay 0, so every line carries four values whatever the effect.
      int v[4] = {0, 0, 0, 0};
      for (size_t n = 0; n < effect.parameters.size(); ++n) v[n] = valueOf(s, effect.parameters[n]);
      // Each line holds the effect, width, field height, field index, length, 2 for upper or 0 for
      // lower, the four values, the output file and the first input's field; transitions add the
      // second input's field.
      snprintf(line, sizeof line, "%s %d %d %u %u %u %d %d %d %d %s/out%zu%s %s/in0%s", effect.name,
               Width, Height / 2, point.index, PointsPerEffect, point.upper ? 2u : 0u, v[0], v[1],
               v[2], v[3], dir.c_str(), k, field.c_str(), dir.c_str(), field.c_str());
      jobs += line;
      if (effect.transition) jobs += " " + dir + "/in1" + field;
      jobs += "\n";
    }
  }
  // All jobs go through one pipe; pclose waits for the tool, and a non-zero status throws.
  FILE* tool = popen(VX_REFERENCE, "w");
  if (!tool) throw std::runtime_error("cannot run " VX_REFERENCE);
  fputs(jobs.c_str(), tool);
  if (pclose(tool) != 0) throw std::runtime_error(VX_REFERENCE " failed");

  std::vector<std::vector<uint32_t>> frames;
  for (size_t k = 0; k < std::size(Settings); ++k) {
    std::vector<uint32_t> frame(Width * Height);
    for (bool upper : {true, false}) {
      std::string path = dir + "/out" + std::to_string(k) + (upper ? "u" : "l");
      std::vector<uint32_t> field = readWords(path, Width * Height / 2);
      for (int r = 0; r < Height / 2; ++r)
        std::copy(field.begin() + r * Width, field.begin() + (r + 1) * Width,
                  frame.begin() + (2 * r + (upper ? 0 : 1)) * Width);
      unlink(path.c_str());
    }
    frames.push_back(frame);
  }
  // Removes the input fields too; the outputs were already unlinked as they were read.
  system(("rm -rf " + dir).c_str());
  return frames;
}

// --- Tests ---

class AdapterTest : public ::testing::TestWithParam<Effect> {};

// Checks what editors read from the plug-in: its type, colour model and version, and its
// parameters as doubles with explanations, in the order progress, the effect's own, fieldOrder,
// frames.
TEST_P(AdapterTest, DescribesItselfAsEditorsExpect) {
  const Effect& effect = GetParam();
  Adapter a(effect.name);
  ASSERT_TRUE(a.handle);
  f0r_plugin_info_t info;
  a.pluginInfo(&info);
  EXPECT_EQ(info.plugin_type, effect.transition ? F0R_PLUGIN_TYPE_MIXER2 : F0R_PLUGIN_TYPE_FILTER);
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
  std::vector<std::string> names = {"progress"};
  names.insert(names.end(), effect.parameters.begin(), effect.parameters.end());
  names.insert(names.end(), {"fieldOrder", "frames"});
  ASSERT_EQ(info.num_params, (int)names.size());

  f0r_instance_t instance = a.construct(Width, Height);
  ASSERT_TRUE(instance);
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t p;
    a.paramInfo(&p, i);
    EXPECT_EQ(p.name, names[i]);
    EXPECT_EQ(p.type, F0R_PARAM_DOUBLE);
    EXPECT_STRNE(p.explanation, "");
  }
  // The descriptors' defaults, spread over 0..1.
  for (const std::string& name : effect.parameters) {
    const Range& r = rangeOf(name);
    // E.g. spin's default of 2 on 0..10 reads back as 0.2.
    EXPECT_DOUBLE_EQ(a.get(instance, a.paramIndex(name)),
                     (double)(r.defaultValue - r.minimum) / (r.maximum - r.minimum)) << name;
  }
  // Progress starts at 0.
  EXPECT_EQ(a.get(instance, 0), 0);
  a.destruct(instance);
}

// Every instance renders on two threads at once, all instances side by
// side; every output matches the 32-bit plug-in's fields.
TEST_P(AdapterTest, InstancesOnSeveralThreadsMatchThe32BitPlugin) {
  const Effect& effect = GetParam();
  std::vector<uint32_t> inputs[2] = {studioPicture(0), studioPicture(1)};
  // The reference is rendered in another process through VX_REFERENCE, before the adapter is
  // loaded.
  std::vector<std::vector<uint32_t>> expected = referenceFrames(effect, inputs);
  // The settings matter, so an adapter that mixed them up would fail.
  EXPECT_NE(expected[0], expected[1]);
  EXPECT_NE(expected[1], expected[2]);
  Adapter a(effect.name);
  ASSERT_TRUE(a.handle);
  std::vector<uint32_t> rgba[2] = {toRgba(inputs[0]), toRgba(inputs[1])};
  // Every input must survive RGBA and back unchanged; otherwise the exact comparison below would
  // fail from the conversion alone.
  for (int s = 0; s < 2; ++s) {
    std::vector<uint32_t> back(rgba[s].size());
    rgbaRowToVideo(rgba[s].data(), back.data(), (int)back.size(), Matrix::Bt601);
    ASSERT_EQ(back, inputs[s]) << "the input pictures are not exact in RGBA";
  }

  const int settings = (int)std::size(Settings);
  std::vector<f0r_instance_t> instances;
  // One instance per setting, each fully set before any thread starts.
  for (const Setting& s : Settings) {
    f0r_instance_t instance = a.construct(Width, Height);
    a.set(instance, 0, s.progress);
    for (const std::string& name : effect.parameters) {
      const Range& r = rangeOf(name);
      a.set(instance, a.paramIndex(name),
            (double)(valueOf(s, name) - r.minimum) / (r.maximum - r.minimum));
    }
    a.set(instance, a.paramIndex("fieldOrder"), s.fieldOrder);
    a.set(instance, a.paramIndex("frames"), s.frames);
    instances.push_back(instance);
  }
  std::vector<std::vector<uint32_t>> outputs(2 * settings, std::vector<uint32_t>(Width * Height));
  std::vector<std::thread> threads;
  // Thread t uses instance t % settings, so each instance renders on two threads at once; the time
  // is passed as 0, which leaves progress to the parameter.
  for (int t = 0; t < 2 * settings; ++t)
    threads.emplace_back([&, t] {
      f0r_instance_t instance = instances[t % settings];
      if (effect.transition)
        a.update2(instance, 0, rgba[0].data(), rgba[1].data(), nullptr, outputs[t].data());
      else
        a.update(instance, 0, rgba[0].data(), outputs[t].data());
    });
  for (std::thread& t : threads) t.join();

  // Each output is converted back to Y'CbCr and compared with its setting's reference frame.
  for (int t = 0; t < 2 * settings; ++t) {
    const std::vector<uint32_t>& want = expected[t % settings];
    double lumaError = 0;
    int exactMismatches = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      uint32_t got = rgbaToVideo(outputs[t][i], Matrix::Bt601);
      // Luma differences are summed over the frame; their mean must stay under one step of 8-bit
      // Y'.
      lumaError += fabs((double)(got >> 24) - (double)(want[i] >> 24));
      EXPECT_EQ(outputs[t][i] >> 24, 0xFFu);
      // Where the plug-in's value is one RGBA carries, it comes back exactly.
      if (rgbaToVideo(videoToRgba(want[i], Matrix::Bt601), Matrix::Bt601) == want[i])
        exactMismatches += got != want[i];
    }
    EXPECT_LT(lumaError / want.size(), 1.0) << "setting " << t % settings;
    EXPECT_EQ(exactMismatches, 0) << "setting " << t % settings;
  }
  for (f0r_instance_t instance : instances) a.destruct(instance);
}

// Unknown indexes are ignored; NaN leaves a value as it was; anything else
// is limited to its range.
TEST_P(AdapterTest, BadParameterValuesAreLimitedOrIgnored) {
  const Effect& effect = GetParam();
  Adapter a(effect.name);
  ASSERT_TRUE(a.handle);
  f0r_instance_t instance = a.construct(Width, Height);
  // own is the first of the effect's own parameters, a 0..1 value like progress.
  int own = a.paramIndex(effect.parameters[0]), frames = a.paramIndex("frames");
  // Indexes -1 and 99 must be ignored; get on 99 then keeps the -1 that get presets.
  a.set(instance, -1, 0.5);
  a.set(instance, 99, 0.5);
  EXPECT_EQ(a.get(instance, 99), -1);   // untouched
  // A null value pointer must be ignored as well.
  a.setParam(instance, nullptr, 0);
  // Cases run in order, so each NaN case expects the value set just before it; frames is limited
  // only from below, so 25 stays and -5 becomes 0.
  const struct {
    int index;
    double set, want;
  } cases[] = {
      {0, 0.25, 0.25}, {0, NAN, 0.25}, {0, 7, 1}, {0, -INFINITY, 0},
      {own, 0.5, 0.5}, {own, NAN, 0.5}, {own, -3, 0}, {own, INFINITY, 1},
      {frames, 25, 25}, {frames, -5, 0},
  };
  for (const auto& c : cases) {
    a.set(instance, c.index, c.set);
    EXPECT_EQ(a.get(instance, c.index), c.want) << c.index << " set to " << c.set;
  }
  a.destruct(instance);
  // A 0x0 frame gets no instance, and destructing null must do nothing.
  EXPECT_EQ(a.construct(0, 0), nullptr);
  a.destruct(nullptr);
}

// Frames of any size render without faults; one wider than the image
// records hold passes the first clip through unchanged.
TEST_P(AdapterTest, AnyFrameSizeIsSafe) {
  const Effect& effect = GetParam();
  Adapter a(effect.name);
  ASSERT_TRUE(a.handle);
  const struct {
    int width, height;
    bool rendered;
  } sizes[] = {{1, 1, true}, {1, 2, true}, {3, 5, true}, {7, 1, true}, {5, 3, true}, {40000, 2, false}};
  for (const auto& size : sizes) {
    size_t pixels = (size_t)size.width * size.height;
    // Inputs have 0x80 in the top byte, so a rendered output shows 0xFF there, while a
    // passed-through one keeps 0x80.
    std::vector<uint32_t> in1(pixels, 0x80336699u), in2(pixels, 0x80FFFFFFu), out(pixels, 0);
    // 0 and 1 are the progressive and bottom-first values used in Settings.
    for (double order : {0.0, 1.0}) {
      f0r_instance_t instance = a.construct(size.width, size.height);
      ASSERT_TRUE(instance);
      a.set(instance, 0, 0.4);
      a.set(instance, a.paramIndex("fieldOrder"), order);
      // update2 is called for the single-clip effects as well.
      a.update2(instance, 0, in1.data(), in2.data(), nullptr, out.data());
      if (size.rendered) {
        for (uint32_t pixel : out) ASSERT_EQ(pixel >> 24, 0xFFu) << size.width << "x" << size.height;
      } else {
        EXPECT_EQ(out, in1);
      }
      a.destruct(instance);
    }
  }
}

// An editor may hand the output buffer in as an input, or as both.
TEST_P(AdapterTest, RendersInPlace) {
  // Each in-place render must equal the same render into a separate buffer; the second pair feeds
  // one picture as both inputs.
  const Effect& effect = GetParam();
  Adapter a(effect.name);
  ASSERT_TRUE(a.handle);
  std::vector<uint32_t> first = toRgba(studioPicture(0)), second = toRgba(studioPicture(1));
  f0r_instance_t instance = a.construct(Width, Height);
  a.set(instance, 0, 0.4);
  // An interlaced setting over 10 frames, so the two fields render at different points.
  a.set(instance, a.paramIndex("fieldOrder"), 0.5);
  a.set(instance, a.paramIndex("frames"), 10);
  std::vector<uint32_t> apart(first.size()), together(first.size());
  a.update2(instance, 0, first.data(), second.data(), nullptr, apart.data());
  std::vector<uint32_t> buffer = first;
  a.update2(instance, 0, buffer.data(), second.data(), nullptr, buffer.data());
  EXPECT_EQ(buffer, apart);
  a.update2(instance, 0, first.data(), first.data(), nullptr, together.data());
  buffer = first;
  a.update2(instance, 0, buffer.data(), buffer.data(), nullptr, buffer.data());
  EXPECT_EQ(buffer, together);
  a.destruct(instance);
}

// Test instances are named after their effects.
INSTANTIATE_TEST_SUITE_P(Effects, AdapterTest, ::testing::ValuesIn(Effects),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
