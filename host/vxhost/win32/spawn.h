// posix_spawn on Windows, for the child processes vxhost starts: the file
// actions (dup2 and open onto descriptors 0 to 2) choose the child's standard
// handles, the only handles it inherits; the arguments are quoted the way a
// Windows program splits its command line. The signal attributes have no
// meaning there.
#pragma once

#include <sys/types.h>
#include <signal.h>

#define POSIX_SPAWN_SETSIGDEF 0x04

struct posix_spawn_file_actions_t {
  struct Action {
    int fd;              // the descriptor the child gets
    int from;            // dup2 source, or -1 for an open
    char path[260];      // open: the file
    int flags;
  } actions[8];
  int count;
};
struct posix_spawnattr_t {
  short flags;
};

int posix_spawn_file_actions_init(posix_spawn_file_actions_t* actions);
int posix_spawn_file_actions_destroy(posix_spawn_file_actions_t* actions);
int posix_spawn_file_actions_adddup2(posix_spawn_file_actions_t* actions, int from, int fd);
int posix_spawn_file_actions_addopen(posix_spawn_file_actions_t* actions, int fd, const char* path,
                                     int flags, mode_t mode);
inline int posix_spawnattr_init(posix_spawnattr_t* attributes) { attributes->flags = 0; return 0; }
inline int posix_spawnattr_destroy(posix_spawnattr_t*) { return 0; }
inline int posix_spawnattr_setflags(posix_spawnattr_t* attributes, short flags) {
  attributes->flags = flags;
  return 0;
}
inline int posix_spawnattr_setsigdefault(posix_spawnattr_t*, const sigset_t*) { return 0; }

// The process id is the child's process handle.
int posix_spawn(pid_t* process, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
