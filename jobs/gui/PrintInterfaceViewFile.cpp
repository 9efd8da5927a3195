// CPrintInterfaceView: saving the job, importing images, Select All and the
// background template.
#include "jobs/gui/PrintInterfaceView.h"

#include "jobs/gui/PrintInterfaceDoc.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "workbench/DesignFileDialog.h"

namespace
{

constexpr UINT ID_SAVE_JOB = 20063;
constexpr UINT ID_SAVE_JOB_AS = 20092;
constexpr UINT ID_SAVE_TEMPLATE = 20179;
constexpr UINT ID_SAVE_TEMPLATE_AS = 20180;
constexpr UINT ID_LOAD_TEMPLATE = 20181;
constexpr UINT ID_IMPORT = 20054;
constexpr UINT ID_SELECT_ALL = 20120;

// The filter of the import dialog is remembered here between imports.
constexpr const char* kDialogSection = "MyFileDialog";
constexpr const char* kImportFilterKey = "LoadLayer";

DESIGNFILEDIALOG MakeImportRequest()
{
  DESIGNFILEDIALOG r;
  r.bOpen = TRUE;
  r.bMultiSelect = TRUE;
  r.strTitle = LoadString(IDS_IMPORT_FILE);
  // The names of the types in the program's language (string-table ids).
  const std::pair<int, const char*> filters[] = {
    {62150, "*.tif"}, {62151, "*.pcx"}, {62152, "*.jpg"}, {62153, "*.zus"}, {62154, "*.bmp"},
    {62155, "*.jpg;*.tif;*.zus;*.pcx;*.bmp"}, // "All Type"
  };
  for (const auto& [name, pattern] : filters)
    r.aFilters.emplace_back(LoadString(name), pattern);
  r.nFilterIndex = static_cast<int>(GetProfileInt(kDialogSection, kImportFilterKey, 1));
  return r;
}

} // namespace

bool CPrintInterfaceView::RegisterFileCommands()
{
  OnCommand(ID_SAVE_JOB, [this] { OnSaveJob(); });
  OnCommand(ID_SAVE_TEMPLATE, [this] { OnSaveJob(); });
  OnCommand(ID_SAVE_JOB_AS, [this] { OnSaveJobAs(); });
  OnCommand(ID_SAVE_TEMPLATE_AS, [this] { OnSaveJobAs(); });
  OnCommand(ID_IMPORT, [this] { OnImport(); });
  OnCommand(ID_SELECT_ALL, [this] { OnSelectAll(); });
  OnCommand(ID_LOAD_TEMPLATE, [this] { OnLoadTemplate(); });
  for (UINT id : {ID_SAVE_JOB, ID_SAVE_JOB_AS, ID_IMPORT, ID_SELECT_ALL})
    OnUpdateCommandUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
  for (UINT id : {ID_SAVE_TEMPLATE, ID_SAVE_TEMPLATE_AS})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { ui->Enable(m_layout.m_bTemplate); });
  // A template is not put behind another template (its canvas menu greys it too).
  OnUpdateCommandUI(ID_LOAD_TEMPLATE, [this](CCmdUI* ui) { ui->Enable(!m_layout.m_bTemplate); });
  return true;
}

void CPrintInterfaceView::OnSaveJob()
{
  if (CPrintInterfaceDoc* doc = GetJobDocument())
    doc->SaveJob(FALSE);
}

void CPrintInterfaceView::OnSaveJobAs()
{
  if (CPrintInterfaceDoc* doc = GetJobDocument())
    doc->SaveJob(TRUE);
}

void CPrintInterfaceView::OnImport()
{
  DESIGNFILEDIALOG request = MakeImportRequest();
  if (RunFileDialog(request, nullptr).empty() || request.aChosenPaths.empty())
    return;
  WriteProfileInt(kDialogSection, kImportFilterKey, request.nFilterIndex);
  // A file that fails is shown by the layout and the others still come in;
  // what is left to fail here is the undo entry itself.
  RunCommand([&] { m_layout.ImportFiles(request.aChosenPaths); });
  UpdateScrollSizes();
  ScrollToSelection();
  Invalidate(TRUE);
}

void CPrintInterfaceView::OnSelectAll()
{
  m_layout.OnSelectAll();
}

void CPrintInterfaceView::OnLoadTemplate()
{
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.aFilters = {JobFileFilter(TRUE)};
  const std::string path = RunFileDialog(request, nullptr);
  if (path.empty())
    return;
  // A damaged template leaves the old background; one that does not open
  // says so in the words of the job openers.
  RunCommand([&] {
    try
    {
      m_layout.LoadTemplate(path);
    }
    catch (const CFileException&)
    {
      AfxMessageBox("Open File Fail!", MB_OK);
    }
  });
  UpdateScrollSizes();
  Invalidate(TRUE);
}
