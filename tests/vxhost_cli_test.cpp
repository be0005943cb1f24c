// The command line as users meet it: exit statuses, one-line messages,
// and outputs that appear whole or not at all.
#include <dirent.h>
#include <elf.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/vxhost/commands.h"
#include "host/vxhost/ffmpeg.h"
#include "tests/vxhost_clisupport.h"

using namespace vxhost;
using namespace vxtest;

namespace {

// Each test gets a fresh temporary folder holding a three-frame 8x6 top-field-first 4:2:0 clip.
// TearDown unlinks the folder's entries and removes the folder, so a test that makes a subfolder
// empties and removes it itself.
class VxhostCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxhost-cli-XXXXXX";
    // mkdtemp replaces the X's in pattern in place; the result is copied into folder before
    // pattern goes out of scope.
    folder = mkdtemp(pattern);
    clip = folder + "/clip.y4m";
    writeFile(clip, vxtest::y4mBytes(vxtest::format(8, 6, "420jpeg", Interlace::TopFirst), 3));
  }
  void TearDown() override {
    for (const std::string& name : filesIn(folder)) unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
  }
  std::vector<std::string> render(std::vector<std::string> extra) {
    // The arguments common to rendering the fake effect from the fake plug-in folder; each caller
    // appends its own.
    std::vector<std::string> args = {"render", "fake_effect", "--plugin-path", vxtest::fakeFolder()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::string folder, clip;
};

// --help answers before anything is checked, even what the command needs.
TEST_F(VxhostCli, EveryCommandHasHelp) {
  for (const char* command : {"list", "info", "render", "join", "demo", "bench"}) {
    Outcome run = vxhostRun({command, "--help"});
    EXPECT_EQ(run.status, ExitOk) << command << ": " << run.err;
    // Each command's help begins with "vxhost COMMAND ".
    EXPECT_EQ(run.out.find(std::string("vxhost ") + command + " "), 0u) << run.out;
  }
}

// help is every command's --help, in one text, and help COMMAND the one.
TEST_F(VxhostCli, HelpHoldsEveryCommandsOwnHelp) {
  Outcome all = vxhostRun({"help"});
  ASSERT_EQ(all.status, ExitOk);
  for (const char* command : {"list", "info", "render", "join", "demo", "bench"}) {
    Outcome own = vxhostRun({command, "--help"});
    // The combined help must contain each command's own text, and help COMMAND must equal it
    // exactly.
    EXPECT_NE(all.out.find(own.out), std::string::npos) << command;
    EXPECT_EQ(vxhostRun({"help", command}).out, own.out) << command;
  }
}

// Each case is wrong in one respect only and gives the part of the message it must produce.
TEST_F(VxhostCli, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list", "--fast"}, "vxhost list does not take --fast"},
      {{"render", "--bogus"}, "unknown option --bogus"},
      {{"info"}, "vxhost info needs a plug-in name"},
      {{"info", "tx_cube", "tx_cone"}, "vxhost info takes one plug-in name, not 'tx_cone' as well"},
      {render({"-o", "x.y4m"}), "vxhost render needs --from CLIP"},
      {render({"--from", "builtin:bars"}), "vxhost render needs -o OUTPUT"},
      {{"render", "nope", "--plugin-path", vxtest::fakeFolder(), "--from", "builtin:bars", "-o", "x.y4m"},
       "unknown plug-in 'nope'; known: fake_effect fake_transition"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--set", "spin=11"}), "spin=11 is not allowed"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--set", "speed=3"}), "fake_effect has no parameter 'speed'"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--layout", "diagonal"}), "--layout takes"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--count", "4"}), "--count and --index go together"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--count", "4", "--index", "4"}), "--index must be"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--size", "64"}), "--size takes"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--size", "40000x8"}), "--size takes"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--frames", "0"}), "--frames takes"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--lines", "405"}), "--lines takes 525 or 625"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--rate", "25fps"}), "--rate takes"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--chroma", "411"}), "--chroma takes"},
      {render({"--from", "builtin:plasma", "-o", "x.y4m"}), "unknown built-in clip 'builtin:plasma'"},
      {render({"--from", "builtin:color=16,300,128", "-o", "x.y4m"}), "builtin:color takes Y,Cb,Cr"},
      {render({"--from", "builtin:bars", "--to", "builtin:bars", "-o", "x.y4m"}), "fake_effect is an effect"},
      {render({"--from", "builtin:bars", "-o", "x.png"}), "holds one picture"},
      {render({"--from", "builtin:bars", "-o", "/tmp"}), "the output /tmp is a folder"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--size", "32767x32767"}), "as 8192x8192 in all"},
      // Options that would be ignored, or that contradict each other.
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--parity", "lower"}), "--parity is for --layout fields"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--frames", "4", "--count", "4", "--index", "1"}),
       "--count sets the effect's length"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--frames", "4", "--duration", "1"}),
       "--frames and --duration both set the length"},
      {render({"--from", clip, "-o", "x.y4m", "--size", "64x48"}), "--size is for built-in clips"},
      {render({"--from", clip, "-o", "x.y4m", "--rate", "30"}), "--rate is for built-in clips and stills"},
      {render({"--from", clip, "-o", "x.y4m", "--ignore-damage"}), "--ignore-damage is for files ffmpeg decodes"},
      {render({"--from", clip, "-o", "x.y4m", "--audio", "mix"}), "--audio mix crossfades two clips"},
      {render({"--from", clip, "-o", "x.y4m", "--audio", "loud"}), "--audio takes keep, mix or none"},
      {render({"--from", clip, "-o", "x.y4m", "--duration", "-1s"}), "--duration takes seconds"},
      {render({"--from", clip, "-o", "x.y4m", "--format", "../mp4"}), "--format takes a format name"},
      {{"join", "fake_transition", "--from", clip, "--to", clip, "-o", "x.y4m"}, "vxhost join needs --overlap"},
      {{"join", "fake_effect", "--plugin-path", vxtest::fakeFolder(), "--from", clip, "--to", clip, "--overlap",
        "1", "-o", "x.y4m"},
       "vxhost join needs a transition"},
      {{"join", "fake_transition", "--plugin-path", vxtest::fakeFolder(), "--from", clip, "--to", clip,
        "--overlap", "1.5", "-o", "x.y4m"},
       "--overlap takes frames (25) or seconds (1s, 1.5s)"},
      {{"join", "fake_transition", "--from", clip, "--to", clip, "--overlap", "1", "--frames", "3", "-o", "x.y4m"},
       "vxhost join does not take --frames"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--jobs", "0"}), "--jobs takes a whole number from 1 to 256"},
      {render({"--from", "builtin:bars", "-o", "x.y4m", "--field-timeout", "soon"}), "--field-timeout takes"},
      {{"list", "--jobs", "2"}, "vxhost list does not take --jobs"},
  };
  // Every case must exit with ExitUsage, name the fault on standard error, and keep that report to
  // one line.
  for (const Case& c : cases) {
    Outcome run = vxhostRun(c.arguments);
    EXPECT_EQ(run.status, ExitUsage) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    expectOneLine(run);
  }
}

