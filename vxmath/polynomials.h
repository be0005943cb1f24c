// Near-minimax polynomials for sin r = r + r^3 S(r^2) and
// cos r = 1 - r^2/2 + r^4 C(r^2) on |r| <= pi/4, good to 2^-58: the math
// library's kernels and the inline float results of module code
// (runtime/floatmath.h) evaluate the same ones.
#pragma once

namespace sinCosPolynomial {

constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                 S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                 S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                 C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                 C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

}  // namespace sinCosPolynomial
