// Runs a fuzz target's entry point over files, without libFuzzer: the tests
// replay each target's seed corpus and every crash file found so far, so a
// fixed fault stays fixed under the ordinary sanitizer build.
//
//   fuzz_replay TARGET PATH...
//   fuzz_replay --expect TARGET...
//
// The second form fails unless the program holds exactly the targets named,
// so that a target the build's list of replay tests lacks is not left
// unreplayed.
//
// A folder stands for the files directly in it (sorted by name; README files
// and hidden files are skipped); a path that does not exist holds nothing,
// so a target without crash files can name its crash folder all the same.
// A fault aborts as it would under libFuzzer; the run fails when it found no
// input at all, which catches a corpus folder named wrongly.
//
// Under AddressSanitizer the replay keeps the memory limits scripts/fuzz.sh
// gives libFuzzer, so that an input the fuzzer reported as out-of-memory
// stays a failure here: one allocation of more than 1 GB is refused with a
// report (max_allocation_size_mb, allocator_may_return_null=0), and more than
// 2 GB allocated at once ends the run with a report and the call stack of the
// allocation that went over.
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define ORVO_REPLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_REPLAY_ASAN 1
#endif
#endif

#ifdef ORVO_REPLAY_ASAN
// The allocator's own interface (not every compiler ships its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
int __sanitizer_get_ownership(const volatile void* p);
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();

// Defaults only: ASAN_OPTIONS still overrides each of them.
const char* __asan_default_options()
{
  return "max_allocation_size_mb=1024:allocator_may_return_null=0";
}
}
#endif

namespace {

#ifdef ORVO_REPLAY_ASAN
// libFuzzer's -rss_limit_mb of scripts/fuzz.sh, taken here as bytes held by
// allocations at one time: unlike a sampled resident size it fails the input
// that went over, however briefly.
constexpr std::int64_t kTotalLimit = std::int64_t(2048) << 20;

// Bytes allocated since the hooks were installed and not yet freed (blocks
// from before then count negative when they go, which errs on the safe side).
std::atomic<std::int64_t> g_allocated{0};
std::atomic<bool> g_reported{false};

void OnMalloc(const volatile void*, std::size_t size)
{
  std::int64_t now = g_allocated.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
                     static_cast<std::int64_t>(size);
  if (now > kTotalLimit && !g_reported.exchange(true))
  {
    // No printf: it may allocate, and this runs inside the allocator.
    const char text[] = "replay: more than 2048 MB allocated at once (libFuzzer's -rss_limit_mb)\n";
    ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    __sanitizer_print_stack_trace();
    std::abort();
  }
}

void OnFree(const volatile void* p)
{
  // A block the allocator does not hold (a double free) is left to its report.
  if (__sanitizer_get_ownership(p))
    g_allocated.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}
#endif

bool IsInput(const fs::directory_entry& entry)
{
  std::string name = entry.path().filename().string();
  return entry.is_regular_file() && !name.starts_with(".") && !name.starts_with("README");
}

std::vector<fs::path> InputsOf(const fs::path& path)
{
  std::vector<fs::path> inputs;
  std::error_code ec;
  if (fs::is_directory(path, ec))
  {
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
      if (IsInput(entry))
        inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
  }
  else if (fs::is_regular_file(path, ec))
    inputs.push_back(path);
  return inputs;
}

int ListTargets(const char* why)
{
  std::fprintf(stderr, "%s; the targets:\n", why);
  for (const std::string& name : fuzzsupport::TargetNames())
    std::fprintf(stderr, "  %s\n", name.c_str());
  return 2;
}

int Expect(int argc, char** argv)
{
  const std::vector<std::string> names = fuzzsupport::TargetNames();
  const std::set<std::string> have(names.begin(), names.end()), listed(argv, argv + argc);
  for (const std::string& name : listed)
    if (!have.contains(name))
      std::fprintf(stderr, "no target %s in the program\n", name.c_str());
  for (const std::string& name : have)
    if (!listed.contains(name))
      std::fprintf(stderr, "target %s has no replay test\n", name.c_str());
  return have == listed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
    return ListTargets("usage: fuzz_replay TARGET PATH... | fuzz_replay --expect TARGET...");
  if (std::string_view(argv[1]) == "--expect")
    return Expect(argc - 2, argv + 2);
  const fuzzsupport::FuzzEntry entry = fuzzsupport::FindTarget(argv[1]);
  if (!entry)
    return ListTargets((std::string("no target ") + argv[1]).c_str());
#ifdef ORVO_REPLAY_ASAN
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif
  int count = 0;
  for (int i = 2; i < argc; ++i)
    for (const fs::path& input : InputsOf(argv[i]))
    {
      std::ifstream in(input, std::ios::binary);
      if (!in)
      {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
      }
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::fprintf(stderr, "%s (%zu bytes)\n", input.c_str(), bytes.size());
      entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
  std::fprintf(stderr, "%d inputs replayed\n", count);
  return count > 0 ? 0 : 1;
}