// Each case gets past argument checking and fails while running: a missing, truncated or short
// input, no ffmpeg, a plug-in that returns an error, or a folder that does not exist. Afterwards
// the folder must hold exactly the two inputs, so no partial or temporary output survives.
TEST_F(VxhostCli, FailuresExitWithOneAndLeaveNoOutput) {
  std::string truncated = folder + "/truncated.y4m", out = folder + "/out.y4m";
  std::string bytes = readFile(clip);
  // Ten bytes cut from the end leave the last frame, frame 2, short.
  writeFile(truncated, bytes.substr(0, bytes.size() - 10));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {render({"--from", folder + "/missing.y4m", "-o", out}), "missing.y4m: cannot open: No such file"},
      {render({"--from", truncated, "-o", out}), "truncated.y4m: frame 2 is truncated"},
      {render({"--from", clip, "--frames", "4", "-o", out}), "clip.y4m has only 3 frames"},
      {render({"--from", folder + "/clip.mp4", "-o", out, "--ffmpeg", "/nonexistent/ffmpeg"}), "cannot open"},
      {render({"--from", clip, "-o", folder + "/out.mp4", "--ffmpeg", "/nonexistent/ffmpeg"}),
       "writing " + folder + "/out.mp4, which is not a .y4m file, needs ffmpeg, and '/nonexistent/ffmpeg' is not installed"},
      {render({"--from", clip, "-o", out, "--set", "param1=4"}), "fake_effect failed at field 0 of 6: it returned -1"},
      {render({"--from", clip, "-o", folder + "/nofolder/out.y4m"}), "cannot write beside"},
  };
  for (const Case& c : cases) {
    Outcome run = vxhostRun(c.arguments);
    EXPECT_EQ(run.status, ExitFailure) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    expectOneLine(run);
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"clip.y4m", "truncated.y4m"})) << c.message;
  }
}

