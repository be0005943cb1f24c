// Fields and layouts: how frames are split into fields, which requests the
// plug-ins get, how the fields are woven back, and how the host reports a
// plug-in that breaks the image contract. The fake plug-ins stamp each
// output field's first pixel with Y = index, Cb = flags, Cr = count.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/vxhost/render.h"
#include "tests/vxhost_testsupport.h"

using namespace vxhost;

namespace {

// Keeps a copy of every frame the render writes, in order, so tests can look at each stamp and
// pixel afterwards.
class CollectSink : public FrameSink {
 public:
  Status write(const Picture& frame) override {
    frames.push_back(frame);
    return Status();
  }
  std::vector<Picture> frames;
};

struct Stamp {
  unsigned index, flags, count;
};
// Reads pixel 0 of the given row. In a woven frame, row 0 is the first row of the upper field and
// row 1 is the first row of the lower field.
Stamp stampAt(const Picture& p, int row) {
  uint32_t v = p.row(row)[0];
  return {pixelY(v), pixelCb(v), pixelCr(v)};
}

class VxhostRender : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = vxtest::loadFake(vxtest::fakeEffectPath());
    transition = vxtest::loadFake(vxtest::fakeTransitionPath());
  }

  // Builds in-memory YUV4MPEG2 clips, plans, then renders with the given number of workers. A
  // toFrames of -1 means no second clip, as for the effect. The plan stays in the fixture so tests
  // can inspect the layout and output format, and the sink is cleared so repeated runs compare
  // fresh frames.
  Status run(const Plugin& plugin, const VideoFormat& format, int frames, const RenderRequest& request,
             int toFrames = -1, int jobs = 1) {
    sink.frames.clear();
    std::unique_ptr<Clip> from, to;
    VX_TRY(openY4mClip(vxtest::y4mBytes(format, frames), "from.y4m", from));
    if (toFrames >= 0) {
      VideoFormat second = format;
      VX_TRY(openY4mClip(vxtest::y4mBytes(second, toFrames), "to.y4m", to));
    }
    VX_TRY(planRender(plugin, request, *from, to.get(), plan));
    Workers workers(plugin, request.parameters, WorkerLimits{jobs, 60});
    return renderClips(workers, plan, *from, to.get(), sink, nullptr);
  }

  Plugin effect, transition;
  RenderPlan plan;
  CollectSink sink;
};

// The upper field takes rows 0, 2, 4 and so on: for height 5 it gets (5+1)/2 = 3 rows and the
// lower field gets 2; for height 1 the lower field has no rows. Inserting the fields in either
// order must give back the original pixels.
TEST(VxhostFields, SplitAndWeaveEveryHeight) {
  for (int height = 1; height <= 5; ++height) {
    Picture frame = vxtest::patternFrame(3, height, 0), upper, lower;
    extractField(frame, FieldParity::Upper, upper);
    extractField(frame, FieldParity::Lower, lower);
    EXPECT_EQ(upper.height, (height + 1) / 2);
    EXPECT_EQ(lower.height, height / 2);
    for (int y = 0; y < upper.height; ++y) EXPECT_EQ(upper.row(y)[1], frame.row(2 * y)[1]);
    for (int y = 0; y < lower.height; ++y) EXPECT_EQ(lower.row(y)[1], frame.row(2 * y + 1)[1]);
    Picture woven;
    woven.resize(3, height);
    insertField(woven, FieldParity::Lower, lower);
    insertField(woven, FieldParity::Upper, upper);
    EXPECT_EQ(woven.pixels, frame.pixels) << height;
  }
}

