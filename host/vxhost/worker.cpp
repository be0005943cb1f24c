// Workers talk to the main process over their channel in messages:
// a header {kind, size} and size bytes. The worker starts with Described
// (the plug-in's description) or Refused (why it would not load), then
// answers every Render with Rendered or Failed (why the plug-in failed it).
// The pixels do not go over the channel: the main process puts the input
// fields in the worker's FieldBlock before it sends Render, and the worker
// leaves the rendered field there before it answers Rendered. The main
// process trusts nothing a worker sends: every size is checked against what
// it asked for before anything is allocated, and the block is only ever
// read as pixels.
#include "host/vxhost/worker.h"

#include <limits.h>
#include <string.h>
#include <sys/resource.h>
#include <algorithm>

#include "host/vxhost/library.h"
#include "host/vxhost/services.h"
#include "host/vxhost/workerprocess.h"

namespace vxhost {

namespace {

enum MessageKind : uint32_t { Described = 1, Refused, Render, Rendered, Failed };

struct MessageHeader {
  uint32_t kind;
  uint32_t size;   // bytes after the header
};

// What a Render carries; the streams' fields are in the block.
struct RenderHeader {
  OpRequest request;
  uint32_t streams;
  int32_t width, height;   // of every stream
};

// What a Rendered carries, and a Failed before its message.
struct ReplyHeader {
  uint32_t peakKb;
  int32_t width, height;   // Rendered only
};

// The most memory a worker's block may take, well inside a 32-bit
// process's address space.
constexpr uint64_t MaxBlockBytes = 1u << 30;
// Limits on what the main process accepts from a worker.
constexpr uint32_t MaxDescriptionBytes = 1 << 20;
constexpr uint32_t MaxMessageBytes = 1 << 16;
constexpr size_t MaxMessageShown = 300;   // characters of a plug-in's failure message
constexpr uint32_t MaxWireCount = 4096;   // strings, tags, parameters, options

bool sendMessage(const WorkerChannel& channel, MessageKind kind, const void* head, size_t headSize,
                 const void* body, size_t bodySize) {
  MessageHeader header = {kind, (uint32_t)(headSize + bodySize)};
  return channel.write(&header, sizeof header) && channel.write(head, headSize) && channel.write(body, bodySize);
}

}  // namespace

// The description on the wire: counts and lengths first, every read checked.
struct PluginWire {
  static void put(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
  static void put(std::string& out, const std::string& text) {
    put(out, (uint32_t)text.size());
    out += text;
  }

  static std::string encode(const Plugin& p) {
    std::string out;
    put(out, p.path_);
    put(out, p.version_);
    put(out, p.kind_ == OperatorKind::Effect ? 1u : 0u);
    put(out, (uint32_t)p.tags_.size());
    for (const TagValue& t : p.tags_) {
      put(out, t.tag);
      put(out, (uint32_t)t.value);
    }
    put(out, (uint32_t)p.parameters_.size());
    for (const ParameterInfo& q : p.parameters_) {
      put(out, q.name);
      for (uint32_t v : {q.tagNumber, q.descriptorKind, q.label, q.style, q.secondText, (uint32_t)q.minimum,
                         (uint32_t)q.maximum, (uint32_t)q.defaultValue})
        put(out, v);
      put(out, (uint32_t)q.options.size());
      for (uint32_t o : q.options) put(out, o);
    }
    return out;
  }

  struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool good = true;
    uint32_t word() {
      uint32_t v = 0;
      if (at + 4 > bytes.size()) good = false;
      else memcpy(&v, bytes.data() + at, 4), at += 4;
      return v;
    }
    uint32_t count() {
      uint32_t n = word();
      if (n > MaxWireCount) good = false;
      return good ? n : 0;
    }
    std::string text() {
      uint32_t n = count();
      if (!good || at + n > bytes.size()) {
        good = false;
        return std::string();
      }
      at += n;
      return bytes.substr(at - n, n);
    }
  };

