// Lines meet the sphere in Plücker form: m × d is the point of the line
// nearest the centre, scaled by d·d, and the two meeting points lie
// sqrt(d·d − m·m) along d on either side of it, at the same scale. Working
// with the scaled points keeps the factors of p and q, whatever their sign,
// out of the way: d·d is positive whatever they are.
#include "shapes/sphere.h"

#include "engine/render.h"

namespace {

// Where point(u, v) may lie, for the parameters of a hit found at
// (x, y, z) / scale: u and v carry half a float's ulp of their angles (at
// most 1.9e-7 and 9.4e-8), the turns and the point's float coordinates a
// few 1e-8. The found point lies up to 6e-8 off the sphere (its root is
// rounded to a float), which moves u not at all, but v, the arcsine of the
// height alone, by up to 6e-8 / r, r being the point's distance from the
// axis. Four times over; on the axis no bound at all.
HitPoint hitPoint(const long double* h, long double scale) {
  long double k = 1 / scale;
  double x = (double)(h[0] * k), y = (double)(h[1] * k), z = (double)(h[2] * k);
  double r = squareRoot(x * x + y * y);
  return HitPoint{x, y, z, 2e-6 + 2.4e-7 / r, true};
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

// In double precision, the line p + t (e - p) meets the sphere where
// A t^2 + 2 B t + C = 0, with A = |e - p|^2, B = p·(e - p), C = |p|^2 - 1.
// For a point facing the eye (B > 0) one root, t0 = -C / (B + sqrt(B^2 - A C)),
// is the point itself moved onto the sphere, and the other, t1 < 0, lies
// behind it. intersectFrom leaves the first out when the root it computes,
// within 2 |t0| |e - p| + 2e-7 of p (its own root's square root is rounded
// to a float), lies within the own-hit reach; the second cannot hide p when
// its depth, with its point known to within the bound of hitPoint plus
// 1e-6 for this estimate, is settled behind depth.
bool SphereSurface::ownLineIsClear(const OwnPoint& own, const Vec4* q, float depth) {
  const Vec4& p = *own.p;
  if (!(q->w != 0.0f)) return false;
  double e[3] = {(double)q->x / q->w, (double)q->y / q->w, (double)q->z / q->w};
  double d[3] = {e[0] - p.x, e[1] - p.y, e[2] - p.z};
  double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double b = p.x * d[0] + p.y * d[1] + p.z * d[2];
  double c = (double)p.x * p.x + (double)p.y * p.y + (double)p.z * p.z - 1;
  double discriminant = b * b - a * c;
  if (!(b > 0 && discriminant > 0 && a < 1e12)) return false;
  double root = squareRoot(discriminant);
  double t0 = -c / (b + root), t1 = (-b - root) / a;
  double ownDeviation = 2 * __builtin_fabs(t0) * squareRoot(a) + 2e-7;
  if (!(OwnHits(&own).reach() > ownDeviation)) return false;
  long double behind[3] = {p.x + t1 * d[0], p.y + t1 * d[1], p.z + t1 * d[2]};
  HitPoint other = hitPoint(behind, 1);
  other.error += 1e-6;
  return settleHitDepth(toScreen, other, depth) == HitDepth::NotInFront;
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
