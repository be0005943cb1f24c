// Parameter values from the command line ("name=value"), checked against
// the descriptors before anything is written: the modules trust their slots.
#pragma once

#include <string>
#include <vector>

#include "host/vxhost/plugin.h"

namespace vxhost {

struct ParameterValue {
  size_t index;   // in the plug-in's parameters
  int32_t value;
};

// Parses one value of a parameter: an option index or a number in range; a
// direction also takes up-right, down-right, down-left and up-left, with or
// without the hyphen.
Status parseParameterValue(const ParameterInfo& parameter, const std::string& text, int32_t& value);
// Parses every "name=value" setting for the plug-in.
Status parseSettings(const Plugin& plugin, const std::vector<std::string>& settings,
                     std::vector<ParameterValue>& values);
// What a parameter accepts, for messages and listings: "0..3 or up-right...".
std::string allowedValues(const ParameterInfo& parameter);
// A value as people read it: "down-left", "2 (best)", "7".
std::string valueName(const ParameterInfo& parameter, int32_t value);
// Every value by name ("0 (fast), 1 (finer), 2 (best)"), or the range.
std::string valueNames(const ParameterInfo& parameter);
// One line on what the parameter does; empty for one vxhost does not know.
std::string parameterAbout(const ParameterInfo& parameter);

}  // namespace vxhost
