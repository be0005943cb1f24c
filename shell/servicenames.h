// The services a module may ask for, by the name of its undefined symbol, and
// the shell function each is bound to. Any other name is bound to nothing:
// the image converter refuses it when a plug-in is built.
#pragma once

// X(module symbol, shell service)
#define VX_SERVICE_BINDINGS(X)                                  \
  X("_opGetField", opGetField)                               \
  X("_opPutField", opPutField)                               \
  X("_opAllocImage", opAllocImage)                           \
  X("_opFreeImage", opFreeImage)                             \
  X("_opChkAbort", opChkAbort)                               \
  X("_sin", vxSin)                                           \
  X("_cos", vxCos)                                           \
  X("_tan", vxTan)                                           \
  X("_atan", vxAtan)                                         \
  X("_asin", vxAsin)                                         \
  X("_sqrt", vxSqrt)                                         \
  X("_log", vxLog)                                           \
  X("_exp", vxExp)                                           \
  X("_floor", vxFloor)                                       \
  X("_ceil", vxCeil)                                         \
  X("_atan2", vxAtan2)                                       \
  X("_malloc", malloc)                                       \
  X("_free", free)                                           \
  X("_memset", memset)                                       \
  X("_memcpy", memcpy)                                       \
  X("___builtin_delete", emptyService)                       \
  X("_loggerPrepMessage", nullService)                       \
  X("_loggerMessageString", nullService)                     \
  X("___pure_virtual", nullService)                          \
  X("___cxa_pure_virtual", nullService)
