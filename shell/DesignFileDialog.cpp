/*
 * Asks the user for a design file name and opens the chosen design. A request carries the filters
 * and a one-based filter index into the dialog, and RunFileDialog writes the filter finally used
 * back into it. OnOpenDesignCommand keeps that index in the profile between calls. An installed
 * hook takes the place of the dialog, and an empty path means that nothing was chosen.
 */
#include "shell/DesignFileDialog.h"

#include "platform/core/Profile.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WinApp.h"
#include "shell/MainFrame.h"

#include <QFileDialog>

#include <algorithm>

namespace {

// While this is set, RunFileDialog shows no dialog and returns the hook's answer.
FileDialogHook g_fileDialogHook;

// The dialog's text of one filter: the description, with the patterns in
// parentheses where the description does not already end with them.
QString QtFilterText(const std::pair<std::string, std::string>& filter)
{
  QString text = QString::fromStdString(filter.first);
  if (!text.endsWith(QLatin1Char(')')))
  {
    QString patterns = QString::fromStdString(filter.second);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    text += QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return text;
}

// The extension a name gets when the user types none: that of a filter with
// one pattern ("*.tif" gives "tif"); none for a pattern list.
QString DefaultSuffix(const DESIGNFILEDIALOG& request, int index)
{
  if (index < 1 || index > static_cast<int>(request.aFilters.size()))
    return QString();
  const std::string& pattern = request.aFilters[static_cast<std::size_t>(index - 1)].second;
  if (pattern.find(';') != std::string::npos || pattern.rfind("*.", 0) != 0)
    return QString();
  return QString::fromStdString(pattern.substr(2));
}

// Brings a remembered index into range: with 12 filters, 0 becomes 1 and 15 becomes 12. Without
// filters the result is 0, which selects nothing.
int ClampFilterIndex(const DESIGNFILEDIALOG& request, int index)
{
  int n = static_cast<int>(request.aFilters.size());
  return n == 0 ? 0 : std::clamp(index, 1, n);
}

} // namespace

// Hands back the previous hook, so a caller can restore it afterwards.
FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
  FileDialogHook old = std::move(g_fileDialogHook);
  g_fileDialogHook = std::move(hook);
  return old;
}

std::unique_ptr<QFileDialog> CreateDesignFileDialog(const DESIGNFILEDIALOG& request, QWidget* parent)
{
  auto dlg = std::make_unique<QFileDialog>(parent, QString::fromStdString(request.strTitle),
                                           QString::fromStdString(request.strInitialDir));
  // The toolkit's own dialog: the same on every desktop, in the program's
  // language, and usable without a desktop portal.
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  dlg->setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg->setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Kept in the order of the request's filters, because positions in this list are turned back
  // into filter indexes.
  QStringList filters;
  for (const auto& f : request.aFilters)
    filters << QtFilterText(f);
  dlg->setNameFilters(filters);
  int index = ClampFilterIndex(request, request.nFilterIndex);
  if (index > 0)
    dlg->selectNameFilter(filters[index - 1]);
  if (!request.bOpen)
  {
    // Set directly for the preselected filter, since the connection below only follows later
    // choices.
    dlg->setDefaultSuffix(DefaultSuffix(request, index));
    QFileDialog* self = dlg.get();
    // The request and the list are captured by copy, as the dialog may outlive the caller's
    // request. A filter text not in the list gives -1 + 1 = 0, and so no extension.
    QObject::connect(self, &QFileDialog::filterSelected, self, [self, request, filters](const QString& filter) {
      self->setDefaultSuffix(DefaultSuffix(request, static_cast<int>(filters.indexOf(filter)) + 1));
    });
  }
  if (!request.strFileName.empty())
    dlg->selectFile(QString::fromStdString(request.strFileName));
  return dlg;
}

std::string RunFileDialog(DESIGNFILEDIALOG& request, QWidget* parent)
{
  if (g_fileDialogHook)
    return g_fileDialogHook(request);
  // Without a parent the dialog belongs to the main window.
  std::unique_ptr<QFileDialog> dlg = CreateDesignFileDialog(request, parent ? parent : AfxGetMainWnd());
  if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty())
    return std::string();
  QStringList filters = dlg->nameFilters();
  // The filter is found again by its text; if it isn't found, the request keeps its index.
  int used = static_cast<int>(filters.indexOf(dlg->selectedNameFilter()));
  if (used >= 0)
    request.nFilterIndex = used + 1;
  return dlg->selectedFiles().front().toStdString();
}

// The filter order is part of the stored setting: the profile holds a position, so moving or
// inserting an entry changes what a remembered index selects.
DESIGNFILEDIALOG MakeOpenDesignRequest()
{
  DESIGNFILEDIALOG r;
  r.bOpen = TRUE;
  r.aFilters = {
    {"Zuf Files(*.zuf)", "*.zuf"},     {"PCX Files (*.pcx)", "*.pcx"},
    {"BMP Files (*.bmp)", "*.bmp"},    {"TIFF Files (*.tif)", "*.tif"},
    {"PS Files (*.ps)", "*.ps"},       {"EPS Files (*.eps)", "*.eps"},
    {"EPI Files (*.epi)", "*.epi"},    {"PRN Files (*.prn)", "*.prn"},
    {"Group Files (*.group)", "*.group"}, {"C08 Files (*.C08)", "*.C08"},
    {"ZUS Files (*.zus)", "*.zus"},
  };
  // Joins the patterns with semicolons, "*.zuf;*.pcx;...", before the combined filter itself is
  // added, so it doesn't contain itself.
  std::string all;
  for (const auto& f : r.aFilters)
    all += (all.empty() ? "" : ";") + f.second;
  r.aFilters.emplace_back("All Type", all);
  // A first-time user sees every file the program opens.
  r.nFilterIndex = static_cast<int>(r.aFilters.size());
  return r;
}

void OnOpenDesignCommand(QWidget* parent)
{
  DESIGNFILEDIALOG request = MakeOpenDesignRequest();
  // The combined filter is the default when nothing is stored; a stored index out of range is
  // clamped when the dialog is created.
  request.nFilterIndex =
    static_cast<int>(GetProfileInt("MyFileDialog", "FileOpen", request.nFilterIndex));
  std::string path = RunFileDialog(request, parent);
  // Leaving before the write means that a cancelled dialog doesn't change the remembered filter.
  if (path.empty())
    return;
  WriteProfileInt("MyFileDialog", "FileOpen", request.nFilterIndex);
  if (CWinApp* app = AfxGetApp())
    app->OpenDocumentFile(path.c_str());
  // The cast gives null when there is no main window or it is of another class, and the navigator
  // is then left alone.
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
    frame->m_dlgNavigator.update();
}
