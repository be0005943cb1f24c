// A line of sight from a quadric's own point p to the eye e, solved in
// double precision: p + t (e - p) lies on the quadric where
// A t² + 2 B t + C = 0. One root is p itself moved onto the surface (t
// near 0, as p's floats lie a hair off it); meet leaves that hit out when
// the point it computes lies within the own-hit reach of p. The other root
// cannot hide p when its depth is settled behind p's, or when its v lies
// surely outside the painted rows or its u outside the columns; it hides p
// when its depth is settled in front, meet surely reports it, and its
// parameters surely lie painted and outside p's window. All judged with
// bounds on every difference between this estimate and what meet and point
// would compute:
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

bool QuadricSurface::angleRange(const double* x, double error, ParameterRange* out) {
  // The found point's angle lies within 2 error / r of x's, for r well
  // above error; the float adds half an ulp, below 1.2e-7 for |u| <= pi.
  double r = squareRoot(x[0] * x[0] + x[1] * x[1]);
  double angle;
  if (!(r > 1e-3 && r > 1e3 * error) || !floatmath::estimateAtan2(x[1], x[0], &angle)) return false;
  double reach = 2 * error / r + 2.5e-7;
  out->uLo = angle - reach;
  out->uHi = angle + reach;
  return -3.1415 < out->uLo && out->uHi < 3.1415;
}

Sight QuadricSurface::ownSight(const OwnPoint& own, const Vec4* q, float depth) {
  // The line, and the quadratic along it
  const Vec4& p = *own.p;
  if (!(q->w != 0.0f) || p.w != 1.0f) return Sight::Unsettled;
  double x[3] = {p.x, p.y, p.z};
  const double* e = eyeAt(*q);
  double d[3] = {e[0] - x[0], e[1] - x[1], e[2] - x[2]};
  const Form& f = form_;
  double acrossSquared = d[0] * d[0] + d[1] * d[1];
  double lengthSquared = acrossSquared + d[2] * d[2];
  double a = acrossSquared + f.squareZ * d[2] * d[2];
  double b = x[0] * d[0] + x[1] * d[1] + f.squareZ * x[2] * d[2] + 0.5 * f.linearZ * d[2];
  double c = x[0] * x[0] + x[1] * x[1] + f.squareZ * x[2] * x[2] + f.linearZ * x[2] + f.constant;
  if (!(lengthSquared < 1e12 && __builtin_fabs(a) > 1e-6 * lengthSquared)) return Sight::Unsettled;
  double discriminant = b * b - a * c;
  if (!(discriminant > 1e-6 * b * b)) return Sight::Unsettled;

  // The two roots; the smaller is p's own
  double root = squareRoot(discriminant);
  double k = -(b + __builtin_copysign(root, b));
  double t[2] = {k / a, c / k};
  int ownRoot = __builtin_fabs(t[0]) < __builtin_fabs(t[1]) ? 0 : 1;
  double length = squareRoot(lengthSquared);
  double shift = 5e-8 * (1 + lengthSquared / acrossSquared);   // >= 1e-7 length / across

  // The other root: behind, or unpainted, and the line is clear if p's own
  // hit is surely left out
  double other = t[1 - ownRoot];
  double y[3] = {x[0] + other * d[0], x[1] + other * d[1], x[2] + other * d[2]};
  double error = hitError(y) + shift + 1e-6;
  HitDepth where = settleHitDepth(toScreen, HitPoint{y[0], y[1], y[2], error, true}, depth);
  bool unpainted = where == HitDepth::NotInFront || surelyOutsideRows(y, error);
  // Where the columns do not go all round, its angle may lie surely
  // outside them too.
  const bool allRound = uLoWide <= -AngleLimit && uHiWide >= AngleLimit;
  ParameterRange range;
  bool angleKnown = false;
  if (!unpainted && !allRound) {
    angleKnown = angleRange(y, error, &range);
    unpainted = angleKnown && (range.uHi < uLoWide || uHiWide < range.uLo);
  }
  if (unpainted)
    return OwnHits(&own).covers(2 * __builtin_fabs(t[ownRoot]) * length + shift)
               ? Sight::Clear
               : Sight::Unsettled;
  // In front, it hides p if meet surely reports it (the line well away
  // from touching the quadric), if its parameters surely lie outside the
  // window, and if it is painted. point(u, v) moves by at most
  // (1 + |v|)·|du| + 1.5·|dv| (the cone's radius is 1 - v, its side rises
  // at 45°), so a hit farther from p than twice (1 + |v|) times the
  // window's extents, plus the errors, is outside the window (and outside
  // the own-hit reach, which is smaller).
  if (where != HitDepth::InFront) return Sight::Unsettled;
  const float* w = own.window;
  double extents = (-w[0] > w[1] ? -w[0] : w[1]) + (-w[2] > w[3] ? -w[2] : w[3]);
  double apart = 2 * (1 + __builtin_fabs(own.v)) * extents + 2 * error + 1e-6;
  if (!(discriminant > 1e-6 * (b * b + __builtin_fabs(a * c) + __builtin_fabs(a))) ||
      !(__builtin_fabs(other) * length > apart) || !reportsHit(x, y, error, &range))
    return Sight::Unsettled;
  if (allRound) {   // any angle is inside
    range.uLo = -AngleLimit;
    range.uHi = AngleLimit;
  } else if (!angleKnown) {
    return Sight::Unsettled;
  }
  bool painted = uLoWide <= range.uLo && range.uHi <= uHiWide && vLoWide <= range.vLo &&
                 range.vHi <= vHiWide &&
                 domain->containsRange(range.uLo, range.uHi, range.vLo, range.vHi);
  return painted ? Sight::Hidden : Sight::Unsettled;
}
