// The adapters in the real programs: melt lists them, renders transitions
// with them, and the middle frame matches vxhost's render of the same point;
// ffmpeg's frei0r filter runs the single-clip ripple.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Exit status of timeout(1) when the time ran out.
constexpr int TimedOut = 124;

// A command's standard output. Every command runs under a time limit
// (seconds), so a stuck program fails the test instead of hanging it.
std::string run(const std::string& command, const std::string& plugins = VX_FREI0R_DIR,
                int seconds = 60, int* status = nullptr) {
  std::string full = "FREI0R_PATH=" + plugins + " timeout " + std::to_string(seconds) + " " +
                     command + " </dev/null";
  FILE* pipe = popen(full.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int result = pipe ? pclose(pipe) : -1;
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  else EXPECT_EQ(result, 0) << command;
  return out;
}

// A melt render. On a loaded machine melt at times never starts its
// consumer and waits for it forever, having written nothing; such a run is
// stopped after a while and made again.
void runMelt(const std::string& arguments) {
  int status = TimedOut;
  for (int attempt = 0; attempt < 3 && status == TimedOut; ++attempt)
    run("melt -silent " + arguments + " 2>/dev/null", VX_FREI0R_DIR, 30, &status);
  EXPECT_EQ(status, 0) << "melt " << arguments;
}

// One folder for every file the tests make, removed when they end.
class Folder : public ::testing::Environment {
 public:
  void SetUp() override {
    char name[] = "/tmp/vxeditors-XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  void TearDown() override {
    if (path != "/tmp") system(("rm -rf " + path).c_str());
  }
  std::string path;
};
Folder* const folderEnvironment =
    static_cast<Folder*>(::testing::AddGlobalTestEnvironment(new Folder));

std::string folder() { return folderEnvironment->path; }

// Clips of 25 frames of 160x120 in 4:4:4: a moving test picture and still
// colour bars.
constexpr int Frames = 25, Middle = 12;
std::string clip(const std::string& source) {
  std::string path = folder() + "/" + source + ".y4m";
  std::ifstream exists(path);
  if (!exists)
    run("ffmpeg -v error -y -f lavfi -i " + source + "=size=160x120:rate=25 -frames " +
        std::to_string(Frames) + " -pix_fmt yuv444p -strict -1 " + path);
  return path;
}

// The Y' plane of picture n of a 4:4:4 YUV4MPEG2 file.
std::vector<uint8_t> lumaOf(const std::string& path, int n, int* width = nullptr) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t end = data.find('\n');
  int w = 0, h = 0;
  sscanf(data.c_str() + data.find(" W") + 2, "%d", &w);
  sscanf(data.c_str() + data.find(" H") + 2, "%d", &h);
  if (width) *width = w;
  size_t at = end + 1;
  for (int k = 0; k <= n && at < data.size(); ++k) {
    at = data.find('\n', at) + 1;   // past "FRAME..."
    if (k < n) at += (size_t)3 * w * h;
  }
  if (w <= 0 || h <= 0 || at + (size_t)w * h > data.size()) return {};
  return std::vector<uint8_t>(data.begin() + at, data.begin() + at + (size_t)w * h);
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum == 0 ? INFINITY : 10 * log10(255.0 * 255.0 * a.size() / sum);
}

const char* const Transitions[] = {"tx_saucer", "tx_cube", "tx_sphere", "tx_ellipsoid", "tx_cone",
                                   "tx_diamond", "tx_cylinder", "tx_spherex4", "tx_pyramid",
                                   "tx_recttube", "tx_ripple2", "tx_drop2"};
