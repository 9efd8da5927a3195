// Redrawing a 300-image job whose every image has a head and a foot mark,
// against the same job without marks, in the same run: a redraw asks every
// mark whether it is out of date and renders every record's part on the
// client into the display buffer with the print-job view's own rendering
// (JobRecordClientRect, CJobDisplayCache::RenderRecordPart), the whole job in view at 100 %.
// An unchanged mark is never rendered again and is drawn from its copy at
// the view's scale, so the marks cost only their few extra pixels; the goal
// is a ratio within 1.2. The rendering of one 20-line mark is timed on its
// own.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "fileio/ColorChartFile.h"
#include "fileio/ImageFile.h"
#include "jobs/JobLayout.h"
#include "jobs/JobViewDisplay.h"
#include "jobs/MarkImage.h"
#include "jobs/MarkText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int IMAGES = 300;

MARKTIME FixedTime()
{
  return MARKTIME{2026, 12, 16, 10, 0};
}

SharedImage DisplayImage()
{
  auto image = std::make_shared<CTiledImage>();
  image->AllocateTiles(400, 320, 8, 1, 0, 0);
  std::vector<BYTE> row(400);
  for (int y = 0; y < 320; ++y)
  {
    for (int x = 0; x < 400; ++x)
      row[static_cast<std::size_t>(x)] = static_cast<BYTE>(x ^ y);
    image->WriteRow(row.data(), y);
  }
  return image;
}

std::unique_ptr<CJobLayout> MakeJob(bool marks)
{
  StartBenchTileMemory();
  InstallImageFileLoader();
  InstallColorChartWriter();
  SetMarkClock(FixedTime);
  SetMarkResolution([](double* x, double* y) { *x = *y = 360; });
  auto layout = std::make_unique<CJobLayout>(JOBSETTINGS(), 40);
  layout->SetMarkTexts("{FilePath} {Date} {Time}", "{Size} {Resolution}");
  std::vector<CPlacedImage*> placed;
  for (int i = 0; i < IMAGES; ++i)
  {
    auto* p = new CPlacedImage;
    p->m_pszFileName = std::make_shared<std::string>("/jobs/image" + std::to_string(i) + ".tif");
    p->m_pImage = DisplayImage(); // every image its own, as in a real job
    p->m_dResolution = 100;
    p->m_dWidth = p->m_dBaseWidth = 10.16;
    p->m_dHeight = p->m_dBaseHeight = 8.128;
    p->m_nSrcRight = p->m_nImageRight = 399;
    p->m_nSrcBottom = p->m_nImageBottom = 319;
    p->m_dX = 1 + (i % 14) * 11.5;
    p->m_dY = 3 + (i / 14) * 14.0;
    layout->UpdateViewRect(p);
    layout->PushImage(p);
    placed.push_back(p);
  }
  if (marks)
    for (CPlacedImage* p : placed)
    {
      p->m_bPrintMarks = TRUE;
      layout->MakeTextMarks(p);
    }
  return layout;
}

// The view at 100 % with the whole job in its client area.
JOBVIEWGEOMETRY WholeJobInView(const CJobLayout& layout)
{
  double right = 0, bottom = 0;
  for (const CPlacedImage* p = layout.m_pImages; p; p = p->m_pNext)
  {
    right = std::max(right, p->m_dX + p->m_dWidth);
    bottom = std::max(bottom, p->m_dY + p->m_dHeight);
  }
  JOBVIEWGEOMETRY geo;
  const double toCanvas = layout.m_nCanvasDpi / 2.54;
  geo.cx = geo.nCanvasLeft + static_cast<int>(std::ceil(right * toCanvas)) + 1;
  geo.cy = geo.nCanvasTop + static_cast<int>(std::ceil(bottom * toCanvas)) + 1;
  geo.nCanvasWidth = static_cast<int>(std::ceil(layout.m_dMediaWidth * toCanvas));
  return geo;
}

