// tx_recttube's scene builder, apart from its descriptors and entry points so
// that tests can build its scene as the frame does.
#pragma once

#include "shapes/curves.h"
#include "shapes/hinge.h"
#include "shapes/plane.h"
#include "shapes/shapeframe.h"

// Four faces, strip 0 the bottom quarter of the picture, untrimmed.
class RectTubeBuilder : public ShapeBuilder {
 public:
  void shapeCamera(const TransitionFrame& frame, const ShapeParameters& parameters,
                   const CornerPath& path, CameraInputs* inputs) override {
    fold = stripFold(frame);
    // The roll keeps its sense whatever the direction; the turn follows it.
    roll = turnSoFarDouble(frame.progress, parameters.spin);
    turn = path.spinSign * MaxTurn * frame.ramp;
    stripCamera(frame, HingesLevel, path, inputs);
  }

  void addSurfaces(const TransitionFrame& frame, Scene* scene) override {
    double halfLength = 2.0f * frame.viewWidth / frame.viewHeight;
    for (int i = 0; i < HingedStripCount; ++i) {
      PlaneSurface& face = faces[i];
      fillStripFace(&face, frame, HingesLevel, i, -halfLength, halfLength);
      domains[i].surface = &face;
      face.domain = &domains[i];
      rollingStripPlacement(&face.placement, i, fold, roll, turn);
      addSurface(scene, &face);
    }
  }

  static constexpr float MaxTurn = (float)(Pi / 12);   // the upright turn at ramp 1

  PlaneSurface faces[HingedStripCount];
  RectangleDomain domains[HingedStripCount];
  float fold, roll, turn;   // radians
};
