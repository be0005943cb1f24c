/*
 * Opens the clips a render reads, as objects behind the Clip interface. openClip decides the kind
 * from the name and file. Built-in patterns are drawn per frame and animated by the frame number.
 * Pipes and YUV4MPEG2 files are read directly. Other files are decoded by a child ffmpeg, whose
 * exit status is checked when the stream ends or fails. A source found to hold exactly one picture
 * is wrapped in a StillClip, which reads it once and repeats it. The file also parses --size and
 * --rate.
 */
#include "host/vxhost/clips.h"

#include "host/vxhost/output.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

namespace vxhost {

namespace {

const char BuiltinPrefix[] = "builtin:";

// 75% colour bars, left to right, as studio-range Y'CbCr.
const uint8_t Bars[8][3] = {
    {180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
    {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128},
};

// One turn of a sine in SineSteps steps, amplitude 1024, built once.
constexpr int SineSteps = 1024;
// Filled on the first call and reused after that.
const int* sineTable() {
  static int table[SineSteps];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < SineSteps; ++i) table[i] = (int)lround(1024.0 * sin(2 * M_PI * i / SineSteps));
    ready = true;
  }
  return table;
}
int sine(long phase, int amplitude) {
  // A double modulo wraps negative phases: phase -1 gives ((-1 % 1024) + 1024) % 1024 = 1023.
  return sineTable()[((phase % SineSteps) + SineSteps) % SineSteps] * amplitude / 1024;
}

void drawBars(Picture& f) {
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // Each of the eight bars spans width/8 columns; with width 720, x 90 gives 720/720, bar 1.
      const uint8_t* c = Bars[(long)x * 8 / f.width];
      f.row(y)[x] = packPixel(c[0], c[1], c[2]);
    }
}

// Rings whose frequency grows with the distance from the centre, moving
// outwards by a step each frame, with slow colour waves across.
void drawZonePlate(Picture& f, int n) {
  long cx = f.width / 2, cy = f.height / 2;
  // Half a cycle per pixel, the finest a picture holds, at the corners.
  long corner = std::max(1L, (long)sqrt((double)(cx * cx + cy * cy)));
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      long dx = x - cx, dy = y - cy;
      // 40 steps a frame move the rings by one phase increment per frame.
      long phase = (long)((long long)(dx * dx + dy * dy) * (SineSteps / 4) / corner) - 40L * n;
      f.row(y)[x] = packPixel(126 + sine(phase, 100), 128 + sine(x * 4L + 8L * n, 48),
                              128 + sine(y * 4L - 8L * n, 48));
    }
}

void drawGradient(Picture& f) {
  // The max avoids dividing by zero for a width or height of one; at x = w, Y' reaches 16 + 219 =
  // 235.
  int w = std::max(1, f.width - 1), h = std::max(1, f.height - 1);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      f.row(y)[x] = packPixel(16 + 219 * x / w, 16 + 224 * y / h, 240 - 224 * y / h);
}

// Squares an eighth of the shorter side wide, sliding right two pixels a frame.
void drawChecker(Picture& f, int n) {
  // For 720x576, side is 576/8 = 72; the minimum of 2 keeps tiny pictures patterned.
  int side = std::max(2, std::min(f.width, f.height) / 8);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // The column is offset by 2n, so the pattern shifts two pixels a frame.
      bool light = (((x + 2L * n) / side + y / side) & 1) == 0;
      f.row(y)[x] = light ? packPixel(200, 110, 150) : packPixel(40, 170, 110);
    }
}

Status parseColour(const std::string& text, uint32_t& pixel) {
  int y, cb, cr;
  char extra;
  // The trailing %c catches extra text: "1,2,3x" scans four items and is rejected.
  if (sscanf(text.c_str(), "%d,%d,%d%c", &y, &cb, &cr, &extra) != 3 || y < 0 || y > 255 ||
      cb < 0 || cb > 255 || cr < 0 || cr > 255)
    return Status::usage("builtin:color takes Y,Cb,Cr, three numbers from 0 to 255, not '" + text + "'");
  pixel = packPixel(y, cb, cr);
  return Status();
}

