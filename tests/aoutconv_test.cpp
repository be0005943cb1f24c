// The image converter run on small objects assembled by the build: it turns
// a sound one into an image the loader takes, and refuses each object with
// something it has no rule for, naming it, with no image left behind.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/loader.h"

namespace {

struct Conversion {
  int status;
  std::string messages;
};

// Runs the converter on fixture NAME.o into image.
Conversion convert(const std::string& name, const std::string& image) {
  std::string command = std::string(VX_AOUTCONV) + " " + VX_AOUTCONV_FIXTURES + "/" + name +
                        ".o " + image + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Conversion run = {-1, ""};
  if (!pipe) return run;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) run.messages += buffer;
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string imagePath(const std::string& name) {
  return std::string(VX_TEST_BINARY_DIR) + "/aoutconv_" + name + ".aout";
}

TEST(AoutconvTest, ASoundObjectBecomesAnImageTheLoaderTakes) {
  std::string image = imagePath("sound");
  Conversion run = convert("sound", image);
  ASSERT_EQ(run.status, 0) << run.messages;
  EXPECT_EQ(run.messages, "");
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadedModule module = {};
  EXPECT_EQ(LoadModule(bytes.data(), bytes.size(), &module), LoadResult::Loaded);
  unloadModule(&module);
  remove(image.c_str());
}

TEST(AoutconvTest, WhatHasNoRuleIsRefusedByName) {
  struct Case {
    const char* fixture;
    const char* message;
  } cases[] = {
      {"othersection", "section with no rule: .extra\n"},
      {"othertype", "relocation type 20 has no rule, against _GetOperatorInfo\n"},
      {"unbound", "undefined symbol no service binds: _notAService\n"},
      {"addend", "an external reference with an addend has no rule: _malloc+4\n"},
      {"calladdend", "an external reference with an addend has no rule: _sin+2\n"},
  };
  for (const Case& c : cases) {
    std::string image = imagePath(c.fixture);
    remove(image.c_str());
    Conversion run = convert(c.fixture, image);
    EXPECT_EQ(run.status, 1) << c.fixture;
    std::string expected = std::string("aoutconv: ") + VX_AOUTCONV_FIXTURES + "/" + c.fixture +
                           ".o: " + c.message;
    EXPECT_EQ(run.messages, expected);
    EXPECT_NE(access(image.c_str(), F_OK), 0) << c.fixture;
    EXPECT_NE(access((image + ".tmp").c_str(), F_OK), 0) << c.fixture;
  }
}

}  // namespace
