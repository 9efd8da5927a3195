// Rendering a 24-bit 12000 x 8000 image held in memory into a 1920 x 1080
// 24-bit screen bitmap, as the design view does on every repaint, at 1:4
// (7680 x 4320 source pixels), 1:1 and 4:1 (480 x 270 source pixels), in copy
// mode and in the opacity blend, on a still view and on a view that pans by a
// sixth of the frame each time (so the source rows are not the ones the last
// frame left in the caches). The reference is memcpy of one 1920 x 1080 x 3
// frame. Goal: at least 30 frames per second at every zoom on one core.
#include "imaging/Render.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kImageWidth = 12000;
constexpr int kImageHeight = 8000;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kFrameWidth) * 3 * kFrameHeight; // rows need no padding

CTiledImage& Image()
{
  static std::unique_ptr<CTiledImage> image = [] {
    g_tileMemory.Init(GetTotalPhysicalMemory(), 25, GetTempFolder());
    auto img = std::make_unique<CTiledImage>();
    img->Create(kImageWidth, kImageHeight, 24, 0x406080);
    // Some structure, so that no tile is a copy of its neighbour: a
    // diagonal stripe of varying colour through every tile row.
    std::vector<BYTE> stripe(3 * 64);
    for (int y = 0; y < kImageHeight; y += 3)
    {
      for (std::size_t k = 0; k < stripe.size(); ++k)
        stripe[k] = static_cast<BYTE>(y + k);
      img->WriteRowSpan(stripe.data(), y, (y * 3) % (kImageWidth - 64), 64);
    }
    return img;
  }();
  return *image;
}

struct Frame
{
  Frame()
  {
    hdr.biSize = 40;
    hdr.biWidth = kFrameWidth;
    hdr.biHeight = kFrameHeight;
    hdr.biPlanes = 1;
    hdr.biBitCount = 24;
    bits.assign(kFrameBytes, 0x80);
  }
  BITMAPINFOHEADER hdr{};
  std::vector<BYTE> bits;
};

// Arguments: source pixels per screen pixel times 4 (16 = 1:4, 4 = 1:1,
// 1 = 4:1), the blend mode, and 1 to pan.
void BM_RenderFrame(benchmark::State& state)
{
  CTiledImage& img = Image();
  const int sw = kFrameWidth * static_cast<int>(state.range(0)) / 4;
  const int sh = kFrameHeight * static_cast<int>(state.range(0)) / 4;
  const int mode = static_cast<int>(state.range(1));
  const bool pan = state.range(2) != 0;
  int sx = (kImageWidth - sw) / 2, sy = (kImageHeight - sh) / 2;
  img.m_nOpacity = 60;
  Frame frame;
  for (auto _ : state)
  {
    if (pan)
    {
      sx = (sx + sw / 6) % (kImageWidth - sw);
      sy = (sy + sh / 6) % (kImageHeight - sh);
    }
    if (RenderToDib(&img, &frame.hdr, frame.bits.data(), 0, 0, kFrameWidth, kFrameHeight, sx, sy, sw, sh, 0, mode) !=
        0)
      state.SkipWithError("render failed");
    benchmark::DoNotOptimize(frame.bits.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_RenderFrame)
  ->ArgNames({"zoomx4", "mode", "pan"})
  ->ArgsProduct({{16, 4, 1}, {0, 4}, {0, 1}})
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();

void BM_MemcpyFrame(benchmark::State& state)
{
  std::vector<BYTE> from(kFrameBytes, 0x40);
  Frame frame;
  for (auto _ : state)
  {
    std::memcpy(frame.bits.data(), from.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
