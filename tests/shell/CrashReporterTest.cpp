#include "shell/CrashReporter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(CrashReporterTest, ReportPathBesideTheProgram)
{
  struct
  {
    const char* exe;
    const char* report;
  } cases[] = {
    {"/opt/orvo/bin/orvo", "/opt/orvo/bin/orvo.DBG"},
    {"/home/u/my.dir/orvo", "/home/u/my.dir/orvo.DBG"}, // a dot in a folder name is no extension
    {"C:/Prog/design.exe", "C:/Prog/design.DBG"},
    {"/x/prog.bin", "/x/prog.DBG"},
    {"/x/prog.ab", "/x/prog.ab.DBG"}, // never the program file itself
    {"/x/.hidden", "/x/.hidden.DBG"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CCrashReporter::ReportPathFor(c.exe), c.report) << c.exe;
}

__attribute__((noinline)) void Crash()
{
  // Not null, so that the undefined-behaviour checker lets the fault happen.
  volatile std::uintptr_t address = 8;
  *reinterpret_cast<volatile int*>(address) = 42;
}

// Crashes a child process with the reporter installed; returns its status.
int CrashChild(const std::string& report, bool jump)
{
  pid_t pid = ::fork();
  if (pid == 0)
  {
    CCrashReporter reporter;
    CCrashReporter::SetReportPath(report);
    if (jump)
    {
      // A jump to an address with no code: the code bytes cannot be read.
      using Fn = void (*)();
      volatile Fn fn = reinterpret_cast<Fn>(0x10);
      fn();
    }
    Crash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(CrashReporterTest, AFatalSignalLeavesAReport)
{
  TempDir dir;
  std::string report = dir.File("orvo.DBG");
  int status = CrashChild(report, false);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255); // exit code -1
  status = CrashChild(report, true);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);

  std::ifstream in(report, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Two crashes, two reports in one file.
  size_t first = text.find("//=====");
  ASSERT_NE(first, std::string::npos);
  size_t second = text.find("//=====", first + 1);
  ASSERT_NE(second, std::string::npos);
  std::string one = text.substr(first, second - first);
  for (const char* part : {"The time is = ", "Signal: 11 SIGSEGV", "Fault address:  0000000000000008", "Registers:",
                           "RIP=", "RSP=", "Eip Code:", "Call stack:"})
    EXPECT_NE(one.find(part), std::string::npos) << part;
  EXPECT_NE(one.find("\r\n"), std::string::npos);
  // The call stack names the test program, where the fault happened.
  EXPECT_NE(one.find("shell_tests+"), std::string::npos);
  std::string two = text.substr(second);
  EXPECT_NE(two.find("Fault address:  0000000000000010"), std::string::npos);
  EXPECT_NE(two.find("?? ?? ?? ??"), std::string::npos); // unreadable code bytes are marked
  // The caller of the bad jump is still named.
  size_t stack = two.find("Call stack:");
  ASSERT_NE(stack, std::string::npos);
  EXPECT_NE(two.find("shell_tests+", stack), std::string::npos);
}

} // namespace
