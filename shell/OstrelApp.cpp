#include "shell/OstrelApp.h"

#include "shell/ProgramWorkbench.h"
#include "workbench/Workbench.h"

#include "color/ColorChart.h"
#include "color/ColorData.h"
#include "fileio/ImageFile.h"
#include "fileio/InkMix.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/Render.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "jobs/JobText.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/CrashNotes.h"
#include "platform/core/DebugSymbols.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "design/ChildFrame.h"
#include "shell/CrashReporter.h"
#include "shell/MainFrame.h"
#include "shell/MeterMessagesQt.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "shell/SmallDialogs.h"
#include "shell/StatusProgress.h"

#include <QApplication>
#include <QThread>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <filesystem>
#include <unistd.h>

std::atomic<LONG> g_bTick{0};

namespace {

COstrelApp* g_pTheApp = nullptr;

void ShowInkTableMessage(const char* text)
{
  // No owner window, the system's default caption.
  SystemMessageBox(text, "Error", MB_OK);
}

// The printer colour data's notices (inks it cannot pair). A box needs the
// user-interface thread; from any other thread the notice goes to stderr.
void ShowColorDataMessage(const char* text)
{
  if (QThread::currentThread() != QCoreApplication::instance()->thread())
  {
    std::fprintf(stderr, "%s\n", text);
    return;
  }
  SystemMessageBox(text, LoadString(AFX_IDS_APP_TITLE), MB_OK);
}

// Scans a double the way "%lf" does in the C locale, whatever the desktop's
// locale; false when nothing scans.
bool ScanDouble(const std::string& text, double* out)
{
  return ParseJobDouble(text, out);
}

} // namespace

COstrelApp& theApp()
{
  return *g_pTheApp;
}

COstrelApp* App()
{
  return dynamic_cast<COstrelApp*>(AfxGetApp());
}

NewJobSize ComputeNewJobSize(int screenWidth, int metricFlag, const std::string& mediaWidthText)
{
  NewJobSize s;
  double factor = metricFlag == 1 ? 0.1 : metricFlag == 2 ? 1.0 : 2.54;
  double width = 0;
  if (!ScanDouble(mediaWidthText, &width))
    width = 0;
  s.dMediaWidthCm = width * factor;
  // A media width of 0 (or one that did not scan) would divide by zero.
  if (!(s.dMediaWidthCm > 0) || !std::isfinite(s.dMediaWidthCm))
    s.dMediaWidthCm = 164.0;
  double res = std::floor(screenWidth * 17.78 / (s.dMediaWidthCm * 8.0) + 0.5);
  s.nResolution = res < 1 ? 1 : res > 100000 ? 100000 : static_cast<int>(res);
  auto round = [](double v) { return static_cast<int>(std::min(std::floor(v + 0.5), 2147483647.0)); };
  s.nWidth = round(s.nResolution * s.dMediaWidthCm / 2.54);
  s.nHeight = round(2 * s.nResolution * s.dMediaWidthCm / 2.54);
  return s;
}

std::string ProfilePathFor(const std::string& folder, const std::string& title)
{
  std::string dir = folder;
  if (!dir.empty() && dir.back() == '/')
    dir.pop_back();
  if (!dir.empty() && ::access(dir.c_str(), W_OK) == 0 && std::filesystem::is_directory(dir))
    return dir + "/" + title + ".ini";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path config = xdg && *xdg ? std::filesystem::path(xdg)
                                 : home && *home ? std::filesystem::path(home) / ".config"
                                                 : std::filesystem::path(GetTempFolder());
  config /= "Orvo";
  std::error_code ec;
  std::filesystem::create_directories(config, ec);
  return (config / (title + ".ini")).string();
}

COstrelApp::COstrelApp() : m_options()
{
  Construct();
}

COstrelApp::COstrelApp(Options options) : m_options(std::move(options))
{
  Construct();
}

