#include "PrintInstall.h"

#include "rip/CardPrint.h"
#include "halftone/ErrorDiffusion.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/CrashNotes.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "rip/PortPrinter.h"
#include "rip/PrintItems.h"
#include "rip/PrintJob.h"
#include "rip/gui/PrintDialog.h"
#include "shell/OstrelApp.h"
#include "workbench/DesignFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace
{

// How often a waiting caller looks whether the program is closing down.
constexpr auto kAnswerSlice = std::chrono::milliseconds(100);

// "The print is finished. Its files are in the folder\n%s\n\n%s"
constexpr int IDS_PRINTED_FILES = 62210;

// Where the printer's file dialog opens: the folder of the last file chosen.
constexpr char kPrinterFileSection[] = "PrinterFile";
constexpr char kRecentDirKey[] = "RecentDir";

// Runs fn on the user-interface thread and answers its result. From another
// thread the call is posted there and this thread waits in bounded slices
// without ever blocking that thread; when the program closes down meanwhile,
// or the call never runs or throws, the answer is fallback.
template <class T, class F>
T CallOnUserInterfaceThread(F fn, T fallback)
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread())
    return fn();
  auto answer = std::make_shared<std::promise<T>>();
  std::future<T> result = answer->get_future();
  QMetaObject::invokeMethod(
    app,
    [answer, fn, fallback] {
      T value = fallback;
      try
      {
        value = fn();
      }
      catch (...)
      {
      }
      answer->set_value(value);
    },
    Qt::QueuedConnection);
  answer.reset(); // a call that never runs breaks the promise and ends the wait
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

// The printer file dialog on this thread (the user-interface thread).
bool RunPrinterFileDialog(const PRINTERFILEDIALOG& dialog, std::string& path)
{
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strTitle = dialog.strTitle;
  request.strFileName = dialog.strFileName;
  request.aFilters = ParsePrinterFileFilter(dialog.strFilter);
  // A first print opens in the user's documents, not wherever the program
  // was started from.
  std::string folder = GetProfileString(kPrinterFileSection, kRecentDirKey, "");
  if (folder.empty() || !QDir(QString::fromStdString(folder)).exists())
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (folder.empty() || !QDir(QString::fromStdString(folder)).exists())
    folder = QDir::homePath().toStdString();
  request.strInitialDir = folder;
  std::string chosen = RunFileDialog(request, QApplication::activeWindow());
  if (chosen.empty())
    return false;
  const std::filesystem::path parent = std::filesystem::path(chosen).parent_path();
  if (!parent.empty())
    WriteProfileString(kPrinterFileSection, kRecentDirKey, parent.string().c_str());
  path = std::move(chosen);
  return true;
}

// The printers ask from the thread that opens them (a print's or the user-
// interface thread); the dialog always runs on the user-interface thread.
bool ChoosePrinterFileOnUserInterfaceThread(const PRINTERFILEDIALOG& dialog, std::string& path)
{
  auto chosen = CallOnUserInterfaceThread(
    [dialog] {
      std::string answer;
      return RunPrinterFileDialog(dialog, answer) ? std::make_shared<std::string>(answer)
                                                  : std::shared_ptr<std::string>();
    },
    std::shared_ptr<std::string>());
  if (!chosen)
    return false;
  path = *chosen;
  return true;
}

// The card files' save dialog: in the program folder, with the card's
// default name.
bool ChooseCardFile(const std::string& name, std::string* path)
{
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strFileName = name;
  request.aFilters = ParsePrinterFileFilter(CARD_FILE_FILTER);
  request.strInitialDir = theApp().m_szAppDir;
  *path = RunFileDialog(request, QApplication::activeWindow());
  return !path->empty();
}

} // namespace

