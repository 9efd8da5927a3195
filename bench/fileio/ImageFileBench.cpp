// Whole-image load and save of a 24-bit 10000 x 10000 design as PCX and BMP
// (300 MB of pixels), in MB/s of pixels. No library here reads or writes
// these formats in-process, so ImageMagick's convert is the reference, run in
// every iteration right after our job: decoding the same file (convert file
// null:) and encoding the same pixels from raw RGB (convert rgb:file
// file.pcx). The counter "ratio" is our time over convert's.
#include "bench/ReferenceTiming.h"
#include "bench/fileio/BenchDesign.h"
#include "fileio/ImageFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 10000;
constexpr std::int64_t kPixelBytes = std::int64_t(kSide) * kSide * 3;
const char* const kConvert = "/usr/bin/convert";

// One design, its files and the tile memory, made once for all benchmarks.
class CBenchFiles : public CBenchFolder
{
public:
  CBenchFiles() : CBenchFolder("formats")
  {
    m_image = std::make_unique<CTiledImage>();
    m_image->AllocateTiles(kSide, kSide, 24, 4, 0, 0);
    std::vector<BYTE> row(static_cast<std::size_t>(kSide) * 3);
    std::ofstream raw(Path("design.rgb"), std::ios::binary);
    for (int y = 0; y < kSide; ++y)
    {
      WovenCheckRow(y, kSide, row.data());
      m_image->WriteRow(row.data(), y);
      // The raw file is red, green, blue for convert.
      for (int x = 0; x < kSide; ++x)
        std::swap(row[3 * static_cast<std::size_t>(x)], row[3 * static_cast<std::size_t>(x) + 2]);
      raw.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    raw.close();
    std::ofstream policy(Path("policy.xml"));
    policy << "<policymap>\n"
              "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
              "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
              "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
              "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
              "</policymap>\n";
    policy.close();
    CImageFile().Save(Path("design.pcx").c_str(), m_image.get(), 0);
    CImageFile().Save(Path("design.bmp").c_str(), m_image.get(), 0);
  }
  ~CBenchFiles() { m_image.reset(); }

  std::unique_ptr<CTiledImage> m_image;
};

CBenchFiles& Files()
{
  static CBenchFiles files;
  return files;
}

// 'path' for the shell.
std::string Quoted(const std::string& text)
{
  std::string s = "'";
  s += text;
  s += "'";
  return s;
}

std::string DecodeArgs(const char* name)
{
  std::string args = Quoted(Files().Path(name));
  args += " null:";
  return args;
}

std::string EncodeArgs(const char* target)
{
  std::string args = "-size 10000x10000 -depth 8 ";
  args += Quoted("rgb:" + Files().Path("design.rgb"));
  args += " ";
  args += Quoted(target + Files().Path("convert.out"));
  return args;
}

// Runs convert with the benchmark's own resource policy: the system policy
// allows too little memory for a 10000 x 10000 image.
std::string ConvertCommand(const std::string& args)
{
  std::string command = "MAGICK_CONFIGURE_PATH=";
  command += Files().m_dir;
  command += " ";
  command += kConvert;
  command += " ";
  command += args;
  return command;
}

// What convert says of a file's size: "10000 10000" when it decodes it.
std::string ConvertSees(const std::string& path)
{
  std::string command = ConvertCommand("'" + path + "' -format '%w %h' info: 2>/dev/null");
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r"))
  {
    char buf[64];
    while (std::fgets(buf, sizeof buf, p))
      out += buf;
    ::pclose(p);
  }
  return out;
}

// Our job against convert doing the same on the same file in each iteration.
// mustSucceed: convert's exit status counts. Decoding our BMP files ends with
// status 1 because convert reports their file-size field, which leaves the
// trailing extras out; the file is checked to decode before timing instead.
template <class Job>
void RunAgainstConvert(benchmark::State& state, Job&& job, const std::string& args, bool mustSucceed)
{
  if (::access(kConvert, X_OK) != 0)
  {
    state.SkipWithError("ImageMagick's convert is missing");
    return;
  }
  std::string command = ConvertCommand(args) + " >/dev/null 2>&1";
  RunAgainstReference(
    state,
    [&] {
      job();
      return true;
    },
    [&] {
      if (std::system(command.c_str()) != 0 && mustSucceed)
        state.SkipWithError(("convert failed: " + args).c_str());
    });
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}

void Load(benchmark::State& state, const char* name)
{
  CBenchFiles& f = Files();
  std::string path = f.Path(name);
  if (ConvertSees(path) != "10000 10000")
  {
    state.SkipWithError(("convert does not decode " + path).c_str());
    return;
  }
  RunAgainstConvert(
    state,
    [&] {
      CTiledImage img;
      CImageFile file;
      file.m_bShowProgress = FALSE;
      file.Load(path.c_str(), &img, 0);
      benchmark::DoNotOptimize(img.m_nWidth);
    },
    DecodeArgs(name), false);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void Save(benchmark::State& state, const char* name, const char* convertTarget)
{
  CBenchFiles& f = Files();
  RunAgainstConvert(
    state,
    [&] {
      CImageFile file;
      file.m_bShowProgress = FALSE;
      file.Save(f.Path(name).c_str(), f.m_image.get(), 0);
    },
    EncodeArgs(convertTarget), true);
}

void BM_LoadPcx(benchmark::State& state) { Load(state, "design.pcx"); }
void BM_LoadBmp(benchmark::State& state) { Load(state, "design.bmp"); }
void BM_SavePcx(benchmark::State& state) { Save(state, "out.pcx", "PCX:"); }
void BM_SaveBmp(benchmark::State& state) { Save(state, "out.bmp", "BMP3:"); }

} // namespace

BENCHMARK(BM_LoadPcx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LoadBmp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SavePcx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SaveBmp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
