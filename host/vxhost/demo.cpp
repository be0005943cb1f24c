// vxhost demo: every plug-in for one second over built-in clips, one after
// another in one interlaced reel, with a contact sheet of one frame of each.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "host/vxhost/progress.h"
#include "host/vxhost/tasks.h"

namespace vxhost {

namespace {

const char EffectClip[] = "builtin:checker";
const char TransitionFromClip[] = "builtin:bars";
const char TransitionToClip[] = "builtin:checker";
constexpr int SheetColumns = 4;
// The animated previews: pixels across, pictures a second and lossy quality
// (0 to 100), small enough for a page that shows every plug-in.
constexpr int PreviewWidth = 160;
constexpr int PreviewRate = 12;
constexpr const char* PreviewQuality = "40";

// The frame of a plug-in's second that the contact sheet shows: a quarter
// of the way into a shape transition, where the solid has formed and is
// still large; halfway into a water effect, where the waves are at full
// height and the drop's rings have spread.
long sheetFrame(const Plugin& plugin, long frames) {
  return plugin.findParameter("waveSize") ? frames / 2 : frames / 4;
}

// Passes frames on to every output of the reel and keeps one field for the
// contact sheet: a single field shows what the plug-in made for one
// instant, where a woven frame would comb two.
class ReelSink : public FrameSink {
 public:
  ReelSink(const std::vector<FrameSink*>& outputs, long kept, Picture& field)
      : outputs_(outputs), keptFrame_(kept), kept_(field) {}
  Status write(const Picture& frame) override {
    if (written_++ == keptFrame_) extractField(frame, FieldParity::Upper, kept_);
    for (FrameSink* output : outputs_) VX_TRY(output->write(frame));
    return Status();
  }

