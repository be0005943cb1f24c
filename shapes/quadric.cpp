// A line of sight from a quadric's own point p to the eye e, solved in
// double precision: p + t (e - p) lies on the quadric where
// A t² + 2 B t + C = 0. One root is p itself moved onto the surface (t
// near 0, as p's floats lie a hair off it); meet leaves that hit out when
// the point it computes lies within the own-hit reach of p. The other root
// cannot hide p when its depth is settled behind p's, or when its v lies
// surely outside the painted rows. Both judged with bounds on every
// difference between this estimate and what meet and point would compute:
//   - the roots come from one sum without cancellation, and the line is
//     taken only well away from touching the quadric, so each is good to
//     far below 1e-6;
//   - meet rounds its roots' square root to a float (sphere, cylinder),
//     which moves its points along the line by up to 6e-8 |d| / |d across
//     the axis|, here 1e-7 of that;
//   - point(u, v) for a hit's parameters lies within hitError of the point
//     meet found.
#include "shapes/quadric.h"

#include "engine/render.h"

int QuadricSurface::intersect(float* hits, const Vec4* p, const Vec4* q) {
  return meet(hits, p, q, nullptr);
}

int QuadricSurface::intersectFrom(float* hits, const OwnPoint& own, const Vec4* q) {
  return meet(hits, own.p, q, &own);
}

int QuadricSurface::intersectLocated(float* hits, HitPoint* points, const Vec4* p,
                                     const Vec4* q, const OwnPoint* own) {
  int n = meet(hits, own ? own->p : p, q, own);
  for (int k = 0; k < n; ++k) points[k].known = false;
  return n;
}

bool QuadricSurface::ownLineIsClear(const OwnPoint& own, const Vec4* q, float depth) {
  // The line, and the quadratic along it
  const Vec4& p = *own.p;
  if (!(q->w != 0.0f) || p.w != 1.0f) return false;
  double x[3] = {p.x, p.y, p.z};
  double d[3] = {q->x / (double)q->w - x[0], q->y / (double)q->w - x[1], q->z / (double)q->w - x[2]};
  const Form& f = form_;
  double acrossSquared = d[0] * d[0] + d[1] * d[1];
  double lengthSquared = acrossSquared + d[2] * d[2];
  double a = acrossSquared + f.squareZ * d[2] * d[2];
  double b = x[0] * d[0] + x[1] * d[1] + f.squareZ * x[2] * d[2] + 0.5 * f.linearZ * d[2];
  double c = x[0] * x[0] + x[1] * x[1] + f.squareZ * x[2] * x[2] + f.linearZ * x[2] + f.constant;
  if (!(lengthSquared < 1e12 && __builtin_fabs(a) > 1e-6 * lengthSquared)) return false;

  // The other root lies near -2B/A (the own one near 0). Between p and the
  // eye it hides p if painted: give up at once unless it plainly is not.
  bool ahead = a > 0 ? (b < 0 && -2 * b < a) : (b > 0 && -2 * b > a);   // 0 < -2B/A < 1
  if (ahead) {
    double nearOther = -2 * b / a;
    double y[3] = {x[0] + nearOther * d[0], x[1] + nearOther * d[1], x[2] + nearOther * d[2]};
    if (!surelyOutsideRows(y, 1e-3)) return false;
  }
  double discriminant = b * b - a * c;
  if (!(discriminant > 1e-6 * b * b)) return false;

  // The two roots; the smaller is p's own
  double root = squareRoot(discriminant);
  double k = -(b + __builtin_copysign(root, b));
  double t[2] = {k / a, c / k};
  int ownRoot = __builtin_fabs(t[0]) < __builtin_fabs(t[1]) ? 0 : 1;
  double length = squareRoot(lengthSquared);
  double shift = 5e-8 * (1 + lengthSquared / acrossSquared);   // >= 1e-7 length / across
  if (!(OwnHits(&own).reach() > 2 * __builtin_fabs(t[ownRoot]) * length + shift)) return false;

  // The other behind, or unpainted
  double other = t[1 - ownRoot];
  double y[3] = {x[0] + other * d[0], x[1] + other * d[1], x[2] + other * d[2]};
  double error = hitError(y) + shift + 1e-6;
  HitPoint hit{y[0], y[1], y[2], error, true};
  return settleHitDepth(toScreen, hit, depth) == HitDepth::NotInFront ||
         surelyOutsideRows(y, error);
}
