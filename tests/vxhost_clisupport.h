// The command line run in-process, and the files around it, for the tests
// of what users meet: exit statuses, messages and outputs.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/vxhost/commands.h"
#include "tests/vxhost_testsupport.h"

namespace vxtest {

struct Outcome {
  int status;
  std::string out, err;
};

inline Outcome vxhostRun(std::vector<std::string> arguments) {
  std::ostringstream out, err;
  vxhost::Console console{out, err, false};
  int status = vxhost::runCommandLine(arguments, console);
  return {status, out.str(), err.str()};
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.' || strlen(e->d_name) > 2) names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A one-line message that starts with "vxhost: ".
inline void expectOneLine(const Outcome& run) {
  EXPECT_EQ(run.err.rfind("vxhost: ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A fresh folder under /tmp, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/vxhost-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() {
    for (const std::string& name : filesIn(path)) unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

}  // namespace vxtest