TEST_F(VxhostRender, InterlacedTopFirstTakesTheUpperFieldFirst) {
  RenderRequest request;   // auto: the header says interlaced
  // With 3 frames there are 6 fields, so the count is 6. The upper field of frame n gets index 2n,
  // and the lower field gets 2n+1.
  ASSERT_TRUE(run(effect, vxtest::format(4, 6, "444", Interlace::TopFirst), 3, request).ok());
  EXPECT_EQ(plan.layout, Layout::Interlaced);
  ASSERT_EQ(sink.frames.size(), 3u);
  for (unsigned n = 0; n < 3; ++n) {
    Stamp upper = stampAt(sink.frames[n], 0), lower = stampAt(sink.frames[n], 1);
    EXPECT_EQ(upper.index, 2 * n);
    EXPECT_EQ(lower.index, 2 * n + 1);
    EXPECT_EQ(upper.flags, (unsigned)OpFlagParity);
    EXPECT_EQ(lower.flags, 0u);
    EXPECT_EQ(upper.count, 6u);
    // Everything but the stamps is the input, woven back in place.
    Picture expected = vxtest::patternFrame(4, 6, n);
    // Rows 0 and 1 start at x = 1 because their pixel 0 holds the stamps.
    for (int y = 0; y < 6; ++y)
      for (int x = y < 2 ? 1 : 0; x < 4; ++x) EXPECT_EQ(sink.frames[n].row(y)[x], expected.row(y)[x]);
  }
  EXPECT_EQ(plan.output.interlace, Interlace::TopFirst);
}

TEST_F(VxhostRender, InterlacedBottomFirstTakesTheLowerFieldFirst) {
  RenderRequest request;
  ASSERT_TRUE(run(effect, vxtest::format(4, 6, "444", Interlace::BottomFirst), 2, request).ok());
  // For frame 1 with the bottom field first, the lower field is rendered first (index 2) and the
  // upper one next (index 3). OpFlagParity still marks the upper field, whatever the order.
  Stamp upper = stampAt(sink.frames[1], 0), lower = stampAt(sink.frames[1], 1);
  EXPECT_EQ(lower.index, 2u);
  EXPECT_EQ(upper.index, 3u);
  EXPECT_EQ(upper.flags, (unsigned)OpFlagParity);
  EXPECT_EQ(lower.flags, 0u);
  EXPECT_EQ(plan.output.interlace, Interlace::BottomFirst);
}

TEST_F(VxhostRender, ProgressiveRendersBothFieldsAtTheFrameIndex) {
  RenderRequest request;
  // Progressive gives both fields the frame's own index, and the count is the number of frames
  // (3), not the number of fields.
  ASSERT_TRUE(run(effect, vxtest::format(4, 6), 3, request).ok());
  EXPECT_EQ(plan.layout, Layout::Progressive);
  for (unsigned n = 0; n < 3; ++n) {
    Stamp upper = stampAt(sink.frames[n], 0), lower = stampAt(sink.frames[n], 1);
    EXPECT_EQ(upper.index, n);
    EXPECT_EQ(lower.index, n);
    EXPECT_EQ(upper.count, 3u);
    EXPECT_EQ(upper.flags, (unsigned)OpFlagParity);
    EXPECT_EQ(lower.flags, 0u);
  }
}

TEST_F(VxhostRender, FieldsLayoutTakesEveryPictureAsOneField) {
  for (FieldParity parity : {FieldParity::Upper, FieldParity::Lower}) {
    RenderRequest request;
    request.layout = Layout::Fields;
    request.parity = parity;
    // Each 3-row picture is rendered whole as one field, so the index and count follow pictures,
    // and the parity flag follows the requested parity. Row 1 must stay the untouched pattern.
    ASSERT_TRUE(run(effect, vxtest::format(4, 3, "444", Interlace::TopFirst), 4, request).ok());
    ASSERT_EQ(sink.frames.size(), 4u);
    for (unsigned n = 0; n < 4; ++n) {
      Stamp s = stampAt(sink.frames[n], 0);
      EXPECT_EQ(s.index, n);
      EXPECT_EQ(s.count, 4u);
      EXPECT_EQ(s.flags, parity == FieldParity::Upper ? (unsigned)OpFlagParity : 0u);
      EXPECT_EQ(sink.frames[n].row(1)[0], vxtest::patternPixel(0, 1, n));
    }
  }
}

