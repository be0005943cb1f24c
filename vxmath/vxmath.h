// The project's own double-precision math library. Every build of the
// effects (the 32-bit plug-ins through the shell's math services, the hosted
// module code, other platforms' builds) computes its transcendental functions
// here, so the same input gives the same bits everywhere, whatever C library
// is underneath.
//
// Each function has the C library's semantics (domains, signed zeros,
// infinities, NaN) and an error of at most 1 ulp over its whole domain; the
// arithmetic is plain IEEE double (SSE2, no contraction), so the result does
// not depend on the compiler's choice of instructions.
#pragma once

extern "C" {
double vxSin(double x);
double vxCos(double x);
double vxTan(double x);
double vxAtan(double x);
double vxAsin(double x);
double vxAtan2(double y, double x);   // the angle of (x, y), y first as in C
double vxExp(double x);
double vxLog(double x);
double vxSqrt(double x);
double vxFloor(double x);
double vxCeil(double x);
}
