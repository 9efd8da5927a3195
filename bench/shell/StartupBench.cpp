// Start-up time of the program: from starting the orvo executable (offscreen)
// to its first idle moment with the main window up, and the whole run
// including shut-down. The reference is the same machine starting a process
// that does nothing (/bin/true), so the ratio says how much of the time is
// the program's own.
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

struct Run
{
  double idleMs = 0;
  double totalMs = 0;
  bool ok = false;
};

// Starts the program with its own runtime folder (so that a running Orvo of
// the user does not make it refuse to start) and waits for "idle".
Run StartOnce(const std::string& exe, const std::string& runtime)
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
                                  "XDG_RUNTIME_DIR=" + runtime};
  for (char** e = environ; *e; ++e)
  {
    std::string s = *e;
    if (s.rfind("QT_QPA_PLATFORM=", 0) && s.rfind("XDG_RUNTIME_DIR=", 0) && s.rfind("ORVO_EXIT_WHEN_IDLE=", 0))
      env.push_back(s);
  }
  std::vector<char*> envp;
  for (std::string& s : env)
    envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string arg0 = exe;
  char* argv[] = {arg0.data(), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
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

void BM_StartupToIdle(benchmark::State& state)
{
  std::string exe = OrvoPath();
  if (!fs::exists(exe))
  {
    state.SkipWithError(("no program at " + exe).c_str());
    return;
  }
  std::string runtime = (fs::temp_directory_path() / ("orvo-bench-" + std::to_string(::getpid()))).string();
  fs::create_directories(runtime);
  double total = 0;
  for (auto _ : state)
  {
    Run run = StartOnce(exe, runtime);
    if (!run.ok)
    {
      state.SkipWithError("the program did not reach its idle state");
      break;
    }
    state.SetIterationTime(run.idleMs / 1000.0);
    total += run.totalMs;
  }
  state.counters["with_shutdown_ms"] = benchmark::Counter(total / std::max<double>(1, state.iterations()));
  std::error_code ec;
  fs::remove_all(runtime, ec);
}
BENCHMARK(BM_StartupToIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(3)
  ->ReportAggregatesOnly(true);

// The reference: starting and ending a process that does nothing.
void BM_ReferenceProcess(benchmark::State& state)
{
  for (auto _ : state)
  {
    pid_t pid = 0;
    char arg0[] = "/bin/true";
    char* argv[] = {arg0, nullptr};
    auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0)
    {
      state.SkipWithError("cannot start /bin/true");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ReferenceProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(3)
  ->ReportAggregatesOnly(true);

} // namespace
