// Worker processes on Windows: vxhost.exe started again, with the command
// line
//   vxhost.exe --vxhost-worker CHANNEL MAPPING SLOT-PIXELS FILE [INDEX=VALUE...]
// CHANNEL is the worker's end of a named pipe and MAPPING the file mapping
// of its field block (0 for none), the only handles it inherits besides
// standard error; FILE is the plug-in, and the pairs are its parameter
// values. The main process's end of the pipe is overlapped, so that every
// wait has a deadline and a busy worker's answer can be waited for together
// with the others'.
//
// An exception that nothing in the worker handles (an access violation, an
// illegal instruction, a breakpoint, a stack overflow) ends it at once with
// the exception code as its exit status: no debugger, no dialog box. The
// main process reads the code back and names it.
#include "host/vxhost/workerprocess.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <algorithm>
#include <vector>

#include "host/vxhost/worker.h"

namespace vxhost {

namespace {

constexpr char WorkerArgument[] = "--vxhost-worker";
// A worker whose channel closed has this long to end before it is stopped.
constexpr DWORD ReapGraceMs = 2000;
// The exit status of a worker the main process stops.
constexpr UINT StoppedStatus = 1;
// The pipe's buffer each way, and the largest single transfer.
constexpr DWORD PipeBufferBytes = 1 << 16;
constexpr size_t MaxTransferBytes = 1 << 20;

size_t blockBytes(size_t slotPixels) { return FieldBlock::Slots * slotPixels * sizeof(uint32_t); }

// A whole decimal number.
bool number(const char* text, unsigned long long& value) {
  char* end = nullptr;
  value = strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0';
}

std::string& workerProgram() {
  static std::string program;
  if (program.empty()) program = vxhostProgramFile();
  return program;
}

// Ends the worker with the exception's code, before anything else sees it.
LONG WINAPI endOnException(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

struct ExceptionName {
  DWORD code;
  const char* name;
};
#define VX_EXCEPTION(name) {name, #name}
const ExceptionName ExceptionNames[] = {
    VX_EXCEPTION(EXCEPTION_ACCESS_VIOLATION),      VX_EXCEPTION(EXCEPTION_ARRAY_BOUNDS_EXCEEDED),
    VX_EXCEPTION(EXCEPTION_BREAKPOINT),            VX_EXCEPTION(EXCEPTION_DATATYPE_MISALIGNMENT),
    VX_EXCEPTION(EXCEPTION_FLT_DENORMAL_OPERAND),  VX_EXCEPTION(EXCEPTION_FLT_DIVIDE_BY_ZERO),
    VX_EXCEPTION(EXCEPTION_FLT_INEXACT_RESULT),    VX_EXCEPTION(EXCEPTION_FLT_INVALID_OPERATION),
    VX_EXCEPTION(EXCEPTION_FLT_OVERFLOW),          VX_EXCEPTION(EXCEPTION_FLT_STACK_CHECK),
    VX_EXCEPTION(EXCEPTION_FLT_UNDERFLOW),         VX_EXCEPTION(EXCEPTION_GUARD_PAGE),
    VX_EXCEPTION(EXCEPTION_ILLEGAL_INSTRUCTION),   VX_EXCEPTION(EXCEPTION_IN_PAGE_ERROR),
    VX_EXCEPTION(EXCEPTION_INT_DIVIDE_BY_ZERO),    VX_EXCEPTION(EXCEPTION_INT_OVERFLOW),
    VX_EXCEPTION(EXCEPTION_INVALID_DISPOSITION),   VX_EXCEPTION(EXCEPTION_INVALID_HANDLE),
    VX_EXCEPTION(EXCEPTION_NONCONTINUABLE_EXCEPTION), VX_EXCEPTION(EXCEPTION_PRIV_INSTRUCTION),
    VX_EXCEPTION(EXCEPTION_SINGLE_STEP),           VX_EXCEPTION(EXCEPTION_STACK_OVERFLOW),
};
#undef VX_EXCEPTION

// An exit status that is an exception code: its name, or its number when
// it is an error code with no name here.
bool exceptionText(DWORD code, std::string& text) {
  for (const ExceptionName& e : ExceptionNames)
    if (e.code == code) {
      text = e.name;
      return true;
    }
  if ((code & 0xC0000000u) != 0xC0000000u) return false;
  char number[32];
  snprintf(number, sizeof number, "exception 0x%08lX", (unsigned long)code);
  text = number;
  return true;
}

// Workers end with the main process, however it ends: they run in a job
// that Windows closes with it.
HANDLE workerJob() {
  static HANDLE job = [] {
    HANDLE created = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (created) SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return created;
  }();
  return job;
}

// The two ends of a new channel: the main process's overlapped, the
// worker's inheritable and blocking.
bool makeChannel(HANDLE& ours, HANDLE& theirs) {
  static LONG serial = 0;
  char name[96];
  snprintf(name, sizeof name, "\\\\.\\pipe\\vxhost-%lu-%ld-%lu", GetCurrentProcessId(),
           InterlockedIncrement(&serial), GetTickCount());
  ours = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                          PipeBufferBytes, PipeBufferBytes, 0, nullptr);
  if (ours == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  theirs = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
  if (theirs != INVALID_HANDLE_VALUE) return true;
  CloseHandle(ours);
  ours = INVALID_HANDLE_VALUE;
  return false;
}

HANDLE inheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

std::string windowsError(DWORD error) {
  char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
  return n ? std::string(text, n) : "Windows error " + std::to_string(error);
}

// Starts the program with only the listed handles inherited; the process
// is left suspended.
bool createSuspended(const std::string& commandLine, std::vector<HANDLE>& inherited, HANDLE errors,
                     PROCESS_INFORMATION& info) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                            inherited.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXA startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdError = errors;
  startup.lpAttributeList = attributes;
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');
  BOOL started = CreateProcessA(workerProgram().c_str(), writable.data(), nullptr, nullptr, TRUE,
                                CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                &startup.StartupInfo, &info);
  DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  SetLastError(error);
  return started;
}

}  // namespace

struct WorkerProcess::Native {
  HANDLE process = nullptr;
  HANDLE pipe = INVALID_HANDLE_VALUE;   // the main process's end, overlapped
  HANDLE transferred = nullptr;         // event of read and write
  // The one-byte read that awaitAny starts on a busy worker; read() takes
  // its byte first.
  enum class Peek { None, Pending, Byte, Closed } peek = Peek::None;
  OVERLAPPED peekRead = {};
  char peeked = 0;

