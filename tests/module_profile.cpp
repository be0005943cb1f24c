// Renders fields of one effect module, built as ordinary code, through the
// test host: a target for profilers (perf record, callgrind), which see the
// module's own symbols here and only anonymous pages in a loaded plug-in.
// Speed itself is measured by `vxhost bench`.
//
//   profile_<plug-in> [fields [width height]]
#include <stdio.h>
#include <stdlib.h>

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

OpActionFunction actionOf(const OpTag* pairs) {
  for (; pairs->tag; ++pairs)
    if (pairs->tag == OPE3) return (OpActionFunction)pairs->value;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int fields = argc > 1 ? atoi(argv[1]) : 20;
  int width = argc > 3 ? atoi(argv[2]) : 720, height = argc > 3 ? atoi(argv[3]) : 288;
  OpActionFunction action = actionOf(GetOperatorInfo());
  if (!action || fields < 1 || width < 1 || height < 1) {
    fprintf(stderr, "usage: profile_<plug-in> [fields [width height]]\n");
    return 2;
  }
  for (int i = 0; i < fields; ++i) {
    TestHost host;
    host.setStream(0, pattern(width, height, 0));
    host.setStream(1, pattern(width, height, 7));
    host.outputWidth = width;
    host.outputHeight = height;
    OpRequest request = {OpRender, 0, 0, (uint32_t)fields, (uint32_t)i};
    if (action(&request) != 0) {
      fprintf(stderr, "field %d failed\n", i);
      return 1;
    }
  }
  return 0;
}