 private:
  std::vector<FrameSink*> outputs_;
  long keptFrame_;
  Picture& kept_;
  long written_ = 0;
};

Status loadAll(const Options& o, Console& console, std::vector<Plugin>& plugins) {
  for (const std::string& file : scanPlugins(o.pluginPath)) {
    Plugin plugin;
    Status status = probePlugin(file, o.workers.fieldTimeout, plugin);
    if (status.ok()) plugins.push_back(plugin);
    else console.err << "vxhost: skipping " << status.message() << "\n";
  }
  if (plugins.empty()) return Status::failure("no plug-ins found; build them first or give --plugin-path");
  return Status();
}

Status renderOne(const Plugin& plugin, const WorkerLimits& limits, const ClipSettings& clips, long frames,
                 const std::vector<FrameSink*>& reel, Picture& sheetField, const ProgressFunction& progress) {
  bool effect = plugin.kind() == OperatorKind::Effect;
  std::unique_ptr<Clip> from, to;
  VX_TRY(openClip(effect ? EffectClip : TransitionFromClip, clips, from));
  if (!effect) VX_TRY(openClip(TransitionToClip, clips, to));
  RenderRequest request;
  request.layout = Layout::Interlaced;
  request.frames = frames;
  RenderPlan plan;
  VX_TRY(planRender(plugin, request, *from, to.get(), plan));
  ReelSink sink(reel, sheetFrame(plugin, frames), sheetField);
  Workers workers(plugin, {}, limits);
  return renderClips(workers, plan, *from, to.get(), sink, progress);
}

// Runs ffmpeg on a finished file into a new one, put in place on success.
Status convert(const std::string& ffmpeg, const std::vector<std::string>& arguments,
               const std::string& target) {
  TemporaryFile file;
  VX_TRY(file.create(target));
  std::vector<std::string> all = {"-hide_banner", "-nostdin", "-v", "error", "-y"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  all.push_back(file.path());
  ChildProcess child;
  VX_TRY(child.start(ffmpeg, all, ChildProcess::Pipe::FromChild).within(target));
  VX_TRY(child.wait().within(target));
  return file.commit();
}

// The fields side by side at half width (a field has half the rows, so a
// tile keeps the picture's shape), each labelled with its plug-in's name,
// with gaps between the tiles.
Status writeSheet(const std::string& ffmpeg, const std::vector<Picture>& fields,
                  const std::vector<std::string>& names, const VideoFormat& reel, const std::string& target) {
  TemporaryFile pictures;
  VX_TRY(pictures.create(target + ".y4m"));
  VideoFormat format = reel;
  format.height = fields[0].height;
  format.interlace = Interlace::Progressive;
  format.chroma = &chroma444();
  {
    FdSink sink(pictures.releaseFd(), pictures.path(), true);
    Y4mWriter writer(sink, format);
    for (const Picture& p : fields) VX_TRY(writer.writeFrame(p));
    VX_TRY(sink.close());
  }
  int rows = ((int)fields.size() + SheetColumns - 1) / SheetColumns;
  int gap = std::max(2, format.height / 40), fontSize = std::max(8, format.height / 10);
  std::string filters = "scale=iw/2:ih";
  for (size_t i = 0; i < names.size(); ++i)
    filters += ",drawtext=text=" + names[i] + ":enable=eq(n\\," + std::to_string(i) +
               "):fontsize=" + std::to_string(fontSize) + ":fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=" +
               std::to_string(fontSize / 4) + ":x=" + std::to_string(fontSize / 2) + ":y=h-th-" +
               std::to_string(fontSize / 2);
  filters += ",tile=" + std::to_string(SheetColumns) + "x" + std::to_string(rows) + ":padding=" +
             std::to_string(gap) + ":margin=" + std::to_string(gap) + ":color=0x303030";
  return convert(ffmpeg, {"-i", pictures.path(), "-vf", filters, "-frames:v", "1", "-update", "1"}, target);
}

// A small looping animation of one plug-in's second of the reel: its
// fields in time order, at a lower rate.
Status writePreview(const std::string& ffmpeg, const std::string& reel, long first, long frames,
                    const Rational& rate, const std::string& target) {
  std::string start = std::to_string((double)first * rate.den / rate.num);
  std::string length = std::to_string((double)frames * rate.den / rate.num);
  return convert(ffmpeg,
                 {"-ss", start, "-t", length, "-i", reel, "-vf",
                  "separatefields,scale=" + std::to_string(PreviewWidth) + ":-2,fps=" + std::to_string(PreviewRate),
                  "-c:v", "libwebp_anim", "-lossless", "0", "-q:v", PreviewQuality, "-loop", "0"},
                 target);
}

// The reel as YUV4MPEG2 and, with ffmpeg, as an mp4 flagged interlaced.
Status openReel(const Options& o, const std::string& folder, const VideoFormat& reel, long total,
                bool ffmpeg, std::vector<std::unique_ptr<VideoFileOutput>>& outputs,
                std::vector<FrameSink*>& sinks) {
  for (const char* name : {"demo.y4m", "demo.mp4"}) {
    if (!ffmpeg && std::string(name) != "demo.y4m") continue;
    OutputSettings settings;
    settings.path = folder + "/" + name;
    settings.video = reel;
    settings.pictures = total;
    settings.ffmpeg = o.ffmpeg;
    outputs.emplace_back();
    VX_TRY(VideoFileOutput::open(settings, outputs.back()));
    sinks.push_back(outputs.back().get());
  }
  return Status();
}

}  // namespace

Status runDemo(const Options& o, Console& console) {
  if (!o.positional.empty()) return Status::usage("vxhost demo takes no " + o.positional[0] + " (use -o DIR)");
  std::string folder = o.output.empty() ? "." : o.output;
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
    return Status::failure("cannot make the folder " + folder + ": " + strerror(errno));
  std::vector<Plugin> plugins;
  VX_TRY(loadAll(o, console, plugins));

  ClipSettings clips = o.clip;
  clips.interlace = Interlace::TopFirst;
  VideoFormat reel;
  reel.width = clips.width;
  reel.height = clips.height;
  reel.rate = clips.rate;
  reel.interlace = Interlace::TopFirst;
  reel.chroma = findChroma("420mpeg2");
  long frames = std::max(1L, (long)((clips.rate.num + clips.rate.den / 2) / clips.rate.den));
  long total = frames * (long)plugins.size();

  std::string found;
  bool ffmpeg = findProgram(o.ffmpeg, found);
  std::vector<std::unique_ptr<VideoFileOutput>> outputs;
  std::vector<FrameSink*> sinks;
  VX_TRY(openReel(o, folder, reel, total, ffmpeg, outputs, sinks));
  std::vector<Picture> sheetFields(plugins.size());
  std::vector<std::string> names;
  ProgressBar bar(console.err, console.errIsTerminal && !o.quiet, "demo");
  for (size_t i = 0; i < plugins.size(); ++i) {
    long before = frames * (long)i;
    VX_TRY(renderOne(plugins[i], o.workers, clips, frames, sinks, sheetFields[i],
                     [&](long done, long) { bar.update(before + done, total); }));
    names.push_back(plugins[i].name());
  }
  for (auto& output : outputs) VX_TRY(output->commit());
  bar.finish();
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  std::string reelPath = folder + "/demo.y4m";
  console.out << "wrote " << reelPath << (ffmpeg ? " and demo.mp4" : "") << ": " << plugins.size()
              << " plug-ins, " << frames << " frames each (" << list << ")\n";
  if (!ffmpeg) {
    console.out << "ffmpeg is not installed: no demo.mp4, demo-sheet.png or previews\n";
    return Status();
  }
  VX_TRY(writeSheet(o.ffmpeg, sheetFields, names, reel, folder + "/demo-sheet.png"));
  for (size_t i = 0; i < names.size(); ++i)
    VX_TRY(writePreview(o.ffmpeg, reelPath, frames * (long)i, frames, reel.rate,
                        folder + "/preview-" + names[i] + ".webp"));
  console.out << "wrote " << folder << "/demo-sheet.png (left to right, top to bottom: " << list << ") and "
              << folder << "/preview-NAME.webp for each plug-in\n";
  return Status();
}

}  // namespace vxhost
