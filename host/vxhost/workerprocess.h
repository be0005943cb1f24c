// The platform's part of the worker processes: how a worker is started,
// how bytes cross its channel, how it is stopped and how its end is read.
// worker.cpp holds the rest, the same on every platform: the messages, the
// worker's loop and the main process's scheduling.
//
// On POSIX systems (workerprocess_posix.cpp) a worker is forked and its
// channel is a Unix socket pair. On Windows (workerprocess_win32.cpp) a
// worker is vxhost.exe started again with a command line of its own, and
// its channel is a named pipe whose worker end it inherits.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/vxhost/params.h"

namespace vxhost {

struct FieldBlock;   // worker.h

using Clock = std::chrono::steady_clock;

// How a transfer with a deadline ended.
enum class Transfer { Done, Closed, TimedOut };

// The worker's end of its channel: blocking I/O, the main process trusted.
struct WorkerChannel {
  intptr_t handle;   // a descriptor, or a Windows handle
  bool read(void* data, size_t size) const;
  bool write(const void* data, size_t size) const;
};

// What a worker process does from start to end (worker.cpp): loads the
// plug-in, sends its description, sets the values and renders fields, in
// the block, until the channel closes.
void serveWorker(const WorkerChannel& channel, const std::string& file, const std::vector<ParameterValue>& values,
                 const FieldBlock& block);

// A block of FieldBlock::Slots slots of slotPixels pixels, in memory that a
// worker started afterwards shares; and its end.
Status mapBlock(size_t slotPixels, FieldBlock& block);
void unmapBlock(FieldBlock& block);

// The main process's end of one worker: its process and its channel, every
// wait bounded by a deadline.
class WorkerProcess {
 public:
  WorkerProcess();
  ~WorkerProcess();   // stops the worker
  WorkerProcess(WorkerProcess&&) noexcept;
  WorkerProcess& operator=(WorkerProcess&&) noexcept;

  // Starts a worker that runs serveWorker(channel, file, values, block);
  // the block may be empty (no pixels) for a worker that only loads.
  Status start(const std::string& file, const std::vector<ParameterValue>& values, const FieldBlock& block);
  Transfer read(void* data, size_t size, Clock::time_point deadline);
  Transfer write(const void* data, size_t size, Clock::time_point deadline);
  // Ends the worker if it still runs, and waits for it.
  void stop();
  // How a worker whose channel closed ended: "SIGSEGV" or
  // "EXCEPTION_ACCESS_VIOLATION" (fault set: its own code faulted), "exit
  // status 3". It gets a moment to finish dying; one that lingers is stopped.
  std::string howItEnded(bool& fault);

  // Waits until one of the workers has something to read, or has closed its
  // channel; gives its place in the list, or -1 once the deadline passes.
  static int awaitAny(const std::vector<WorkerProcess*>& workers, Clock::time_point deadline);

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// Milliseconds left until the deadline, none once it has passed.
int millisecondsUntil(Clock::time_point deadline);

}  // namespace vxhost
