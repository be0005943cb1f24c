// What the curved surfaces share, all of them quadrics of revolution about
// their own z axis (sphere, cylinder, cone): the line in Plücker form that
// their intersections start from, and the turns round the axis that their
// points and tangent planes are made of.
#pragma once

#include "engine/scene.h"
#include "runtime/floatmath.h"
#include "runtime/services.h"

// A line through two homogeneous points in Plücker form: direction d and
// moment m about the origin of surface coordinates. With p = (P, 1)·s and
// q = (Q, 1)·t, d = s·t·(Q − P) and m = s·t·(Q × P), so both carry the same
// factor, of either sign. Extended precision, because the eye q may be
// thousands of units away from a surface of radius 1. Shared by the quadric
// surfaces (sphere, cylinder, cone).
struct PluckerLine {
  long double d[3];
  long double m[3];
};

inline PluckerLine pluckerLine(const Vec4* p, const Vec4* q) {
  long double pw = p->w, qw = q->w;
  return PluckerLine{{pw * q->x - qw * p->x, pw * q->y - qw * p->y, pw * q->z - qw * p->z},
                     {(long double)q->y * p->z - (long double)q->z * p->y,
                      (long double)q->z * p->x - (long double)q->x * p->z,
                      (long double)q->x * p->y - (long double)q->y * p->x}};
}

// Cosine and sine of one angle from a single tangent of its half:
// with t = tan(angle/2), cos = (1 − t²)/(1 + t²) and sin = 2t/(1 + t²).
// Points and tangent planes are asked for at every grid vertex, and in the
// 32-bit library one tangent costs less than a sine and a cosine. Good to
// double rounding for angles within (−2π, 2π), odd multiples of π included:
// there t is huge but finite, and the result still comes out as (−1, 0).
struct Turn {
  double cos, sin;
};

inline Turn turnOf(double angle) {
  double t = vxTan(0.5 * angle);
  double t2 = t * t;
  return Turn{(1 - t2) / (1 + t2), 2 * t / (1 + t2)};
}

// turnOf with a memory: the render loop asks for the same few thousand grid
// angles over and over (every row repeats the columns' angles, every vertex
// of a row its row's angle, shading the cells' sample points), and a
// tangent costs more than the look-up. The angles are floats, so the float's
// bits pick the slot. The hits that the visibility test turns into points
// bring angles that seldom come again, so a slot whose angle has been asked
// for again is kept once against a newcomer (the newcomer is computed and
// not kept), and only a slot not asked for since is taken over.
//
// Each surface keeps its own, so nothing is shared between renders. The
// slots (192 KiB) come from the malloc service on first use rather than the
// stack the surface lives on; without that memory every angle is computed.
class TurnMemo {
 public:
  TurnMemo() = default;
  TurnMemo(const TurnMemo&) = delete;
  TurnMemo& operator=(const TurnMemo&) = delete;
  ~TurnMemo() { free(entries_); }

  Turn of(float angle) {
    if (!entries_ && !allocate()) return turnOf(angle);
    uint32_t bits;
    __builtin_memcpy(&bits, &angle, sizeof bits);
    Entry& e = entries_[(bits * 2654435761u) >> (32 - SlotBits)];
    if (e.angle == angle) {
      e.used = true;
      return e.turn;
    }
    if (e.used) {
      e.used = false;
      return turnOf(angle);
    }
    e.angle = angle;
    e.turn = turnOf(angle);
    return e.turn;
  }

 private:
  static const int SlotBits = 13;
  struct Entry {
    float angle;
    bool used;   // asked for again since it was stored, or since a newcomer was turned away
    Turn turn;
  };

  bool allocate() {
    if (failed_) return false;
    entries_ = (Entry*)malloc(sizeof(Entry) << SlotBits);
    failed_ = !entries_;
    for (int k = 0; entries_ && k < (1 << SlotBits); ++k) {
      entries_[k].angle = -__builtin_inff();   // no grid angle is -inf
      entries_[k].used = false;
    }
    return entries_ != nullptr;
  }

  Entry* entries_ = nullptr;
  bool failed_ = false;
};

// The hits of a line of sight from a surface's own point that are that
// point itself, so plainly that their parameters, once computed, would land
// inside the window: the caller would drop them, so they need not be
// computed. On the quadrics u is the angle about the z axis, which moves by
// at most gap / r for a point at distance r from the axis, and v is the
// latitude (moving by at most gap / r too) or the height (at most gap). The
// reach below takes that four times over, adds 1e-6 for the rounding of the
// point, the functions and the floats, asks for half the window, and keeps
// u clear of ±π, where the angle wraps.
class OwnHits {
 public:
  explicit OwnHits(const OwnPoint* own) {
    if (!own) return;
    const float* w = own->window;
    double half = 0.5 * (double)(-w[0] < w[1] ? -w[0] : w[1]);
    double vHalf = 0.5 * (double)(-w[2] < w[3] ? -w[2] : w[3]);
    if (vHalf < half) half = vHalf;
    const Vec4& p = *own->p;
    double r = squareRoot((double)p.x * p.x + (double)p.y * p.y);
    double rounding = 1e-6 * (1 + __builtin_fabs(own->u) + __builtin_fabs(own->v));
    double reach = (half - rounding) * (r < 1 ? r : 1) / 4 - 1e-6;
    if (p.w != 1.0f || !(reach > 0) || !(__builtin_fabs(own->u) + half < 3.1415)) return;
    point_ = &p;
    reachSquared_ = reach * reach;
  }
  // Whether every hit within `distance` (at least 0) of the point is the
  // point itself. The square's rounding is far inside the reach's margins.
  bool covers(double distance) const {
    return point_ && distance * distance * (1 + 0x1p-50) < reachSquared_;
  }
  // Whether the hit (x, y, z) / scale, scale > 0, is the point itself.
  bool has(long double x, long double y, long double z, long double scale) const {
    if (!point_) return false;
    long double dx = x - point_->x * scale, dy = y - point_->y * scale, dz = z - point_->z * scale;
    return dx * dx + dy * dy + dz * dz < reachSquared_ * scale * scale;
  }

