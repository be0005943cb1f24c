// The smaller, the larger and the magnitude of numbers, for module code,
// which has no standard library. Both arguments have one type.
#pragma once

template <class T>
constexpr T smaller(T a, T b) { return a < b ? a : b; }

template <class T>
constexpr T larger(T a, T b) { return a > b ? a : b; }

template <class T>
constexpr T magnitude(T a) { return a < 0 ? -a : a; }