  static bool decode(const std::string& bytes, Plugin& p) {
    Reader r{bytes};
    p.path_ = r.text();
    p.name_ = pluginStem(p.path_);
    p.version_ = r.text();
    p.kind_ = r.word() == 1 ? OperatorKind::Effect : OperatorKind::Transition;
    p.tags_.resize(r.count());
    for (TagValue& t : p.tags_) {
      t.tag = r.word();
      t.value = r.word();
    }
    p.parameters_.resize(r.count());
    for (ParameterInfo& q : p.parameters_) {
      q.name = r.text();
      uint32_t* fields[] = {&q.tagNumber, &q.descriptorKind, &q.label, &q.style, &q.secondText};
      for (uint32_t* f : fields) *f = r.word();
      q.minimum = (int32_t)r.word();
      q.maximum = (int32_t)r.word();
      q.defaultValue = (int32_t)r.word();
      q.options.resize(r.count());
      for (uint32_t& o : q.options) o = r.word();
    }
    return r.good && r.at == bytes.size();
  }
};

namespace {

// --- The worker process ---

long peakKb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Renders fields until the main process closes the channel.
void serveFields(const WorkerChannel& channel, const PluginLibrary& library, const FieldBlock& block) {
  FieldHost host;
  Picture inputs[2], output;
  for (;;) {
    MessageHeader message;
    RenderHeader r;
    if (!channel.read(&message, sizeof message)) return;
    if (message.kind != Render || message.size != sizeof r || !channel.read(&r, sizeof r) ||
        r.streams < 1 || r.streams > 2 || r.width < 0 || r.height < 0 || !block.holds(r.width, r.height))
      return;
    for (uint32_t s = 0; s < r.streams; ++s) {
      inputs[s].resize(r.width, r.height);
      std::copy_n(block.slot(s), inputs[s].pixels.size(), inputs[s].pixels.data());
    }
    const Picture* fields[2] = {&inputs[0], &inputs[1]};
    Status status = host.renderField(library, r.request, fields, output);
    ReplyHeader reply = {(uint32_t)peakKb(), output.width, output.height};
    if (status.ok() && !block.holds(output.width, output.height))
      status = Status::failure("the rendered field does not fit the block");   // the host checks its size
    bool sent = false;
    if (status.ok()) {
      std::copy(output.pixels.begin(), output.pixels.end(), block.slot(2));
      sent = sendMessage(channel, Rendered, &reply, sizeof reply, nullptr, 0);
    } else {
      sent = sendMessage(channel, Failed, &reply, sizeof reply, status.message().data(),
                         std::min<size_t>(status.message().size(), MaxMessageBytes - sizeof reply));
    }
    if (!sent) return;
  }
}

}  // namespace

void serveWorker(const WorkerChannel& channel, const std::string& file, const std::vector<ParameterValue>& values,
                 const FieldBlock& block) {
  std::unique_ptr<PluginLibrary> library;
  Status status = PluginLibrary::load(file, library);
  if (!status.ok()) {
    sendMessage(channel, Refused, nullptr, 0, status.message().data(),
                std::min<size_t>(status.message().size(), MaxMessageBytes));
    return;
  }
  std::string description = PluginWire::encode(library->plugin());
  if (sendMessage(channel, Described, nullptr, 0, description.data(), description.size())) {
    library->setParameters(values);
    serveFields(channel, *library, block);
  }
}

namespace {

Workers::Loss lossOf(Transfer t) { return t == Transfer::TimedOut ? Workers::Loss::Stalled : Workers::Loss::Ended; }

std::string stalledText(long timeout) { return "no answer within " + std::to_string(timeout) + " s"; }

// Waits for the worker's first message: its description, or why it could
// not load the plug-in.
Status awaitDescription(const std::string& file, long timeout, WorkerProcess& worker, Plugin& plugin) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
  MessageHeader header = {};
  std::string body;
  Transfer t = worker.read(&header, sizeof header, deadline);
  bool known = header.kind == Described || header.kind == Refused;
  uint32_t limit = header.kind == Described ? MaxDescriptionBytes : MaxMessageBytes;
  if (t == Transfer::Done && known && header.size <= limit) {
    body.resize(header.size);
    t = worker.read(&body[0], body.size(), deadline);
  }
  std::string how;
  if (t == Transfer::TimedOut) {
    worker.stop();
    how = stalledText(timeout);
  } else if (t == Transfer::Closed) {
    bool fault;
    how = worker.howItEnded(fault);
  } else if (!known || header.size > limit) {
    worker.stop();
    how = "a garbled reply";
  } else if (header.kind == Refused) {
    worker.stop();
    return Status::failure(body.substr(0, MaxMessageShown));
  } else if (!PluginWire::decode(body, plugin) || plugin.path() != file) {
    worker.stop();
    how = "a garbled description";
  } else {
    return Status();
  }
  return Status::failure(file + ": damaged (" + how + " while loading)");
}

}  // namespace

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return (int)std::max<long long>(0, std::min<long long>(left, 1 << 30));
}

