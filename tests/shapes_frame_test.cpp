// The shape transitions' frame built as ordinary code, with a scene builder
// of the test's own: a flat sheet that fills the view, the way the cube's net
// starts. malloc is wrapped at link time so that a test can make the frame's
// allocations fail one by one and see that every block comes back (calloc
// too: the compiler may merge an allocation and the clearing after it).
#include <gtest/gtest.h>
#include <math.h>

#include <set>

#include "shapes/plane.h"
#include "shapes/shapeframe.h"
#include "tests/testhost.h"
#include "tests/testlog.h"

namespace {

// Counts each malloc or calloc made while armed, starting at 1, so a mallocFailsAt of 3 makes the
// third such call return null.
int mallocCall = 0;         // calls since the allocations were armed
int mallocFailsAt = 0;      // the call that yields null; 0: none
bool mallocArmed = false;
// Holds the blocks handed out while armed and not yet freed. After a render, an empty set shows
// that every block came back.
std::set<void*> mallocHeld;

}  // namespace

// Under the linker's --wrap option, calls to malloc, calloc and free reach the __wrap_ functions,
// and the __real_ names reach the library's own.
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void __real_free(void* block);

namespace {

void* held(void* block) {
  if (mallocArmed) mallocHeld.insert(block);
  return block;
}

// The counter moves only while armed, because && skips the increment otherwise. With mallocFailsAt
// at 0 no call fails, since the count starts at 1.
bool failsNow() { return mallocArmed && ++mallocCall == mallocFailsAt; }

}  // namespace

// A failing call returns null without calling the real allocator, so nothing is recorded for it.
extern "C" void* __wrap_malloc(size_t size) {
  return failsNow() ? nullptr : held(__real_malloc(size));
}

extern "C" void* __wrap_calloc(size_t count, size_t size) {
  return failsNow() ? nullptr : held(__real_calloc(count, size));
}

// Erasing a block that is not in the set does nothing, so freeing a block that was obtained before
// arming does no harm.
extern "C" void __wrap_free(void* block) {
  if (mallocArmed) mallocHeld.erase(block);
  __real_free(block);
}

namespace {

// Records what the frame hands over and shows the texture on a sheet one
// unit high and as wide as the view, facing the camera at the view's centre.
class SheetBuilder : public ShapeBuilder {
 public:
  int cameraCalls = 0, surfaceCalls = 0;
  TransitionFrame frame = {};
  ShapeParameters parameters = {};
  CornerPath path = {};
  std::vector<uint32_t> texturePixels;   // the texture's active area while the render runs

  // Keeps the frame, parameters and path for the tests to read. It then sets the anchor to the
  // view's middle (0.5, 0.5) and the size factor to 1 / viewHeight, so the one-unit-high sheet
  // spans the view's height. Last it sets a box from -1 to 1 on every axis, which encloses the
  // sheet.
  void shapeCamera(const TransitionFrame& f, const ShapeParameters& p, const CornerPath& c,
                   CameraInputs* in) override {
    ++cameraCalls;
    frame = f;
    parameters = p;
    path = c;
    in->anchorP = in->anchorQ = 0.5f;
    in->sizeFactor = 1 / f.viewHeight;
    for (int k = 0; k < 3; ++k) {
      in->boxLow[k] = -1;
      in->boxHigh[k] = 1;
    }
  }

  void addSurfaces(const TransitionFrame& f, Scene* scene) override {
    ++surfaceCalls;
    const OpImage* t = f.texture;
    // Copies the texture row by row from its active area at (t->x, t->y) using its stride, so a
    // halved 33×9 texture gives 297 pixels.
    for (int y = 0; y < t->height; ++y)
      for (int x = 0; x < t->width; ++x)
        texturePixels.push_back(t->pixels[(t->y + y) * t->stride + t->x + x]);

    // This is half the width in units where the view's height is 1. A 32-wide view with viewHeight
    // 12 × 1.875 = 22.5 gives about 0.711.
    double halfWidth = 0.5 * f.viewWidth / f.viewHeight;
    sheet.uMin = -halfWidth;
    sheet.uMax = halfWidth;
    sheet.vMin = -0.5;
    sheet.vMax = 0.5;
    // uScale spreads textureWidth texels over the sheet's full width, and the centres put the
    // texture's middle at the sheet's origin.
    sheet.uScale = f.textureWidth / (2 * halfWidth);
    sheet.vScale = sheet.uScale / f.aspect;
    sheet.uCentre = 0.5 * f.textureWidth;
    sheet.vCentre = 0.5 * f.textureHeight;
    sheet.uOrigin = sheet.vOrigin = 0;
    sheet.picture = f.texture;
    // The identity placement leaves the sheet centred at the origin, inside the box that
    // shapeCamera gave.
    mat4Identity(&sheet.placement);
    // The domain and the surface point at each other. Both are members, so they live as long as
    // the builder that the render is given.
    whole.surface = &sheet;
    sheet.domain = &whole;
    addSurface(scene, &sheet);
  }

