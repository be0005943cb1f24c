// The grid walk. Every grid vertex of a surface is tested once: rows are
// walked in order, the previous row's corners and boundary points come from
// the two-row grid cache, the previous column's from the cell state. Each
// cell with at least one visible corner is cut down to its visible polygon
// (one of fifteen shapes, by which corners are visible) and painted.
#include "engine/render.h"

#include "engine/frame.h"
#include "engine/shade.h"
#include "runtime/minmax.h"
#include "runtime/services.h"

namespace {

enum : int { MaxHits = 4 };
// A boundary point is placed to 1/2^BisectionSteps of its edge, after a
// probe 1/ProbeDivisor of the way in from the domain's span end.
enum : int { BisectionSteps = 4, ProbeDivisor = 64 };

// Cell flag bits: which corners passed the vertex test.
enum : int {
  LeftOld = 1, LeftNew = 2, RightOld = 4, RightNew = 8,
  AllCorners = LeftOld | LeftNew | RightOld | RightNew,
};

inline bool exactlyOneOf(int flags, int pair) {
  int f = flags & pair;
  return f != 0 && f != pair;
}

void toGridVertex(const Vec4* s, float u, float v, GridVertex* out) {
  out->sx = s->x / s->w;
  out->sy = s->y / s->w;
  out->u = u;
  out->v = v;
}

// Screen position of a point known to be seen.
void project(Surface* surface, float u, float v, GridVertex* out) {
  Vec4 p, s;
  surface->point(&p, u, v);
  mat4Transform(&s, &surface->toScreenPairs, &p);
  toGridVertex(&s, u, v, out);
}

bool insideWide(const Surface* s, float u, float v) {
  return s->uLoWide <= u && u <= s->uHiWide && s->vLoWide <= v && v <= s->vHiWide;
}

// A hit of the tested surface this close to the tested point is the point.
bool isSelfHit(const Surface* s, float du, float dv) {
  return s->selfWindow[0] < du && du < s->selfWindow[1] && s->selfWindow[2] < dv &&
         dv < s->selfWindow[3];
}

}  // namespace

// h.z and h.w of h = toScreen · q are double sums rounded to float, then
// divided in float. From the known point, each is bounded by the point's
// error times the row's weights, plus the roundings: 2^-23 of the value for
// the float, 2^-48 of the terms' magnitudes for the doubles (bounded by the
// weights times |x| + |y| + |z|, plus the last column); the quotient by its
// extremes, widened for the division. Only an interval clear of 0 and of
// depth settles anything, and only with normal floats throughout.
HitDepth settleHitDepth(const Mat4& toScreen, const HitPoint& hit, float depth) {
  if (!hit.known) return HitDepth::Unsettled;
  double size = __builtin_fabs(hit.x) + __builtin_fabs(hit.y) + __builtin_fabs(hit.z);
  double perWeight = 1.01 * hit.error + 0x1p-48 * size;
  auto bounds = [&](const float* row, double* lo, double* hi) {
    double value = (double)row[0] * hit.x + (double)row[1] * hit.y + (double)row[2] * hit.z + row[3];
    double weights = __builtin_fabs(row[0]) + __builtin_fabs(row[1]) + __builtin_fabs(row[2]);
    double error = perWeight * weights + 0x1p-48 * __builtin_fabs(row[3]) +
                   0x1p-23 * __builtin_fabs(value);
    *lo = value - error;
    *hi = value + error;
    return __builtin_fabs(value) > 1e-30 && __builtin_fabs(value) < 1e30;
  };
  double zLo, zHi, wLo, wHi;
  if (!bounds(toScreen.m + 8, &zLo, &zHi) || !bounds(toScreen.m + 12, &wLo, &wHi))
    return HitDepth::Unsettled;
  if (wHi < 0) {   // z / w = (-z) / (-w)
    double z = zLo, w = wLo;
    zLo = -zHi, zHi = -z;
    wLo = -wHi, wHi = -w;
  }
  if (!(wLo > 0)) return HitDepth::Unsettled;   // w may be 0 (or NaN)
  // With w > 0 the quotient grows with z, and shrinks with w for z >= 0:
  // it lies above depth where zLo >= 0 and zLo > depth·wHi, and so on. The
  // comparisons are made as products, not quotients (a division costs many
  // multiplications' time), with 2^-20 for the float division and the
  // products' own roundings, and clear of the tiny quotients that would
  // not stay normal floats.
  const double Wider = 1 + 0x1p-20, Narrower = 1 - 0x1p-20;
  const double d = depth;
  if (zLo > 0x1p-100 * wHi && zHi * Wider < d * wLo) return HitDepth::InFront;
  if (zLo >= 0 && zLo * Narrower > d * wHi) return HitDepth::NotInFront;
  if (zHi * Narrower < -1e-30 * wHi) return HitDepth::NotInFront;   // a tiny one may round to -0
  return HitDepth::Unsettled;
}

