// Orvo's entry point: the crash reporter first (static construction), then
// the display check, the Qt application, the application object's start-up
// and the message loop. Started by the crash reporter of a crashed instance,
// the program only shows its boxes.
#include "CrashBox.h"
#include "PrintInstall.h"
#include "ProgramStart.h"
#include "platform/gui/Display.h"
#include "platform/gui/Frame.h"
#include "shell/CrashReporter.h"
#include "shell/OstrelApp.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {
CCrashReporter g_crashReporter;
}

int main(int argc, char* argv[])
{
  if (std::optional<int> boxed = RunCrashBox(argc, argv))
    return *boxed;
  // A crash of this program tells the user through a box process: the
  // program itself, started again.
  CCrashReporter::SetBoxProgram("/proc/self/exe");
  // Without a display the toolkit would abort inside its start-up.
  if (std::string why = MissingDisplayMessage(argc, argv); !why.empty())
  {
    std::fprintf(stderr, "%s\n", why.c_str());
    return NO_DISPLAY_EXIT_CODE;
  }
  std::optional<CDisplayStartGuard> displayGuard(std::in_place);
  QApplication qapp(argc, argv);
  displayGuard.reset();
  InstallProgramServices();
  COstrelApp app;
  // Printing reaches the print engine with the application's ink table.
  InstallPrintEngine();
  // The first argument that is not a switch names a file to open.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-')
    {
      app.m_strCmdLineFile = argv[i];
      break;
    }
  if (!StartProgram(app))
    return 1;
  // For start-up measurements: report the first idle moment and quit.
  if (const char* quit = std::getenv("ORVO_EXIT_WHEN_IDLE"); quit && std::strcmp(quit, "1") == 0)
    QTimer::singleShot(0, &qapp, [&app] {
      std::printf("idle\n");
      std::fflush(stdout);
      if (app.m_pMainWnd)
        app.m_pMainWnd->OnClose();
    });
  return app.Run();
}
