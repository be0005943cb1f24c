// Writes the Kdenlive description of each adapter given on the command
// line: its label, its parameters as sliders or lists with the adapter's own
// defaults, and progress animated from 0 to 1 over the clip or composition.
// Transitions go to OUTDIR/transitions, single-clip effects to OUTDIR/effects.
//
//   vxfx_kdenlive_xml OUTDIR vxfx_tx_cube.so ...
#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "frei0r/effects.h"

extern "C" {
#include <frei0r.h>
}

namespace {

// The frei0r entry points this tool calls, resolved by open.
struct Adapter {
  void* handle;
  void (*pluginInfo)(f0r_plugin_info_t*);
  void (*paramInfo)(f0r_param_info_t*, int);
  f0r_instance_t (*construct)(unsigned, unsigned);
  void (*destruct)(f0r_instance_t);
  void (*getParam)(f0r_instance_t, f0r_param_t, int);
};

template <class F>
bool load(void* handle, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  return function != nullptr;
}

// Loads the library, runs f0r_init and resolves the rest; the && chain stops at the first failure,
// so callers use nothing from a after false.
bool open(const std::string& path, Adapter& a) {
  a.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  int (*init)() = nullptr;
  return a.handle && load(a.handle, init, "f0r_init") && init() &&
         load(a.handle, a.pluginInfo, "f0r_get_plugin_info") &&
         load(a.handle, a.paramInfo, "f0r_get_param_info") &&
         load(a.handle, a.construct, "f0r_construct") &&
         load(a.handle, a.destruct, "f0r_destruct") &&
         load(a.handle, a.getParam, "f0r_get_param_value");
}

// "vxfx_tx_cube" from ".../vxfx_tx_cube.so".
std::string stem(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Without ".so", rfind gives npos and substr keeps the whole name.
  return base.substr(0, base.rfind(".so"));
}

// One parameter: progress animated, options as a list of their 0..1
// values, a range as a slider of its shown values.
void writeParameter(FILE* out, const char* name, double value) {
  const ParameterText* text = findParameter(name);
  // A parameter without a text entry is left out of the description.
  if (!text) return;
  if (std::string(name) == "progress") {
    fprintf(out, "  <parameter type=\"animated\" name=\"progress\" default=\"0=0;-1=1\" min=\"0\" "
                 "max=\"1\" decimals=\"3\">\n");
  } else if (text->options) {
    std::string list, options = text->options;
    // Options are comma-separated, and n options map to k/(n-1): e.g. three options give 0;0.5;1,
    // and a lone option gives 0.
    int count = 1;
    for (char c : options) count += c == ',';
    for (int k = 0; k < count; ++k) {
      char share[32];
      snprintf(share, sizeof share, "%s%g", k ? ";" : "", count > 1 ? (double)k / (count - 1) : 0.0);
      list += share;
    }
    fprintf(out, "  <parameter type=\"list\" name=\"%s\" default=\"%g\" paramlist=\"%s\">\n", name,
            value, list.c_str());
    fprintf(out, "    <paramlistdisplay>%s</paramlistdisplay>\n", text->options);
  } else if (text->maximum > 0) {
    // The adapter's 0..1 value is shown in the parameter's own units: e.g. 0.2 with maximum 10
    // gives default 2, on a slider from 0 to 10 with factor 10.
    fprintf(out, "  <parameter type=\"constant\" name=\"%s\" default=\"%g\" min=\"0\" max=\"%g\" "
                 "factor=\"%g\">\n", name, value * text->maximum, text->maximum, text->maximum);
  } else {
    // Without a positive maximum, the raw value is shown on a 0..100000 slider.
    fprintf(out, "  <parameter type=\"constant\" name=\"%s\" default=\"%g\" min=\"0\" max=\"100000\" "
                 "factor=\"1\">\n", name, value);
  }
  fprintf(out, "    <name>%s</name>\n    <comment>%s</comment>\n  </parameter>\n", text->label,
          text->explanation);
}

bool writeDescription(const std::string& folder, const std::string& path) {
  Adapter a;
  if (!open(path, a)) {
    fprintf(stderr, "vxfx_kdenlive_xml: cannot load %s: %s\n", path.c_str(), dlerror());
    return false;
  }
  f0r_plugin_info_t info;
  a.pluginInfo(&info);
  // Only two-input mixers are described as transitions; every other plug-in type goes to effects.
  bool transition = info.plugin_type == F0R_PLUGIN_TYPE_MIXER2;
  const char* kind = transition ? "transition" : "effect";
  // E.g. .../vxfx_tx_cube.so, a mixer, is written to OUTDIR/transitions/vxfx_tx_cube.xml.
  std::string name = stem(path), file = folder + (transition ? "/transitions/" : "/effects/") + name + ".xml";
  FILE* out = fopen(file.c_str(), "w");
  if (!out) {
    fprintf(stderr, "vxfx_kdenlive_xml: cannot write %s\n", file.c_str());
    return false;
  }
  fprintf(out, "<!DOCTYPE kpartgui>\n<%s tag=\"frei0r.%s\" id=\"frei0r.%s\">\n", kind, name.c_str(),
          name.c_str());
  fprintf(out, "  <name>%s</name>\n  <description>%s</description>\n  <author>%s</author>\n",
          info.name, info.explanation, info.author);
  // A small instance is made only to read each parameter's default through getParam.
  f0r_instance_t instance = a.construct(64, 64);
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t p;
    a.paramInfo(&p, i);
    double value = 0;
    a.getParam(instance, &value, i);
    writeParameter(out, p.name, value);
  }
  a.destruct(instance);
  fprintf(out, "</%s>\n", kind);
  // fclose's result also catches write errors buffered until then.
  return fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: vxfx_kdenlive_xml OUTDIR ADAPTER.so...\n");
    return 2;
  }
  std::string folder = argv[1];
  // mkdir errors, such as a folder that already exists, are ignored; a missing folder shows up
  // when fopen fails.
  for (const char* sub : {"", "/transitions", "/effects"}) mkdir((folder + sub).c_str(), 0777);
  for (int i = 2; i < argc; ++i)
    if (!writeDescription(folder, argv[i])) return 1;
  return 0;
}
