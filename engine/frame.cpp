// The float frame and its exact-area coverage accumulator.
//
// A polygon in 24.8 fixed point is first shifted so that its bounding box
// starts inside pixel (x0, y0). If it reaches past that pixel's column it is
// sliced into columns at the pixel edges x = 256, 512, ...: at each edge
// every maximal run of vertices left of it is cut off, closed by the two
// crossings of the edge, and the crossings take the run's place. Each column
// slice is sliced into rows the same way. What remains of every slice lies
// within one pixel, whose area comes from an integer cross-product sum.
// Convex quadrilaterals within three by three pixels, most of the polygons,
// get the same areas from their edges alone, four edges side by side in
// SSE2 lanes.
#include "engine/frame.h"

#include <stdint.h>

#include "engine/fixed.h"

namespace {

// --- Frame planes ---

float* allocatePlane(int width, int height) {
  return (float*)malloc((VxSize)width * (VxSize)height * sizeof(float));
}

void freeBlock(void* block) {
  if (block) free(block);
}

// --- Where areas land ---

// The frame's planes, size and fill colour, read once per polygon.
struct Target {
  float* coverage;
  float* red;
  float* green;
  float* blue;
  float fillRed, fillGreen, fillBlue;
  int width, height;   // pixels
};

// Adds a piece of pixel (x, y), y counted from the bottom, whose signed area
// is area2 / 2 in 1/65536 pixel.
inline void addArea(const Target& t, int x, int y, int area2) {
  if (x < 0 || x >= t.width || y < 0 || y >= t.height) return;
  int a = (area2 < 0 ? -area2 : area2) >> 1;
  if (a == 0) return;

  float area = (float)a * (1.0f / (float)(FixedOnePixel * FixedOnePixel));
  int index = (t.height - 1 - y) * t.width + x;
  t.coverage[index] += area;
  t.red[index] += t.fillRed * area;
  t.green[index] += t.fillGreen * area;
  t.blue[index] += t.fillBlue * area;
}

// Twice the signed area of the triangle (o, a, b), in 1/65536 pixel. A
// piece's area is the sum over the fan from its first vertex; the
// differences keep the products small wherever the piece lies.
inline int fanTerm(const FixedPoint& o, const FixedPoint& a, const FixedPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Twice the signed area of a polygon that lies within one pixel.
inline int twiceArea(const FixedPoint* v, int count) {
  int area2 = 0;
  for (int k = 2; k < count; ++k) area2 += fanTerm(v[0], v[k - 1], v[k]);
  return area2;
}

// Twice the signed area of the run v[start .. start+length-1] (indices
// modulo n) closed by exit and entry, a piece that lies within one pixel.
inline int runArea(const FixedPoint* v, int n, int start, int length, const FixedPoint& exit,
                   const FixedPoint& entry) {
  const FixedPoint& first = v[start];
  const FixedPoint* previous = &first;
  int area2 = 0;
  for (int k = start + 1; k < start + length; ++k) {
    const FixedPoint& q = v[k < n ? k : k - n];
    area2 += fanTerm(first, *previous, q);
    previous = &q;
  }
  return area2 + fanTerm(first, *previous, exit) + fanTerm(first, exit, entry);
}

// --- Slicing along one axis ---

// The slicing is the same in x and in y: an axis names the coordinate that is
// cut ("along") and the one that is interpolated ("across").
//
// Coordinates stay where the polygon's first shift put them, relative to the
// low corner of the pixel where its bounding box starts, so every one is at
// least 0. The cuts lie at multiples of a pixel from there: the cut at
// `line` closes the slice of pixel line / 256 - 1.
enum Axis { Columns, Rows };

template <Axis A> inline int along(const FixedPoint& p) { return A == Columns ? p.x : p.y; }
template <Axis A> inline int across(const FixedPoint& p) { return A == Columns ? p.y : p.x; }

// A cut point on the line along = line.
template <Axis A>
inline FixedPoint onLine(int line, int acrossValue) {
  return A == Columns ? FixedPoint{line, acrossValue} : FixedPoint{acrossValue, line};
}

// The across coordinate where the edge from a (along < line) to b (along >=
// line) crosses the line. The products can span the whole int range, so
// they are formed in 64 bits; the quotient lies between the two end points
// and fits 32 bits again. The numerator is never negative, so the
// truncation is a floor.
template <Axis A>
inline int crossing(const FixedPoint& a, const FixedPoint& b, int line) {
  int32_t aa = along<A>(a), ab = along<A>(b);
  int64_t num = (int64_t)across<A>(a) * (ab - line) + (int64_t)across<A>(b) * (line - aa);
  int32_t den = ab - aa;
  // Two division paths, one quotient: both truncate toward zero. On i386 a
  // 64-bit division is a call into libgcc, many times the cost of the one
  // instruction that divides 32 bits, and nearly every numerator fits.
  if (num >= INT32_MIN && num <= INT32_MAX) return (int32_t)num / den;
  return (int)(num / den);
}

// Vertex sets as bit masks, bit k for vertex k: a polygon has at most 24.
typedef unsigned VertexMask;

inline VertexMask allVertices(int count) { return (1u << count) - 1; }

// The vertices before the cut (along < line).
template <Axis A>
inline VertexMask insideMask(const FixedPolygon* p, int line) {
  VertexMask inside = 0;
  for (int k = 0; k < p->count; ++k) inside |= (VertexMask)(along<A>(p->v[k]) < line) << k;
  return inside;
}

// Index k (0 <= k < 2n) of a polygon of n vertices, taken round past the last.
inline int wrapIndex(int k, int n) { return k < n ? k : k - n; }

// The first run of inside vertices, as a start index and a length (it may
// wrap past the last vertex): the run through vertex 0 if there is one, else
// the one that starts first. False when there is no run, or when the polygon
// is all run.
inline bool findRun(VertexMask inside, int n, int* start, int* length) {
  const VertexMask all = allVertices(n);
  if (inside == 0 || inside == all) return false;
  if (inside & 1) {
    int lastOutside = 31 - __builtin_clz(~inside & all);
    *start = lastOutside + 1 == n ? 0 : lastOutside + 1;
  } else {
    *start = __builtin_ctz(inside);
  }
  // Rotated so that the run starts at bit 0; it ends at the first clear bit.
  VertexMask rotated = ((inside >> *start) | (inside << (n - *start))) & all;
  *length = __builtin_ctz(~rotated);
  return true;
}

// The vertices of the run v[start .. start+length-1] (indices modulo n).
inline VertexMask runMask(int start, int length, int n) {
  VertexMask ones = allVertices(length);
  return ((ones << start) | (ones >> (n - start))) & allVertices(n);
}

// Puts entry and exit in the place of the run v[start .. start+length-1]
// (indices taken modulo the count).
inline void replaceRun(FixedPolygon* p, int start, int length, const FixedPoint& entry,
                       const FixedPoint& exit) {
  FixedPoint* v = p->v;
  const int n = p->count, end = start + length;
  if (end > n) {
    // The run wraps: what is kept is v[end - n .. start - 1], moved to the front.
    int wrapped = end - n, kept = start - wrapped;
    for (int k = 0; k < kept; ++k) v[k] = v[wrapped + k];
    v[kept] = entry;
    v[kept + 1] = exit;
    p->count = kept + 2;
    return;
  }
  // The tail after the run moves to start + 2. The copy runs in the
  // direction that reads every vertex before it is overwritten: forwards when
  // the tail moves towards the front (a run of two or more), backwards when a
  // run of one makes it move one place back.
  int tail = n - end;
  if (length >= 2) {
    for (int k = 0; k < tail; ++k) v[start + 2 + k] = v[end + k];
  } else {
    for (int k = tail - 1; k >= 0; --k) v[start + 2 + k] = v[end + k];
  }
  v[start] = entry;
  v[start + 1] = exit;
  p->count = n - length + 2;
}

template <Axis A>
void slice(FixedPolygon* p, int line, int far, int column, const Target& t);

// What is left of p after the last column cut, within one column: added as
// one pixel or sliced into rows.
inline void finishColumn(FixedPolygon* p, int column, const Target& t) {
  int low = p->v[0].y, high = low;
  for (int k = 1; k < p->count; ++k) {
    if (p->v[k].y < low) low = p->v[k].y;
    if (p->v[k].y > high) high = p->v[k].y;
  }
  const int rowTop = fixedPixelStart(low) + FixedOnePixel;
  if (high <= rowTop)
    addArea(t, column, p->y0 + fixedFloorToPixel(low), twiceArea(p->v, p->count));
  else
    slice<Rows>(p, rowTop, high, column, t);
}

// Slices p, whose vertices reach from before the cut at `line` to along =
// far beyond it, into one piece per pixel along the axis. A column piece
// goes on to the rows; a row piece is one pixel of column `column`.
template <Axis A>
void slice(FixedPolygon* p, int line, int far, int column, const Target& t) {
  const int base = A == Columns ? p->x0 : p->y0;   // pixel of the first slice
  const int extent = A == Columns ? t.width : t.height;
  int pixel = base + fixedFloorToPixel(line) - 1;
  if (pixel >= extent) return;   // nothing can land
  VertexMask inside = insideMask<A>(p, line);
  for (;;) {
    // The run, and room for it closed by the cut
    const int n = p->count;
    int start, length;
    if (!findRun(inside, n, &start, &length)) return;
    if (length > FixedPolygonCapacity - 2) return;
    if (n - length + 2 > FixedPolygonCapacity) return;

    // Where the cut crosses the edges into and out of the run
    const FixedPoint* v = p->v;
    const int end = start + length;
    const FixedPoint& first = v[start];
    const FixedPoint& last = v[wrapIndex(end - 1, n)];
    const FixedPoint& before = v[start == 0 ? n - 1 : start - 1];
    const FixedPoint& after = v[wrapIndex(end, n)];
    const FixedPoint exit = onLine<A>(line, crossing<A>(last, after, line));
    const FixedPoint entry = onLine<A>(line, crossing<A>(first, before, line));

    // The piece: the run, then back along the cut. A row piece goes to the
    // frame at once, and so does a column piece within one row (y from low
    // to high); any other column piece is copied out for the rows.
    if (pixel >= 0) {
      if (A == Rows) {
        addArea(t, column, pixel, runArea(v, n, start, length, exit, entry));
      } else {
        int low = exit.y < entry.y ? exit.y : entry.y;
        int high = exit.y < entry.y ? entry.y : exit.y;
        for (int k = start; k < end; ++k) {
          int y = v[wrapIndex(k, n)].y;
          if (y < low) low = y;
          if (y > high) high = y;
        }
        const int rowTop = fixedPixelStart(low) + FixedOnePixel;
        if (high <= rowTop) {
          addArea(t, pixel, p->y0 + fixedFloorToPixel(low),
                  runArea(v, n, start, length, exit, entry));
        } else {
          FixedPolygon piece;
          piece.x0 = p->x0;
          piece.y0 = p->y0;
          int count = 0;
          for (int k = start; k < end; ++k) piece.v[count++] = v[wrapIndex(k, n)];
          piece.v[count++] = exit;
          piece.v[count++] = entry;
          piece.count = count;
          slice<Rows>(&piece, rowTop, high, pixel, t);
        }
      }
    }

    // In p the two crossings take the run's place
    replaceRun(p, start, length, entry, exit);
    if (inside & ~runMask(start, length, n)) {   // another run before this cut
      inside = insideMask<A>(p, line);
      continue;
    }

    // On to the next cut. p's farthest vertex is never in a run, so far
    // stays its extent.
    line += FixedOnePixel;
    if (++pixel >= extent) return;   // nothing more can land
    if (far <= line) break;
    inside = insideMask<A>(p, line);
  }

  // What is left lies within the last slice.
  if (A == Rows) {
    addArea(t, column, pixel, twiceArea(p->v, p->count));
    return;
  }
  finishColumn(p, pixel, t);
}

// --- Small convex quadrilaterals ---

// Most polygons are the quadrilaterals of one grid cell, within three by
// three pixels. A strictly convex one keeps one run at every cut, and so
// do its column pieces: along its two chains every crossing lies between
// its neighbours, and where a piece runs up or down a column cut the two
// crossings there keep the true order (rounded down from the true ones at
// the first cut; the second cut's are checked). So every pixel gets at most
// one piece, and twice that piece's area is the sum of (x1 + x2 − 2r)(y2 −
// y1) over its sides, for any r. With r on the piece's column cut (x = 256
// in columns 0 and 1, x = 512 in column 2) the sides on the cuts add
// nothing, except column 1's side on x = 512, which adds 512 times its rise:
// the rise of column 2's sides in that row. Every other side lies on one of
// the polygon's edges, split where the slicer splits it: at each column cut,
// each crossing from the one before towards the far end, then each column
// part likewise at each row cut (a crossing does not depend on which end
// comes first). So the pieces get the slicer's areas to the bit, with no
// run to find and no vertex to move, the four edges side by side in lanes.
//
// The lanes hold whole numbers as floats: coordinates up to 768, products
// below 2^20 and sums of them below 2^24, all exact. A crossing's quotient
// is rounded once, and a quotient of an integer below 2^24 by one up to 768
// never rounds across an integer, so truncating it gives the integer
// division's quotient.

// Points, one per lane.
struct LanePoints {
  Float4 x, y;
};

template <Axis A> inline Float4 along(const LanePoints& p) { return A == Columns ? p.x : p.y; }
template <Axis A> inline Float4 across(const LanePoints& p) { return A == Columns ? p.y : p.x; }

inline LanePoints choose(Int4 mask, const LanePoints& a, const LanePoints& b) {
  return LanePoints{mask ? a.x : b.x, mask ? a.y : b.y};
}

inline Float4 truncated(Float4 x) {
  return __builtin_convertvector(__builtin_convertvector(x, Int4), Float4);
}

// Splits the segments from low to high (along A, low <= high in every lane)
// at the cuts along = 256, 512, ...: out[0] = low, out[Cuts + 1] = high,
// and out[k] the crossing of cut k, or where the segment does not reach
// across it, the end nearer the cut, so that the part from out[k] to out[k
// + 1] lies between cuts k and k + 1 (or has no length). Where crossed is
// given, crossed[k - 1] is set where cut k is crossed.
template <Axis A, int Cuts>
inline __attribute__((always_inline)) void splitAtCuts(LanePoints* out, Int4* crossed,
                                                       const LanePoints& low,
                                                       const LanePoints& high) {
  out[0] = low;
#pragma GCC unroll 2
  for (int k = 1; k <= Cuts; ++k) {
    const Float4 line = floatLanes((float)(k * FixedOnePixel));
    const LanePoints& from = out[k - 1];
    const Float4 a = along<A>(from), b = along<A>(high);
    const Int4 crosses = (a < line) & (line <= b);
    Float4 span = b - a;
    span = span != 0 ? span : floatLanes(1);
    const Float4 meet =
        truncated((across<A>(from) * (b - line) + across<A>(high) * (line - a)) / span);
    const LanePoints cut = A == Columns ? LanePoints{line, meet} : LanePoints{meet, line};
    out[k] = choose(crosses, cut, choose(a >= line, from, high));
    if (crossed) crossed[k - 1] = crosses;
  }
  out[Cuts + 1] = high;
}

// The sums of the four lanes of each of a, b, c and d.
inline Float4 laneSums(Float4 a, Float4 b, Float4 c, Float4 d) {
  Float4 ab = __builtin_shufflevector(a, b, 0, 1, 4, 5) + __builtin_shufflevector(a, b, 2, 3, 6, 7);
  Float4 cd = __builtin_shufflevector(c, d, 0, 1, 4, 5) + __builtin_shufflevector(c, d, 2, 3, 6, 7);
  return __builtin_shufflevector(ab, cd, 0, 2, 4, 6) + __builtin_shufflevector(ab, cd, 1, 3, 5, 7);
}

inline float laneSum(Float4 a) {
  Float4 pairs = a + __builtin_shufflevector(a, a, 2, 3, 0, 1);
  return pairs[0] + pairs[1];
}

// Adds a strictly convex quadrilateral that lies within ColumnCuts + 1 by
// RowCuts + 1 pixels of the corner (shiftX, shiftY); false, with nothing
// added, for any other quadrilateral, and for one whose column pieces
// rounding turns over.
template <int ColumnCuts, int RowCuts>
bool addConvexQuadrilateral(const FixedPolygon* p, int shiftX, int shiftY, const Target& t) {
  // Edge k, from vertex k to vertex k + 1, in lane k, from the box's corner.
  // (The vertices are read one by one: they were just written so.)
  const FixedPoint* v = p->v;
  const LanePoints from = {
      __builtin_convertvector(Int4{v[0].x, v[1].x, v[2].x, v[3].x} - shiftX, Float4),
      __builtin_convertvector(Int4{v[0].y, v[1].y, v[2].y, v[3].y} - shiftY, Float4)};
  const LanePoints to = {__builtin_shufflevector(from.x, from.x, 1, 2, 3, 0),
                         __builtin_shufflevector(from.y, from.y, 1, 2, 3, 0)};

  // Strictly convex: every turn the same way, none straight on or back
  const Float4 dx = to.x - from.x, dy = to.y - from.y;
  const Float4 turns = dx * __builtin_shufflevector(dy, dy, 1, 2, 3, 0) -
                       dy * __builtin_shufflevector(dx, dx, 1, 2, 3, 0);
  const Float4 zero = floatLanes(0);
  const bool anticlockwise = allLanes(turns > zero);
  if (!anticlockwise && !allLanes(turns < zero)) return false;

  // Each edge from its end at lower x, split at the column cuts
  const Int4 rightward = from.x < to.x;
  const Float4 sign = rightward ? floatLanes(1) : floatLanes(-1);
  LanePoints columns[ColumnCuts + 2];
  Int4 crossed[ColumnCuts + 1];   // one spare: no array of length 0
  splitAtCuts<Columns, ColumnCuts>(columns, crossed, choose(rightward, from, to),
                                   choose(rightward, to, from));

  // Where a column piece runs down the second cut and up again, its two
  // crossings there come from rounded ones: rounding must not have put the
  // chain below (walked +x when anticlockwise) above the chain above.
  if (ColumnCuts == 2 && RowCuts > 0) {
    const float rightwardCut = laneSum((crossed[1] & rightward) ? columns[2].y : zero);
    const float leftwardCut = laneSum((crossed[1] & ~rightward) ? columns[2].y : zero);
    if (anticlockwise ? leftwardCut < rightwardCut : leftwardCut > rightwardCut) return false;
  }

  // Each column part from its end at lower y, split at the row cuts; each
  // piece of it lies in pixel (column, row) and starts that pixel's sum;
  // column 2 then adds its rise to column 1's, set before it. (The loops
  // are unrolled: their lengths are the box's, and a loop's last test is a
  // branch to mispredict.)
  Float4 pixels[ColumnCuts + 1][RowCuts + 1];
#pragma GCC unroll 3
  for (int column = 0; column <= ColumnCuts; ++column) {
    const LanePoints& a = columns[column];
    const LanePoints& b = columns[column + 1];
    const Int4 up = a.y < b.y;
    const Float4 way = up ? sign : -sign;
    LanePoints rows[RowCuts + 2];
    splitAtCuts<Rows, RowCuts>(rows, nullptr, choose(up, a, b), choose(up, b, a));
    const Float4 twiceCut = floatLanes(column < 2 ? 2 * FixedOnePixel : 4 * FixedOnePixel);
#pragma GCC unroll 3
    for (int row = 0; row <= RowCuts; ++row) {
      const Float4 rise = way * (rows[row + 1].y - rows[row].y);
      pixels[column][row] = (rows[row].x + rows[row + 1].x - twiceCut) * rise;
      if (column == 2) pixels[1][row] += floatLanes(2 * FixedOnePixel) * rise;
    }
  }

#pragma GCC unroll 3
  for (int column = 0; column <= ColumnCuts; ++column) {
    const Float4* sums = pixels[column];
    const Int4 area2 = __builtin_convertvector(
        laneSums(sums[0], sums[RowCuts > 0 ? 1 : 0], sums[RowCuts > 1 ? 2 : 0], zero), Int4);
#pragma GCC unroll 3
    for (int row = 0; row <= RowCuts; ++row) addArea(t, p->x0 + column, p->y0 + row, area2[row]);
  }
  return true;
}

// Adds a quadrilateral within three by three pixels of the corner
// (shiftX, shiftY), two or more pixels wide or tall, when it is strictly
// convex; false, with nothing added, for any other. columnCuts and rowCuts
// are its pixels less one.
bool addSmallQuadrilateral(const FixedPolygon* p, int shiftX, int shiftY, int columnCuts,
                           int rowCuts, const Target& t) {
  if (columnCuts < 0 || columnCuts > 2 || rowCuts < 0 || rowCuts > 2) return false;
  switch (columnCuts * 3 + rowCuts) {
    case 1: return addConvexQuadrilateral<0, 1>(p, shiftX, shiftY, t);
    case 2: return addConvexQuadrilateral<0, 2>(p, shiftX, shiftY, t);
    case 3: return addConvexQuadrilateral<1, 0>(p, shiftX, shiftY, t);
    case 4: return addConvexQuadrilateral<1, 1>(p, shiftX, shiftY, t);
    case 5: return addConvexQuadrilateral<1, 2>(p, shiftX, shiftY, t);
    case 6: return addConvexQuadrilateral<2, 0>(p, shiftX, shiftY, t);
    case 7: return addConvexQuadrilateral<2, 1>(p, shiftX, shiftY, t);
    case 8: return addConvexQuadrilateral<2, 2>(p, shiftX, shiftY, t);
    default: return false;
  }
}

}  // namespace

// --- Frame ---

RenderFrame::~RenderFrame() { release(this); }

bool allocate(RenderFrame* frame, int width, int height, VxSize cacheBytes) {
  frame->width = width;
  frame->height = height;
  frame->coverage = allocatePlane(width, height);
  frame->red = frame->coverage ? allocatePlane(width, height) : nullptr;
  frame->green = frame->red ? allocatePlane(width, height) : nullptr;
  frame->blue = frame->green ? allocatePlane(width, height) : nullptr;
  frame->gridCache = frame->blue ? (GridCacheEntry*)malloc(cacheBytes) : nullptr;
  if (!frame->gridCache) {
    release(frame);
    return false;
  }
  VxSize planeBytes = (VxSize)width * (VxSize)height * sizeof(float);
  memset(frame->coverage, 0, planeBytes);
  memset(frame->red, 0, planeBytes);
  memset(frame->green, 0, planeBytes);
  memset(frame->blue, 0, planeBytes);
  memset(frame->gridCache, 0, cacheBytes);
  frame->gridCacheBytes = cacheBytes;
  return true;
}

void release(RenderFrame* frame) {
  freeBlock(frame->coverage);
  freeBlock(frame->red);
  freeBlock(frame->green);
  freeBlock(frame->blue);
  freeBlock(frame->gridCache);
  frame->coverage = frame->red = frame->green = frame->blue = nullptr;
  frame->gridCache = nullptr;
  frame->gridCacheBytes = 0;
  frame->width = frame->height = 0;
}

// --- Accumulation ---

void accumulatePolygon(FixedPolygon* poly, RenderFrame* frame) {
  const int n = poly->count;
  if (n <= 0) return;
  FixedPoint* v = poly->v;
  const Target t = {frame->coverage, frame->red,       frame->green,      frame->blue,
                    frame->fill.red, frame->fill.green, frame->fill.blue, frame->width,
                    frame->height};

  // The bounding box, and the pixel where it starts
  int minX = v[0].x, maxX = minX, minY = v[0].y, maxY = minY;
  for (int k = 1; k < n; ++k) {
    if (v[k].x < minX) minX = v[k].x;
    if (v[k].x > maxX) maxX = v[k].x;
    if (v[k].y < minY) minY = v[k].y;
    if (v[k].y > maxY) maxY = v[k].y;
  }
  const int shiftX = fixedPixelStart(minX), shiftY = fixedPixelStart(minY);
  const int width = maxX - shiftX, height = maxY - shiftY;   // from that pixel's corner
  poly->x0 += fixedFloorToPixel(minX);
  poly->y0 += fixedFloorToPixel(minY);

  // Every piece lands within the box's pixels.
  if (poly->x0 >= t.width || poly->x0 + fixedFloorToPixel(width) < 0) return;
  if (poly->y0 >= t.height || poly->y0 + fixedFloorToPixel(height) < 0) return;

  // One pixel: the area does not depend on where the polygon lies.
  const bool wide = width > FixedOnePixel, tall = height > FixedOnePixel;
  if (!wide && !tall) {
    addArea(t, poly->x0, poly->y0, twiceArea(v, n));
    return;
  }

  const int columnCuts = fixedFloorToPixel(width - 1), rowCuts = fixedFloorToPixel(height - 1);
  if (n == 4 && addSmallQuadrilateral(poly, shiftX, shiftY, columnCuts, rowCuts, t)) return;

  // Move the origin to the corner of that pixel.
  for (int k = 0; k < n; ++k) {
    v[k].x -= shiftX;
    v[k].y -= shiftY;
  }
  if (wide)
    slice<Columns>(poly, FixedOnePixel, width, 0, t);
  else
    slice<Rows>(poly, FixedOnePixel, height, poly->x0, t);
}
