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
//
// BM_CropCanvasDragShown: the same drag with the window shown, each move
// followed by a repaint through the window system (offscreen), as a user's
// drag runs. BM_CropCanvasResize: a frame after the shown window changed its
// size (the picture scaled anew), as while the user resizes it.
#include "bench/ReferenceTiming.h"
#include "jobs/gui/CropCanvas.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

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

// Times frame() against the plain scaled draw of picture into cx x cy
// (reference), untimed() after each pair, and reports the frame rates.
template <class Frame, class Untimed>
void TimeFrames(benchmark::State& state, const QImage& picture, int cx, int cy, Frame frame, Untimed untimed)
{
  QImage reference(cx, cy, QImage::Format_RGB32);
  const double seconds = RunAgainstReference(
    state,
    [&] {
      frame();
      return true;
    },
    [&] {
      QPainter painter(&reference);
      painter.drawImage(QRect(0, 0, cx, cy), picture);
    },
    untimed);
  if (seconds > 0)
    state.counters["fps"] = static_cast<double>(state.iterations()) / seconds;
  if (state.counters.count("ratio") && state.counters["ratio"] > 0)
    state.counters["reference_fps"] = state.counters["fps"] * state.counters["ratio"];
}

// The canvas of the benchmark's width (the range), picture shown in it.
struct CanvasFixture
{
  CanvasFixture(benchmark::State& state, QImage shown)
    : picture(std::move(shown)), cx(static_cast<int>(state.range(0))), cy(cx * 683 / 1024)
  {
    canvas.resize(cx, cy);
    canvas.SetPicture(picture, 40, 26.68, false);
  }
  // The drag walks the canvas diagonally and back.
  QPointF DragPoint(int step) const
  {
    const int k = step % 200 < 100 ? step % 100 : 100 - step % 100;
    return QPointF(cx / 8.0 + k * cx * 0.007, cy / 8.0 + k * cy * 0.007);
  }
  void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
  {
    QMouseEvent e(type, at, canvas.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &e);
  }
  // Before the canvas: a widget needs the application.
  const bool applicationMade = (Application(), true);
  const QImage picture;
  const int cx, cy;
  CCropCanvas canvas;
};

// A drag over the canvas, each move followed by paint(), timed as frames.
template <class Paint>
void DragFrames(benchmark::State& state, CanvasFixture& f, Paint paint)
{
  const QPointF from = f.DragPoint(0);
  f.Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  int step = 0;
  TimeFrames(
    state, f.picture, f.cx, f.cy,
    [&] {
      f.Send(QEvent::MouseMove, f.DragPoint(step), Qt::NoButton, Qt::LeftButton);
      paint();
    },
    [&] { ++step; });
  f.Send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
}

void BM_CropCanvasDrag(benchmark::State& state)
{
  CanvasFixture f(state, DisplayImage());
  QImage window(f.cx, f.cy, QImage::Format_RGB32);
  DragFrames(state, f, [&] {
    QPainter painter(&window);
    painter.drawImage(0, 0, f.canvas.RenderFrame());
  });
  benchmark::DoNotOptimize(window.constBits());
}
BENCHMARK(BM_CropCanvasDrag)->Arg(640)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CropCanvasDragShown(benchmark::State& state)
{
  CanvasFixture f(state, DisplayImage());
  f.canvas.show();
  QApplication::processEvents();
  DragFrames(state, f, [&] { f.canvas.repaint(); });
}
BENCHMARK(BM_CropCanvasDragShown)->Arg(640)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CropCanvasResize(benchmark::State& state)
{
  // As the dialog hands it over (CropPictureOf): 32 bits a pixel.
  CanvasFixture f(state, DisplayImage().convertToFormat(QImage::Format_RGB32));
  f.canvas.SetCropRect({f.cx / 4, f.cy / 4, f.cx / 2, f.cy / 2});
  f.canvas.show();
  QApplication::processEvents();
  int step = 0;
  TimeFrames(
    state, f.picture, f.cx, f.cy,
    [&] {
      f.canvas.resize(f.cx - step % 2, f.cy);
      f.canvas.repaint();
    },
    [&] { ++step; });
}
BENCHMARK(BM_CropCanvasResize)->Arg(640)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