class BuiltinClip : public Clip {
 public:
  BuiltinClip(const std::string& clipName, const ClipSettings& s) {
    name_ = clipName;
    format_.width = s.width;
    format_.height = s.height;
    format_.rate = s.rate;
    format_.aspect = Rational{0, 0};
    format_.interlace = s.interlace;
  }
  const VideoFormat& format() const override { return format_; }
  Status next(Picture& frame, bool& end) override {
    end = false;
    frame.resize(format_.width, format_.height);
    // The counter advances on every call, so the moving patterns change from frame to frame.
    return drawBuiltin(name_, frameNumber_++, frame);
  }
  Status length(long& frames) override {
    // -1 marks a clip without end.
    frames = -1;
    return Status();
  }
  bool isBuiltin() const override { return true; }

 private:
  VideoFormat format_;
  int frameNumber_ = 0;
};

class Y4mClip : public Clip {
 public:
  Y4mClip(std::unique_ptr<ByteSource> source, const std::string& name, bool readAgain = true)
      : source_(std::move(source)), reader_(*source_), readAgain_(readAgain) {
    name_ = name;
  }
  // Must succeed before format() or next() is used.
  Status open() { return reader_.readHeader().within(name_); }
  const VideoFormat& format() const override { return reader_.format(); }
  Status next(Picture& frame, bool& end) override { return reader_.readFrame(frame, end).within(name_); }
  bool quickLength() const override { return readAgain_; }
  Status length(long& frames) override {
    // A pipe's bytes are consumed once, so it cannot be counted without losing frames.
    if (!readAgain_)
      return Status::usage(name_ + " is a pipe, whose frames cannot be counted ahead; give --frames");
    // Count on a second reading of the file, so this one stays where it is.
    std::unique_ptr<ByteSource> again;
    VX_TRY(openFileSource(name_, again));
    Y4mReader counter(*again);
    VX_TRY(counter.readHeader().within(name_));
    return counter.countFrames(frames).within(name_);
  }

 protected:
  std::unique_ptr<ByteSource> source_;
  Y4mReader reader_;
  bool readAgain_;   // a file, not a pipe
};

// A stream held in memory, for tests.
class MemoryY4mClip : public Y4mClip {
 public:
  MemoryY4mClip(const std::string& bytes, const std::string& name)
      : Y4mClip(std::make_unique<MemorySource>(bytes), name), bytes_(bytes) {}
  Status length(long& frames) override {
    // A fresh source leaves the main reader's position untouched.
    MemorySource again(bytes_);
    Y4mReader counter(again);
    VX_TRY(counter.readHeader().within(name_));
    return counter.countFrames(frames).within(name_);
  }

 private:
  std::string bytes_;
};

class FfmpegClip : public Clip {
 public:
  FfmpegClip(const std::string& file, const ClipSettings& settings) : settings_(settings) { name_ = file; }
  Status open() {
    // Damage shows when the pictures are decoded, with the --ignore-damage hint.
    VX_TRY(probeMedia(settings_.ffmpeg, name_, media_, ChildMessages::Tolerate).within(name_));
    if (!media_.hasVideo) return Status::failure(name_ + " holds no pictures");
    VX_TRY(startFfmpegReader(settings_.ffmpeg, name_, child_).within(name_));
    // The pipe's descriptor passes to the FdSource, which the Y4M reader then reads.
    source_.reset(new FdSource(child_->releasePipe(), name_, true));
    reader_.reset(new Y4mReader(*source_));
    Status header = reader_->readHeader();
    // A failed header still goes through decodeFailure, so ffmpeg's own reason is reported.
    if (!header.ok()) return decodeFailure(header);
    return Status();
  }
  const VideoFormat& format() const override { return reader_->format(); }
  Status next(Picture& frame, bool& end) override {
    Status status = reader_->readFrame(frame, end);
    // The end of stream is also routed through decodeFailure, so damage reported by ffmpeg's exit
    // is not missed.
    if (!status.ok() || end) return decodeFailure(status);
    return Status();
  }
  bool quickLength() const override { return false; }
  Status length(long& frames) override {
    // Counting starts a second decode of the whole file, so quickLength is false.
    FfmpegClip counter(name_, settings_);
    VX_TRY(counter.open());
    Status status = counter.reader_->countFrames(frames);
    return counter.decodeFailure(status);
  }
  const MediaInfo* media() const override { return &media_; }

