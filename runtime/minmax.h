// The smaller, the larger and the magnitude of numbers, and a number held
// to a range, for module code, which has no standard library (and for the
// adapters around it). All arguments have one type.
#pragma once

template <class T>
constexpr T smaller(T a, T b) { return a < b ? a : b; }

template <class T>
constexpr T larger(T a, T b) { return a > b ? a : b; }

template <class T>
constexpr T magnitude(T a) { return a < 0 ? -a : a; }

// value held to [low, high]; a NaN passes through.
template <class T>
constexpr T clamped(T value, T low, T high) { return value < low ? low : value > high ? high : value; }
