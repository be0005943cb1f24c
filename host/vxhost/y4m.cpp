/*
 * Reads and writes YUV4MPEG2 streams: a header line, then for each frame a FRAME line followed by
 * the Y plane and, unless the layout is mono, the Cb and Cr planes. Y4mReader::readHeader must run
 * first, because it fills format_, which sizes every frame read after it. readFrame turns the
 * planes into a full-resolution Picture, and countFrames only skips over them. Y4mWriter writes
 * the header just before the first frame, then turns each Picture back into planes in the same
 * layout.
 */
#include "host/vxhost/y4m.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <algorithm>
#include <sstream>

namespace vxhost {

namespace {

const char Magic[] = "YUV4MPEG2";
const char FrameMagic[] = "FRAME";
constexpr size_t MaxHeaderLine = 4096;   // a longer line is not a header
constexpr size_t ReadChunk = 1 << 20;    // planes grow by this, so a truncated
                                         // file costs only what it holds

const ChromaLayout Layouts[] = {
    {"420jpeg", 1, 1, true, false, false}, {"420mpeg2", 1, 1, true, true, false},
    {"420paldv", 1, 1, true, true, true},  {"420", 1, 1, true, false, false},
    {"422", 1, 0, true, true, false},      {"444", 0, 0, true, false, false},
    {"mono", 0, 0, false, false, false},
};

// Rounds up, so an odd width keeps its last chroma column: 1919 at shiftX 1 gives (1919 + 1) >> 1
// = 960.
int chromaWidth(const VideoFormat& f) { return (f.width + (1 << f.chroma->shiftX) - 1) >> f.chroma->shiftX; }
int chromaHeight(const VideoFormat& f) { return (f.height + (1 << f.chroma->shiftY) - 1) >> f.chroma->shiftY; }

// A decimal int; anything that does not fit is refused, never clamped
// (long is 32 bits in the i386 build, so the number is read as 64 bits).
bool parseInt(const std::string& text, int& value) {
  // Text of more than 19 characters is refused before strtoll sees it.
  if (text.empty() || text.size() > 19) return false;
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(text.c_str(), &end, 10);
  // A nonzero *end refuses trailing characters, so "12x" fails instead of reading as 12.
  if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  value = (int)v;
  return true;
}

bool parseRatio(const std::string& text, Rational& r) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  // Negative parts are refused, but 0 is allowed here because an unknown aspect is 0:0; the F tag
  // rejects zeros itself.
  return parseInt(text.substr(0, colon), r.num) && parseInt(text.substr(colon + 1), r.den) &&
         r.num >= 0 && r.den >= 0;
}

Status malformed(const std::string& what) {
  return Status::failure("not a valid YUV4MPEG2 header: " + what);
}

Status parseToken(const std::string& token, VideoFormat& f) {
  // Tokens from operator>> are never empty, so token[0] and substr(1) are always valid.
  std::string value = token.substr(1);
  std::string quoted = "'" + printable(token) + "'";
  switch (token[0]) {
    case 'W':
      if (!parseInt(value, f.width) || f.width < 1) return malformed("bad width " + quoted);
      return Status();
    case 'H':
      if (!parseInt(value, f.height) || f.height < 1) return malformed("bad height " + quoted);
      return Status();
    case 'F':
      if (!parseRatio(value, f.rate) || f.rate.num == 0 || f.rate.den == 0)
        return malformed("bad frame rate " + quoted);
      return Status();
    case 'A':
      if (!parseRatio(value, f.aspect)) return malformed("bad aspect " + quoted);
      return Status();
    case 'I':
      // A header of I? is read as progressive.
      if (value == "p" || value == "?") f.interlace = Interlace::Progressive;
      else if (value == "t") f.interlace = Interlace::TopFirst;
      else if (value == "b") f.interlace = Interlace::BottomFirst;
      else if (value == "m")
        return Status::failure("mixed interlacing (Im) is not supported; convert the clip "
                               "to one field order first");
      else return malformed("bad interlacing " + quoted);
      return Status();
    case 'C':
      f.chroma = findChroma(value);
      if (!f.chroma)
        return Status::failure("unsupported chroma layout " + quoted + "; vxhost reads " +
                               supportedChromaTags());
      return Status();
    default:   // X comments and tags of later versions carry nothing we need
      return Status();
  }
}

// Reads up to and including a line feed, at most limit bytes.
bool readLine(ByteSource& source, std::string& line, size_t limit, bool& sawAny) {
  // Returns false both at end of input and when limit bytes pass without a line feed; sawAny lets
  // callers tell an empty stream from a cut-off line.
  line.clear();
  sawAny = false;
  char c;
  while (line.size() < limit) {
    if (source.read(&c, 1) != 1) return false;
    sawAny = true;
    if (c == '\n') return true;
    line.push_back(c);
  }
  return false;
}

// Grows bytes a chunk at a time and stops at the first short read. got then reports the shortfall,
// and the returned status covers only source errors.
Status readExactly(ByteSource& source, std::vector<uint8_t>& bytes, size_t size, size_t& got) {
  bytes.clear();
  got = 0;
  while (got < size) {
    size_t step = std::min(ReadChunk, size - got);
    bytes.resize(got + step);
    size_t n = source.read(bytes.data() + got, step);
    got += n;
    if (n < step) break;
  }
  return source.error();
}

}  // namespace