TEST_F(VxhostCli, OtherFormatsNeedFfmpeg) {
  // The content is never decoded: the given ffmpeg path does not exist.
  writeFile(folder + "/clip.mp4", "not really a video");
  Outcome run = vxhostRun(render({"--from", folder + "/clip.mp4", "-o", folder + "/o.y4m", "--ffmpeg", "/nonexistent/ffmpeg"}));
  EXPECT_EQ(run.status, ExitFailure);
  EXPECT_NE(run.err.find("which is not a YUV4MPEG2 file, needs ffmpeg"), std::string::npos) << run.err;
  expectOneLine(run);
}

TEST_F(VxhostCli, AFailedRenderLeavesAnExistingOutputAlone) {
  std::string out = folder + "/out.y4m";
  writeFile(out, "precious");
  // With param1=1 the fake effect gives an image back twice; the existing output must keep its
  // content and no other file may appear.
  Outcome run = vxhostRun(render({"--from", clip, "-o", out, "--set", "param1=1"}));
  EXPECT_EQ(run.status, ExitFailure);
  EXPECT_NE(run.err.find("gave back an image twice"), std::string::npos);
  EXPECT_EQ(readFile(out), "precious");
  EXPECT_EQ(filesIn(folder).size(), 2u);
}

TEST_F(VxhostCli, RefusesToWriteOverAnInput) {
  std::string link = folder + "/other-name.y4m";
  // A hard link gives the clip a second name; the output must be refused under that name too, not
  // only when the path text matches.
  ASSERT_EQ(::link(clip.c_str(), link.c_str()), 0);
  std::string before = readFile(clip);
  for (const std::string& out : {clip, link}) {
    Outcome run = vxhostRun(render({"--from", clip, "-o", out}));
    EXPECT_EQ(run.status, ExitUsage);
    EXPECT_NE(run.err.find("refusing to write"), std::string::npos);
  }
  EXPECT_EQ(readFile(clip), before);
}

TEST_F(VxhostCli, RendersAFileWhole) {
  std::string out = folder + "/out.y4m";
  // The direction parameter given by its name instead of a number.
  Outcome run = vxhostRun(render({"--from", clip, "-o", out, "--set", "direction=upleft"}));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "wrote " + out + ": 3 pictures\n");
  std::string bytes = readFile(out);
  EXPECT_EQ(bytes.substr(0, bytes.find('\n')), "YUV4MPEG2 W8 H6 F25:1 It A0:0 C420jpeg");
  // The same frame count, size and chroma layout give a file of the input's size.
  EXPECT_EQ(bytes.size(), readFile(clip).size());
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"clip.y4m", "out.y4m"}));

  // Built-in clips take the file clip's size, and --chroma the output's layout.
  Outcome transition = vxhostRun({"render", "fake_transition", "--plugin-path", vxtest::fakeFolder(), "--from",
                              clip, "--to", "builtin:checker", "--chroma", "444", "-o", out});
  ASSERT_EQ(transition.status, ExitOk) << transition.err;
  bytes = readFile(out);
  // The built-in clip takes the file clip's 8x6, and --chroma 444 sets the output header's C tag.
  EXPECT_EQ(bytes.substr(0, bytes.find('\n')), "YUV4MPEG2 W8 H6 F25:1 It A0:0 C444");
}

