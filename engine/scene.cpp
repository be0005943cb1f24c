// Camera set-up, the surface list, and the per-surface data derived once per
// field before drawing.
#include "engine/scene.h"

#include "engine/render.h"
#include "runtime/minmax.h"
#include "runtime/services.h"

namespace {

// Texel coordinate of parameter value p under scale, centre and origin.
inline double toTexel(double p, double origin, double scale, double centre) {
  return (p - origin) * scale + centre;
}

// The grid lines covering the texel extent [a, b] (either order), kept
// within the picture's size.
void gridBounds(double a, double b, int size, int* first, int* last) {
  int lo = (int)vxFloor(smaller(a, b));
  int hi = (int)vxCeil(larger(a, b));
  *first = lo < 0 ? 0 : lo;
  *last = hi > size ? size : hi;
}

// nearestDepth of a plane surface. A hit (u, v) inside the widened
// rectangle is the point (u, v, 0, 1), whose screen depth D = Z / W has
// Z and W affine in (u, v): with W > 0 over the rectangle, D's least and
// greatest values are at its corners. liesInFront forms Z and W as double
// sums of exact products (three roundings of 2^-53 of the terms'
// magnitudes S), rounds each to a float and divides in float (2^-24 each),
// so its depth is at least
//   Dmin - 2^-22 Dmax - 2^-50 (Sz + Dmax Sw) / Wmin;
// the bound below allows four and sixteen times that, which also covers
// the roundings of its own sums. Unknown unless W is plainly positive.
double nearestPlaneDepth(const Surface* s) {
  const float* m = s->toScreen.m;
  const float us[2] = {s->uLoWide, s->uHiWide}, vs[2] = {s->vLoWide, s->vHiWide};
  double lowest = __builtin_inf(), largest = 0, wMin = __builtin_inf(), zTerms = 0, wTerms = 0;
  for (float u : us)
    for (float v : vs) {
      double z = (double)m[8] * u + (double)m[9] * v + m[11];
      double w = (double)m[12] * u + (double)m[13] * v + m[15];
      double depth = z / w;
      lowest = smaller(lowest, depth);
      largest = larger(largest, magnitude(depth));
      wMin = smaller(wMin, w);
      zTerms = larger(zTerms, magnitude((double)m[8] * u) + magnitude((double)m[9] * v) + magnitude(m[11]));
      wTerms = larger(wTerms, magnitude((double)m[12] * u) + magnitude((double)m[13] * v) + magnitude(m[15]));
    }
  // Also false for NaN and infinite corners.
  if (!(wMin > 0x1p-30 * wTerms && wTerms < 1e300 && zTerms < 1e300 && largest < 1e300))
    return -__builtin_inf();
  return lowest - 0x1p-20 * largest - 0x1p-46 * (zTerms + largest * wTerms) / wMin;
}

void prepareSurface(Surface* s, const Camera* camera) {
  // Grid of texel boundaries
  gridBounds(toTexel(s->uMin, s->uOrigin, s->uScale, s->uCentre),
             toTexel(s->uMax, s->uOrigin, s->uScale, s->uCentre),
             s->picture->width, &s->gridU0, &s->gridU1);
  gridBounds(toTexel(s->vMin, s->vOrigin, s->vScale, s->vCentre),
             toTexel(s->vMax, s->vOrigin, s->vScale, s->vCentre),
             s->picture->height, &s->gridV0, &s->gridV1);

  // Parameter steps, windows and the texel-to-parameter mapping
  s->uStep = 1.0 / magnitude(s->uScale);
  s->vStep = 1.0 / magnitude(s->vScale);
  s->selfWindow[0] = (float)(-0.25 * s->uStep);
  s->selfWindow[1] = (float)(0.25 * s->uStep);
  s->selfWindow[2] = (float)(-0.25 * s->vStep);
  s->selfWindow[3] = (float)(0.25 * s->vStep);
  s->uLoWide = (float)(s->uMin - 0.01 * s->uStep);
  s->uHiWide = (float)(s->uMax + 0.01 * s->uStep);
  s->vLoWide = (float)(s->vMin - 0.01 * s->vStep);
  s->vHiWide = (float)(s->vMax + 0.01 * s->vStep);
  s->uPerTexel = (float)(1.0 / s->uScale);
  s->vPerTexel = (float)(1.0 / s->vScale);
  s->uAtZero = (float)(s->uOrigin - s->uCentre / s->uScale);
  s->vAtZero = (float)(s->vOrigin - s->vCentre / s->vScale);

  // Matrices
  mat4NormalizeScale(&s->placement);
  mat4Invert(&s->inversePlacement, &s->placement);
  mat4Multiply(&s->modelView, &camera->view, &s->placement);
  mat4Multiply(&s->toScreen, &camera->screen, &s->placement);
  mat4Pairs(&s->toScreenPairs, &s->toScreen);
  mat4Invert(&s->fromScreen, &s->toScreen);
  mat4Cofactor(&s->normalMatrix, &s->modelView);
  s->nearestDepth = s->pointIsParameters ? nearestPlaneDepth(s) : -__builtin_inf();
}

}  // namespace

