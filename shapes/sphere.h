// The unit sphere, parametrised by longitude u and latitude v (radians):
// point(u, v) = (cos u·cos v, sin u·cos v, sin v). The sphere, ellipsoid and
// four-spheres transitions paint their pictures on it; the ellipsoid comes
// from a placement that stretches it.
#pragma once

#include "shapes/quadric.h"

class SphereSurface : public QuadricSurface {
 public:
  SphereSurface() : QuadricSurface(Form{1, 0, -1}) {}
  void point(Vec4* out, float u, float v) override;
  // The plane through point(u, v) perpendicular to its radius.
  void tangentPlane(Vec4* out, float u, float v) override;
  // Both points where the line meets the sphere, or none when it misses.
  // A line that only touches the sphere gives two equal pairs.
  int meet(float* hits, const Vec4* p, const Vec4* q, const OwnPoint* own) override;
  // meet with the hits' points: a point costs two tangents to compute again
  // from its parameters, which the visibility test mostly need not pay.
  int intersectLocated(float* hits, HitPoint* points, const Vec4* p, const Vec4* q,
                       const OwnPoint* own) override;

 protected:
  double hitError(const double* x) const override;
  // v is the latitude, which this test does not bound: never.
  bool surelyOutsideRows(const double*, double) const override { return false; }
  bool reportsHit(const double* p, const double* x, double error,
                  ParameterRange* out) const override;

 private:
  int meetLocated(float* hits, const Vec4* p, const Vec4* q, const OwnPoint* own,
                  HitPoint* points);
  TurnMemo turns_;
};
