// The curved surfaces: sphere, cylinder and cone. Every point that `point`
// produces is found again by `intersect` on lines of sight through it, and
// lies on its own tangent plane; then the lines that touch, run parallel or
// cross to the other nappe.
#include <math.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "shapes/cone.h"
#include "shapes/cylinder.h"
#include "shapes/sphere.h"
#include "shapes/wrap.h"
#include "tests/engine_testscene.h"

namespace {


// A surface with the part of its parameter plane where (u, v) is a
// well-defined point of it (away from poles, apex and the ends).
struct CurvedCase {
  const char* name;
  Surface* (*make)();
  float vLow, vHigh;
};

Surface* makeSphere() { static SphereSurface s; return &s; }
Surface* makeCylinder() { static CylinderSurface s; return &s; }
Surface* makeCone() { static ConeSurface s; return &s; }

const CurvedCase curvedCases[] = {
    {"Sphere", makeSphere, -1.4f, 1.4f},
    {"Cylinder", makeCylinder, -0.99f, 0.99f},
    {"Cone", makeCone, 0.0f, 0.95f},
};

Vec4 scaled(const Vec4& p, float k) { return Vec4{p.x * k, p.y * k, p.z * k, p.w * k}; }

double distance3(const Vec4& a, const Vec4& b) {
  double dx = a.x / (double)a.w - b.x / (double)b.w;
  double dy = a.y / (double)a.w - b.y / (double)b.w;
  double dz = a.z / (double)a.w - b.z / (double)b.w;
  return sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance of a from the line through b and c.
double distanceFromLine(const Vec4& a, const Vec4& b, const Vec4& c) {
  double ab[3] = {a.x / a.w - b.x / b.w, a.y / a.w - b.y / b.w, a.z / a.w - b.z / b.w};
  double cb[3] = {c.x / c.w - b.x / b.w, c.y / c.w - b.y / b.w, c.z / c.w - b.z / b.w};
  double cross[3] = {ab[1] * cb[2] - ab[2] * cb[1], ab[2] * cb[0] - ab[0] * cb[2],
                     ab[0] * cb[1] - ab[1] * cb[0]};
  return sqrt((cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) /
              (cb[0] * cb[0] + cb[1] * cb[1] + cb[2] * cb[2]));
}

class CurvedSurfaceTest : public ::testing::TestWithParam<CurvedCase> {};

TEST_P(CurvedSurfaceTest, PointIsFoundAgainOnLinesOfSightThroughIt) {
  Surface* surface = GetParam().make();
  std::mt19937 random(20261211);
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
  std::uniform_real_distribution<float> height(GetParam().vLow, GetParam().vHigh);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> factor(0.25f, 4.0f);
  std::uniform_real_distribution<float> along(0.0f, 2.0f);
  int tried = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    float u = angle(random), v = height(random);
    Vec4 x;
    surface->point(&x, u, v);
    // An eye 3 to 400 units away, and a point on the line beyond x.
    float ex = unit(random), ey = unit(random), ez = unit(random);
    float norm = sqrtf(ex * ex + ey * ey + ez * ez) + 1e-3f;
    float range = 3.0f + 400.0f * along(random) * along(random) / 4.0f;
    Vec4 eye{ex / norm * range, ey / norm * range, ez / norm * range, 1.0f};
    float t = along(random);
    Vec4 beyond{x.x + t * (x.x - eye.x), x.y + t * (x.y - eye.y),
                x.z + t * (x.z - eye.z), 1.0f};
    // Grazing lines through a point rounded to float may miss altogether.
    Vec4 plane;
    surface->tangentPlane(&plane, u, v);
    Vec4 sight{x.x - eye.x, x.y - eye.y, x.z - eye.z, 0.0f};
    if (fabs(dot3(&plane, &sight)) < 0.05 * sqrt(dot3(&plane, &plane) * dot3(&sight, &sight)))
      continue;
    ++tried;
    float ps = factor(random) * (trial & 1 ? -1 : 1);
    float qs = factor(random) * (trial & 2 ? -1 : 1);
    Vec4 p = scaled(beyond, ps), q = scaled(eye, qs);

    float hits[8];
    int n = surface->intersect(hits, &p, &q);
    ASSERT_GE(n, 1) << "trial " << trial << " u " << u << " v " << v;
    ASSERT_LE(n, 2);
    double best = 1e9;
    for (int k = 0; k < n; ++k) {
      Vec4 found;
      surface->point(&found, hits[2 * k], hits[2 * k + 1]);
      best = fmin(best, distance3(found, x));
      EXPECT_LT(distanceFromLine(found, x, eye), 2e-3) << "pair " << k << " off the line";
    }
    EXPECT_LT(best, 2e-3) << "trial " << trial << " u " << u << " v " << v;
  }
  EXPECT_GT(tried, 1500);
}

TEST_P(CurvedSurfaceTest, TangentPlanePassesThroughThePointAlongTheSurface) {
  Surface* surface = GetParam().make();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
  std::uniform_real_distribution<float> height(GetParam().vLow, GetParam().vHigh);
  const float step = 1e-2f;
  for (int trial = 0; trial < 500; ++trial) {
    float u = angle(random), v = height(random);
    Vec4 plane, x, du0, du1, dv0, dv1;
    surface->tangentPlane(&plane, u, v);
    surface->point(&x, u, v);
    surface->point(&du0, u - step, v);
    surface->point(&du1, u + step, v);
    surface->point(&dv0, u, v - step);
    surface->point(&dv1, u, v + step);
    double size = sqrt(dot3(&plane, &plane));
    ASSERT_GT(size, 0.5);
    EXPECT_NEAR(dot4(&plane, &x) / size, 0.0, 1e-5);
    // Second-order small: the surface leaves the plane only quadratically.
    EXPECT_NEAR(dot4(&plane, &du0) / size, 0.0, 1e-4);
    EXPECT_NEAR(dot4(&plane, &du1) / size, 0.0, 1e-4);
    EXPECT_NEAR(dot4(&plane, &dv0) / size, 0.0, 1e-4);
    EXPECT_NEAR(dot4(&plane, &dv1) / size, 0.0, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(Curved, CurvedSurfaceTest, ::testing::ValuesIn(curvedCases),
                         [](const ::testing::TestParamInfo<CurvedCase>& info) {
                           return std::string(info.param.name);
                         });

// A line given by two points, each with its own homogeneous factor, and the
// pairs it must give, in order.
struct LineCase {
  const char* what;
  Surface* (*make)();
  Vec4 p, q;
  int count;
  float hits[4];
};

const float P = (float)Pi;

const LineCase lineCases[] = {
    {"line touching the sphere", makeSphere, {1, 0, 0, 1}, {1, 0, 5, 1}, 2, {0, 0, 0, 0}},
    {"touching line, negative factors", makeSphere, {-2, 0, 0, -2}, {3, 0, 15, 3}, 2,
     {0, 0, 0, 0}},
    {"line missing the sphere", makeSphere, {1.01f, 0, 0, 1}, {1.01f, 0, 5, 1}, 0, {}},
    {"line through the sphere's poles", makeSphere, {0, 0, -3, 1}, {0, 0, 3, 1}, 2,
     {0, P / 2, 0, -P / 2}},
    {"line parallel to the cylinder's axis", makeCylinder, {0.5f, 0, 0, 1},
     {0.5f, 0, 3, 1}, 0, {}},
    {"line farther than 1 from the axis", makeCylinder, {0, 1.5f, 0, 1},
     {4, 1.5f, 0.2f, 1}, 0, {}},
    {"line touching the cylinder", makeCylinder, {1, 0, 0, 1}, {1, 3, 0, 1}, 2,
     {0, 0, 0, 0}},
    {"line across the cylinder", makeCylinder, {3, 0, -0.5f, -1}, {3, 0, 0.5f, 1}, 2,
     {0, 0.5f, P, 0.5f}},
    {"one root above the cylinder's top", makeCylinder, {1, 0, 0.5f, 1},
     {-3, 0, 5.5f, 1}, 1, {0, 0.5f}},
    {"steep line meets both nappes", makeCone, {0.5f, 0, 0, 1}, {0.5f, 0, 4, 1}, 2,
     {0, 0.5f, P, 1.5f}},
    {"flat line meets the lower nappe twice", makeCone, {-3, 0, 0.5f, 1},
     {-6, 0, -1, -2}, 2, {0, 0.5f, P, 0.5f}},
    {"flat line above the apex", makeCone, {-3, 0, 1.5f, 1}, {3, 0, 1.5f, 1}, 0, {}},
    {"line parallel to a generator", makeCone, {0, 0.3f, 0, 1}, {1, 0.3f, -1, 1}, 0, {}},
};

double angleGap(double a, double b) {
  double gap = fabs(a - b);
  return fmin(gap, 2 * Pi - gap);
}

TEST(CurvedSurfaceLines, TouchingParallelAndCrossingLines) {
  for (const LineCase& c : lineCases) {
    SCOPED_TRACE(c.what);
    float hits[8];
    int n = c.make()->intersect(hits, &c.p, &c.q);
    ASSERT_EQ(n, c.count);
    // Each expected pair is among those returned, in either order.
    for (int k = 0; k < n; ++k) {
      bool found = false;
      for (int j = 0; j < n; ++j)
        found = found || (angleGap(hits[2 * j], c.hits[2 * k]) < 1e-4 &&
                          fabs(hits[2 * j + 1] - c.hits[2 * k + 1]) < 1e-4);
      EXPECT_TRUE(found) << "pair (" << c.hits[2 * k] << ", " << c.hits[2 * k + 1]
                         << ") got (" << hits[0] << ", " << hits[1] << ") ("
                         << hits[2] << ", " << hits[3] << ")";
    }
  }
}

// A touching line's two pairs are equal, not merely close.
TEST(CurvedSurfaceLines, TouchingLineGivesTwoEqualHits) {
  Vec4 p{1, 0, 0, 1}, q{1, 3, 4, 1};
  float hits[8];
  SphereSurface sphere;
  ASSERT_EQ(sphere.intersect(hits, &p, &q), 2);
  EXPECT_EQ(hits[0], hits[2]);
  EXPECT_EQ(hits[1], hits[3]);
  CylinderSurface cylinder;
  ASSERT_EQ(cylinder.intersect(hits, &p, &q), 2);
  EXPECT_EQ(hits[0], hits[2]);
  EXPECT_EQ(hits[1], hits[3]);
}

// Cosine and sine from the half-angle tangent, over the whole range the
// parameters reach, the half turns where the tangent blows up included.
TEST(CurvedSurfaceTurn, MatchesCosineAndSine) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> angle(-2 * Pi + 1e-3, 2 * Pi - 1e-3);
  std::vector<double> angles = {0, Pi, -Pi, (float)Pi, -(float)Pi, Pi / 2, 1e-9};
  for (int k = 0; k < 1000; ++k) angles.push_back(angle(random));
  for (double a : angles) {
    Turn t = turnOf(a);
    EXPECT_NEAR(t.cos, cos(a), 1e-12) << a;
    EXPECT_NEAR(t.sin, sin(a), 1e-12) << a;
  }
}

}  // namespace

// A line of sight from a surface's own point may leave out the hits that
// are that point, but only those the grid walk would drop as lying inside
// the window: otherwise the hits are intersect's, in its order. Points all
// over each surface (the angle's wrap at ±π, the poles, the apex and
// beyond it included), eyes near and far, grazing lines, windows of every
// size.
TEST(CurvedSurfaceLines, OwnPointIsLeftOutOnlyInsideItsWindow) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const CurvedCase& c : curvedCases) {
    SCOPED_TRACE(c.name);
    Surface* surface = c.make();
    float vLow = c.vLow - 0.2f, vHigh = c.vHigh + 0.2f;
    if (surface == makeSphere()) vLow = -P / 2, vHigh = P / 2;
    int leftOut = 0;
    for (int trial = 0; trial < 20000; ++trial) {
      float u = P * (2 * unit(random) - 1);
      if (trial % 8 == 0) u = (trial % 16 == 0 ? 1 : -1) * (P - 1e-3f * unit(random));
      float v = vLow + (vHigh - vLow) * unit(random);
      Vec4 p;
      surface->point(&p, u, v);
      float window[4];
      float size = powf(10.0f, -6 + 6 * unit(random));
      window[0] = -size, window[1] = size, window[2] = -size * 2, window[3] = size * 2;
      // An eye far or near, or on a line that grazes the surface at p.
      float distance = powf(10.0f, 0.3f + 3.5f * unit(random));
      Vec4 q{p.x + distance * (2 * unit(random) - 1), p.y + distance * (2 * unit(random) - 1),
             p.z + distance * (2 * unit(random) - 1), 1};
      if (trial % 5 == 0) {
        Vec4 a, b;
        surface->point(&a, u - 1e-3f, v);
        surface->point(&b, u + 1e-3f, v);
        q = Vec4{p.x + 500 * (b.x - a.x), p.y + 500 * (b.y - a.y), p.z + 500 * (b.z - a.z), 1};
      }
      float all[8], from[8];
      int n = surface->intersect(all, &p, &q);
      int m = surface->intersectFrom(from, OwnPoint{&p, u, v, window}, &q);
      int k = 0;
      for (int j = 0; j < n; ++j) {
        if (k < m && from[2 * k] == all[2 * j] && from[2 * k + 1] == all[2 * j + 1]) {
          ++k;
          continue;
        }
        float du = all[2 * j] - u, dv = all[2 * j + 1] - v;
        EXPECT_TRUE(window[0] < du && du < window[1] && window[2] < dv && dv < window[3])
            << "left out (" << all[2 * j] << ", " << all[2 * j + 1] << ") for (" << u << ", " << v
            << ")";
        ++leftOut;
      }
      EXPECT_EQ(k, m) << "(" << u << ", " << v << ")";
    }
    EXPECT_GT(leftOut, 5000);   // most lines leave the point itself out
  }
}

