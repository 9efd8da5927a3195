// Frames per second of the crop canvas while a rectangle is dragged over a
// 2 MB display image (24-bit, 1024 x 683): one frame is a mouse move (the
// rectangle and its handles follow) and the repaint that follows, drawn
// into an image the size of the canvas as the window's paint does.
//
// The reference, in the same run after each frame, is a plain QPainter draw
// of the same image scaled into the same size: what any picture of the
// image costs per frame without the canvas's kept scaled copy. "ratio" is
// frame time over reference time; "fps" and "reference_fps" are frames per
// second of each.
#include "bench/ReferenceTiming.h"
#include "jobs/gui/CropCanvas.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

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

QImage DisplayImage()
{
  QImage image(1024, 683, QImage::Format_RGB888); // 2.1 MB of pixels
  for (int y = 0; y < image.height(); ++y)
  {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x)
    {
      row[3 * x] = static_cast<uchar>(x);
      row[3 * x + 1] = static_cast<uchar>(y);
      row[3 * x + 2] = static_cast<uchar>(x ^ y);
    }
  }
  return image;
}

void BM_CropCanvasDrag(benchmark::State& state)
{
  Application();
  const QImage picture = DisplayImage();
  const int cx = static_cast<int>(state.range(0)), cy = cx * 683 / 1024;
  CCropCanvas canvas;
  canvas.resize(cx, cy);
  canvas.SetPicture(picture, 40, 26.68, false);
  QImage window(cx, cy, QImage::Format_RGB32);
  QImage reference(cx, cy, QImage::Format_RGB32);
  QPointF from(cx / 8.0, cy / 8.0);
  QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &press);
  int step = 0;
  const double seconds = RunAgainstReference(
    state,
    [&] {
      // The drag walks the canvas diagonally and back.
      const int k = step % 200 < 100 ? step % 100 : 100 - step % 100;
      const QPointF at(cx / 8.0 + k * cx * 0.007, cy / 8.0 + k * cy * 0.007);
      QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&canvas, &move);
      QPainter painter(&window);
      painter.drawImage(0, 0, canvas.RenderFrame());
      return true;
    },
    [&] {
      QPainter painter(&reference);
      painter.drawImage(QRect(0, 0, cx, cy), picture);
    },
    [&] { ++step; });
  benchmark::DoNotOptimize(window.constBits());
  if (seconds > 0)
    state.counters["fps"] = static_cast<double>(state.iterations()) / seconds;
  if (state.counters.count("ratio") && state.counters["ratio"] > 0)
    state.counters["reference_fps"] = state.counters["fps"] * state.counters["ratio"];
  QMouseEvent release(QEvent::MouseButtonRelease, from, from, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&canvas, &release);
}
BENCHMARK(BM_CropCanvasDrag)->Arg(640)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
