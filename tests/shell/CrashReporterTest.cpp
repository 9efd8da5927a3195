#include "shell/CrashReporter.h"

#include "imaging/TileMemory.h"
#include "platform/gui/MessageBox.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Runs body in a child process with the reporter installed; returns the
// child's status.
int RunChild(const std::string& report, const std::function<void()>& body)
{
  pid_t pid = ::fork();
  if (pid == 0)
  {
    CCrashReporter reporter;
    CCrashReporter::SetReportPath(report);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Crashes a child process with the reporter installed; returns its status.
int CrashChild(const std::string& report, bool jump)
{
  return RunChild(report, [jump] {
    if (jump)
    {
      // A jump to an address with no code: the code bytes cannot be read.
      using Fn = void (*)();
      volatile Fn fn = reinterpret_cast<Fn>(0x10);
      fn();
    }
    Crash();
  });
}

// Swap files in a folder, whatever their names.
std::vector<std::string> SwapFilesIn(const std::string& folder)
{
  std::vector<std::string> found;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().starts_with("_@dezeruredavev"))
      found.push_back(e.path().string());
  return found;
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

// A crash used to leave the tile memory's swap file behind (gigabytes,
// perhaps) until somebody found it. A fatal signal and the terminate handler
// remove the file their process made; a child made by fork leaves its
// parent's file alone.
TEST(CrashReporterTest, AFatalEndRemovesTheSwapFileOfItsProcess)
{
  TempDir dir, parentSwap;
  // The terminate handler shows a box when it can; the children answer it.
  MessageBoxHook oldHook = SetMessageBoxHook([](const MessageBoxCall&) { return IDOK; });
  g_tileMemory.Init(std::int64_t(8) << 30, 25, parentSwap.Path());
  const std::string parents = g_tileMemory.GetSwapPath();
  struct
  {
    const char* name;
    void (*end)();
  } const endings[] = {{"fatal signal", Crash}, {"terminate", [] { std::terminate(); }}};
  for (const auto& ending : endings)
  {
    SCOPED_TRACE(ending.name);
    TempDir childSwap;
    int status = RunChild(dir.File("orvo.DBG"), [&] {
      g_tileMemory.Init(std::int64_t(8) << 30, 25, childSwap.Path());
      if (SwapFilesIn(childSwap.Path()).size() == 1)
        ending.end();
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_TRUE(SwapFilesIn(childSwap.Path()).empty());

    status = RunChild(dir.File("orvo.DBG"), ending.end);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(SwapFilesIn(parentSwap.Path()), std::vector<std::string>{parents});
  }
  g_tileMemory.Shutdown();
  SetMessageBoxHook(oldHook);
}

} // namespace
