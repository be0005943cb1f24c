// Where rendered frames go. A file is written under a temporary name beside
// its final one (through a symbolic link, beside the file it points to) and
// renamed into place only by commit(); an output that is destroyed
// uncommitted removes what it wrote, so a failed render leaves no file
// behind and an existing file untouched. Special files (/dev/null, a fifo)
// and standard output ("-") are written directly.
#pragma once

#include <memory>
#include <string>

#include "host/vxhost/ffmpeg.h"
#include "host/vxhost/y4m.h"

namespace vxhost {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual Status write(const Picture& frame) = 0;
};

class TemporaryFile {
 public:
  ~TemporaryFile();
  // Creates an empty file beside target whose name ends like target's.
  Status create(const std::string& target);
  int fd() const { return fd_; }
  int releaseFd();
  const std::string& path() const { return temp_; }
  Status commit();

 private:
  std::string target_, temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// What an output is asked to hold.
struct OutputSettings {
  std::string path;          // a file, a special file, or "-" for standard output
  std::string container;     // --format: y4m or an ffmpeg muxer; empty: by the name (y4m for "-")
  VideoFormat video;         // the pictures written; its chroma is the layout wanted
  bool chromaGiven = false;  // the chroma was asked for, not taken from a clip
  int depth = 8;             // bits per sample to encode where the format holds them
  long pictures = 0;
  std::string ffmpeg = "ffmpeg";
  // ffmpeg arguments that bring in the sound: inputs after the pictures
  // (which are input 0) and the maps of both; empty for no sound.
  std::vector<std::string> audio;
};

// Whether the output goes through ffmpeg, or is YUV4MPEG2 vxhost writes.
bool isY4mOutput(const OutputSettings& settings);

class VideoFileOutput : public FrameSink {
 public:
  static Status open(const OutputSettings& settings, std::unique_ptr<VideoFileOutput>& output);
  Status write(const Picture& frame) override;
  // Finishes the file, checks that it reads back, and puts it in place.
  Status commit();

 private:
  Status openFile(const OutputSettings& settings, const std::string& target);
  bool direct_ = false;      // written in place: standard output or a special file
  std::string written_;      // the file ffmpeg wrote, probed before it is put in place
  std::string ffmpeg_;
  TemporaryFile file_;
  std::unique_ptr<ChildProcess> encoder_;
  std::unique_ptr<FdSink> sink_;
  std::unique_ptr<Y4mWriter> writer_;
  std::string path_;
};

bool isY4mName(const std::string& path);
// Image formats ffmpeg writes one picture to (png, jpg...).
bool isStillImageName(const std::string& path);
// Makes SIGINT, SIGTERM and SIGHUP remove unfinished outputs before exiting.
void removeTemporaryFilesOnSignals();
// Removes every unfinished output; safe in a signal handler.
void removeTemporaryFiles();
// Refuses an output that is a folder or one of the inputs (the same file, by
// any name).
Status checkOutputPath(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace vxhost