  Native() {
    transferred = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    peekRead.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~Native() {
    CloseHandle(transferred);
    CloseHandle(peekRead.hEvent);
  }

  // Waits for an overlapped transfer; one still pending at the deadline is
  // cancelled.
  Transfer finish(OVERLAPPED& o, DWORD& moved, Clock::time_point deadline) {
    moved = 0;
    if (WaitForSingleObject(o.hEvent, millisecondsUntil(deadline)) != WAIT_OBJECT_0) {
      CancelIoEx(pipe, &o);
      GetOverlappedResult(pipe, &o, &moved, TRUE);
      return Transfer::TimedOut;
    }
    return GetOverlappedResult(pipe, &o, &moved, FALSE) && moved > 0 ? Transfer::Done : Transfer::Closed;
  }

  Transfer transfer(bool reading, char* p, size_t size, Clock::time_point deadline) {
    while (size > 0) {
      OVERLAPPED o = {};
      o.hEvent = transferred;
      DWORD chunk = (DWORD)std::min(size, MaxTransferBytes), moved;
      BOOL ok = reading ? ReadFile(pipe, p, chunk, nullptr, &o) : WriteFile(pipe, p, chunk, nullptr, &o);
      if (!ok && GetLastError() != ERROR_IO_PENDING) return Transfer::Closed;
      Transfer t = finish(o, moved, deadline);
      if (t != Transfer::Done) return t;
      p += moved;
      size -= moved;
    }
    return Transfer::Done;
  }

  void startPeek() {
    ResetEvent(peekRead.hEvent);
    peekRead.Internal = peekRead.InternalHigh = 0;
    peekRead.Offset = peekRead.OffsetHigh = 0;
    bool issued = ReadFile(pipe, &peeked, 1, nullptr, &peekRead) || GetLastError() == ERROR_IO_PENDING;
    peek = issued ? Peek::Pending : Peek::Closed;
  }

  Transfer settlePeek(Clock::time_point deadline) {
    DWORD moved;
    Transfer t = finish(peekRead, moved, deadline);
    peek = t == Transfer::Done ? Peek::Byte : t == Transfer::Closed ? Peek::Closed : Peek::None;
    return t;
  }

  void closeChannel() {
    if (pipe == INVALID_HANDLE_VALUE) return;
    if (peek == Peek::Pending) settlePeek(Clock::now());
    peek = Peek::None;
    CloseHandle(pipe);
    pipe = INVALID_HANDLE_VALUE;
  }
};

int defaultJobs() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors < 1 ? 1 : (int)system.dwNumberOfProcessors;
}

void setWorkerProgram(const std::string& path) { workerProgram() = path; }

int runWorkerCommandLine(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], WorkerArgument) != 0) return -1;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(endOnException);
  unsigned long long channel = 0, mapping = 0, slotPixels = 0;
  bool good = argc >= 6 && number(argv[2], channel) && number(argv[3], mapping) && number(argv[4], slotPixels);
  std::vector<ParameterValue> values;
  for (int k = 6; good && k < argc; ++k) {
    const char* equals = strchr(argv[k], '=');
    unsigned long long index = 0, value = 0;
    good = equals && number(std::string(argv[k], (size_t)(equals - argv[k])).c_str(), index) && number(equals + 1, value);
    values.push_back({(size_t)index, (int32_t)(uint32_t)value});
  }
  if (!good || !channel) {
    fprintf(stderr, "vxhost: %s is vxhost's own way of starting its workers\n", WorkerArgument);
    return 2;
  }
  FieldBlock block;
  if (mapping) {
    block.pixels = static_cast<uint32_t*>(
        MapViewOfFile((HANDLE)(uintptr_t)mapping, FILE_MAP_WRITE, 0, 0, blockBytes((size_t)slotPixels)));
    if (!block.pixels) {
      fprintf(stderr, "vxhost: a worker cannot see its shared memory: %s\n", windowsError(GetLastError()).c_str());
      return 2;
    }
    block.slotPixels = (size_t)slotPixels;
  }
  serveWorker(WorkerChannel{(intptr_t)channel}, argv[5], values, block);
  return 0;
}

