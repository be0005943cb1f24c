#include "host/vxhost/options.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>

#include "host/vxhost/audio.h"

namespace vxhost {

namespace {

struct OptionRule {
  const char* name;
  bool takesValue;
  const char* commands;   // the commands that take it, space-separated
};

const OptionRule Rules[] = {
    {"--plugin-path", true, "list info render join demo bench"},
    {"--json", false, "info"},
    {"--raw", false, "info"},
    {"--from", true, "render join"},
    {"--to", true, "render join"},
    {"-o", true, "render join demo"},
    {"--set", true, "render join"},
    {"--layout", true, "render join"},
    {"--parity", true, "render join"},
    {"--frames", true, "render"},
    {"--duration", true, "render join"},
    {"--overlap", true, "join"},
    {"--count", true, "render"},
    {"--index", true, "render"},
    {"--lines", true, "render join"},
    {"--fast", false, "render join bench"},
    {"--size", true, "render join demo bench"},
    {"--rate", true, "render join demo"},
    {"--chroma", true, "render join"},
    {"--format", true, "render join"},
    {"--audio", true, "render join"},
    {"--ignore-damage", false, "render join"},
    {"--quiet", false, "render join demo bench"},
    {"--ffmpeg", true, "render join demo"},
    {"--fields", true, "bench"},
    {"--runs", true, "bench"},
    {"--quality", true, "bench"},
    {"--jobs", true, "render join demo bench"},
    {"--field-timeout", true, "list info render join demo bench"},
    {"--help", false, "list info render join demo bench"},
};

const OptionRule* findRule(const std::string& name) {
  for (const OptionRule& rule : Rules)
    if (name == rule.name) return &rule;
  return nullptr;
}

bool takes(const OptionRule& rule, const std::string& command) {
  std::string list = std::string(" ") + rule.commands + " ";
  return list.find(" " + command + " ") != std::string::npos;
}

// More workers than this gain nothing on any machine vxhost runs on.
constexpr long MaxJobs = 256;

Status parseCount(const std::string& option, const std::string& text, long low, long& value,
                  long high = 0x7FFFFFFF) {
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high)
    return Status::usage(option + " takes a whole number from " + std::to_string(low) +
                         (high < 0x7FFFFFFF ? " to " + std::to_string(high) : std::string()) + ", not '" +
                         text + "'");
  value = (long)v;
  return Status();
}

Status apply(const std::string& name, const std::string& v, Options& o) {
  RenderRequest& r = o.request;
  if (name == "--plugin-path") {
    if (o.pluginPath.folders == defaultPluginPath().folders) o.pluginPath.folders.clear();
    size_t start = 0;
    while (start <= v.size()) {   // DIR or DIR:DIR...
      size_t end = std::min(v.find(PathListSeparator, start), v.size());
      if (end > start) o.pluginPath.folders.push_back(v.substr(start, end - start));
      start = end + 1;
    }
  } else if (name == "--json") o.json = true;
  else if (name == "--from") o.from = v;
  else if (name == "--to") o.to = v;
  else if (name == "-o") o.output = v;
  else if (name == "--set") o.settings.push_back(v);
  else if (name == "--layout") return parseLayout(v, r.layout);
  else if (name == "--parity") {
    o.parityGiven = true;
    if (v == "upper") r.parity = FieldParity::Upper;
    else if (v == "lower") r.parity = FieldParity::Lower;
    else return Status::usage("--parity takes upper or lower, not '" + v + "'");
  } else if (name == "--frames") return parseCount(name, v, 1, r.frames);
  else if (name == "--count") return parseCount(name, v, 1, r.count);
  else if (name == "--index") return parseCount(name, v, 0, r.index);
  else if (name == "--lines") {
    if (v != "525" && v != "625") return Status::usage("--lines takes 525 or 625, not '" + v + "'");
    r.lines = atoi(v.c_str());
  } else if (name == "--fast") r.fast = true;
  else if (name == "--size") {
    o.sizeGiven = true;
    return parseSize(v, o.clip.width, o.clip.height);
  } else if (name == "--rate") {
    o.rateGiven = true;
    return parseRate(v, o.clip.rate);
  } else if (name == "--chroma") {
    if (!findChroma(v)) return Status::usage("--chroma takes one of " + supportedChromaTags() + ", not '" + v + "'");
    o.chroma = v;
  } else if (name == "--format") {
    if (v.empty() || v.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
      return Status::usage("--format takes a format name (y4m, mp4, nut, matroska...), not '" + v + "'");
    o.container = v;
  } else if (name == "--audio") {
    AudioMode mode;
    o.audio = v;
    return parseAudioMode(v, mode);
  } else if (name == "--ignore-damage") o.clip.ignoreDamage = true;
  else if (name == "--duration") o.duration = v;
  else if (name == "--overlap") o.overlap = v;
  else if (name == "--raw") o.raw = true;
  else if (name == "--quiet") o.quiet = true;
  else if (name == "--ffmpeg") o.ffmpeg = o.clip.ffmpeg = v;
  else if (name == "--fields") return parseCount(name, v, 1, o.fields);
  else if (name == "--runs") return parseCount(name, v, 1, o.runs);
  else if (name == "--quality") o.quality = v;
  else if (name == "--jobs") {
    long jobs;
    VX_TRY(parseCount(name, v, 1, jobs, MaxJobs));
    o.workers.jobs = (int)jobs;
  } else if (name == "--field-timeout") return parseCount(name, v, 1, o.workers.fieldTimeout);
  else if (name == "--help") o.help = true;
  return Status();
}

// Options that would be ignored, or that contradict each other, are errors.
Status checkConflicts(const Options& o) {
  const RenderRequest& r = o.request;
  if ((r.count >= 0) != (r.index >= 0))
    return Status::usage("--count and --index go together: the effect's length and the field to render");
  if (r.count >= 0 && (r.frames >= 0 || !o.duration.empty()))
    return Status::usage("--count sets the effect's length; leave out --frames and --duration");
  if (r.frames >= 0 && !o.duration.empty())
    return Status::usage("--frames and --duration both set the length; give one");
  if (o.parityGiven && r.layout != Layout::Fields)
    return Status::usage("--parity is for --layout fields, where every picture is one field");
  if (o.command == "join" && o.overlap.empty())
    return Status::usage("vxhost join needs --overlap, the transition's length (1s, or a number of frames)");
  return Status();
}

}  // namespace

Status parseOptions(const std::string& command, const std::vector<std::string>& arguments,
                    Options& options) {
  options.command = command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() < 2 || argument[0] != '-') {
      options.positional.push_back(argument);
      continue;
    }
    std::string name = argument, value;
    size_t equals = argument.find('=');
    bool inlineValue = argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inlineValue) {   // --size=64x48
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const OptionRule* rule = findRule(name);
    if (!rule) return Status::usage("unknown option " + name + " (see vxhost " + command + " --help)");
    if (!takes(*rule, command)) return Status::usage("vxhost " + command + " does not take " + name);
    if (rule->takesValue && !inlineValue) {
      if (i + 1 >= arguments.size()) return Status::usage(name + " needs a value");
      value = arguments[++i];
    } else if (!rule->takesValue && inlineValue) {
      return Status::usage(name + " takes no value");
    }
    VX_TRY(apply(name, value, options));
  }
  return options.help ? Status() : checkConflicts(options);
}