 private:
  // ffmpeg's own reason goes first when it failed; a damaged input is a
  // failure even when ffmpeg decoded around the damage and exited 0.
  Status decodeFailure(const Status& status) {
    source_.reset();
    bool tolerate = settings_.ignoreDamage;
    Status child = child_->wait(tolerate ? ChildMessages::Tolerate : ChildMessages::Fail);
    // The read succeeded but ffmpeg failed, which means the input was damaged; without
    // --ignore-damage this is an error.
    if (!child.ok() && status.ok() && !tolerate)
      return Status::failure(child.message() + " (--ignore-damage renders what can be decoded)").within(name_);
    // When both failed, ffmpeg's message wins.
    if (!child.ok()) return child.within(name_);
    return status.within(name_);
  }
  ClipSettings settings_;
  MediaInfo media_;
  std::unique_ptr<ChildProcess> child_;
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<Y4mReader> reader_;
};

// A clip of one picture, held: an image file, or a YUV4MPEG2 file of one
// frame. It never ends, like a built-in clip.
class StillClip : public Clip {
 public:
  // clip_ is declared before format_, so it is already set when format_ copies its format.
  explicit StillClip(std::unique_ptr<Clip> picture) : clip_(std::move(picture)), format_(clip_->format()) {
    name_ = clip_->name();
  }
  Status open() {
    bool end = false;
    // The first read must yield a picture, and the second must report the end.
    VX_TRY(clip_->next(picture_, end));
    if (end) return Status::failure(name_ + " holds no pictures");
    Picture second;
    VX_TRY(clip_->next(second, end));
    if (!end) return Status::failure(name_ + " holds more than one picture; it is not a still");
    // A held picture repeats whole, so it is progressive whatever its file said.
    format_.interlace = Interlace::Progressive;
    // The source is released once its only picture is held.
    clip_.reset();
    return Status();
  }
  const VideoFormat& format() const override { return format_; }
  Status next(Picture& frame, bool& end) override {
    end = false;
    // Copies the held picture on each call.
    frame = picture_;
    return Status();
  }
  Status length(long& frames) override {
    frames = -1;
    return Status();
  }
  bool isStill() const override { return true; }
  void setRate(const Rational& rate) override { format_.rate = rate; }

 private:
  std::unique_ptr<Clip> clip_;
  VideoFormat format_;
  Picture picture_;
};

Status holdStill(std::unique_ptr<Clip>& clip) {
  // On failure clip stays empty, because it was moved from.
  auto still = std::make_unique<StillClip>(std::move(clip));
  VX_TRY(still->open());
  clip = std::move(still);
  return Status();
}

bool startsWithY4mMagic(const std::string& path) {
  std::unique_ptr<ByteSource> source;
  if (!openFileSource(path, source).ok()) return false;
  char magic[9];
  // A file shorter than the nine magic bytes is not taken as YUV4MPEG2.
  return source->read(magic, sizeof magic) == sizeof magic && memcmp(magic, "YUV4MPEG2", 9) == 0;
}

bool hasY4mExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  // The extension must match exactly in case: ".Y4M" matches but ".Yuv4mpeg" does not.
  return ext == ".y4m" || ext == ".Y4M" || ext == ".yuv4mpeg";
}

}  // namespace

// sizeof counts the terminating NUL, so only the eight prefix characters are compared.
bool isBuiltinClip(const std::string& clipName) { return clipName.compare(0, sizeof BuiltinPrefix - 1, BuiltinPrefix) == 0; }

std::string builtinClipNames() { return "bars, zoneplate, gradient, checker, color=Y,Cb,Cr"; }