TEST_F(VxhostRender, FramesSetsTheLengthAndTheShorterClipIsTheDefault) {
  RenderRequest request;
  // The from clip has 5 frames and the to clip 3, so the default length is 3 frames; interlaced,
  // that gives a count of 3 × 2 = 6. With --frames 2 the count is 4, and asking for 4 frames from
  // a 3-frame clip is refused.
  ASSERT_TRUE(run(transition, vxtest::format(4, 4, "444", Interlace::TopFirst), 5, request, 3).ok());
  EXPECT_EQ(sink.frames.size(), 3u);
  EXPECT_EQ(stampAt(sink.frames[0], 0).count, 6u);
  request.frames = 2;
  ASSERT_TRUE(run(transition, vxtest::format(4, 4, "444", Interlace::TopFirst), 5, request, 3).ok());
  EXPECT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(stampAt(sink.frames[0], 0).count, 4u);
  request.frames = 4;
  Status s = run(transition, vxtest::format(4, 4, "444", Interlace::TopFirst), 5, request, 3);
  EXPECT_EQ(s.message(), "to.y4m has only 3 frames, and --frames 4 asks for more");
}

TEST_F(VxhostRender, CountAndIndexRenderOnePoint) {
  RenderRequest request;
  request.count = 100;
  // Index 7 / 2 = frame 3, second field. The output is that one field: for height 5, the lower
  // field has 5/2 = 2 rows, and its row 1 is frame row 3, hence patternPixel(2, 3, 3). Flags are 0
  // because it is the lower field.
  request.index = 7;   // frame 3, its second field: the lower one when top first
  ASSERT_TRUE(run(effect, vxtest::format(4, 5, "444", Interlace::TopFirst), 5, request).ok());
  ASSERT_EQ(sink.frames.size(), 1u);
  EXPECT_EQ(sink.frames[0].height, 2);
  EXPECT_EQ(plan.output.height, 2);
  Stamp s = stampAt(sink.frames[0], 0);
  EXPECT_EQ(s.index, 7u);
  EXPECT_EQ(s.count, 100u);
  EXPECT_EQ(s.flags, 0u);
  EXPECT_EQ(sink.frames[0].row(1)[2], vxtest::patternPixel(2, 3, 3));

  request.layout = Layout::Progressive;
  request.index = 4;
  // In progressive layout the index is a frame number, so index 4 renders the whole 5-row frame 4,
  // and index 5 is past the last of the 5 frames and is refused.
  ASSERT_TRUE(run(effect, vxtest::format(4, 5), 5, request).ok());
  ASSERT_EQ(sink.frames.size(), 1u);
  EXPECT_EQ(sink.frames[0].height, 5);
  EXPECT_EQ(stampAt(sink.frames[0], 1).index, 4u);
  EXPECT_EQ(sink.frames[0].row(2)[0], vxtest::patternPixel(0, 2, 4));

  request.index = 5;
  EXPECT_FALSE(run(effect, vxtest::format(4, 5), 5, request).ok());
}

TEST_F(VxhostRender, LineStandardAndFastFlags) {
  struct Case {
    int height;
    int lines;
    bool fast;
    unsigned flags;   // of the lower field
  } cases[] = {
      {480, 0, false, OpFlag525}, {486, 0, false, OpFlag525}, {478, 0, false, 0},
      {488, 0, false, 0},         {576, 0, false, 0},         {576, 525, false, OpFlag525},
      {480, 625, true, OpFlagFast},
  };
  for (const Case& c : cases) {
    RenderRequest request;
    request.lines = c.lines;
    request.fast = c.fast;
    ASSERT_TRUE(run(effect, vxtest::format(2, c.height, "444", Interlace::TopFirst), 1, request).ok());
    EXPECT_EQ(stampAt(sink.frames[0], 1).flags, c.flags) << c.height << " " << c.lines;
  }
}

TEST_F(VxhostRender, TransitionDeliversItsStreamOneField) {
  RenderRequest request;
  request.layout = Layout::Fields;
  std::unique_ptr<Clip> from, to;
  // Two flat built-in colours, so any pixel of the output shows which stream was delivered:
  // (10,10) of picture 3 must be the to colour.
  ASSERT_TRUE(openClip("builtin:color=16,128,128", ClipSettings(), from).ok());
  ASSERT_TRUE(openClip("builtin:color=235,128,128", ClipSettings(), to).ok());
  ASSERT_TRUE(planRender(transition, request, *from, to.get(), plan).ok());
  EXPECT_EQ(plan.pictures, 25);   // built-in clips alone last one second
  Workers workers(transition, {}, WorkerLimits{2, 60});
  ASSERT_TRUE(renderClips(workers, plan, *from, to.get(), sink, nullptr).ok());
  EXPECT_EQ(sink.frames[3].row(10)[10], packPixel(235, 128, 128));
}

