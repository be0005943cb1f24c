// Workers talk to the main process over a Unix stream socket in messages:
// a header {kind, size} and size bytes. The worker starts with Described
// (the plug-in's description) or Refused (why it would not load), then
// answers every Render with Rendered or Failed (why the plug-in failed it).
// The pixels do not go over the socket: the main process puts the input
// fields in the worker's FieldBlock before it sends Render, and the worker
// leaves the rendered field there before it answers Rendered. The main
// process trusts nothing a worker sends: every size is checked against what
// it asked for before anything is allocated, and the block is only ever
// read as pixels.
#include "host/vxhost/worker.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include "host/vxhost/library.h"
#include "host/vxhost/services.h"

namespace vxhost {

namespace {

using Clock = std::chrono::steady_clock;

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

// Limits on what the main process accepts from a worker.
constexpr uint32_t MaxDescriptionBytes = 1 << 20;
constexpr uint32_t MaxMessageBytes = 1 << 16;
constexpr size_t MaxMessageShown = 300;   // characters of a plug-in's failure message
constexpr uint32_t MaxWireCount = 4096;   // strings, tags, parameters, options
// A worker whose channel closed has this long to be reaped before it is killed.
constexpr int ReapGraceMs = 2000;
constexpr int ReapStepMs = 5;
// The channel itself: the worker's end lands on this descriptor.
constexpr int WorkerChannelFd = 3;

// --- Worker side: blocking I/O, trusted peer ---

bool writeAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}

bool readAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}

bool sendMessage(int fd, MessageKind kind, const void* head, size_t headSize, const void* body,
                 size_t bodySize) {
  MessageHeader header = {kind, (uint32_t)(headSize + bodySize)};
  return writeAll(fd, &header, sizeof header) && writeAll(fd, head, headSize) &&
         writeAll(fd, body, bodySize);
}

// --- Main side: every wait bounded by a deadline ---

enum class Transfer { Done, Closed, TimedOut };

int millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return (int)std::max<long long>(0, std::min<long long>(left, 1 << 30));
}

Transfer waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p = {fd, events, 0};
    int n = poll(&p, 1, millisecondsUntil(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Transfer::Closed;
    if (n == 0) return Transfer::TimedOut;
    return Transfer::Done;
  }
}

Transfer readWithin(int fd, void* data, size_t size, Clock::time_point deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    Transfer ready = waitFor(fd, POLLIN, deadline);
    if (ready != Transfer::Done) return ready;
    ssize_t n = recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Transfer::Closed;
    p += n;
    size -= (size_t)n;
  }
  return Transfer::Done;
}

Transfer writeWithin(int fd, const void* data, size_t size, Clock::time_point deadline) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    Transfer ready = waitFor(fd, POLLOUT, deadline);
    if (ready != Transfer::Done) return ready;
    ssize_t n = send(fd, p, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Transfer::Closed;
    p += n;
    size -= (size_t)n;
  }
  return Transfer::Done;
}

std::string signalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

// Signals that a process raises on itself by running bad code.
bool isFault(int signal) {
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS})
    if (signal == s) return true;
  return false;
}

