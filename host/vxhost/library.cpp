/*
 * Loads a plug-in with dlopen, checks for its two exported entry points, and walks the tag list
 * from GetOperatorInfo into a Plugin description. Each parameter tag points at a descriptor inside
 * the module. Its label, limits and default are copied, and the address of its value slot is kept
 * in slots_, in the same order as the plugin's parameters. setParameters writes through those
 * slots, and action calls the module's entry through callGuarded.
 */
#include "host/vxhost/library.h"

#include <dlfcn.h>
#include <string.h>

#include "host/vxhost/guard.h"

namespace vxhost {

namespace {

// A damaged description must not send the reader through all of memory.
constexpr int MaxTags = 64;
constexpr int MaxOptions = 64;
constexpr size_t MaxVersionLength = 256;
constexpr unsigned FirstParameterTag = 4, LastParameterTag = 12;

typedef const OpTag* (*GetInfoFunction)();

}  // namespace

Status PluginLibrary::load(const std::string& path, std::unique_ptr<PluginLibrary>& library) {
  // RTLD_NOW resolves every symbol at load, so a missing import fails here rather than at the
  // first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Status::failure("cannot load plug-in " + path + ": " + dlerror());
  auto getInfo = reinterpret_cast<GetInfoFunction>(dlsym(handle, "GetOperatorInfo"));
  void* action = dlsym(handle, "OperatorAction");
  if (!getInfo || !action) {
    dlclose(handle);
    return Status::failure(path + " is not a plug-in: it does not export GetOperatorInfo "
                           "and OperatorAction");
  }
  auto loaded = std::unique_ptr<PluginLibrary>(new PluginLibrary);
  loaded->plugin_.path_ = path;
  loaded->plugin_.name_ = pluginStem(path);
  const OpTag* list = getInfo();
  if (!list) return Status::failure(path + ": the plug-in gave no operator description "
                                    "(its effect module did not load)");
  VX_TRY(loaded->describe(list).within(path));
  library = std::move(loaded);   // the library stays loaded for the process
  return Status();
}

Status PluginLibrary::describe(const OpTag* list) {
  Plugin& p = plugin_;
  bool haveKind = false;
  int pairs = 0;
  // The list ends at a zero tag. Every pair is kept in tags_, including those outside OpTagBase.
  for (const OpTag* pair = list; pair->tag != 0; ++pair) {
    if (++pairs > MaxTags)
      return Status::failure("the operator description has no end within " +
                             std::to_string(MaxTags) + " tags");
    uint32_t tag = (uint32_t)pair->tag;
    uintptr_t value = pair->value;
    p.tags_.push_back({tag, value});
    // Only tags whose upper 24 bits equal OpTagBase are interpreted. Their low byte is the tag
    // number, and numbers 4 to 12 are parameters.
    if ((tag & 0xFFFFFF00u) != OpTagBase) continue;
    unsigned n = tag & 0xFF;
    if (tag == OPE1) {
      if (value > 1) return Status::failure("operator kind " + std::to_string(value) + " is neither 0 nor 1");
      // Kind 1 is an effect and 0 a transition; larger values were refused just above.
      p.kind_ = value == 1 ? OperatorKind::Effect : OperatorKind::Transition;
      haveKind = true;
    } else if (tag == OPE3) {
      action_ = reinterpret_cast<OpActionFunction>(value);
    } else if (tag == OPE16 && value) {
      const char* text = reinterpret_cast<const char*>(value);
      // strnlen caps the copy at 256 bytes, so text without a terminator cannot be read further.
      p.version_.assign(text, strnlen(text, MaxVersionLength));
    } else if (n >= FirstParameterTag && n <= LastParameterTag) {
      VX_TRY(readDescriptor(n, value));
    }
  }
  if (!haveKind) return Status::failure("the operator description has no kind (OPE1)");
  if (!action_) return Status::failure("the operator description has no action (OPE3)");
  return Status();
}

Status PluginLibrary::readDescriptor(unsigned tagNumber, uintptr_t address) {
  if (!address) return Status::failure("parameter tag OPE" + std::to_string(tagNumber) + " is null");
  ParameterInfo p;
  int32_t* slot;
  p.tagNumber = tagNumber;
  // The first 16 bits of each descriptor say which layout follows.
  p.descriptorKind = *reinterpret_cast<const uint16_t*>(address);
  if (p.descriptorKind == DescriptorOptions) {
    auto* d = reinterpret_cast<OptionDescriptor*>(address);
    p.label = d->label;
    p.style = d->style;
    for (int i = 0; d->options && d->options[i] != 0; ++i) {
      if (i == MaxOptions) return Status::failure("an option list has no end");
      p.options.push_back(d->options[i]);
    }
    // slot points into the module's own descriptor, so writes through it change what the action
    // reads.
    slot = &d->value;
  } else if (p.descriptorKind == DescriptorRange) {
    auto* d = reinterpret_cast<RangeDescriptor*>(address);
    p.label = d->label;
    p.secondText = d->secondText;
    p.minimum = d->minimum;
    p.maximum = d->maximum;
    slot = &d->value;
  } else {
    return Status::failure("parameter OPE" + std::to_string(tagNumber) + " has descriptor kind " +
                           std::to_string(p.descriptorKind) + ", which vxhost does not know");
  }
  p.defaultValue = *slot;
  p.name = parameterNameForLabel(p.label);
  // An empty or repeated name is replaced by position: with two parameters already stored, the
  // third becomes param3.
  if (p.name.empty() || plugin_.findParameter(p.name))
    p.name = "param" + std::to_string(plugin_.parameters_.size() + 1);
  plugin_.parameters_.push_back(p);
  slots_.push_back(slot);
  return Status();
}

void PluginLibrary::setParameters(const std::vector<ParameterValue>& values) const {
  // Defaults are restored first, so a value set for one call does not carry into the next. Indices
  // past the last slot are ignored.
  for (size_t i = 0; i < slots_.size(); ++i) *slots_[i] = plugin_.parameters_[i].defaultValue;
  for (const ParameterValue& v : values)
    if (v.index < slots_.size()) *slots_[v.index] = v.value;
}

int PluginLibrary::action(const OpRequest& request, std::string& clobbered) const {
  return callGuarded(action_, request, clobbered);
}

}  // namespace vxhost
