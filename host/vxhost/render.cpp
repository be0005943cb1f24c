/*
 * Turns a render request and its clips into a RenderPlan, then carries that plan out. planRender
 * checks the plug-in's stream count and the clips' sizes. It then resolves the layout, the
 * effect's length and the 525-line flag. renderClips reads frames, splits them into fields where
 * the layout asks, and feeds them to the workers. FieldPipeline queues the pictures whose fields
 * are out, oldest first, rebuilds each from results that come back in the order sent, and writes
 * it to the sink. planRender must run first, because renderClips relies on the plan's
 * firstPicture, pictures, count and onlyIndex.
 */
#include "host/vxhost/render.h"

#include <algorithm>
#include <deque>

namespace vxhost {

namespace {

// Fields of 240 to 243 rows are 525-line video; anything else is 625-line.
constexpr int Lines525MinRows = 240, Lines525MaxRows = 243;
// Two fields a frame must still fit the requests' 32-bit count.
constexpr long MaxEffectFrames = 0x3FFFFFFF;

// A clip made only of built-in pictures lasts one second.
long builtinFrames(const Rational& rate) { return std::max(1L, (long)((rate.num + rate.den / 2) / rate.den)); }

// A transition without --to and an effect with it are refused as usage errors; other kinds are not
// checked here.
Status checkStreams(const Plugin& plugin, Clip* to) {
  if (plugin.kind() == OperatorKind::Transition && !to)
    return Status::usage(plugin.name() + " is a transition: give the clip it ends on with --to");
  if (plugin.kind() == OperatorKind::Effect && to)
    return Status::usage(plugin.name() + " is an effect on one clip; leave out --to");
  return Status();
}

// Only width and height are compared, so rate, interlace and chroma may differ between the clips;
// with no second clip there is nothing to compare.
Status checkSizes(const Clip& from, const Clip* to) {
  const VideoFormat& a = from.format();
  if (to && (to->format().width != a.width || to->format().height != a.height))
    return Status::failure("the clips differ in size: " + from.name() + " is " + std::to_string(a.width) +
                           "x" + std::to_string(a.height) + ", " + to->name() + " is " +
                           std::to_string(to->format().width) + "x" +
                           std::to_string(to->format().height) + "; a transition needs one size");
  return Status();
}

// Frames available in both clips, or -1 when neither ends. When the length
// is given, clips that are slow to count are not: a short one shows when it
// ends early.
Status availableFrames(Clip& from, Clip* to, bool lengthGiven, long& frames, std::string& shortest) {
  // -1 means unknown or endless. It stays so when no clip reports a length, and shortest is then
  // left as it was.
  frames = -1;
  for (Clip* clip : {&from, to}) {
    // A null second clip is skipped. When the user gave the length, so is any clip whose length is
    // slow to find, so a short clip only shows when readFrame reaches its end.
    if (!clip || (lengthGiven && !clip->quickLength())) continue;
    long n;
    VX_TRY(clip->length(n));
    // The smallest non-negative length wins: 250 and 180 frames give 180 and the second clip's
    // name. A clip reporting -1 never lowers it.
    if (n >= 0 && (frames < 0 || n < frames)) {
      frames = n;
      shortest = clip->name();
    }
  }
  return Status();
}

Status planLength(const RenderRequest& request, Clip& from, Clip* to, RenderPlan& plan) {
  long available;
  std::string shortest;
  // Either --frames or --count counts as a given length. plan.layout must already be resolved by
  // the caller, because the field arithmetic below reads it.
  VX_TRY(availableFrames(from, to, request.frames >= 0 || request.count >= 0, available, shortest));
  bool interlaced = plan.layout == Layout::Interlaced;
  // Single-point render of one picture of an effect count long. Interlaced, index counts fields,
  // so count 100 and index 7 give picture 3 and onlyIndex 7. Otherwise index is the picture itself
  // and onlyIndex stays -1.
  if (request.count >= 0) {
    if (request.count < 1 || request.count > MaxEffectFrames || request.index < 0 ||
        request.index >= request.count)
      return Status::usage("--index must be at least 0 and below --count, and --count at least 1");
    plan.count = (uint32_t)request.count;
    plan.firstPicture = interlaced ? request.index / 2 : request.index;
    plan.pictures = 1;
    plan.onlyIndex = interlaced ? request.index : -1;
    // Checked only when a length is known; with an unknown length the error comes from readFrame
    // instead.
    if (available >= 0 && plan.firstPicture >= available)
      return Status::failure(shortest + " has " + std::to_string(available) + " pictures, and field " +
                             std::to_string(request.index) + " needs picture " +
                             std::to_string(plan.firstPicture));
    return Status();
  }
  // Falls back from --frames to the shortest known clip, then to one second of built-ins, e.g. a
  // rate of 30000/1001 rounds to 30 frames.
  long frames = request.frames >= 0 ? request.frames
                : available >= 0  ? available
                                  : builtinFrames(from.format().rate);
  if (frames < 1)
    return Status::failure(available == 0 ? shortest + " has no frames" : "--frames must be at least 1");
  if (available >= 0 && frames > available)
    return Status::failure(shortest + " has only " + std::to_string(available) + " frames, and --frames " +
                           std::to_string(frames) + " asks for more");
  if (frames > MaxEffectFrames) return Status::usage("--frames is too large");
  plan.pictures = frames;
  // Interlaced effects last two fields per frame, so 250 frames give count 500. MaxEffectFrames
  // keeps that doubling within uint32_t.
  plan.count = (uint32_t)(interlaced ? 2 * frames : frames);
  return Status();
}

FieldParity other(FieldParity parity) {
  return parity == FieldParity::Upper ? FieldParity::Lower : FieldParity::Upper;
}

// One output picture on its way: its fields are out at the workers and
// come back in the order they went, each into its place.
struct PendingPicture {
  // Sized up front when built from two fields; a one-field picture is replaced whole by the
  // worker's result.
  Picture picture;
  size_t fields = 0;                   // that make the picture; one is the picture
  bool split = false;                  // fields are taken out of the input frames
  std::vector<FieldParity> parities;   // of the fields sent, in order
  // How many sent fields have come back; the k-th result is woven in with parities[k].
  size_t filled = 0;
};

// Fields out and pictures waiting for them, oldest first.
class FieldPipeline {
 public:
  // Holds references only, so the workers, plan, sink and progress function must outlive the
  // pipeline.
  FieldPipeline(Workers& workers, const RenderPlan& plan, FrameSink& sink, const ProgressFunction& progress)
      : workers_(workers), plan_(plan), sink_(sink), progress_(progress) {}