// The sphere's intersectLocated gives the very hits of intersect and
// intersectFrom, each with a point within its error of the point its
// parameters give: on lines through its points, near the poles too, and on
// lines anywhere near it.
TEST(CurvedSurfaceLines, SphereHitsLieWithinTheirErrorOfTheirPoints) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  Surface* sphere = makeSphere();
  int located = 0;
  for (int trial = 0; trial < 40000; ++trial) {
    Vec4 p{3 * unit(random), 3 * unit(random), 3 * unit(random), 1};
    float u = P * unit(random), v = 1.4f * unit(random);
    if (trial % 8 == 3) v = (trial % 16 == 3 ? 1 : -1) * (P / 2 - 0.02f * fabsf(unit(random)));
    if (trial % 2) sphere->point(&p, u, v);
    float distance = powf(10.0f, 0.3f + 3.5f * (unit(random) + 1) / 2);
    Vec4 q{p.x + distance * unit(random), p.y + distance * unit(random),
           p.z + distance * unit(random), 1};
    float window[4] = {-1e-3f, 1e-3f, -1e-3f, 1e-3f};
    OwnPoint own{&p, u, v, window};
    bool fromOwn = trial % 4 == 1;
    float expected[8], hits[8];
    HitPoint points[4];
    int n = fromOwn ? sphere->intersectFrom(expected, own, &q) : sphere->intersect(expected, &p, &q);
    int m = sphere->intersectLocated(hits, points, &p, &q, fromOwn ? &own : nullptr);
    ASSERT_EQ(m, n);
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(hits[2 * k], expected[2 * k]);
      ASSERT_EQ(hits[2 * k + 1], expected[2 * k + 1]);
      ASSERT_TRUE(points[k].known);
      Vec4 at;
      sphere->point(&at, hits[2 * k], hits[2 * k + 1]);
      EXPECT_EQ(at.w, 1.0f);
      double off = fmax(fabs(at.x - points[k].x), fmax(fabs(at.y - points[k].y), fabs(at.z - points[k].z)));
      EXPECT_LE(off, points[k].error) << "hit (" << hits[2 * k] << ", " << hits[2 * k + 1] << ")";
      ++located;
    }
  }
  EXPECT_GT(located, 10000);   // most lines meet the sphere
}

