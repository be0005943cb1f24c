/*
 * Gives the Windows build the POSIX calls vxhost makes, mapped onto Win32 and the C runtime. The
 * dl functions share one piece of state: dlopen stores its error code in lastLoadError, and
 * dlerror turns it into words. posix_spawn returns the child's process handle as the pid. kill,
 * which ends the process, and waitpid, which waits for it and then closes the handle, both take
 * that same value. The handle is closed there, so a child can be waited for once.
 */
#include "host/vxhost/win32/posix.h"

#include <errno.h>
#include <string.h>
#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "host/vxhost/win32/dlfcn.h"
#include "host/vxhost/win32/spawn.h"
#include "host/vxhost/win32/sys/resource.h"
#include "host/vxhost/win32/sys/wait.h"

namespace {

// Zero after a successful dlopen; otherwise the GetLastError code of the failed load.
DWORD lastLoadError = 0;

// The caller must close the duplicate. A null or invalid handle, or a failed duplication, gives
// null.
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle && handle != INVALID_HANDLE_VALUE)
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

// One argument as CommandLineToArgvW reads it back: quotes around anything
// with blanks or quotes, backslashes doubled only before a quote.
std::string vxhostQuoteArgument(const std::string& argument) {
  // An empty argument still gets quoted, as "", so it survives as an argument.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < argument.size() && argument[i] == '\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      quoted.append(backslashes * 2, '\\');
      break;
    }
    if (argument[i] == '"') quoted.append(backslashes * 2 + 1, '\\');
    else quoted.append(backslashes, '\\');
    quoted += argument[i];
  }
  return quoted + "\"";
}

int vxhostRename(const char* from, const char* to) {
  // Any failure is reported as EACCES, whatever the cause.
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
  errno = EACCES;
  return -1;
}

// The pipe buffer is 64 KiB and always binary. Of the flags, only _O_NOINHERIT is kept.
int pipe2(int ends[2], int flags) { return _pipe(ends, 1 << 16, _O_BINARY | (flags & _O_NOINHERIT)); }