 private:
  PlaneSurface sheet;
  RectangleDomain whole;
};

const uint32_t Grey = videoWord(126, 128, 128);
const uint32_t Blue = videoWord(41, 240, 110);

// Each Render holds a fresh host and builder: stream 1 is the blue background and stream 0 is the
// grey source.
struct Render {
  TestHost host;
  // The slots hold direction, spin and quality in that order, and the CornerPath test reads them
  // back as direction 4 and spin 2.
  ShapeParameters slots = {0, 2, 0};   // the descriptors' defaults
  SheetBuilder builder;
  int result = 0;

  Render(int width, int height) {
    host.setStream(1, TestPicture::filled(width, height, Blue), 2);
    host.setStream(0, TestPicture::filled(width, height, Grey), 1);
  }
  int run(uint32_t index, uint32_t count, uint32_t flags = 0, const ShapeLog& log = CubeLog) {
    OpRequest request = {OpRender, 0, flags, count, index};
    // The log is cleared first, so the test sees only this run's records.
    loggedRecords().clear();
    result = renderShapeTransition(&request, ShapeModule{log, WithDirection}, slots, builder);
    return result;
  }
};

// --- Curves ---

TEST(ShapeFrameTest, CurvesFollowProgressAndFreezeInTheSecondHalf) {
  // Progress is (index + 0.5) / count, so 7 of 10 gives 0.75. Ramp is twice the progress, capped
  // at 1, so 0 of 100 gives 0.01 and every field from the middle on gives 1. e is 0.66 × (4(0.5 −
  // progress)³ + 0.5) + 0.34 × (1 − progress), which is 0.5 at the middle.
  struct Case {
    uint32_t index, count;
    int height;
    float progress, ramp, e;
  } cases[] = {
      {0, 1, 18, 0.5f, 1, 0.5f},                        // one field: the middle
      {7, 10, 18, 0.75f, 1, 0.66f * (4 * -0.015625f + 0.5f) + 0.34f * 0.25f},
      {0, 100, 18, 0.005f, 0.01f, 0.66f * (4 * 0.495f * 0.495f * 0.495f + 0.5f) + 0.34f * 0.995f},
      {3, 4, 1, 0.875f, 1, 0},                          // one line high: zoom 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << "/" << c.count << " height " << c.height);
    Render r(20, c.height);
    ASSERT_EQ(r.run(c.index, c.count), 0);
    const TransitionFrame& f = r.builder.frame;
    EXPECT_EQ(f.progress, c.progress);
    EXPECT_EQ(f.ramp, c.ramp);
    float line = 1.0f / c.height;
    // Zoom goes from one line's share (1 / height) up to 1 as e goes from 0 to 1. A picture one
    // line high gives 1 whatever e is.
    EXPECT_NEAR(f.zoom, c.height == 1 ? 1 : (1 - line) * c.e + line, 1e-6);
    // As the ramp goes to 1, the light tilts up to 30 degrees away from the z axis. The tilt is
    // split equally into negative x and y, and the vector keeps unit length.
    double lightAngle = c.ramp * M_PI / 6;
    EXPECT_NEAR(f.light[2], cos(lightAngle), 1e-6);
    EXPECT_EQ(f.light[0], f.light[1]);
    EXPECT_LE(f.light[0], 0);
    EXPECT_NEAR(f.light[0] * f.light[0] * 2 + f.light[2] * f.light[2], 1, 1e-6);
  }
}

TEST(ShapeFrameTest, FlagsChooseFieldParityAndLineScale) {
  struct Case {
    uint32_t flags;
    int field;
    float aspect;
  } cases[] = {{0, -1, 1.875f}, {OpFlagParity, 1, 1.875f}, {OpFlag525, -1, 2.25f},
               {OpFlagParity | OpFlag525, 1, 2.25f}};
  // Without the parity flag the field is -1, and with it the field is 1. OpFlag525 changes the
  // line scale from 1.875 to 2.25. The view height is lines × scale, for example 12 × 1.875 =
  // 22.5, while width and focal (320 here, ten view widths) stay the same.
  for (const Case& c : cases) {
    Render r(32, 12);
    r.slots.quality = 2;
    ASSERT_EQ(r.run(1, 3, c.flags), 0);
    const TransitionFrame& f = r.builder.frame;
    EXPECT_EQ(f.field, c.field) << c.flags;
    EXPECT_EQ(f.aspect, c.aspect);
    EXPECT_EQ(f.viewWidth, 32.0f);
    EXPECT_EQ(f.viewHeight, 12 * c.aspect);
    EXPECT_EQ(f.focal, 320.0f);
  }
}

// --- Corner path and camera ---

TEST(ShapeFrameTest, CornerPathHeadsForTheChosenCornerAndAnyOtherValueActsLikeZero) {
  struct Case {
    int direction;
    float p, q, spinSign;
  } cases[] = {{0, 0.75f, 0.75f, -1}, {1, 0.75f, 0.25f, -1}, {2, 0.25f, 0.25f, 1},
               {3, 0.25f, 0.75f, 1},  {4, 0.75f, 0.75f, -1}, {9, 0.75f, 0.75f, -1}};
  // Directions 0 and 1 have p 0.75 and spin sign -1, while directions 2 and 3 have p 0.25 and sign
  // +1. The values 4 and 9, outside 0–3, give the same as 0.
  for (const Case& c : cases) {
    CornerPath path = cornerPath(c.direction, 0.5f);
    EXPECT_EQ(path.p, c.p) << c.direction;
    EXPECT_EQ(path.q, c.q) << c.direction;
    EXPECT_EQ(path.spinSign, c.spinSign) << c.direction;
  }

  // Through the frame: the slot's 4 gives the path of 0.
  Render r(20, 8);
  r.slots.direction = 4;
  ASSERT_EQ(r.run(0, 1), 0);
  EXPECT_EQ(r.builder.path.p, 0.75f);
  EXPECT_EQ(r.builder.path.q, 0.75f);
  EXPECT_EQ(r.builder.path.spinSign, -1);
  // The builder still gets the slot's raw 4; only the corner path treats it like 0.
  EXPECT_EQ(r.builder.parameters.direction, 4);
  EXPECT_EQ(r.builder.parameters.spin, 2);
}

TEST(ShapeFrameTest, PlacedCameraSeesTheCentreAtTheAnchorAndTheWholeBoxInDepth) {
  // A fixed seed makes the 200 random trials the same on every run.
  srand(7);
  for (int trial = 0; trial < 200; ++trial) {
    auto uniform = [](double lo, double hi) { return lo + (hi - lo) * rand() / RAND_MAX; };
    TransitionFrame f = {};
    f.width = 720;
    f.height = 288;
    f.aspect = 1.875f;
    f.viewWidth = 720;
    f.viewHeight = 540;
    f.focal = 7200;
    f.zoom = (float)uniform(0.01, 1);
    f.light[2] = 1;
    CameraInputs in = {};
    in.yaw = (float)uniform(-0.5, 0.5);
    in.pitch = (float)uniform(-0.5, 0.5);
    in.anchorP = (float)uniform(0, 1);
    in.anchorQ = (float)uniform(0, 1);
    in.sizeFactor = (float)uniform(0.5, 3) / 540;
    for (int k = 0; k < 3; ++k) {
      in.centre[k] = (float)uniform(-1, 1);
      in.boxLow[k] = -2;
      in.boxHigh[k] = 2;
    }
    Camera camera;
    placeCamera(&camera, f, in);
    setupCamera(&camera, 0);
    Vec4 centre = {in.centre[0], in.centre[1], in.centre[2], 1}, screen;
    mat4Transform(&screen, &camera.screen, &centre);
    // The anchor is a fraction of the output in pixels: p × 720 and q × the field's 288 lines, not
    // the 540-high view.
    EXPECT_NEAR(screen.x / screen.w, in.anchorP * 720, 0.05) << trial;
    EXPECT_NEAR(screen.y / screen.w, in.anchorQ * 288, 0.05) << trial;
    EXPECT_GT(camera.near, 0);
    // Each bit of corner picks the low or high end of one axis, giving the box's 8 corners. Every
    // corner must lie strictly between the near and far depths, 0 and 1.
    for (int corner = 0; corner < 8; ++corner) {
      Vec4 c = {corner & 1 ? 2.0f : -2.0f, corner & 2 ? 2.0f : -2.0f, corner & 4 ? 2.0f : -2.0f, 1};
      mat4Transform(&screen, &camera.screen, &c);
      float depth = screen.z / screen.w;
      EXPECT_GT(depth, 0);
      EXPECT_LT(depth, 1);
    }
  }
}

// --- Texture ---

TEST(ShapeFrameTest, QualityAndTheFastFlagChooseTextureAndHalfStep) {
  struct Case {
    int quality;
    uint32_t flags;
    bool halved;
    int halfStep;
  } cases[] = {{0, 0, true, 0},         {1, 0, false, 1},         {2, 0, false, 0},
               {0, OpFlagFast, true, 0}, {1, OpFlagFast, true, 0}, {2, OpFlagFast, true, 0}};
  // Quality 0 halves the texture, quality 1 keeps full size with halfStep 1, and quality 2 keeps
  // full size with halfStep 0. The fast flag halves at every quality. Halving rounds up, so 65×17
  // gives 33×9.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "quality " << c.quality << " flags " << c.flags);
    Render r(65, 17);
    r.slots.quality = c.quality;
    // The render returns whatever the host's put returns, so 5 shows that the put result passes
    // straight through.
    r.host.putResult = 5;
    ASSERT_EQ(r.run(2, 9, c.flags), 5);
    const TransitionFrame& f = r.builder.frame;
    std::vector<std::string> calls = {"get 1 2", "get 0 2"};
    // A halved texture adds one allocation of 33×9 and its free, placed before the two streams'
    // images are given back.
    if (c.halved) calls.insert(calls.end(), {"alloc 33 9 1 0", "free"});
    calls.insert(calls.end(), {"free", "put"});
    EXPECT_EQ(r.host.calls, calls);
    EXPECT_EQ(r.host.outstanding(), 0);
    EXPECT_EQ(r.host.misuses, 0);
    EXPECT_EQ(f.halfStep, c.halfStep);
    EXPECT_EQ(f.textureWidth, c.halved ? 33 : 65);
    EXPECT_EQ(f.textureHeight, c.halved ? 9 : 17);
    // The texture is the source field itself except when a halved copy was made.
    EXPECT_EQ(f.texture == f.sourceField, !c.halved);
    // The halved copy lies in the new image's active area.
    EXPECT_EQ(r.builder.texturePixels, std::vector<uint32_t>(f.textureWidth * f.textureHeight, Grey));
    EXPECT_TRUE(loggedRecords().empty());
  }
}

