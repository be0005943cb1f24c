/*
 * Maps descriptor labels to parameter names, formats tags and kinds for display, and finds plug-in
 * files. A name on the command line reaches a file through findPlugin: a path is used as given,
 * else NAME plus PluginSuffix is looked for in each folder of the PluginPath in order. When
 * nothing matches, scanPlugins lists what the folders hold, one file per name, for the usage
 * message. defaultPluginPath builds those folders from where the running program lies.
 */
#include "host/vxhost/plugin.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <map>

namespace vxhost {

namespace {

// The parameters of each plug-in, by descriptor label: a module's labels are
// consecutive text numbers in tag order, and no two modules share one.
struct LabelNames {
  unsigned firstLabel;
  // Unused slots after the last name are null, which ends the search in parameterNameForLabel.
  const char* names[4];
};
const LabelNames ParameterLabels[] = {
    {0x6D, {"direction", "spin", "quality"}},   // tx_saucer
    {0x13, {"direction", "spin", "quality"}},   // tx_cube
    {0x75, {"direction", "spin", "quality"}},   // tx_sphere
    {0x3D, {"direction", "spin", "quality"}},   // tx_ellipsoid
    {0x0B, {"direction", "spin", "quality"}},   // tx_cone
    {0x23, {"direction", "spin", "quality"}},   // tx_diamond
    {0x1B, {"direction", "spin", "quality"}},   // tx_cylinder
    {0x7D, {"spin", "quality"}},                // tx_spherex4
    {0x45, {"direction", "spin", "quality"}},   // tx_pyramid
    {0x4D, {"direction", "spin", "quality"}},   // tx_recttube
    {0x55, {"direction", "speed", "waveSize", "waveHeight"}},   // fx_ripple1
    {0x61, {"direction", "speed", "waveSize", "waveHeight"}},   // tx_ripple2
    {0x2B, {"waveSize", "waveHeight"}},         // fx_drop1
    {0x34, {"waveSize", "waveHeight"}},         // tx_drop2
};

std::string hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%X", value);
  return text;
}

bool hasPluginSuffix(const std::string& file) {
  // The sizeof counts the terminator, so n is 3 for ".so".
  size_t n = sizeof PluginSuffix - 1;
  // The strict size check keeps a bare ".so" from counting as a plug-in with an empty name.
  return file.size() > n && file.compare(file.size() - n, n, PluginSuffix) == 0;
}

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string parameterNameForLabel(unsigned label) {
  for (const LabelNames& entry : ParameterLabels)
    for (unsigned i = 0; i < 4 && entry.names[i]; ++i)
      if (entry.firstLabel + i == label) return entry.names[i];
  return std::string();
}

std::string tagName(uint32_t tag) {
  // A tag whose top 24 bits equal OpTagBase prints as OPE and its low byte, so OpTagBase plus 5
  // gives "OPE5"; other tags print in hex.
  if ((tag & 0xFFFFFF00u) == OpTagBase) return "OPE" + std::to_string(tag & 0xFF);
  return hex(tag);
}

const char* kindName(OperatorKind kind) {
  return kind == OperatorKind::Effect ? "effect" : "transition";
}

std::string pluginStem(const std::string& path) {
  size_t slash = path.find_last_of(PathSeparators);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // "/x/tx_cube.so" gives "tx_cube"; a name without the suffix comes back whole.
  return hasPluginSuffix(base) ? base.substr(0, base.size() - (sizeof PluginSuffix - 1)) : base;
}

const ParameterInfo* Plugin::findParameter(const std::string& name) const {
  for (const ParameterInfo& p : parameters_)
    if (p.name == name) return &p;
  return nullptr;
}

#if defined(_WIN32)
// The plugins folder beside vxhost.exe, as the package lays them out.
PluginPath defaultPluginPath() { return PluginPath{{vxhostProgramFolder() + "\\plugins"}}; }
#else
// Found from where the program is, so that no tree's path is written into
// it: lib/vxfx beside an installed bin/vxhost, plugins/ beside the build's
// host/vxhost. Folders that exist are given by their real names.
PluginPath defaultPluginPath() {
  char self[4096];
  // readlink writes no terminator, so one byte is kept free and the length n builds the string.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program = n > 0 ? std::string(self, (size_t)n) : std::string("./vxhost");
  // With no slash, rfind gives npos and npos plus one is zero, so the folder is empty and relative
  // candidates resolve against the current folder.
  std::string folder = program.substr(0, program.rfind('/') + 1);
  PluginPath path;
  for (const char* relative : {"../lib/vxfx", "../plugins"}) {
    std::string candidate = folder + relative;
    if (char* real = realpath(candidate.c_str(), nullptr)) {
      path.folders.push_back(real);
      free(real);
    }
  }
  // Neither candidate exists: one folder is still given, so lookups and messages name a place.
  if (path.folders.empty()) path.folders.push_back(folder + "../lib/vxfx");
  return path;
}
#endif

Status findPlugin(const PluginPath& path, const std::string& name, std::string& file) {
  if (name.find_first_of(PathSeparators) != std::string::npos) {
    // Only a regular file counts; a folder or a missing path with a separator is a failure rather
    // than a usage error.
    if (!isFile(name)) return Status::failure("no plug-in file " + name);
    file = name;
    return Status();
  }
  for (const std::string& folder : path.folders) {
    std::string candidate = folder + "/" + name + PluginSuffix;
    if (isFile(candidate)) {
      file = candidate;
      return Status();
    }
  }
  std::vector<std::string> known = scanPlugins(path);
  std::string list;
  for (const std::string& k : known) list += (list.empty() ? "" : " ") + pluginStem(k);
  return Status::usage("unknown plug-in '" + name + "'" +
                       (list.empty() ? "; no plug-ins are built yet (see --plugin-path)"
                                     : "; known: " + list));
}

std::vector<std::string> scanPlugins(const PluginPath& path) {
  std::map<std::string, std::string> byName;
  for (const std::string& folder : path.folders) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    while (dirent* entry = readdir(dir)) {
      std::string file = entry->d_name;
      // isFile follows links and drops folders and other entries that merely end in the suffix.
      if (hasPluginSuffix(file) && isFile(folder + "/" + file))
        byName.emplace(pluginStem(file), folder + "/" + file);
    }
    closedir(dir);
  }
  std::vector<std::string> files;
  // The map orders the result by plug-in name, not by folder or directory order.
  for (auto& entry : byName) files.push_back(entry.second);
  return files;
}

}  // namespace vxhost
