// Renders fields with the 32-bit plug-ins through the test host, as the
// reference the native frei0r adapters are checked against. One job a line
// on standard input:
//
//   PLUGIN WIDTH HEIGHT INDEX COUNT FLAGS V0 V1 V2 V3 OUT IN0 [IN1]
//
// V0..V3 are the parameter values in tag order; pictures are files of raw
// 32-bit words in the plug-ins' pixel layout, row by row. Exits non-zero
// with a message naming the job when anything fails.
#include <stdio.h>

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "tests/plugintest.h"
#include "tests/testhost.h"

namespace {

bool readPicture(const std::string& path, int width, int height, TestPicture& picture) {
  std::ifstream in(path, std::ios::binary);
  picture = TestPicture::filled(width, height, 0);
  in.read(reinterpret_cast<char*>(picture.pixels.data()),
          (std::streamsize)(picture.pixels.size() * sizeof(uint32_t)));
  return (bool)in;
}

void setValues(const OpTag* list, const int32_t values[4]) {
  for (unsigned n = 0; n < 4; ++n) {
    VxAddress address;
    if (!Plugin::find(list, OPE4 + n, &address)) continue;
    if (*reinterpret_cast<uint16_t*>(address) == DescriptorRange)
      reinterpret_cast<RangeDescriptor*>(address)->value = values[n];
    else
      reinterpret_cast<OptionDescriptor*>(address)->value = values[n];
  }
}

bool runJob(const std::string& line, std::map<std::string, std::unique_ptr<Plugin>>& plugins) {
  std::istringstream job(line);
  std::string name, out, in[2];
  int width, height;
  uint32_t index, count, flags;
  int32_t values[4];
  job >> name >> width >> height >> index >> count >> flags >> values[0] >> values[1] >>
      values[2] >> values[3] >> out >> in[0];
  if (!job) return false;
  job >> in[1];

  auto& plugin = plugins[name];
  if (!plugin) plugin = std::make_unique<Plugin>(pluginPath(name));
  const OpTag* list = plugin->getOperatorInfo();
  if (!list) return false;
  setValues(list, values);

  TestHost host;
  for (int stream = 0; stream < 2 && !in[stream].empty(); ++stream) {
    TestPicture picture;
    if (!readPicture(in[stream], width, height, picture)) return false;
    host.setStream(stream, picture, 1);
  }
  OpRequest request = renderRequest(index, count, flags);
  if (plugin->operatorAction(&request) != 0 || !host.delivered || host.outstanding() != 0)
    return false;
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(host.output.pixels.data()),
             (std::streamsize)(host.output.pixels.size() * sizeof(uint32_t)));
  return (bool)file;
}

}  // namespace

int main() {
  std::map<std::string, std::unique_ptr<Plugin>> plugins;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    if (!runJob(line, plugins)) {
      fprintf(stderr, "frei0r_reference: job failed: %s\n", line.c_str());
      return 1;
    }
  }
  return 0;
}
