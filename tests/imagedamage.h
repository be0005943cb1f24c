// Damage done to a module image as a bad copy, disk or download does it:
// the image cut short, or bits flipped in one of its parts. Shared by the
// loader's own fuzz run and the run through vxhost.
#pragma once

#include <dirent.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shell/aout.h"

namespace vxtest {

enum class ImagePart { Whole, Header, Relocations, Symbols, Strings };
constexpr ImagePart DamagedParts[] = {ImagePart::Whole, ImagePart::Header, ImagePart::Relocations,
                                      ImagePart::Symbols, ImagePart::Strings};

inline const char* partName(ImagePart part) {
  switch (part) {
    case ImagePart::Whole: return "whole image";
    case ImagePart::Header: return "header";
    case ImagePart::Relocations: return "relocations";
    case ImagePart::Symbols: return "symbols";
    case ImagePart::Strings: return "strings";
  }
  return "";
}

// The byte range [begin, end) of a part of a sound image, from its header.
inline void partRange(const std::vector<uint8_t>& image, ImagePart part, size_t& begin, size_t& end) {
  using namespace aout;
  uint32_t w[8];
  memcpy(w, image.data(), sizeof w);
  size_t relocations = HeaderSize + w[WordTextSize] + w[WordDataSize];
  size_t symbols = relocations + w[WordTextRelocationsSize] + w[WordDataRelocationsSize];
  size_t strings = symbols + w[WordSymbolsSize];
  switch (part) {
    case ImagePart::Whole: begin = 0, end = image.size(); break;
    case ImagePart::Header: begin = 0, end = HeaderSize; break;
    case ImagePart::Relocations: begin = relocations, end = symbols; break;
    case ImagePart::Symbols: begin = symbols, end = strings; break;
    case ImagePart::Strings: begin = strings, end = image.size(); break;   // from its size word
  }
}

// Damages a sound image: Whole cuts it short anywhere (when cutting is
// allowed, else flips a bit anywhere); any other part gets one to three bits
// flipped inside it.
inline std::vector<uint8_t> damageImage(std::vector<uint8_t> image, ImagePart part, std::mt19937& random,
                                        bool cut = true) {
  size_t begin = 0, end = 0;
  partRange(image, part, begin, end);
  if (part == ImagePart::Whole && cut) {
    image.resize(random() % image.size());
    return image;
  }
  if (end <= begin) return image;
  for (int flips = 1 + random() % 3; flips > 0; --flips)
    image[begin + random() % (end - begin)] ^= (uint8_t)(1u << random() % 8);
  return image;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The module images the build made, by plug-in name.
inline std::vector<std::string> moduleImageNames() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(VX_MODULE_IMAGE_DIR)) {
    while (dirent* e = readdir(dir)) {
      std::string file = e->d_name;
      if (file.size() > 5 && file.compare(file.size() - 5, 5, ".aout") == 0)
        names.push_back(file.substr(0, file.size() - 5));
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string moduleImagePath(const std::string& name) {
  return std::string(VX_MODULE_IMAGE_DIR) + "/" + name + ".aout";
}

}  // namespace vxtest
