/*
 * Parses a command's arguments into Options. Each argument starting with '-' must name an entry in
 * Rules and appear in the command's space-separated option list. Its value comes after '=' for
 * long options or from the next argument, and apply stores or checks it. Any other argument is
 * kept as positional. After all arguments are read, checkConflicts rejects combinations that
 * contradict each other, unless --help was given.
 */
#include "host/vxhost/options.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>

#include "host/vxhost/audio.h"
#include "host/vxhost/commands.h"

namespace vxhost {

namespace {

struct OptionRule {
  const char* name;
  bool takesValue;
};

// Says whether each option needs a value. Each name here also needs a branch in apply, and the
// command's own list decides where it is allowed.
const OptionRule Rules[] = {
    {"--plugin-path", true},
    {"--json", false},
    {"--raw", false},
    {"--from", true},
    {"--to", true},
    {"-o", true},
    {"--set", true},
    {"--layout", true},
    {"--parity", true},
    {"--frames", true},
    {"--duration", true},
    {"--overlap", true},
    {"--count", true},
    {"--index", true},
    {"--lines", true},
    {"--fast", false},
    {"--size", true},
    {"--rate", true},
    {"--chroma", true},
    {"--format", true},
    {"--audio", true},
    {"--ignore-damage", false},
    {"--quiet", false},
    {"--ffmpeg", true},
    {"--fields", true},
    {"--runs", true},
    {"--quality", true},
    {"--jobs", true},
    {"--field-timeout", true},
    {"--help", false},
};

const OptionRule* findRule(const std::string& name) {
  for (const OptionRule& rule : Rules)
    if (name == rule.name) return &rule;
  return nullptr;
}

bool takes(const Command& command, const std::string& name) {
  // Padding both sides with spaces matches whole names only, so "--to" is not found inside
  // "--top".
  std::string list = std::string(" ") + command.options + " ";
  return list.find(" " + name + " ") != std::string::npos;
}

// More workers than this gain nothing on any machine vxhost runs on.
constexpr long MaxJobs = 256;

// Accepts only a whole base-10 string within [low, high]. The message names an upper bound only
// when one was given. Example: "300" for --jobs fails with "from 1 to 256", and "12x" fails
// because end stops at the x.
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

// DIR or DIR:DIR... (';' on Windows); the first --plugin-path replaces the
// default folders.
void addPluginFolders(const std::string& v, Options& o) {
  // Equality with the defaults shows that no --plugin-path has been applied yet.
  if (o.pluginPath.folders == defaultPluginPath().folders) o.pluginPath.folders.clear();
  size_t start = 0;
  while (start <= v.size()) {
    size_t end = std::min(v.find(PathListSeparator, start), v.size());
    // Empty entries are skipped: "a::b:" adds a and b.
    if (end > start) o.pluginPath.folders.push_back(v.substr(start, end - start));
    start = end + 1;
  }
}

Status parseParity(const std::string& v, Options& o) {
  // parityGiven lets checkConflicts reject --parity outside the fields layout even when it names
  // the default parity.
  o.parityGiven = true;
  if (v == "upper") o.request.parity = FieldParity::Upper;
  else if (v == "lower") o.request.parity = FieldParity::Lower;
  else return Status::usage("--parity takes upper or lower, not '" + v + "'");
  return Status();
}

Status apply(const std::string& name, const std::string& v, Options& o) {
  RenderRequest& r = o.request;
  if (name == "--plugin-path") addPluginFolders(v, o);
  else if (name == "--json") o.json = true;
  else if (name == "--from") o.from = v;
  else if (name == "--to") o.to = v;
  else if (name == "-o") o.output = v;
  else if (name == "--set") o.settings.push_back(v);
  else if (name == "--layout") return parseLayout(v, r.layout);
  else if (name == "--parity") return parseParity(v, o);
  else if (name == "--frames") return parseCount(name, v, 1, r.frames);
  else if (name == "--count") return parseCount(name, v, 1, r.count);
  else if (name == "--index") return parseCount(name, v, 0, r.index);
  else if (name == "--lines") {
    // Only these two literal strings pass, so atoi sees 525 or 625.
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
    // Only lowercase letters, digits and underscore pass, so the name is a single word.
    if (v.empty() || v.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
      return Status::usage("--format takes a format name (y4m, mp4, nut, matroska...), not '" + v + "'");
    o.container = v;
  } else if (name == "--audio") {
    AudioMode mode;
    o.audio = v;
    // The text is stored as given; the parsed mode only checks it here.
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
    // Unlike the other counts, this one is capped at MaxJobs.
    VX_TRY(parseCount(name, v, 1, jobs, MaxJobs));
    o.workers.jobs = (int)jobs;
  } else if (name == "--field-timeout") return parseCount(name, v, 1, o.workers.fieldTimeout);
  else if (name == "--help") o.help = true;
  return Status();
}

// Options that would be ignored, or that contradict each other, are errors.
Status checkConflicts(const Options& o) {
  const RenderRequest& r = o.request;
  // A negative count or index is treated as not given, so exactly one of the two being set is an
  // error.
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

Status parseOptions(const Command& taking, const std::vector<std::string>& arguments,
                    Options& options) {
  const std::string command = taking.name;
  options.command = command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and any word without a leading dash are positional.
    if (argument.size() < 2 || argument[0] != '-') {
      options.positional.push_back(argument);
      continue;
    }
    std::string name = argument, value;
    size_t equals = argument.find('=');
    // Only long options take an inline value: "-o=x" is looked up whole and fails as unknown.
    bool inlineValue = argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inlineValue) {   // --size=64x48
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const OptionRule* rule = findRule(name);
    if (!rule) return Status::usage("unknown option " + name + " (see vxhost " + command + " --help)");
    // Known options outside the command's list are refused rather than ignored.
    if (!takes(taking, name)) return Status::usage("vxhost " + command + " does not take " + name);
    if (rule->takesValue && !inlineValue) {
      if (i + 1 >= arguments.size()) return Status::usage(name + " needs a value");
      // The next argument is taken even if it starts with '-', so "--from -x" stores "-x".
      value = arguments[++i];
    } else if (!rule->takesValue && inlineValue) {
      return Status::usage(name + " takes no value");
    }
    VX_TRY(apply(name, value, options));
  }
  // --help skips the conflict checks, so help is not blocked by a bad combination of other
  // options.
  return options.help ? Status() : checkConflicts(options);
}

}  // namespace vxhost
