/*
 * Runs the whole life of a box process in one function: a command line that parses as a box call
 * gets its source lines, language, Qt application and boxes in that order, and any other is handed
 * back to the caller.
 */
#include "CrashBox.h"

#include "platform/core/StringTable.h"
#include "platform/gui/Display.h"
#include "platform/gui/MessageBox.h"
#include "shell/CrashReporter.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::optional<int> RunCrashBox(int& argc, char** argv)
{
  CCrashReporter::BoxCall call;
  if (!CCrashReporter::ParseBoxCall(argc, argv, &call))
    return std::nullopt;
  // The crashed program waits for the source lines before it ends the
  // report: they come first, display or not.
  CCrashReporter::AppendSourceLines(call);
  SetStringLanguage(call.language);
  std::optional<CDisplayStartGuard> displayGuard;
  std::optional<QApplication> qapp;
  if (!QCoreApplication::instance())
  {
    // Zero, not nullopt: the caller would take nullopt as leave to start the full program.
    if (!MissingDisplayMessage(argc, argv).empty())
      return 0;
    displayGuard.emplace();
    qapp.emplace(argc, argv);
    displayGuard.reset();
  }
  SetMessageBoxTitle(LoadString(AFX_IDS_APP_TITLE));
  QTimer closer;
  if (const char* quit = std::getenv("ORVO_EXIT_WHEN_IDLE"); quit && std::strcmp(quit, "1") == 0)
  {
    // The timer repeats, so it can fire inside a modal box's own event loop and accept several
    // boxes in turn; between boxes the cast gives null and the tick does nothing.
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible())
      {
        std::printf("box: %s\n", box->text().toStdString().c_str());
        std::fflush(stdout);
        box->accept();
      }
    });
    closer.start(20);
  }
  CCrashReporter::ShowBoxes(call);
  return 0;
}
