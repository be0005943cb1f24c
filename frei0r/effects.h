// What the editors show of each effect beyond its descriptors: its label,
// a sentence on what it does, and its parameters' names in tag order (the
// descriptors carry only the host's text numbers).
#pragma once

struct EffectText {
  const char* name;          // the plug-in's name: tx_cube, fx_ripple1...
  const char* label;         // as an editor lists it
  const char* explanation;
  const char* parameters[4]; // in tag order, null after the last
};

// The entry for name, or null.
const EffectText* findEffect(const char* name);

// Every effect, for tools that describe them all; ends with a null name.
extern const EffectText Effects[];

// How the editors' 0..1 value of a parameter reads, by parameter name.
const char* parameterExplanation(const char* name);
