/*
 * Holds the text an editor shows for the plug-ins: one entry per effect with its label, a sentence
 * and up to four parameter names in tag order, and one entry per parameter name with its label,
 * explanation and either option labels or a range maximum. The adapter looks up its effect by name
 * once, then looks up each frei0r parameter's explanation by that parameter's name. Both lookups
 * compare whole strings and return null when nothing matches.
 */
#include "frei0r/effects.h"

#include <string.h>

// A null slot gives no name; the adapter then calls a parameter with that tag "value".
#define SHAPE_PARAMETERS {"direction", "spin", "quality", nullptr}
#define RIPPLE_PARAMETERS {"direction", "speed", "waveSize", "waveHeight"}
#define DROP_PARAMETERS {"waveSize", "waveHeight", nullptr, nullptr}

// The all-null last entry is what ends findEffect's scan, so every effect must come before it.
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
  // The loop stops at the first null name, not at the array's end.
  for (const EffectText* e = Effects; e->name; ++e)
    if (strcmp(e->name, name) == 0) return e;
  return nullptr;
}

// Names here must match those the adapter asks for: progress, fieldOrder, frames and the effects'
// own names. An unknown index reaches findParameter as the empty name, finds nothing, and gets an
// empty explanation. If a descriptor has four options, as the direction labels list, the share 1/3
// becomes lround(1/3 · 3) = 1, the second label.
const ParameterText Parameters[] = {
    {"progress", "Progress", "Point of the effect, 0 at its start to 1 at its end; animate it",
     nullptr, 1},
    {"direction", "Direction", "Direction: 0 up right, 1/3 down right, 2/3 down left, 1 up left",
     "Up right,Down right,Down left,Up left", 0},
    {"spin", "Spin", "Whole turns over the transition, 0 to 10 (the value times 10)", nullptr, 10},
    {"quality", "Quality", "Quality: 0 fast (half-size picture), 0.5 medium, 1 best",
     "Fast,Medium,Best", 0},
    {"speed", "Speed", "Wave periods passing a point over the effect: 0 is 2, 1 is 10",
     "2,3,4,5,6,7,8,9,10", 0},
    {"waveSize", "Wave size", "Wave size: 0 small, 0.5 medium, 1 large", "Small,Medium,Large", 0},
    {"waveHeight", "Wave height", "Wave height: 0 low, 0.5 medium, 1 high", "Low,Medium,High", 0},
    {"fieldOrder", "Fields",
     "Fields: 0 progressive, 0.5 interlaced top field first, 1 bottom field first",
     "Progressive,Top field first,Bottom field first", 0},
    {"frames", "Length in frames",
     "Frames the effect lasts, for interlaced material; 0 takes the progress step between frames",
     nullptr, 0},
};

const ParameterText* findParameter(const char* name) {
  // The table's size is known, so no terminator is needed; with duplicate names the first entry
  // wins.
  for (const ParameterText& p : Parameters)
    if (strcmp(p.name, name) == 0) return &p;
  return nullptr;
}