// The whole edit: the first clip's frames untouched until the overlap, the
// transition's (the fake shows its second clip, marked), then the rest of
// the second clip untouched.
TEST_F(VxhostCli, JoinPassesBothClipsThroughAroundTheTransition) {
  VideoFormat f = vxtest::format(8, 6, "444");
  std::string a = folder + "/a.y4m", b = folder + "/b.y4m", out = folder + "/joined.y4m";
  writeFile(a, vxtest::y4mBytes(f, 5));
  writeFile(b, vxtest::y4mBytes(f, 4));   // the same pictures: frame n is pattern n
  Outcome run = vxhostRun({"join", "fake_transition", "--plugin-path", vxtest::fakeFolder(), "--from", a, "--to",
                           b, "--overlap", "2", "-o", out});
  ASSERT_EQ(run.status, ExitOk) << run.err;
  // Five frames and four frames with two overlapping give 5 + 4 - 2 = 7.
  EXPECT_EQ(run.out, "wrote " + out + ": 7 pictures\n");
  std::vector<Picture> frames;
  ASSERT_TRUE(readAll(readFile(out), frames).ok());
  ASSERT_EQ(frames.size(), 7u);
  // Frames 0 to 2 are a's first three, frames 3 and 4 the transition showing b's frames 0 and 1,
  // frames 5 and 6 b's frames 2 and 3.
  const int expected[7] = {0, 1, 2, 0, 1, 2, 3};   // the pattern each frame shows
  for (int n = 0; n < 7; ++n) {
    Picture pattern = vxtest::patternFrame(8, 6, expected[n]);
    bool transition = n == 3 || n == 4;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        bool marked = transition && x == 0 && y < 2;   // the fake's record in each field
        if (!marked) ASSERT_EQ(frames[n].row(y)[x], pattern.row(y)[x]) << n << " " << x << "," << y;
        else EXPECT_EQ(pixelY(frames[n].row(y)[x]), (unsigned)(n - 3)) << n;   // the transition's index
      }
  }
}

// A one-frame YUV4MPEG2 file is a still: held as long as the effect lasts,
// one second unless --frames or --duration says otherwise.
TEST_F(VxhostCli, AOneFrameClipIsAStill) {
  std::string still = folder + "/still.y4m", out = folder + "/held.y4m";
  // One frame of 444, used as both clips of the transition.
  writeFile(still, vxtest::y4mBytes(vxtest::format(8, 6, "444"), 1));
  struct Case {
    std::vector<std::string> length;
    const char* wrote;
  } cases[] = {
      {{}, ": 25 pictures\n"},
      {{"--frames", "50"}, ": 50 pictures\n"},
      {{"--duration", "2s", "--rate", "10"}, ": 20 pictures\n"},
  };
  // The default is one second at 25 pictures a second; 2s at --rate 10 gives 2 x 10 = 20.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", "fake_transition", "--plugin-path", vxtest::fakeFolder(), "--from",
                                     still, "--to", still, "-o", out};
    args.insert(args.end(), c.length.begin(), c.length.end());
    Outcome run = vxhostRun(args);
    ASSERT_EQ(run.status, ExitOk) << run.err;
    EXPECT_EQ(run.out, "wrote " + out + c.wrote);
  }
}

// A header without a C tag is 4:2:0, as ffmpeg and the format's other
// writers mean it.
TEST_F(VxhostCli, AHeaderWithoutChromaIs420) {
  std::string bytes = readFile(clip);   // 8x6, C420jpeg
  // " C420jpeg" is 9 characters; removing it leaves a header with no chroma tag, and the render
  // must equal the tagged clip's byte for byte.
  size_t tag = bytes.find(" C420jpeg");
  ASSERT_NE(tag, std::string::npos);
  std::string plain = folder + "/plain.y4m", out = folder + "/out.y4m", tagged = folder + "/tagged.y4m";
  writeFile(plain, bytes.substr(0, tag) + bytes.substr(tag + 9));
  Outcome run = vxhostRun(render({"--from", plain, "-o", out}));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  ASSERT_EQ(vxhostRun(render({"--from", clip, "-o", tagged})).status, ExitOk);
  EXPECT_EQ(readFile(out), readFile(tagged));
}

// A symbolic link stays a link, and the file it names is replaced.
TEST_F(VxhostCli, WritesThroughASymbolicLink) {
  std::string target = folder + "/target.y4m", link = folder + "/link.y4m";
  writeFile(target, "old");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Outcome run = vxhostRun(render({"--from", clip, "-o", link}));
  ASSERT_EQ(run.status, ExitOk) << run.err;
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  // lstat sees the link itself, which must still be a link; the target receives the whole render.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(target).size(), readFile(clip).size());
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"clip.y4m", "link.y4m", "target.y4m"}));
}

// Special files are written in place, and a full device is a failure.
TEST_F(VxhostCli, WritesSpecialFilesDirectly) {
  // /dev/null takes every write; /dev/full fails writes with no space left, which must be a
  // failure named in one line.
  Outcome null = vxhostRun(render({"--from", clip, "-o", "/dev/null"}));
  EXPECT_EQ(null.status, ExitOk) << null.err;
  Outcome full = vxhostRun(render({"--from", clip, "-o", "/dev/full"}));
  EXPECT_EQ(full.status, ExitFailure);
  EXPECT_NE(full.err.find("/dev/full: cannot write: No space left on device"), std::string::npos) << full.err;
  expectOneLine(full);
}

