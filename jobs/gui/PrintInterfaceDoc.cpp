#include "jobs/gui/PrintInterfaceDoc.h"

#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WinApp.h"
#include "workbench/DesignFileDialog.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>

namespace
{
constexpr int IDS_FILTER_PJF = 62163; // "Pjf Files (*.pjf)"
constexpr int IDS_FILTER_PTF = 62164; // "Ptf Files (*.ptf)"
} // namespace

std::pair<std::string, std::string> JobFileFilter(BOOL bTemplate)
{
  return bTemplate ? std::make_pair(LoadString(IDS_FILTER_PTF), std::string("*.ptf"))
                   : std::make_pair(LoadString(IDS_FILTER_PJF), std::string("*.pjf"));
}

CPrintInterfaceView* CPrintInterfaceDoc::GetJobView() const
{
  for (CView* v : GetViews())
    if (auto* view = dynamic_cast<CPrintInterfaceView*>(v))
      return view;
  return nullptr;
}

BOOL CPrintInterfaceDoc::OnNewDocument()
{
  if (!COstrelDoc::OnNewDocument())
    return FALSE;
  if (CPrintInterfaceView* view = GetJobView())
  {
    CJobLayout& layout = view->m_layout;
    layout.SetHost(this);
    layout.ApplySettings(ReadJobSettings());
    if (CTiledImage* canvas = GetActiveLayer())
      layout.SetCanvas(canvas->m_nDpi, canvas->m_nHeight);
  }
  return TRUE;
}

void CPrintInterfaceDoc::UpdateScrollSizes()
{
  if (CPrintInterfaceView* view = GetJobView())
    view->UpdateScrollSizes();
}

void CPrintInterfaceDoc::InvalidateLayout()
{
  if (CPrintInterfaceView* view = GetJobView())
  {
    view->Invalidate();
    view->NoteLayoutChanged();
  }
}

void CPrintInterfaceDoc::UpdatePositionBar()
{
  if (CPrintInterfaceView* view = GetJobView())
    view->UpdatePositionBar();
}

void CPrintInterfaceDoc::AddToRecentJobList(const std::string& path)
{
  Workbench().RememberRecentFile(path);
}

void CPrintInterfaceDoc::ReportFailure(std::exception_ptr failure)
{
  ShowFailure(failure);
}

BOOL CPrintInterfaceDoc::SaveModified()
{
  CPrintInterfaceView* view = GetJobView();
  if (!view || !view->m_layout.m_bModified)
    return TRUE;
  const bool isTemplate = view->m_layout.m_bTemplate != FALSE;

  std::string question = LoadString(isTemplate ? IDS_ASK_SAVE_TEMPLATE : IDS_ASK_SAVE_JOB);
  if (std::size_t at = question.find("%s"); at != std::string::npos)
    question.replace(at, 2, GetTitle());
  switch (AfxMessageBox(question, MB_YESNOCANCEL))
  {
  case IDCANCEL: return FALSE;
  case IDNO: return TRUE;
  default: break;
  }
  return SaveJob(FALSE);
}

BOOL CPrintInterfaceDoc::SaveJob(BOOL bAskName)
{
  CPrintInterfaceView* view = GetJobView();
  if (!view)
    return FALSE;
  CJobLayout& layout = view->m_layout;
  const bool isTemplate = layout.m_bTemplate != FALSE;
  const char* extension = isTemplate ? ".ptf" : ".pjf";
  std::string path = GetTitle();
  // A title is a place to write only once the job came from or went to a
  // file: a new job's title ("Job1", or an image's name) is a bare name that
  // would land in whatever folder the program runs in.
  if (bAskName || !std::filesystem::path(path).is_absolute() || !path.ends_with(extension))
  {
    DESIGNFILEDIALOG request;
    request.bOpen = FALSE;
    request.strFileName = GetTitle();
    request.aFilters = {JobFileFilter(isTemplate)};
    path = RunFileDialog(request, nullptr);
    if (path.empty())
      return FALSE;
    if (!path.ends_with(extension))
      path += extension;
  }
  // A job that could not be written stays changed under its old title.
  if (!RunCommand([&] { layout.WriteJobFile(path); }))
    return FALSE;
  layout.m_bModified = FALSE;
  SetTitle(path);
  return TRUE;
}

CPrintInterfaceDoc* NewPrintJobDocument(CProgramState& app, double mediaWidthCm)
{
  Workbench().ShowJobBars();
  int screenWidth = 1024;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    screenWidth = screen->availableGeometry().width();
  const CANVASGEOMETRY canvas = ComputeCanvasGeometry(screenWidth, mediaWidthCm);
  app.m_nNewResolution = canvas.nDpi;
  app.m_nNewBits = 24;
  app.m_nNewWidth = canvas.nWidth;
  app.m_nNewHeight = canvas.nHeight;
  app.m_pNewImageSource = nullptr;
  app.m_pNewDocument = nullptr;
  CWinApp* program = AfxGetApp();
  CDocTemplate* jobs = program ? program->GetDocTemplate(1) : nullptr;
  auto* doc = jobs ? dynamic_cast<CPrintInterfaceDoc*>(jobs->OpenDocumentFile(nullptr)) : nullptr;
  if ((app.m_nUnits & 0xF) == 0)
    app.m_nUnits |= 2;
  app.m_bShowRuler = TRUE;
  return doc;
}

void OnOpenPrintJob(CProgramState& app, BOOL bTemplate)
{
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.aFilters = {JobFileFilter(bTemplate)};
  const std::string path = RunFileDialog(request, nullptr);
  if (path.empty() || !OpenPrintJobFile(app, path, bTemplate) || !bTemplate)
    return;
  if (auto* view = dynamic_cast<CPrintInterfaceView*>(app.m_pActiveView))
  {
    view->m_bTemplate = TRUE;
    view->m_bPrintMarks = FALSE;
  }
}

BOOL OpenPrintJobFile(CProgramState& app, const std::string& path, BOOL bTemplate)
{
  // A job that does not open leaves the recent list, as a design that does
  // not open does: the list offers only what opened.
  auto forget = [&] {
    if (!bTemplate)
      Workbench().ForgetRecentFile(path);
    return FALSE;
  };
  JOBFILEHEADER header;
  try
  {
    header = ReadJobFileHeader(path);
  }
  catch (const CFileException&)
  {
    AfxMessageBox("Open File Fail!", MB_OK);
    return forget();
  }
  catch (int id)
  {
    ShowErrorMessage(id);
    return forget();
  }
  if (!bTemplate)
    Workbench().RememberRecentFile(path);
  CPrintInterfaceDoc* doc = NewPrintJobDocument(app, header.dMediaWidth);
  CPrintInterfaceView* view = doc ? doc->GetJobView() : nullptr;
  if (!view)
    return FALSE;
  view->m_bTemplate = bTemplate;
  doc->SetTitle(path);
  // All or nothing: a job that cannot be read whole leaves no document.
  if (!RunCommand([&] { view->m_layout.ReadJobFile(path, bTemplate); }))
  {
    doc->OnCloseDocument();
    return forget();
  }
  if (bTemplate)
    view->m_bPrintMarks = FALSE;
  else
  {
    // The marks and colour bars the job was saved with are made again; the
    // history starts after them.
    RunCommand([&] { view->m_layout.MakePendingMarks(); });
    view->m_layout.m_undo.Clear();
    view->m_layout.m_bModified = FALSE;
  }
  return TRUE;
}
