// SSE2 registers as the compiler's vector types: four floats or two doubles
// a register, with the arithmetic operators acting lane by lane. A lane's
// sum, product, quotient or conversion is the same single IEEE operation as
// the scalar one, so code written once for a value and once for its lanes
// gives the same bits in every lane, and per-pixel work can be done four
// pixels at a time without changing a pixel.
#pragma once

typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));   // a comparison of Float4s
typedef double Double2 __attribute__((vector_size(16)));
typedef unsigned long long Bits2 __attribute__((vector_size(16)));

// Lanes 0 and 1, and lanes 2 and 3, of a Float4 as doubles.
inline Double2 lowPair(Float4 x) { return __builtin_ia32_cvtps2pd(x); }
inline Double2 highPair(Float4 x) {
  return __builtin_ia32_cvtps2pd(__builtin_shufflevector(x, x, 2, 3, 2, 3));
}

// Two Float4s whose lanes 0 and 1 hold results, as one: a's in lanes 0 and
// 1, b's in lanes 2 and 3.
inline Float4 joinLows(Float4 a, Float4 b) { return __builtin_shufflevector(a, b, 0, 1, 4, 5); }

// Lane by lane: where the mask is set, a; elsewhere b.
inline Float4 choose(Int4 mask, Float4 a, Float4 b) { return mask ? a : b; }

// Whether a comparison holds in every lane.
inline bool allLanes(Int4 mask) { return __builtin_ia32_movmskps((Float4)mask) == 15; }

inline Float4 floatLanes(float x) { return Float4{x, x, x, x}; }