namespace {

// Whether a hit of t at (hu, hv) is one that could hide the point (u, v):
// not the tested point itself, and painted.
inline bool mayHide(Surface* t, bool isTested, float hu, float hv, float u, float v) {
  if (isTested && isSelfHit(t, hu - u, hv - v)) return false;
  return insideWide(t, hu, hv) && t->domain->contains(hu, hv);
}

// The eye in t's coordinates: column 2 of fromScreen.
inline Vec4 eyeOf(const Surface* t) {
  const float* m = t->fromScreen.m;
  return Vec4{m[2], m[6], m[10], m[14]};
}

// hides for a surface that locates its hits: most depths are settled from
// the hits' points, and a line of sight that the surface settles itself
// needs no hits at all.
bool hidesLocated(Surface* t, bool isTested, const Vec4* p, float u, float v, float depth) {
  Vec4 eye = eyeOf(t);
  OwnPoint own{p, u, v, t->selfWindow};
  if (isTested) {
    Sight sight = t->ownSight(own, &eye, depth);
    if (sight != Sight::Unsettled) return sight == Sight::Hidden;
  }
  float hits[2 * MaxHits];
  HitPoint points[MaxHits];
  int n = t->intersectLocated(hits, points, p, &eye, isTested ? &own : nullptr);
  for (int k = 0; k < n; ++k) {
    float hu = hits[2 * k], hv = hits[2 * k + 1];
    if (!mayHide(t, isTested, hu, hv, u, v)) continue;
    HitDepth settled = points[k].known ? settleHitDepth(t->toScreen, points[k], depth)
                                       : HitDepth::Unsettled;
    if (settled == HitDepth::InFront) return true;
    if (settled == HitDepth::NotInFront) continue;
    Vec4 q;
    t->point(&q, hu, hv);
    if (liesInFront(t->toScreenPairs, q, depth)) return true;
  }
  return false;
}

// True if some painted hit of t on the line of sight to p lies in front of
// depth.
bool hides(Surface* t, bool isTested, const Vec4* p, float u, float v, float depth) {
  if (t->locatesHits) return hidesLocated(t, isTested, p, u, v, depth);
  Vec4 eye = eyeOf(t);
  float hits[2 * MaxHits];
  int n = isTested ? t->intersectFrom(hits, OwnPoint{p, u, v, t->selfWindow}, &eye)
                   : t->intersect(hits, p, &eye);
  for (int k = 0; k < n; ++k) {
    float hu = hits[2 * k], hv = hits[2 * k + 1];
    if (!mayHide(t, isTested, hu, hv, u, v)) continue;
    Vec4 q;
    t->point(&q, hu, hv);
    if (liesInFront(t->toScreenPairs, q, depth)) return true;
  }
  return false;
}

// Rectangle, domain, then line of sight.
int vertexTest(Scene* scene, Surface* s, float u, float v, GridVertex* out) {
  if (!insideWide(s, u, v)) return 0;
  if (!s->domain->contains(u, v)) return 0;
  return isVisible(scene, s, u, v, out);
}

inline int nextLine(int k, int last, int halfStep) {
  return (halfStep && k + 1 < last) ? k + 2 : k + 1;
}

inline float gridU(const Surface* s, int i) { return s->uAtZero + s->uPerTexel * (float)i; }
inline float gridV(const Surface* s, int j) { return s->vAtZero + s->vPerTexel * (float)j; }

// --- Cells ---

// The eight vertices a cell can use.
enum CellSlot { LO, LN, RO, RN, EO, EN, EL, ER, CellSlots };

struct CellShape {
  signed char count;
  signed char slot[6];
  float uLeftWeight, vOldWeight;   // sample point = w·(left/old) + (1-w)·(right/new)
};

// Visible polygon and shading sample by visible corners. The diagonal cases
// 6 and 9 are one hexagon through the cell centre; with three corners the
// sample lies on the diagonal through the missing corner, a quarter of the
// way from the opposite one.
const CellShape cellShapes[16] = {
    {0, {}, 0, 0},
    {3, {LO, EO, EL}, 1.0f, 1.0f},
    {3, {LN, EL, EN}, 1.0f, 0.0f},
    {4, {LN, LO, EO, EN}, 1.0f, 0.5f},
    {3, {RO, ER, EO}, 0.0f, 1.0f},
    {4, {LO, RO, ER, EL}, 0.5f, 1.0f},
    {6, {RO, ER, EN, LN, EL, EO}, 0.5f, 0.5f},
    {5, {LN, LO, RO, ER, EN}, 0.75f, 0.75f},
    {3, {RN, EN, ER}, 0.0f, 0.0f},
    {6, {LO, EO, ER, RN, EN, EL}, 0.5f, 0.5f},
    {4, {RN, LN, EL, ER}, 0.5f, 0.0f},
    {5, {RN, LN, LO, EO, ER}, 0.75f, 0.25f},
    {4, {RO, RN, EN, EO}, 0.0f, 0.5f},
    {5, {LO, RO, RN, EN, EL}, 0.25f, 0.75f},
    {5, {RO, RN, LN, EL, EO}, 0.25f, 0.25f},
    {4, {LO, LN, RN, RO}, 0.5f, 0.5f},
};

inline float between(float weight, float a, float b) {
  return weight * a + (1.0f - weight) * b;
}

// The shade of a surface's cells: worked out once where its tangent plane is
// the same everywhere, else at each cell's sample point.
class CellShading {
 public:
  CellShading(Scene* scene, Surface* s)
      : scene_(scene), s_(s), constant_(s->tangentPlaneIsConstant) {
    if (constant_) value_ = shadeFactor(scene, s, 0.0f, 0.0f);
  }
  float at(float u, float v) const { return constant_ ? value_ : shadeFactor(scene_, s_, u, v); }