// Whenever a quadric settles a line of sight from its own point, the hits
// intersectFrom gives agree: when it is clear, every hit lies inside the
// window, outside the widened rectangle or not in front; when it is
// hidden, one lies outside the window, inside the rectangle and in front.
// Surfaces turned and placed at random before a real camera, rectangles
// all round the axis and a part of it, windows from 1e-7 to 1e-2, points
// anywhere and (on the sphere) near the silhouette.
TEST(CurvedSurfaceLines, OwnSightAgreesWithTheHits) {
  std::mt19937 random(23);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  TestImage picture{8, 8, grey(100)};
  for (const CurvedCase& c : curvedCases) {
    SCOPED_TRACE(c.name);
    int settled[2] = {0, 0}, trials = 0;
    bool isSphere = c.make() == makeSphere();
    float vLow = isSphere ? -P / 2 : c.vLow, vHigh = isSphere ? P / 2 : c.vHigh;
    // One surface of each kind through all the placements, each with an eye
    // of its own: what a surface keeps of one eye must not serve the next.
    SphereSurface sphere;
    CylinderSurface cylinder;
    ConeSurface cone;
    for (int placement = 0; placement < 20; ++placement) {
      Surface* surface = isSphere ? (Surface*)&sphere : c.make() == makeCylinder() ? (Surface*)&cylinder : &cone;
      TestRectangle domain;
      Scene scene;
      Camera camera;
      Mat4 turn = product(rotationX(3 * unit(random)), rotationY(3 * unit(random)));
      Mat4 place = product(translation(100 * unit(random), 100 * unit(random), 300 * unit(random)),
                           product(turn, scaling(100 + 50 * unit(random))));
      float uLow = placement % 3 == 2 ? -1.0f : -P, uHigh = placement % 3 == 2 ? 2.0f : P;
      setSurface(surface, &domain, &picture.image, uLow, uHigh, vLow, vHigh, 1, 1, place);
      addSurface(&scene, surface);
      makeCamera(&camera, 64, 48, 1000, 0);
      prepareScene(&scene, &camera);
      relateSurfaces(&scene, surface);
      const float* m = surface->fromScreen.m;
      Vec4 eye = {m[2], m[6], m[10], m[14]};
      // The sphere's silhouette: the circle of points p with p·e = 1.
      double e[3] = {eye.x / eye.w, eye.y / eye.w, eye.z / eye.w};
      double eyeDistance = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      double axis[3] = {e[0] / eyeDistance, e[1] / eyeDistance, e[2] / eyeDistance};
      double side[3] = {axis[1], -axis[0], 0};
      double sideLength = sqrt(side[0] * side[0] + side[1] * side[1]);
      for (double& s : side) s /= sideLength;
      double third[3] = {axis[1] * side[2] - axis[2] * side[1],
                         axis[2] * side[0] - axis[0] * side[2],
                         axis[0] * side[1] - axis[1] * side[0]};
      for (int k = 0; k < 5000; ++k, ++trials) {
        float u = P * unit(random);
        float v = vLow - 0.2f + (vHigh - vLow + 0.4f) * (unit(random) + 1) / 2;
        if (isSphere && k % 2) {   // near the silhouette, on either side of it
          double phi = P * unit(random), rise = 1 / eyeDistance + 1e-3 * pow(unit(random), 3);
          double across = sqrt(1 - rise * rise);
          double at[3];
          for (int i = 0; i < 3; ++i)
            at[i] = rise * axis[i] + across * (cos(phi) * side[i] + sin(phi) * third[i]);
          u = (float)atan2(at[1], at[0]);
          v = (float)asin(at[2]);
        }
        Vec4 p, s;
        surface->point(&p, u, v);
        mat4Transform(&s, &surface->toScreen, &p);
        float depth = s.z / s.w;
        float size = powf(10.0f, -4.5f + 2.5f * unit(random));
        float window[4] = {-size, size, -size, size};
        OwnPoint own{&p, u, v, window};
        Sight sight = surface->ownSight(own, &eye, depth);
        if (sight == Sight::Unsettled) continue;
        ++settled[sight == Sight::Hidden];
        float hits[8];
        int n = surface->intersectFrom(hits, own, &eye);
        bool hidden = false;
        for (int h = 0; h < n; ++h) {
          float hu = hits[2 * h], hv = hits[2 * h + 1];
          float du = hu - u, dv = hv - v;
          if (window[0] < du && du < window[1] && window[2] < dv && dv < window[3]) continue;
          if (hu < surface->uLoWide || hu > surface->uHiWide || hv < surface->vLoWide ||
              hv > surface->vHiWide)
            continue;
          Vec4 q;
          surface->point(&q, hu, hv);
          hidden = hidden || liesInFront(surface->toScreenPairs, q, depth);
        }
        EXPECT_EQ(hidden, sight == Sight::Hidden)
            << "(" << u << ", " << v << ") window " << size;
      }
    }
    EXPECT_GT(settled[0], trials / 10);   // most of the points facing the eye
    EXPECT_GT(settled[1], trials / 10);   // most of those facing away
  }
}
