// Installing a printer package of 200 MB: 100 output profiles of 2 MB and
// 50 colour-data files of ten channels and twenty steps (each read, checked
// whole and rewritten for the package's printer), against copying the same
// source files into the same folders in the same run.
//
// Counters:
//   `ratio`         the install's time over the copy's; goal 1.5 or less.
//                   The install reads the package twice (the check before
//                   anything is written, then the bodies), writes each file
//                   through a temporary renamed over the destination once it
//                   is on the disc, and registers the printer and model.
//   `ratio_synced`  the install's time over a fair copy: each file copied
//                   to a temporary, flushed to the disc and renamed over its
//                   destination, one after the other, as a save that
//                   replaces a file must do. The plain copy leaves the bytes
//                   in the page cache, which the install may not.
//   `MB/s`          package megabytes installed a second.
#include "bench/BenchFolder.h"
#include "bench/ReferenceTiming.h"
#include "platform/core/Profile.h"
#include "rip/PrinterPackage.h"
#include "rip/PrinterRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

constexpr int kProfiles = 100;
constexpr std::size_t kProfileBytes = 2u << 20;
constexpr int kColorFiles = 50;

// A colour-data file of ten channels of twenty steps, stored for another
// printer so that installing rewrites it.
std::string ColorData()
{
  std::string text = "Ver3\nOtherPrinter\t10\nDiffusion\n";
  for (int c = 0; c < 10; ++c)
    text += "Ink" + std::to_string(c) + " y n \n";
  text += "0.05 95 0 0\n";
  char line[96];
  for (int c = 0; c < 10; ++c)
  {
    text += "20\n1.5\n";
    for (int s = 0; s < 20; ++s)
    {
      std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f %.4f\n", s, 0.05 + s * 0.07, 95.0 - s * 3.1, -1.5 * s,
                    0.75 * s);
      text += line;
    }
  }
  return text;
}

struct PackageSetup
{
  PackageSetup()
  {
    const std::string root = BenchFolder();
    source = root + "/source/";
    program = root + "/program/";
    package = root + "/bench.pkg";
    fs::create_directories(source);
    fs::create_directories(program);
    SetProfilePath(root + "/bench.ini");
    SetPrinterFolder(program);
    PrinterPackageHeader header{"BenchPrinter", "BenchModel", "libbench.so", 10, {}, {}};
    std::mt19937 random(7);
    std::string bytes(kProfileBytes, '\0');
    for (int i = 0; i < kProfiles; ++i)
    {
      for (char& b : bytes)
        b = static_cast<char>(random());
      Add(header, "Output" + std::to_string(i) + ".icm", "profile/output/", bytes);
    }
    const std::string clr = ColorData();
    for (int i = 0; i < kColorFiles; ++i)
      Add(header, "Bench" + std::to_string(i) + ".clr", "clr/", clr);
    CPrinterPackage generator;
    ok = generator.Generate(package, header) == PackageResult::Done;
    megabytes = static_cast<double>(fs::file_size(package)) / (1 << 20);
  }
  void Add(PrinterPackageHeader& header, const std::string& name, const std::string& folder, const std::string& body)
  {
    std::ofstream(source + name, std::ios::binary) << body;
    header.astrFiles.push_back(source + name);
    copies.push_back({source + name, program + folder + name});
  }

  std::string source, program, package;
  std::vector<std::pair<std::string, std::string>> copies; // from, to
  double megabytes = 0;
  bool ok = false;
};

// from copied to a temporary beside to, flushed and renamed over it.
void SyncedCopy(const std::string& from, const std::string& to)
{
  const std::string temp = to + ".synced";
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0)
  {
    ::fsync(fd);
    ::close(fd);
  }
  fs::rename(temp, to);
}

void BM_InstallPackageAgainstCopy(benchmark::State& state)
{
  static PackageSetup setup;
  if (!setup.ok)
  {
    state.SkipWithError("the package could not be generated");
    return;
  }
  fs::create_directories(setup.program + "clr");
  fs::create_directories(setup.program + "profile/output");
  double syncedSeconds = 0;
  const double installSeconds = RunAgainstReference(
    state,
    [&] {
      CPrinterPackage installer;
      if (installer.Install(setup.package, FALSE, FALSE) != PackageResult::Done)
      {
        state.SkipWithError("the package did not install");
        return false;
      }
      return true;
    },
    [&] {
      for (const auto& [from, to] : setup.copies)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    },
    [&] {
      const auto t0 = std::chrono::steady_clock::now();
      for (const auto& [from, to] : setup.copies)
        SyncedCopy(from, to);
      syncedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
  if (syncedSeconds > 0)
    state.counters["ratio_synced"] = installSeconds / syncedSeconds;
  state.counters["MB/s"] =
    benchmark::Counter(setup.megabytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InstallPackageAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
