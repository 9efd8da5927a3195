// The libFuzzer program of every target: libFuzzer's own main runs the target
// the program was started as. Each target has a link fuzz_<target> to this
// program, and argv[0] names it, so
//
//   build/fuzz/fuzz/fuzz_load_pcx -max_total_time=60 corpus/
//
// fuzzes load_pcx. libFuzzer starts its child processes (-fork, -jobs,
// -minimize_crash) by the same argv[0], so they run the same target.
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

fuzzsupport::FuzzEntry g_entry = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
  std::string_view program = *argc > 0 ? (*argv)[0] : "";
  if (std::size_t slash = program.rfind('/'); slash != std::string_view::npos)
    program.remove_prefix(slash + 1);
  if (program.starts_with("fuzz_"))
    g_entry = fuzzsupport::FindTarget(program.substr(5));
  if (!g_entry)
  {
    std::fprintf(stderr, "run a target by its link fuzz_<target> beside this program; the targets:\n");
    for (const std::string& name : fuzzsupport::TargetNames())
      std::fprintf(stderr, "  %s\n", name.c_str());
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  return g_entry(data, size);
}