 private:
  Scene* scene_;
  Surface* s_;
  bool constant_;
  float value_ = 0.0f;
};

void paint(Surface* surface, const CellShading& shading, RenderFrame* frame, int flags,
           GridVertex* vertex, const CellPlace* place) {
  const CellShape& shape = cellShapes[flags];
  CellPolygon poly;
  poly.count = shape.count;
  for (int k = 0; k < shape.count; ++k) poly.vertex[k] = &vertex[(int)shape.slot[k]];
  float su = between(shape.uLeftWeight, place->uLeft, place->uRight);
  float sv = between(shape.vOldWeight, place->vOld, place->vNew);
  paintCell(surface, frame, &poly, flags == AllCorners, shading.at(su, sv), place);
}

// The grid cache a surface is drawn with: the frame's own when it is large
// enough, otherwise a block of its own, given back however the walk ends.
class GridCacheHold {
 public:
  GridCacheHold(RenderFrame* frame, VxSize needed) {
    if (needed <= frame->gridCacheBytes)
      base_ = frame->gridCache;
    else   // a picture wider than the frame: the frame's cache is too small
      base_ = own_ = (GridCacheEntry*)malloc(needed);
  }
  ~GridCacheHold() {
    if (own_) free(own_);
  }
  GridCacheHold(const GridCacheHold&) = delete;
  GridCacheHold& operator=(const GridCacheHold&) = delete;
  GridCacheEntry* base() const { return base_; }

