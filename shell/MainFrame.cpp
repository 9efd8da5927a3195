#include "shell/MainFrame.h"

#include "imaging/TiledImage.h"
#include "jobs/gui/PositionBar.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "shell/OstrelApp.h"
#include "shell/PaletteDlg.h"
#include "shell/PenWidthDlg.h"
#include "shell/SmallDialogs.h"
#include "workbench/DesignFileDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

constexpr UINT ID_INDICATOR_INFO = 130;  // coordinate and colour readout
constexpr UINT ID_INDICATOR_CLOCK = 116;
constexpr UINT kClockTimer = 4096;
// String-table ids of texts the frame shows.
constexpr int IDS_BUILD_STAMP = 62175; // "Build - "
constexpr int IDS_CLOCK_AM = 62176;    // "AM "
constexpr int IDS_CLOCK_PM = 62177;    // "PM "
// The names of the bars, which the menu of a right click on a bar lists.
constexpr int IDS_BAR_TOOL_PALETTE = 62180;
constexpr int IDS_BAR_STANDARD = 62181;
constexpr int IDS_BAR_SYSTEM = 62182;
constexpr int IDS_BAR_PALETTE = 62183;
constexpr int IDS_BAR_BLOCK_INFO = 62184;
constexpr UINT kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_FIXED;

} // namespace

// File > Open: the dialog, then the chosen file opens as a document and the
// filter in use is remembered.
void CMainFrame::OnFileOpen()
{
  DESIGNFILEDIALOG request = MakeOpenDesignRequest();
  request.nFilterIndex =
    static_cast<int>(GetProfileInt("MyFileDialog", "FileOpen", request.nFilterIndex));
  std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  WriteProfileInt("MyFileDialog", "FileOpen", request.nFilterIndex);
  if (CWinApp* app = AfxGetApp())
    app->OpenDocumentFile(path.c_str());
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
    frame->m_dlgNavigator.update();
}

CMainFrame::CMainFrame()
{
  // The working folder the program left last time, when it still exists.
  std::string path = GetProfileString("General", "CurPath", "");
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_directory(path, ec))
    std::filesystem::current_path(path, ec);
  OnUpdateCommandUI(ID_INDICATOR_CLOCK, [this](CCmdUI* ui) { OnUpdateClock(ui); });
  OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  RegisterToolCommands();
  RegisterToolPropertyCommands();
  RegisterMenuCommands();
}

CMainFrame::~CMainFrame()
{
  // An image operation's popup ends with the window it works for.
  ClosePopupDialog();
  if (auto* app = dynamic_cast<COstrelApp*>(AfxGetApp()))
  {
    delete app->m_pClipImage;
    delete app->m_pClipMask;
    app->m_pClipImage = app->m_pClipMask = nullptr;
    app->m_pPaletteDlg = nullptr;
  }
  // Linux has no drive numbers; the folder says it all.
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  WriteProfileInt("General", "CurDrive", 0);
  if (!ec)
    WriteProfileString("General", "CurPath", cwd.c_str());
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
  cs.style = WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | FWS_ADDTOTITLE;
  return CMDIFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate()
{
  if (CMDIFrameWnd::OnCreate() == -1)
    return -1;
  // The modeless panels; their contents come with their own classes.
  if (!m_dlgLayers.Create(132, this, "Layers") || !m_dlgAlign.Create(429, this, "Align and Interval") ||
      !m_dlgNavigator.Create(172, this, "Navigator") ||
      !m_dlgProtectColor.Create(146, this, "Select Protect Color"))
    return -1;
  if (CreatePaletteBar() == -1 || CreateToolBars() == -1)
    return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
    return -1;
  const UINT first[] = {ID_SEPARATOR, ID_INDICATOR_INFO};
  if (!m_wndStatusBar.SetIndicators(first, 2))
    return -1;
  // The position/size bar of the print-job workspace.
  if (!m_wndPositionBar.Create(this, new CPositionSizeBar, kBarStyle | CBRS_BORDER_BOTTOM, 405))
    return -1;

  // Their names label the check boxes of the bars' context menu.
  const std::pair<CControlBar*, int> names[] = {
    {&m_wndMainToolsBar, IDS_BAR_TOOL_PALETTE}, {&m_wndToolBar, IDS_BAR_STANDARD}, {&m_wndViewBar, IDS_BAR_SYSTEM},
    {&m_wndPaletteBar, IDS_BAR_PALETTE},        {&m_wndPositionBar, IDS_BAR_BLOCK_INFO}};
  for (const auto& [bar, name] : names)
    bar->SetWindowText(LoadString(name));

  m_wndPaletteBar.EnableDocking(CBRS_ALIGN_BOTTOM);
  m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP);
  m_wndViewBar.EnableDocking(CBRS_ALIGN_TOP);
  m_wndPositionBar.EnableDocking(CBRS_ALIGN_TOP);
  m_wndMainToolsBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndViewBar, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndPaletteBar, AFX_IDW_DOCKBAR_BOTTOM);
  DockControlBar(&m_wndPositionBar, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndMainToolsBar, AFX_IDW_DOCKBAR_LEFT);

  LoadBarState("General");

  const UINT all[] = {ID_SEPARATOR, ID_INDICATOR_INFO, ID_INDICATOR_CLOCK};
  if (!m_wndStatusBar.SetIndicators(all, 3))
    return -1;
  m_nClockPane = 2;
  // Only gives the program an idle pass every 10 seconds, in which the clock
  // pane brings itself up to date.
  m_wndStatusBar.SetTimer(kClockTimer, 10000);
  m_nInfoPane = m_wndStatusBar.CommandToIndex(ID_INDICATOR_INFO);

  if (AllocScreenBuffer() != 0)
    return -1;

  // The window manager draws the caption; the stamp goes on the menu bar,
  // at the place it would take in the caption.
  m_pBuildStamp =
    new QLabel(QString::fromStdString(LoadString(IDS_BUILD_STAMP) + FormatBuildDate(__DATE__)), menuBar());
  m_pBuildStamp->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pBuildStamp->adjustSize();
  menuBar()->installEventFilter(this);
  DrawBuildStamp();
  return 0;
}

