/*
 * Finds ffmpeg and ffprobe and runs them as children through posix_spawn, each with one pipe and a
 * scratch file that catches its error output, then turns the exit status and the last message into
 * a Status. ChildProcess::start connects the pipe and the scratch file. The caller then reads or
 * writes pipeFd. wait closes the pipe, reaps the child and reads the scratch file through
 * lastMessage. runProgram wraps that sequence to collect a whole output, which probeMedia parses
 * into MediaInfo; startFfmpegReader and startFfmpegWriter leave the streaming to their callers.
 */
#include "host/vxhost/ffmpeg.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

// The child gets vxhost's own environment, which posix_spawn must be given explicitly.
extern char** environ;

namespace vxhost {

#if defined(_WIN32)
// Appended only after the bare name fails the executable check, so a name given without the suffix
// still finds the program.
const char ProgramSuffix[] = ".exe";
#else
const char ProgramSuffix[] = "";
#endif

// A name holding a separator is checked only where it points (with the suffix as a fallback).
// Otherwise the PATH entries are tried in order, and the first regular, executable file wins.
bool findProgram(const std::string& program, std::string& path) {
  if (program.empty()) return false;
  if (program.find_first_of(PathSeparators) != std::string::npos) {
    path = program;
    if (access(path.c_str(), X_OK) != 0) path += ProgramSuffix;   // "ffmpeg" for ffmpeg.exe
    return access(path.c_str(), X_OK) == 0;
  }
  const char* env = getenv("PATH");
  // Without a PATH variable, these fixed folders are searched.
  std::string folders = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // Using <= lets a trailing separator yield one last empty entry. Example: "/usr/bin:" tries
  // /usr/bin, then the empty entry, which is searched as ".".
  while (start <= folders.size()) {
    size_t end = folders.find(PathListSeparator, start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) != 0) candidate += ProgramSuffix;
    struct stat st;
    // The stat check rejects directories, which access with X_OK would accept because they are
    // searchable.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      path = candidate;
      return true;
    }
    start = end + 1;
  }
  return false;
}

Status requireFfmpeg(const std::string& program, const std::string& purpose) {
  std::string path;
  // Only presence is checked here; the found path is discarded, and ChildProcess::start searches
  // again.
  if (findProgram(program, path)) return Status();
  return Status::failure(purpose + " needs ffmpeg, and '" + program +
                         "' is not installed (install ffmpeg, or use .y4m files)");
}

// Example: "/opt/ff/bin/ffmpeg" gives "/opt/ff/bin/ffprobe" when that is executable. A bare
// "ffmpeg" has no folder, so plain "ffprobe" is searched on the PATH.
std::string probeProgramFor(const std::string& ffmpeg) {
  size_t slash = ffmpeg.find_last_of(PathSeparators);
  if (slash != std::string::npos) {
    std::string beside = ffmpeg.substr(0, slash + 1) + "ffprobe", found;
    if (findProgram(beside, found)) return beside;
  }
  return "ffprobe";
}

// A child still running is sent SIGTERM and reaped, so no zombie remains. wait also closes the
// pipe, so only the scratch file may be left for this destructor to close.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    wait();
  }
  if (pipeFd_ >= 0) close(pipeFd_);
  if (messagesFd_ >= 0) close(messagesFd_);
}

