// vxhost bench: the plug-ins' speed on one field of built-in clips, rendered
// over and over as the consecutive fields of an effect, by --jobs workers at
// once: fields per second is what a render of that size would reach.
#include <stdio.h>
#include <algorithm>
#include <chrono>

#include "host/vxhost/tasks.h"

namespace vxhost {

namespace {

struct Timing {
  double medianMs, minMs, maxMs;   // per field
};

Status benchInputs(const ClipSettings& clips, Picture fields[2]) {
  const char* sources[2] = {"builtin:zoneplate", "builtin:checker"};
  for (int s = 0; s < 2; ++s) {
    Picture frame;
    frame.resize(clips.width, clips.height);
    VX_TRY(drawBuiltin(sources[s], 0, frame));
    extractField(frame, FieldParity::Upper, fields[s]);
  }
  return checkFieldSize(fields[0].width, fields[0].height);
}

Status qualitySetting(const Plugin& plugin, const std::string& quality, std::vector<ParameterValue>& values) {
  values.clear();
  if (!quality.empty() && plugin.findParameter("quality"))
    VX_TRY(parseSettings(plugin, {"quality=" + quality}, values));
  return Status();
}

Status timeRuns(Workers& workers, const Picture fields[2], const Options& o, Timing& timing) {
  const Picture* inputs[2] = {&fields[0], &fields[1]};
  bool lines525 = fields[0].height >= 240 && fields[0].height <= 243;
  OpRequest request{};
  request.code = OpRender;
  request.count = (uint32_t)o.fields;
  Picture out;
  std::vector<double> perField;
  for (long run = 0; run <= o.runs; ++run) {   // run 0 warms up
    auto start = std::chrono::steady_clock::now();
    long taken = 0;
    for (long i = 0; i < o.fields; ++i) {
      request.index = (uint32_t)i;
      request.flags = (o.request.fast ? OpFlagFast : 0u) | (lines525 ? OpFlag525 : 0u) |
                      (i % 2 == 0 ? OpFlagParity : 0u);
      for (; workers.full(); ++taken) VX_TRY(workers.next(out));
      VX_TRY(workers.submit(request, inputs));
    }
    for (; taken < o.fields; ++taken) VX_TRY(workers.next(out));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (run > 0) perField.push_back(ms / o.fields);
  }
  std::sort(perField.begin(), perField.end());
  timing = {perField[perField.size() / 2], perField.front(), perField.back()};
  return Status();
}

// One plug-in's line of the table.
Status benchOne(const std::string& file, const Picture fields[2], const Options& o, Console& console) {
  Plugin plugin;
  VX_TRY(probePlugin(file, o.workers.fieldTimeout, plugin));
  std::vector<ParameterValue> values;
  VX_TRY(qualitySetting(plugin, o.quality, values));
  Workers workers(plugin, values, o.workers);
  Timing t{};
  VX_TRY(timeRuns(workers, fields, o, t));
  char line[200];
  snprintf(line, sizeof line, "%-16s %-10s %9.1f %10.2f  (%.2f..%.2f) %8ld MB\n", plugin.name().c_str(),
           kindName(plugin.kind()), 1000.0 / t.medianMs, t.medianMs, t.minMs, t.maxMs,
           (workers.peakMemoryKb() + 512) / 1024);
  console.out << line;
  return Status();
}

}  // namespace

Status runBench(const Options& o, Console& console) {
  std::vector<std::string> files;
  if (o.positional.empty()) files = scanPlugins(o.pluginPath);
  for (const std::string& name : o.positional) {
    std::string file;
    VX_TRY(findPlugin(o.pluginPath, name, file));
    files.push_back(file);
  }
  if (files.empty()) return Status::failure("no plug-ins found; build them first or give --plugin-path");
  Picture fields[2];
  VX_TRY(benchInputs(o.clip, fields));

  char line[200];
  snprintf(line, sizeof line, "fields of %dx%d, %ld fields a run, median of %ld runs, %d worker%s%s%s%s\n",
           fields[0].width, fields[0].height, o.fields, o.runs, o.workers.jobs, o.workers.jobs == 1 ? "" : "s",
           o.request.fast ? ", fast" : "", o.quality.empty() ? "" : ", quality ", o.quality.c_str());
  console.out << line;
  console.out << "plug-in          kind        fields/s   ms/field  (min..max)   worker RSS\n";
  for (const std::string& file : files) {
    Status status = benchOne(file, fields, o, console);
    if (!status.ok()) {
      snprintf(line, sizeof line, "%-16s %-10s ", pluginStem(file).c_str(), "unusable");
      console.out << line << status.message() << "\n";
    }
    console.out.flush();
  }
  return Status();
}

}  // namespace vxhost
