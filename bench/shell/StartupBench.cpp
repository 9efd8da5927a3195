// Start-up time of the program: from starting the orvo executable (offscreen)
// to its first idle moment with the main window up, and the whole run
// including shut-down. The reference, in the same run, one start after each
// of the program's: the same machine starting a process that does nothing
// (/bin/true). The counter "ratio" is the program's time to idle over the
// reference's, so it says how much of the time is the program's own.
//
// The program runs as a copy in a folder of the benchmark's own, with a
// profile that puts the tile memory's swap file in a private temporary
// folder: a benchmark never touches the user's profile, nor the swap file the
// program keeps in the shared temporary folder.
#include "bench/BenchFolder.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CommandIds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The orvo executable of the same build: <build>/app/orvo beside
// <build>/bench/bench_shell, or $ORVO_EXE.
std::string OrvoPath()
{
  if (const char* exe = std::getenv("ORVO_EXE"))
    return exe;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "app" / "orvo").string();
}

// Where one benchmark's program runs: a copy of the program folder (the
// program keeps its profile beside itself), a temporary folder that its
// profile names for the swap file, and a runtime folder for its
// single-instance lock, so that a running Orvo of the user does not make it
// refuse to start.
struct Sandbox
{
  std::string exe, tmp, runtime;
  std::string error; // empty when the sandbox is ready
};

Sandbox MakeSandbox(const std::string& original)
{
  Sandbox box;
  const fs::path root = fs::path(BenchFolder()) / "startup";
  const fs::path program = root / "program";
  box.tmp = (root / "tmp").string();
  box.runtime = (root / "runtime").string();
  std::error_code ec;
  fs::remove_all(root, ec);
  for (const fs::path& dir : {program, fs::path(box.tmp), fs::path(box.runtime)})
    fs::create_directories(dir, ec);
  // Only the owner may use a runtime folder; Qt ignores it otherwise.
  fs::permissions(box.runtime, fs::perms::owner_all, ec);
  // Everything the program reads from its folder, but no profile.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(original).parent_path(), ec))
    if (entry.is_regular_file() && entry.path().extension() != ".ini")
      fs::copy_file(entry.path(), program / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
  box.exe = (program / fs::path(original).filename()).string();
  if (!fs::exists(box.exe))
  {
    box.error = "cannot copy the program to " + program.string();
    return box;
  }
  const std::string title = LoadString(AFX_IDS_APP_TITLE);
  if (title.empty() ||
      !WritePrivateProfileString("SystemSetUp", "TmpDisk", box.tmp.c_str(), (program / (title + ".ini")).c_str()))
    box.error = "cannot write the program's profile";
  return box;
}

struct Run
{
  double idleMs = 0;
  double totalMs = 0;
  bool ok = false;
};

// Starts the program in its sandbox and waits for "idle". The system's
// temporary folder is the sandbox's too, in case the program falls back to it.
Run StartOnce(const Sandbox& box)
{
  Run run;
  int out[2];
  if (::pipe(out) != 0)
    return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ORVO_EXIT_WHEN_IDLE=1",
                                  "XDG_RUNTIME_DIR=" + box.runtime, "TMPDIR=" + box.tmp};
  for (char** e = environ; *e; ++e)
  {
    const std::string var = *e;
    bool replaced = false;
    for (const char* name : {"QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "ORVO_EXIT_WHEN_IDLE=", "TMPDIR="})
      replaced = replaced || var.rfind(name, 0) == 0;
    if (!replaced)
      env.push_back(var);
  }
  std::vector<char*> envp;
  for (std::string& s : env)
    envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = box.exe;
  char* argv[] = {arg0.data(), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, box.exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0)
  {
    ::close(out[0]);
    return run;
  }
  std::string seen;
  char buf[64];
  ssize_t n;
  while (seen.find("idle") == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0)
    seen.append(buf, static_cast<size_t>(n));
  auto idle = std::chrono::steady_clock::now();
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  run.idleMs = std::chrono::duration<double, std::milli>(idle - start).count();
  run.totalMs = std::chrono::duration<double, std::milli>(end - start).count();
  run.ok = seen.find("idle") != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The reference: starting and ending a process that does nothing; seconds,
// or a negative value when it could not start.
double ReferenceProcessSeconds()
{
  pid_t pid = 0;
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0)
    return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StartupToIdle(benchmark::State& state)
{
  const std::string exe = OrvoPath();
  if (!fs::exists(exe))
  {
    state.SkipWithError(("no program at " + exe).c_str());
    return;
  }
  const Sandbox box = MakeSandbox(exe);
  if (!box.error.empty())
  {
    state.SkipWithError(box.error.c_str());
    return;
  }
  double idle = 0, total = 0, reference = 0;
  for (auto _ : state)
  {
    Run run = StartOnce(box);
    if (!run.ok)
    {
      state.SkipWithError("the program did not reach its idle state");
      break;
    }
    const double referenceSeconds = ReferenceProcessSeconds();
    if (referenceSeconds < 0)
    {
      state.SkipWithError("cannot start /bin/true");
      break;
    }
    state.SetIterationTime(run.idleMs / 1000.0);
    idle += run.idleMs;
    total += run.totalMs;
    reference += referenceSeconds * 1000.0;
  }
  state.counters["with_shutdown_ms"] = benchmark::Counter(total / std::max<double>(1, state.iterations()));
  if (reference > 0)
    state.counters["ratio"] = idle / reference;
}
BENCHMARK(BM_StartupToIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(3)
  ->ReportAggregatesOnly(true);

} // namespace