TEST_F(VxhostCli, ListAndInfo) {
  Outcome list = vxhostRun({"list", "--plugin-path", vxtest::fakeFolder()});
  ASSERT_EQ(list.status, ExitOk);
  // One line for each plug-in: name, kind, and each parameter with its range, named values and
  // default.
  EXPECT_NE(list.out.find("fake_effect  effect  param1 0..13 (default 0), direction 0..3 or up-right down-right "
                          "down-left up-left (default 0), spin 0..10 (default 2)\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("fake_transition  transition  "), std::string::npos);

  Outcome json = vxhostRun({"info", "fake_transition", "--json", "--plugin-path", vxtest::fakeFolder()});
  ASSERT_EQ(json.status, ExitOk);
  // The JSON object starts with the name and carries each tag pair and parameter descriptor as
  // objects.
  EXPECT_EQ(json.out.find("{\"name\":\"fake_transition\","), 0u);
  for (const char* part :
       {"\"kind\":\"transition\"", "\"version\":\"fake plug-in 1\"", "{\"tag\":\"OPE13\",\"value\":2,\"address\":false}",
        "{\"name\":\"spin\",\"tag\":\"OPE6\",\"descriptorKind\":2,\"label\":12,\"secondText\":14,\"minimum\":0,"
        "\"maximum\":10,\"default\":2}",
        "{\"name\":\"direction\",\"tag\":\"OPE5\",\"descriptorKind\":0,\"label\":85,\"style\":1,\"options\":[2,4,6,8],"
        "\"default\":0}"})
    EXPECT_NE(json.out.find(part), std::string::npos) << part;

  // For people: values by name, what a parameter does, and the tags only on request.
  Outcome text = vxhostRun({"info", "fake_effect", "--plugin-path", vxtest::fakeFolder()});
  ASSERT_EQ(text.status, ExitOk);
  for (const char* part : {"    direction: up-right, down-right, down-left, up-left; default up-right\n",
                           "    spin: 0..10; default 2\n      whole turns of the solid over the transition\n"})
    EXPECT_NE(text.out.find(part), std::string::npos) << text.out;
  // The plain text shows no tag names; --raw adds the tag list and a line for each descriptor.
  EXPECT_EQ(text.out.find("OPE"), std::string::npos) << text.out;
  Outcome raw = vxhostRun({"info", "fake_effect", "--raw", "--plugin-path", vxtest::fakeFolder()});
  ASSERT_EQ(raw.status, ExitOk);
  for (const char* part : {"  tags: OPE0=0 OPE1=1 ", "      OPE6: range, label 0xC, second text 0xE, range 0..10, default 2\n"})
    EXPECT_NE(raw.out.find(part), std::string::npos) << raw.out;

  // The temporary folder holds only the clip, so no plug-in is found there.
  Outcome empty = vxhostRun({"list", "--plugin-path", folder});
  EXPECT_EQ(empty.status, ExitOk);
  EXPECT_EQ(empty.out, "no plug-ins in " + folder + "\n");
}

// A copy of a real plug-in, damaged as a bad copy or disk leaves one:
// truncated inside its program headers' reach, or with the top bit of the
// first dynamic relocation's address flipped.
std::string damagedCopy(const std::string& folder, const std::string& name, bool truncate) {
  // The damage is made on a copy of a real 32-bit plug-in, read whole into memory.
  std::string bytes = readFile(VX_PLUGIN_DIR "/tx_cube.so");
  if (truncate) {
    // Cut to 4000 bytes.
    bytes.resize(4000);
  } else {
    Elf32_Ehdr header;
    memcpy(&header, bytes.data(), sizeof header);
    // Section headers are read from e_shoff; only the first SHT_REL section is touched.
    for (int i = 0; i < header.e_shnum; ++i) {
      Elf32_Shdr section;
      memcpy(&section, bytes.data() + header.e_shoff + i * sizeof section, sizeof section);
      if (section.sh_type != SHT_REL) continue;
      // Flipping this bit adds or removes 2^31 from that relocation's address.
      bytes[section.sh_offset + 3] ^= 0x80;   // r_offset of the first relocation, top byte
      break;
    }
  }
  std::string path = folder + "/" + name + ".so";
  writeFile(path, bytes);
  return path;
}

TEST_F(VxhostCli, DamagedPluginFilesAreUnusableAndTheRestWork) {
  // Skipped where tx_cube has not been built.
  if (access(VX_PLUGIN_DIR "/tx_cube.so", R_OK) != 0) GTEST_SKIP() << "tx_cube is not built";
  std::string plugins = folder + "/plugins";
  mkdir(plugins.c_str(), 0777);
  std::string truncated = damagedCopy(plugins, "truncated", true);
  std::string flipped = damagedCopy(plugins, "flipped", false);
  // A working plug-in beside the two damaged ones, so the listing must keep going past them.
  writeFile(plugins + "/fake_effect.so", readFile(vxtest::fakeEffectPath()));

  Outcome list = vxhostRun({"list", "--plugin-path", plugins});
  EXPECT_EQ(list.status, ExitOk);
  EXPECT_EQ(list.err, "");
  EXPECT_NE(list.out.find("fake_effect  effect  param1"), std::string::npos) << list.out;
  // list still exits with ExitOk and an empty standard error, reporting each damaged file as
  // unusable with the signal its loading raised.
  EXPECT_NE(list.out.find("flipped  unusable  " + flipped + ": damaged (SIGSEGV while loading)\n"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("truncated  unusable  " + truncated + ": damaged (SIGBUS while loading)\n"),
            std::string::npos)
      << list.out;

  for (std::string name : {"truncated", "flipped"}) {
    Outcome info = vxhostRun({"info", name, "--plugin-path", plugins});
    EXPECT_EQ(info.status, ExitFailure);
    expectOneLine(info);
    EXPECT_NE(info.err.find("damaged (SIG"), std::string::npos) << info.err;
    Outcome render = vxhostRun({"render", name, "--plugin-path", plugins, "--from", "builtin:bars", "--to",
                                "builtin:bars", "-o", folder + "/out.y4m"});
    EXPECT_EQ(render.status, ExitFailure);
    // render reports the same one line info gave.
    EXPECT_EQ(render.err, info.err);
  }
  Outcome bench = vxhostRun({"bench", "--plugin-path", plugins, "--size", "16x8", "--fields", "2", "--runs", "1"});
  EXPECT_EQ(bench.status, ExitOk);
  EXPECT_NE(bench.out.find("\ntruncated        unusable   " + truncated + ": damaged (SIGBUS while loading)\n"),
            std::string::npos)
      << bench.out;
  // TearDown does not go into subfolders, so the plugins folder is emptied and removed here.
  for (const std::string& name : filesIn(plugins)) unlink((plugins + "/" + name).c_str());
  rmdir(plugins.c_str());
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"clip.y4m"}));
}