int mkostemps(char* pattern, int suffixLength, int flags) {
  size_t length = strlen(pattern);
  // The six placeholder characters sit just before the suffix and are overwritten in place. With
  // "outXXXXXX.y4m" and a suffix of 4, x points at the first X.
  if (length < (size_t)suffixLength + 6) {
    errno = EINVAL;
    return -1;
  }
  char* x = pattern + length - suffixLength - 6;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The seed mixes the process id and tick count, then a linear congruential step yields each of
  // the six characters from bits 16 and up.
  unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (int k = 0; k < 6; ++k) {
      seed = seed * 1103515245u + 12345u;
      x[k] = letters[(seed >> 16) % 36];
    }
    int fd = _open(pattern, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | flags, _S_IREAD | _S_IWRITE);
    // The loop stops at the first file created, or at any error other than a taken name. After 100
    // taken names it returns -1 with errno still EEXIST.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int mkostemp(char* pattern, int flags) { return mkostemps(pattern, 0, flags); }

int kill(pid_t process, int signal) {
  // The exit code 128 + signal is what WEXITSTATUS reads back, so SIGTERM (15) gives 143.
  return TerminateProcess((HANDLE)(intptr_t)process, 128 + signal) ? 0 : -1;
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
  // No previous action is ever reported. The mask and flags are ignored, and other signals succeed
  // without effect.
  if (previous) *previous = {};
  switch (signal) {
    case SIGINT: case SIGTERM: case SIGBREAK:
      if (action) ::signal(signal, action->sa_handler);
      return 0;
    default:
      return 0;
  }
}

bool vxhostSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* paths[2] = {&a, &b};
  for (int k = 0; k < 2; ++k) {
    // Only attributes are requested, every share mode is allowed, and backup semantics lets
    // folders open too. A path that cannot be opened makes the answer false.
    HANDLE file = CreateFileA(paths[k]->c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BOOL ok = GetFileInformationByHandle(file, &info[k]);
    CloseHandle(file);
    if (!ok) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string vxhostProgramFile() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path cut off at the buffer size, or a failed call, gives an empty string rather than a
  // truncated path.
  return std::string(path, length < sizeof path ? length : 0);
}

std::string vxhostProgramFolder() {
  std::string program = vxhostProgramFile();
  size_t slash = program.find_last_of("\\/");
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

std::string vxhostTemporaryFolder() {
  char path[MAX_PATH + 1];
  // When the buffer is too small, the call returns the size needed, which ends in the "."
  // fallback.
  DWORD length = GetTempPathA(sizeof path, path);
  std::string folder(path, length < sizeof path ? length : 0);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder.empty() ? "." : folder;
}

void* dlopen(const char* path, int) {
  // A damaged file must give an error code, never a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The dlopen flags are ignored. LoadLibrary expects backslashes in a path.
  std::string native = path;
  for (char& c : native)
    if (c == '/') c = '\\';
  // The usual search for the DLLs it imports: the host libraries are found
  // beside vxhost.exe, or are already loaded.
  HMODULE library = LoadLibraryA(native.c_str());
  lastLoadError = library ? 0 : GetLastError();
  return library;
}

void* dlsym(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

int dlclose(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) ? 0 : -1; }

const char* dlerror() {
  // The text lives in a static string, so the pointer stays valid only until the next call.
  static std::string reason;
  switch (lastLoadError) {
    case ERROR_BAD_EXE_FORMAT: reason = "not a valid 32-bit Windows DLL"; break;
    case ERROR_MOD_NOT_FOUND: reason = "the file, or a DLL it needs, cannot be found"; break;
    case ERROR_DLL_INIT_FAILED: reason = "the DLL failed to start"; break;
    default: reason = "Windows error " + std::to_string(lastLoadError); break;
  }
  return reason.c_str();
}

int posix_spawn_file_actions_init(posix_spawn_file_actions_t* actions) {
  actions->count = 0;
  return 0;
}

int posix_spawn_file_actions_destroy(posix_spawn_file_actions_t*) { return 0; }

int posix_spawn_file_actions_adddup2(posix_spawn_file_actions_t* actions, int from, int fd) {
  // Eight actions at most; a ninth gives ENOMEM.
  if (actions->count == 8) return ENOMEM;
  actions->actions[actions->count++] = {fd, from, "", 0};
  return 0;
}

int posix_spawn_file_actions_addopen(posix_spawn_file_actions_t* actions, int fd, const char* path,
                                     int flags, mode_t) {
  // The path and its terminator must fit the 260-character field. /dev/null becomes the Windows
  // NUL device.
  if (actions->count == 8 || strlen(path) >= sizeof actions->actions[0].path) return ENOMEM;
  auto& action = actions->actions[actions->count++];
  action = {fd, -1, "", flags};
  strcpy(action.path, strcmp(path, "/dev/null") == 0 ? "NUL" : path);
  return 0;
}

int posix_spawn(pid_t* process, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t*, char* const argv[], char* const[]) {
  // The standard handles the child gets: the parent's unless an action says.
  HANDLE standard[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                        GetStdHandle(STD_ERROR_HANDLE)};
  std::vector<int> opened;
  // Actions apply in order, so a later one for the same descriptor wins. An open that fails is
  // skipped, leaving the parent's handle, and descriptors above 2 are ignored.
  for (int k = 0; actions && k < actions->count; ++k) {
    const auto& action = actions->actions[k];
    int source = action.from;
    if (source < 0) {
      source = _open(action.path, action.flags | _O_BINARY | _O_NOINHERIT);
      if (source < 0) continue;
      opened.push_back(source);
    }
    if (action.fd >= 0 && action.fd < 3) standard[action.fd] = (HANDLE)_get_osfhandle(source);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child receives inheritable duplicates, since CreateProcess with inheritance on passes only
  // inheritable handles.
  startup.hStdInput = inheritable(standard[0]);
  startup.hStdOutput = inheritable(standard[1]);
  startup.hStdError = inheritable(standard[2]);

  std::string commandLine;
  for (int k = 0; argv[k]; ++k) commandLine += (k ? " " : "") + vxhostQuoteArgument(argv[k]);
  // CreateProcessA may write into its command line, so it gets a modifiable copy.
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessA(path, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &info);
  DWORD error = started ? 0 : GetLastError();
  // The duplicates and opened files are closed whether or not the child started; a started child
  // holds its own copies.
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    if (h) CloseHandle(h);
  for (int fd : opened) _close(fd);
  // Not-found errors map to ENOENT; every other failure maps to EACCES.
  if (!started) return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
  CloseHandle(info.hThread);
  *process = (pid_t)(intptr_t)info.hProcess;
  return 0;
}

pid_t waitpid(pid_t process, int* status, int) {
  HANDLE handle = (HANDLE)(intptr_t)process;
  // The wait has no time limit and options are ignored. A failed wait returns -1 and leaves the
  // handle open.
  if (WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) return -1;
  DWORD code = 1;
  // If the exit code cannot be read, the status stays 1.
  GetExitCodeProcess(handle, &code);
  CloseHandle(handle);
  *status = (int)code;
  return process;
}

int getrusage(int, struct rusage* usage) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  // The peak working set, converted from bytes to KiB.
  usage->ru_maxrss = (long)(counters.PeakWorkingSetSize / 1024);
  return 0;
}

// Every file vxhost opens holds bytes, never text with line-end translation,
// and so do standard input and output, which carry YUV4MPEG2 through pipes.
static const int binaryFiles = (_fmode = _O_BINARY, _setmode(0, _O_BINARY), _setmode(1, _O_BINARY));
