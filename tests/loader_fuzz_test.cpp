// A seeded run of damaged copies of the real module images through the
// loader: truncated anywhere, or with bits flipped in the header, the
// relocation and symbol tables or the string table. None may crash or trip
// a sanitizer (the sanitizer build runs this too), and an image the loader
// refuses leaves no region allocated. Bounded in count.
#include <gtest/gtest.h>

#include <map>

#include "shell/loader.h"
#include "shell/platform.h"
#include "tests/imagedamage.h"

// The platform's regions are counted by wrapping its allocation calls at
// link time (-Wl,--wrap, with the 32-bit mangled names).
static_assert(sizeof(size_t) == 4, "the wrapped names are those of the 32-bit build");
namespace {
int liveRegions = 0;
}
extern "C" {
void* __real__Z16platformAllocatej10Protection(size_t size, Protection protection);
void __real__Z15platformReleasePvj(void* region, size_t size);
void* __wrap__Z16platformAllocatej10Protection(size_t size, Protection protection) {
  void* region = __real__Z16platformAllocatej10Protection(size, protection);
  liveRegions += region != nullptr;
  return region;
}
void __wrap__Z15platformReleasePvj(void* region, size_t size) {
  liveRegions -= region != nullptr;
  __real__Z15platformReleasePvj(region, size);
}
}

namespace {

constexpr int CasesPerPart = 150;   // for each image
constexpr uint32_t Seed = 20261212;

TEST(LoaderFuzzTest, DamagedModuleImagesLoadOrAreRefusedCleanly) {
  std::vector<std::string> names = vxtest::moduleImageNames();
  if (names.empty()) GTEST_SKIP() << "no module image is built";
  std::mt19937 random(Seed);
  std::map<std::string, std::map<LoadResult, int>> outcomes;   // by part
  for (const std::string& name : names) {
    std::vector<uint8_t> sound = vxtest::readBytes(vxtest::moduleImagePath(name));
    LoadedModule module = {};
    ASSERT_EQ(LoadModule(sound.data(), sound.size(), &module), LoadResult::Loaded) << name;
    unloadModule(&module);
    for (vxtest::ImagePart part : vxtest::DamagedParts)
      for (int i = 0; i < CasesPerPart; ++i) {
        // Its own buffer, exactly as long, so reading past it is a finding.
        std::vector<uint8_t> image = vxtest::damageImage(sound, part, random);
        LoadedModule m = {};
        LoadResult result = LoadModule(image.data(), image.size(), &m);
        ++outcomes[vxtest::partName(part)][result];
        if (result == LoadResult::Loaded) {
          EXPECT_EQ(liveRegions, 2);
          unloadModule(&m);
        } else {
          EXPECT_EQ(m.textRegion, nullptr);
          EXPECT_EQ(m.dataRegion, nullptr);
        }
        ASSERT_EQ(liveRegions, 0) << name << ": " << vxtest::partName(part) << " case " << i;
      }
  }
  // The run reaches the loader's checks: truncated images and damaged
  // headers are mostly refused, damaged relocations sometimes.
  for (const char* part : {"whole image", "header", "relocations"}) {
    int loaded = outcomes[part][LoadResult::Loaded], all = 0;
    for (auto& entry : outcomes[part]) all += entry.second;
    EXPECT_LT(loaded, all) << part;
    printf("%-12s %d of %d loaded\n", part, loaded, all);
  }
  EXPECT_GT(outcomes["whole image"][LoadResult::Truncated], 0);
  EXPECT_GT(outcomes["relocations"][LoadResult::BadRelocation], 0);
}

}  // namespace
