#include "shell/CrashReporter.h"

#include "imaging/TileMemory.h"
#include "platform/core/CrashNotes.h"
#include "platform/gui/MessageBox.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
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

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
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

  std::string text = ReadAll(report);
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

#ifdef ORVO_CRASH_HELPER
struct HelperRun
{
  int exitCode = -1; // -1: ended by a signal, or killed after two minutes
  std::string out, err;
  std::string report; // the last report of the file
};

// Runs the crash helper (a program of its own, crashing as asked) with these
// arguments after the report path and these variables added to the
// environment; the box process it may start belongs to its process group.
HelperRun RunHelper(const TempDir& dir, const std::vector<std::string>& args,
                    const std::vector<std::pair<const char*, const char*>>& environment = {},
                    const std::function<void()>& beforeStart = {})
{
  const std::string report = dir.File("orvo.DBG"), out = dir.File("out.txt"), err = dir.File("err.txt");
  pid_t pid = ::fork();
  if (pid == 0)
  {
    ::setpgid(0, 0);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    for (const auto& [name, value] : environment)
      ::setenv(name, value, 1);
    // Whoever started the tests may have the quit key ignored (a script's
    // background job); the helper starts as from a terminal.
    std::signal(SIGQUIT, SIG_DFL);
    if (beforeStart)
      beforeStart();
    std::vector<char*> argv{const_cast<char*>(ORVO_CRASH_HELPER), const_cast<char*>(report.c_str())};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ORVO_CRASH_HELPER, argv.data());
    ::_exit(127);
  }
  HelperRun run;
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (::waitpid(pid, &status, WNOHANG) == 0)
  {
    if (std::chrono::steady_clock::now() > end)
    {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  const std::string all = ReadAll(report);
  size_t last = all.rfind("//=====");
  run.report = last == std::string::npos ? all : all.substr(last);
  return run;
}

// The frame lines of the report's call stack.
std::vector<std::string> StackLines(const std::string& report)
{
  std::vector<std::string> lines;
  size_t at = report.find("Address           Frame             Function\r\n");
  if (at == std::string::npos)
    return lines;
  std::istringstream in(report.substr(report.find('\n', at) + 1));
  for (std::string line; std::getline(in, line) && line != "\r" && !line.starts_with("====");)
    lines.push_back(line);
  return lines;
}

constexpr char kGlobals[] = "========================\r\nGlobal Variables\r\n"
                            "\t'Open documents' = \"/designs/rose.tif; Untitled1\"\r\n"
                            "\t'Active tool' = \"CLineTool (command 32801)\"\r\n\r\n";
constexpr char kIllegal[] = "This program has performed an illegal operation and will be shut down.";

// Each fault and the user's break leave a report with every section, the
// call stack starting at the interrupted code rather than in the handler,
// and the program's state; then the program ends with -1, the message on its
// error output. Without a box program (or with one that cannot start) the
// report has no source lines and still ends.
TEST(CrashReporterTest, EachFaultAndTheBreakLeaveAWholeReport)
{
  struct
  {
    const char* how;
    const char* signal; // as the report names it
    bool faultsInHelper; // the first frame is the helper's own code
    const char* box;
  } const cases[] = {
    {"segv", "Signal: 11 SIGSEGV (segmentation fault)", true, nullptr},
    {"ill", "Signal: 4 SIGILL (illegal instruction)", true, nullptr},
    {"jump", "Signal: 11 SIGSEGV (segmentation fault)", true, nullptr},
    {"bus", "Signal: 7 SIGBUS (bus error)", false, nullptr},
    {"fpe", "Signal: 8 SIGFPE (arithmetic fault)", false, nullptr},
    {"abrt", "Signal: 6 SIGABRT (abort)", false, nullptr},
    {"quit", "Signal: 3 SIGQUIT (break)", false, nullptr},
    {"segv", "Signal: 11 SIGSEGV (segmentation fault)", true, "/nonexistent/orvo"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.how) + (c.box ? " with a box program that cannot start" : ""));
    TempDir dir;
    std::vector<std::string> args{c.how};
    if (c.box)
      args.push_back(c.box);
    HelperRun run = RunHelper(dir, args);
    EXPECT_EQ(run.exitCode, 255) << run.err;
    for (const char* part : {c.signal, "The time is = ", "Registers:", "Eip Code:", "Call stack:"})
      EXPECT_NE(run.report.find(part), std::string::npos) << part << "\n" << run.report;
    EXPECT_TRUE(run.report.ends_with(kGlobals)) << run.report;
    EXPECT_EQ(run.report.find("Functions And Source Lines"), std::string::npos);
    std::vector<std::string> stack = StackLines(run.report);
    ASSERT_FALSE(stack.empty()) << run.report;
    if (c.faultsInHelper)
    {
      EXPECT_NE(stack.front().find("CrashHelperFault"), std::string::npos) << run.report;
    }
    bool helperNamed = false;
    for (const std::string& line : stack)
    {
      helperNamed = helperNamed || line.find("CrashHelperFault") != std::string::npos;
      EXPECT_EQ(line.find("OnSignal"), std::string::npos) << run.report;
    }
    EXPECT_TRUE(helperNamed) << run.report;
    const std::string breakText = CCrashReporter::BreakMessage();
    EXPECT_EQ(run.err.find(breakText) != std::string::npos, std::string(c.how) == "quit") << run.err;
    EXPECT_NE(run.err.find(kIllegal), std::string::npos) << run.err;
  }
}