void COstrelApp::Construct()
{
  g_pTheApp = this;
  SetAppState(this);
  SetWorkbench(&ProgramWorkbench());
  std::string dir = m_options.strAppDir.empty() ? GetProgramFolder() : m_options.strAppDir;
  if (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  m_szAppDir = dir;
  m_tickThread = std::thread([this] { TickThreadProc(); });

  OnCommand(57600, [this] { OnFileNew(); });
  OnCommand(20051, [this] { OnNewJob(); });
  OnCommand(20177, [this] { OnNewTemplate(); });
  OnCommand(20064, [this] { OnOpenJob(); });
  OnCommand(20178, [this] { OnOpenTemplate(); });
}

COstrelApp::~COstrelApp()
{
  // The main frame goes first, then the application's own exit steps.
  CloseAllDocuments(TRUE);
  delete m_pMainWnd;
  m_pMainWnd = nullptr;
  // The ink table goes with this object; another's stays installed.
  if (const CInkDefineTable* mixTable = SetInkMixTable(nullptr); mixTable != &m_inkTable)
    SetInkMixTable(mixTable);
  RemoveQtMeterMessages();
  if (m_pProgress)
  {
    SetProgressBackend(m_pOldProgress);
    m_pProgress.reset();
  }
  if (m_bRenderHandler)
    SetRenderErrorHandler(m_pOldRenderHandler);
  delete m_pClipImage;
  delete m_pClipMask;
  m_pClipImage = m_pClipMask = nullptr;
  m_nScreenBufSize = 0;
  if (m_bColorsLoaded)
  {
    WriteProfileInt("PenColor", "Fr", GetRValue(m_crForeColor));
    WriteProfileInt("PenColor", "Fg", GetGValue(m_crForeColor));
    WriteProfileInt("PenColor", "Fb", GetBValue(m_crForeColor));
    WriteProfileInt("PenColor", "Br", GetRValue(m_crBackColor));
    WriteProfileInt("PenColor", "Bg", GetGValue(m_crBackColor));
    WriteProfileInt("PenColor", "Bb", GetBValue(m_crBackColor));
    WriteProfileInt("PenColor", "BIndex", m_nBackIndex);
    WriteProfileInt("PenColor", "FIndex", m_nForeIndex);
  }
  m_instance.Close();
  // The tick thread is stopped and waited for: it must not outlive the
  // object whose flag it reads.
  {
    std::lock_guard<std::mutex> lock(m_tickMutex);
    m_bStopTick = TRUE;
  }
  m_tickWake.notify_all();
  if (m_tickThread.joinable())
    m_tickThread.join();
  SetAppState(nullptr);
  if (g_pTheApp == this)
  {
    g_pTheApp = nullptr;
    SetWorkbench(nullptr);
  }
}

void COstrelApp::TickThreadProc()
{
  std::unique_lock<std::mutex> lock(m_tickMutex);
  while (!m_bStopTick)
  {
    if (m_tickWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_bStopTick.load() != 0; }))
      break;
    g_bTick.exchange(1);
  }
}

