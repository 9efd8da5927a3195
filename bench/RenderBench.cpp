// Rendering a 24-bit 16000 x 12000 design held in memory into a 1920 x 1080
// 24-bit screen bitmap, as the design view does on every repaint, at 1:4
// (7680 x 4320 source pixels, every fourth row and column shown), 1:1 and 4:1
// (480 x 270 source pixels), in copy mode and in the opacity blend.
//
// Still: the same window every frame, a repaint of an unchanged view; its
// source rows may still sit in the caches from the frame before. Pan: every
// frame shows another window, of 16 random positions the one that shares the
// least with the window before (the counter "overlap" is the mean share), as
// when the user jumps about the design.
//
// The figure is bytes of source read per second: the renderer reads each
// shown source row once, whole across the window. The reference, in the same
// run: memcpy of the same bytes (the same rows of the same window) out of a
// flat copy of the design into a row buffer. Goal: at least 30 frames per
// second at every zoom on one core.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/Render.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kImageWidth = 16000;
constexpr int kImageHeight = 12000;
constexpr std::size_t kImageRowBytes = 3 * static_cast<std::size_t>(kImageWidth);
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kFrameWidth) * 3 * kFrameHeight; // rows need no padding

// The design twice: as the tiled image the view renders, and as one flat
// block of the same rows for the reference.
struct Source
{
  Source()
  {
    StartBenchTileMemory();
    image.Create(kImageWidth, kImageHeight, 24, 0xFFFFFF);
    flat.resize(kImageRowBytes * kImageHeight);
    // Colour that changes along and across the rows, so that no tile is a
    // copy of another.
    std::vector<BYTE> row(kImageRowBytes);
    for (int y = 0; y < kImageHeight; ++y)
    {
      for (std::size_t k = 0; k < kImageRowBytes; ++k)
        row[k] = static_cast<BYTE>(k * 5 + static_cast<std::size_t>(y) * 3);
      image.WriteRow(row.data(), y);
      std::memcpy(&flat[y * kImageRowBytes], row.data(), kImageRowBytes);
    }
  }
  CTiledImage image;
  std::vector<BYTE> flat;
};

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

// The source windows of successive frames.
class CViewWindows
{
public:
  CViewWindows(int sw, int sh, bool pan) : m_sw(sw), m_sh(sh), m_pan(pan)
  {
    m_x = (kImageWidth - sw) / 2;
    m_y = (kImageHeight - sh) / 2;
  }

  void Next()
  {
    if (!m_pan)
      return;
    std::uniform_int_distribution<int> xs(0, kImageWidth - m_sw), ys(0, kImageHeight - m_sh);
    int bestX = m_x, bestY = m_y;
    double best = 2;
    for (int i = 0; i < 16; ++i)
    {
      const int x = xs(m_rng), y = ys(m_rng);
      const double shared = Overlap(x, y);
      if (shared < best)
      {
        best = shared;
        bestX = x;
        bestY = y;
      }
    }
    m_x = bestX;
    m_y = bestY;
    m_sharedSum += best;
    ++m_frames;
  }

  // The part of a window at (x, y) that the current one also covers.
  double Overlap(int x, int y) const
  {
    const int w = std::max(0, m_sw - std::abs(x - m_x)), h = std::max(0, m_sh - std::abs(y - m_y));
    return static_cast<double>(w) * h / (static_cast<double>(m_sw) * m_sh);
  }

  double MeanOverlap() const { return m_frames ? m_sharedSum / m_frames : 1.0; }
  int X() const { return m_x; }
  int Y() const { return m_y; }

private:
  int m_sw, m_sh;
  bool m_pan;
  int m_x, m_y;
  std::mt19937 m_rng{105};
  double m_sharedSum = 0;
  long m_frames = 0;
};

// Arguments: source pixels per screen pixel times 4 (16 = 1:4, 4 = 1:1,
// 1 = 4:1), the blend mode, and 1 to pan.
void BM_RenderFrame(benchmark::State& state)
{
  Source& src = BenchInput<Source>();
  const int sw = kFrameWidth * static_cast<int>(state.range(0)) / 4;
  const int sh = kFrameHeight * static_cast<int>(state.range(0)) / 4;
  const int mode = static_cast<int>(state.range(1));
  // A reduction reads only the rows it shows; an enlargement reads each
  // source row once for all the screen rows it fills.
  const int rowsRead = std::min(sh, kFrameHeight);
  const int rowStep = sh / rowsRead;
  const std::size_t windowRowBytes = 3 * static_cast<std::size_t>(sw);
  CViewWindows view(sw, sh, state.range(2) != 0);
  src.image.m_nOpacity = 60;
  Frame frame;
  std::vector<BYTE> row(windowRowBytes);
  RunAgainstReference(
    state,
    [&] {
      view.Next();
      if (RenderToDib(&src.image, &frame.hdr, frame.bits.data(), 0, 0, kFrameWidth, kFrameHeight, view.X(), view.Y(),
                      sw, sh, 0, mode) != 0)
      {
        state.SkipWithError("render failed");
        return false;
      }
      benchmark::DoNotOptimize(frame.bits.data());
      return true;
    },
    [&] {
      const BYTE* first = &src.flat[static_cast<std::size_t>(view.Y()) * kImageRowBytes + 3 * view.X()];
      for (int i = 0; i < rowsRead; ++i)
      {
        std::memcpy(row.data(), first + static_cast<std::size_t>(i) * rowStep * kImageRowBytes, windowRowBytes);
        benchmark::DoNotOptimize(row.data());
      }
    });
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * rowsRead *
                          static_cast<std::int64_t>(windowRowBytes));
  if (state.range(2))
    state.counters["overlap"] = view.MeanOverlap();
}
BENCHMARK(BM_RenderFrame)
  ->ArgNames({"zoomx4", "mode", "pan"})
  ->ArgsProduct({{16, 4, 1}, {0, 4}, {0, 1}})
  ->Unit(benchmark::kMillisecond)
  ->UseManualTime();

} // namespace