// One redraw as the view's: every mark asked whether it is stale, every
// record's part on the client rendered into the display buffer.
int g_nRendered = 0;

std::size_t Redraw(CJobLayout& layout, CJobDisplayCache& cache, const JOBVIEWGEOMETRY& geo,
                   std::vector<unsigned int>& buffer)
{
  const RECT client = {0, 0, geo.cx, geo.cy};
  std::size_t pixels = 0;
  for (CPlacedImage* p = layout.m_pImages; p; p = p->m_pNext)
  {
    if (p->m_bIsTextMark && layout.RefreshTextMarkIfStale(p))
      ++g_nRendered;
    const SharedImage& image = p->m_pRotatedImage ? p->m_pRotatedImage : p->m_pImage;
    RECT dst;
    if (!image || !JobRecordClientRect(geo, layout.m_nCanvasDpi, layout.m_dMediaWidth, p, client, &dst))
      continue;
    const std::size_t n =
      static_cast<std::size_t>(dst.right - dst.left) * static_cast<std::size_t>(dst.bottom - dst.top);
    buffer.resize(n);
    if (cache.RenderRecordPart(geo, layout.m_nCanvasDpi, p, image, dst, buffer.data()))
      pixels += n;
  }
  benchmark::DoNotOptimize(buffer.data());
  return pixels;
}

void BM_RedrawWithMarks(benchmark::State& state)
{
  auto marked = MakeJob(true);
  auto plain = MakeJob(false);
  const JOBVIEWGEOMETRY geo = WholeJobInView(*marked);
  CJobDisplayCache markedCache, plainCache;
  std::vector<unsigned int> buffer;
  std::size_t records = 0;
  for (const CPlacedImage* v = marked->m_pImages; v; v = v->m_pNext)
    ++records;
  // The first redraw makes the display cache's flat copies of every image
  // and the marks' copies at the view's scale; the view keeps them, so the
  // timed redraws are the repeated ones.
  Redraw(*marked, markedCache, geo, buffer);
  Redraw(*plain, plainCache, geo, buffer);
  const std::size_t copiesMade = markedCache.GetScaledMade();
  g_nRendered = 0;
  std::size_t markedPixels = 0, plainPixels = 0;
  RunAgainstReference(
    state,
    [&] {
      markedPixels += Redraw(*marked, markedCache, geo, buffer);
      return true;
    },
    [&] { plainPixels += Redraw(*plain, plainCache, geo, buffer); });
  state.counters["records"] = static_cast<double>(records);
  // Marks rendered again by the timed redraws: none, nothing having changed.
  state.counters["marks_rendered"] = g_nRendered;
  // Mark copies made again by the timed redraws: none at an unchanged zoom.
  state.counters["copies_remade"] = static_cast<double>(markedCache.GetScaledMade() - copiesMade);
  // The share of pixels the marks add: the floor of the ratio.
  state.counters["pixel_ratio"] = plainPixels ? static_cast<double>(markedPixels) / plainPixels : 0;
}
BENCHMARK(BM_RedrawWithMarks)->UseManualTime()->Unit(benchmark::kMillisecond);

// One mark of 20 lines rendered into its file.
void BM_RenderTwentyLineMark(benchmark::State& state)
{
  StartBenchTileMemory();
  InstallImageFileLoader();
  InstallColorChartWriter();
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i)
    lines.push_back("Line " + std::to_string(i + 1) + " /jobs/flowers/rose.tif 100.00 x 200.00mm 360 x 360");
  std::string path;
  if (!MakeTempFileName(&path, TRUE))
  {
    state.SkipWithError("no temporary file");
    return;
  }
  for (auto _ : state)
  {
    int w = 0, h = 0;
    if (!RenderTextImage(path, lines, {6, 2, 200}, &w, &h))
    {
      state.SkipWithError("no mark font");
      break;
    }
    benchmark::DoNotOptimize(w);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_RenderTwentyLineMark)->Unit(benchmark::kMillisecond);

} // namespace
