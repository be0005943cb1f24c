// Renders fields of one effect module, built as ordinary code, through the
// test host: a target for profilers (perf record, callgrind), which see the
// module's own symbols here and only anonymous pages in a loaded plug-in.
// Speed itself is measured by `vxhost bench`.
//
//   profile_<plug-in> [fields [width height [value...]]]
//
// Values, when given, replace the parameters' defaults in the order the
// module lists them (tx_sphere: direction, spin, quality).
#include <stdio.h>
#include <stdlib.h>

#include "runtime/operator.h"
#include "runtime/oprecords.h"
#include "tests/testhost.h"

namespace {

// A picture with structure everywhere, so that every conversion and
// sampler path runs.
TestPicture pattern(int width, int height, int seed) {
  TestPicture picture = TestPicture::filled(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.pixels[y * width + x] =
          videoWord(16 + (x * 219 / width + y + seed) % 220, 64 + (y * 128 / height),
                    96 + ((x / 16 + y / 16 + seed) % 2) * 64);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  int fields = argc > 1 ? atoi(argv[1]) : 20;
  int width = argc > 3 ? atoi(argv[2]) : 720, height = argc > 3 ? atoi(argv[3]) : 288;
  ParameterValues values = readValueSlots(GetOperatorInfo());
  for (int k = 4; k < argc && k - 4 < MaxParameters; ++k) values.at[k - 4] = atoi(argv[k]);
  if (fields < 1 || width < 1 || height < 1 || argc > 4 + MaxParameters) {
    fprintf(stderr, "usage: profile_<plug-in> [fields [width height [value...]]]\n");
    return 2;
  }
  for (int i = 0; i < fields; ++i) {
    TestHost host;
    host.setStream(0, pattern(width, height, 0));
    host.setStream(1, pattern(width, height, 7));
    host.outputWidth = width;
    host.outputHeight = height;
    OpRequest request = {OpRender, 0, 0, (uint32_t)fields, (uint32_t)i};
    if (renderOperator(&request, &values) != 0) {
      fprintf(stderr, "field %d failed\n", i);
      return 1;
    }
  }
  return 0;
}