FILEDIALOGFILTERS ParsePrinterFileFilter(const std::string& filter)
{
  // "Description|pattern|" pairs, ended by an empty field.
  FILEDIALOGFILTERS filters;
  std::size_t at = 0;
  while (at < filter.size())
  {
    const std::size_t bar = filter.find('|', at);
    if (bar == std::string::npos || bar == at)
      break;
    const std::size_t end = filter.find('|', bar + 1);
    const std::string pattern = filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
    if (pattern.empty())
      break;
    filters.emplace_back(filter.substr(at, bar - at), pattern);
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return filters;
}

std::string PrintedFilesMessage(const std::vector<std::string>& files)
{
  if (files.empty())
    return std::string();
  const std::filesystem::path folder = std::filesystem::path(files.front()).parent_path();
  std::string names;
  for (const std::string& file : files)
  {
    const std::filesystem::path path(file);
    if (!names.empty())
      names += '\n';
    names += path.parent_path() == folder ? path.filename().string() : file;
  }
  const std::string format = LoadString(IDS_PRINTED_FILES);
  const std::string where = folder.string();
  std::string text(format.size() + where.size() + names.size() + 1, '\0');
  const int length = std::snprintf(text.data(), text.size(), format.c_str(), where.c_str(), names.c_str());
  text.resize(length > 0 ? std::min(static_cast<std::size_t>(length), text.size() - 1) : 0);
  return text;
}

int ShowPrintJobMessage(const std::string& text, bool yesNo)
{
  const int fallback = yesNo ? IDNO : IDOK;
  // A failure with nothing to say (the group file dialog cancelled) ends the
  // print without a box.
  if (text.empty() && !yesNo)
    return IDOK;
  if (!QCoreApplication::instance())
  {
    std::fprintf(stderr, "%s\n", text.c_str());
    return fallback;
  }
  // Widgets belong to the user-interface thread: the box runs there.
  return CallOnUserInterfaceThread([text, yesNo] { return AfxMessageBox(text, yesNo ? MB_YESNO : MB_OK); },
                                   fallback);
}

void InstallPrintEngine()
{
  SetPrintInkTable(&theApp().m_inkTable);
  SetPrintJobDialog(ShowPrintDialog);
  SetPrintJobMessageBox(ShowPrintJobMessage);
  SetPrinterFileChooser(ChoosePrinterFileOnUserInterfaceThread);
  // Calibration cards: the card's file, its question and its messages on the
  // user-interface thread, the selector data beside the program.
  SetCardDiffusionFile(theApp().m_szAppDir + "/" + CErrorDiffusion::PARAMETER_FILE);
  SetCardPrompts({ChooseCardFile, [](const std::string& question) { return ShowPrintJobMessage(question, TRUE) == IDYES; },
                  [](const std::string& text) { ShowPrintJobMessage(text, FALSE); }});
  // The print-job view's Print: one job on the stack for the current printer;
  // a print that went to files says where they are.
  CPrintInterfaceView::SetPrintJobRunner([](const CPlacedImage* list, const JOBTESTBARBLOCK& block) {
    const JOBPRINTTESTBAR bar = JobReadTestBarBlock(block);
    // A crash while printing names the job (the active print-job document).
    const CDocument* doc = theApp().m_pActiveView ? theApp().m_pActiveView->GetDocument() : nullptr;
    CCrashNoteScope printing(CRASH_NOTE_PRINTING, doc ? COstrelApp::DocumentName(doc) : std::string("print job"));
    CPrintJob job;
    // The halftoning's selector data lies in the application's folder, as
    // the printers do.
    job.SetParameterFile(theApp().m_szAppDir + "/" + CErrorDiffusion::PARAMETER_FILE);
    job.Run(list, bar.dWidth, bar.nColor, bar.nPos, bar.dDis);
    const CPrinterDevice* device = job.GetPrinterDevice();
    if (device && !device->m_aJobFiles.empty())
      AfxMessageBox(PrintedFilesMessage(device->m_aJobFiles), MB_OK | MB_ICONINFORMATION);
  });
}
