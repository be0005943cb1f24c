// Worker processes: the only processes that load and call plug-ins. A
// worker is forked from vxhost (on Windows, vxhost.exe started again), loads
// one plug-in, sends its description back and then renders fields on
// request, one at a time, over its channel (see workerprocess.h).
// Whatever the plug-in does to its worker (a fault, a trap, an exit, a
// stall, a broken convention) ends that worker, and the main process turns
// it into one line naming the plug-in and the field; the main process never
// runs plug-in code.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "host/vxhost/params.h"
#include "host/vxhost/picture.h"
#include "host/vxhost/plugin.h"
#include "host/vxhost/workerprocess.h"

namespace vxhost {

// Memory shared by the main process and one worker, in which the fields
// travel: a slot for each input stream and one for the rendered field, each
// of slotPixels pixels. The channel carries only requests and answers.
struct FieldBlock {
  static constexpr int Slots = 3;   // stream 0, stream 1, output
  uint32_t* pixels = nullptr;
  size_t slotPixels = 0;
  intptr_t mapping = 0;   // on Windows, the file mapping the block is a view of

  uint32_t* slot(int n) const { return pixels + n * slotPixels; }
  bool holds(int width, int height) const { return (size_t)width * height <= slotPixels; }
};

struct WorkerLimits {
  int jobs = 1;             // workers rendering at once
  long fieldTimeout = 300;  // seconds a worker may take over one field, or to load
};

// The number of processors online: the default number of workers.
int defaultJobs();

// On Windows a worker is this program started again with a command line of
// its own, which main hands here first: the worker's exit status, or -1 for
// any other command line (and for every one where workers are forked).
int runWorkerCommandLine(int argc, char** argv);
// The program that Windows workers run: by default this one; a program that
// calls vxhost in-process (a test) names vxhost.exe. Unused where workers
// are forked.
void setWorkerProgram(const std::string& path);

// Loads the plug-in in a worker of its own and brings back its description.
// A plug-in that faults, exits or stalls while loading is reported as
// damaged ("d/tx_cube.so: damaged (SIGBUS while loading)").
Status probePlugin(const std::string& file, long timeoutSeconds, Plugin& plugin);

// Fields of one plug-in rendered by up to limits.jobs workers, each with its
// own loaded instance of the plug-in and one field at a time in it. Fields
// go out in the order submitted and come back from next() in that order.
// Workers start as fields need them; a failure of any of them fails every
// later call, and the destructor stops them all.
class Workers {
 public:
  // values: the parameters, set in every worker before its first field.
  Workers(const Plugin& plugin, std::vector<ParameterValue> values, const WorkerLimits& limits);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  const Plugin& plugin() const { return plugin_; }
  // Whether enough fields are out that the caller should take one with
  // next() before submitting more; this keeps memory bounded.
  bool full() const;
  // Hands one field to a free worker, waiting for one if all are busy.
  // inputs holds one field per stream of the plug-in, all of one size.
  Status submit(const OpRequest& request, const Picture* const* inputs);
  // The oldest field submitted and not yet taken, once it is rendered.
  Status next(Picture& field);
  // The most memory any worker of this set has held, in KiB.
  long peakMemoryKb() const { return peakKb_; }

  // How a worker was lost: no answer in time, its channel closed, or an
  // answer that makes no sense.
  enum class Loss { Stalled, Ended, Garbled };

 private:
  // The main process's end of one worker.
  struct Worker {
    WorkerProcess process;
    FieldBlock block;           // the fields going to it and coming back
    bool busy = false;
    unsigned long number = 0;   // submission number of the field it renders
    uint32_t index = 0;         // that field's index in the effect
    int width = 0, height = 0;  // and its size
    std::chrono::steady_clock::time_point deadline;
  };

  Status startWorker(Worker& w, int width, int height);
  Status collect();
  Status settle();
  void answer(unsigned long before);
  void receive(Worker& worker);
  void lost(Worker& worker, Loss loss);
  void noteFailure(Worker& worker, const Status& status);
  void stopAll();

  Plugin plugin_;
  std::vector<ParameterValue> values_;
  WorkerLimits limits_;
  std::vector<Worker> workers_;
  std::map<unsigned long, Picture> done_;   // by submission number
  unsigned long submitted_ = 0, taken_ = 0;
  long peakKb_ = 0;
  Status failed_;                   // once set, every call returns it
  unsigned long failedNumber_ = 0;  // of the field whose failure it is
};

}  // namespace vxhost
