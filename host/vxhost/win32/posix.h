// The few POSIX calls vxhost makes, on Windows: included ahead of every
// vxhost source in the Windows build, so that the sources stay one code.
// Files are binary; child processes take the standard handles they are
// given. Worker processes are Windows' own (workerprocess_win32.cpp).
#pragma once

#define _USE_MATH_DEFINES   // M_PI

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#ifndef _POSIX
typedef _sigset_t sigset_t;
#endif
#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGPIPE
#define SIGPIPE 13
#endif

// No descriptor is inherited unless it is made a child's standard handle.
#define O_CLOEXEC _O_NOINHERIT
// Windows has no execute permission bit: a program is found when it exists.
#undef X_OK
#define X_OK 0

// Folders take no mode.
#define mkdir(path, mode) _mkdir(path)
// rename() does not replace an existing file on Windows.
int vxhostRename(const char* from, const char* to);
#define rename(from, to) vxhostRename(from, to)

// No symbolic links: lstat is stat, nothing is a link, and a real path is
// the full path.
#define lstat(path, buffer) stat(path, buffer)
#define S_ISLNK(mode) 0
inline char* realpath(const char* path, char* resolved) { return _fullpath(resolved, path, _MAX_PATH); }
inline ssize_t readlink(const char*, char*, size_t) {
  errno = EINVAL;
  return -1;
}

int pipe2(int ends[2], int flags);
int mkostemp(char* pattern, int flags);
int mkostemps(char* pattern, int suffixLength, int flags);
int kill(pid_t process, int signal);

// Signals: the handler is installed with signal() for those the runtime
// raises (SIGINT, SIGTERM, SIGBREAK); others do not occur on Windows.
struct sigaction {
  void (*sa_handler)(int);
  sigset_t sa_mask;
  int sa_flags;
};
int sigaction(int signal, const struct sigaction* action, struct sigaction* previous);
inline int sigemptyset(sigset_t* set) { *set = 0; return 0; }
inline int sigaddset(sigset_t* set, int signal) { *set |= (sigset_t)1 << signal; return 0; }

// Whether two paths name one file (the inode test of POSIX).
bool vxhostSameFile(const std::string& a, const std::string& b);
// The running program's file, and its folder.
std::string vxhostProgramFile();
std::string vxhostProgramFolder();
// One argument as a Windows program splits its command line back into
// arguments (CommandLineToArgvW): quoted when it holds blanks or quotes.
std::string vxhostQuoteArgument(const std::string& argument);
// The user's folder for temporary files, without a trailing separator.
std::string vxhostTemporaryFolder();
