// The water render frame and fx_ripple1's module code built as ordinary
// code, where the log records its failures write can be seen.
#include <gtest/gtest.h>

#include "tests/testhost.h"
#include "tests/testlog.h"
#include "water/waterframe.h"

namespace {

// Paints every pixel with its column and row, and counts fields.
struct CoordinateEffect {
  // beginField counts fields, so a failure that leaves this at 0 stopped before any field was
  // begun.
  int fields = 0;
  void beginField(const WaterField&) { ++fields; }
  void row(const WaterField&, float, int j, int columns, VideoPixel* out) {
    // Column goes into the second byte and row into the third. The second test expects
    // videoWord(77, j, i) for each pixel.
    for (int i = 0; i < columns; ++i) out[i] = VideoPixel{0, (uint8_t)i, (uint8_t)j, 77};
  }
};

// A module of one stream or two, each failure with a line number of its own.
WaterModule testModule(int streams) {
  // 11, 12 and 13 are the line numbers the failure cases expect. 3999 reappears in the record's
  // operator code shifted left by 16, and the path appears as sourcePath.
  return WaterModule{{{"../../src/katest", 3999}, 11, 12, 13}, streams, 0.5f, 0.5f};
}

struct Failure {
  const char* what;
  int streams;
  bool stream0, stream1, allocation;
  std::vector<std::string> calls;
  const char* message;
  int line;
};

TEST(WaterFrameTest, EveryFailureLogsItsMessageAndGivesBackWhatItHolds) {
  const Failure failures[] = {
      {"effect, no stream 0", 1, false, true, true, {"get 0 4"}, "Unable to get stream 0 field\n", 11},
      {"effect, no image", 1, true, true, false, {"get 0 4", "alloc -1 -1 1 0", "free"},
       "Unable to allocate image\n", 13},
      {"transition, no stream 0", 2, false, true, true, {"get 0 4"},
       "Unable to get stream 0 field\n", 11},
      {"transition, no stream 1", 2, true, false, true, {"get 0 4", "get 1 4", "free"},
       "Unable to get stream 1 field\n", 12},
      {"transition, no image", 2, true, true, false,
       {"get 0 4", "get 1 4", "alloc -1 -1 1 0", "free", "free"}, "Unable to allocate image\n", 13},
  };
  // A fresh host and a cleared log per case. renderWater must return -1, make exactly the listed
  // host calls, free everything it obtained, misuse nothing, and log exactly one record.
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    TestHost host;
    if (f.stream0) host.setStream(0, TestPicture::filled(6, 4, videoWord(16, 128, 128)));
    if (f.stream1) host.setStream(1, TestPicture::filled(6, 4, videoWord(16, 128, 128)));
    host.failAllocation = !f.allocation;
    loggedRecords().clear();
    CoordinateEffect effect;
    OpRequest request = {OpRender, 0, 0, 10, 4};
    EXPECT_EQ(renderWater(&request, testModule(f.streams), effect), -1);
    EXPECT_EQ(host.calls, f.calls);
    EXPECT_EQ(host.outstanding(), 0);
    EXPECT_EQ(host.misuses, 0);
    EXPECT_EQ(effect.fields, 0);
    ASSERT_EQ(loggedRecords().size(), 1u);
    const LogRecord& r = loggedRecords()[0];
    EXPECT_EQ(r.level, 0x200);
    EXPECT_EQ(r.line, f.line);
    EXPECT_EQ(r.sourcePath, "../../src/katest");
    EXPECT_EQ((uint32_t)r.operatorCode, 3999u << 16);
    EXPECT_EQ(r.message, f.message);
  }
}

// The stream is 5x3 and renderWater returns the host's put result of 3. Three abort polls mean one
// per row.
TEST(WaterFrameTest, WritesTheActiveAreaRowByRowAndPollsOncePerRow) {
  TestHost host;
  host.setStream(0, TestPicture::filled(5, 3, videoWord(16, 128, 128)), 2);
  host.putResult = 3;
  CoordinateEffect effect;
  OpRequest request = {OpRender, 0, 0, 1, 0};
  loggedRecords().clear();
  EXPECT_EQ(renderWater(&request, testModule(1), effect), 3);
  EXPECT_TRUE(loggedRecords().empty());
  EXPECT_EQ(host.abortPolls, 3);
  ASSERT_TRUE(host.delivered);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(host.output.at(i, j), videoWord(77, j, i)) << i << "," << j;
}

}  // namespace
