// The work behind render, join, demo and bench: clips opened and checked,
// plans made, output written and put in place.
#pragma once

#include <functional>

#include "host/vxhost/audio.h"
#include "host/vxhost/commands.h"
#include "host/vxhost/options.h"
#include "host/vxhost/render.h"

namespace vxhost {

// A render or join: the command line's options, and what they name worked
// out against the plug-in.
struct RenderJob {
  const Plugin* plugin = nullptr;
  const Options* options = nullptr;       // clips, output, settings as given
  RenderRequest request;                  // options->request with the parameters' values
  const ChromaLayout* chroma = nullptr;   // output chroma; null: the --from clip's
  std::function<void(const std::string&)> note;   // one remark for stderr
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
