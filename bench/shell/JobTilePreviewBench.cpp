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
//
// TilePreviewDragShown: the same drag with the window shown, the moves sent
// as mouse events and each followed by a repaint through the window system
// (offscreen), as a user's drag runs. TilePreviewResize: a frame after the
// window changed its width (the image part scaled anew), as while the user
// resizes it. Same reference and counters.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/TilePreviewWnd.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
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

// The display image, its plain twin for the reference, and the cuts.
struct PreviewFixture
{
  PreviewFixture()
  {
    Application();
    StartBenchTileMemory();
    image.Create(kImageWidth, kImageHeight, 24, 0xFFFFFF);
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
    cuts.m_dTotalH = 200;
    cuts.m_dTotalV = 140;
    cuts.m_dOverlapH = cuts.m_dOverlapV = 5;
    cuts.m_dPrintable = 162;
    cuts.m_aColWidths = {80, 60, 60};
    cuts.m_aRowHeights = {70, 70};
  }
  CTiledImage image;
  QImage same{kImageWidth, kImageHeight, QImage::Format_RGB32};
  CTileCuts cuts;
};

// Times frame() against the plain scaled draw of the same image (reference)
// and reports the frame rates.
template <class Frame>
void TimeFrames(benchmark::State& state, const QImage& same, Frame frame)
{
  QImage reference(kClientWidth, kClientHeight, QImage::Format_RGB32);
  const double seconds = RunAgainstReference(
    state,
    [&] {
      frame();
      return true;
    },
    [&] {
      QPainter painter(&reference);
      painter.drawImage(QRect(0, 0, kClientWidth, kClientHeight), same);
    });
  state.counters["fps"] = seconds > 0 ? state.iterations() / seconds : 0;
  if (state.counters["ratio"] > 0)
    state.counters["draw_fps"] = state.counters["fps"] * state.counters["ratio"];
}

// A preview of the fixture's image and cuts at the benchmark's size.
void SetUp(CTilePreviewDlg& preview, PreviewFixture& f)
{
  preview.resize(kClientWidth, kClientHeight);
  preview.SetImage(&f.image, {0, 0, kImageWidth, kImageHeight});
  preview.SetCuts(&f.cuts);
}

void TilePreviewDrag(benchmark::State& state)
{
  PreviewFixture f;
  CTilePreviewDlg preview;
  SetUp(preview, f);
  const JOBTILEAXIS across{&f.cuts.m_aColWidths, f.cuts.m_dTotalH, f.cuts.m_dOverlapH, kClientWidth};
  const int x0 = static_cast<int>(JobTileCutClient(across, 0) - JobTileOverlapClient(across) / 2);
  preview.OnMouseMove(x0, 100, false);
  preview.OnLButtonDown(x0, 100);
  preview.RenderFrame(); // the scaled part, kept for the drag

  QImage window(kClientWidth, kClientHeight, QImage::Format_RGB32);
  int step = 0;
  TimeFrames(state, f.same, [&] {
    preview.OnMouseMove(x0 + (step++ % 200) - 100, 100, true);
    QPainter painter(&window);
    painter.drawImage(0, 0, preview.RenderFrame());
  });
  preview.OnLButtonUp(x0, 100);
}
BENCHMARK(TilePreviewDrag)->UseManualTime()->Unit(benchmark::kMillisecond);

void TilePreviewDragShown(benchmark::State& state)
{
  PreviewFixture f;
  CTilePreviewDlg preview;
  SetUp(preview, f);
  preview.show();
  QApplication::processEvents();
  const JOBTILEAXIS across{&f.cuts.m_aColWidths, f.cuts.m_dTotalH, f.cuts.m_dOverlapH, preview.width()};
  const int x0 = static_cast<int>(JobTileCutClient(across, 0) - JobTileOverlapClient(across) / 2);
  const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF at(x, 100);
    QMouseEvent e(type, at, preview.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&preview, &e);
  };
  send(QEvent::MouseMove, x0, Qt::NoButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
  preview.repaint();
  int step = 0;
  TimeFrames(state, f.same, [&] {
    send(QEvent::MouseMove, x0 + (step++ % 200) - 100, Qt::NoButton, Qt::LeftButton);
    preview.repaint();
  });
  send(QEvent::MouseButtonRelease, x0, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(TilePreviewDragShown)->UseManualTime()->Unit(benchmark::kMillisecond);

void TilePreviewResize(benchmark::State& state)
{
  PreviewFixture f;
  CTilePreviewDlg preview;
  SetUp(preview, f);
  QImage window(kClientWidth, kClientHeight, QImage::Format_RGB32);
  int step = 0;
  TimeFrames(state, f.same, [&] {
    preview.resize(kClientWidth - (step++ % 2), kClientHeight);
    QPainter painter(&window);
    painter.drawImage(0, 0, preview.RenderFrame());
  });
}
BENCHMARK(TilePreviewResize)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