 private:
  GridCacheEntry* base_ = nullptr;
  GridCacheEntry* own_ = nullptr;
};

// The two rows of grid-cache entries, indexed from the grid's first column.
struct CacheRows {
  GridCacheEntry* base;
  int columns;
  int newer;   // 0 or 1: the half written in the current row
  GridCacheEntry* oldRow() { return base + (1 - newer) * columns; }
  GridCacheEntry* newRow() { return base + newer * columns; }
};

// The boundary between (u0, v0) and (u1, v1), one visible and one not.
void edgeBetween(Scene* scene, Surface* s, bool firstVisible, float u0, float v0,
                 float u1, float v1, GridVertex* out) {
  const float a[2] = {u0, v0}, b[2] = {u1, v1};
  if (firstVisible)
    findEdgePoint(scene, out, s, a, b);
  else
    findEdgePoint(scene, out, s, b, a);
}

// One step along a new row, to column line u from the one before it, uPrev:
// the corner at (u, v) is tested and cached, and where it and the corner
// before differ in visibility so is the boundary point between them. flags
// arrive shifted to the new cell and leave with RightNew for a visible
// corner.
int newRowStep(Scene* scene, Surface* s, float uPrev, float u, float v, int flags,
               GridCacheEntry* entry) {
  entry->flags = 0;
  if (vertexTest(scene, s, u, v, &entry->corner)) {
    flags += RightNew;
    entry->flags += GridCacheCorner;
  }
  if (exactlyOneOf(flags, LeftNew | RightNew)) {
    edgeBetween(scene, s, flags & RightNew, u, v, uPrev, v, &entry->edgePoint);
    entry->flags += GridCacheEdgePoint;
  }
  return flags;
}

// The walk over one surface's grid. Rows go in order; the previous row's
// corners and boundary points come from the cache, the previous column's
// from the cell, the left edge's from rowStart.
class GridWalk {
 public:
  GridWalk(Scene* scene, Surface* s, RenderFrame* frame, int halfStep, GridCacheEntry* cache)
      : scene_(scene), s_(s), frame_(frame), halfStep_(halfStep), shading_(scene, s) {
    cache_.base = cache;
    cache_.columns = s->gridU1 - s->gridU0;
    cache_.newer = 0;
  }

  // The first row: its corners and the boundary points on its edges.
  void firstRow(float v) {
    float u = gridU(s_, s_->gridU0);
    rowStartFlags_ = vertexTest(scene_, s_, u, v, &rowStart_) ? RightNew : 0;
    int flags = rowStartFlags_;
    for (int i = nextLine(s_->gridU0, s_->gridU1, halfStep_); i <= s_->gridU1;
         i = nextLine(i, s_->gridU1, halfStep_)) {
      float uPrev = u;
      u = gridU(s_, i);
      flags = newRowStep(scene_, s_, uPrev, u, v, flags >> 2, &cache_.newRow()[i - s_->gridU0 - 1]);
    }
  }

  // Row j at v after row jPrev at vPrev: the cells between them, painted.
  void nextRow(int jPrev, int j, float vPrev, float v) {
    int flags = leftEdge(vPrev, v);
    cache_.newer ^= 1;
    GridCacheEntry* oldRow = cache_.oldRow();
    GridCacheEntry* newRow = cache_.newRow();
    place_.row = jPrev;
    place_.doubleV = j - jPrev == 2;
    place_.vOld = vPrev;
    place_.vNew = v;

    float u = gridU(s_, s_->gridU0);
    int iPrev = s_->gridU0;
    for (int i = nextLine(s_->gridU0, s_->gridU1, halfStep_); i <= s_->gridU1;
         iPrev = i, i = nextLine(i, s_->gridU1, halfStep_)) {
      float uPrev = u;
      u = gridU(s_, i);
      cell_[LO] = cell_[RO];
      cell_[LN] = cell_[RN];
      cell_[EL] = cell_[ER];
      flags >>= 2;

      // Old row from the cache, new row tested now
      const GridCacheEntry& older = oldRow[i - s_->gridU0 - 1];
      GridCacheEntry& newer = newRow[i - s_->gridU0 - 1];
      if (older.flags & GridCacheCorner) {
        cell_[RO] = older.corner;
        flags += RightOld;
      }
      if (exactlyOneOf(flags, LeftOld | RightOld)) cell_[EO] = older.edgePoint;
      flags = newRowStep(scene_, s_, uPrev, u, v, flags, &newer);
      if (flags & RightNew) cell_[RN] = newer.corner;
      if (newer.flags & GridCacheEdgePoint) cell_[EN] = newer.edgePoint;
      if (flags == 0) continue;

      // The boundary point on the right edge, then the cell
      if (exactlyOneOf(flags, RightOld | RightNew))
        edgeBetween(scene_, s_, flags & RightNew, u, v, u, vPrev, &cell_[ER]);
      place_.column = iPrev;
      place_.doubleU = i - iPrev == 2;
      place_.uLeft = uPrev;
      place_.uRight = u;
      paint(s_, shading_, frame_, flags, cell_, &place_);
    }
  }

