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
  double meanMs, minMs, maxMs;   // per field: over all runs, and the fastest and slowest run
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

// The runs follow each other without a pause, as the fields of one long
// render would: the next run's fields go out while the last of this one are
// still being rendered, so no worker idles at a run's end. A run lasts from
// the moment the previous run's last field came back to the moment its own
// last field does; the figure is the mean over all runs, since with several
// workers a run's end falls anywhere in a pair of fields finishing together.
Status timeRuns(Workers& workers, const Picture fields[2], const Options& o, Timing& timing) {
  const Picture* inputs[2] = {&fields[0], &fields[1]};
  bool lines525 = fields[0].height >= 240 && fields[0].height <= 243;
  OpRequest request{};
  request.code = OpRender;
  request.count = (uint32_t)o.fields;
  Picture out;
  std::vector<double> perField;
  long total = (o.runs + 1) * o.fields, taken = 0;   // run 0 warms up
  auto runEnd = std::chrono::steady_clock::now();
  auto take = [&]() -> Status {
    VX_TRY(workers.next(out));
    if (++taken % o.fields == 0) {
      auto now = std::chrono::steady_clock::now();
      if (taken > o.fields) perField.push_back(std::chrono::duration<double, std::milli>(now - runEnd).count() / o.fields);
      runEnd = now;
    }
    return Status();
  };
  for (long n = 0; n < total; ++n) {
    long i = n % o.fields;
    request.index = (uint32_t)i;
    request.flags = (o.request.fast ? OpFlagFast : 0u) | (lines525 ? OpFlag525 : 0u) |
                    (i % 2 == 0 ? OpFlagParity : 0u);
    while (workers.full()) VX_TRY(take());
    VX_TRY(workers.submit(request, inputs));
  }
  while (taken < total) VX_TRY(take());
  double sum = 0;
  for (double ms : perField) sum += ms;
  timing = {sum / perField.size(), *std::min_element(perField.begin(), perField.end()),
            *std::max_element(perField.begin(), perField.end())};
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
           kindName(plugin.kind()), 1000.0 / t.meanMs, t.meanMs, t.minMs, t.maxMs,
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
  snprintf(line, sizeof line, "fields of %dx%d, %ld fields a run, %ld run%s in a row, %d worker%s%s%s%s\n",
           fields[0].width, fields[0].height, o.fields, o.runs, o.runs == 1 ? "" : "s", o.workers.jobs, o.workers.jobs == 1 ? "" : "s",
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