std::string usageText(const std::string& command) {
  static const char* const Texts[][2] = {
      {"list", "vxhost list [--plugin-path DIR[:DIR...]]\n"
               "  The plug-ins found, with their kind and parameters.\n"},
      {"info", "vxhost info PLUGIN [--json] [--raw]\n"
               "  A plug-in's kind and parameters, with what each value means;\n"
               "  --raw adds the operator description's tags and descriptor numbers.\n"},
      {"join",
       "vxhost join TRANSITION --from CLIP --to CLIP --overlap 1s|N -o OUT [options]\n"
       "  The whole edit: --from until the overlap, the transition over the overlap,\n"
       "  then the rest of --to; the sound crossfades over the overlap.\n"
       "  --overlap 1s|N          the transition's length, in seconds or frames\n"
       "  --duration SECONDS      how long a still or built-in clip lasts (default 3)\n"
       "  and render's --set, --layout, --lines, --fast, --size, --rate, --chroma,\n"
       "  --format, --audio, --ignore-damage, --quiet\n"},
      {"render",
       "vxhost render PLUGIN --from CLIP [--to CLIP] -o OUT [options]\n"
       "  Renders an effect (on --from) or a transition (from --from to --to), the\n"
       "  effect's span only. CLIP is a file (.y4m read directly, other formats\n"
       "  through ffmpeg; an image or a one-frame .y4m is a still, held as long as\n"
       "  needed) or builtin:bars, builtin:zoneplate, builtin:gradient,\n"
       "  builtin:checker, builtin:color=Y,Cb,Cr. OUT - is standard output.\n"
       "  --set NAME=VALUE        a parameter (see vxhost info PLUGIN)\n"
       "  --layout L              interlaced, progressive, fields or auto (default)\n"
       "  --parity upper|lower    field parity for --layout fields\n"
       "  --frames N              the effect's length (default: the shorter clip)\n"
       "  --duration SECONDS      the same in seconds (2, 1.5s)\n"
       "  --count N --index I     render only field (or frame) I of an N-long effect\n"
       "  --lines 525|625         line standard (default: by the field's rows)\n"
       "  --fast                  the plug-ins' fast render\n"
       "  --size WxH --rate R     built-in clips and stills (default 720x576 at 25)\n"
       "  --chroma TAG            output chroma: 420jpeg 420mpeg2 420paldv 420 422 444 mono\n"
       "  --format NAME           output format: y4m or an ffmpeg format (default: by OUT's name)\n"
       "  --audio keep|mix|none   the sound: kept (effects), crossfaded (transitions), or none\n"
       "  --ignore-damage         render what ffmpeg can decode of a damaged file\n"
       "  --quiet                 no progress bar\n"
       "  --jobs N                workers rendering at once (default: one per processor)\n"
       "  --field-timeout S       seconds a plug-in may take over one field (default 300)\n"},
      {"demo", "vxhost demo [-o DIR] [--size WxH] [--rate R] [--jobs N] [--quiet]\n"
               "  A reel of every plug-in, one second each, over built-in clips:\n"
               "  DIR/demo.y4m, and with ffmpeg DIR/demo.mp4 and DIR/demo-sheet.png.\n"},
      {"bench", "vxhost bench [PLUGIN...] [--size WxH] [--fields N] [--runs N] [--quality Q] [--fast]\n"
                "             [--jobs N]\n"
                "  Fields per second and milliseconds per field, median of several runs.\n"},
  };
  std::string text;
  for (const auto& entry : Texts)
    if (command.empty() || command == entry[0]) text += entry[1];
  if (command.empty())
    text = "usage: vxhost COMMAND [options]   (vxhost COMMAND --help for one command)\n" + text +
           "Every command takes --plugin-path DIR[:DIR...] (default: lib/vxfx beside the\n"
           "program's folder when installed, the build's plugins folder when built);\n"
           "render, join and demo take --ffmpeg PROGRAM for formats other than .y4m.\n"
           "Plug-ins run in worker processes; one that crashes, or takes longer than\n"
           "--field-timeout S seconds (default 300) over a field or to load, fails\n"
           "the command with one line naming it, or is listed as unusable.\n";
  return text;
}

}  // namespace vxhost
