// The retouch filters. Gaussian blur r = 1 and r = 100 on a 24-bit 10000 x
// 10000 layer against a plain column-then-row copy through the same reads
// and writes (goals: r = 100 within 1.2x of r = 1, each within 4x of the
// copy); delete noise and blur at mode 10 applied in blocks from a copy of
// an 8-bit 6000 x 6000 layer against the same filter on one in-memory buffer
// of the layer (goal: 1.5x); and every preview on a 1920 x 1080 display
// buffer (goal: 15 a second on one core; "per_second"), the Gaussian's
// against the same filter run one line at a time.
#include "adjust/FilterFrame.h"
#include "adjust/GaussianBlur.h"
#include "adjust/GaussianBlurTool.h"
#include "adjust/NoiseFilters.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "bench/support/LayerFixture.h"
#include "imaging/PaintContext.h"
#include "platform/core/TimedProgress.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{

constexpr int kSize = kBenchLayerSize;
constexpr int kGrey = 6000;

template <int N, int Bits>
struct Workspace
{
  Workspace() : host(&image)
  {
    StartBenchTileMemory();
    image.Create(N, N, Bits, Bits == 24 ? 0xFFFFFF : 255);
    const int bpp = Bits / 8;
    std::vector<BYTE> row(static_cast<size_t>(N) * static_cast<size_t>(bpp));
    std::mt19937 random(1);
    for (int y = 0; y < N; ++y)
    {
      // Grey areas with white around, as a continuous-tone layer has.
      for (int x = 0; x < N * bpp; ++x)
        row[size_t(x)] = ((x / bpp / 64 + y / 64) % 3 == 0) ? 255 : BYTE(100 + random() % 80);
      image.WriteRow(row.data(), y);
    }
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
  }
  CTiledImage image;
  COneLayerBenchHost host;
  CAppState app;
};

// The Gaussian's reads and writes without the filter: every column into a
// working image, then every row back through the masked span writer.
void PlainColumnRowCopy(CTiledImage& image)
{
  const int W = image.m_nWidth, H = image.m_nHeight, bpp = image.GetBytesPerPixel();
  CTiledImage work;
  work.Create(W, H, WORD(image.m_nBits), 0xFFFFFF);
  std::vector<BYTE> line(size_t(std::max(W, H)) * size_t(bpp));
  for (int x = 0; x < W; ++x)
  {
    image.ReadColumnSpan(line.data(), x, 0, H);
    work.WriteColumnSpan(line.data(), x, 0, H);
  }
  for (int y = 0; y < H; ++y)
  {
    work.ReadRowSpan(line.data(), y, 0, W);
    CPaintContext::PutSpanMasked(&image, 0, y, W, line.data());
  }
}

void BM_GaussianBlur24(benchmark::State& state)
{
  auto& in = BenchInput<Workspace<kSize, 24>>();
  SetAppState(&in.app);
  const double sigma = GaussianSigma(int(state.range(0)));
  RunAgainstReference(
    state,
    [&] {
      GaussianBlurLayer(&in.image, sigma);
      return true;
    },
    [&] { PlainColumnRowCopy(in.image); }, [] {});
  SetAppState(nullptr);
}
BENCHMARK(BM_GaussianBlur24)->Arg(1)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BlockApplyAgainstMemory(benchmark::State& state, const PICTUREFILTER& filter, int margin)
{
  auto& in = BenchInput<Workspace<kGrey, 8>>();
  SetAppState(&in.app);
  std::vector<BYTE> buffer(size_t(kGrey) * size_t(kGrey));
  auto load = [&] {
    for (int y = 0; y < kGrey; ++y)
      in.image.ReadRowSpan(buffer.data() + size_t(y) * kGrey, y, 0, kGrey);
  };
  load();
  RunAgainstReference(
    state,
    [&] {
      ApplyFilterInBlocks(&in.image, margin, filter);
      return true;
    },
    [&] { filter(buffer.data(), kGrey, kGrey, kGrey); }, load);
  SetAppState(nullptr);
}

