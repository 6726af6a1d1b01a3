#pragma once
// A child process killed at a step of its work: the way tests see that what
// a process leaves when it is killed part-way is whole.
#include <signal.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// Forks a child that calls `work(tick)` for ever, `tick` being a pipe to
// which the work writes a byte after each of its steps; lets the child go
// `steps` steps and then `spins` yields of this process further, kills it
// and waits for it.  TRUE when the kill ended the child (the child never
// ends by itself: an _exit in the work is a failure it reports).
inline bool KillChildAtStep(const std::function<void(int)>& work, int steps, unsigned spins = 0) {
  int tick[2];
  if (pipe(tick) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::close(tick[0]);
    for (;;) work(tick[1]);
  }
  ::close(tick[1]);
  char c;
  for (int i = 0; i < steps && ::read(tick[0], &c, 1) == 1; ++i) {
  }
  for (; spins > 0; --spins) sched_yield();
  ::kill(pid, SIGKILL);
  int status = 0;
  const bool waited = waitpid(pid, &status, 0) == pid;
  ::close(tick[0]);
  return waited && WIFSIGNALED(status);
}

}  // namespace testsupport