TEST(ShapeFrameTest, WithoutAHalfSizeImageTheFullSourceIsTheTexture) {
  Render r(40, 10);
  // A failed half-size allocation is not logged as an error: the render goes on with the full
  // 40×10 source.
  r.host.failAllocation = true;
  r.host.putResult = 9;
  EXPECT_EQ(r.run(0, 5), 9);
  EXPECT_EQ(r.host.calls, (std::vector<std::string>{"get 1 0", "get 0 0", "alloc 20 5 1 0", "free", "put"}));
  EXPECT_TRUE(loggedRecords().empty());
  EXPECT_EQ(r.builder.frame.texture, r.builder.frame.sourceField);
  EXPECT_EQ(r.builder.frame.textureWidth, 40);
  EXPECT_EQ(r.builder.frame.textureHeight, 10);
  EXPECT_EQ(r.host.outstanding(), 0);
  EXPECT_EQ(r.host.misuses, 0);
}

TEST(ShapeFrameTest, ASourceOfAnotherSizeIsMappedWithTheBackgroundsSize) {
  struct Case {
    int sourceWidth, sourceHeight, quality;
    int textureWidth, textureHeight;   // as the mappings see it
    int pictureWidth, pictureHeight;   // what the texture really holds
  } cases[] = {{24, 20, 0, 20, 6, 12, 6}, {24, 20, 2, 40, 12, 24, 20},
               {60, 8, 0, 20, 6, 20, 4},  {60, 8, 1, 40, 12, 60, 8}};
  // The mappings always use the background's size, halved at quality 0, so 40×12 becomes 20×6. At
  // full quality the texture holds the source unchanged. Halved, it holds half the source clipped
  // to that size, so 60×8 gives 30×4, clipped to 20×4.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " q" << c.quality);
    Render r(40, 12);
    r.host.setStream(0, TestPicture::filled(c.sourceWidth, c.sourceHeight, Grey), 1);
    r.slots.quality = c.quality;
    ASSERT_EQ(r.run(0, 1), 0);
    const TransitionFrame& f = r.builder.frame;
    EXPECT_EQ(f.width, 40);
    EXPECT_EQ(f.height, 12);
    EXPECT_EQ(f.textureWidth, c.textureWidth);
    EXPECT_EQ(f.textureHeight, c.textureHeight);
    EXPECT_EQ(r.builder.texturePixels.size(), (size_t)(c.pictureWidth * c.pictureHeight));
    // The output keeps the background's size whatever the source's size is.
    EXPECT_EQ(r.host.output.width, 40);
    EXPECT_EQ(r.host.output.height, 12);
    EXPECT_EQ(r.host.outstanding(), 0);
  }
}

