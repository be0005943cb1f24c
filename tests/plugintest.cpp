/*
 * Loads a plug-in from a private copy, reads its tag list, and reports the protection of the
 * memory page that holds an address, with one branch for Windows and one for POSIX. The Plugin
 * constructor copies the library into a new temporary folder, loads that copy and looks up
 * GetOperatorInfo and OperatorAction. The destructor unloads the library and deletes the copy and
 * its folder. find and pairCount walk a tag list that ends at the first pair whose tag is 0.
 * pluginPath and testModulePath join a build-time folder, the name and the platform suffix.
 */
#include "tests/plugintest.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

// Returns the value of the first pair with a matching tag. The zero-tag terminator is never
// compared, so asking for tag 0 gives false and leaves *value as it was.
bool Plugin::find(const OpTag* list, uint32_t tag, VxAddress* value) {
  for (const OpTag* pair = list; pair->tag != 0; ++pair)
    if (pair->tag == tag) {
      *value = pair->value;
      return true;
    }
  return false;
}

// Counts the pairs before the zero-tag terminator: eight entries followed by a {0, ...} pair give
// 8.
int Plugin::pairCount(const OpTag* list) {
  int count = 0;
  while (list[count].tag != 0) ++count;
  return count;
}

#if defined(_WIN32)
const char PluginSuffix[] = ".dll";
#else
const char PluginSuffix[] = ".so";
#endif

std::string pluginPath(const std::string& name) { return std::string(VX_PLUGIN_DIR) + "/" + name + PluginSuffix; }

std::string testModulePath(const std::string& name) {
  return std::string(VX_TEST_MODULE_DIR) + "/" + name + PluginSuffix;
}

// The order of the fields is code, a zero, flags, count, index, so index comes last although it is
// the first argument here.
OpRequest renderRequest(uint32_t index, uint32_t count, uint32_t flags) {
  return OpRequest{OpRender, 0, flags, count, index};
}

#if defined(_WIN32)

Plugin::Plugin(const std::string& path) {
  // This counter is static and never reset, so each Plugin made in the process tries a higher
  // folder number than the one before.
  static int copies = 0;
  char temp[MAX_PATH];
  if (!GetTempPathA(sizeof temp, temp)) throw std::runtime_error("no temporary folder");
  // Process numbers come round again: a folder left by an earlier run is passed over.
  std::string dir;
  // CreateDirectoryA fails when the folder already exists, so the loop moves on to the next number
  // until one is free, and gives up above 100000.
  do {
    if (copies > 100000) throw std::runtime_error("no temporary folder");
    dir = std::string(temp) + "vxplugin-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++copies);
  } while (!CreateDirectoryA(dir.c_str(), nullptr));
  copy_ = dir + "\\plugin.dll";
  // FALSE lets CopyFileA overwrite an existing file. From here on only the copy is loaded, and the
  // file at path is only read.
  if (!CopyFileA(path.c_str(), copy_.c_str(), FALSE))
    throw std::runtime_error("no plug-in at " + path);
  HMODULE library = LoadLibraryA(copy_.c_str());
  if (!library)
    throw std::runtime_error("cannot load " + path + ": error " + std::to_string(GetLastError()));
  handle_ = library;
  // An export the library lacks leaves its pointer null, and the constructor does not check either
  // pointer.
  getOperatorInfo = reinterpret_cast<OpTag* (*)()>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetOperatorInfo")));
  operatorAction = reinterpret_cast<int (*)(const OpRequest*)>(
      reinterpret_cast<void*>(GetProcAddress(library, "OperatorAction")));
}

Plugin::~Plugin() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  DeleteFileA(copy_.c_str());
  // The folder is the part of copy_ before its last backslash, which is the folder made in the
  // constructor.
  RemoveDirectoryA(copy_.substr(0, copy_.rfind('\\')).c_str());
}

// The same words as /proc/self/maps gives on Linux: a range that is reserved
// but not committed reads "---p".
std::string protectionOf(const void* place) {
  MEMORY_BASIC_INFORMATION info;
  // A free address, or one VirtualQuery cannot describe, gives an empty string, like an address
  // missing from /proc/self/maps.
  if (!VirtualQuery(place, &info, sizeof info) || info.State == MEM_FREE) return "";
  if (info.State == MEM_RESERVE) return "---p";
  // Only the low byte holds the base protection, so modifier bits such as guard or no-cache are
  // masked off before the switch.
  switch (info.Protect & 0xFF) {
    case PAGE_READONLY: return "r--p";
    case PAGE_READWRITE: return "rw-p";
    case PAGE_EXECUTE_READ: return "r-xp";
    case PAGE_EXECUTE_READWRITE: return "rwxp";
    default: return "---p";
  }
}

#else

Plugin::Plugin(const std::string& path) {
  char dir[] = "/tmp/vxplugin-XXXXXX";
  // mkdtemp writes the real name over the XXXXXX inside dir, so copy_ is built from the folder
  // that was actually made.
  if (!mkdtemp(dir)) throw std::runtime_error("no temporary folder");
  copy_ = std::string(dir) + "/plugin.so";
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("no plug-in at " + path);
    std::ofstream out(copy_, std::ios::binary);
    out << in.rdbuf();
  }
  // RTLD_NOW resolves every symbol while loading, so an unresolvable one fails here and not on a
  // later call. RTLD_LOCAL keeps the plug-in's symbols out of the global scope.
  handle_ = dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error(dlerror());
  getOperatorInfo = reinterpret_cast<OpTag* (*)()>(dlsym(handle_, "GetOperatorInfo"));
  operatorAction = reinterpret_cast<int (*)(const OpRequest*)>(dlsym(handle_, "OperatorAction"));
}

Plugin::~Plugin() {
  if (handle_) dlclose(handle_);
  unlink(copy_.c_str());
  rmdir(copy_.substr(0, copy_.rfind('/')).c_str());
}

std::string protectionOf(const void* place) {
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!maps) return "";
  char line[512];
  std::string found;
  uintptr_t address = (uintptr_t)place;
  // found keeps the permission field (for example "r-xp") of a range that contains the address, or
  // stays empty when no line contains it.
  while (fgets(line, sizeof line, maps)) {
    unsigned long low, high;
    char perms[8];
    if (sscanf(line, "%lx-%lx %7s", &low, &high, perms) == 3 && address >= low && address < high)
      found = perms;
  }
  fclose(maps);
  return found;
}

#endif