void setupCamera(Camera* camera, int field) {
  // Camera frame: columns axisX, axisY, axisZ and the eye position.
  Mat4* frame = &camera->cameraToWorld;
  for (int r = 0; r < 3; ++r) {
    frame->m[4 * r + 0] = camera->axisX[r];
    frame->m[4 * r + 1] = camera->axisY[r];
    frame->m[4 * r + 2] = camera->axisZ[r];
    frame->m[4 * r + 3] = camera->position[r];
  }
  frame->m[12] = frame->m[13] = frame->m[14] = 0.0f;
  frame->m[15] = 1.0f;
  mat4NormalizeScale(frame);
  mat4Invert(&camera->view, frame);

  // Perspective projection onto output pixels; depth 0 at near, D at far.
  double w = (float)camera->width;
  double h = (float)camera->height;
  double d = (float)camera->depthRange;
  double a = -camera->far * d / ((double)camera->far - camera->near);
  Mat4 p;
  for (int k = 0; k < 16; ++k) p.m[k] = 0.0f;
  p.m[0] = (float)(camera->focal * w / camera->viewWidth);
  p.m[2] = (float)(-0.5 * w);
  p.m[5] = (float)(camera->focal * h / camera->viewHeight);
  p.m[6] = (float)(-(0.5 * h + 0.25 * field));
  p.m[10] = (float)a;
  p.m[11] = (float)(a * camera->near);
  p.m[14] = -1.0f;

  mat4Multiply(&camera->screen, &p, &camera->view);
  mat4NormalizeScale(&camera->screen);
  mat4Invert(&camera->screenInverse, &camera->screen);
}

void addSurface(Scene* scene, Surface* surface) {
  surface->next = nullptr;
  Surface** link = &scene->first;
  while (*link) link = &(*link)->next;
  *link = surface;
}

void prepareScene(Scene* scene, Camera* camera) {
  scene->camera = camera;
  for (Surface* s = scene->first; s; s = s->next) prepareSurface(s, camera);
}

void relateSurfaces(Scene* scene, Surface* drawn) {
  for (Surface* s = scene->first; s; s = s->next) {
    if (s == drawn)
      mat4Identity(&s->toThis);
    else
      mat4Multiply(&s->toThis, &s->inversePlacement, &drawn->placement);
    mat4Pairs(&s->toThisPairs, &s->toThis);
  }
}

int renderScene(Scene* scene, RenderFrame* frame, int field, int halfStep) {
  for (Surface* s = scene->first; s; s = s->next) {
    relateSurfaces(scene, s);
    drawSurface(scene, s, frame, field, halfStep);
  }
  return 1;
}