TEST_F(VxhostRender, RefusesMismatchedClips) {
  RenderRequest request;
  std::unique_ptr<Clip> small, large;
  ASSERT_TRUE(openY4mClip(vxtest::y4mBytes(vxtest::format(4, 4), 2), "small.y4m", small).ok());
  ASSERT_TRUE(openY4mClip(vxtest::y4mBytes(vxtest::format(6, 4), 2), "large.y4m", large).ok());
  // Frame sizes that differ are a failure that names both clips. A transition with no second clip,
  // or an effect given one, is a usage error instead.
  Status s = planRender(transition, request, *small, large.get(), plan);
  EXPECT_EQ(s.code(), ExitFailure);
  EXPECT_NE(s.message().find("small.y4m is 4x4, large.y4m is 6x4"), std::string::npos);
  EXPECT_EQ(planRender(transition, request, *small, nullptr, plan).code(), ExitUsage);
  EXPECT_EQ(planRender(effect, request, *small, large.get(), plan).code(), ExitUsage);
  std::unique_ptr<Clip> oneRow;
  ASSERT_TRUE(openY4mClip(vxtest::y4mBytes(vxtest::format(4, 1), 1), "row.y4m", oneRow).ok());
  // With one row, height/2 leaves the lower field with no rows, and the plan is refused with a
  // message that mentions "empty".
  EXPECT_NE(planRender(effect, request, *oneRow, nullptr, plan).message().find("empty"), std::string::npos);
}

// However many workers render, the pictures are the same and in order.
TEST_F(VxhostRender, WorkersGiveTheSamePicturesInOrder) {
  struct Case {
    Layout layout;
    bool transition;
  } cases[] = {{Layout::Interlaced, false}, {Layout::Progressive, true}, {Layout::Fields, true}};
  // Stamps are included in the comparison, so with 2 or 3 workers every field must get the same
  // index and flags, and the frames must arrive in submission order.
  for (const Case& c : cases) {
    RenderRequest request;
    request.layout = c.layout;
    const Plugin& plugin = c.transition ? transition : effect;
    VideoFormat format = vxtest::format(6, 5, "444", Interlace::TopFirst);
    ASSERT_TRUE(run(plugin, format, 9, request, c.transition ? 9 : -1, 1).ok());
    std::vector<Picture> one = sink.frames;
    ASSERT_EQ(one.size(), 9u);
    for (int jobs : {2, 3}) {
      ASSERT_TRUE(run(plugin, format, 9, request, c.transition ? 9 : -1, jobs).ok());
      ASSERT_EQ(sink.frames.size(), one.size());
      for (size_t n = 0; n < one.size(); ++n) EXPECT_EQ(sink.frames[n].pixels, one[n].pixels) << n << " " << jobs;
    }
  }
}

// Fields of any size go through, larger ones than the first included: the
// worker whose shared block is too small is replaced by one with room.
TEST_F(VxhostRender, WorkersTakeFieldsOfEverySize) {
  // A single worker gets fields that grow from 4x2 to 9x7 and then shrink to 2x1. The request is
  // built by hand with count 3, without a plan.
  Workers workers(effect, {}, WorkerLimits{1, 60});
  OpRequest request{};
  request.code = OpRender;
  request.count = 3;
  struct Size {
    int width, height;
  } sizes[] = {{4, 2}, {4, 3}, {9, 7}, {2, 1}};
  for (const Size& size : sizes) {
    Picture input = vxtest::patternFrame(size.width, size.height, size.width), output;
    const Picture* inputs[] = {&input};
    ASSERT_TRUE(workers.submit(request, inputs).ok()) << size.width << "x" << size.height;
    ASSERT_TRUE(workers.next(output).ok());
    ASSERT_EQ(output.width, size.width);
    ASSERT_EQ(output.height, size.height);
    EXPECT_TRUE(std::equal(output.pixels.begin() + 1, output.pixels.end(), input.pixels.begin() + 1))
        << size.width << "x" << size.height;   // the first pixel records the request
  }
}