 private:
  const Vec4* point_ = nullptr;
  double reachSquared_ = 0;
};

// atan2(y, x), and 0 on the axis where the angle is undefined.
inline float angleAround(long double y, long double x) {
  if (x == 0 && y == 0) return 0.0f;
  return floatAtan2((double)y, (double)x);
}

// Ranges of a hit's parameters: uLo <= u <= uHi, vLo <= v <= vHi.
struct ParameterRange {
  double uLo, uHi, vLo, vHi;
};

// What the three quadrics share: their ways in to their one intersection,
// meet (intersect keeps every hit, intersectFrom leaves out the tested
// point's own hits where they plainly are that point, intersectLocated
// does either), and the test of a line of sight from an own point in
// double precision, ownSight (quadric.cpp).
class QuadricSurface : public Surface {
 public:
  int intersect(float* hits, const Vec4* p, const Vec4* q) final;
  int intersectFrom(float* hits, const OwnPoint& own, const Vec4* q) final;
  // Hits with their points unknown; the sphere knows them.
  int intersectLocated(float* hits, HitPoint* points, const Vec4* p, const Vec4* q,
                       const OwnPoint* own) override;
  Sight ownSight(const OwnPoint& own, const Vec4* q, float depth) final;

 protected:
  // The quadric as x² + y² + squareZ·z² + linearZ·z + constant = 0.
  struct Form {
    double squareZ, linearZ, constant;
  };
  explicit QuadricSurface(Form form) : form_(form) { locatesHits = true; }

  // The hits of the line through p and q; own, when given, is p's own
  // parameters and window.
  virtual int meet(float* hits, const Vec4* p, const Vec4* q, const OwnPoint* own) = 0;
  // How far point(u, v), for the parameters meet gives a hit found at x,
  // may lie from x in each coordinate. As given here, for the cylinder and
  // the cone, whose points are (r cos u, r sin u, v) with r linear in v (1,
  // or 1 - v): u carries half a float's ulp of its angle (at most 1.9e-7),
  // the angles' functions and the point's float coordinates a few 1e-8, v a
  // float's rounding, all times the size of the point, 1 + |v|. Four times
  // over.
  virtual double hitError(const double* x) const { return 2e-6 * (1 + __builtin_fabs(x[2])); }
  // Whether a point known to within `error` of x surely has a v outside
  // the widened rectangle's rows, so that no hit there is painted. As given
  // here, for the cylinder and the cone, whose v is the height z.
  virtual bool surelyOutsideRows(const double* x, double error) const {
    return x[2] + error < vLoWide || x[2] - error > vHiWide;
  }
  // Whether meet surely reports the hit of the line from its own point p
  // that lies within `error` of x in each coordinate, and if so the range
  // that holds the float v it gives (out's vLo and vHi; its u is left be).
  virtual bool reportsHit(const double* p, const double* x, double error,
                          ParameterRange* out) const = 0;
  // The angle around the axis of a hit within `error` of x, as a range
  // that holds angleAround's float; false near the axis or where the angle
  // may wrap.
  static bool angleRange(const double* x, double error, ParameterRange* out);
  // Above every float angleAround gives: pi rounded up to a float is
  // 3.14159274.
  static constexpr double AngleLimit = 3.1416;

 private:
  // The eye q / w in surface coordinates, divided out once for all the
  // lines of sight that share it.
  const double* eyeAt(const Vec4& q) {
    uint32_t bits[4];
    __builtin_memcpy(bits, &q, sizeof bits);
    if (bits[0] != eyeBits_[0] || bits[1] != eyeBits_[1] || bits[2] != eyeBits_[2] ||
        bits[3] != eyeBits_[3]) {
      __builtin_memcpy(eyeBits_, bits, sizeof bits);
      eye_[0] = q.x / (double)q.w;
      eye_[1] = q.y / (double)q.w;
      eye_[2] = q.z / (double)q.w;
    }
    return eye_;
  }

  Form form_;
  uint32_t eyeBits_[4] = {0, 0, 0, 0};   // w = 0 is no eye: ownSight takes none
  double eye_[3] = {0, 0, 0};
};
