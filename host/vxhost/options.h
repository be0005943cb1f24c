// Command-line options of every vxhost command, parsed into one record.
#pragma once

#include <string>
#include <vector>

#include "host/vxhost/clips.h"
#include "host/vxhost/plugin.h"
#include "host/vxhost/render.h"

namespace vxhost {

struct Options {
  std::string command;
  std::vector<std::string> positional;
  PluginPath pluginPath = defaultPluginPath();
  bool quiet = false;
  bool help = false;
  std::string ffmpeg = "ffmpeg";
  ClipSettings clip;
  WorkerLimits workers{defaultJobs()};
  bool sizeGiven = false, rateGiven = false;
  // info
  bool json = false;
  bool raw = false;   // info: the operator description as the plug-in gives it
  // render and join
  std::string from, to, output;
  std::vector<std::string> settings;
  RenderRequest request;
  std::string chroma;
  std::string container;      // --format
  std::string audio;          // --audio keep|mix|none; empty: the kind's default
  std::string duration;       // --duration, as given
  std::string overlap;        // join: --overlap 1s|N
  bool parityGiven = false;
  // bench
  long fields = 10;
  long runs = 5;
  std::string quality;
};

struct Command;

// Parses the arguments after the command name; unknown options and options
// the command does not take are usage errors.
Status parseOptions(const Command& command, const std::vector<std::string>& arguments,
                    Options& options);

}  // namespace vxhost