TEST_F(VxhostCli, DemoWritesAReelOfEveryPlugin) {
  // With no ffmpeg at the given path, demo writes only the YUV4MPEG2 reel and says so.
  Outcome run = vxhostRun({"demo", "-o", folder + "/reel", "--plugin-path", vxtest::fakeFolder(), "--size", "16x8",
                           "--rate", "5", "--ffmpeg", "/nonexistent/ffmpeg"});
  ASSERT_EQ(run.status, ExitOk) << run.err;
  EXPECT_NE(run.out.find("2 plug-ins, 5 frames each (fake_effect fake_transition)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ffmpeg is not installed"), std::string::npos);
  std::string reel = readFile(folder + "/reel/demo.y4m");
  std::string header = "YUV4MPEG2 W16 H8 F5:1 It A0:0 C420mpeg2\n";
  EXPECT_EQ(reel.substr(0, header.size()), header);
  // Two plug-ins of 5 frames are 10 frames, each a 6-byte frame header plus 16x8 luma and two
  // quarter-size chroma planes: 16 x 8 x 3 / 2 = 192 bytes.
  EXPECT_EQ(reel.size(), header.size() + 10 * (6 + 16 * 8 * 3 / 2));
  EXPECT_EQ(filesIn(folder + "/reel"), (std::vector<std::string>{"demo.y4m"}));
  unlink((folder + "/reel/demo.y4m").c_str());
  rmdir((folder + "/reel").c_str());
}

