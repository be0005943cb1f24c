#include "host/vxhost/audio.h"

#include <math.h>
#include <stdio.h>

namespace vxhost {

namespace {

// Every track is brought to one rate and layout, so that silence and the
// two clips mix without further conversion.
constexpr int SampleRate = 48000;
const char Format[] = "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo";

std::string seconds(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.6f", value);
  return text;
}

long samples(double secondsValue) { return lround(secondsValue * SampleRate); }

// The filter chain that makes source i, labelled [si]; input is its ffmpeg
// input number when it has a file.
std::string sourceChain(const AudioSource& source, int input, int i) {
  std::string length = seconds(source.duration);
  std::string chain = source.file.empty()
                          ? "anullsrc=r=48000:cl=stereo," + std::string(Format)
                          : "[" + std::to_string(input) + ":a:0]" + Format + ",atrim=start=" +
                                seconds(source.start) + ",asetpts=PTS-STARTPTS";
  return chain + ",atrim=duration=" + length + ",apad=whole_dur=" + length + "[s" + std::to_string(i) + "]";
}

}  // namespace

Status parseAudioMode(const std::string& text, AudioMode& mode) {
  if (text == "keep") mode = AudioMode::Keep;
  else if (text == "mix") mode = AudioMode::Mix;
  else if (text == "none") mode = AudioMode::None;
  else return Status::usage("--audio takes keep, mix or none, not '" + text + "'");
  return Status();
}

bool AudioPlan::hasSound() const {
  for (const AudioSource& s : sources)
    if (!s.file.empty()) return true;
  return false;
}

std::vector<std::string> audioArguments(const AudioPlan& plan) {
  if (!plan.hasSound()) return {};
  std::vector<std::string> args;
  std::string graph;
  int input = 1;   // input 0 is the pictures
  for (size_t i = 0; i < plan.sources.size(); ++i) {
    const AudioSource& s = plan.sources[i];
    if (!s.file.empty()) args.insert(args.end(), {"-i", s.file});
    graph += (graph.empty() ? "" : ";") + sourceChain(s, s.file.empty() ? 0 : input, (int)i);
    if (!s.file.empty()) ++input;
  }
  if (plan.sources.size() == 1) {
    graph += ";[s0]anull[sound]";
  } else {
    // Equal-gain fades that sum to one across the overlap.
    std::string start = seconds(plan.fadeStart), length = seconds(plan.fadeLength);
    graph += ";[s0]afade=t=out:st=" + start + ":d=" + length + "[out];[s1]afade=t=in:st=0:d=" + length +
             ",adelay=delays=" + std::to_string(samples(plan.fadeStart)) +
             "S:all=1[in];[out][in]amix=inputs=2:normalize=0:duration=longest[sound]";
  }
  args.insert(args.end(), {"-filter_complex", graph, "-map", "0:v", "-map", "[sound]"});
  return args;
}

}  // namespace vxhost