const char* const Filters[] = {"fx_ripple1", "fx_drop1"};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Installed under a prefix, the adapters are where frei0r hosts look and
// melt lists each; each has its Kdenlive description with its parameters
// and progress animated over the composition.
TEST(Install, MeltListsTheInstalledAdaptersAndKdenliveHasTheirDescriptions) {
  std::string prefix = folder() + "/prefix";
  run("cmake --install " VX_MAIN_BINARY_DIR " --prefix " + prefix + " >/dev/null");
  std::string plugins = prefix + "/lib/frei0r-1";
  std::string transitions = run("melt -query transitions 2>/dev/null", plugins);
  std::string filters = run("melt -query filters 2>/dev/null", plugins);
  for (const char* name : Transitions)
    EXPECT_NE(transitions.find(std::string("frei0r.vxfx_") + name), std::string::npos) << name;
  for (const char* name : Filters)
    EXPECT_NE(filters.find(std::string("frei0r.vxfx_") + name), std::string::npos) << name;

  const struct {
    const char* name;
    const char* kind;
    std::vector<const char*> parameters;
  } descriptions[] = {
      {"tx_cube", "transition", {"direction", "spin", "quality"}},
      {"tx_spherex4", "transition", {"spin", "quality"}},
      {"tx_ripple2", "transition", {"direction", "speed", "waveSize", "waveHeight"}},
      {"fx_drop1", "effect", {"waveSize", "waveHeight"}},
  };
  for (const auto& d : descriptions) {
    std::string xml = readFile(prefix + "/share/kdenlive/" + d.kind + "s/vxfx_" + d.name + ".xml");
    EXPECT_NE(xml.find("<" + std::string(d.kind) + " tag=\"frei0r.vxfx_" + d.name + "\""),
              std::string::npos) << d.name;
    EXPECT_NE(xml.find("name=\"progress\" default=\"0=0;-1=1\""), std::string::npos) << d.name;
    for (const char* p : d.parameters)
      EXPECT_NE(xml.find("name=\"" + std::string(p) + "\""), std::string::npos) << d.name << " " << p;
  }
  for (const char* name : Transitions)
    EXPECT_FALSE(readFile(prefix + "/share/kdenlive/transitions/vxfx_" + std::string(name) + ".xml").empty()) << name;
  for (const char* name : Filters)
    EXPECT_FALSE(readFile(prefix + "/share/kdenlive/effects/vxfx_" + std::string(name) + ".xml").empty()) << name;
}

// melt's own colour conversion (RGBA to 4:4:4 and back) stands between the
// two renders; the fields themselves are the same.
constexpr double MinimumPsnr = 35;   // dB, Y'

class MeltTransition : public ::testing::TestWithParam<const char*> {};

TEST_P(MeltTransition, MiddleFrameMatchesVxhost) {
  std::string effect = GetParam(), from = clip("testsrc"), to = clip("smptebars");
  std::string melted = folder() + "/melt-" + effect + ".y4m";
  std::string hosted = folder() + "/vxhost-" + effect + ".y4m";
  // A mix as long as the clips: progress runs 0 to 1 over frames 0 to 24,
  // so the middle frame is at 0.5, which is vxhost's field 12 of 25.
  // No audio; frames rendered in the consumer's own thread.
  runMelt(from + " " + to + " -mix " + std::to_string(Frames) + " -mixer frei0r.vxfx_" + effect +
          " 'progress=0=0;-1=1' -consumer avformat:" + melted +
          " pix_fmt=yuv444p strict=-1 an=1 real_time=0");
  run(VX_VXHOST " render " + effect + " --from " + from + " --to " + to +
      " --layout progressive --count " + std::to_string(Frames) + " --index " +
      std::to_string(Middle) + " --quiet -o " + hosted);
  std::vector<uint8_t> melt = lumaOf(melted, Middle), vxhost = lumaOf(hosted, 0);
  ASSERT_FALSE(melt.empty());
  EXPECT_GT(psnr(melt, vxhost), MinimumPsnr);
  // The effect is there: the frame is neither clip alone.
  EXPECT_LT(psnr(melt, lumaOf(from, Middle)), MinimumPsnr);
  EXPECT_LT(psnr(melt, lumaOf(to, Middle)), MinimumPsnr);
}

INSTANTIATE_TEST_SUITE_P(Effects, MeltTransition, ::testing::Values("tx_cube", "tx_ripple2"),
                         [](const auto& info) { return std::string(info.param); });

// ffmpeg gives the filter a fixed progress; the bars are still, so every
// frame matches vxhost's render at that point.
TEST(Ffmpeg, RunsTheRippleFilter) {
  std::string bars = clip("smptebars");
  std::string filtered = folder() + "/ffmpeg-ripple.y4m", hosted = folder() + "/vxhost-ripple.y4m";
  run("ffmpeg -v error -y -i " + bars +
      " -vf frei0r=filter_name=vxfx_fx_ripple1:filter_params=0.5 -frames 3 -pix_fmt yuv444p "
      "-strict -1 " + filtered);
  run(VX_VXHOST " render fx_ripple1 --from " + bars + " --layout progressive --count " +
      std::to_string(Frames) + " --index " + std::to_string(Middle) + " --quiet -o " + hosted);
  std::vector<uint8_t> vxhost = lumaOf(hosted, 0);
  for (int n = 0; n < 3; ++n) {
    std::vector<uint8_t> frame = lumaOf(filtered, n);
    ASSERT_FALSE(frame.empty()) << n;
    EXPECT_GT(psnr(frame, vxhost), MinimumPsnr) << n;
    EXPECT_LT(psnr(frame, lumaOf(bars, 0)), MinimumPsnr) << n;
  }
}

}  // namespace