Status ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                           Pipe pipe) {
  std::string path;
  if (!findProgram(program, path))
    return Status::failure("'" + program + "' is not installed (install ffmpeg, or use .y4m files)");
  // A child that dies must not take vxhost with it through SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  int ends[2];
  // O_CLOEXEC keeps both pipe ends out of the child except the one duplicated onto its standard
  // stream. Because of that, the reading side sees end of file once the writer's ends are all
  // closed.
  if (::pipe2(ends, O_CLOEXEC) != 0) return Status::failure(std::string("cannot make a pipe: ") + strerror(errno));
#if defined(_WIN32)
  // An open file cannot be removed there: it goes when its last handle does.
  std::string pattern = vxhostTemporaryFolder() + "\\vxhost-ffmpeg-XXXXXX";
  int scratchFlags = O_CLOEXEC | _O_TEMPORARY;
#else
  std::string pattern = "/tmp/vxhost-ffmpeg-XXXXXX";
  int scratchFlags = O_CLOEXEC;
#endif
  std::vector<char> scratch(pattern.begin(), pattern.end());
  scratch.push_back('\0');
  // Unlinking at once leaves the scratch file reachable only through this descriptor, so it
  // disappears when closed. If it cannot be made, the child writes to vxhost's own standard error,
  // and lastMessage returns empty.
  messagesFd_ = mkostemp(scratch.data(), scratchFlags);
  if (messagesFd_ >= 0) unlink(scratch.data());

  // With ToChild, the child reads ends[0] as fd 0 and vxhost keeps the write end. With FromChild,
  // the child writes ends[1] as fd 1 and vxhost keeps the read end.
  int childEnd = pipe == Pipe::ToChild ? ends[0] : ends[1];
  pipeFd_ = pipe == Pipe::ToChild ? ends[1] : ends[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, pipe == Pipe::ToChild ? 0 : 1);
  if (pipe == Pipe::FromChild) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (messagesFd_ >= 0) posix_spawn_file_actions_adddup2(&actions, messagesFd_, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The SIG_IGN set above would be inherited across exec. Resetting SIGPIPE to its default in the
  // child gives it the usual behaviour when its pipe is broken.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // argv[0] is the name as given, while the path found above is what is executed.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int error = posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // vxhost's copy of the child's end is closed whether or not the spawn worked. While it stays
  // open, a reader would never see end of file.
  close(childEnd);
  program_ = program;
  if (error != 0) {
    // Resetting the pid stops wait and the destructor from signalling or reaping any process.
    pid_ = -1;
    return Status::failure("cannot start " + program + ": " + strerror(error));
  }
  return Status();
}

int ChildProcess::releasePipe() {
  int fd = pipeFd_;
  pipeFd_ = -1;
  return fd;
}

// Reads at most the last 4096 bytes of the scratch file, drops trailing line breaks, keeps only
// the final line and caps it through printable at 200.
std::string ChildProcess::lastMessage() const {
  if (messagesFd_ < 0) return std::string();
  std::string text;
  char buffer[4096];
  ssize_t n;
  off_t size = lseek(messagesFd_, 0, SEEK_END);
  // Example: a 10000-byte file is read from offset 5904, and a 300-byte file from offset 0.
  lseek(messagesFd_, size > (off_t)sizeof buffer ? size - (off_t)sizeof buffer : 0, SEEK_SET);
  while ((n = read(messagesFd_, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t start = text.find_last_of("\r\n");
  std::string line = start == std::string::npos ? text : text.substr(start + 1);
  // "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5607b491d9c0] " names ffmpeg's component, not the fault.
  size_t close = line.find("] ");
  if (line[0] == '[' && close != std::string::npos && line.find(" @ 0x") < close) line.erase(0, close + 2);
  return printable(line, 200);
}

Status ChildProcess::wait(ChildMessages messages) {
  // The pipe is closed first so that an encoding child sees end of input and can finish before it
  // is waited for.
  if (pipeFd_ >= 0) {
    close(pipeFd_);
    pipeFd_ = -1;
  }
  if (pid_ <= 0) return Status();
  int status = 0;
  // The wait is retried only when a signal interrupts it.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::string message = lastMessage();
  if (exited && (message.empty() || messages == ChildMessages::Tolerate)) return Status();
  // Example: exit 0 with a message under Fail gives "ffmpeg reported an error: <message>", exit 1
  // gives "ffmpeg failed (status 1)", and a SIGKILL gives "was stopped by signal 9".
  std::string how = exited                ? "reported an error"
                    : WIFSIGNALED(status) ? "was stopped by signal " + std::to_string(WTERMSIG(status))
                                          : "failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
  return Status::failure(program_ + " " + how + (message.empty() ? "" : ": " + message));
}

Status runProgram(const std::string& program, const std::vector<std::string>& arguments,
                  std::string& output, ChildMessages messages) {
  ChildProcess child;
  VX_TRY(child.start(program, arguments, ChildProcess::Pipe::FromChild));
  output.clear();
  char buffer[4096];
  // The output is read to end of file before waiting, so a child that fills the pipe is never left
  // blocked while vxhost waits on it.
  for (;;) {
    ssize_t n = read(child.pipeFd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, (size_t)n);
  }
  return child.wait(messages);
}

int MediaInfo::depth() const {
  // Example: "yuv422p10le" contains "p10" and gives 10, while "yuv420p" matches none of the marks
  // and gives 8.
  for (int bits : {16, 14, 12, 10, 9})
    if (pixelFormat.find("p" + std::to_string(bits)) != std::string::npos) return bits;
  return 8;
}

bool MediaInfo::chroma422() const { return pixelFormat.find("422") != std::string::npos; }

Status probeMedia(const std::string& ffmpeg, const std::string& file, MediaInfo& info,
                  ChildMessages messages) {
  // ffprobe prints key=value lines for each stream in turn. Only the pix_fmt and field_order that
  // follow the first video stream's codec_type are kept.
  std::string text;
  VX_TRY(runProgram(probeProgramFor(ffmpeg),
                    {"-v", "error", "-show_entries", "stream=codec_type,pix_fmt,field_order", "-of",
                     "default=noprint_wrappers=1", file},
                    text, messages));
  info = MediaInfo();
  bool inVideo = false;   // the lines after the first video stream's codec_type
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();   // Windows text output
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "codec_type") {
      // A second codec_type=video finds hasVideo already set, so inVideo stays false for it, and
      // later streams cannot overwrite the first one's format.
      inVideo = value == "video" && !info.hasVideo;
      info.hasVideo = info.hasVideo || value == "video";
      info.hasAudio = info.hasAudio || value == "audio";
    } else if (inVideo && key == "pix_fmt") {
      info.pixelFormat = value;
    } else if (inVideo && key == "field_order") {
      info.fieldOrder = value;
    }
  }
  // A file without video still returns success, with hasVideo false.
  return Status();
}

Status startFfmpegReader(const std::string& ffmpeg, const std::string& file,
                         std::unique_ptr<ChildProcess>& child) {
  child.reset(new ChildProcess);
  // -nostdin keeps ffmpeg off the terminal, -an drops audio, and every frame is converted to
  // yuv444p on standard output ("-").
  return child->start(ffmpeg,
                      {"-hide_banner", "-nostdin", "-v", "error", "-i", file, "-an", "-f",
                       "yuv4mpegpipe", "-pix_fmt", "yuv444p", "-strict", "-1", "-"},
                      ChildProcess::Pipe::FromChild);
}

Status startFfmpegWriter(const std::string& ffmpeg, const std::string& file,
                         const std::vector<std::string>& more,
                         std::unique_ptr<ChildProcess>& child) {
  // -y overwrites an existing output. Because the pipe comes first as input 0, any further inputs
  // in more are numbered from 1.
  std::vector<std::string> arguments = {"-hide_banner", "-v", "error", "-y", "-f", "yuv4mpegpipe",
                                        "-i", "-"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  arguments.push_back(file);
  child.reset(new ChildProcess);
  return child->start(ffmpeg, arguments, ChildProcess::Pipe::ToChild);
}

}  // namespace vxhost
