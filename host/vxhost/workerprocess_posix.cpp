// Worker processes on POSIX systems: forked from the main process, with a
// Unix stream socket for a channel. A worker ends by its own signal when its
// code faults, and the main process reads that signal from waitpid.
#include "host/vxhost/workerprocess.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include "host/vxhost/worker.h"

namespace vxhost {

namespace {

// A worker whose channel closed has this long to be reaped before it is killed.
constexpr int ReapGraceMs = 2000;
constexpr int ReapStepMs = 5;
// The channel itself: the worker's end lands on this descriptor.
constexpr int WorkerChannelFd = 3;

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
  serveWorker(WorkerChannel{channel}, file, values, block);
  _exit(0);
}

}  // namespace

struct WorkerProcess::Native {
  pid_t pid = -1;
  int channel = -1;   // socket to the worker
};

int defaultJobs() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : (int)n;
}

int runWorkerCommandLine(int, char**) { return -1; }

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

void setWorkerProgram(const std::string&) {}

// --- Worker side: blocking I/O, trusted peer ---

bool WorkerChannel::write(const void* data, size_t size) const {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send((int)handle, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}

bool WorkerChannel::read(void* data, size_t size) const {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::read((int)handle, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}

// --- Main side: every wait bounded by a deadline ---

WorkerProcess::WorkerProcess() : native_(new Native) {}
WorkerProcess::~WorkerProcess() {
  if (native_) stop();
}
WorkerProcess::WorkerProcess(WorkerProcess&&) noexcept = default;
WorkerProcess& WorkerProcess::operator=(WorkerProcess&&) noexcept = default;

Status WorkerProcess::start(const std::string& file, const std::vector<ParameterValue>& values,
                            const FieldBlock& block) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return Status::failure(std::string("cannot make a channel to a worker: ") + strerror(errno));
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    runWorker(ends[1], file, values, block);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return Status::failure(std::string("cannot start a worker process: ") + strerror(errno));
  }
  native_->pid = pid;
  native_->channel = ends[0];
  return Status();
}

Transfer WorkerProcess::read(void* data, size_t size, Clock::time_point deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    Transfer ready = waitFor(native_->channel, POLLIN, deadline);
    if (ready != Transfer::Done) return ready;
    ssize_t n = recv(native_->channel, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Transfer::Closed;
    p += n;
    size -= (size_t)n;
  }
  return Transfer::Done;
}

Transfer WorkerProcess::write(const void* data, size_t size, Clock::time_point deadline) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    Transfer ready = waitFor(native_->channel, POLLOUT, deadline);
    if (ready != Transfer::Done) return ready;
    ssize_t n = send(native_->channel, p, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Transfer::Closed;
    p += n;
    size -= (size_t)n;
  }
  return Transfer::Done;
}

// Kills the worker if still running and reaps it.
void WorkerProcess::stop() {
  Native& n = *native_;
  if (n.channel >= 0) close(n.channel);
  n.channel = -1;
  if (n.pid <= 0) return;
  kill(n.pid, SIGKILL);
  while (waitpid(n.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  n.pid = -1;
}

std::string WorkerProcess::howItEnded(bool& fault) {
  Native& n = *native_;
  close(n.channel);
  n.channel = -1;
  int status = 0;
  pid_t reaped = 0;
  for (int waited = 0; waited < ReapGraceMs && reaped == 0; waited += ReapStepMs) {
    reaped = waitpid(n.pid, &status, WNOHANG);
    if (reaped == 0) usleep(ReapStepMs * 1000);
  }
  fault = false;
  if (reaped != n.pid) {
    stop();
    return "it closed its channel and kept running";
  }
  n.pid = -1;
  if (WIFSIGNALED(status)) {
    fault = isFault(WTERMSIG(status));
    return signalName(WTERMSIG(status));
  }
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

int WorkerProcess::awaitAny(const std::vector<WorkerProcess*>& workers, Clock::time_point deadline) {
  std::vector<pollfd> polls;
  for (WorkerProcess* w : workers) polls.push_back({w->native_->channel, POLLIN, 0});
  for (;;) {
    int n = poll(polls.data(), polls.size(), millisecondsUntil(deadline));
    if (n < 0 && errno == EINTR) continue;
    for (size_t i = 0; n > 0 && i < polls.size(); ++i)
      if (polls[i].revents) return (int)i;
    return -1;
  }
}

}  // namespace vxhost
