/*
 * Turns command-line parameter settings into checked values and names values for messages and
 * listings. parseSettings splits each "name=value", looks the name up with Plugin::findParameter
 * and hands the text to parseParameterValue. That function takes a direction word first, then a
 * decimal integer checked against the option count or the descriptor's range. The descriptor
 * itself decides what is allowed; the Meanings table, keyed by parameter name, only adds option
 * names and a line of help.
 */
#include "host/vxhost/params.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>

namespace vxhost {

namespace {

// Option positions of the direction codes 2, 4, 6 and 8, as shown and as
// also taken without the hyphen.
const char* const DirectionWords[] = {"up-right", "down-right", "down-left", "up-left"};

bool isDirectionWord(const std::string& text, int32_t i) {
  // The left comparison runs before erase, so "up-right" is matched as given first and then as
  // "upright".
  std::string word = DirectionWords[i];
  return text == word || text == word.erase(word.find('-'), 1);
}

// What the values of the parameters mean, by parameter name: the name of
// each option of an option list, and a line on what the parameter does.
struct Meaning {
  // Matched against ParameterInfo::name; a name not listed gets no option names and no help line.
  const char* parameter;
  const char* options[3];   // empty for a range or the direction
  const char* about;
};
const Meaning Meanings[] = {
    {"direction", {}, "where the solid flies off to, or which way the waves travel"},
    {"spin", {}, "whole turns of the solid over the transition"},
    {"quality", {"fast", "finer", "best"},
     "fast maps a half-size picture; finer the whole picture, sampled every other texel; best every texel"},
    {"speed", {}, "wave periods that pass a point over the whole effect"},
    {"waveSize", {"small", "medium", "large"}, "each step doubles the size of the waves (or rings)"},
    {"waveHeight", {"low", "medium", "high"}, "each step doubles the height of the waves"},
};

const Meaning* meaningOf(const ParameterInfo& p) {
  for (const Meaning& m : Meanings)
    if (p.name == m.parameter) return &m;
  return nullptr;
}

bool parseInteger(const std::string& text, int32_t& value) {
  // The empty check is needed because strtol would accept "" as 0 with end already at the
  // terminator; eleven characters fit "-2147483648".
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  errno = 0;
  long v = strtol(text.c_str(), &end, 10);
  // The bounds check matters where long is 64 bits, such as "9999999999", which strtol reads
  // without setting errno.
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  value = (int32_t)v;
  return true;
}

bool isDirection(const ParameterInfo& p) { return p.isOptions() && p.style == OptionsAreDirections; }

}  // namespace

std::string allowedValues(const ParameterInfo& p) {
  if (!p.isOptions()) return std::to_string(p.minimum) + ".." + std::to_string(p.maximum);
  if (p.options.empty()) return "nothing (the option list is empty)";
  // Options are always numbered from zero, so three options read "0..2".
  std::string text = "0.." + std::to_string(p.options.size() - 1);
  if (isDirection(p)) {
    text += " or";
    // Only as many words as there are options: three direction options give "0..2 or up-right
    // down-right down-left".
    for (size_t i = 0; i < p.options.size() && i < 4; ++i) text += std::string(" ") + DirectionWords[i];
  }
  return text;
}

std::string valueName(const ParameterInfo& p, int32_t value) {
  const Meaning* m = meaningOf(p);
  // Direction values 0 to 3 come back as bare words, such as 2 as "down-left", without the number.
  if (isDirection(p) && value >= 0 && value < 4) return DirectionWords[value];
  // The null check skips entries such as direction whose options array is empty.
  if (p.isOptions() && m && value >= 0 && value < 3 && m->options[value])
    return std::to_string(value) + " (" + m->options[value] + ")";
  return std::to_string(value);
}

std::string valueNames(const ParameterInfo& p) {
  if (!p.isOptions() || p.options.empty()) return allowedValues(p);
  std::string text;
  for (size_t i = 0; i < p.options.size(); ++i) text += (i ? ", " : "") + valueName(p, (int32_t)i);
  return text;
}

std::string parameterAbout(const ParameterInfo& p) {
  const Meaning* m = meaningOf(p);
  return m ? m->about : "";
}

Status parseParameterValue(const ParameterInfo& p, const std::string& text, int32_t& value) {
  if (isDirection(p)) {
    for (int32_t i = 0; i < 4; ++i)
      if (isDirectionWord(text, i) && (size_t)i < p.options.size()) {
        value = i;
        return Status();
      }
  }
  int32_t v;
  // Options accept only 0 to size-1, whatever minimum and maximum hold; ranges accept both ends
  // inclusive.
  bool inRange = parseInteger(text, v) &&
                 (p.isOptions() ? v >= 0 && (size_t)v < p.options.size()
                                : v >= p.minimum && v <= p.maximum);
  if (!inRange)
    return Status::usage(p.name + "=" + text + " is not allowed; " + p.name + " takes " +
                         allowedValues(p));
  value = v;
  return Status();
}

Status parseSettings(const Plugin& plugin, const std::vector<std::string>& settings,
                     std::vector<ParameterValue>& values) {
  values.clear();
  for (const std::string& setting : settings) {
    size_t equals = setting.find('=');
    // A leading '=' such as "=5" has no name; "spin=" gets past here and fails in the value parse.
    if (equals == std::string::npos || equals == 0)
      return Status::usage("--set takes name=value, not '" + setting + "'");
    std::string name = setting.substr(0, equals);
    const ParameterInfo* p = plugin.findParameter(name);
    if (!p) {
      std::string known;
      for (const ParameterInfo& q : plugin.parameters()) known += (known.empty() ? "" : ", ") + q.name;
      return Status::usage(plugin.name() + " has no parameter '" + name + "'; its parameters are " +
                           (known.empty() ? "none" : known));
    }
    int32_t value;
    VX_TRY(parseParameterValue(*p, setting.substr(equals + 1), value));
    // findParameter returns a pointer into parameters(), so the difference is the parameter's
    // index; a name set twice adds two entries in command-line order.
    values.push_back({(size_t)(p - plugin.parameters().data()), value});
  }
  return Status();
}

}  // namespace vxhost
