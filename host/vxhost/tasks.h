// The work behind render, join, demo and bench: clips opened and checked,
// plans made, output written and put in place.
#pragma once

#include <functional>

#include "host/vxhost/audio.h"
#include "host/vxhost/commands.h"
#include "host/vxhost/options.h"
#include "host/vxhost/render.h"

namespace vxhost {

struct RenderJob {
  const Plugin* plugin = nullptr;
  std::string from, to, output;   // to is empty for an effect
  RenderRequest request;
  ClipSettings clip;
  bool sizeGiven = false;   // otherwise built-in clips take a file clip's size
  bool rateGiven = false;   // and rate
  const ChromaLayout* chroma = nullptr;   // output chroma; null: the --from clip's
  std::string container;    // --format; empty: by the output's name
  std::string audio;        // keep, mix or none; empty: keep for an effect, mix for a transition
  std::string duration;     // render: the effect's length; join: how long an endless clip lasts
  std::string overlap;      // join: the transition's length
  std::function<void(const std::string&)> note;   // one remark for stderr
  WorkerLimits workers;
};

// The effect's span alone.
Status renderJob(const RenderJob& job, const ProgressFunction& progress);
// The whole edit: the first clip until the overlap, the transition, then the
// rest of the second clip.
Status joinJob(const RenderJob& job, const ProgressFunction& progress);
Status runDemo(const Options& options, Console& console);
Status runBench(const Options& options, Console& console);

// A length on the command line: "2s" or "1.5s" in seconds; a bare number is
// frames when framesByDefault, else seconds. At least one frame.
Status parseLength(const std::string& option, const std::string& text, const Rational& rate,
                   bool framesByDefault, long& frames);

}  // namespace vxhost
