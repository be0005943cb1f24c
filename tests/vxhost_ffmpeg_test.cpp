// vxhost with real files made by ffmpeg: nothing ffmpeg says or writes is
// taken on trust, stills, joins with their sound, interlace flags, depth and
// odd sizes. Every clip is made here by ffmpeg; CI installs it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "host/vxhost/ffmpeg.h"
#include "tests/vxhost_clisupport.h"

using namespace vxhost;
using namespace vxtest;

namespace {

class VxhostFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string found;
    if (!findProgram("ffmpeg", found) || !findProgram("ffprobe", found)) GTEST_SKIP() << "ffmpeg is not installed";
  }
  // Runs ffmpeg to make a clip; the arguments come before the file name.
  void make(const std::string& file, std::vector<std::string> arguments) {
    std::vector<std::string> all = {"-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(folder / file);
    std::string ignored;
    Status made = runProgram("ffmpeg", all, ignored);
    ASSERT_TRUE(made.ok()) << made.message();
  }
  // One entry of ffprobe's description of a stream ("v:0", "a:0"), or "".
  std::string probe(const std::string& file, const std::string& stream, const std::string& entry) {
    std::string text;
    Status s = runProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", stream, "-show_entries",
                                      "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", file},
                          text);
    EXPECT_TRUE(s.ok()) << s.message();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  Outcome run(const std::string& command, const std::string& plugin, std::vector<std::string> extra) {
    std::vector<std::string> args = {command, plugin};
    args.insert(args.end(), extra.begin(), extra.end());
    return vxhostRun(args);
  }
  // A stand-in for ffmpeg that runs the real one, then does something
  // after an encode: the shell lines get the output file as $out.
  std::string fakeFfmpeg(const std::string& afterEncode) {
    std::string path = folder / "ffmpeg";
    writeFile(path, "#!/bin/sh\nffmpeg \"$@\" || exit\nfor out; do :; done\n"
                    "case \"$*\" in *yuv4mpegpipe\\ -i\\ -*) " + afterEncode + ";; esac\nexit 0\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  TempFolder folder;
};

const std::vector<std::string> Testsrc = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10"};
const std::vector<std::string> Bars = {"-f", "lavfi", "-i", "smptebars=size=64x48:rate=10"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ffmpeg 5.1 reports a trailer it could not write to a full disk and exits
// 0; a file it wrote that does not read back is no output either. Either way
// the render fails with ffmpeg's reason and the existing file stays.
TEST_F(VxhostFfmpeg, WhatFfmpegReportsOrWritesBadlyIsAFailure) {
  make("a.mp4", Testsrc + std::vector<std::string>{"-t", "0.4", "-pix_fmt", "yuv420p"});
  struct Case {
    const char* afterEncode;
    const char* message;
  } cases[] = {
      {"echo 'Error writing trailer of x.mp4: No space left on device' >&2",
       "ffmpeg reported an error: Error writing trailer of x.mp4: No space left on device"},
      {"truncate -s 1000 \"$out\"", "ffmpeg wrote a file that does not read back"},
  };
  std::string out = folder / "out.mp4";
  writeFile(out, "a good file");
  for (const Case& c : cases) {
    std::string ffmpeg = fakeFfmpeg(c.afterEncode);
    Outcome r = run("render", "fx_ripple1", {"--from", folder / "a.mp4", "-o", out, "--ffmpeg", ffmpeg});
    EXPECT_EQ(r.status, ExitFailure) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    expectOneLine(r);
    EXPECT_TRUE(readFile(out) == "a good file");
    EXPECT_EQ(filesIn(folder.path), (std::vector<std::string>{"a.mp4", "ffmpeg", "out.mp4"}));
  }
}

// A file cut short: ffmpeg decodes what it can and exits 0, and the
// render fails unless --ignore-damage.
TEST_F(VxhostFfmpeg, ADamagedInputIsAFailureUnlessIgnored) {
  make("whole.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "3", "-pix_fmt", "yuv420p",
                     "-movflags", "+faststart"});
  std::string whole = readFile(folder / "whole.mp4");
  writeFile(folder / "cut.mp4", whole.substr(0, whole.size() / 2));
  Outcome damaged = run("render", "fx_ripple1", {"--from", folder / "cut.mp4", "-o", folder / "out.y4m"});
  EXPECT_EQ(damaged.status, ExitFailure);
  EXPECT_NE(damaged.err.find("cut.mp4: ffmpeg reported an error: "), std::string::npos) << damaged.err;
  EXPECT_NE(damaged.err.find("(--ignore-damage renders what can be decoded)"), std::string::npos);
  expectOneLine(damaged);
  Outcome ignored = run("render", "fx_ripple1", {"--from", folder / "cut.mp4", "-o", folder / "out.y4m", "--ignore-damage"});
  EXPECT_EQ(ignored.status, ExitOk) << ignored.err;
}

// A slideshow: two photos, fifty frames of a 3D transition between them.
TEST_F(VxhostFfmpeg, AStillToStillTransitionLastsAsAsked) {
  make("one.png", Testsrc + std::vector<std::string>{"-frames:v", "1"});
  make("two.png", Bars + std::vector<std::string>{"-frames:v", "1"});
  std::string out = folder / "slide.mp4";
  Outcome r = run("render", "tx_cube", {"--from", folder / "one.png", "--to", folder / "two.png", "--frames", "50",
                                        "-o", out});
  ASSERT_EQ(r.status, ExitOk) << r.err;
  EXPECT_EQ(probe(out, "v:0", "nb_read_frames"), "50");
  Outcome seconds = run("render", "tx_cube", {"--from", folder / "one.png", "--to", folder / "two.png",
                                              "--duration", "1.5", "--rate", "10", "-o", out});
  ASSERT_EQ(seconds.status, ExitOk) << seconds.err;
  EXPECT_EQ(probe(out, "v:0", "nb_read_frames"), "15");
}

// The whole edit is A + B - overlap long, pictures and sound alike; the
// transition alone is the overlap long, and its sound a crossfade.
TEST_F(VxhostFfmpeg, JoinsAndTransitionsCarryTheSound) {
  make("a.mp4", Testsrc + std::vector<std::string>{"-f", "lavfi", "-i", "sine=f=440:r=44100", "-t", "2",
                                                    "-pix_fmt", "yuv420p"});
  make("b.mp4", Bars + std::vector<std::string>{"-f", "lavfi", "-i", "sine=f=880:r=48000", "-t", "3",
                                                 "-pix_fmt", "yuv420p"});
  make("silent.mp4", Bars + std::vector<std::string>{"-t", "3", "-pix_fmt", "yuv420p"});
  std::string a = folder / "a.mp4", b = folder / "b.mp4", out = folder / "out.mp4";
  struct Case {
    std::vector<std::string> arguments;
    const char* frames;
    const char* soundSeconds;   // empty: no sound track
  } cases[] = {
      {{"join", "tx_cube", "--from", a, "--to", b, "--overlap", "1s"}, "40", "4.000000"},
      {{"join", "tx_cube", "--from", a, "--to", folder / "silent.mp4", "--overlap", "5"}, "45", "4.500000"},
      {{"join", "tx_cube", "--from", a, "--to", b, "--overlap", "1s", "--audio", "keep"}, "40", "4.000000"},
      {{"render", "tx_cube", "--from", a, "--to", b}, "20", "2.000000"},
      {{"render", "tx_cube", "--from", a, "--to", b, "--audio", "keep", "--frames", "8"}, "8", "0.800000"},
      {{"render", "tx_cube", "--from", a, "--to", b, "--audio", "none"}, "20", ""},
      {{"render", "fx_ripple1", "--from", b, "--count", "20", "--index", "10"}, "1", "0.100000"},
  };
  for (const Case& c : cases) {
    Outcome r = vxhostRun(c.arguments + std::vector<std::string>{"-o", out});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(probe(out, "v:0", "nb_read_frames"), c.frames) << c.arguments[0];
    EXPECT_EQ(probe(out, "a:0", "duration"), c.soundSeconds) << c.arguments[0] << " " << c.frames;
  }
  Outcome y4m = run("render", "tx_cube", {"--from", a, "--to", b, "-o", folder / "out.y4m"});
  ASSERT_EQ(y4m.status, ExitOk) << y4m.err;
  EXPECT_EQ(y4m.err, "vxhost: note: " + folder / "out.y4m" +
                         " holds no sound (it is YUV4MPEG2); the clips' sound is left out\n");
}

// Interlaced output is flagged with its field order for the encoder.
TEST_F(VxhostFfmpeg, InterlacedOutputIsFlagged) {
  struct Case {
    Interlace interlace;
    const char* fieldOrder;
  } cases[] = {{Interlace::TopFirst, "tt"}, {Interlace::BottomFirst, "bb"}, {Interlace::Progressive, "progressive"}};
  for (const Case& c : cases) {
    writeFile(folder / "clip.y4m", y4mBytes(vxtest::format(64, 48, "420mpeg2", c.interlace), 4));
    std::string out = folder / "out.mp4";
    Outcome r = run("render", "fx_ripple1", {"--from", folder / "clip.y4m", "-o", out});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(probe(out, "v:0", "field_order"), c.fieldOrder);
  }
}

// 10-bit and 4:2:2 clips come back at their own depth and layout; odd
// sizes are padded to the even ones H.264 codes.
TEST_F(VxhostFfmpeg, KeepsDepthAndLayoutAndPadsOddSizes) {
  struct Case {
    const char* size;
    const char* pixelFormat;
    const char* expectedFormat;
    const char* expectedSize;
  } cases[] = {
      {"64x48", "yuv422p10le", "yuv422p10le", "64x48"},
      {"64x48", "yuv420p10le", "yuv420p10le", "64x48"},
      {"64x48", "yuv422p", "yuv422p", "64x48"},
      {"721x405", "yuv444p", "yuv420p", "722x406"},
  };
  for (const Case& c : cases) {
    make("in.mkv", std::vector<std::string>{"-f", "lavfi", "-i", std::string("testsrc=rate=25:size=") + c.size,
                                            "-t", "0.2", "-pix_fmt", c.pixelFormat});
    std::string out = folder / "out.mp4";
    Outcome r = run("render", "fx_ripple1", {"--from", folder / "in.mkv", "-o", out});
    ASSERT_EQ(r.status, ExitOk) << r.err;
    EXPECT_EQ(probe(out, "v:0", "pix_fmt"), c.expectedFormat) << c.pixelFormat;
    EXPECT_EQ(probe(out, "v:0", "width") + "x" + probe(out, "v:0", "height"), c.expectedSize);
  }
}

// The demo's mp4 is flagged interlaced; its contact sheet is made of single
// fields (half the rows of a frame) at half width, with gaps; every plug-in
// has an animated preview.
TEST_F(VxhostFfmpeg, TheDemoShowsFieldsAndPreviews) {
  std::string reel = folder / "reel";
  Outcome r = vxhostRun({"demo", "-o", reel, "--plugin-path", fakeFolder(), "--size", "32x16", "--rate", "5"});
  ASSERT_EQ(r.status, ExitOk) << r.err;
  EXPECT_EQ(probe(reel + "/demo.mp4", "v:0", "field_order"), "tt");
  // Two tiles of 16x8 in a row of four, 2-pixel gaps and margins.
  EXPECT_EQ(probe(reel + "/demo-sheet.png", "v:0", "width") + "x" + probe(reel + "/demo-sheet.png", "v:0", "height"),
            "74x12");
  for (const char* name : {"fake_effect", "fake_transition"}) {
    std::string webp = readFile(reel + "/preview-" + std::string(name) + ".webp");   // ffprobe reads no animation
    EXPECT_EQ(webp.substr(0, 4) + webp.substr(8, 4), "RIFFWEBP") << name;
    EXPECT_NE(webp.find("ANIM"), std::string::npos) << name;
    EXPECT_NE(webp.find("ANMF"), webp.rfind("ANMF")) << name << ": one frame only";
  }
  for (const std::string& name : filesIn(reel)) unlink((reel + "/" + name).c_str());
  rmdir(reel.c_str());
}

}  // namespace
