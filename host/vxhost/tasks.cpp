/*
 * Runs a whole command: it opens the clips, works out the render and the sound track, opens the
 * output and sends pictures to it. renderJob renders the effect over its whole length. joinJob
 * copies the first clip up to the overlap, renders the transition over the overlap, then copies
 * the rest of the second clip, all into one output. Both open file clips before built-ins so that
 * built-ins can follow their size and rate. Both plan the render before the output settings and
 * sound, and commit the output only after the last picture.
 */
#include "host/vxhost/tasks.h"

#include <math.h>
#include <stdlib.h>

namespace vxhost {

namespace {

// In a join, a clip that never ends (a still or a built-in clip) lasts this
// long unless --duration says otherwise.
constexpr double EndlessClipSeconds = 3;

// Owns the clips; list gives both in order for loops that must skip a missing second clip.
struct Clips {
  std::unique_ptr<Clip> from, to;
  Clip* list[2] = {nullptr, nullptr};   // from, then to (or null)
};

// Built-in clips follow a file clip's size (sizeFrom), a moving file clip's
// rate and field order (rateFrom) unless the command line says otherwise;
// with no moving file clip, the layout decides whether they are interlaced.
ClipSettings builtinSettings(const RenderJob& job, const Clip* sizeFrom, const Clip* rateFrom) {
  // Starts from the command line's settings, so anything not taken from a file clip keeps its
  // given value.
  ClipSettings s = job.options->clip;
  Interlace order = rateFrom ? rateFrom->format().interlace : Interlace::Progressive;
  if (sizeFrom && !job.options->sizeGiven) {
    s.width = sizeFrom->format().width;
    s.height = sizeFrom->format().height;
  }
  if (rateFrom && !job.options->rateGiven) s.rate = rateFrom->format().rate;
  // Interlaced layout gives bottom first only when the moving clip is, and top first otherwise,
  // even with no moving clip. Auto copies the clip's order, or progressive without one. The
  // progressive and fields layouts make progressive built-ins.
  switch (job.request.layout) {
    case Layout::Interlaced:
      s.interlace = order == Interlace::BottomFirst ? order : Interlace::TopFirst;
      break;
    case Layout::Auto: s.interlace = order; break;
    default: s.interlace = Interlace::Progressive; break;
  }
  return s;
}

// Options that only built-in clips, stills or ffmpeg's inputs use are
// errors when no clip uses them.
Status checkUsed(const RenderJob& job, const Clips& clips) {
  bool builtin = false, still = false, decoded = false;
  // A clip counts as decoded when it has media information.
  for (Clip* c : clips.list)
    if (c) {
      builtin = builtin || c->isBuiltin();
      still = still || c->isStill();
      decoded = decoded || c->media();
    }
  if (job.options->sizeGiven && !builtin)
    return Status::usage("--size is for built-in clips, and both clips are files of their own size");
  if (job.options->rateGiven && !builtin && !still)
    return Status::usage("--rate is for built-in clips and stills; the clips keep their own rate");
  if (job.options->clip.ignoreDamage && !decoded)
    return Status::usage("--ignore-damage is for files ffmpeg decodes, and no clip is one");
  return Status();
}

Status openClips(const RenderJob& job, Clips& clips) {
  std::vector<std::string> files;
  // Only named, non-built-in clips are files; they are checked together with the output path.
  for (const std::string* clip : {&job.options->from, &job.options->to})
    if (!clip->empty() && !isBuiltinClip(*clip)) files.push_back(*clip);
  VX_TRY(checkOutputPath(job.options->output, files));

  // File clips open first, since the built-in settings below depend on them.
  if (!isBuiltinClip(job.options->from)) VX_TRY(openClip(job.options->from, job.options->clip, clips.from));
  if (!job.options->to.empty() && !isBuiltinClip(job.options->to)) VX_TRY(openClip(job.options->to, job.options->clip, clips.to));
  const Clip *sizeFrom = nullptr, *rateFrom = nullptr;
  // sizeFrom is the first file clip of any kind; rateFrom is the first that is not a still,
  // because stills take their rate from elsewhere just below.
  for (const Clip* c : {clips.from.get(), clips.to.get()})
    if (c) {
      if (!sizeFrom) sizeFrom = c;
      if (!rateFrom && !c->isStill()) rateFrom = c;
    }
  for (Clip* c : {clips.from.get(), clips.to.get()})
    if (c && c->isStill()) c->setRate(rateFrom && !job.options->rateGiven ? rateFrom->format().rate : job.options->clip.rate);
  ClipSettings builtins = builtinSettings(job, sizeFrom, rateFrom);
  if (!clips.from) VX_TRY(openClip(job.options->from, builtins, clips.from));
  if (!job.options->to.empty() && !clips.to) VX_TRY(openClip(job.options->to, builtins, clips.to));
  clips.list[0] = clips.from.get();
  clips.list[1] = clips.to.get();
  // Runs last, since it needs every clip, built-ins included.
  return checkUsed(job, clips);
}

// Seconds per frame: 25/1 gives 0.04.
double frameSeconds(const Rational& rate) { return (double)rate.den / rate.num; }

// The layout of a file's own chroma, which the output keeps.
const ChromaLayout* chromaOf(const Clip& clip) {
  // A decoded file's chroma is read from its pixel format name; other clips report their own
  // format's chroma.
  const MediaInfo* media = clip.media();
  if (!media) return clip.format().chroma;
  const std::string& p = media->pixelFormat;
  // Tested in this order, so any name containing 420 or nv12 becomes 420 before the 422 and gray
  // tests. Anything unmatched is taken as 4:4:4.
  if (p.find("420") != std::string::npos || p.find("nv12") != std::string::npos) return findChroma("420mpeg2");
  if (media->chroma422()) return findChroma("422");
  if (p.compare(0, 4, "gray") == 0) return findChroma("mono");
  return &chroma444();
}

std::string soundOf(const Clip* clip) {
  // An empty name means that clip contributes no sound.
  return clip && clip->media() && clip->media()->hasAudio ? clip->name() : std::string();
}

// The sound track: the pictures' span of each clip used (fromFrames from
// firstPicture of the first, toFrames of the second), crossfaded over
// fadeFrames from fadeAt (in output frames) for a mix.
Status planAudio(const RenderJob& job, const OutputSettings& settings, const Clips& clips, long firstPicture,
                 long fromFrames, long toFrames, long fadeAt, long fadeFrames, AudioPlan& plan) {
  // Mix is the default with two clips and Keep with one; --audio overrides it.
  AudioMode mode = clips.to ? AudioMode::Mix : AudioMode::Keep;
  if (!job.options->audio.empty()) VX_TRY(parseAudioMode(job.options->audio, mode));
  if (mode == AudioMode::Mix && !clips.to)
    return Status::usage("--audio mix crossfades two clips; " + job.plugin->name() + " is an effect on one");
  plan = AudioPlan();
  if (mode == AudioMode::None) return Status();
  double frame = frameSeconds(settings.video.rate);
  // Kept alone, the first clip's sound runs the whole output (silent after its
  // end in a join); mixed, it ends where its pictures do.
  long firstFrames = mode == AudioMode::Keep ? settings.pictures : fromFrames;
  // Each source is a sound name, start and length in seconds. The first starts where its pictures
  // do, so firstPicture 50 at 25/1 starts at 2 s.
  plan.sources.push_back({soundOf(clips.from.get()), firstPicture * frame, firstFrames * frame});
  if (mode == AudioMode::Mix) {
    // The second clip's sound starts from its beginning. In a join of 100 and 80 frames
    // overlapping by 20 at 25/1, the sources last 4 s and 3.2 s, and the fade runs from 3.2 s for
    // 0.8 s.
    plan.sources.push_back({soundOf(clips.to.get()), 0, toFrames * frame});
    plan.fadeStart = fadeAt * frame;
    plan.fadeLength = fadeFrames * frame;
  }
  if (!plan.hasSound()) return Status();
  // YUV4MPEG2 and picture outputs carry no sound, so the plan is dropped with a note instead of
  // failing.
  if (isY4mOutput(settings) || isStillImageName(settings.path)) {
    std::string name = settings.path == "-" ? "standard output" : settings.path;
    if (job.note) job.note(name + " holds no sound (it is " + (isY4mOutput(settings) ? "YUV4MPEG2" : "a picture") +
                           "); the clips' sound is left out");
    plan = AudioPlan();
  }
  return Status();
}

OutputSettings outputSpec(const RenderJob& job, const RenderPlan& plan, const Clip& from, long pictures) {
  OutputSettings settings;
  settings.path = job.options->output;
  settings.container = job.options->container;
  settings.video = plan.output;
  // An explicit chroma wins; otherwise the first clip's own layout is kept.
  settings.video.chroma = job.chroma ? job.chroma : chromaOf(from);
  settings.chromaGiven = job.chroma != nullptr;
  // Bit depth comes from the decoded first clip, or is 8 for others.
  settings.depth = from.media() ? from.media()->depth() : 8;
  settings.pictures = pictures;
  settings.ffmpeg = job.options->clip.ffmpeg;
  return settings;
}

Status openOutput(OutputSettings& settings, const AudioPlan& audio,
                  std::unique_ptr<VideoFileOutput>& output) {
  // The sound plan is turned into arguments in the settings before the output opens with them.
  settings.audio = audioArguments(audio);
  return VideoFileOutput::open(settings, output);
}

// Passes frames of a clip through unchanged.
Status copyFrames(Clip& clip, long frames, FrameSink& sink, const std::function<void()>& done) {
  Picture frame;
  for (long n = 0; n < frames; ++n) {
    bool end = false;
    VX_TRY(clip.next(frame, end));
    // A clip that ends early fails the job instead of leaving a short output.
    if (end) return Status::failure(clip.name() + " ended after " + std::to_string(n) + " frames");
    VX_TRY(sink.write(frame));
    // done runs once per frame written, which drives progress.
    done();
  }
  return Status();
}

// Frames of a clip in a join; a clip that never ends lasts endless frames.
Status joinFrames(Clip& clip, long endless, long& frames) {
  // Stills and built-ins never end, and a file whose length can't be found is treated as endless
  // too.
  if (clip.isStill() || clip.isBuiltin()) {
    frames = endless;
    return Status();
  }
  VX_TRY(clip.length(frames));
  if (frames < 0) frames = endless;
  return Status();
}

}  // namespace

Status parseLength(const std::string& option, const std::string& text, const Rational& rate,
                   bool framesByDefault, long& frames) {
  char* end = nullptr;
  double value = strtod(text.c_str(), &end);
  // With framesByDefault false every number is seconds; otherwise only a trailing 's' makes it
  // seconds.
  bool secondsGiven = !framesByDefault || (*end == 's' && end[1] == '\0');
  // A frame count must be digits only, so '2.5' is refused where frames are meant, while '2.5s' is
  // accepted.
  bool whole = *end == '\0' && text.find_first_not_of("0123456789") == std::string::npos;
  bool valid = !text.empty() && end != text.c_str() && isfinite(value) && value > 0 && value < 1e7 &&
               (*end == '\0' || (*end == 's' && end[1] == '\0')) && (secondsGiven || whole);
  // Seconds round to the nearest frame: 1.5s at 25/1 is 37.5, which rounds to 38. frames is read
  // below only once valid holds.
  if (valid) frames = secondsGiven ? lround(value * rate.num / rate.den) : (long)value;
  // A positive length that rounds to 0, such as 0.01s at 25/1, is refused as well.
  if (!valid || frames < 1)
    return Status::usage(option + " takes " + (framesByDefault ? "frames (25) or seconds (1s, 1.5s)" : "seconds (2, 1.5s)") +
                         ", at least one frame, not '" + text + "'");
  return Status();
}

Status renderJob(const RenderJob& job, const ProgressFunction& progress) {
  Clips clips;
  VX_TRY(openClips(job, clips));
  RenderRequest request = job.request;
  // --duration is read in seconds at the first clip's rate and sets the effect's length.
  if (!job.options->duration.empty())
    VX_TRY(parseLength("--duration", job.options->duration, clips.from->format().rate, false, request.frames));

  RenderPlan plan;
  VX_TRY(planRender(*job.plugin, request, *clips.from, clips.to.get(), plan));

  OutputSettings settings = outputSpec(job, plan, *clips.from, plan.pictures);
  AudioPlan audio;
  // The render is one span: each clip's sound lasts plan.pictures frames, and a mix crossfades
  // from frame 0 over all of it.
  VX_TRY(planAudio(job, settings, clips, plan.firstPicture, plan.pictures, plan.pictures, 0, plan.pictures, audio));
  std::unique_ptr<VideoFileOutput> output;
  VX_TRY(openOutput(settings, audio, output));
  // The workers are created only once the output is open.
  Workers workers(*job.plugin, request.parameters, job.options->workers);
  VX_TRY(renderClips(workers, plan, *clips.from, clips.to.get(), *output, progress));
  // Reached only when every picture was written.
  return output->commit();
}

Status joinJob(const RenderJob& job, const ProgressFunction& progress) {
  if (job.plugin->kind() != OperatorKind::Transition)
    return Status::usage("vxhost join needs a transition, and " + job.plugin->name() + " is an effect");
  if (job.options->to.empty()) return Status::usage("vxhost join needs the clip it ends on: --to CLIP");
  Clips clips;
  VX_TRY(openClips(job, clips));
  const Rational& rate = clips.from->format().rate;
  // Endless clips last 3 seconds by default, 75 frames at 25/1. --duration changes that length,
  // not the overlap.
  long endless = lround(EndlessClipSeconds * rate.num / rate.den), overlap = 0;
  if (!job.options->duration.empty()) VX_TRY(parseLength("--duration", job.options->duration, rate, false, endless));
  // --overlap is in frames by default, and the transition covers exactly that many frames of both
  // clips.
  VX_TRY(parseLength("--overlap", job.options->overlap, rate, true, overlap));
  long lengths[2];
  for (int c = 0; c < 2; ++c) {
    VX_TRY(joinFrames(*clips.list[c], endless, lengths[c]));
    // Each clip must hold the overlap; a still or built-in counts as endless frames.
    if (lengths[c] < overlap)
      return Status::failure(clips.list[c]->name() + " has " + std::to_string(lengths[c]) +
                             " frames, fewer than the overlap of " + std::to_string(overlap));
  }

  RenderRequest request = job.request;
  // The transition lasts the overlap, and planRender checks it against the clips' lengths again.
  request.frames = overlap;
  RenderPlan plan;
  VX_TRY(planRender(*job.plugin, request, *clips.from, clips.to.get(), plan));
  // The copied frames are whole pictures, so the fields layout cannot sit between them.
  if (plan.layout == Layout::Fields)
    return Status::usage("vxhost join passes whole frames through; use --layout interlaced or progressive");

  // The overlap is counted once: 100 and 80 frames with 20 overlapping give 160.
  long total = lengths[0] + lengths[1] - overlap, done = 0;
  OutputSettings settings = outputSpec(job, plan, *clips.from, total);
  AudioPlan audio;
  VX_TRY(planAudio(job, settings, clips, 0, lengths[0], lengths[1], lengths[0] - overlap, overlap, audio));
  std::unique_ptr<VideoFileOutput> output;
  VX_TRY(openOutput(settings, audio, output));
  auto step = [&]() {
    if (progress) progress(++done, total);
  };
  // Leaves the first clip at frame lengths[0] − overlap, where renderClips resumes reading it.
  VX_TRY(copyFrames(*clips.from, lengths[0] - overlap, *output, step));
  long before = done;
  Workers workers(*job.plugin, request.parameters, job.options->workers);
  // renderClips counts its own pictures from 1, and adding before keeps the job's count running.
  VX_TRY(renderClips(workers, plan, *clips.from, clips.to.get(), *output, [&](long n, long) {
    done = before + n;
    if (progress) progress(done, total);
  }));
  // renderClips has moved the second clip past the overlap, so its remaining frames follow on
  // directly.
  VX_TRY(copyFrames(*clips.to, lengths[1] - overlap, *output, step));
  return output->commit();
}

}  // namespace vxhost