Status probePlugin(const std::string& file, long timeoutSeconds, Plugin& plugin) {
  WorkerProcess worker;
  VX_TRY(worker.start(file, {}, FieldBlock()));
  return awaitDescription(file, timeoutSeconds, worker, plugin);
}

Workers::Workers(const Plugin& plugin, std::vector<ParameterValue> values, const WorkerLimits& limits)
    : plugin_(plugin), values_(std::move(values)), limits_(limits) {
  workers_.reserve(limits_.jobs);
}

Workers::~Workers() { stopAll(); }

void Workers::stopAll() {
  for (Worker& w : workers_) {
    w.process.stop();
    unmapBlock(w.block);
    w.busy = false;
  }
}

bool Workers::full() const { return submitted_ - taken_ >= 2 * (unsigned long)limits_.jobs; }

// Starts a worker in w, with room in its block for fields of the given size
// and for the other field of the same frame, which may have one more row.
// A worker that cannot start fails the set.
Status Workers::startWorker(Worker& w, int width, int height) {
  w = Worker();
  uint64_t slotPixels = (uint64_t)width * ((uint64_t)height + 1);
  Status status;
  if (slotPixels * FieldBlock::Slots * sizeof(uint32_t) > MaxBlockBytes)
    status = Status::failure("fields of " + std::to_string(width) + "x" + std::to_string(height) +
                             " are too large to share with a worker");
  if (status.ok()) status = mapBlock((size_t)slotPixels, w.block);
  if (status.ok()) status = w.process.start(plugin_.path(), values_, w.block);
  Plugin described;
  if (status.ok()) status = awaitDescription(plugin_.path(), limits_.fieldTimeout, w.process, described);
  if (status.ok() && (described.kind() != plugin_.kind() || described.parameters().size() != plugin_.parameters().size()))
    status = Status::failure(plugin_.path() + " changed while vxhost was running");
  if (status.ok()) return Status();
  w.process.stop();
  unmapBlock(w.block);
  failed_ = status;
  failedNumber_ = submitted_;
  return settle();
}

Status Workers::submit(const OpRequest& request, const Picture* const* inputs) {
  VX_TRY(failed_);
  int width = inputs[0]->width, height = inputs[0]->height;
  Worker* free = nullptr;
  while (!free) {
    for (Worker& w : workers_)
      if (!w.busy) free = &w;
    if (free) break;
    if ((int)workers_.size() < limits_.jobs) {
      workers_.emplace_back();
      free = &workers_.back();
      VX_TRY(startWorker(*free, width, height));
    } else {
      VX_TRY(collect());
    }
  }
  if (!free->block.holds(width, height)) {   // a larger field than the clip's first
    free->process.stop();
    unmapBlock(free->block);
    VX_TRY(startWorker(*free, width, height));
  }
  Worker& w = *free;
  w.busy = true;
  w.number = submitted_++;
  w.index = request.index;
  w.width = width;
  w.height = height;
  w.deadline = Clock::now() + std::chrono::seconds(limits_.fieldTimeout);

  int streams = plugin_.streams();
  for (int s = 0; s < streams; ++s) std::copy(inputs[s]->pixels.begin(), inputs[s]->pixels.end(), w.block.slot(s));
  RenderHeader r = {request, (uint32_t)streams, width, height};
  MessageHeader header = {Render, (uint32_t)sizeof r};
  Transfer t = w.process.write(&header, sizeof header, w.deadline);
  if (t == Transfer::Done) t = w.process.write(&r, sizeof r, w.deadline);
  if (t == Transfer::Done) return Status();
  lost(w, lossOf(t));
  return settle();
}