  // Starts a picture of the given size made of `fields` fields, which follow
  // with add(). split: each is a field of the input frames; otherwise the
  // frames are the fields.
  void begin(int width, int height, size_t fields, bool split) {
    // add always attaches to the back entry, so a picture's begin must come before any of its
    // fields are sent.
    pending_.emplace_back();
    PendingPicture& p = pending_.back();
    p.fields = fields;
    p.split = split;
    if (fields > 1) p.picture.resize(width, height);
  }

  // Sends field index of the effect.
  Status add(uint32_t index, FieldParity parity, const Picture* const* frames, int streams) {
    while (workers_.full()) VX_TRY(takeOne());
    // Unsplit, the frames go to the worker as they are. Split, each stream's frame gives up its
    // field of this parity into fields_, which then stands in for it.
    const Picture* inputs[2] = {frames[0], frames[1]};
    if (pending_.back().split) {
      for (int s = 0; s < streams; ++s) extractField(*frames[s], parity, fields_[s]);
      inputs[0] = &fields_[0];
      inputs[1] = &fields_[1];
    }
    // Value-initialised, so anything not set here is zero. Parity travels only as OpFlagParity,
    // which marks the upper field.
    OpRequest request{};
    request.code = OpRender;
    request.flags = plan_.flags | (parity == FieldParity::Upper ? OpFlagParity : 0u);
    request.count = plan_.count;
    request.index = index;
    VX_TRY(workers_.submit(request, inputs));
    // Recorded in send order so takeOne can put each returned field into the rows of its parity.
    pending_.back().parities.push_back(parity);
    return Status();
  }

