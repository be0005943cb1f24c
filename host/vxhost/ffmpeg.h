// ffmpeg as a child process, started with an argument vector (never a
// shell), for every format other than YUV4MPEG2: it decodes into a
// YUV4MPEG2 pipe that vxhost reads, or encodes one that vxhost writes.
//
// Nothing ffmpeg says is taken on trust. It exits 0 after some failures (a
// trailer it could not write to a full disk, frames it could not decode), so
// its messages go to a scratch file and any message at all is a failure
// unless the caller tolerates them; the last line of them ends up in
// vxhost's message. Files it wrote are probed with ffprobe before they are
// put in place.
#pragma once

#include <sys/types.h>
#include <memory>
#include <string>
#include <vector>

#include "host/vxhost/io.h"

namespace vxhost {

// Finds a program as the shell would (a name with a slash is a path).
bool findProgram(const std::string& program, std::string& path);
Status requireFfmpeg(const std::string& program, const std::string& purpose);
// ffprobe beside the given ffmpeg program when it has one, else on the PATH.
std::string probeProgramFor(const std::string& ffmpeg);

// How a child's error output counts when it exits 0.
enum class ChildMessages { Fail, Tolerate };

class ChildProcess {
 public:
  ~ChildProcess();
  // Starts the program with a pipe to its standard input (ToChild) or from
  // its standard output (FromChild). The other standard stream is vxhost's
  // own for ToChild (so ffmpeg can write to "-"), /dev/null for FromChild.
  enum class Pipe { ToChild, FromChild };
  Status start(const std::string& program, const std::vector<std::string>& arguments, Pipe pipe);
  int pipeFd() const { return pipeFd_; }
  // Hands the pipe over to the caller, who closes it.
  int releasePipe();
  // Closes the pipe if still held and waits; fails when the child failed or,
  // unless tolerated, said anything on its error output.
  Status wait(ChildMessages messages = ChildMessages::Fail);

 private:
  std::string lastMessage() const;
  std::string program_;
  pid_t pid_ = -1;
  int pipeFd_ = -1;
  int messagesFd_ = -1;
};

// Runs a program to its end and collects its standard output.
Status runProgram(const std::string& program, const std::vector<std::string>& arguments,
                  std::string& output, ChildMessages messages = ChildMessages::Fail);

// What ffprobe finds in a media file.
struct MediaInfo {
  bool hasVideo = false;
  bool hasAudio = false;
  std::string pixelFormat;   // of the first video stream, in ffmpeg's names: yuv422p10le...
  std::string fieldOrder;    // of the first video stream: progressive, tt, bb... or empty
  int depth() const;         // bits per sample of pixelFormat, 8 when unknown
  bool chroma422() const;    // whether pixelFormat is 4:2:2
};
// Fails with ffprobe's reason when the file cannot be read as media, or
// (unless tolerated) when ffprobe finds it damaged.
Status probeMedia(const std::string& ffmpeg, const std::string& file, MediaInfo& info,
                  ChildMessages messages = ChildMessages::Fail);

// ffmpeg decoding a file into a YUV4MPEG2 pipe of 4:4:4 frames.
Status startFfmpegReader(const std::string& ffmpeg, const std::string& file,
                         std::unique_ptr<ChildProcess>& child);
// ffmpeg encoding a YUV4MPEG2 pipe from its standard input into a file:
// the arguments follow that input (more inputs, maps, codec settings), the
// file name comes last.
Status startFfmpegWriter(const std::string& ffmpeg, const std::string& file,
                         const std::vector<std::string>& arguments,
                         std::unique_ptr<ChildProcess>& child);

}  // namespace vxhost
