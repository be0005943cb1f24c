// Waiting for a child on Windows: the status is the child's exit code; a
// process ended by kill() exits with 128 plus the signal number.
#pragma once

#include <sys/types.h>

#define WIFEXITED(status) 1
#define WEXITSTATUS(status) ((status) & 0xFF)
#define WIFSIGNALED(status) 0
#define WTERMSIG(status) 0

pid_t waitpid(pid_t process, int* status, int options);
