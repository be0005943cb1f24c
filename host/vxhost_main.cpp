// vxhost: runs the vxfx plug-ins on video files. See runCommandLine.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iostream>

#include "host/vxhost/commands.h"
#include "host/vxhost/output.h"
#include "host/vxhost/worker.h"

// On i386 the C library maps every block over 512 KiB afresh and unmaps it
// when freed, so a field's pictures and the plug-in's buffers would have
// every page faulted in again, field after field, in the workers and here.
// Served from the heap and kept there once freed, one field's memory is
// reused by the next; what is kept is the most one field needed, whatever
// the clip's length. Workers inherit the setting.
static void keepFreedMemory() {
#ifdef __GLIBC__
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

int main(int argc, char** argv) {
  keepFreedMemory();
  int worker = vxhost::runWorkerCommandLine(argc, argv);
  if (worker >= 0) return worker;
  vxhost::removeTemporaryFilesOnSignals();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  vxhost::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  return vxhost::runCommandLine(arguments, console);
}
