#include "PrintInstall.h"

#include "platform/gui/MessageBox.h"
#include "rip/PrintItems.h"
#include "rip/PrintJob.h"
#include "shell/OstrelApp.h"
#include "shell/PrintDialog.h"
#include "shell/PrintInterfaceView.h"

#include <QApplication>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>

namespace
{

// How often a waiting caller looks whether the program is closing down.
constexpr auto kAnswerSlice = std::chrono::milliseconds(100);

int ShowBoxHere(const std::string& text, bool yesNo)
{
  return AfxMessageBox(text, yesNo ? MB_YESNO : MB_OK);
}

bool ShowPrintDialog(PRINTJOBDIALOGDATA& data)
{
  PRINTJOBANSWER answer;
  answer.nCopies = data.nCopies;
  answer.dGap = data.dGap;
  answer.bPrinter = data.bPrinter;
  answer.bRipFile = data.bRipFile;
  answer.strRipFile = data.strRipFile;
  if (!RunPrintJobDlg(data.dJobWidth, data.dJobLength, data.dLeft, data.dTop, answer,
                      QApplication::activeWindow()))
    return false;
  data.nCopies = answer.nCopies;
  data.dGap = answer.dGap;
  data.bPrinter = answer.bPrinter;
  data.bRipFile = answer.bRipFile;
  data.strRipFile = answer.strRipFile;
  return true;
}

} // namespace

int ShowPrintJobMessage(const std::string& text, bool yesNo)
{
  const int fallback = yesNo ? IDNO : IDOK;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
  {
    std::fprintf(stderr, "%s\n", text.c_str());
    return fallback;
  }
  if (QThread::currentThread() == app->thread())
    return ShowBoxHere(text, yesNo);

  // Widgets belong to the user-interface thread: the box runs there, and this
  // thread waits for its answer without ever blocking that thread.
  auto answer = std::make_shared<std::promise<int>>();
  std::future<int> result = answer->get_future();
  QMetaObject::invokeMethod(
    app,
    [answer, text, yesNo, fallback] {
      int value = fallback;
      try
      {
        value = ShowBoxHere(text, yesNo);
      }
      catch (...)
      {
      }
      answer->set_value(value);
    },
    Qt::QueuedConnection);
  answer.reset(); // a box that never runs breaks the promise and ends the wait
  while (result.wait_for(kAnswerSlice) != std::future_status::ready)
    if (QCoreApplication::closingDown() || !QCoreApplication::instance())
      return fallback;
  try
  {
    return result.get();
  }
  catch (const std::future_error&)
  {
    return fallback;
  }
}

void InstallPrintEngine()
{
  SetPrintInkTable(&theApp().m_inkTable);
  SetPrintJobDialog(ShowPrintDialog);
  SetPrintJobMessageBox(ShowPrintJobMessage);
  // The print-job view's Print: one job on the stack for the current printer.
  CPrintInterfaceView::SetPrintJobRunner([](const CPlacedImage* list, const JOBTESTBARBLOCK& block) {
    const JOBPRINTTESTBAR bar = JobReadTestBarBlock(block);
    CPrintJob job;
    job.Run(list, bar.dWidth, bar.nColor, bar.nPos, bar.dDis);
  });
}
