// The program started where no display can be opened ends with a message
// and exit code 2, and leaves no crash report.
#include "platform/gui/Display.h"
#include "shell/CrashReporter.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The build defines ORVO_PROGRAM when it builds the program.
#ifdef ORVO_PROGRAM
namespace {

struct RunResult
{
  int exitCode = -1; // -1: ended by a signal or did not end in time
  std::string err;
};

// Runs the program with exactly the given environment; stderr is collected.
// A program that does not end within a minute is killed.
RunResult RunProgram(const std::vector<std::string>& environment)
{
  RunResult r;
  int fds[2];
  if (::pipe(fds) != 0)
    return r;
  pid_t pid = ::fork();
  if (pid == 0)
  {
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> env;
    for (const std::string& e : environment)
      env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(ORVO_PROGRAM), nullptr};
    ::execve(ORVO_PROGRAM, argv, env.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  for (;;)
  {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
    {
      ::kill(pid, SIGKILL);
      break;
    }
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0)
      break;
    r.err.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    r.exitCode = WEXITSTATUS(status);
  return r;
}

std::uintmax_t ReportSize()
{
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(CCrashReporter::ReportPathFor(ORVO_PROGRAM), ec);
  return ec ? 0 : size;
}

TEST(NoDisplayTest, TheProgramSaysWhichDisplayItCannotOpenAndEndsWithoutACrash)
{
  // No X server listens on display 4711.
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4711"));
  struct
  {
    std::vector<std::string> env;
    std::vector<std::string> says;
  } cases[] = {
    {{}, {"cannot open a display", "DISPLAY", "WAYLAND_DISPLAY"}},
    {{"DISPLAY=:4711"}, {"cannot open a display (DISPLAY=:4711)"}},
    {{"QT_QPA_PLATFORM=nosuch"}, {"cannot open a display (QT_QPA_PLATFORM=nosuch)"}},
  };
  for (const auto& c : cases)
  {
    std::string name = c.env.empty() ? "empty environment" : c.env.front();
    std::uintmax_t reportBefore = ReportSize();
    RunResult r = RunProgram(c.env);
    EXPECT_EQ(r.exitCode, NO_DISPLAY_EXIT_CODE) << name << "\n" << r.err;
    for (const std::string& s : c.says)
      EXPECT_NE(r.err.find(s), std::string::npos) << name << ": " << s << "\n" << r.err;
    // One line that says it all, not the toolkit's advice to reinstall.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << name << "\n" << r.err;
    EXPECT_EQ(ReportSize(), reportBefore) << name;
  }
}

} // namespace
#endif
