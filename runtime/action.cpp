// The action function every module lists, apart from the rest of the runtime
// because it calls the module's own entry and render core: code that links
// the runtime without a module never pulls it in.
#include "runtime/operator.h"

ParameterValues readValueSlots(const OpTag* list) {
  ParameterValues values = {};
  for (const OpTag* pair = list; pair->tag != 0; ++pair) {
    unsigned n = (unsigned)(pair->tag - OPE4);
    if (pair->tag < OPE4 || n >= (unsigned)MaxParameters || !pair->value) continue;
    const uint16_t kind = *(const uint16_t*)pair->value;
    if (kind == DescriptorOptions)
      values.at[n] = ((const OptionDescriptor*)pair->value)->value;
    else if (kind == DescriptorRange)
      values.at[n] = ((const RangeDescriptor*)pair->value)->value;
  }
  return values;
}

int slotAction(const OpRequest* request) {
  ParameterValues values = readValueSlots(GetOperatorInfo());
  return renderOperator(request, &values);
}