// Started with the quit key ignored (a background job of a shell script),
// the program keeps ignoring it.
TEST(CrashReporterTest, ABreakIgnoredByTheStarterStaysIgnored)
{
  TempDir dir;
  HelperRun run = RunHelper(dir, {"quit"}, {}, [] { std::signal(SIGQUIT, SIG_IGN); });
  EXPECT_EQ(run.exitCode, 3) << run.err; // the helper ran past its break
  EXPECT_FALSE(std::filesystem::exists(dir.File("orvo.DBG")));
}

#ifdef ORVO_PROGRAM
// The program started again as the box process, under the offscreen
// platform: it adds the frames' functions and source lines to the report
// before the crashed program closes it, and shows the boxes in the crashed
// program's language (the break's own box first).
TEST(CrashReporterTest, TheProgramShowsTheBoxAndAddsSourceLines)
{
  struct
  {
    const char* how;
    const char* language;
    const char* boxes;
  } const cases[] = {
    {"segv", "0", "box: This program has performed an illegal operation and will be shut down.\n"},
    {"quit", "1", "box: This program is corrupt, get a new one, and re-install it.\nbox: 本程序执行了非法操作，即将关闭。\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.how);
    TempDir dir;
    HelperRun run = RunHelper(dir, {c.how, ORVO_PROGRAM, c.language},
                              {{"QT_QPA_PLATFORM", "offscreen"}, {"ORVO_EXIT_WHEN_IDLE", "1"}});
    EXPECT_EQ(run.exitCode, 255) << run.err;
    EXPECT_EQ(run.out, c.boxes) << run.err;
    size_t stack = run.report.find("Call stack:");
    size_t lines = run.report.find("========================\r\nFunctions And Source Lines\r\n");
    size_t globals = run.report.find(kGlobals);
    ASSERT_NE(stack, std::string::npos) << run.report;
    ASSERT_NE(lines, std::string::npos) << run.report;
    ASSERT_NE(globals, std::string::npos) << run.report;
    EXPECT_LT(stack, lines);
    EXPECT_LT(lines, globals);
    EXPECT_TRUE(run.report.ends_with(kGlobals)) << run.report;
    // The helper's function by its name and source line, found from the
    // crashed process's modules.
    const std::string section = run.report.substr(lines, globals - lines);
    size_t helper = section.find("CrashHelperFault  ");
    ASSERT_NE(helper, std::string::npos) << section;
    EXPECT_NE(section.find("CrashHelper.cpp line ", helper), std::string::npos) << section;
    EXPECT_NE(section.find("orvo_crash_helper)", helper), std::string::npos) << section;
    if (std::string(c.how) == "segv")
    {
      EXPECT_TRUE(section.substr(section.find("#0  ")).starts_with("#0  CrashHelperFault  ")) << section;
    }
  }
}
#endif
#endif

// What a crash report lists of the program's state follows the user's work
// in the running program: the open designs, the active one and the current
// tool, each gone again once it is.
class CrashNotesOfTheProgramTest : public DesignFixture
{
protected:
  static std::string Note(CrashNote note)
  {
    char out[CRASH_NOTE_SIZE];
    ReadCrashNote(note, out);
    return out;
  }
  // Lets the application's idle work run, as after any burst of events.
  static void Idle()
  {
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
  }
};

TEST_F(CrashNotesOfTheProgramTest, TheNotesFollowTheDesignsAndTheTool)
{
  ASSERT_TRUE(Start());
  const std::string rose = WritePattern("rose.bmp", 24, 3);
  COstrelView* view = OpenShown(rose, 800, 600);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(NewDesign(8), nullptr);
  ASSERT_TRUE(Frame()->SendCommand(661)); // the brush, a pencil on an 8-bit design
  Idle();
  const std::string untitled = Designs().back()->GetTitle();
  EXPECT_EQ(Note(CRASH_NOTE_DOCUMENTS), FullPath(rose) + "; " + untitled);
  EXPECT_EQ(Note(CRASH_NOTE_ACTIVE_DOCUMENT), untitled);
  EXPECT_EQ(Note(CRASH_NOTE_TOOL), "CPencilTool (command 661)");
  // The user closes both designs (the new one has no changes to ask about).
  ASSERT_TRUE(Frame()->SendCommand(ID_FILE_CLOSE));
  Idle();
  EXPECT_EQ(Note(CRASH_NOTE_DOCUMENTS), FullPath(rose));
  EXPECT_EQ(Note(CRASH_NOTE_ACTIVE_DOCUMENT), FullPath(rose));
  ASSERT_TRUE(Frame()->SendCommand(ID_FILE_CLOSE));
  Idle();
  EXPECT_EQ(Note(CRASH_NOTE_DOCUMENTS), "");
  EXPECT_EQ(Note(CRASH_NOTE_ACTIVE_DOCUMENT), "");
  EXPECT_EQ(Note(CRASH_NOTE_TOOL), "");
}

} // namespace
