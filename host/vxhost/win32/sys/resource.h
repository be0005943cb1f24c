// The peak memory of the process on Windows: its peak working set.
#pragma once

#define RUSAGE_SELF 0

struct rusage {
  long ru_maxrss;   // KiB
};

int getrusage(int who, struct rusage* usage);