// A field whose block would not fit a 32-bit process is refused in one
// line before any memory is asked for (the picture needs no pixels for that).
TEST_F(VxhostRender, WorkersRefuseFieldsTooLargeToShare) {
  // Only the width and height are set and the picture has no pixels, so submit must refuse from
  // the dimensions alone.
  Workers workers(effect, {}, WorkerLimits{1, 60});
  Picture huge;
  huge.width = 20000;
  huge.height = 20000;
  const Picture* inputs[] = {&huge};
  Status s = workers.submit(OpRequest{}, inputs);
  EXPECT_EQ(s.message(), "fields of 20000x20000 are too large to share with a worker");
}

// The processes whose parent is this one.
std::vector<pid_t> childProcesses() {
  // Reads every /proc/<pid>/stat. The command name sits in parentheses and may itself contain
  // spaces or ')', so parsing starts after the last ')' and reads the state and then the parent
  // pid. Entries that are not processes fail to read and are skipped.
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state;
    long parent;
    if (rest >> state >> parent && parent == getpid()) children.push_back(atoi(e->d_name));
  }
  closedir(proc);
  return children;
}

// Kills every worker once the first picture is written.
class KillingSink : public FrameSink {
 public:
  Status write(const Picture&) override {
    // Kills only on the first write; later writes are just counted, which shows how far the render
    // got.
    if (++written == 1)
      for (pid_t child : childProcesses()) kill(child, SIGKILL);
    return Status();
  }
  int written = 0;
};

TEST_F(VxhostRender, AWorkerKilledMidRenderFailsTheRender) {
  std::unique_ptr<Clip> from;
  ASSERT_TRUE(openY4mClip(vxtest::y4mBytes(vxtest::format(8, 6), 12), "from.y4m", from).ok());
  RenderRequest request;
  // 12 frames and 2 workers, so the kill comes while other fields are still in flight.
  ASSERT_TRUE(planRender(effect, request, *from, nullptr, plan).ok());
  Workers workers(effect, {}, WorkerLimits{2, 60});
  KillingSink killing;
  Status s = renderClips(workers, plan, *from, nullptr, killing, nullptr);
  EXPECT_EQ(s.code(), ExitFailure);
  // The field number in the message depends on timing, so only its start and its signal ending are
  // checked.
  std::string start = "fake_effect's worker ended at field ", end = " (SIGKILL)";
  EXPECT_EQ(s.message().rfind(start, 0), 0u) << s.message();
  EXPECT_EQ(s.message().find(end), s.message().size() - end.size()) << s.message();
  EXPECT_LT(killing.written, 12);
  EXPECT_TRUE(childProcesses().empty());   // the others are stopped too
  EXPECT_EQ(workers.submit(OpRequest{}, nullptr).message(), s.message());   // and stay failed
}

// A plug-in that breaks the contract is reported, whatever it does.
TEST_F(VxhostRender, ReportsContractFaults) {
  struct Case {
    int behaviour;
    const char* message;
  } cases[] = {
      {1, "it gave back an image twice"},
      {2, "it kept 1 image(s) it should have given back"},
      {3, "it gave back an image that vxhost never handed out"},
      {4, "it returned -1"},
      {5, "it delivered 1x1 for a field of 4x2"},
      {6, "it delivered its output twice"},
      {7, "it returned -1 after it asked for field 1 while field 0 was being rendered"},
  };
  for (const Case& c : cases)
    for (Plugin* plugin : {&effect, &transition}) {
      RenderRequest request;
      // param1 selects which contract fault the fake commits, and each fault is tried on both the
      // effect and the transition.
      ASSERT_TRUE(parseSettings(*plugin, {"param1=" + std::to_string(c.behaviour)}, request.parameters).ok());
      Status s = run(*plugin, vxtest::format(4, 4, "444", Interlace::TopFirst), 2, request,
                     plugin == &transition ? 2 : -1);
      EXPECT_EQ(s.code(), ExitFailure);
      // Two interlaced frames give 4 fields, and every fault shows up at field 0. Behaviours 4 and
      // 7 report a -1 return and do not get the "(a fault in the plug-in)" suffix.
      EXPECT_EQ(s.message(), plugin->name() + " failed at field 0 of 4: " + c.message +
                                 (c.behaviour == 4 || c.behaviour == 7 ? "" : " (a fault in the plug-in)"))
          << c.behaviour;
    }
}

}  // namespace
