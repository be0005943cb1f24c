// Homogeneous 4-vectors and 4x4 matrices in single precision.
//
// A Vec4 is a point (x, y, z, w) or a plane (a, b, c, d); non-zero multiples
// are the same point or plane. A Mat4 is stored row by row and acts on column
// vectors: the transformed point is M·p, and "A, then B" is B·A. Every
// function that produces a vector or matrix computes the whole result first
// and copies it out last, so the result may be written over an argument.
// Sums of products run in index order in double precision and are rounded
// to float once, when an element is stored.
#pragma once

struct Vec4 {
  float x, y, z, w;
};

struct Mat4 {
  float m[16];   // element (row r, column c) at m[4 * r + c]
};

void mat4Identity(Mat4* m);
void mat4Multiply(Mat4* out, const Mat4* a, const Mat4* b);   // out = a·b
// A matrix's columns as pairs of doubles (rows 0 and 1, rows 2 and 3), for
// a matrix that transforms many points: its floats are widened once.
struct Mat4Pairs {
  typedef double RowPair __attribute__((vector_size(16)));
  RowPair upper[4], lower[4];
};

inline void mat4Pairs(Mat4Pairs* out, const Mat4* m) {
  const float* a = m->m;
  for (int c = 0; c < 4; ++c) {
    out->upper[c] = Mat4Pairs::RowPair{a[c], a[4 + c]};
    out->lower[c] = Mat4Pairs::RowPair{a[8 + c], a[12 + c]};
  }
}

// out = m·p: each row's sum formed in double, column by column, and rounded
// to float once. Inline, and two rows at a time in SSE2 (the same exact
// products and the same additions in the same order, lane by lane): the
// visibility test transforms every grid vertex into every surface.
inline void mat4Transform(Vec4* out, const Mat4Pairs* m, const Vec4* p) {
  const double in[4] = {p->x, p->y, p->z, p->w};
  Mat4Pairs::RowPair upper = {0.0, 0.0}, lower = {0.0, 0.0};
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    upper += m->upper[c] * in[c];
    lower += m->lower[c] * in[c];
  }
  *out = Vec4{(float)upper[0], (float)upper[1], (float)lower[0], (float)lower[1]};
}

inline void mat4Transform(Vec4* out, const Mat4* m, const Vec4* p) {
  Mat4Pairs pairs;
  mat4Pairs(&pairs, m);
  mat4Transform(out, &pairs, p);
}
// Inline: the shading asks three for every cell.
inline double dot4(const Vec4* a, const Vec4* b) {
  return (double)a->x * b->x + (double)a->y * b->y + (double)a->z * b->z +
         (double)a->w * b->w;
}
inline double dot3(const Vec4* a, const Vec4* b) {   // ignores w
  return (double)a->x * b->x + (double)a->y * b->y + (double)a->z * b->z;
}
double mat4Determinant(const Mat4* m);
// out = m⁻¹. m must be non-singular; nothing is checked.
void mat4Invert(Mat4* out, const Mat4* m);
// out = det(m)·(m⁻¹)ᵀ, formed without any division: maps planes given in
// m's source coordinates to its target coordinates, up to the factor det(m).
void mat4Cofactor(Mat4* out, const Mat4* m);
// Scales m in place to |det m| = 1; the projective map is unchanged.
void mat4NormalizeScale(Mat4* m);
