/*
 * Turns a request into a chosen path, either through the file dialog or through an installed hook
 * that answers in its place. RunFileDialog empties the request's path list, asks the hook if there
 * is one, and otherwise builds the dialog, runs it and writes the filter in use and the chosen
 * files back into the request. The hook is one variable for the whole program, so it affects each
 * later call until it is replaced.
 */
#include "workbench/DesignFileDialog.h"

#include "fileio/ImageFile.h"

#include "platform/core/StringTable.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WinApp.h"

namespace {

FileDialogHook g_fileDialogHook;

} // namespace

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
  FileDialogHook old = std::move(g_fileDialogHook);
  g_fileDialogHook = std::move(hook);
  return old;
}

std::unique_ptr<CMyFileDialog> CreateDesignFileDialog(const DESIGNFILEDIALOG& request, QWidget* parent)
{
  DWORD flags = OFN_HIDEREADONLY | (request.bOpen ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  if (request.bOpen && request.bMultiSelect)
    flags |= OFN_ALLOWMULTISELECT;
  auto dlg = std::make_unique<CMyFileDialog>(request.bOpen, nullptr, request.strFileName.c_str(), flags,
                                             request.aFilters, parent);
  dlg->setWindowTitle(QString::fromStdString(request.strTitle));
  if (!request.strInitialDir.empty())
    dlg->setDirectory(QString::fromStdString(request.strInitialDir));
  // ApplyFilterIndex takes no argument, so the index must be stored before the call.
  dlg->m_nFilterIndex = request.nFilterIndex;
  dlg->ApplyFilterIndex();
  return dlg;
}

std::string RunFileDialog(DESIGNFILEDIALOG& request, QWidget* parent)
{
  request.aChosenPaths.clear();
  if (g_fileDialogHook)
  {
    std::string path = g_fileDialogHook(request);
    // An empty path means Cancel, so paths the hook may have added are dropped.
    if (path.empty())
      request.aChosenPaths.clear();
    else if (request.aChosenPaths.empty())
      request.aChosenPaths.push_back(path);
    return path;
  }
  std::unique_ptr<CMyFileDialog> dlg = CreateDesignFileDialog(request, parent ? parent : AfxGetMainWnd());
  // After Cancel the request keeps its filter index and has no paths.
  if (dlg->DoModal() != IDOK)
    return std::string();
  request.nFilterIndex = dlg->m_nFilterIndex;
  for (const QString& file : dlg->selectedFiles())
    request.aChosenPaths.push_back(file.toStdString());
  return dlg->GetPathName();
}

FILEDIALOGFILTERS LayerImageFilters()
{
  return NamedFilters({
    {IDS_FILTER_ZUF, "*.zuf"},
    {IDS_FILTER_PCX, "*.pcx"},
    {IDS_FILTER_BMP, "*.bmp"},
    {IDS_FILTER_TIF, "*.tif"},
    {IDS_FILTER_PS, "*.ps"},
    {IDS_FILTER_EPS, "*.eps"},
    {IDS_FILTER_EPI, "*.epi"},
    {IDS_FILTER_PRN, "*.prn"},
  });
}

DESIGNFILEDIALOG MakeOpenDesignRequest()
{
  DESIGNFILEDIALOG r;
  r.bOpen = TRUE;
  r.aFilters = LayerImageFilters();
  const FILEDIALOGFILTERS more =
    NamedFilters({{IDS_FILTER_GROUP, "*.group"}, {IDS_FILTER_C08, "*.C08"}, {IDS_FILTER_ZUS, "*.zus"}});
  r.aFilters.insert(r.aFilters.end(), more.begin(), more.end());
  // Every extension a design opens from: the image files' table and the
  // group files, so that the list cannot fall behind what opens.
  std::string all;
  // Each pattern brings its own semicolon, so the group pattern added after the loop ends the list
  // without one.
  for (const IMAGEFILEEXTENSION& e : CImageFile::Extensions())
    if (CImageFile::CanLoad(e.nType))
      all += std::string("*") + e.pszExt + ";";
  all += "*.group";
  // This entry must stay last: filters count from 1, so the list's size, used below, selects it.
  r.aFilters.emplace_back(LoadString(IDS_FILTER_ALL_TYPES), all);
  // A first-time user sees every file the program opens.
  r.nFilterIndex = static_cast<int>(r.aFilters.size());
  return r;
}
