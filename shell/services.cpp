// The services bound to a module's undefined symbols. The math services are
// the math library's functions themselves: compiled for cdecl i386, they take
// their double arguments from the stack and return the result on the x87
// stack, as the module's code expects.
#include "shell/services.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/services.h"
#include "shell/loader.h"
#include "shell/servicenames.h"
#include "vxmath/vxmath.h"

extern "C" {
int nullService() { return 0; }
void emptyService() {}
}

namespace {

struct Binding {
  const char* name;
  Service service;
};

#define VX_BINDING(name, function) {name, reinterpret_cast<Service>(&function)},
const Binding bindings[] = {VX_SERVICE_BINDINGS(VX_BINDING)};
#undef VX_BINDING

}  // namespace

Service serviceNamed(const char* name) {
  for (const Binding& binding : bindings)
    if (strcmp(binding.name, name) == 0) return binding.service;
  return nullptr;
}

Service ServiceFor(const ModuleLayout& image, uint32_t index) {
  Service null = reinterpret_cast<Service>(&nullService);
  ModuleSymbol symbol;
  if (!image.symbol(index, &symbol) || symbol.type != aout::SymbolUndefined || !symbol.name)
    return null;
  Service service = serviceNamed(symbol.name);
  return service ? service : null;
}
