// Lines meet the sphere in Plücker form: m × d is the point of the line
// nearest the centre, scaled by d·d, and the two meeting points lie
// sqrt(d·d − m·m) along d on either side of it, at the same scale. Working
// with the scaled points keeps the factors of p and q, whatever their sign,
// out of the way: d·d is positive whatever they are.
#include "shapes/sphere.h"

namespace {

// Where point(u, v) may lie, for the parameters of a hit found at x:
// u and v carry half a float's ulp of their angles (at most 1.9e-7 and
// 9.4e-8), the turns and the point's float coordinates a few 1e-8. The found
// point lies up to 6e-8 off the sphere (its root is rounded to a float),
// which moves u not at all, but v, the arcsine of the height alone, by up to
// 6e-8 / r, r being the point's distance from the axis. Four times over; on
// the axis no bound at all. Most points lie within 60 degrees of the
// equator, r >= 1/2, where 4.8e-7 bounds the last term without a square
// root and a division.
double sphereHitError(const double* x) {
  double rSquared = x[0] * x[0] + x[1] * x[1];
  if (rSquared >= 0.25) return 2e-6 + 4.8e-7;
  return 2e-6 + 2.4e-7 / squareRoot(rSquared);
}

HitPoint hitPoint(const long double* h, long double scale) {
  long double k = 1 / scale;
  double x[3] = {(double)(h[0] * k), (double)(h[1] * k), (double)(h[2] * k)};
  return HitPoint{x[0], x[1], x[2], sphereHitError(x), true};
}

// Whether the line through p and q plainly misses the sphere: d·d < m·m
// (the line's distance from the centre above 1) formed in double, which
// gives each product exactly and each difference and sum with a relative
// rounding of 2^-53, so that a gap of 2^-45 of the two sides is the long
// double test's answer too.
bool plainlyMisses(const Vec4* p, const Vec4* q) {
  double pw = p->w, qw = q->w;
  double d[3] = {pw * q->x - qw * p->x, pw * q->y - qw * p->y, pw * q->z - qw * p->z};
  double m[3] = {(double)q->y * p->z - (double)q->z * p->y, (double)q->z * p->x - (double)q->x * p->z,
                 (double)q->x * p->y - (double)q->y * p->x};
  double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double mm = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  return dd - mm < -0x1p-45 * (dd + mm);
}

}  // namespace

double SphereSurface::hitError(const double* x) const { return sphereHitError(x); }

// meet drops a line whose hits its rounding may carry past a pole: both
// p's own and the other hit must be clear of the poles. The latitude
// asin(z) moves by at most 1 / sqrt(1 - z²) times z's error, and the
// float by half an ulp, below 6e-8 for |v| <= pi/2.
bool SphereSurface::reportsHit(const double* p, const double* x, double error,
                               ParameterRange* out) const {
  double top = __builtin_fabs(x[2]) + error;
  if (!(__builtin_fabs(p[2]) < 1 - 1e-5 && top < 1 - 1e-5)) return false;
  const double LatitudeLimit = 1.5708;   // above pi/2 rounded up to a float, 1.57079637
  if (vLoWide <= -LatitudeLimit && vHiWide >= LatitudeLimit) {   // any latitude is inside
    out->vLo = -LatitudeLimit;
    out->vHi = LatitudeLimit;
    return true;
  }
  double z = x[2], latitude;
  if (!floatmath::estimateAtan2(z, squareRoot((1 - z) * (1 + z)), &latitude)) return false;
  double reach = 2 * error / squareRoot((1 - top) * (1 + top)) + 1e-7;
  out->vLo = latitude - reach;
  out->vHi = latitude + reach;
  return true;
}

void SphereSurface::point(Vec4* out, float u, float v) {
  Turn around = turns_.of(u), up = turns_.of(v);
  float cosV = (float)up.cos;
  out->x = (float)(around.cos * cosV);
  out->y = (float)(around.sin * cosV);
  out->z = (float)up.sin;
  out->w = 1.0f;
}

void SphereSurface::tangentPlane(Vec4* out, float u, float v) {
  point(out, u, v);
  out->w = -1.0f;
}

int SphereSurface::meet(float* hits, const Vec4* p, const Vec4* q, const OwnPoint* own) {
  return meetLocated(hits, p, q, own, nullptr);
}

int SphereSurface::intersectLocated(float* hits, HitPoint* points, const Vec4* p, const Vec4* q,
                                    const OwnPoint* own) {
  return meetLocated(hits, own ? own->p : p, q, own, points);
}

int SphereSurface::meetLocated(float* hits, const Vec4* p, const Vec4* q, const OwnPoint* own,
                               HitPoint* points) {
  // Direction and moment of the line, when it may meet the sphere at all (a
  // line from the sphere's own point always does)
  if (!own && plainlyMisses(p, q)) return 0;
  PluckerLine line = pluckerLine(p, q);
  const long double* d = line.d;
  const long double* m = line.m;
  long double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  long double mm = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  if (dd == 0 || dd - mm < 0) return 0;

  // The two meeting points, both scaled by dd
  long double r = (float)squareRoot((double)(dd - mm));
  long double c[3] = {m[1] * d[2] - m[2] * d[1], m[2] * d[0] - m[0] * d[2],
                      m[0] * d[1] - m[1] * d[0]};
  long double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = c[k] + r * d[k];
    b[k] = c[k] - r * d[k];
  }

  // Rounding can carry a point just past a pole; such a line is dropped
  if (a[2] > dd || -a[2] > dd || b[2] > dd || -b[2] > dd) return 0;
  const long double* roots[2] = {a, b};
  OwnHits itself(own);
  int n = 0;
  for (const long double* h : roots) {
    if (itself.has(h[0], h[1], h[2], dd)) continue;
    hits[2 * n] = angleAround(h[1], h[0]);
    hits[2 * n + 1] = floatAsin((double)(h[2] / dd));
    if (points) points[n] = hitPoint(h, dd);
    ++n;
  }
  return n;
}