int CMainFrame::CreatePaletteBar()
{
  if (!m_wndPaletteBar.Create(this, kBarStyle | CBRS_BORDER_BOTTOM | CBRS_ALIGN_BOTTOM, 228) ||
      !m_wndPaletteBar.LoadToolBar(228))
    return -1;
  // The palette panel (dialog 227) takes the place of the bar's one button,
  // at the size it says it needs.
  auto* panel = new CPaletteDlg;
  if (!panel->OnInitDialog())
  {
    delete panel;
    return -1;
  }
  panel->setFixedSize(panel->m_sizeNeeded.cx, panel->m_sizeNeeded.cy);
  m_wndPaletteBar.SetButtonControl(0, panel);
  panel->m_bPlaced = TRUE;
  theApp().m_pPaletteDlg = panel;
  return 0;
}

int CMainFrame::CreateToolBars()
{
  // The palette: one button per tool group, showing the group's current
  // member; the fly-out opens a group's members beside it.
  if (!m_wndMainToolsBar.Create(this, kBarStyle, 130))
    return -1;
  m_wndMainToolsBar.setOrientation(Qt::Vertical);
  if (!m_wndToolFlyout.Create(this, kBarStyle, 229))
    return -1;
  if (!m_wndToolBar.Create(this, kBarStyle, AFX_IDW_TOOLBAR) || !m_wndToolBar.LoadToolBar(128))
    return -1;
  if (!m_wndViewBar.Create(this, kBarStyle, 408) || !m_wndViewBar.LoadToolBar(408))
    return -1;

  // The zoom combo in place of button 20146.
  int index = m_wndViewBar.CommandToIndex(20146);
  if (index >= 0)
  {
    m_pZoomCombo = new QComboBox;
    m_pZoomCombo->setEditable(true);
    m_pZoomCombo->setFixedWidth(80);
    m_pZoomCombo->setObjectName(QStringLiteral("1595"));
    for (const char* item : {"1600%", "800%", "400%", "200%", "150%", "125%", "100%", "50%", "25%", "12.5%", "6.25%"})
      m_pZoomCombo->addItem(QString::fromLatin1(item));
    m_pZoomCombo->setCurrentIndex(m_pZoomCombo->findText(QStringLiteral("100%")));
    m_wndViewBar.SetButtonControl(index, m_pZoomCombo);
  }
  // The pen bar (dialog 108) in place of button 17.
  if (m_wndToolBar.GetCount() > 17)
  {
    m_pPenBar = new CPenWidthDlg(&m_wndToolBar);
    m_pPenBar->OnInitDialog();
    m_wndToolBar.SetButtonControl(17, m_pPenBar);
  }
  return 0;
}

void CMainFrame::HideJobBarsWithoutJobs()
{
  if (IsDestroyed())
    return;
  for (CMDIChildWnd* child : GetChildFrames())
    if (!child->IsDestroying() && dynamic_cast<CPrintInterfaceView*>(child->GetActiveView()))
      return;
  COstrelApp& app = theApp();
  if (!m_wndPositionBar.isHidden())
  {
    ShowControlBar(&m_wndPositionBar, FALSE);
    app.m_bRestorePositionBar = TRUE;
  }
  if (!m_wndViewBar.isHidden())
  {
    ShowControlBar(&m_wndViewBar, FALSE);
    app.m_bRestoreViewBar = TRUE;
  }
}

int CMainFrame::ScreenBufferSize(int width, int height)
{
  long long stride = ((static_cast<long long>(width) + 64) * 3 + 3) & ~3LL;
  long long size = (static_cast<long long>(height) + 64) * stride;
  return size > 2147483647LL ? 2147483647 : static_cast<int>(size);
}