TEST_F(VxhostCli, BenchTimesEachPlugin) {
  Outcome run = vxhostRun({"bench", "--plugin-path", vxtest::fakeFolder(), "--size", "16x8", "--fields", "2",
                           "--runs", "1", "--quality", "1", "--jobs", "2"});
  ASSERT_EQ(run.status, ExitOk) << run.err;
  // A 16x8 picture gives fields of 16x4, two fields to the frame.
  EXPECT_EQ(run.out.find("fields of 16x4, 2 fields a run, 1 run in a row, 2 workers, quality 1\n"), 0u) << run.out;
  EXPECT_NE(run.out.find("\nfake_effect "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nfake_transition "), std::string::npos) << run.out;

  Outcome unknown = vxhostRun({"bench", "nope", "--plugin-path", vxtest::fakeFolder()});
  // An unknown plug-in name for bench is a usage error.
  EXPECT_EQ(unknown.status, ExitUsage);
  expectOneLine(unknown);
}

// Other formats through ffmpeg, where it is installed.
TEST_F(VxhostCli, OtherFormatsGoThroughFfmpeg) {
  std::string found;
  // Skipped where no ffmpeg is found.
  if (!findProgram("ffmpeg", found)) GTEST_SKIP() << "ffmpeg is not installed";
  std::string video = folder + "/clip.mkv", picture = folder + "/middle.png", back = folder + "/back.y4m";
  // The .mkv output goes through ffmpeg and is then read back as an input.
  Outcome write = vxhostRun(render({"--from", clip, "-o", video}));
  ASSERT_EQ(write.status, ExitOk) << write.err;
  Outcome read = vxhostRun(render({"--from", video, "-o", back}));
  ASSERT_EQ(read.status, ExitOk) << read.err;
  EXPECT_EQ(read.out, "wrote " + back + ": 3 pictures\n");
  std::string bytes = readFile(back);
  // H.264 codes interlaced 4:2:0 in whole chroma rows of each field: 6 rows are padded to 8.
  EXPECT_EQ(bytes.substr(0, bytes.find(' ', 20)), "YUV4MPEG2 W8 H8 F25:1");
  // A .png holds one picture, so --count and --index choose which one is written.
  Outcome still = vxhostRun(render({"--from", video, "--count", "6", "--index", "2", "-o", picture}));
  ASSERT_EQ(still.status, ExitOk) << still.err;
  // A PNG file's signature has "PNG" at bytes 1 to 3.
  EXPECT_EQ(readFile(picture).substr(1, 3), "PNG");
  writeFile(folder + "/broken.mkv", "not a video at all");
  Outcome broken = vxhostRun(render({"--from", folder + "/broken.mkv", "-o", back}));
  EXPECT_EQ(broken.status, ExitFailure);
  // The report carries ffprobe's exit status and its error line.
  EXPECT_NE(broken.err.find("broken.mkv: ffprobe failed (status 1): " + folder + "/broken.mkv: Invalid data"),
            std::string::npos)
      << broken.err;
  expectOneLine(broken);
}

#ifdef VXHOST_EXE
// The program itself, as a shell runs it: its exit status, with standard
// output dropped and standard error kept in err.txt.
int runProgram(const std::string& folder, const std::string& arguments) {
  // Standard output is dropped and standard error kept in err.txt for the caller to read.
  std::string command = std::string(VXHOST_EXE) + " " + arguments + " >/dev/null 2>" + folder + "/err.txt";
  int status = std::system(command.c_str());
  // A run ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// -o - writes YUV4MPEG2 to standard output, for a pipe.
TEST_F(VxhostCli, TheProgramWritesToAPipe) {
  // -o - writes to standard output; piped through cat into a file, it must equal a render written
  // to a file directly.
  std::string command = std::string(VXHOST_EXE) + " render fake_effect --plugin-path " + vxtest::fakeFolder() +
                        " --from " + clip + " -o - | cat > " + folder + "/piped.y4m";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string out = folder + "/file.y4m";
  ASSERT_EQ(vxhostRun(render({"--from", clip, "-o", out})).status, ExitOk);
  EXPECT_EQ(readFile(folder + "/piped.y4m"), readFile(out));
  // A pipe is read as YUV4MPEG2, once; its length is given, not counted.
  std::string chain = std::string(VXHOST_EXE) + " render fake_effect --plugin-path " + vxtest::fakeFolder() +
                      " --from " + clip + " -o - | " + VXHOST_EXE + " render fake_effect --plugin-path " +
                      vxtest::fakeFolder() + " --from /dev/stdin --frames 3 --quiet -o " + folder + "/chained.y4m";
  ASSERT_EQ(std::system(chain.c_str()), 0);
  EXPECT_EQ(readFile(folder + "/chained.y4m").size(), readFile(out).size());
}

TEST_F(VxhostCli, TheProgramReportsInOneLine) {
  std::string fake = "render fake_effect --plugin-path " + vxtest::fakeFolder() + " --from " + clip;
  // The real program prefixes its one-line message with "vxhost: " and exits with ExitUsage.
  EXPECT_EQ(runProgram(folder, fake + " --set spin=99 -o " + folder + "/o.y4m"), ExitUsage);
  EXPECT_EQ(readFile(folder + "/err.txt"), "vxhost: spin=99 is not allowed; spin takes 0..10\n");
  EXPECT_EQ(runProgram(folder, fake + " -o " + folder + "/o.y4m"), ExitOk);
  EXPECT_EQ(readFile(folder + "/o.y4m").size(), readFile(clip).size());
}

// A plug-in that takes its worker down, stalls or breaks the calling
// convention takes no output with it and is named in one line, with the
// field: the first to fail, whichever of the two workers noticed first.
TEST_F(VxhostCli, TheProgramReportsAPluginThatFailsItsWorker) {
  // Each param1 value makes the fake effect fail in a different way inside a worker, run with two
  // workers; the message must be exactly one line, and only clip.y4m and err.txt may remain.
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--set param1=8", "fake_effect crashed at field 0 (SIGSEGV)"},
      {"--set param1=9", "fake_effect crashed at field 0 (SIGTRAP)"},
      {"--set param1=10 --field-timeout 1", "fake_effect stalled at field 0 (no answer within 1 s; --field-timeout sets the limit)"},
      {"--set param1=11", "fake_effect failed at field 0 of 6: it returned with ebx, esi, edi, ebp changed (a fault in the plug-in)"},
      {"--set param1=12", "fake_effect's worker ended at field 0 (exit status 3)"},
      {"--set param1=13", "fake_effect crashed at field 3 (SIGSEGV)"},
  };
  std::string fake = "render fake_effect --jobs 2 --plugin-path " + vxtest::fakeFolder() + " --from " + clip;
  for (const Case& c : cases) {
    EXPECT_EQ(runProgram(folder, fake + " " + c.arguments + " -o " + folder + "/out.y4m"), ExitFailure);
    EXPECT_EQ(readFile(folder + "/err.txt"), std::string("vxhost: ") + c.message + "\n");
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"clip.y4m", "err.txt"})) << c.message;
  }
}

