// Writes an a.out image made by hand, without the compiler: its entry returns
// a list in data whose action (returning 42) is found through a data
// relocation against text. Given a second argument, it writes the same image
// damaged: "bad-magic" (another a.out magic) or "truncated" (cut off inside
// its symbol table), which the shell must refuse.
#include <stdio.h>
#include <string.h>

#include "runtime/oprecords.h"
#include "tests/imagebuilder.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  const char* damage = argc == 3 ? argv[2] : "";
  ImageBuilder b = ImageBuilder::returning(0x40 /* text size: list at data + 0 */, 0x40, 0x20);
  b.textRelocations.push_back({1, aout::relocationWord(aout::SegmentData, false, false)});
  b.text[0x10] = 0xB8;   // action: mov $42, %eax; ret
  b.putTextWord(0x11, 42);
  b.text[0x15] = 0xC3;
  uint32_t list[] = {OPE1, 0, OPE3, 0x10, 0};
  memcpy(b.data.data(), list, sizeof list);
  b.dataRelocations.push_back({12, aout::relocationWord(aout::SegmentText, false, false)});
  if (strcmp(damage, "bad-magic") == 0) b.magic = 0x10B;   // ZMAGIC
  std::vector<uint8_t> image = b.build();
  if (strcmp(damage, "truncated") == 0) image.resize(image.size() - b.symbols.size() * 6);
  FILE* out = fopen(argv[1], "wb");
  if (!out || fwrite(image.data(), 1, image.size(), out) != image.size() || fclose(out) != 0) return 1;
  return 0;
}
