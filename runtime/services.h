// Every function a module calls outside itself. In a plug-in these are the
// module image's undefined symbols, bound by name when the shell loads it; in
// the ordinary build the same names resolve to the math library, the C
// library, the host libraries and the test host. Nothing else may be called
// from module code.
#pragma once

typedef __SIZE_TYPE__ VxSize;
typedef __UINTPTR_TYPE__ VxAddress;   // an integer that holds an address

struct OpImage;

extern "C" {
// Host operator services (oplib, oplibcommon).
OpImage* opGetField(int stream, unsigned index);
int opPutField(OpImage* image);
OpImage* opAllocImage(int width, int height, int kind, int flags);
void opFreeImage(OpImage* image);
int opChkAbort(void);

// Logging: in a plug-in both are bound to a service that does nothing and
// yields 0.
int loggerPrepMessage(const char* text);
int loggerMessageString(int level, int line, const char* sourcePath,
                        int operatorCode, int message);
}

// Half a turn, in radians, for the angles the math services take.
constexpr double Pi = 3.14159265358979323846;

// The math services are the project's math library (vxmath), called by its
// names. In a plug-in the same functions are the image's undefined symbols
// `sin`, `cos`, ... (asm labels below), which the shell binds to that library;
// in the ordinary build they are linked directly.
#if __STDC_HOSTED__
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <new>

#include "vxmath/vxmath.h"
#else
extern "C" {
// Math services.
double vxSin(double) __asm__("sin");
double vxCos(double) __asm__("cos");
double vxTan(double) __asm__("tan");
double vxAtan(double) __asm__("atan");
double vxAsin(double) __asm__("asin");
double vxSqrt(double) __asm__("sqrt");
double vxLog(double) __asm__("log");
double vxExp(double) __asm__("exp");
double vxFloor(double) __asm__("floor");
double vxCeil(double) __asm__("ceil");
double vxAtan2(double y, double x) __asm__("atan2");

// Memory services of the C library.
void* malloc(VxSize size);
void free(void* block);
void* memset(void* dest, int value, VxSize count);
void* memcpy(void* dest, const void* src, VxSize count);
}

// Placement new, for objects built in memory from the malloc service.
inline void* operator new(VxSize, void* place) noexcept { return place; }
#endif

// The square root as one SSE2 instruction: correctly rounded, as the sqrt
// service is, without the call, for the per-pixel and per-hit paths.
inline double squareRoot(double x) {
#ifdef __SSE2__
  typedef double Pair __attribute__((vector_size(16)));
  return __builtin_ia32_sqrtsd(Pair{x, 0.0})[0];
#else
  return vxSqrt(x);
#endif
}
