// Frames per second of the print-job view while it scrolls: a 1920 x 1080
// view of a job of 300 images, moved down the roll by line or page steps
// (up again once it reaches the end) at 100 %, 25 % and 6.25 %, rulers
// shown. One frame is the scroll handler (it moves the back buffer and
// invalidates the uncovered band and the ruler) and the paint that follows
// (OnDraw into the back buffer, then the back buffer onto the window), all on
// this one thread as in the program.
//
// The reference, in the same run after each frame, is a plain QPainter blit
// of a 1920 x 1080 image onto another: the least a frame of the window can
// cost. "ratio" is frame time over blit time; "fps" is frames per second of
// the view, "blit_fps" of the blit.
//
// The images are 24-bit BMPs of 12 to 36 cm, each a file of its own, imported
// as the user imports them, so every record has a display image of its own
// and the display cache holds as many as its budget allows.
#include "bench/BenchFolder.h"
#include "bench/ReferenceTiming.h"
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/Profile.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "shell/MainFrame.h"
#include "shell/OstrelApp.h"
#include "design/ViewMapping.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sched.h>

namespace {

constexpr int kClientWidth = 1920;
constexpr int kClientHeight = 1080;
constexpr int kImages = 300;

QApplication& Application()
{
  static int argc = 1;
  static char name[] = "bench_shell";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // One core for the program: threads Qt starts later (its image thread
    // pool) inherit this, so a frame never borrows another core.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(std::max(::sched_getcpu(), 0), &one);
    ::sched_setaffinity(0, sizeof(one), &one);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A 24-bit picture with a ramp across and along, different for every seed.
void WriteImage(const std::string& path, int width, int height, int seed)
{
  CTiledImage image;
  image.Create(width, height, 24, 0xFFFFFF);
  image.m_nDpi = 25;
  std::vector<BYTE> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
    {
      row[3 * x] = static_cast<BYTE>(seed * 37 + x);
      row[3 * x + 1] = static_cast<BYTE>(seed * 11 + y);
      row[3 * x + 2] = static_cast<BYTE>(x ^ y);
    }
    image.WriteRow(row.data(), y);
  }
  CImageFile file;
  file.Save(path.c_str(), &image, 0);
}

// The program with one print job of 300 images in a shown (offscreen) main
// window whose view has a client area of 1920 x 1080.
struct PrintJobWindow
{
  PrintJobWindow()
  {
    Application();
    namespace fs = std::filesystem;
    const std::string root = BenchFolder() + "/printview";
    const std::string program = root + "/program", runtime = root + "/runtime", images = root + "/images";
    for (const std::string& dir : {program, runtime, images})
      fs::create_directories(dir);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::copy_file(ShippedResource("InkDefine.dat"), program + "/InkDefine.dat",
                  fs::copy_options::overwrite_existing);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    const std::string profile = program + "/Orvo.ini";
    WritePrivateProfileString("SystemSetUp", "TmpDisk", root.c_str(), profile.c_str());
    // No box or dialog may wait for a click.
    SetMessageBoxHook([](const MessageBoxCall&) { return IDOK; });
    SetModalDialogHook([](QDialog*) { return IDCANCEL; });

    COstrelApp::Options options;
    options.strAppDir = program;
    options.strInstanceFolder = runtime;
    options.strInstanceName = "OrvoPrintViewBench";
    options.bShowWindow = false;
    app = std::make_unique<COstrelApp>(options);
    if (!app->InitInstance())
    {
      error = "the program did not start";
      return;
    }
    app->OnNewJob();
    auto* doc = dynamic_cast<CPrintInterfaceDoc*>(app->GetDocTemplate(1)->GetDocuments().at(0));
    view = doc ? doc->GetJobView() : nullptr;
    if (!view)
    {
      error = "no print-job view";
      return;
    }
    for (int i = 0; i < kImages; ++i)
    {
      const std::string path = images + "/image" + std::to_string(i) + ".bmp";
      WriteImage(path, 120 + (i * 37) % 240, 100 + (i * 53) % 200, i);
      view->m_layout.AddImageFile(path, FALSE);
    }
    view->m_layout.m_pSelImage = nullptr;
    view->UpdateCanvasLength();
    app->m_bShowRuler = TRUE;

    // The main window grows until the view's client area is the size asked.
    QWidget* frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    if (!frame)
    {
      error = "no main window";
      return;
    }
    frame->show();
    frame->resize(kClientWidth + 200, kClientHeight + 300);
    for (int i = 0; i < 4; ++i)
    {
      QApplication::processEvents();
      RECT rc;
      view->GetClientRect(&rc);
      if (rc.right == kClientWidth && rc.bottom == kClientHeight)
        break;
      frame->resize(frame->width() + kClientWidth - rc.right, frame->height() + kClientHeight - rc.bottom);
    }
    RECT rc;
    view->GetClientRect(&rc);
    if (rc.right != kClientWidth || rc.bottom != kClientHeight)
      error = "the view's client area is " + std::to_string(rc.right) + " x " + std::to_string(rc.bottom);
  }
  ~PrintJobWindow()
  {
    if (view)
      view->m_layout.m_bModified = FALSE;
    if (app && app->m_pMainWnd)
      app->m_pMainWnd->OnClose();
    app.reset();
  }

