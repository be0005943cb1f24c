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

// How an editor shows each parameter of the adapters (their own and the
// effects'), by name. frei0r carries every one as a double; options are
// spread evenly over 0..1, a range from 0 is the value over its maximum.
struct ParameterText {
  const char* name;
  const char* label;
  const char* explanation;   // of the frei0r value
  const char* options;       // labels separated by commas, or null for a range
  double maximum;            // a range's largest shown value (its least is 0)
};

// The entry for name, or null.
const ParameterText* findParameter(const char* name);
