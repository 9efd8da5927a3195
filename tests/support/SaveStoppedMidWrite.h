#pragma once
// A save stopped in the middle of writing its file, in a forked child: the
// child's file size limit is `limit` bytes, so the write that passes it
// raises SIGXFSZ, and the handler holds the child right there. Until Kill()
// the child is a save still running in another process; after it, a save
// killed half-way, as a crash or `kill -9` would end it, with nothing
// cleaned up.
#include "tests/support/KilledProcess.h"

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace savestop {

inline int g_nStoppedPipe = -1;

inline void HoldAtTheLimit(int)
{
  const char c = 'S';
  if (::write(g_nStoppedPipe, &c, 1) == 1)
    for (;;)
      ::pause();
  ::_exit(3);
}

} // namespace savestop

class CSaveStoppedMidWrite
{
public:
  CSaveStoppedMidWrite(const std::function<void()>& save, rlim_t limit)
  {
    int stopped[2];
    if (::pipe(stopped) != 0)
      return;
    m_process = std::make_unique<CKilledProcess>([&] {
      ::close(stopped[0]);
      savestop::g_nStoppedPipe = stopped[1];
      struct sigaction action = {};
      action.sa_handler = savestop::HoldAtTheLimit;
      ::sigaction(SIGXFSZ, &action, nullptr);
      const rlimit size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
      try
      {
        save();
      }
      catch (...)
      {
      }
      const char c = 'F'; // the save ended without reaching the limit
      if (::write(stopped[1], &c, 1) != 1)
        ::_exit(2);
    });
    ::close(stopped[1]);
    char c = 0;
    m_bStopped = ::read(stopped[0], &c, 1) == 1 && c == 'S';
    ::close(stopped[0]);
  }

  // Whether the child is held in the middle of its save.
  bool Stopped() const { return m_bStopped; }
  pid_t Pid() const { return m_process ? m_process->Pid() : -1; }
  // Kills the child and reaps it; true when the kill is what ended it.
  bool Kill() { return m_process && m_process->Kill(); }

private:
  std::unique_ptr<CKilledProcess> m_process;
  bool m_bStopped = false;
};

// The id of a process that has ended (a child forked, ended and reaped): a
// name with it is a temporary of a save no longer running.
inline pid_t EndedProcessId()
{
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(0);
  if (pid > 0)
    ::waitpid(pid, nullptr, 0);
  return pid;
}
