// liboplibcommon: opAllocImage and opFreeImage, forwarded like liboplib's.
#include "host/opservices.h"

#define VX_EXPORT extern "C" VX_OPLIB_EXPORT

// Defined and exported by liboplib, so both libraries read the one record installed there.
extern "C" const OpHostServices* opInstalledHost();

VX_EXPORT OpImage* opAllocImage(int width, int height, int kind, int flags) {
  const OpHostServices* host = opInstalledHost();
  // Without an installed host there is no allocator, and the result is null.
  return host ? host->allocImage(host->context, width, height, kind, flags) : nullptr;
}

VX_EXPORT void opFreeImage(OpImage* image) {
  const OpHostServices* host = opInstalledHost();
  // Without a host the image is not freed.
  if (host) host->freeImage(host->context, image);
}