// --- Delivery ---

TEST(ShapeFrameTest, CompositesIntoTheBackgroundsActiveAreaAndDeliversIt) {
  Render r(48, 16);
  r.slots.quality = 2;
  r.host.putResult = 7;
  ASSERT_EQ(r.run(0, 1), 7);
  ASSERT_TRUE(r.host.delivered);
  // At the middle of a one-field transition the sheet has receded to about
  // half its size: grey (a little darker for the slanted light) in the
  // middle, blue background at the corners.
  uint32_t middle = r.host.output.at(24, 8);
  EXPECT_NEAR((int)(middle >> 16 & 255), 128, 1);
  EXPECT_NEAR((int)(middle >> 8 & 255), 128, 1);
  EXPECT_NEAR((int)(middle >> 24), 121, 4);
  EXPECT_EQ(r.host.output.at(0, 0), Blue);
  EXPECT_EQ(r.host.output.at(47, 15), Blue);
  // The delivered image is the background field itself, margin untouched.
  const OpImage* image = r.host.deliveredImage;
  EXPECT_EQ(image->width, 48);
  // The first and last words of the whole buffer lie outside the active area and keep the margin's
  // value, so compositing wrote only inside the active area.
  EXPECT_EQ(image->pixels[0], videoWord(200, 30, 220));
  EXPECT_EQ(image->pixels[image->stride * image->rows - 1], videoWord(200, 30, 220));
  EXPECT_EQ(r.builder.cameraCalls, 1);
  EXPECT_EQ(r.builder.surfaceCalls, 1);
}