// The mapping is the main process's own; a worker is given a copy of the
// handle when it starts.
Status mapBlock(size_t slotPixels, FieldBlock& block) {
  uint64_t bytes = blockBytes(slotPixels);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, (DWORD)(bytes >> 32),
                                      (DWORD)bytes, nullptr);
  void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, (SIZE_T)bytes) : nullptr;
  if (!view) {
    DWORD error = GetLastError();
    if (mapping) CloseHandle(mapping);
    return Status::failure("cannot share memory with a worker: " + windowsError(error));
  }
  block.pixels = static_cast<uint32_t*>(view);
  block.slotPixels = slotPixels;
  block.mapping = (intptr_t)mapping;
  return Status();
}

void unmapBlock(FieldBlock& block) {
  if (block.pixels) UnmapViewOfFile(block.pixels);
  if (block.mapping) CloseHandle((HANDLE)block.mapping);
  block = FieldBlock();
}

// --- Worker side: blocking I/O, trusted peer ---

bool WorkerChannel::read(void* data, size_t size) const {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    DWORD n = 0;
    if (!ReadFile((HANDLE)handle, p, (DWORD)std::min(size, MaxTransferBytes), &n, nullptr) || n == 0)
      return false;
    p += n;
    size -= n;
  }
  return true;
}