Status Workers::next(Picture& field) {
  VX_TRY(failed_);
  if (taken_ == submitted_) return Status::failure("no field was submitted");
  while (!done_.count(taken_)) VX_TRY(collect());
  auto entry = done_.find(taken_++);
  field = std::move(entry->second);
  done_.erase(entry);
  return Status();
}

Status Workers::collect() {
  answer(ULONG_MAX);
  return failed_.ok() ? Status() : settle();
}

// The fields sent before the one that failed may fail too: the first of
// them in order is the one reported, whichever worker noticed first.
Status Workers::settle() {
  for (;;) {
    bool earlier = false;
    for (const Worker& w : workers_) earlier = earlier || (w.busy && w.number < failedNumber_);
    if (!earlier) break;
    answer(failedNumber_);
  }
  stopAll();
  return failed_;
}

// Waits for one busy worker rendering a field numbered below `before` to
// answer, or for the first of their deadlines to pass.
void Workers::answer(unsigned long before) {
  std::vector<WorkerProcess*> processes;
  std::vector<Worker*> busy;
  Worker* first = nullptr;
  for (Worker& w : workers_) {
    if (!w.busy || w.number >= before) continue;
    processes.push_back(&w.process);
    busy.push_back(&w);
    if (!first || w.deadline < first->deadline) first = &w;
  }
  if (!first) return;
  int ready = WorkerProcess::awaitAny(processes, first->deadline);
  if (ready < 0) lost(*first, Loss::Stalled);
  else receive(*busy[ready]);
}

// Reads one worker's answer to its field: the field, or the failure noted.
void Workers::receive(Worker& w) {
  MessageHeader header = {};
  ReplyHeader reply = {};
  Transfer t = w.process.read(&header, sizeof header, w.deadline);
  if (t == Transfer::Done) t = w.process.read(&reply, sizeof reply, w.deadline);
  if (t != Transfer::Done) return lost(w, lossOf(t));
  peakKb_ = std::max(peakKb_, (long)reply.peakKb);
  if (header.kind == Failed && header.size >= sizeof reply && header.size <= MaxMessageBytes) {
    std::string message(header.size - sizeof reply, '\0');
    t = w.process.read(&message[0], message.size(), w.deadline);
    if (t != Transfer::Done) return lost(w, lossOf(t));
    return noteFailure(w, Status::failure(message.substr(0, MaxMessageShown)));
  }
  if (header.kind != Rendered || header.size != sizeof reply || reply.width != w.width || reply.height != w.height)
    return lost(w, Loss::Garbled);
  Picture& field = done_[w.number];
  field.width = w.width;
  field.height = w.height;
  field.pixels.assign(w.block.slot(2), w.block.slot(2) + (size_t)w.width * w.height);
  w.busy = false;
}

// A worker that died, stalled or garbled its answer fails its field.
void Workers::lost(Worker& w, Loss loss) {
  std::string at = " at field " + std::to_string(w.index);
  const std::string& name = plugin_.name();
  if (loss == Loss::Stalled)
    return noteFailure(w, Status::failure(name + " stalled" + at + " (" + stalledText(limits_.fieldTimeout) +
                                          "; --field-timeout sets the limit)"));
  if (loss == Loss::Garbled) return noteFailure(w, Status::failure(name + "'s worker sent a garbled reply" + at));
  bool fault;
  std::string ended = w.process.howItEnded(fault);
  noteFailure(w, Status::failure(name + (fault ? " crashed" : "'s worker ended") + at + " (" + ended + ")"));
}

// Stops the worker; the failure of the earliest field sent is the one kept.
void Workers::noteFailure(Worker& w, const Status& status) {
  if (failed_.ok() || w.number < failedNumber_) {
    failed_ = status;
    failedNumber_ = w.number;
  }
  w.process.stop();
  w.busy = false;
}

}  // namespace vxhost