TEST(ShapeFrameTest, ABackgroundWithoutPixelsIsDeliveredAsItCame) {
  // Widths 0 and 8 give a 0×8 and an 8×0 background. Neither reaches the builder nor allocates,
  // but the source is still given back and the background is still put.
  for (int width : {0, 8}) {
    Render r(width, 8 - width);
    r.host.putResult = 4;
    EXPECT_EQ(r.run(0, 3), 4) << width;
    EXPECT_EQ(r.host.calls, (std::vector<std::string>{"get 1 0", "get 0 0", "free", "put"}));
    EXPECT_EQ(r.builder.cameraCalls, 0);
    EXPECT_EQ(r.host.outstanding(), 0);
    EXPECT_TRUE(loggedRecords().empty());
  }
}

TEST(ShapeFrameTest, OnlyTheRenderCodeFetchesAnything) {
  // None of these codes is a render, so each returns 0 without any host call.
  for (int16_t code : {0, 1, 2, 4, -3}) {
    Render r(8, 4);
    OpRequest request = {code, 0, 0, 1, 0};
    EXPECT_EQ(renderShapeTransition(&request, ShapeModule{CubeLog, WithDirection}, r.slots,
                                    r.builder), 0) << code;
    EXPECT_TRUE(r.host.calls.empty());
    EXPECT_EQ(r.builder.cameraCalls, 0);
  }
}