  // Waits until every field sent has come back and every pending picture is written; without it
  // the last pictures never reach the sink.
  Status finish() {
    while (!pending_.empty()) VX_TRY(takeOne());
    return Status();
  }

 private:
  // Takes the oldest field back; writes its picture once it is whole.
  Status takeOne() {
    // Results return in send order, so the oldest field out belongs to the front picture.
    PendingPicture& p = pending_.front();
    VX_TRY(workers_.next(field_));
    if (p.fields == 1) p.picture = std::move(field_);
    else insertField(p.picture, p.parities[p.filled], field_);
    // A two-field picture goes to the sink only after its second field; a one-field picture goes
    // at once.
    if (++p.filled < p.fields) return Status();
    VX_TRY(sink_.write(p.picture));
    pending_.pop_front();
    if (progress_) progress_(++written_, plan_.pictures);
    return Status();
  }

  Workers& workers_;
  const RenderPlan& plan_;
  FrameSink& sink_;
  const ProgressFunction& progress_;
  // A deque, so finished pictures leave at the front while new ones join at the back, and
  // references to other entries stay valid.
  std::deque<PendingPicture> pending_;
  // fields_ holds the split inputs of the field being sent, and field_ holds each result as it
  // returns; both are reused for every field.
  Picture fields_[2], field_;
  long written_ = 0;
};

// number is how many frames were read before this one, so the message says how far the clip got.
Status readFrame(Clip& clip, Picture& frame, long number) {
  bool end;
  VX_TRY(clip.next(frame, end));
  if (end)
    return Status::failure(clip.name() + " ended after " + std::to_string(number) + " frames");
  return Status();
}

}  // namespace

// Unknown text is a usage error and leaves layout unchanged.
Status parseLayout(const std::string& text, Layout& layout) {
  if (text == "auto") layout = Layout::Auto;
  else if (text == "interlaced") layout = Layout::Interlaced;
  else if (text == "progressive") layout = Layout::Progressive;
  else if (text == "fields") layout = Layout::Fields;
  else return Status::usage("--layout takes interlaced, progressive, fields or auto, not '" + text + "'");
  return Status();
}

Status planRender(const Plugin& plugin, const RenderRequest& request, Clip& from, Clip* to,
                  RenderPlan& plan) {
  VX_TRY(checkStreams(plugin, to));
  VX_TRY(checkSizes(from, to));
  const VideoFormat& f = from.format();
  // The plan is reset only after both checks pass, so a rejected request leaves the caller's plan
  // untouched.
  plan = RenderPlan();
  plan.layout = request.layout;
  // A progressive source renders progressive and any other interlaced. Only a bottom-first source
  // makes topFieldFirst false.
  if (plan.layout == Layout::Auto)
    plan.layout = f.interlace == Interlace::Progressive ? Layout::Progressive : Layout::Interlaced;
  plan.topFieldFirst = f.interlace != Interlace::BottomFirst;
  plan.parity = request.parity;

  bool fields = plan.layout == Layout::Fields;
  // The size check uses the lower field's rows, or the whole height in the fields layout, where
  // each frame already is a field.
  int rows = fields ? f.height : fieldRows(f.height, FieldParity::Lower);
  VX_TRY(checkFieldSize(f.width, rows).within(from.name()));
  int upperRows = fields ? f.height : fieldRows(f.height, FieldParity::Upper);
  // Must follow the layout being resolved above, since planLength reads plan.layout.
  VX_TRY(planLength(request, from, to, plan));

  bool lines525 = request.lines == 525 ||
                  (request.lines == 0 && upperRows >= Lines525MinRows && upperRows <= Lines525MaxRows);
  plan.flags = (request.fast ? OpFlagFast : 0u) | (lines525 ? OpFlag525 : 0u);

  plan.output = f;
  // Only a full interlaced render writes interlaced pictures; a single field, a progressive render
  // and the fields layout all write progressive ones.
  plan.output.interlace = plan.layout == Layout::Interlaced && plan.onlyIndex < 0
                              ? (plan.topFieldFirst ? Interlace::TopFirst : Interlace::BottomFirst)
                              : Interlace::Progressive;
  // A single interlaced field is written alone at its own height. With top field first an even
  // index is the upper field, so onlyIndex 7 is the lower one; bottom first swaps them.
  if (plan.onlyIndex >= 0) {
    bool firstOfFrame = plan.onlyIndex % 2 == 0;
    FieldParity parity = firstOfFrame == plan.topFieldFirst ? FieldParity::Upper : FieldParity::Lower;
    plan.output.height = fieldRows(f.height, parity);
  }
  return Status();
}

Status renderClips(Workers& workers, const RenderPlan& plan, Clip& from, Clip* to,
                   FrameSink& sink, const ProgressFunction& progress) {
  // The second slot is null for an effect, and streams keeps every loop off it.
  Clip* clips[2] = {&from, to};
  int streams = to ? 2 : 1;
  Picture frames[2];
  // Reaches firstPicture by reading and dropping frames from wherever each clip already stands.
  for (long skip = 0; skip < plan.firstPicture; ++skip)
    for (int s = 0; s < streams; ++s) VX_TRY(readFrame(*clips[s], frames[s], skip));

  FieldPipeline pipeline(workers, plan, sink, progress);
  // These pointers stay fixed while readFrame refills the same two Pictures on each round.
  const Picture* inputs[2] = {&frames[0], &frames[1]};
  FieldParity first = plan.topFieldFirst ? FieldParity::Upper : FieldParity::Lower;
  for (long p = 0; p < plan.pictures; ++p) {
    long number = plan.firstPicture + p;
    for (int s = 0; s < streams; ++s) VX_TRY(readFrame(*clips[s], frames[s], number));
    // The first clip's frame sets the picture's size; checkSizes has already matched the two
    // clips' formats.
    int width = frames[0].width, height = frames[0].height;
    switch (plan.layout) {
      // The frame itself is the field, rendered at index number with the user's parity.
      case Layout::Fields:
        pipeline.begin(width, height, 1, false);
        VX_TRY(pipeline.add((uint32_t)number, plan.parity, inputs, streams));
        break;
      // Both fields of frame n are rendered at index n, upper then lower, and woven back into one
      // picture.
      case Layout::Progressive:
        pipeline.begin(width, height, 2, true);
        for (FieldParity parity : {FieldParity::Upper, FieldParity::Lower})
          VX_TRY(pipeline.add((uint32_t)number, parity, inputs, streams));
        break;
      // planRender never leaves Auto, which is handled as interlaced anyway. Field 2n + k is the
      // k-th field of frame n in time order. With onlyIndex set, only that field is sent and the
      // picture consists of it alone.
      case Layout::Interlaced:
      case Layout::Auto:
        pipeline.begin(width, height, plan.onlyIndex >= 0 ? 1 : 2, true);
        for (int k = 0; k < 2; ++k) {
          uint32_t index = (uint32_t)(2 * number + k);
          FieldParity parity = k == 0 ? first : other(first);
          if (plan.onlyIndex >= 0 && index != (uint32_t)plan.onlyIndex) continue;
          VX_TRY(pipeline.add(index, parity, inputs, streams));
        }
        break;
    }
  }
  return pipeline.finish();
}

}  // namespace vxhost