// The peak memory of the program and its workers, in KiB, over one run.
long peakMemoryOf(const std::string& folder, const std::string& arguments) {
  // The child sets up the environment and execs the shell, so wait4 below reports on that child.
  pid_t pid = fork();
  if (pid == 0) {
    // The sanitizer build holds freed memory back for a while, to catch its
    // use after free; that is not memory the program keeps.
    const char* asan = getenv("ASAN_OPTIONS");
    // quarantine_size_mb=0 is appended to any options already set, keeping them.
    setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : std::string()) + "quarantine_size_mb=0").c_str(), 1);
    std::string command = std::string(VXHOST_EXE) + " " + arguments + " >/dev/null 2>" + folder + "/err.txt";
    // exec in the command makes the shell replace itself with the program.
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), (char*)nullptr);
    // _exit leaves the child without running the test process's exit handlers if execl fails.
    _exit(127);
  }
  int status;
  struct rusage usage;
  // A run that fails, is killed or exits nonzero gives -1, which the ASSERT_GT checks below catch.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  // ru_maxrss counts kilobytes on Linux.
  return usage.ru_maxrss;
}

// A long render holds a few frames at a time, however long the clip.
TEST_F(VxhostCli, MemoryDoesNotGrowWithTheClip) {
  std::string render = "render fake_effect --plugin-path " + vxtest::fakeFolder() +
                       " --from builtin:zoneplate --size 360x288 --jobs 2 --quiet -o " + folder + "/long.y4m";
  // The same render at 20 and at 300 frames, so only the clip's length differs.
  long shortRun = peakMemoryOf(folder, render + " --frames 20");
  long longRun = peakMemoryOf(folder, render + " --frames 300");
  ASSERT_GT(shortRun, 0);
  ASSERT_GT(longRun, 0);
  // One 360x288 picture is 405 KiB; keeping one a frame would add 100 MiB.
  EXPECT_LT(longRun, shortRun + 4096) << shortRun << " KiB for 20 frames, " << longRun << " KiB for 300";
  unlink((folder + "/long.y4m").c_str());
}
#endif

}  // namespace