// --- Failures ---

TEST(ShapeFrameTest, EveryFailureLogsItsLineAndGivesBackWhatItHolds) {
  // The kind picks which of a module's three logged line numbers the failure must report.
  enum { NoStream1, NoStream0, NoScratch };
  struct Failure {
    const char* what;
    bool stream1, stream0;
    int mallocFails;   // which of the frame's five blocks cannot be had
    std::vector<std::string> calls;
    const char* message;
    int kind;
  } failures[] = {
      {"no stream 1", false, true, 0, {"get 1 3"}, "Unable to get stream 1 field\n", NoStream1},
      {"no stream 0", true, false, 0, {"get 1 3", "get 0 3", "free"},
       "Unable to get stream 0 field\n", NoStream0},
      {"no coverage plane", true, true, 1, {"get 1 3", "get 0 3", "free", "free"},
       "Unable to allocate scratch data\n", NoScratch},
      {"no blue plane", true, true, 4, {"get 1 3", "get 0 3", "free", "free"},
       "Unable to allocate scratch data\n", NoScratch},
      {"no grid cache", true, true, 5, {"get 1 3", "get 0 3", "free", "free"},
       "Unable to allocate scratch data\n", NoScratch},
  };
  // Each module's log gives its own source path and its operator code, which is its number shifted
  // into the high half (3401 << 16 for the cube). It also gives the line of each of the three
  // failure sites.
  struct Module {
    const ShapeLog* log;
    const char* sourcePath;
    uint32_t code;
    int lines[3];
  } modules[] = {{&SaucerLog, "../../src/kasaucer", 3409u << 16, {120, 126, 135}},
                 {&CubeLog, "../../src/kacube", 3401u << 16, {122, 128, 137}},
                 {&SphereX4Log, "../../src/kaspherex4", 3411u << 16, {109, 115, 124}}};
  for (const Module& m : modules) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(testing::Message() << m.sourcePath << ": " << f.what);
      Render r(16, 6);
      if (!f.stream1) r.host.clearStream(1);
      if (!f.stream0) r.host.clearStream(0);
      // Arming only around the run makes the count start at 1 with the render's first block.
      // mallocFails 0 just records the blocks.
      mallocCall = 0;
      mallocFailsAt = f.mallocFails;
      mallocArmed = true;
      int result = r.run(3, 8, 0, *m.log);
      // Disarming before the checks keeps gtest's own allocations from failing or from entering
      // mallocHeld.
      mallocArmed = false;
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(mallocHeld.empty());
      // The set is cleared even after a failed check, so a leak in one case does not also fail the
      // cases after it.
      mallocHeld.clear();
      EXPECT_EQ(r.host.calls, f.calls);
      EXPECT_EQ(r.host.outstanding(), 0);
      EXPECT_EQ(r.host.misuses, 0);
      EXPECT_EQ(r.builder.cameraCalls, 0);
      ASSERT_EQ(loggedRecords().size(), 1u);
      const LogRecord& record = loggedRecords()[0];
      // Every failure is logged at level 0x200 and is counted as exactly one record.
      EXPECT_EQ(record.level, 0x200);
      EXPECT_EQ(record.line, m.lines[f.kind]);
      EXPECT_EQ(record.sourcePath, m.sourcePath);
      EXPECT_EQ((uint32_t)record.operatorCode, m.code);
      EXPECT_EQ(record.message, f.message);
    }
  }
}

TEST(ShapeFrameTest, ASuccessfulRenderFreesEveryFrameBlock) {
  Render r(30, 10);
  mallocCall = 0;
  mallocFailsAt = 0;
  mallocArmed = true;
  int result = r.run(1, 2);
  mallocArmed = false;
  EXPECT_EQ(result, 0);
  // At least five counted allocations show that the frame's blocks were really made while armed.
  EXPECT_GE(mallocCall, 5);
  EXPECT_TRUE(mallocHeld.empty());
  mallocHeld.clear();
}

}  // namespace