// The block lives in memory mapped shared before the worker is forked, so
// both processes see it at the same address.
Status mapBlock(size_t slotPixels, FieldBlock& block) {
  void* p = mmap(nullptr, FieldBlock::Slots * slotPixels * sizeof(uint32_t), PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return Status::failure(std::string("cannot share memory with a worker: ") + strerror(errno));
  block.pixels = static_cast<uint32_t*>(p);
  block.slotPixels = slotPixels;
  return Status();
}

void unmapBlock(FieldBlock& block) {
  if (block.pixels) munmap(block.pixels, FieldBlock::Slots * block.slotPixels * sizeof(uint32_t));
  block = FieldBlock();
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
void serveFields(int channel, const PluginLibrary& library, const FieldBlock& block) {
  FieldHost host;
  Picture inputs[2], output;
  for (;;) {
    MessageHeader message;
    RenderHeader r;
    if (!readAll(channel, &message, sizeof message)) return;
    if (message.kind != Render || message.size != sizeof r || !readAll(channel, &r, sizeof r) ||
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

// The child side of a fork: never returns into the caller's code.
[[noreturn]] void runWorker(int channel, const std::string& file, const std::vector<ParameterValue>& values,
                            const FieldBlock& block) {
  // Plug-in faults end this process by their own signal, for the main
  // process to read; no handler of vxhost's runs here.
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Only the channel and the standard streams stay open: a worker must not
  // hold the output file or an ffmpeg pipe open behind the main process.
  if (channel != WorkerChannelFd) {
    dup2(channel, WorkerChannelFd);
    channel = WorkerChannelFd;
  }
  close_range(WorkerChannelFd + 1, ~0u, 0);

  std::unique_ptr<PluginLibrary> library;
  Status status = PluginLibrary::load(file, library);
  if (!status.ok()) {
    sendMessage(channel, Refused, nullptr, 0, status.message().data(),
                std::min<size_t>(status.message().size(), MaxMessageBytes));
    _exit(0);
  }
  std::string description = PluginWire::encode(library->plugin());
  if (sendMessage(channel, Described, nullptr, 0, description.data(), description.size())) {
    library->setParameters(values);
    serveFields(channel, *library, block);
  }
  _exit(0);
}

Status startProcess(const std::string& file, const std::vector<ParameterValue>& values,
                    const FieldBlock& block, pid_t& pid, int& channel) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return Status::failure(std::string("cannot make a channel to a worker: ") + strerror(errno));
  pid = fork();
  if (pid == 0) {
    close(ends[0]);
    runWorker(ends[1], file, values, block);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return Status::failure(std::string("cannot start a worker process: ") + strerror(errno));
  }
  channel = ends[0];
  return Status();
}

// Kills the worker if still running and reaps it.
void stopProcess(pid_t& pid, int& channel) {
  if (channel >= 0) close(channel);
  channel = -1;
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

// How a worker that stopped answering ended: "SIGSEGV", "exit status 3".
// Gives it a moment to finish dying; one that lingers is killed.
std::string howItEnded(pid_t& pid, int& channel, bool& fault) {
  close(channel);
  channel = -1;
  int status = 0;
  pid_t reaped = 0;
  for (int waited = 0; waited < ReapGraceMs && reaped == 0; waited += ReapStepMs) {
    reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == 0) usleep(ReapStepMs * 1000);
  }
  fault = false;
  if (reaped != pid) {
    stopProcess(pid, channel);
    return "it closed its channel and kept running";
  }
  pid = -1;
  if (WIFSIGNALED(status)) {
    fault = isFault(WTERMSIG(status));
    return signalName(WTERMSIG(status));
  }
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

Workers::Loss lossOf(Transfer t) { return t == Transfer::TimedOut ? Workers::Loss::Stalled : Workers::Loss::Ended; }

std::string stalledText(long timeout) { return "no answer within " + std::to_string(timeout) + " s"; }

// Waits for the worker's first message: its description, or why it could
// not load the plug-in.
Status awaitDescription(const std::string& file, long timeout, pid_t& pid, int& channel, Plugin& plugin) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
  MessageHeader header = {};
  std::string body;
  Transfer t = readWithin(channel, &header, sizeof header, deadline);
  bool known = header.kind == Described || header.kind == Refused;
  uint32_t limit = header.kind == Described ? MaxDescriptionBytes : MaxMessageBytes;
  if (t == Transfer::Done && known && header.size <= limit) {
    body.resize(header.size);
    t = readWithin(channel, &body[0], body.size(), deadline);
  }
  std::string how;
  if (t == Transfer::TimedOut) {
    stopProcess(pid, channel);
    how = stalledText(timeout);
  } else if (t == Transfer::Closed) {
    bool fault;
    how = howItEnded(pid, channel, fault);
  } else if (!known || header.size > limit) {
    stopProcess(pid, channel);
    how = "a garbled reply";
  } else if (header.kind == Refused) {
    stopProcess(pid, channel);
    return Status::failure(body.substr(0, MaxMessageShown));
  } else if (!PluginWire::decode(body, plugin) || plugin.path() != file) {
    stopProcess(pid, channel);
    how = "a garbled description";
  } else {
    return Status();
  }
  return Status::failure(file + ": damaged (" + how + " while loading)");
}

}  // namespace

int defaultJobs() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : (int)n;
}

Status probePlugin(const std::string& file, long timeoutSeconds, Plugin& plugin) {
  pid_t pid;
  int channel;
  VX_TRY(startProcess(file, {}, FieldBlock(), pid, channel));
  Status status = awaitDescription(file, timeoutSeconds, pid, channel, plugin);
  stopProcess(pid, channel);
  return status;
}

Workers::Workers(const Plugin& plugin, std::vector<ParameterValue> values, const WorkerLimits& limits)
    : plugin_(plugin), values_(std::move(values)), limits_(limits) {
  workers_.reserve(limits_.jobs);
}

Workers::~Workers() { stopAll(); }

void Workers::stopAll() {
  for (Worker& w : workers_) {
    stopProcess(w.pid, w.channel);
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
  Status status = mapBlock((size_t)width * (height + 1), w.block);
  if (status.ok()) status = startProcess(plugin_.path(), values_, w.block, w.pid, w.channel);
  Plugin described;
  if (status.ok()) status = awaitDescription(plugin_.path(), limits_.fieldTimeout, w.pid, w.channel, described);
  if (status.ok() && (described.kind() != plugin_.kind() || described.parameters().size() != plugin_.parameters().size()))
    status = Status::failure(plugin_.path() + " changed while vxhost was running");
  if (status.ok()) return Status();
  stopProcess(w.pid, w.channel);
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
    stopProcess(free->pid, free->channel);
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
  Transfer t = writeWithin(w.channel, &header, sizeof header, w.deadline);
  if (t == Transfer::Done) t = writeWithin(w.channel, &r, sizeof r, w.deadline);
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
  std::vector<pollfd> polls;
  std::vector<Worker*> busy;
  Worker* first = nullptr;
  for (Worker& w : workers_) {
    if (!w.busy || w.number >= before) continue;
    polls.push_back({w.channel, POLLIN, 0});
    busy.push_back(&w);
    if (!first || w.deadline < first->deadline) first = &w;
  }
  if (!first) return;
  int n = poll(polls.data(), polls.size(), millisecondsUntil(first->deadline));
  if (n == 0) lost(*first, Loss::Stalled);
  for (size_t i = 0; n > 0 && i < polls.size(); ++i)
    if (polls[i].revents) receive(*busy[i]);
}

// Reads one worker's answer to its field: the field, or the failure noted.
void Workers::receive(Worker& w) {
  MessageHeader header = {};
  ReplyHeader reply = {};
  Transfer t = readWithin(w.channel, &header, sizeof header, w.deadline);
  if (t == Transfer::Done) t = readWithin(w.channel, &reply, sizeof reply, w.deadline);
  if (t != Transfer::Done) return lost(w, lossOf(t));
  peakKb_ = std::max(peakKb_, (long)reply.peakKb);
  if (header.kind == Failed && header.size >= sizeof reply && header.size <= MaxMessageBytes) {
    std::string message(header.size - sizeof reply, '\0');
    t = readWithin(w.channel, &message[0], message.size(), w.deadline);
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
  std::string ended = howItEnded(w.pid, w.channel, fault);
  noteFailure(w, Status::failure(name + (fault ? " crashed" : "'s worker ended") + at + " (" + ended + ")"));
}

// Stops the worker; the failure of the earliest field sent is the one kept.
void Workers::noteFailure(Worker& w, const Status& status) {
  if (failed_.ok() || w.number < failedNumber_) {
    failed_ = status;
    failedNumber_ = w.number;
  }
  stopProcess(w.pid, w.channel);
  w.busy = false;
}

}  // namespace vxhost
