// The vxhost command line: list, info, render, demo and bench. main() only
// hands over its arguments and streams; everything else is here, so tests
// run commands in-process and read what they print.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/vxhost/options.h"

namespace vxhost {

struct Console {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;   // progress bars only on a terminal
};

// One command. All of them stand in one table (commands.cpp), which drives
// dispatch, help, each command's --help and the messages about options a
// command does not take.
struct Command {
  const char* name;
  const char* usage;     // its synopsis and what it does, as help shows it
  const char* options;   // the options it takes, space-separated
  Status (*run)(const Options& options, Console& console);
};

// Runs one command line (without the program name); returns the exit status.
// Failures print one line, "vxhost: ...", on err.
int runCommandLine(const std::vector<std::string>& arguments, Console& console);

}  // namespace vxhost
