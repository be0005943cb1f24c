#include "shell/platform.h"

#include <windows.h>

namespace {

DWORD protectionFlags(Protection protection) {
  switch (protection) {
    case Protection::ReadWrite: return PAGE_READWRITE;
    case Protection::ReadWriteExecute: return PAGE_EXECUTE_READWRITE;
    case Protection::ReadExecute: return PAGE_EXECUTE_READ;
  }
  return PAGE_NOACCESS;
}

}  // namespace

// Reserved and committed in one call: committed pages are zero-filled.
void* platformAllocate(size_t size, Protection protection) {
  return VirtualAlloc(nullptr, size ? size : 1, MEM_RESERVE | MEM_COMMIT,
                      protectionFlags(protection));
}

bool platformProtect(void* region, size_t size, Protection protection) {
  DWORD previous;
  return VirtualProtect(region, size ? size : 1, protectionFlags(protection), &previous) != 0;
}

// Fails beyond the process's minimum working set; callers ignore that.
bool platformLock(void* region, size_t size) { return VirtualLock(region, size) != 0; }

void platformFlushInstructions(void* region, size_t size) {
  FlushInstructionCache(GetCurrentProcess(), region, size);
}

int platformLastError() { return (int)GetLastError(); }

void platformDecommit(void* region, size_t size) {
  VirtualFree(region, size ? size : 1, MEM_DECOMMIT);
}

// A whole reservation goes back with size 0.
void platformRelease(void* region, size_t) { VirtualFree(region, 0, MEM_RELEASE); }
