#pragma once
// Runs a body as another user in a child process: for tests of files that belong to someone else
// (shared folders with the sticky bit, read-only files). Needs root; the callers skip otherwise.

#include "platform/vcl/SysUtils.h"

#include <cstdio>
#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs Body in a child process as the user Other and answers its exit code (Body's answer, or 90
// when the child could not become Other, 92 when Body raised).
inline int AsUser(const passwd& Other, const std::function<int()>& Body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(Other.pw_gid) != 0 || setuid(Other.pw_uid) != 0) _exit(90);
    int code = 92;
    try {
      code = Body();
    } catch (const Exception& e) {
      std::fprintf(stderr, "raised: %s\n", e.Message().c_str());
    }
    _exit(code);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