const ChromaLayout* findChroma(const std::string& tag) {
  for (const ChromaLayout& layout : Layouts)
    if (tag == layout.tag) return &layout;
  return nullptr;
}

// Layouts[5] is the "444" entry, so reordering the table changes what this returns.
const ChromaLayout& chroma444() { return Layouts[5]; }

std::string supportedChromaTags() {
  std::string list;
  for (const ChromaLayout& layout : Layouts) list += (list.empty() ? "" : ", ") + std::string(layout.tag);
  return list;
}

Status parseY4mHeader(const std::string& line, VideoFormat& format) {
  VideoFormat f;
  f.width = f.height = 0;
  // A later C tag overrides this default.
  f.chroma = findChroma("420jpeg");   // a header without a C tag means 4:2:0
  // Only the first nine bytes are compared, so a line shorter than that also fails here.
  if (line.compare(0, sizeof Magic - 1, Magic) != 0)
    return Status::failure("not a YUV4MPEG2 file (it does not start with YUV4MPEG2)");
  std::istringstream tokens(line.substr(sizeof Magic - 1));
  std::string token;
  while (tokens >> token) VX_TRY(parseToken(token, f));
  if (f.width == 0 || f.height == 0) return malformed("no W or H tag");
  // The product is taken in 64 bits so that large sides cannot overflow int; 10000x8000 =
  // 80,000,000 exceeds 8192 * 8192 = 67,108,864 and is refused.
  if ((int64_t)f.width * f.height > MaxFramePixels || f.width > MaxImageSide || f.height > MaxImageSide)
    return Status::failure("frames of " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                           " are larger than vxhost handles (" + std::to_string(MaxImageSide) +
                           " a side, 8192x8192 in all)");
  // format is assigned only on success, so a failed parse leaves the caller's value untouched.
  format = f;
  return Status();
}

std::string formatY4mHeader(const VideoFormat& f) {
  // Any interlacing other than top or bottom first is written as p.
  const char order = f.interlace == Interlace::TopFirst ? 't'
                     : f.interlace == Interlace::BottomFirst ? 'b' : 'p';
  std::ostringstream out;
  out << Magic << " W" << f.width << " H" << f.height << " F" << f.rate.num << ':' << f.rate.den
      << " I" << order << " A" << f.aspect.num << ':' << f.aspect.den << " C" << f.chroma->tag
      << '\n';
  return out.str();
}

// For 1920x1080 at 4:2:0 this is 2,073,600 luma bytes plus 2 * 960 * 540 = 1,036,800 chroma bytes,
// 3,110,400 in all.
size_t y4mFrameBytes(const VideoFormat& f) {
  size_t luma = (size_t)f.width * f.height;
  return f.chroma->hasChroma ? luma + 2 * (size_t)chromaWidth(f) * chromaHeight(f) : luma;
}

Status Y4mReader::readHeader() {
  std::string line;
  bool sawAny;
  // A stream error takes priority; after that an empty file, a wrong magic and a header with no
  // line feed each get their own message.
  if (!readLine(source_, line, MaxHeaderLine, sawAny)) {
    VX_TRY(source_.error());
    if (!sawAny) return Status::failure("the file is empty");
    if (line.compare(0, sizeof Magic - 1, Magic) != 0)
      return Status::failure("not a YUV4MPEG2 file (it does not start with YUV4MPEG2)");
    return malformed("the header line does not end");
  }
  return parseY4mHeader(line, format_);
}

