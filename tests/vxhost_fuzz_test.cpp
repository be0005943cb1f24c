// A seeded run of damaged plug-ins through vxhost render: copies of the real
// plug-ins whose module images have bits flipped in the header, the
// relocation and symbol tables, the string table or anywhere (code and data
// too, where the damage shows only when the module runs). Whatever a damaged
// module does in its worker, vxhost must end with its output written or
// with one line on standard error, and leave nothing else on disk. Bounded
// in count and in time.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "host/vxhost/commands.h"
#include "tests/imagedamage.h"

namespace {

constexpr int CasesPerPlugin = 10;
constexpr uint32_t Seed = 20261213;
// No new case starts after this long, whatever is left.
constexpr auto TimeBudget = std::chrono::seconds(90);

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* e = readdir(dir))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Where the module image lies inside the plug-in file.
size_t imageOffset(const std::vector<uint8_t>& library, const std::vector<uint8_t>& image) {
  auto at = std::search(library.begin(), library.end(), image.begin(), image.end());
  return at == library.end() ? std::string::npos : (size_t)(at - library.begin());
}

TEST(VxhostFuzz, DamagedPluginsFailInOneLineAndLeaveNothing) {
  std::vector<std::string> names = vxtest::moduleImageNames();
  if (names.empty()) GTEST_SKIP() << "no module image is built";
  char pattern[] = "/tmp/vxhost-fuzz-XXXXXX";
  std::string folder = mkdtemp(pattern);
  std::mt19937 random(Seed);
  std::map<std::string, int> outcomes;   // rendered, or the message's first words
  auto start = std::chrono::steady_clock::now();
  int cases = 0;
  for (const std::string& name : names) {
    std::vector<uint8_t> image = vxtest::readBytes(vxtest::moduleImagePath(name));
    std::vector<uint8_t> library = vxtest::readBytes(std::string(VX_PLUGIN_DIR) + "/" + name + ".so");
    size_t offset = imageOffset(library, image);
    ASSERT_NE(offset, std::string::npos) << name;
    for (int i = 0; i < CasesPerPlugin && std::chrono::steady_clock::now() - start < TimeBudget; ++i) {
      vxtest::ImagePart part = vxtest::DamagedParts[i % 5];
      std::vector<uint8_t> damaged = vxtest::damageImage(image, part, random, false);
      std::vector<uint8_t> copy = library;
      std::copy(damaged.begin(), damaged.end(), copy.begin() + offset);
      std::ofstream(folder + "/" + name + ".so", std::ios::binary)
          .write(reinterpret_cast<const char*>(copy.data()), copy.size());

      std::vector<std::string> args = {"render", name, "--plugin-path", folder, "--from", "builtin:bars",
                                       "--size", "32x16", "--frames", "2", "--field-timeout", "2",
                                       "-o", folder + "/out.y4m"};
      if (name.compare(0, 3, "tx_") == 0) args.insert(args.end(), {"--to", "builtin:checker"});
      std::ostringstream out, err;
      vxhost::Console console{out, err, false};
      int status = vxhost::runCommandLine(args, console);
      std::string what = name + " " + vxtest::partName(part) + " case " + std::to_string(i) + ": " + err.str();
      if (status == 0) {
        EXPECT_EQ(err.str(), "") << what;
        std::vector<std::string> expected = {"out.y4m", name + ".so"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesIn(folder), expected) << what;
        unlink((folder + "/out.y4m").c_str());
        ++outcomes["rendered"];
      } else {
        EXPECT_EQ(status, 1) << what;
        EXPECT_EQ(err.str().rfind("vxhost: ", 0), 0u) << what;
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << what;
        EXPECT_EQ(filesIn(folder), (std::vector<std::string>{name + ".so"})) << what;
        std::string message = err.str().substr(8);
        ++outcomes[message.find("damaged") != std::string::npos  ? "damaged while loading"
                   : message.find("crashed") != std::string::npos ? "crashed rendering"
                   : message.find("stalled") != std::string::npos ? "stalled rendering"
                                                                   : "refused"];
      }
      unlink((folder + "/" + name + ".so").c_str());
      ++cases;
      if (HasFailure()) break;
    }
  }
  rmdir(folder.c_str());
  for (const auto& entry : outcomes) printf("%-24s %d\n", entry.first.c_str(), entry.second);
  printf("%d cases\n", cases);
  // Some damage is survivable, much is not.
  EXPECT_GT(outcomes["rendered"], 0);
  EXPECT_LT(outcomes["rendered"], cases);
}

}  // namespace