Status drawBuiltin(const std::string& clipName, int n, Picture& f) {
  // Assumes the name carries the prefix; openClip checks that through isBuiltinClip.
  std::string what = clipName.substr(sizeof BuiltinPrefix - 1);
  if (what == "bars") drawBars(f);
  else if (what == "zoneplate") drawZonePlate(f, n);
  else if (what == "gradient") drawGradient(f);
  else if (what == "checker") drawChecker(f, n);
  else if (what.compare(0, 6, "color=") == 0) {
    uint32_t pixel = 0;
    VX_TRY(parseColour(what.substr(6), pixel));
    // A colour clip is one flat pixel repeated over the whole picture.
    std::fill(f.pixels.begin(), f.pixels.end(), pixel);
  } else {
    return Status::usage("unknown built-in clip '" + clipName + "'; there are builtin: " + builtinClipNames());
  }
  return Status();
}

Status openY4mClip(const std::string& bytes, const std::string& name, std::unique_ptr<Clip>& clip) {
  auto y4m = std::make_unique<MemoryY4mClip>(bytes, name);
  VX_TRY(y4m->open());
  clip = std::move(y4m);
  return Status();
}

Status openClip(const std::string& clipName, const ClipSettings& settings, std::unique_ptr<Clip>& clip) {
  if (isBuiltinClip(clipName)) {
    // Drawing into a 1x1 picture rejects an unknown name or a bad colour at open time, not at the
    // first frame.
    VX_TRY(checkFieldSize(settings.width, settings.height));
    Picture probe;
    probe.resize(1, 1);
    VX_TRY(drawBuiltin(clipName, 0, probe));
    clip.reset(new BuiltinClip(clipName, settings));
    return Status();
  }
  // openFileSource is called only to produce the error message.
  if (access(clipName.c_str(), R_OK) != 0) {
    std::unique_ptr<ByteSource> source;
    return openFileSource(clipName, source);   // says why
  }
  // A pipe is read once, as YUV4MPEG2: nothing may be read from it ahead.
  struct stat st;
  bool regular = stat(clipName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A non-regular file, such as a pipe, is always read as YUV4MPEG2, since probing it would
  // consume bytes.
  if (!regular || startsWithY4mMagic(clipName) || hasY4mExtension(clipName)) {
    std::unique_ptr<ByteSource> source;
    VX_TRY(openFileSource(clipName, source));
    auto y4m = std::make_unique<Y4mClip>(std::move(source), clipName, regular);
    VX_TRY(y4m->open());
    long frames = 0;
    // Only a regular file is counted; a file of exactly one frame becomes a still.
    if (regular) VX_TRY(y4m->length(frames));
    clip = std::move(y4m);
    return frames == 1 ? holdStill(clip) : Status();
  }
  VX_TRY(requireFfmpeg(settings.ffmpeg, "reading " + clipName + ", which is not a YUV4MPEG2 file,"));
  auto decoded = std::make_unique<FfmpegClip>(clipName, settings);
  VX_TRY(decoded->open());
  clip = std::move(decoded);
  // Decoded image files are held as stills; the decoder must report exactly one picture.
  return isStillImageName(clipName) ? holdStill(clip) : Status();
}

Status parseSize(const std::string& text, int& width, int& height) {
  int w, h;
  char extra;
  // At least two lines, so each field has one. The product is taken in 64 bits so it cannot
  // overflow int.
  if (sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 1 || h < 2 || w > MaxImageSide ||
      h > MaxImageSide || (int64_t)w * h > MaxFramePixels)
    return Status::usage("--size takes WIDTHxHEIGHT, at least 1x2, at most " + std::to_string(MaxImageSide) +
                         " a side and as many pixels as 8192x8192 in all, not '" + text + "'");
  width = w;
  height = h;
  return Status();
}

Status parseRate(const std::string& text, Rational& rate) {
  int num = 0, den = 1, used = 0;
  // %n requires the whole text to be consumed: "25" matches here, and "30000/1001" only in the
  // ratio form.
  bool whole = sscanf(text.c_str(), "%d%n", &num, &used) == 1 && (size_t)used == text.size();
  bool ratio = sscanf(text.c_str(), "%d/%d%n", &num, &den, &used) == 2 && (size_t)used == text.size();
  // den of at least 1 keeps the rate from dividing by zero.
  if (!(whole || ratio) || num < 1 || den < 1)
    return Status::usage("--rate takes frames per second as N or N/D (25, 30000/1001), not '" + text + "'");
  rate = Rational{num, den};
  return Status();
}

}  // namespace vxhost
