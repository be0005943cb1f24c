// Plug-in descriptions as text for people and as JSON for programs.
#pragma once

#include <ostream>

#include "host/vxhost/plugin.h"

namespace vxhost {

// One line: name, kind and parameters.
void describeBriefly(const Plugin& plugin, std::ostream& out);
// For people: what each parameter's values mean; raw adds the tags and the
// descriptors' numbers.
void describeText(const Plugin& plugin, bool raw, std::ostream& out);
// One line for a plug-in file that could not be loaded: name and reason.
void describeUnusable(const std::string& file, const Status& why, std::ostream& out);
void describeJson(const Plugin& plugin, std::ostream& out);
std::string jsonString(const std::string& text);

}  // namespace vxhost
