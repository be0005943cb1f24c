/*
 * Fills the placement, texel mapping and camera fields that the curved solids share. Each function
 * only writes the fields it is given, and the two camera helpers write CameraInputs for
 * placeCamera.
 */
#include "shapes/wrap.h"

#include "runtime/services.h"

void standUpright(Mat4* placement, float turn, float stretch, float lift) {
  float s = (float)vxSin(turn), c = (float)vxCos(turn);
  *placement = Mat4{{s, c, 0, 0,
                     0, 0, stretch, lift,
                     c, -s, 0, 0,
                     0, 0, 0, 1}};
}

void wrapPicture(Surface* surface, SurfaceDomain* domain, const TransitionFrame& frame,
                 double uHalf, double vMiddle, double vHalf) {
  surface->domain = domain;
  domain->surface = surface;
  surface->picture = frame.texture;
  surface->uMin = -uHalf;
  surface->uMax = uHalf;
  surface->vMin = vMiddle - vHalf;
  surface->vMax = vMiddle + vHalf;
  // Texels per radian across the rectangle. For example, uHalf = pi with textureWidth 720 gives
  // about 114.6, so u = ±uHalf reaches the texture's side edges.
  surface->uScale = frame.textureWidth / (2 * uHalf);
  surface->uCentre = 0.5 * frame.textureWidth;
  surface->uOrigin = 0;
  surface->vScale = frame.textureHeight / (surface->vMax - surface->vMin);
  surface->vCentre = 0.5 * frame.textureHeight;
  // v is measured from vMiddle, so vMiddle lands on the texture's middle row.
  surface->vOrigin = vMiddle;
}

void followTurnedPoint(CameraInputs* inputs, float radius, float turn) {
  inputs->centre[0] = radius * (float)vxSin(turn);
  inputs->centre[1] = 0;
  inputs->centre[2] = radius * (float)vxCos(turn);
}

void setCentredBox(CameraInputs* inputs, float x, float y, float z) {
  const float half[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) {
    inputs->boxLow[k] = -half[k];
    inputs->boxHigh[k] = half[k];
  }
}
