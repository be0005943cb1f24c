#include "host/vxhost/output.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxhost {

namespace {

// Temporary files that an interrupted render must not leave behind, kept
// where a signal handler can reach them without allocating.
constexpr int MaxPending = 8;
constexpr size_t MaxPendingPath = 4096;
char pendingPaths[MaxPending][MaxPendingPath];
volatile sig_atomic_t pendingUsed[MaxPending];

void addPending(const std::string& path) {
  for (int i = 0; i < MaxPending; ++i)
    if (!pendingUsed[i] && path.size() < MaxPendingPath) {
      memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
      pendingUsed[i] = 1;
      return;
    }
}

void dropPending(const std::string& path) {
  for (int i = 0; i < MaxPending; ++i)
    if (pendingUsed[i] && path == pendingPaths[i]) pendingUsed[i] = 0;
}

void removePendingAndExit(int signal) {
  removeTemporaryFiles();
  _exit(128 + signal);
}

std::string extension(const std::string& path) {
  size_t slash = path.find_last_of(PathSeparators);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = (char)tolower((unsigned char)c);
  return ext;
}

bool isStillImage(const std::string& ext) {
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "tif" ||
         ext == "tiff" || ext == "ppm";
}

}  // namespace

bool isY4mName(const std::string& path) {
  std::string ext = extension(path);
  return ext == "y4m" || ext == "yuv4mpeg";
}

void removeTemporaryFiles() {
  for (int i = 0; i < MaxPending; ++i)
    if (pendingUsed[i]) unlink(pendingPaths[i]);
}

void removeTemporaryFilesOnSignals() {
  struct sigaction action = {};
  action.sa_handler = removePendingAndExit;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
  dropPending(temp_);
}

Status TemporaryFile::create(const std::string& target) {
  target_ = target;
  size_t slash = target.find_last_of(PathSeparators);
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return Status::usage("the output '" + target + "' names a folder, not a file");
  std::string ext = extension(base);
  std::string suffix = ext.empty() ? "" : "." + ext;
  std::string pattern = folder + "/." + base + ".vxhost-XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemps(name.data(), (int)suffix.size(), O_CLOEXEC);
  if (fd_ < 0) return Status::failure("cannot write beside " + target + ": " + strerror(errno));
  temp_ = name.data();
  addPending(temp_);
  return Status();
}

int TemporaryFile::releaseFd() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

Status TemporaryFile::commit() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  // The file keeps the permissions a newly created file would have.
  mode_t mask = umask(0);
  umask(mask);
  chmod(temp_.c_str(), 0666 & ~mask);
  if (rename(temp_.c_str(), target_.c_str()) != 0)
    return Status::failure("cannot put " + target_ + " in place: " + strerror(errno));
  committed_ = true;
  dropPending(temp_);
  return Status();
}

namespace {

// Where a name leads: through a symbolic link to the file it names, so that
// the link stays a link and its target is what gets replaced.
std::string resolveTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string resolved = real;
    free(real);
    return resolved;
  }
  // A link to a file not made yet: its text, relative to the link's folder.
  char text[4096];
  ssize_t n = readlink(path.c_str(), text, sizeof text);
  if (n <= 0 || n == (ssize_t)sizeof text) return path;
  std::string link(text, (size_t)n);
  size_t slash = path.rfind('/');
  return link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
}

// A device or a fifo: written in place, since nothing can be renamed onto it.
bool isSpecialFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Formats whose default video codec (H.264) wants subsampled chroma and
// even sizes.
bool isCodecFormat(const std::string& ext) {
  return ext == "mp4" || ext == "mov" || ext == "mkv" || ext == "m4v" || ext == "matroska";
}

// ffmpeg's arguments after the picture pipe, and the layout vxhost writes
// into that pipe: vxhost subsamples the chroma itself (field by field in an
// interlaced frame), so ffmpeg only changes the depth.
std::vector<std::string> encoderArguments(const OutputSettings& settings, const std::string& ext, VideoFormat& pipe) {
  std::vector<std::string> args = settings.audio;
  if (isStillImage(ext)) {
    args.insert(args.end(), {"-frames:v", "1", "-update", "1"});
    return args;
  }
  if (!isCodecFormat(ext)) return args;
  // 4:4:4 and mono pictures become 4:2:0, which every player takes, unless
  // 4:4:4 was asked for.
  if (!pipe.chroma->hasChroma || (pipe.chroma->shiftX == 0 && !settings.chromaGiven))
    pipe.chroma = findChroma("420mpeg2");
  const ChromaLayout& c = *pipe.chroma;
  std::string pixels = c.shiftY ? "yuv420p" : c.shiftX ? "yuv422p" : "yuv444p";
  args.insert(args.end(), {"-pix_fmt", settings.depth > 8 ? pixels + "10le" : pixels});
  // H.264 codes whole chroma samples, in each field of an interlaced frame:
  // other sizes are padded at the right and bottom.
  int rows = (1 << c.shiftY) * (pipe.interlace != Interlace::Progressive ? 2 : 1);
  if (pipe.width % (1 << c.shiftX) != 0 || pipe.height % rows != 0) {
    std::string across = std::to_string(1 << c.shiftX), down = std::to_string(rows);
    args.insert(args.end(), {"-vf", "pad=ceil(iw/" + across + ")*" + across + ":ceil(ih/" + down + ")*" + down});
  }
  // Interlaced coding, with the field order in the stream (x264's own
  // option: it takes the order from nothing else) and in the container.
  bool top = pipe.interlace == Interlace::TopFirst;
  if (pipe.interlace != Interlace::Progressive)
    args.insert(args.end(), {"-flags", "+ildct+ilme", "-x264-params", top ? "tff=1" : "bff=1", "-field_order",
                             top ? "tt" : "bb"});
  return args;
}

}  // namespace

