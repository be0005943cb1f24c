#include "host/vxhost/guard.h"

#include <stdint.h>

namespace vxhost {

#if defined(__i386__)
extern "C" {
int vxGuardedCall(OpActionFunction action, const OpRequest* request);
// ebx, esi, edi, ebp, esp before the call, then the same after it.
extern uint32_t vxGuardRecord[10];
}

namespace {
// The thunk records esp before it pushes the argument and 8 bytes of
// alignment: a cdecl callee returns 12 bytes below the recorded value.
constexpr uint32_t PushedAtTheCall = 12;
const char* const RegisterNames[] = {"ebx", "esi", "edi", "ebp", "esp"};
}  // namespace

int callGuarded(OpActionFunction action, const OpRequest& request, std::string& clobbered) {
  int result = vxGuardedCall(action, &request);
  clobbered.clear();
  for (int r = 0; r < 5; ++r) {
    uint32_t expected = vxGuardRecord[r] - (r == 4 ? PushedAtTheCall : 0);
    if (vxGuardRecord[5 + r] != expected) clobbered += (clobbered.empty() ? "" : ", ") + std::string(RegisterNames[r]);
  }
  return result;
}
#else
// Other targets call directly: the convention is the compiler's own.
int callGuarded(OpActionFunction action, const OpRequest& request, std::string& clobbered) {
  clobbered.clear();
  return action(&request);
}
#endif

}  // namespace vxhost
