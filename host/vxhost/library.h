// A plug-in library loaded into this process. Only worker processes load
// one (see worker.h): a damaged file can fault inside dlopen, and a faulty
// module can take down whatever process calls it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/vxhost/params.h"
#include "host/vxhost/plugin.h"

namespace vxhost {

class PluginLibrary {
 public:
  // Loads the library and reads its operator description.
  static Status load(const std::string& path, std::unique_ptr<PluginLibrary>& library);

  const Plugin& plugin() const { return plugin_; }
  // Puts every value slot back to its default, then writes the values.
  void setParameters(const std::vector<ParameterValue>& values) const;
  // Calls the action once. A plug-in that returns with a callee-saved
  // register or the stack pointer changed gets them back, and their names
  // land in clobbered ("ebx, esi"); empty when it kept the convention.
  int action(const OpRequest& request, std::string& clobbered) const;

 private:
  Status describe(const OpTag* list);
  Status readDescriptor(unsigned tagNumber, uintptr_t address);
  Plugin plugin_;
  std::vector<int32_t*> slots_;   // the module's value slot of each parameter
  OpActionFunction action_ = nullptr;
};

}  // namespace vxhost