void BM_DeleteNoiseMode10Blocks(benchmark::State& state)
{
  const BOOL average = BOOL(state.range(0));
  BlockApplyAgainstMemory(
    state, [=](BYTE* p, int w, int h, int s) { DeleteNoisePicture(p, w, h, s, 10, average); },
    DeleteNoiseThresholds(10).n);
}
BENCHMARK(BM_DeleteNoiseMode10Blocks)->Arg(1)->Arg(0)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BlurMode10Blocks(benchmark::State& state)
{
  BlockApplyAgainstMemory(
    state, [](BYTE* p, int w, int h, int s) { BlurPicture(p, w, h, s, 10, FALSE); }, 10);
}
BENCHMARK(BM_BlurMode10Blocks)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 1920 x 1080 display buffer of the grey layer's first rows (8-bit) or
// the 24-bit layer's, bottom-up as the view composes it.
struct DISPLAY
{
  DISPLAY(CTiledImage& image, int bits)
  {
    header.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    info->bmiHeader.biWidth = kWidth;
    info->bmiHeader.biHeight = kHeight;
    info->bmiHeader.biBitCount = WORD(bits);
    stride = ((kWidth * bits + 31) / 32) * 4;
    shown.resize(size_t(stride) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      image.ReadRowSpan(shown.data() + size_t(kHeight - 1 - y) * size_t(stride), y, 0, kWidth);
    bits_ = shown;
  }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(header.data()); }
  static constexpr int kWidth = 1920, kHeight = 1080;
  std::vector<BYTE> header, shown, bits_;
  int stride = 0;
};

template <class Preview>
void PreviewRate(benchmark::State& state, DISPLAY& display, Preview&& preview)
{
  using Clock = std::chrono::steady_clock;
  double seconds = 0;
  long long count = 0;
  for (auto _ : state)
  {
    display.bits_ = display.shown;
    const auto t0 = Clock::now();
    preview();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
    ++count;
  }
  if (seconds > 0)
    state.counters["per_second"] = double(count) / seconds;
}

void BM_PreviewGaussian(benchmark::State& state)
{
  auto& in = BenchInput<Workspace<kSize, 24>>();
  SetAppState(&in.app);
  DISPLAY display(in.image, 24);
  const double sigma = GaussianSigma(int(state.range(0)));
  PreviewRate(state, display, [&] {
    RenderGaussianPreview(nullptr, &in.image, display.Info(), display.bits_.data(),
                          RECT{0, 0, DISPLAY::kWidth, DISPLAY::kHeight}, sigma);
  });
  SetAppState(nullptr);
}
BENCHMARK(BM_PreviewGaussian)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same picture filtered one line and one channel at a time, each line's
// recursion waiting on itself: the in-run reference for the strips above.
void BM_PreviewGaussianLineByLine(benchmark::State& state)
{
  auto& in = BenchInput<Workspace<kSize, 24>>();
  DISPLAY display(in.image, 24);
  const GAUSSCOEFFS c = GaussianCoefficients(GaussianSigma(int(state.range(0))));
  const int w = DISPLAY::kWidth, h = DISPLAY::kHeight;
  std::vector<double> work(size_t(2 * w + 5));
  PreviewRate(state, display, [&] {
    BYTE* p = display.bits_.data();
    for (int x = 0; x < w * 3; ++x)
      GaussianFilterLine(p + x, p + x, h, display.stride, c, work.data());
    for (int y = 0; y < h; ++y)
      for (int ch = 0; ch < 3; ++ch)
      {
        BYTE* row = p + size_t(y) * size_t(display.stride) + size_t(ch);
        GaussianFilterLine(row, row, w, 3, c, work.data());
      }
  });
}
BENCHMARK(BM_PreviewGaussianLineByLine)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PreviewFrame(benchmark::State& state)
{
  auto& in = BenchInput<Workspace<kGrey, 8>>();
  SetAppState(&in.app);
  DISPLAY display(in.image, 8);
  const int which = int(state.range(0));
  const int zoom = int(state.range(1));
  // 0 delete noise mode 10, 1 blur mode 10, 2 seam colour size 2, 3 size 30.
  const int passes = which == 3 ? 30 : which == 2 ? 2 : 1;
  PreviewRate(state, display, [&] {
    RenderFilterPreview(display.Info(), display.bits_.data(), zoom, passes,
                        [&](BYTE* p, int w, int h, int s, CTimedProgressCtrl* progress) {
                          if (which == 0)
                            DeleteNoisePicture(p, w, h, s, 10, TRUE, progress);
                          else if (which == 1)
                            BlurPicture(p, w, h, s, 10, FALSE, progress);
                          else
                            SeamColorPicture(p, w, h, s, passes, TRUE, progress);
                        });
  });
  SetAppState(nullptr);
}
BENCHMARK(BM_PreviewFrame)
  ->Args({0, 1})
  ->Args({1, 1})
  ->Args({2, 1})
  ->Args({3, 1})
  ->Args({0, 2})
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

} // namespace