 private:
  // The row's left edge, the right edge of a cell before the first: its two
  // corners and the boundary point between them. Returns their flags.
  int leftEdge(float vPrev, float v) {
    float u = gridU(s_, s_->gridU0);
    int flags = 0;
    if (rowStartFlags_ & RightNew) {
      flags = RightOld;
      cell_[RO] = rowStart_;
    }
    if (vertexTest(scene_, s_, u, v, &rowStart_)) {
      flags += RightNew;
      cell_[RN] = rowStart_;
    }
    rowStartFlags_ = flags;
    if (exactlyOneOf(flags, RightOld | RightNew))
      edgeBetween(scene_, s_, flags & RightNew, u, v, u, vPrev, &cell_[ER]);
    return flags;
  }

  Scene* scene_;
  Surface* s_;
  RenderFrame* frame_;
  int halfStep_;
  CellShading shading_;
  CacheRows cache_;
  GridVertex cell_[CellSlots] = {};
  GridVertex rowStart_ = {};
  int rowStartFlags_ = 0;
  CellPlace place_;
};

}  // namespace

int isVisible(Scene* scene, Surface* surface, float u, float v, GridVertex* out) {
  // The point must lie at or beyond the near plane.
  Vec4 p, s;
  surface->point(&p, u, v);
  mat4Transform(&s, &surface->toScreenPairs, &p);
  float depth = s.z / s.w;
  if (!(depth >= 0.0f)) return 0;

  // Cast the line of sight against every surface that could hide the point.
  for (Surface* t = scene->first; t; t = t->next) {
    if (t != surface && depth <= t->nearestDepth) continue;
    Vec4 local;
    if (t == surface)
      local = p;
    else
      mat4Transform(&local, &t->toThisPairs, &p);
    if (hides(t, t == surface, &local, u, v, depth)) return 0;
  }
  if (out) toGridVertex(&s, u, v, out);
  return 1;
}

void findEdgePoint(Scene* scene, GridVertex* out, Surface* surface,
                   const float* inside, const float* outside) {
  // The coordinate that changes along the edge, and the domain's span there.
  float span[2];
  int along;
  if (inside[0] == outside[0]) {
    surface->domain->vSpan(span, inside[0]);
    along = 1;
  } else {
    surface->domain->uSpan(span, inside[1]);
    along = 0;
  }
  const float a = inside[along], b = outside[along];
  const float lo = span[0], hi = span[1];

  // Outside the span: the boundary is the domain's edge, unless something
  // hides the point just inside it.
  float in[2] = {inside[0], inside[1]};
  float off[2] = {outside[0], outside[1]};
  if (b < lo || b > hi) {
    bool towardLo = b < lo;
    if (towardLo ? !(a > b) : !(a < b)) {
      project(surface, inside[0], inside[1], out);
      return;
    }
    off[0] = inside[0];
    off[1] = inside[1];
    off[along] = towardLo ? lo + (a - lo) / (float)ProbeDivisor
                          : hi - (hi - a) / (float)ProbeDivisor;
    if (isVisible(scene, surface, off[0], off[1], out)) return;
  }

  // Occlusion boundary: bisect the line of sight only.
  for (int step = 0; step < BisectionSteps; ++step) {
    float m[2] = {(in[0] + off[0]) * 0.5f, (in[1] + off[1]) * 0.5f};
    float* keep = isVisible(scene, surface, m[0], m[1], nullptr) ? in : off;
    keep[0] = m[0];
    keep[1] = m[1];
  }
  project(surface, (in[0] + off[0]) * 0.5f, (in[1] + off[1]) * 0.5f, out);
}

int drawSurface(Scene* scene, Surface* surface, RenderFrame* frame, int field,
                int halfStep) {
  Surface* s = surface;
  if (s->gridU0 >= s->gridU1 || s->gridV0 >= s->gridV1) return 1;

  // The grid cache: two rows of one entry per column line after the first.
  GridCacheHold cache(frame, 2 * (VxSize)(s->gridU1 - s->gridU0) * sizeof(GridCacheEntry));
  if (!cache.base()) return 1;
  GridWalk walk(scene, s, frame, halfStep, cache.base());

  float v = gridV(s, s->gridV0);
  walk.firstRow(v);
  int jPrev = s->gridV0;
  for (int j = nextLine(s->gridV0, s->gridV1, halfStep); j <= s->gridV1;
       jPrev = j, j = nextLine(j, s->gridV1, halfStep)) {
    opChkAbort();
    float vPrev = v;
    v = gridV(s, j);
    // Interior rows move a quarter texel against the field's direction.
    if (field != 0 && j != s->gridV1) v = (float)(v - 0.25 * field / s->vScale);
    walk.nextRow(jPrev, j, vPrev, v);
  }
  return 1;
}
