#pragma once
// Runs work in a forked child and waits for it at most `seconds`: its exit
// code (work's result), or -1 when it did not end in time (it is killed
// then). For calls that could block for ever, such as opening a FIFO.
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

inline int RunInChildWithin(const std::function<int()>& work, int seconds)
{
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(work());
  if (pid < 0)
    return -2;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0)
  {
    if (std::chrono::steady_clock::now() > end)
    {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}