int CMainFrame::AllocScreenBuffer()
{
  COstrelApp& app = theApp();
  QScreen* screen = QGuiApplication::primaryScreen();
  QSize s = screen ? screen->size() : QSize(1024, 768);
  int size = ScreenBufferSize(s.width(), s.height());
  if (app.m_nScreenBufSize >= size)
    return 0;
  try
  {
    app.AllocateScreenBuffer(size);
  }
  catch (const CMemoryException& e)
  {
    ShowMemoryError(&e);
    return 1;
  }
  catch (const std::bad_alloc&)
  {
    ShowMemoryError(nullptr);
    return 1;
  }
  catch (...)
  {
    ShowSystemError();
    return 1;
  }
  BITMAPINFOHEADER& h = app.m_bmiDisplay.bmiHeader;
  h.biSize = 40;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  h.biSizeImage = 0;
  double dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
  double dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
  h.biXPelsPerMeter = static_cast<LONG>(std::lround(dpiX * 1000 / 25.4));
  h.biYPelsPerMeter = static_cast<LONG>(std::lround(dpiY * 1000 / 25.4));
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  app.m_pbmihDisplay = &h;
  app.m_pbmiDisplay = reinterpret_cast<BITMAPINFO*>(&app.m_bmiDisplay);
  app.m_pDisplayColors = app.m_bmiDisplay.bmiColors;
  return 0;
}

std::string CMainFrame::FormatBuildDate(const char* date)
{
  std::istringstream in(date ? date : "");
  std::string month, day, year;
  in >> month >> day >> year; // runs of spaces count as one
  static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (char& c : month)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string mm = "00";
  for (int i = 0; i < 12; ++i)
    if (month == months[i])
    {
      const char digits[3] = {static_cast<char>('0' + (i + 1) / 10), static_cast<char>('0' + (i + 1) % 10), 0};
      mm = digits;
      break;
    }
  if (day.size() == 1)
    day.insert(day.begin(), '0');
  std::string out = year;
  out += '.';
  out += mm;
  out += '.';
  out += day;
  return out;
}

bool CMainFrame::BuildStampFits(int windowWidth, int captionHeight, int titleWidth, int stampWidth)
{
  return stampWidth < windowWidth - 4 * captionHeight - titleWidth - 6;
}

void CMainFrame::DrawBuildStamp()
{
  if (!m_pBuildStamp)
    return;
  QFontMetrics fm(m_pBuildStamp->font());
  int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  int stampWidth = m_pBuildStamp->width();
  bool fits = BuildStampFits(width(), caption, fm.horizontalAdvance(windowTitle()), stampWidth);
  // Right-aligned 3 caption heights from the right edge, clear of the menus
  // and of a maximised document's window buttons.
  QMenuBar* bar = menuBar();
  int right = bar->width() - 3 * caption;
  if (QWidget* corner = bar->cornerWidget(Qt::TopRightCorner); corner && corner->isVisible())
    right = std::min(right, corner->geometry().left() - 4);
  int menusRight = 0;
  for (QAction* a : bar->actions())
    menusRight = std::max(menusRight, bar->actionGeometry(a).right());
  m_pBuildStamp->move(right - stampWidth, (bar->height() - m_pBuildStamp->height()) / 2);
  m_pBuildStamp->setVisible(fits && right - stampWidth > menusRight + 8);
}

void CMainFrame::resizeEvent(QResizeEvent* e)
{
  CMDIFrameWnd::resizeEvent(e);
  DrawBuildStamp();
}

void CMainFrame::changeEvent(QEvent* e)
{
  CMDIFrameWnd::changeEvent(e);
  if (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::ActivationChange)
    DrawBuildStamp();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
  // The menus or a maximised document's buttons moved: place the stamp
  // again once the menu bar has settled.
  if (watched == menuBar() && !m_bStampPending &&
      (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest || e->type() == QEvent::ActionAdded ||
       e->type() == QEvent::ActionRemoved))
  {
    m_bStampPending = true;
    QTimer::singleShot(0, this, [this] {
      m_bStampPending = false;
      DrawBuildStamp();
    });
  }
  return CMDIFrameWnd::eventFilter(watched, e);
}

std::string CMainFrame::FormatClockText(const std::tm& t)
{
  char buf[32];
  std::strftime(buf, sizeof buf, "%I:%M  ", &t);
  return std::string(buf) + LoadString(t.tm_hour < 12 ? IDS_CLOCK_AM : IDS_CLOCK_PM);
}

void CMainFrame::OnUpdateClock(CCmdUI* pCmdUI)
{
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string text = FormatClockText(local);
  UINT id, style;
  int width;
  m_wndStatusBar.GetPaneInfo(m_nClockPane, id, style, width);
  QFontMetrics fm(m_wndStatusBar.font());
  m_wndStatusBar.SetPaneInfo(m_nClockPane, id, style, fm.horizontalAdvance(QString::fromStdString(text)));
  pCmdUI->SetText(text.c_str());
  pCmdUI->Enable(TRUE);
}

void CMainFrame::OnClose()
{
  // The current tool ends with the paint context, when that exists.
  SaveBarState("General");
  CMDIFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
  m_wndStatusBar.KillTimer(kClockTimer);
}