bool isStillImageName(const std::string& path) { return isStillImage(extension(path)); }

bool isY4mOutput(const OutputSettings& settings) {
  if (!settings.container.empty()) return settings.container == "y4m" || settings.container == "yuv4mpegpipe";
  return settings.path == "-" || isY4mName(settings.path) || extension(settings.path).empty();
}

Status VideoFileOutput::openFile(const OutputSettings& settings, const std::string& target) {
  std::string ext = settings.container.empty() ? extension(settings.path) : settings.container;
  VideoFormat pipe = settings.video;
  int fd = -1;
  if (isY4mOutput(settings)) {
    if (settings.path == "-") {
      signal(SIGPIPE, SIG_IGN);   // a reader that quits is an error to report, not a signal
      sink_.reset(new FdSink(STDOUT_FILENO, "standard output", false));
    } else {
      fd = direct_ ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1;
      if (direct_ && fd < 0) return Status::failure("cannot write " + settings.path + ": " + strerror(errno));
      if (!direct_) {
        VX_TRY(file_.create(target));
        fd = file_.releaseFd();
      }
      sink_.reset(new FdSink(fd, settings.path, true));
    }
  } else {
    if (isStillImage(ext) && settings.pictures != 1)
      return Status::usage(settings.path + " holds one picture and the render makes " +
                           std::to_string(settings.pictures) + "; pick one with --count and --index, or write a video");
    VX_TRY(requireFfmpeg(settings.ffmpeg, "writing " + settings.path + ", which is not a .y4m file,"));
    std::vector<std::string> args = encoderArguments(settings, ext, pipe);
    if (!settings.container.empty()) args.insert(args.end(), {"-f", settings.container});
    std::string file = direct_ ? target : "";
    if (!direct_) {
      VX_TRY(file_.create(target));
      file = written_ = file_.path();
    }
    VX_TRY(startFfmpegWriter(settings.ffmpeg, file, args, encoder_).within(settings.path));
    sink_.reset(new FdSink(encoder_->releasePipe(), settings.path, true));
  }
  writer_.reset(new Y4mWriter(*sink_, pipe));
  return Status();
}

Status VideoFileOutput::open(const OutputSettings& settings, std::unique_ptr<VideoFileOutput>& output) {
  auto out = std::unique_ptr<VideoFileOutput>(new VideoFileOutput);
  out->path_ = settings.path;
  out->ffmpeg_ = settings.ffmpeg;
  std::string target = settings.path == "-" ? "-" : resolveTarget(settings.path);
  out->direct_ = settings.path == "-" || isSpecialFile(target);
  VX_TRY(out->openFile(settings, target));
  output = std::move(out);
  return Status();
}

Status VideoFileOutput::write(const Picture& frame) {
  Status status = writer_->writeFrame(frame);
  if (!status.ok() && encoder_) {
    Status encoder = encoder_->wait();   // its reason, when it stopped reading
    if (!encoder.ok()) return encoder.within(path_);
  }
  return status;
}

Status VideoFileOutput::commit() {
  Status closed = sink_->close();
  if (encoder_) VX_TRY(encoder_->wait().within(path_));   // its reason first
  VX_TRY(closed);
  if (!written_.empty()) {
    MediaInfo info;
    Status probe = probeMedia(ffmpeg_, written_, info);
    if (probe.ok() && !info.hasVideo) probe = Status::failure("it holds no pictures");
    if (!probe.ok()) return Status::failure(path_ + ": ffmpeg wrote a file that does not read back: " + probe.message());
  }
  return direct_ ? Status() : file_.commit();
}

Status checkOutputPath(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out;
  if (output == "-" || stat(output.c_str(), &out) != 0) return Status();
  if (S_ISDIR(out.st_mode)) return Status::usage("the output " + output + " is a folder; name a file in it");
  for (const std::string& input : inputs) {
#if defined(_WIN32)   // no inode numbers in stat()
    if (vxhostSameFile(input, output))
#else
    struct stat in;
    if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
#endif
      return Status::usage("refusing to write " + output + " over the input clip " + input);
  }
  return Status();
}

}  // namespace vxhost
