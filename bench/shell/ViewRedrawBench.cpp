// Redraw of a full-HD design view while it scrolls: each frame composes the
// visible layers into the screen buffer and blits the bitmap into the
// view's back buffer, the view's whole paint. The view moves an eighth of
// its width between frames, as dragging the thumb does. The reference, in
// the same run after each frame, copies the bytes of the composed bitmap
// once (memcpy into a buffer of the same size), so "ratio" says how many
// plain copies of the frame one redraw costs; "fps" is frames per second on
// one core.
//
// Designs: 12000 x 8000 pixels in three layers (24-bit, 8-bit, 24-bit at
// half resolution) with the machine's tile memory, and one 24-bit layer of
// 30000 x 30000 pixels (2.7 GB) in a tile memory of 1 GB, most of it in the
// swap file. Each zoom starts with one frame that brings its tiles in.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "bench/TileBudget.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/gui/Dc.h"
#include "design/ViewCompose.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kClientWidth = 1920;
constexpr int kClientHeight = 1080;

// Fills every row of img from a row pattern that shifts with y, so no two
// neighbouring rows are alike.
void FillPattern(CTiledImage* img, int seed)
{
  const int bpp = img->GetBytesPerPixel();
  std::vector<BYTE> base(static_cast<size_t>(img->m_nWidth + 256) * bpp);
  for (size_t i = 0; i < base.size(); ++i)
    base[i] = static_cast<BYTE>(i * 7 + seed + (i / 997));
  for (int y = 0; y < img->m_nHeight; ++y)
    img->WriteRow(base.data() + static_cast<size_t>(y % 256) * bpp, y);
}

struct ThreeLayerDesign
{
  ThreeLayerDesign()
  {
    StartBenchTileMemory();
    for (int i = 0; i < 3; ++i)
      owned.push_back(std::make_unique<CTiledImage>());
    owned[0]->Create(12000, 8000, 24, 0xFFFFFF);
    owned[1]->Create(12000, 8000, 8, 0xFF);
    owned[2]->Create(6000, 4000, 24, 0xFFFFFF);
    owned[2]->m_nDpi = owned[0]->m_nDpi / 2;
    for (int i = 0; i < 256; ++i)
      owned[1]->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    owned[0]->m_nOpacity = 60;
    owned[1]->m_nOpacity = 70;
    for (int i = 0; i < 3; ++i)
    {
      FillPattern(owned[i].get(), i * 31);
      layers.push_back(owned[i].get());
    }
  }
  std::vector<std::unique_ptr<CTiledImage>> owned;
  std::vector<CTiledImage*> layers;
};

struct HugeDesign
{
  HugeDesign()
  {
    img = std::make_unique<CTiledImage>();
    img->Create(30000, 30000, 24, 0xFFFFFF);
    FillPattern(img.get(), 5);
    layers.push_back(img.get());
  }
  TileBudget<1024> budget; // before the image: it outlives it
  std::unique_ptr<CTiledImage> img;
  std::vector<CTiledImage*> layers;
};

void Redraw(benchmark::State& state, const std::vector<CTiledImage*>& layers, std::vector<int> visible)
{
  const int zoom = static_cast<int>(state.range(0));
  CAppState& app = AppState();
  COMPOSEINPUT in;
  in.geo.nZoom = zoom;
  in.geo.cx = kClientWidth;
  in.geo.cy = kClientHeight;
  in.area = {0, 0, kClientWidth, kClientHeight};
  in.layers = &layers;
  in.nActive = 0;
  in.visible = std::move(visible);
  in.nLayerMode = 1;
  const int width = layers[0]->m_nWidth;
  in.geo.hpos = width / 2;
  in.geo.vpos = layers[0]->m_nHeight / 2;
  const int step = std::max(ViewSpan(zoom, kClientWidth) / 8, 1);
  struct
  {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } bmi{};
  QImage surface(kClientWidth, kClientHeight, QImage::Format_RGB32);
  CDC dc(&surface);
  std::vector<BYTE> copy;
  size_t frameBytes = 0;
  long long frames = 0;
  // One frame first: the tiles a view at this zoom keeps using come into
  // memory once, as they do when the user starts scrolling.
  {
    COMPOSEOUTPUT out;
    ComposeLayers(in, &bmi.header, bmi.colors, app, &out);
  }
  RunAgainstReference(
    state,
    [&] {
      in.geo.hpos = (in.geo.hpos + step) % width;
      COMPOSEOUTPUT out;
      if (ComposeLayers(in, &bmi.header, bmi.colors, app, &out) != 0)
      {
        state.SkipWithError("nothing composed");
        return false;
      }
      dc.SetDIBitsToDevice(out.vis.left, out.vis.top, bmi.header.biWidth, bmi.header.biHeight, 0, 0, 0,
                           bmi.header.biHeight, app.m_pScreenBuf, reinterpret_cast<BITMAPINFO*>(&bmi),
                           DIB_RGB_COLORS);
      frameBytes = static_cast<size_t>(DibStride(bmi.header.biWidth, bmi.header.biBitCount)) * bmi.header.biHeight;
      ++frames;
      return true;
    },
    [&] {
      copy.resize(frameBytes);
      std::memcpy(copy.data(), app.m_pScreenBuf, frameBytes);
      benchmark::DoNotOptimize(copy.data());
    });
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_RedrawThreeLayers(benchmark::State& state)
{
  ThreeLayerDesign& d = BenchInput<ThreeLayerDesign>();
  Redraw(state, d.layers, {0, 1, 2});
}

void BM_RedrawHugeIn1GB(benchmark::State& state)
{
  HugeDesign& d = BenchInput<HugeDesign>();
  Redraw(state, d.layers, {0});
}

} // namespace

BENCHMARK(BM_RedrawThreeLayers)->UseManualTime()->Unit(benchmark::kMillisecond)->ArgName("zoom")->Args({1})->Args({4})->Args({64})->Args({-4})->Args({-16})->Args({-64});
BENCHMARK(BM_RedrawHugeIn1GB)->UseManualTime()->Unit(benchmark::kMillisecond)->ArgName("zoom")->Args({1})->Args({4})->Args({-4})->Args({-16})->Args({-64});
