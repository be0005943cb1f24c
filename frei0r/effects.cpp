#include "frei0r/effects.h"

#include <string.h>

#define SHAPE_PARAMETERS {"direction", "spin", "quality", nullptr}
#define RIPPLE_PARAMETERS {"direction", "speed", "waveSize", "waveHeight"}
#define DROP_PARAMETERS {"waveSize", "waveHeight", nullptr, nullptr}

const EffectText Effects[] = {
    {"tx_saucer", "Saucer", "The outgoing picture folds into a turning saucer that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_cube", "Cube", "The outgoing picture folds into a turning cube that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_sphere", "Sphere", "The outgoing picture wraps a turning sphere that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_ellipsoid", "Ellipsoid", "The outgoing picture wraps a turning ellipsoid that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_cone", "Cone", "The outgoing picture wraps a turning cone that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_diamond", "Diamond", "The outgoing picture folds into a turning diamond that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_cylinder", "Cylinder", "The outgoing picture wraps a turning cylinder that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_spherex4", "Four spheres", "The outgoing picture's quarters wrap four turning spheres that drift apart", {"spin", "quality", nullptr, nullptr}},
    {"tx_pyramid", "Pyramid", "The outgoing picture folds into a turning pyramid that flies off to a corner", SHAPE_PARAMETERS},
    {"tx_recttube", "Rectangular tube", "The outgoing picture folds into a turning rectangular tube that flies off to a corner", SHAPE_PARAMETERS},
    {"fx_ripple1", "Ripple", "The clip seen through rippling water", RIPPLE_PARAMETERS},
    {"tx_ripple2", "Ripple transition", "The outgoing clip ripples over into the incoming one", RIPPLE_PARAMETERS},
    {"fx_drop1", "Drop", "The clip seen through water into which a drop falls", DROP_PARAMETERS},
    {"tx_drop2", "Drop transition", "A drop falls and the incoming clip spreads with its ring wave", DROP_PARAMETERS},
    {nullptr, nullptr, nullptr, {nullptr, nullptr, nullptr, nullptr}},
};

const EffectText* findEffect(const char* name) {
  for (const EffectText* e = Effects; e->name; ++e)
    if (strcmp(e->name, name) == 0) return e;
  return nullptr;
}

const char* parameterExplanation(const char* name) {
  static const struct {
    const char* name;
    const char* text;
  } texts[] = {
      {"direction", "Direction: 0 up right, 1/3 down right, 2/3 down left, 1 up left"},
      {"spin", "Whole turns over the transition, 0 to 10"},
      {"quality", "Quality: 0 fast (half-size picture), 0.5 medium, 1 best"},
      {"speed", "Wave periods passing a point over the effect, 2 to 10"},
      {"waveSize", "Wave size: 0 small, 0.5 medium, 1 large"},
      {"waveHeight", "Wave height: 0 low, 0.5 medium, 1 high"},
  };
  for (const auto& t : texts)
    if (strcmp(t.name, name) == 0) return t.text;
  return "";
}