bool WorkerChannel::write(const void* data, size_t size) const {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile((HANDLE)handle, p, (DWORD)std::min(size, MaxTransferBytes), &n, nullptr) || n == 0)
      return false;
    p += n;
    size -= n;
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
  Native& n = *native_;
  HANDLE channel;
  if (!makeChannel(n.pipe, channel))
    return Status::failure("cannot make a channel to a worker: " + windowsError(GetLastError()));
  // Inheritable copies of the handles the worker gets, closed once it has them.
  HANDLE mapping = nullptr, errors = nullptr, standardError = GetStdHandle(STD_ERROR_HANDLE);
  if (block.mapping) mapping = inheritableCopy((HANDLE)block.mapping);
  if (standardError && standardError != INVALID_HANDLE_VALUE) errors = inheritableCopy(standardError);
  std::vector<HANDLE> inherited = {channel};
  for (HANDLE h : {mapping, errors})
    if (h) inherited.push_back(h);

  std::string commandLine = vxhostQuoteArgument(workerProgram()) + " " + WorkerArgument + " " +
                            std::to_string((uintptr_t)channel) + " " + std::to_string((uintptr_t)mapping) + " " +
                            std::to_string(block.slotPixels) + " " + vxhostQuoteArgument(file);
  for (const ParameterValue& v : values)
    commandLine += " " + std::to_string(v.index) + "=" + std::to_string((uint32_t)v.value);
  PROCESS_INFORMATION info = {};
  bool started = createSuspended(commandLine, inherited, errors, info);
  DWORD error = GetLastError();
  for (HANDLE h : inherited) CloseHandle(h);
  if (!started) {
    n.closeChannel();
    return Status::failure("cannot start a worker process (" + workerProgram() + "): " + windowsError(error));
  }
  AssignProcessToJobObject(workerJob(), info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  n.process = info.hProcess;
  return Status();
}

Transfer WorkerProcess::read(void* data, size_t size, Clock::time_point deadline) {
  Native& n = *native_;
  char* p = static_cast<char*>(data);
  if (n.peek == Native::Peek::Pending && n.settlePeek(deadline) == Transfer::TimedOut) return Transfer::TimedOut;
  if (n.peek == Native::Peek::Closed) return Transfer::Closed;
  if (n.peek == Native::Peek::Byte && size > 0) {
    *p++ = n.peeked;
    --size;
    n.peek = Native::Peek::None;
  }
  return n.transfer(true, p, size, deadline);
}

Transfer WorkerProcess::write(const void* data, size_t size, Clock::time_point deadline) {
  return native_->transfer(false, static_cast<char*>(const_cast<void*>(data)), size, deadline);
}

void WorkerProcess::stop() {
  Native& n = *native_;
  n.closeChannel();
  if (!n.process) return;
  TerminateProcess(n.process, StoppedStatus);
  WaitForSingleObject(n.process, INFINITE);
  CloseHandle(n.process);
  n.process = nullptr;
}

std::string WorkerProcess::howItEnded(bool& fault) {
  Native& n = *native_;
  n.closeChannel();
  fault = false;
  if (WaitForSingleObject(n.process, ReapGraceMs) != WAIT_OBJECT_0) {
    stop();
    return "it closed its channel and kept running";
  }
  DWORD code = 0;
  GetExitCodeProcess(n.process, &code);
  CloseHandle(n.process);
  n.process = nullptr;
  std::string text;
  fault = exceptionText(code, text);
  return fault ? text : "exit status " + std::to_string(code);
}

int WorkerProcess::awaitAny(const std::vector<WorkerProcess*>& workers, Clock::time_point deadline) {
  std::vector<HANDLE> events;
  for (size_t i = 0; i < workers.size(); ++i) {
    Native& n = *workers[i]->native_;
    if (n.peek == Native::Peek::None) n.startPeek();
    if (n.peek != Native::Peek::Pending) return (int)i;
    events.push_back(n.peekRead.hEvent);
  }
  // At most MAXIMUM_WAIT_OBJECTS events in one wait: more are waited for
  // in turns of a millisecond.
  bool oneWait = events.size() <= MAXIMUM_WAIT_OBJECTS;
  do {
    for (size_t first = 0; first < events.size(); first += MAXIMUM_WAIT_OBJECTS) {
      DWORD count = (DWORD)std::min<size_t>(events.size() - first, MAXIMUM_WAIT_OBJECTS);
      DWORD woken = WaitForMultipleObjects(count, &events[first], FALSE, oneWait ? millisecondsUntil(deadline) : 1);
      if (woken < WAIT_OBJECT_0 + count) {
        size_t i = first + (woken - WAIT_OBJECT_0);
        workers[i]->native_->settlePeek(Clock::now());
        return (int)i;
      }
    }
  } while (!oneWait && Clock::now() < deadline);
  return -1;
}

}  // namespace vxhost