BOOL COstrelApp::InitInstance()
{
  // One instance: the lock stands in for the named mutex "QuorvanRIP".
  Step("instance");
  const std::string caption = LoadString(128);
  switch (m_instance.Create(m_options.strInstanceName, m_options.strInstanceFolder))
  {
  case CSingleInstance::Failed:
    SystemMessageBox("Create mutex handle failed!", caption, MB_OK | MB_ICONINFORMATION);
    return FALSE;
  case CSingleInstance::AlreadyRunning:
    SystemMessageBox("Application has run!", caption, MB_OK);
    return FALSE;
  case CSingleInstance::Created:
    break;
  }
  // The user-interface thread keeps its priority: lowering it here and
  // raising it while printing could leave it raised; Linux schedules the
  // print workers fairly without it.

  // The ink definitions, from the program folder.
  Step("inks");
  CInkDefineTable::SetMessageHandler(ShowInkTableMessage);
  CColorData::SetMessageHandler(ShowColorDataMessage);
  if (!m_inkTable.Load(m_szAppDir + "/" + CInkDefineTable::FILE_NAME))
    return FALSE;
  // Ink images show in colour through the inks' Lab values of this table.
  SetInkMixTable(&m_inkTable);
  SetInkMixFunction(MixInkColorsToRgb);

  // The profile file, then the language it names.
  Step("profile");
  SetProfilePath(ProfilePathFor(m_szAppDir, LoadString(AFX_IDS_APP_TITLE)));
  SetStringLanguage(static_cast<int>(GetProfileInt("General", "Language", GetLocaleLanguage())));
  LoadToolkitTranslations(GetStringLanguage());
  SetMessageBoxTitle(LoadString(AFX_IDS_APP_TITLE));
  CCrashReporter::PrepareMessage();

  // The folder the program was started in (the main frame changes it), and
  // the program folder for the paint context, which finds the film mark
  // images there: the working folder of a start from a shell or a desktop
  // launcher need not be the program's.
  std::error_code ec;
  m_strStartDir = std::filesystem::current_path(ec).string();
  g_paintContext.m_strAppDir = m_szAppDir;
  // The film marks are TIFF files; the paint engine reads them through the
  // image-file reader it cannot link itself.
  SetTiffRasterReader([](const char* path, std::unique_ptr<BYTE[]>* bits, int* width, int* height) {
    std::unique_ptr<RGBQUAD[]> palette;
    int bitsPerPixel = 0, dpi = 0;
    CImageFile().ReadTiffRaster(path, bits, &palette, width, height, &bitsPerPixel, &dpi);
    return bitsPerPixel;
  });
  // The undo pool size and hidden-layer question chosen in Undo Setup.
  m_undo.LoadSettings();

  // The recent-file list.
  LoadStdProfileSettings(8);

  // The document templates: design first, print job second.
  Step("templates");
  AddDocTemplate(new CMultiDocTemplate(
    129, [] { return new COstrelDoc; }, [] { return new CChildFrame; }, [] { return new COstrelView; }));
  AddDocTemplate(new CMultiDocTemplate(
    406, [] { return new CPrintInterfaceDoc; }, [] { return new CChildFrame; },
    [] { return new CPrintInterfaceView; }));

  // The tile memory and its swap file.
  Step("tiles");
  try
  {
    g_tileMemory.Init();
  }
  catch (const CFileException& e)
  {
    ShowFileError(&e);
    return FALSE;
  }
  catch (const CMemoryException& e)
  {
    ShowMemoryError(&e);
    return FALSE;
  }

  // The main frame with its bars and panels.
  Step("frame");
  auto* frame = new CMainFrame;
  m_pMainWnd = frame;
  if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
  {
    delete frame;
    m_pMainWnd = nullptr;
    return FALSE;
  }
  m_pProgress = std::make_unique<CStatusProgressBackend>();
  m_pOldProgress = SetProgressBackend(m_pProgress.get());
  // Colour meter workers reach this thread through the event queue.
  InstallQtMeterMessages();
  // A layer that cannot be drawn (a damaged tile, no memory) says why in a
  // box, at most one per redraw.
  m_pOldRenderHandler = SetRenderErrorHandler(ReportRenderFailure);
  m_bRenderHandler = TRUE;

  // Colours.
  Step("colors");
  m_crForeColor = RGB(GetProfileInt("PenColor", "Fr", 0), GetProfileInt("PenColor", "Fg", 0),
                      GetProfileInt("PenColor", "Fb", 0));
  WriteProfileInt("SmudgrLayer", "TypeSel", 4);
  m_crBackColor = RGB(GetProfileInt("PenColor", "Br", 255), GetProfileInt("PenColor", "Bg", 255),
                      GetProfileInt("PenColor", "Bb", 255));
  m_nBackIndex = static_cast<int>(GetProfileInt("PenColor", "BIndex", 255));
  m_nForeIndex = static_cast<int>(GetProfileInt("PenColor", "FIndex", 0));
  m_bColorsLoaded = TRUE;

  // Show the frame; the print-job bars and the main tool bar wait for
  // their workspace.
  Step("show");
  if (m_options.bShowWindow)
    frame->ShowWindow(SW_SHOWMAXIMIZED);
  if (!frame->m_wndPositionBar.isHidden())
    frame->ShowControlBar(&frame->m_wndPositionBar, FALSE);
  if (!frame->m_wndViewBar.isHidden())
    frame->ShowControlBar(&frame->m_wndViewBar, FALSE);
  if (!frame->m_wndToolBar.isHidden())
    frame->ShowControlBar(&frame->m_wndToolBar, FALSE);
  m_bRestoreToolBar = TRUE;
  if (!frame->m_wndPaletteBar.isHidden())
  {
    frame->ShowControlBar(&frame->m_wndPaletteBar, FALSE);
    m_bRestorePaletteBar = TRUE;
  }

  // Rubber-band colour and the TIFF option.
  m_nRubberLine = static_cast<int>(GetProfileInt("RubberLine", "m_nRubberLine", 2)) & 7;
  m_nPlexoTiff = static_cast<int>(GetProfileInt("Option", "PlexoTiff", 0));

  // Exceptions that escape every handler.
  std::set_terminate(TerminateHandler);

  // Grid settings.
  Step("grid");
  LoadGridSettings();
  DeleteTempFiles();

  // The measurement unit.
  m_nUnits = (m_nUnits & ~0xF) | (static_cast<int>(GetProfileInt("PrintSetting", "Metric", 2)) & 0xF);

  // The file named on the command line, once the frame and its bars are up.
  if (!m_strCmdLineFile.empty())
  {
    Step("open");
    OpenDocumentFile(m_strCmdLineFile.c_str());
  }
  Step("ready");
  return TRUE;
}

