// A call into a plug-in's action that survives a broken calling convention.
// cdecl has the callee keep ebx, esi, edi and ebp and return with the stack
// pointer where it was; a module that does not leaves the caller running on
// garbage. The call goes through a small assembly thunk that notes those
// registers before and after and restores them, so the host names the fault
// instead of faulting itself some instructions later.
#pragma once

#include <string>

#include "runtime/oprecords.h"

namespace vxhost {

// Calls action(&request); clobbered names the registers the action changed
// ("ebx, esp"), or is empty.
int callGuarded(OpActionFunction action, const OpRequest& request, std::string& clobbered);

}  // namespace vxhost
