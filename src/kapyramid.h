// tx_pyramid's scene builder, apart from its descriptors and entry points so
// that tests can build its scene as the frame does.
#pragma once

#include "shapes/hinge.h"
#include "shapes/plane.h"
#include "shapes/shapeframe.h"
#include "shapes/taper.h"

// Four faces, one per strip, each the whole height of the picture.
class PyramidBuilder : public ShapeBuilder {
 public:
  void shapeCamera(const TransitionFrame& frame, const ShapeParameters& parameters,
                   const CornerPath& path, CameraInputs* inputs) override {
    pose = leaningStrips(frame, parameters, path, 1);
    stripCamera(frame, HingesUpright, path, inputs);
  }

  void addSurfaces(const TransitionFrame& frame, Scene* scene) override {
    double halfHeight = pose.halfHeight;
    for (int i = 0; i < HingedStripCount; ++i) {
      PlaneSurface& face = faces[i];
      fillStripFace(&face, frame, HingesUpright, i, -halfHeight, halfHeight);
      domains[i].surface = &face;
      domains[i].taper = pose.taper;
      face.domain = &domains[i];
      // The strip leans back about its bottom edge.
      leaningStripPlacement(&face.placement, i, pose.fold, pose.lean, -halfHeight,
                            pose.spinAngle);
      addSurface(scene, &face);
    }
  }

  PlaneSurface faces[HingedStripCount];
  TopTaperDomain domains[HingedStripCount];
  LeaningStrips pose;
};
