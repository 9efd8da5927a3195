#pragma once
// A forked process that does some work and is then killed with SIGKILL, as a
// crash or the user's kill would end the program: nothing of it gets a chance
// to clean up. While it waits to be killed it is a live process, which tests
// use as "a save or print still running in another process".
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

class CKilledProcess
{
public:
  // Forks a child that runs work() and then waits to be killed; work may also
  // run until it is killed (the parent then kills it without waiting for it).
  explicit CKilledProcess(const std::function<void()>& work)
  {
    int ready[2];
    if (::pipe(ready) != 0)
      return;
    m_pid = ::fork();
    if (m_pid == 0)
    {
      ::close(ready[0]);
      // A child that outlives its test (the parent failed) ends by itself.
      ::alarm(120);
      work();
      char c = 1;
      if (::write(ready[1], &c, 1) == 1)
        for (;;)
          ::pause();
      ::_exit(2);
    }
    ::close(ready[1]);
    m_ready = ready[0];
  }
  ~CKilledProcess()
  {
    Kill();
    if (m_ready >= 0)
      ::close(m_ready);
  }
  CKilledProcess(const CKilledProcess&) = delete;
  CKilledProcess& operator=(const CKilledProcess&) = delete;

  pid_t Pid() const { return m_pid; }
  // Waits until work() has returned in the child; false when the child ended
  // first.
  bool WaitDone()
  {
    char c;
    return m_pid > 0 && ::read(m_ready, &c, 1) == 1;
  }
  // Kills the child and reaps it; true when the kill is what ended it.
  bool Kill()
  {
    if (m_pid <= 0)
      return false;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

private:
  pid_t m_pid = -1;
  int m_ready = -1;
};
