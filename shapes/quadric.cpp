#include "shapes/quadric.h"

int QuadricSurface::intersect(float* hits, const Vec4* p, const Vec4* q) { return meet(hits, p, q, nullptr); }

int QuadricSurface::intersectFrom(float* hits, const OwnPoint& own, const Vec4* q) {
  return meet(hits, own.p, q, &own);
}