std::string COstrelApp::DocumentName(const CDocument* doc)
{
  return doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName();
}

namespace {

void SetChangedCrashNote(CrashNote note, const std::string& value)
{
  static std::string last[CRASH_NOTE_COUNT];
  if (last[note] == value)
    return;
  last[note] = value;
  SetCrashNote(note, value);
}

} // namespace

void COstrelApp::UpdateCrashNotes()
{
  std::string documents;
  for (const auto& docTemplate : GetDocTemplates())
    for (const CDocument* doc : docTemplate->GetDocuments())
      documents += (documents.empty() ? "" : "; ") + DocumentName(doc);
  SetChangedCrashNote(CRASH_NOTE_DOCUMENTS, documents);
  const CDocument* active = m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
  SetChangedCrashNote(CRASH_NOTE_ACTIVE_DOCUMENT, active ? DocumentName(active) : std::string());
  std::string tool;
  if (const CPaintTool* current = g_paintContext.m_pTool)
  {
    tool = DemangledName(typeid(*current).name()) + " (command " + std::to_string(current->m_nCommandID) + ")";
  }
  SetChangedCrashNote(CRASH_NOTE_TOOL, tool);
}

BOOL COstrelApp::OnIdle(long lCount)
{
  // What a crash report tells of the program's state follows each burst of
  // work.
  if (lCount == 0)
    UpdateCrashNotes();
  return CWinApp::OnIdle(lCount);
}

void COstrelApp::HandleHairCross(QObject* target, QEvent* e)
{
  auto* view = dynamic_cast<COstrelView*>(m_pActiveView);
  if (!view || !target->isWidgetType())
    return;
  auto* me = static_cast<QMouseEvent*>(e);
  QWidget* v = view;
  QWidget* last = g_hwndLastMouse;
  QWidget* m = static_cast<QWidget*>(target);
  QPoint pt = me->globalPosition().toPoint();
  g_bHairCrossShown = TRUE;
  if (last != v && m == v)
    view->DrawHairCross(pt);
  else if (last == v && m != v)
    view->DrawHairCross(g_ptLastMouse);
  else if (last == v && m == v)
  {
    view->DrawHairCross(g_ptLastMouse);
    view->DrawHairCross(pt);
  }
  else
    g_bHairCrossShown = FALSE;
  g_ptLastMouse = pt;
  g_hwndLastMouse = m;
}

BOOL COstrelApp::PreTranslateMessage(QObject* target, QEvent* e)
{
  // While an image operation's popup is up, input elsewhere is refused.
  if (FilterPopupMessage(target, e))
    return TRUE;
  switch (e->type())
  {
  case QEvent::MouseMove:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
    if (m_bHairCross && m_pActiveView)
      HandleHairCross(target, e);
    break;
  case QEvent::KeyPress:
  {
    int key = static_cast<QKeyEvent*>(e)->key();
    if (m_bZoomTextEdited && (key == Qt::Key_Return || key == Qt::Key_Enter))
      if (auto* view = dynamic_cast<CPrintInterfaceView*>(m_pActiveView))
        view->ApplyZoomComboText();
    break;
  }
  default:
    break;
  }
  return CWinApp::PreTranslateMessage(target, e);
}

COstrelDoc* COstrelApp::NewImageDocument()
{
  if (!m_pNewImageSource)
  {
    if (m_nNewWidth < 1 || m_nNewHeight < 1)
    {
      AfxMessageBox(82);
      return nullptr;
    }
    if (m_nNewBits != 1 && m_nNewBits != 8 && m_nNewBits != 24)
    {
      AfxMessageBox(83);
      return nullptr;
    }
  }
  CDocTemplate* design = GetDocTemplate(0);
  if (!design)
  {
    // No document will take the source: it is still ours to free.
    delete m_pNewImageSource;
    m_pNewImageSource = nullptr;
    return nullptr;
  }
  m_pNewDocument = nullptr;
  design->OpenDocumentFile(nullptr);
  // A source no document took (its window could not be made) is still ours.
  delete m_pNewImageSource;
  m_pNewImageSource = nullptr;
  return m_pNewDocument;
}

