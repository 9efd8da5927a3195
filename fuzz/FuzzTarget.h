#pragma once
// The fuzz targets by name. Every target's source is compiled once and linked
// into one program per build (the libFuzzer program and the corpus replay),
// so each entry point has a name of its own and enters a table before main:
//
//   ORVO_FUZZ_TARGET(load_pcx)
//   {
//     return LoadImage("pcx", data, size);
//   }
//
// defines OrvoFuzz_load_pcx(const std::uint8_t* data, std::size_t size) and
// lists it as "load_pcx", the name of its corpus folder. Each process runs
// one target, chosen by name. A source that reads several formats names one
// target a format:
//
//   ORVO_FUZZ_TARGET_WITH(load_pcx, LoadImage, "pcx")
//
// runs LoadImage("pcx", data, size).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

// Enters a target; a name entered twice aborts at start-up.
bool AddTarget(const char* name, FuzzEntry entry);
// The entry point of a target, or nullptr.
FuzzEntry FindTarget(std::string_view name);
// Every target's name, sorted.
std::vector<std::string> TargetNames();

} // namespace fuzzsupport

#define ORVO_FUZZ_TARGET(name)                                                                           \
  int OrvoFuzz_##name(const std::uint8_t* data, std::size_t size);                                       \
  [[maybe_unused]] static const bool orvoFuzzAdded_##name = ::fuzzsupport::AddTarget(#name, &OrvoFuzz_##name); \
  int OrvoFuzz_##name(const std::uint8_t* data, std::size_t size)

#define ORVO_FUZZ_TARGET_WITH(name, run, argument) \
  ORVO_FUZZ_TARGET(name)                           \
  {                                                \
    return run(argument, data, size);              \
  }