Status Y4mReader::readFrameLine(bool& end) {
  std::string line;
  bool sawAny;
  std::string which = "frame " + std::to_string(frameNumber_);
  end = false;
  if (!readLine(source_, line, MaxHeaderLine, sawAny)) {
    VX_TRY(source_.error());
    // No bytes at all before the FRAME line is a clean end of stream; any partial line counts as
    // truncation.
    if (!sawAny) {
      end = true;
      return Status();
    }
    return Status::failure(which + " is truncated in its FRAME line");
  }
  // The line must be exactly FRAME or FRAME followed by a space; any frame parameters after the
  // space are ignored.
  if (line.compare(0, sizeof FrameMagic - 1, FrameMagic) != 0 ||
      (line.size() > 5 && line[5] != ' '))
    return Status::failure(which + " does not start with FRAME; the file is damaged");
  return Status();
}

Status Y4mReader::readFrame(Picture& picture, bool& end) {
  VX_TRY(readFrameLine(end));
  if (end) return Status();
  size_t size = y4mFrameBytes(format_), got;
  VX_TRY(readExactly(source_, planes_, size, got));
  if (got < size)
    return Status::failure("frame " + std::to_string(frameNumber_) + " is truncated (" +
                           std::to_string(got) + " of " + std::to_string(size) + " bytes)");
  const VideoFormat& f = format_;
  picture.resize(f.width, f.height);
  const uint8_t* luma = planes_.data();
  if (!f.chroma->hasChroma) {
    // Mono frames get neutral chroma, 128 for both Cb and Cr.
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = packPixel(luma[i], 128, 128);
  } else {
    // The resampler is built from format_ on the first frame that has chroma and reused for every
    // later frame.
    if (!chroma_) chroma_.reset(new ChromaResampler(f));
    const uint8_t* cb = luma + (size_t)f.width * f.height;
    // The Cr plane starts one chroma plane after Cb, offset by the resampler's own plane width
    // times height.
    chroma_->upsample(luma, cb, cb + (size_t)chroma_->width() * chroma_->height(), picture);
  }
  // frameNumber_ advances only after a complete frame, so error messages name the frame that
  // failed.
  ++frameNumber_;
  return Status();
}

// Consumes the stream and advances frameNumber_, so a readFrame call afterwards meets the end of
// the stream.
Status Y4mReader::countFrames(long& frames) {
  frames = 0;
  size_t size = y4mFrameBytes(format_);
  for (;;) {
    bool end;
    VX_TRY(readFrameLine(end));
    if (end) return Status();
    // A failed skip is reported as the source's error if it has one, and otherwise as truncation.
    if (!source_.skip(size)) {
      VX_TRY(source_.error());
      return Status::failure("frame " + std::to_string(frameNumber_) + " is truncated");
    }
    ++frameNumber_;
    ++frames;
  }
}

Status Y4mWriter::writeFrame(const Picture& picture) {
  const VideoFormat& f = format_;
  if (picture.width != f.width || picture.height != f.height)
    return Status::failure("internal error: a picture of the wrong size for the output");
  // The header is written lazily, so a writer that receives no frames writes nothing.
  if (!headerWritten_) {
    std::string header = formatY4mHeader(f);
    VX_TRY(sink_.write(header.data(), header.size()));
    headerWritten_ = true;
  }
  static const char frameLine[] = "FRAME\n";
  VX_TRY(sink_.write(frameLine, sizeof frameLine - 1));

  size_t lumaSize = (size_t)f.width * f.height;
  planes_.resize(y4mFrameBytes(f));
  // Luma is copied at full resolution; only chroma goes through the resampler.
  for (size_t i = 0; i < lumaSize; ++i) planes_[i] = (uint8_t)pixelY(picture.pixels[i]);
  if (f.chroma->hasChroma) {
    uint8_t* cb = planes_.data() + lumaSize;
    chroma_.downsample(picture, cb, cb + (size_t)chroma_.width() * chroma_.height());
  }
  // One write covers all planes of the frame, and its status is this call's result.
  return sink_.write(planes_.data(), planes_.size());
}

}  // namespace vxhost