void COstrelApp::OnFileNew()
{
  if (RunNewPictureDialog(*this, m_pMainWnd) != IDOK)
    return;
  m_pNewImageSource = nullptr;
  NewImageDocument();
}

void COstrelApp::OnNewJob()
{
  // The media width of the profile; the canvas follows from it and the screen.
  const NewJobSize size = ComputeNewJobSize(1024, static_cast<int>(GetProfileInt("PrintSetting", "MetricFlag", 2)),
                                            GetProfileString("PrintSetting", "MediaWidth", "164"));
  NewPrintJobDocument(*this, size.dMediaWidthCm);
}

void COstrelApp::OnNewTemplate()
{
  OnNewJob();
  if (auto* view = dynamic_cast<CPrintInterfaceView*>(m_pActiveView))
  {
    view->m_bTemplate = TRUE;
    view->m_bPrintMarks = FALSE;
  }
}

void COstrelApp::OnOpenJob()
{
  OnOpenPrintJob(*this, FALSE);
}

void COstrelApp::OnOpenTemplate()
{
  OnOpenPrintJob(*this, TRUE);
}

BOOL COstrelApp::OpenJobFile(const std::string& path, BOOL bTemplate)
{
  return OpenPrintJobFile(*this, path, bTemplate);
}

void COstrelApp::LoadGridSettings()
{
  std::string color = GetProfileString("ParameterGrid", "Color", "0");
  int c = 0;
  if (std::sscanf(color.c_str(), "%d", &c) == 1)
    m_grid.nColor = c;
  m_grid.nLineStyle = static_cast<int>(GetProfileInt("ParameterGrid", "LineStyle", 0));
  double d = 0;
  if (!ScanDouble(GetProfileString("ParameterGrid", "Distance", "1.0"), &d) || !(d > 0.0038))
  {
    d = 1.0;
    WriteProfileString("ParameterGrid", "Distance", "1.0");
  }
  m_grid.dDistance = d;
  m_grid.nUnit = static_cast<int>(GetProfileInt("ParameterGrid", "GridUnit", 0));
  m_grid.nSmall = static_cast<int>(GetProfileInt("ParameterGrid", "GridSmall", 1));
  if (m_grid.nSmall < 1)
    m_grid.nSmall = 1;
}

void COstrelApp::SwitchWorkspaceBars(BOOL bPrintJob)
{
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  if (!frame)
    return;
  struct Bar
  {
    QWidget* widget;
    BOOL* restore;
    bool printJob;
  } bars[] = {
    {&frame->m_wndToolBar, &m_bRestoreToolBar, false},      {&frame->m_wndPaletteBar, &m_bRestorePaletteBar, false},
    {&frame->m_dlgLayers, &m_bRestoreLayers, false},        {&frame->m_dlgNavigator, &m_bRestoreNavigator, false},
    {&frame->m_wndPositionBar, &m_bRestorePositionBar, true}, {&frame->m_wndViewBar, &m_bRestoreViewBar, true},
  };
  for (Bar& b : bars)
  {
    if (b.printJob != (bPrintJob != 0))
    {
      if (!b.widget->isHidden())
      {
        b.widget->hide();
        *b.restore = TRUE;
      }
    }
    else if (b.widget->isHidden() && *b.restore)
    {
      b.widget->show();
      *b.restore = FALSE;
    }
  }
}

void COstrelApp::AddToRecentJobList(const std::string& path)
{
  // Jobs share the recent-file list with the designs.
  if (!GetRecentFileList())
    LoadStdProfileSettings(8);
  GetRecentFileList()->Add(path);
}

void COstrelApp::RemoveFromRecentJobList(const std::string& path)
{
  if (!GetRecentFileList())
    LoadStdProfileSettings(8);
  GetRecentFileList()->Remove(path);
}

void TerminateHandler()
{
  AfxMessageBox(173, MB_OK | MB_ICONERROR);
  if (COstrelApp* app = g_pTheApp)
  {
    if (CMDIFrameWnd* frame = app->m_pMainWnd)
      while (CMDIChildWnd* child = frame->MDIGetActive())
      {
        CDocument* doc = child->GetActiveDocument();
        if (!doc)
          break;
        if (!doc->SaveModified())
          std::abort();
        doc->OnCloseDocument();
      }
    for (const auto& t : app->GetDocTemplates())
    {
      std::vector<CDocument*> docs = t->GetDocuments();
      for (CDocument* d : docs)
      {
        if (!d->SaveModified())
          std::abort();
        d->OnCloseDocument();
      }
    }
  }
  ::_exit(-1);
}
