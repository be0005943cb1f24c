/*
 * Formats a probed plug-in in several ways: the one-line summary and the "unusable" line that list
 * prints, and info's text form, whose raw mode adds the tags and each parameter's descriptor
 * fields. describeJson emits the same fields as a single JSON line, and jsonString quotes text for
 * it.
 */
#include "host/vxhost/describe.h"

#include <stdio.h>

#include "host/vxhost/params.h"

namespace vxhost {

namespace {

std::string hex(uintptr_t value) {
  char text[24];
  // The value is cast to unsigned long long to match %llX on any pointer width. 24 bytes hold
  // "0x", 16 digits and the terminator. For example, 255 gives "0xFF".
  snprintf(text, sizeof text, "0x%llX", (unsigned long long)value);
  return text;
}

// Tags whose values are addresses in the module; the rest are numbers.
bool holdsAddress(uint32_t tag) {
  // A tag counts as an address only when its upper 24 bits equal OpTagBase and its low byte is 3,
  // 4 through 12, or 16. For example, OpTagBase+5 counts and OpTagBase+13 does not.
  unsigned n = tag & 0xFF;
  return (tag & 0xFFFFFF00u) == OpTagBase && (n == 3 || n == 16 || (n >= 4 && n <= 12));
}

const char* descriptorName(const ParameterInfo& p) {
  if (!p.isOptions()) return "range";
  return p.style == OptionsAreDirections ? "options (direction codes)" : "options (texts)";
}

// Space-separated values, in hex or decimal.
std::string list(const std::vector<uint32_t>& values, bool inHex) {
  std::string text;
  for (uint32_t v : values) text += (text.empty() ? "" : " ") + (inHex ? hex(v) : std::to_string(v));
  return text;
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += (char)c;
    else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else out += (char)c;
  }
  return out + "\"";
}

void describeBriefly(const Plugin& plugin, std::ostream& out) {
  out << plugin.name() << "  " << kindName(plugin.kind()) << "  ";
  std::string params;
  for (const ParameterInfo& p : plugin.parameters())
    params += (params.empty() ? "" : ", ") + p.name + " " + allowedValues(p) + " (default " +
              std::to_string(p.defaultValue) + ")";
  out << (params.empty() ? "no parameters" : params) << "\n";
}

void describeUnusable(const std::string& file, const Status& why, std::ostream& out) {
  // The failed probe gave no plug-in name, so the line is named after the file.
  out << pluginStem(file) << "  unusable  " << why.message() << "\n";
}

void describeText(const Plugin& plugin, bool raw, std::ostream& out) {
  out << plugin.name() << ": " << kindName(plugin.kind()) << " (" << plugin.path() << ")\n";
  out << "  version: " << plugin.version() << "\n";
  if (raw) {
    out << "  tags:";
    for (const TagValue& t : plugin.tags())
      out << " " << tagName(t.tag) << "=" << (holdsAddress(t.tag) ? hex(t.value) : std::to_string(t.value));
    out << "\n";
  }
  out << "  parameters:" << (plugin.parameters().empty() ? " none\n" : "\n");
  for (const ParameterInfo& p : plugin.parameters()) {
    out << "    " << p.name << ": " << valueNames(p) << "; default " << valueName(p, p.defaultValue) << "\n";
    std::string about = parameterAbout(p);
    if (!about.empty()) out << "      " << about << "\n";
    if (raw) {
      out << "      OPE" << p.tagNumber << ": " << descriptorName(p) << ", label " << hex(p.label);
      // Direction codes are listed in decimal and text options in hex.
      if (p.isOptions()) out << ", options " << list(p.options, p.style != OptionsAreDirections);
      else out << ", second text " << hex(p.secondText) << ", range " << p.minimum << ".." << p.maximum;
      out << ", default " << p.defaultValue << "\n";
    }
  }
  // The --raw hint appears only when raw output is off.
  out << "  set with --set NAME=VALUE" << (raw ? "" : "; --raw shows the operator description's tags") << "\n";
}

void describeJson(const Plugin& plugin, std::ostream& out) {
  out << "{\"name\":" << jsonString(plugin.name()) << ",\"path\":" << jsonString(plugin.path())
      << ",\"kind\":\"" << kindName(plugin.kind()) << "\",\"version\":" << jsonString(plugin.version())
      << ",\"tags\":[";
  bool first = true;
  for (const TagValue& t : plugin.tags()) {
    // Values stay plain numbers, and "address" carries what the text form shows by printing in
    // hex.
    out << (first ? "" : ",") << "{\"tag\":" << jsonString(tagName(t.tag)) << ",\"value\":" << t.value
        << ",\"address\":" << (holdsAddress(t.tag) ? "true" : "false") << "}";
    first = false;
  }
  out << "],\"parameters\":[";
  first = true;
  for (const ParameterInfo& p : plugin.parameters()) {
    out << (first ? "" : ",") << "{\"name\":" << jsonString(p.name) << ",\"tag\":\"OPE" << p.tagNumber
        << "\",\"descriptorKind\":" << p.descriptorKind << ",\"label\":" << p.label;
    // Like the text form, this writes either the option list or the second text and range, never
    // both.
    if (p.isOptions()) {
      out << ",\"style\":" << p.style << ",\"options\":[";
      for (size_t i = 0; i < p.options.size(); ++i) out << (i ? "," : "") << p.options[i];
      out << "]";
    } else {
      out << ",\"secondText\":" << p.secondText << ",\"minimum\":" << p.minimum
          << ",\"maximum\":" << p.maximum;
    }
    out << ",\"default\":" << p.defaultValue << "}";
    first = false;
  }
  out << "]}\n";
}

}  // namespace vxhost