  std::unique_ptr<COstrelApp> app;
  CPrintInterfaceView* view = nullptr;
  std::string error;
};

PrintJobWindow& Window()
{
  static PrintJobWindow window;
  return window;
}

void BM_PrintViewScroll(benchmark::State& state)
{
  PrintJobWindow& w = Window();
  if (!w.error.empty())
  {
    state.SkipWithError(w.error.c_str());
    return;
  }
  CPrintInterfaceView* view = w.view;
  const int down = static_cast<int>(state.range(1));
  const int up = down == SB_LINEDOWN ? SB_LINEUP : SB_PAGEUP;
  view->SetZoom(static_cast<double>(state.range(0)));
  view->OnHScroll(SB_LEFT, 0);
  view->OnVScroll(SB_TOP, 0);
  QApplication::processEvents();
  const int last = view->m_layout.m_nCanvasHeight - 1;
  // With ORVO_SHOT_DIR set, the view as the frames start is saved there.
  if (const char* dir = std::getenv("ORVO_SHOT_DIR"))
    view->grab().save(QString::fromStdString(std::string(dir) + "/printview_bench_" + std::to_string(state.range(0)) +
                                             ".png"));
  int code = down;

  QImage source(kClientWidth, kClientHeight, QImage::Format_RGB32);
  source.fill(qRgb(200, 120, 40));
  QImage target(kClientWidth, kClientHeight, QImage::Format_RGB32);
  long long frames = 0;
  RunAgainstReference(
    state,
    [&] {
      // At either end the direction turns, so every frame scrolls.
      const int pos = view->GetScrollPosition(true);
      if (code == down && pos >= last)
        code = up;
      else if (code == up && pos <= 0)
        code = down;
      view->OnVScroll(code, 0);
      QApplication::processEvents();
      ++frames;
      return true;
    },
    [&] {
      QPainter p(&target);
      p.drawImage(0, 0, source);
      p.end();
      benchmark::DoNotOptimize(target.constBits());
    });
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  // The blit's own rate: frames over the reference's time.
  state.counters["blit_fps"] =
    benchmark::Counter(static_cast<double>(frames) * state.counters["ratio"], benchmark::Counter::kIsRate);
  state.counters["canvas_rows"] = last + 1;
}

} // namespace

// Zoom as the view stores it: 1 is 100 %, -4 is 25 %, -16 is 6.25 %. Code
// 1 scrolls by lines, 3 by pages.
BENCHMARK(BM_PrintViewScroll)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond)
  ->ArgNames({"zoom", "code"})
  ->ArgsProduct({{1, -4, -16}, {SB_LINEDOWN, SB_PAGEDOWN}});
