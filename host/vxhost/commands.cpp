/*
 * Runs one vxhost command line: runCommandLine takes the first argument as the command, looks it
 * up in the Commands table, has parseOptions check the rest against that command's option list,
 * and then calls the command's run function. Help, whether asked for on its own or as a command's
 * --help, prints usage texts from the same table. Every failure, including an unknown command,
 * comes back as a Status and is printed as one "vxhost: ..." line, and its code becomes the exit
 * status. The render and join commands share runRender, which builds a RenderJob and passes it to
 * joinJob or renderJob along with a progress callback.
 */
#include "host/vxhost/commands.h"

#include "host/vxhost/describe.h"
#include "host/vxhost/options.h"
#include "host/vxhost/progress.h"
#include "host/vxhost/tasks.h"
#include "host/vxhost/worker.h"

namespace vxhost {

namespace {

// Resolves a plug-in name to a file through the plug-in path and probes that file, passing
// --field-timeout along as the limit.
Status loadNamed(const Options& o, const std::string& name, Plugin& plugin) {
  std::string file;
  VX_TRY(findPlugin(o.pluginPath, name, file));
  return probePlugin(file, o.workers.fieldTimeout, plugin);
}

// Succeeds only with exactly one positional argument. With none, it says what is needed. With more
// than one, it names only the second, so "vxhost info a b c" gives "vxhost info takes one plug-in
// name, not 'b' as well".
Status onePositional(const Options& o, const std::string& what) {
  if (o.positional.size() == 1) return Status();
  return Status::usage(o.positional.empty() ? "vxhost " + o.command + " needs a " + what
                                            : "vxhost " + o.command + " takes one " + what + ", not '" +
                                                  o.positional[1] + "' as well");
}

Status runList(const Options& o, Console& console) {
  // The message names only the first stray argument.
  if (!o.positional.empty()) return Status::usage("vxhost list takes no " + o.positional[0]);
  std::vector<std::string> files = scanPlugins(o.pluginPath);
  // Finding no plug-ins is reported but still succeeds. The folders are joined with
  // PathListSeparator, the same separator --plugin-path uses.
  if (files.empty()) {
    std::string folders;
    for (const std::string& f : o.pluginPath.folders)
      folders += (folders.empty() ? "" : std::string(1, PathListSeparator)) + f;
    console.out << "no plug-ins in " << folders << "\n";
    return Status();
  }
  // Each file is probed on its own, and a probe that fails gives an "unusable" line instead of
  // failing the command, so one broken plug-in does not hide the rest.
  for (const std::string& file : files) {
    Plugin plugin;
    Status status = probePlugin(file, o.workers.fieldTimeout, plugin);
    if (status.ok()) describeBriefly(plugin, console.out);
    else describeUnusable(file, status, console.out);
  }
  return Status();
}

Status runInfo(const Options& o, Console& console) {
  VX_TRY(onePositional(o, "plug-in name"));
  Plugin plugin;
  VX_TRY(loadNamed(o, o.positional[0], plugin));
  // --json takes precedence, and --raw only affects the text form.
  if (o.json) describeJson(plugin, console.out);
  else describeText(plugin, o.raw, console.out);
  return Status();
}

// render and join: one plug-in, clips in, one output.
Status runRender(const Options& o, Console& console) {
  // The usage checks come before loading, so a malformed command line is reported without probing
  // any plug-in.
  VX_TRY(onePositional(o, "plug-in name"));
  if (o.from.empty()) return Status::usage("vxhost " + o.command + " needs --from CLIP");
  if (o.output.empty()) return Status::usage("vxhost " + o.command + " needs -o OUTPUT (- for standard output)");
  Plugin plugin;
  VX_TRY(loadNamed(o, o.positional[0], plugin));
  // The job points at plugin and o, which live in this frame, so it must not outlive this call.
  RenderJob job;
  job.plugin = &plugin;
  job.options = &o;
  job.request = o.request;
  // The copied request gets its parameter values from --set, parsed against this plug-in's
  // parameter list.
  VX_TRY(parseSettings(plugin, o.settings, job.request.parameters));
  // An empty --chroma leaves chroma null.
  job.chroma = o.chroma.empty() ? nullptr : findChroma(o.chroma);
  // The bar is drawn only when err is a terminal and --quiet is not given.
  ProgressBar bar(console.err, console.errIsTerminal && !o.quiet, plugin.name());
  // The bar is finished before a note is written, so the note is not printed into the bar's line.
  job.note = [&](const std::string& note) {
    bar.finish();
    console.err << "vxhost: note: " << note << "\n";
  };
  long pictures = 0;
  // Keeps the last "done" count, which becomes the picture count in the summary line.
  auto progress = [&](long done, long total) {
    bar.update(done, total);
    pictures = done;
  };
  // render and join share this function, and only the command name decides which job runs.
  VX_TRY(o.command == "join" ? joinJob(job, progress) : renderJob(job, progress));
  bar.finish();
  // There is no summary when the pictures go to standard output ("-"), because the line would land
  // in the same stream. For example, 1 picture gives "wrote out.y4m: 1 picture" and 50 gives "50
  // pictures".
  if (!o.quiet && o.output != "-")
    console.out << "wrote " << o.output << ": " << pictures << (pictures == 1 ? " picture\n" : " pictures\n");
  return Status();
}


// Options every command takes.
#define VX_COMMON_OPTIONS "--plugin-path --field-timeout --help"
// What render and join both take.
#define VX_RENDER_OPTIONS                                                                  \
  VX_COMMON_OPTIONS " --from --to -o --set --layout --parity --duration --lines --fast"    \
                    " --size --rate --chroma --format --audio --ignore-damage --quiet"     \
                    " --ffmpeg --jobs"

// The table order sets the order of help and of commandNames. Each options field is a
// space-separated string assembled from the macros above, and parseOptions receives it through the
// Command.
const Command Commands[] = {
    {"list",
     "vxhost list [--plugin-path DIR[:DIR...]]\n"
     "  The plug-ins found, with their kind and parameters.\n",
     VX_COMMON_OPTIONS, runList},
    {"info",
     "vxhost info PLUGIN [--json] [--raw]\n"
     "  A plug-in's kind and parameters, with what each value means;\n"
     "  --raw adds the operator description's tags and descriptor numbers.\n",
     VX_COMMON_OPTIONS " --json --raw", runInfo},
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
     "  --field-timeout S       seconds a plug-in may take over one field (default 300)\n",
     VX_RENDER_OPTIONS " --frames --count --index", runRender},
    {"join",
     "vxhost join TRANSITION --from CLIP --to CLIP --overlap 1s|N -o OUT [options]\n"
     "  The whole edit: --from until the overlap, the transition over the overlap,\n"
     "  then the rest of --to; the sound crossfades over the overlap.\n"
     "  --overlap 1s|N          the transition's length, in seconds or frames\n"
     "  --duration SECONDS      how long a still or built-in clip lasts (default 3)\n"
     "  and render's --set, --layout, --lines, --fast, --size, --rate, --chroma,\n"
     "  --format, --audio, --ignore-damage, --quiet\n",
     VX_RENDER_OPTIONS " --overlap", runRender},
    {"demo",
     "vxhost demo [-o DIR] [--size WxH] [--rate R] [--jobs N] [--quiet]\n"
     "  A reel of every plug-in, one second each, over built-in clips:\n"
     "  DIR/demo.y4m, and with ffmpeg DIR/demo.mp4 and DIR/demo-sheet.png.\n",
     VX_COMMON_OPTIONS " -o --size --rate --quiet --ffmpeg --jobs", runDemo},
    {"bench",
     "vxhost bench [PLUGIN...] [--size WxH] [--fields N] [--runs N] [--quality Q] [--fast]\n"
     "             [--jobs N]\n"
     "  Fields per second and milliseconds per field over several runs in a row.\n",
     VX_COMMON_OPTIONS " --fast --size --quiet --fields --runs --quality --jobs", runBench},
};

// Linear search by exact name. An unknown name gives null, which usageText takes to mean every
// command.
const Command* findCommand(const std::string& name) {
  for (const Command& command : Commands)
    if (name == command.name) return &command;
  return nullptr;
}

// "list, info, ...": every command's name.
std::string commandNames() {
  // In table order, this gives "list, info, render, join, demo, bench".
  std::string names;
  for (const Command& command : Commands) names += (names.empty() ? "" : ", ") + std::string(command.name);
  return names;
}

// The usage of every command, or of one.
std::string usageText(const Command* only) {
  std::string text;
  for (const Command& command : Commands)
    if (!only || only == &command) text += command.usage;
  // A single command's usage is returned bare, without the general heading and notes.
  if (only) return text;
  return "usage: vxhost COMMAND [options]   (vxhost COMMAND --help for one command)\n" + text +
         "Every command takes --plugin-path DIR[:DIR...] (default: lib/vxfx beside the\n"
         "program's folder when installed, the build's plugins folder when built);\n"
         "render, join and demo take --ffmpeg PROGRAM for formats other than .y4m.\n"
         "Plug-ins run in worker processes; one that crashes, or takes longer than\n"
         "--field-timeout S seconds (default 300) over a field or to load, fails\n"
         "the command with one line naming it, or is listed as unusable.\n";
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments, Console& console) {
  // No arguments at all is a usage error, not a request for help.
  if (arguments.empty()) {
    console.err << "vxhost: no command given; commands: " << commandNames() << " (see vxhost help)\n";
    return ExitUsage;
  }
  std::string name = arguments[0];
  if (name == "help" || name == "--help" || name == "-h") {
    // "help NAME" with an unknown NAME also gets null from findCommand and so prints the full
    // usage.
    console.out << usageText(arguments.size() > 1 ? findCommand(arguments[1]) : nullptr);
    return ExitOk;
  }
  const Command* command = findCommand(name);
  Status status;
  Options options;
  // An unknown command is turned into a usage Status instead of returning here, so it is printed
  // by the same one-line error path below.
  if (!command)
    status = Status::usage("unknown command '" + name + "'; commands: " + commandNames() + ", help");
  else
    status = parseOptions(*command, std::vector<std::string>(arguments.begin() + 1, arguments.end()), options);
  // When status is ok, command was found, so usageText prints only that command's usage.
  if (status.ok() && options.help) {
    console.out << usageText(command);
    return ExitOk;
  }
  if (status.ok()) status = command->run(options, console);
  if (!status.ok()) {
    std::string message = status.message();
    // Newlines and carriage returns become spaces, which keeps every failure to a single line on
    // err.
    for (char& c : message)
      if (c == '\n' || c == '\r') c = ' ';
    console.err << "vxhost: " << message << "\n";
  }
  // The Status code is the exit status for success and failure alike.
  return status.code();
}

}  // namespace vxhost
