// Frames per second of the tile preview while a cut is dragged: an 800 x 560
// preview of a 24-bit display image of about 2 MB (1000 x 700) with three
// columns and two rows. One frame is the mouse move of the drag and the
// paint that follows (the image part scaled to the client, kept from the
// frame before, the cuts and the dragged cut drawn with NOT, then the frame
// onto the window).
//
// The reference, in the same run after each frame, is a plain QPainter
// scaled draw of the same image into an 800 x 560 picture: what showing the
// image at all costs. "ratio" is frame time over that; "fps" the preview's
// frames per second, "draw_fps" the reference's.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/TilePreviewWnd.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kImageWidth = 1000;
constexpr int kImageHeight = 700;
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 560;

QApplication& Application()
{
  static int argc = 1;
  static char name[] = "bench_shell";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

void TilePreviewDrag(benchmark::State& state)
{
  Application();
  StartBenchTileMemory();
  CTiledImage image;
  image.Create(kImageWidth, kImageHeight, 24, 0xFFFFFF);
  QImage same(kImageWidth, kImageHeight, QImage::Format_RGB32);
  std::vector<BYTE> row(static_cast<std::size_t>(kImageWidth) * 3);
  for (int y = 0; y < kImageHeight; ++y)
  {
    auto* line = reinterpret_cast<QRgb*>(same.scanLine(y));
    for (int x = 0; x < kImageWidth; ++x)
    {
      const BYTE b = static_cast<BYTE>(x), g = static_cast<BYTE>(y), r = static_cast<BYTE>(x ^ y);
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
      line[x] = qRgb(r, g, b);
    }
    image.WriteRow(row.data(), y);
  }

  CTileCuts cuts;
  cuts.m_dTotalH = 200;
  cuts.m_dTotalV = 140;
  cuts.m_dOverlapH = cuts.m_dOverlapV = 5;
  cuts.m_dPrintable = 162;
  cuts.m_aColWidths = {80, 60, 60};
  cuts.m_aRowHeights = {70, 70};
  CTilePreviewDlg preview;
  preview.resize(kClientWidth, kClientHeight);
  preview.SetImage(&image, {0, 0, kImageWidth, kImageHeight});
  preview.SetCuts(&cuts);
  const JOBTILEAXIS across{&cuts.m_aColWidths, cuts.m_dTotalH, cuts.m_dOverlapH, kClientWidth};
  const int x0 = static_cast<int>(JobTileCutClient(across, 0) - JobTileOverlapClient(across) / 2);
  preview.OnMouseMove(x0, 100, false);
  preview.OnLButtonDown(x0, 100);
  preview.RenderFrame(); // the scaled part, kept for the drag

  QImage window(kClientWidth, kClientHeight, QImage::Format_RGB32);
  QImage reference(kClientWidth, kClientHeight, QImage::Format_RGB32);
  int step = 0;
  const double seconds = RunAgainstReference(
    state,
    [&] {
      preview.OnMouseMove(x0 + (step++ % 200) - 100, 100, true);
      QPainter painter(&window);
      painter.drawImage(0, 0, preview.RenderFrame());
      return true;
    },
    [&] {
      QPainter painter(&reference);
      painter.drawImage(QRect(0, 0, kClientWidth, kClientHeight), same);
    },
    [] {});
  state.counters["fps"] = seconds > 0 ? state.iterations() / seconds : 0;
  if (state.counters["ratio"] > 0)
    state.counters["draw_fps"] = state.counters["fps"] * state.counters["ratio"];
  preview.OnLButtonUp(x0, 100);
}
BENCHMARK(TilePreviewDrag)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
