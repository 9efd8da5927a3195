/*
 * Implements the main window and its MDI child windows on top of Qt's QMainWindow and
 * QMdiSubWindow, with command routing, menus, captions and control bars. Commands from menus and
 * keys go to the active child first, then to the main frame and then to the application. The main
 * frame remembers the last active child and view, and OnChildActivated compares against them to
 * send activation notices and switch menus. Closing is decided by the OnClose methods, not by Qt:
 * close events are refused and the frames destroy themselves through DestroyWindow. Menus are
 * built once per resource id and refreshed each time they open.
 */
#include "platform/gui/Frame.h"

#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ActionCmdUI.h"
#include "platform/gui/ControlBars.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/Splitter.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// First id of the window list commands: the child at index i of GetChildFrames has this id plus i.
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;
// Marks the menu actions made by FillRecentFiles, so that a refill can remove them and lookups can
// pass over them.
const char kMruProperty[] = "orvo_mru";

// Searches at every depth, so views inside splitter panes are found too.
std::vector<CView*> ViewsOf(const QWidget* frame)
{
  std::vector<CView*> views;
  for (QWidget* w : frame->findChildren<QWidget*>())
    if (auto* v = dynamic_cast<CView*>(w))
      views.push_back(v);
  return views;
}

// Widgets of these classes have no meta-object of their own: look them up
// with dynamic_cast, never with findChild.
CSplitterWnd* FindSplitter(const QWidget* frame)
{
  for (QWidget* w : frame->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<CSplitterWnd*>(w))
      return s;
  return nullptr;
}

} // namespace

// ---------------------------------------------------------------- CFrameWnd

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
  CView* old = m_pActiveView;
  if (old == pViewNew)
    return;
  // Stored before the notices go out, so a handler that asks for the active view already gets the
  // new one.
  m_pActiveView = pViewNew;
  if (bNotify)
  {
    if (old)
      old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew)
      pViewNew->OnActivateView(TRUE, pViewNew, old);
  }
}

CDocument* CFrameWnd::GetActiveDocument() const
{
  CView* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

// ------------------------------------------------------------- CMDIChildWnd

CMDIChildWnd::CMDIChildWnd() : QMdiSubWindow(nullptr), CFrameWnd(this)
{
  // Closing must not delete the window behind the program's back; DestroyWindow schedules the
  // deletion itself.
  setAttribute(Qt::WA_DeleteOnClose, false);
  OnCommand(ID_NEXT_PANE, [this] {
    std::vector<CView*> views = ViewsOf(this);
    auto it = std::find(views.begin(), views.end(), GetActiveView());
    if (views.size() > 1 && it != views.end())
    {
      // Wraps at the end: with three views and the last one active, (2 + 1) % 3 gives 0.
      CView* next = views[(it - views.begin() + 1) % views.size()];
      SetActiveView(next);
      next->setFocus();
    }
  });
  OnCommand(ID_WINDOW_SPLIT, [this] {
    if (CSplitterWnd* splitter = FindSplitter(this))
      splitter->ToggleSplit();
  });
  OnUpdateCommandUI(ID_WINDOW_SPLIT, [this](CCmdUI* ui) { ui->Enable(FindSplitter(this) != nullptr); });
  OnCommand(ID_PREV_PANE, [this] {
    std::vector<CView*> views = ViewsOf(this);
    auto it = std::find(views.begin(), views.end(), GetActiveView());
    if (views.size() > 1 && it != views.end())
    {
      // The size is added before subtracting 1 so that the first view wraps to the last: with
      // three views, (0 + 3 - 1) % 3 gives 2.
      CView* prev = views[(it - views.begin() + views.size() - 1) % views.size()];
      SetActiveView(prev);
      prev->setFocus();
    }
  });
}

// Does its work for a child that is deleted without DestroyWindow, as the main frame's destructor
// does. After DestroyWindow the flag is set, and neither the views nor the main frame are told
// twice.
CMDIChildWnd::~CMDIChildWnd()
{
  if (!m_bDestroying)
  {
    m_bDestroying = true;
    for (CView* v : ViewsOf(this))
      if (CDocument* d = v->GetDocument())
        d->RemoveView(v);
    if (m_pMDIFrame)
      m_pMDIFrame->OnChildDestroyed(this);
  }
}

// The active view gets the command first, and the frame's own handlers run if the view does not
// take it.
BOOL CMDIChildWnd::OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI)
{
  if (CView* v = GetActiveView(); v && v->OnCmdMsg(nID, code, pCmdUI))
    return TRUE;
  return OnOwnCmdMsg(nID, code, pCmdUI);
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT&)
{
  return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT, CMDIFrameWnd* pParent, CCreateContext* pContext)
{
  if (!pParent || !pContext)
    return FALSE;
  // Set before anything can fail further down, so that DestroyWindow can take a half-built frame
  // out of the MDI area again.
  m_pMDIFrame = pParent;
  m_pTemplate = pContext->m_pNewDocTemplate;
  CREATESTRUCT cs;
  cs.style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
  if (!PreCreateWindow(cs))
    return FALSE;
  // Kept after PreCreateWindow, which may have changed it. The title code and ActivateFrame read
  // this copy.
  m_dwStyle = cs.style;
  setWindowIcon(MakeFrameIcon(m_pTemplate ? m_pTemplate->GetResourceID() : 0));
  pParent->GetMDIArea()->addSubWindow(this);
  // A window shown normal gets three quarters of the area, as a new
  // document window does by default.
  QSize area = pParent->GetMDIArea()->viewport()->size();
  // An area of 1000 x 600 gives 750 x 450; one of 480 x 320 gives the minimum, 400 x 300. A size
  // set by PreCreateWindow wins, each dimension on its own.
  resize(cs.cx > 0 ? cs.cx : std::max(400, area.width() * 3 / 4), cs.cy > 0 ? cs.cy : std::max(300, area.height() * 3 / 4));
  return OnCreateClient(pContext);
}

// The view belongs to its parent widget, while the document just lists it. Returns nullptr when
// the context carries no view factory or the factory makes nothing.
CView* CMDIChildWnd::CreateView(CCreateContext* pContext, QWidget* parent, UINT nID)
{
  if (!pContext || !pContext->m_pNewViewClass)
    return nullptr;
  CView* view = pContext->m_pNewViewClass();
  if (!view)
    return nullptr;
  view->setParent(parent);
  view->SetDlgCtrlID(nID);
  if (pContext->m_pCurrentDoc)
    pContext->m_pCurrentDoc->AddView(view);
  return view;
}

BOOL CMDIChildWnd::OnCreateClient(CCreateContext* pContext)
{
  CView* view = CreateView(pContext, this, AFX_IDW_PANE_FIRST);
  if (!view)
    return FALSE;
  setWidget(view);
  return TRUE;
}

std::string CMDIChildWnd::GetCaption() const
{
  return windowTitle().toStdString();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
  // The main frame is refreshed even when this child's style keeps its own caption fixed.
  if (m_pMDIFrame)
    m_pMDIFrame->OnUpdateFrameTitle(bAddToTitle);
  if (!(m_dwStyle & FWS_ADDTOTITLE))
    return;
  CDocument* doc = GetActiveDocument();
  if (!bAddToTitle || !doc)
    return;
  std::string text = doc->GetTitle();
  if (m_nWindow > 0)
  {
    // Title "Part" in window 2 becomes "Part-2"; m_nWindow is 0 for a document's single frame,
    // which gets no suffix.
    text += '-';
    text += std::to_string(m_nWindow);
  }
  SetWindowText(text);
  // Needed again after the new caption is set, because a maximised child's caption is part of the
  // main frame's.
  if (m_pMDIFrame)
    m_pMDIFrame->OnUpdateFrameTitle(bAddToTitle);
}

// 0 hides the frame, -1 shows it maximised or normal according to its style, and other values go
// to ShowWindow as they are. The frame is shown before it is activated, and the focus goes to its
// view last.
void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
  if (nCmdShow == 0)
  {
    hide();
    return;
  }
  if (nCmdShow == -1)
    nCmdShow = m_dwStyle & WS_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_SHOW;
  ShowWindow(nCmdShow);
  if (m_pMDIFrame)
    m_pMDIFrame->MDIActivate(this);
  if (CView* v = GetActiveView())
    v->setFocus(Qt::OtherFocusReason);
}

void CMDIChildWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
  CView* old = m_pActiveView;
  if (old == pViewNew)
    return;
  m_pActiveView = pViewNew;
  // Views of a frame that is not the active one hear about it when the frame
  // becomes active.
  bool active = m_pMDIFrame && m_pMDIFrame->MDIGetActive() == this;
  // OnChildActivated compares the new view with the last one it knew and sends both activation
  // notices itself, so none are sent here.
  if (bNotify && active)
    m_pMDIFrame->OnChildActivated(this);
}

void CMDIChildWnd::DestroyWindow()
{
  if (m_bDestroying)
    return;
  // Set first, because the steps below can lead back here or to the close event.
  m_bDestroying = true;
  // Comes before the views are detached, so the active view still has its document when it hears
  // that it is deactivated.
  if (m_pMDIFrame)
    m_pMDIFrame->OnChildDestroyed(this);
  for (CView* v : ViewsOf(this))
    if (CDocument* d = v->GetDocument())
      d->RemoveView(v);
  // The loop above may have deleted the document, and the frame must no longer lead anyone to it
  // through a view.
  m_pActiveView = nullptr;
  QMdiArea* area = m_pMDIFrame ? m_pMDIFrame->GetMDIArea() : nullptr;
  // The active window's place goes to the one active before it, maximised
  // when this one was.
  QMdiSubWindow* next = nullptr;
  if (area && area->currentSubWindow() == this)
  {
    QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The history runs from the oldest activation to the newest, so walking it backwards finds the
    // visible window used most recently before this one.
    for (auto it = history.rbegin(); it != history.rend() && !next; ++it)
      if (*it != this && !(*it)->isHidden())
        next = *it;
  }
  // Read before the window is hidden and taken out of the area, while its state still holds.
  const bool wasMaximized = isMaximized();
  hide();
  if (area)
  {
    area->removeSubWindow(this);
    if (next)
    {
      if (wasMaximized && !next->isMinimized())
        next->showMaximized();
      area->setActiveSubWindow(next);
    }
  }
  // Deletion waits for the event loop, because this call may come from one of the window's own
  // event handlers. After removeSubWindow the area no longer owns the window.
  deleteLater();
}

// CanCloseFrame may ask to save, and a refusal leaves everything open. If no other frame shows the
// document, the document is closed and destroys this frame on the way; otherwise just this frame
// goes.
void CMDIChildWnd::OnClose()
{
  CDocument* doc = GetActiveDocument();
  if (!doc)
  {
    DestroyWindow();
    return;
  }
  if (!doc->CanCloseFrame(this))
    return;
  bool last = true;
  for (CView* v : doc->GetViews())
    if (v->GetParentFrame() != this)
      last = false;
  if (last)
    doc->OnCloseDocument();
  else
    DestroyWindow();
}

void CMDIChildWnd::closeEvent(QCloseEvent* e)
{
  // Refused in every case, so that Qt does not close the window itself; OnClose destroys it if the
  // user agrees.
  e->ignore();
  if (!m_bDestroying)
    OnClose();
}

void CMDIChildWnd::changeEvent(QEvent* e)
{
  QMdiSubWindow::changeEvent(e);
  // Maximising or restoring changes the form of the main frame's caption, so it is written again
  // after Qt has handled the event.
  if (e->type() == QEvent::WindowStateChange && m_pMDIFrame && !m_bDestroying && m_pMDIFrame->MDIGetActive() == this)
    m_pMDIFrame->OnUpdateFrameTitle(TRUE);
}

// ------------------------------------------------------------- CMDIFrameWnd

CMDIFrameWnd::CMDIFrameWnd() : QMainWindow(nullptr), CFrameWnd(this)
{
  OnCommand(ID_VIEW_STATUS_BAR, [this] {
    // A hidden bar is shown and a shown one hidden. isHidden tells the bar's own setting, whereas
    // isVisible would also be false while the main window is not shown.
    if (CStatusBar* bar = GetMessageBar())
      ShowControlBar(bar, bar->isHidden());
  });
  OnUpdateCommandUI(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) {
    CStatusBar* bar = GetMessageBar();
    ui->Enable(bar != nullptr);
    ui->SetCheck(bar && !bar->isHidden());
  });
  OnCommand(ID_VIEW_TOOLBAR, [this] {
    if (CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR))
      ShowControlBar(bar, bar->GetSafeHwnd()->isHidden());
  });
  OnUpdateCommandUI(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) {
    CControlBar* bar = GetControlBar(AFX_IDW_TOOLBAR);
    ui->Enable(bar != nullptr);
    ui->SetCheck(bar && !bar->GetSafeHwnd()->isHidden());
  });
  OnCommand(ID_WINDOW_CASCADE, [this] { MDICascade(); });
  OnCommand(ID_WINDOW_TILE_HORZ, [this] { m_pMdiArea->tileSubWindows(); });
  OnCommand(ID_WINDOW_TILE_VERT, [this] { m_pMdiArea->tileSubWindows(); });
  OnCommand(ID_WINDOW_ARRANGE, [this] { m_pMdiArea->tileSubWindows(); });
  OnCommand(ID_WINDOW_NEW, [this] {
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    if (!doc || !doc->GetDocTemplate())
      return;
    // The new frame shares the document with the active one. InitialUpdateFrame then renumbers
    // them, so that with two frames the captions end in "-1" and "-2".
    if (CMDIChildWnd* frame = doc->GetDocTemplate()->CreateNewFrame(doc, active))
      doc->GetDocTemplate()->InitialUpdateFrame(frame, doc);
  });
  OnCommandRange(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + 255, [this](UINT id) {
    std::vector<CMDIChildWnd*> children = GetChildFrames();
    // Id 0xFF02 gives index 2, the third child. An index past the list, as from a menu older than
    // the last close, does nothing.
    size_t i = id - AFX_IDM_FIRST_MDICHILD;
    if (i < children.size())
      MDIActivate(children[i]);
  });
}

CMDIFrameWnd::~CMDIFrameWnd()
{
  // Child frames go first: their views detach from their documents.
  if (m_pMdiArea)
    for (CMDIChildWnd* c : GetChildFrames())
      delete c;
  for (CControlBar* b : m_bars)
    b->DetachFrame();
  m_bars.clear();
}

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT&)
{
  return TRUE;
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle)
{
  m_nIDResource = nIDResource;
  CREATESTRUCT cs;
  cs.style = dwDefaultStyle;
  if (!PreCreateWindow(cs))
    return FALSE;
  m_dwStyle = cs.style;
  std::string title = LoadString(static_cast<int>(nIDResource));
  // The resource string holds several lines; the first is the window title.
  m_strTitle = title.substr(0, title.find('\n'));
  // Must be loaded before SetMenuResource, since BuildMenus asks the accelerator table for the key
  // shown beside each item.
  m_accel = LoadAccelerators(nIDResource);
  // The frame's icon is also that of every window the program opens.
  QApplication::setWindowIcon(MakeFrameIcon(nIDResource));
  setWindowIcon(QApplication::windowIcon());
  SetMenuResource(nIDResource);
  OnUpdateFrameTitle(TRUE);
  return OnCreate() != -1;
}

int CMDIFrameWnd::OnCreate()
{
  // A second call keeps the existing area and its children.
  if (m_pMdiArea)
    return 0;
  m_pMdiArea = new QMdiArea(this);
  m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(m_pMdiArea);
  QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, m_pMdiArea, [this](QMdiSubWindow*) {
    // The area reports nullptr when the whole window loses activation; the
    // current child stays the active one for commands.
    OnChildActivated(MDIGetActive());
  });
  return 0;
}

void CMDIFrameWnd::MDICascade()
{
  if (!m_pMdiArea)
    return;
  // Bottom to top, so that the active window ends on top, as it was.
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::StackingOrder))
    if (!w->isHidden() && !w->isMinimized())
      windows.push_back(w);
  if (windows.empty())
    return;
  QRect area = m_pMdiArea->viewport()->rect();
  QStyleOptionTitleBar option;
  option.initFrom(windows.front());
  // The step is at least a text line plus 8 pixels, so captions stay readable under a style with a
  // low title bar.
  int step = std::max(windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, windows.front()),
                      windows.front()->fontMetrics().height() + 8);
  // Each window keeps at least two thirds of the area; a longer cascade
  // starts again at the top left.
  int perRun = std::max(1, std::min(area.width(), area.height()) / (3 * step) + 1);
  // With an area of 900 x 600 and a step of 30, a run holds 600 / 90 + 1 = 7 windows. Ten windows
  // then each get 720 x 420, and the eighth starts again at offset 0.
  int run = std::min(static_cast<int>(windows.size()), perRun);
  QSize size(std::max(area.width() - (run - 1) * step, 1), std::max(area.height() - (run - 1) * step, 1));
  // Remembered here because restoring and raising windows below can change which one is active.
  QMdiSubWindow* active = m_pMdiArea->activeSubWindow();
  for (size_t i = 0; i < windows.size(); ++i)
  {
    QMdiSubWindow* w = windows[i];
    // A maximised window has to be restored first, or it would not take the cascade's geometry.
    if (w->isMaximized())
      w->showNormal();
    int offset = static_cast<int>(i % static_cast<size_t>(perRun)) * step;
    w->setGeometry(QRect(area.topLeft() + QPoint(offset, offset), size.expandedTo(w->minimumSizeHint())));
    w->raise();
  }
  if (active)
    m_pMdiArea->setActiveSubWindow(active);
}

// Uses currentSubWindow, which, unlike activeSubWindow, still names the child while another
// program has the focus. A window no longer in the area's list counts as none.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
  if (!m_pMdiArea)
    return nullptr;
  auto* child = dynamic_cast<CMDIChildWnd*>(m_pMdiArea->currentSubWindow());
  if (child && !m_pMdiArea->subWindowList().contains(child))
    return nullptr;
  return child;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
  std::vector<CMDIChildWnd*> out;
  if (m_pMdiArea)
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
      if (auto* c = dynamic_cast<CMDIChildWnd*>(w))
        out.push_back(c);
  return out;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* pChild)
{
  if (!m_pMdiArea || !pChild)
    return;
  m_pMdiArea->setActiveSubWindow(pChild);
  // Without a window manager the area may not report it: make sure.
  OnChildActivated(MDIGetActive() ? MDIGetActive() : pChild);
}

CView* CMDIFrameWnd::GetActiveView() const
{
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const
{
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveDocument() : nullptr;
}

// Can be called repeatedly from the area's signal, from MDIActivate and from a child's
// SetActiveView: if neither the child nor its view has changed, it does nothing.
void CMDIFrameWnd::OnChildActivated(CMDIChildWnd* pChild)
{
  if (m_bDestroyed)
    return;
  CView* newView = pChild ? pChild->GetActiveView() : nullptr;
  CView* oldView = m_pLastActiveView;
  if (pChild == m_pLastActive && newView == oldView)
    return;
  // Both are stored before any handler runs, so a nested call with the same child and view returns
  // early instead of notifying again.
  m_pLastActive = pChild;
  m_pLastActiveView = newView;
  CDocTemplate* tmpl = pChild ? pChild->GetDocTemplate() : nullptr;
  // A template without a menu of its own falls back to the main frame's menu.
  SetMenuResource(tmpl && FindMenuResource(tmpl->GetResourceID()) ? tmpl->GetResourceID() : m_nIDResource);
  if (oldView && oldView != newView)
    oldView->OnActivateView(FALSE, newView, oldView);
  if (newView)
    newView->OnActivateView(TRUE, newView, oldView);
  OnUpdateFrameTitle(TRUE);
  if (CWinApp* app = AfxGetApp())
    app->RequestIdle();
}

// Forgets the child and its view before sending the last deactivation, so that no later notice
// goes to them. The main menu and caption come back until another child is activated.
void CMDIFrameWnd::OnChildDestroyed(CMDIChildWnd* pChild)
{
  if (pChild != m_pLastActive)
    return;
  CView* oldView = m_pLastActiveView;
  m_pLastActive = nullptr;
  m_pLastActiveView = nullptr;
  if (oldView)
    oldView->OnActivateView(FALSE, nullptr, oldView);
  if (!m_bDestroyed)
  {
    SetMenuResource(m_nIDResource);
    OnUpdateFrameTitle(TRUE);
  }
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
  std::string title = m_strTitle;
  CMDIChildWnd* child = MDIGetActive();
  // A maximised child has no caption bar of its own: its caption goes into
  // the frame's, once, as "<title> - [<caption>]". A child shown normal adds
  // its document's title. The MDI area appends a maximised child's caption
  // to whatever the frame's caption was; the whole caption written here after
  // every change replaces that.
  if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && child && !child->IsDestroying())
  {
    CDocument* doc = child->GetActiveDocument();
    // With the frame title "Orvo" and document "Part" in window 2, a maximised child gives "Orvo -
    // [Part-2]" and a normal one "Orvo - Part".
    std::string name = child->isMaximized() ? "[" + child->GetCaption() + "]"
                       : doc                ? doc->GetTitle()
                                            : child->GetCaption();
    // "[]" comes from a maximised child with an empty caption; nothing is added then.
    if (name != "[]" && !name.empty())
    {
      title += " - ";
      title += name;
    }
  }
  setWindowTitle(QString::fromStdString(title));
}

// The first handler that returns TRUE ends the route: active child, this frame, then the
// application.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, CmdCode code, CCmdUI* pCmdUI)
{
  if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(nID, code, pCmdUI))
    return TRUE;
  if (OnOwnCmdMsg(nID, code, pCmdUI))
    return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, code, pCmdUI);
}

BOOL CMDIFrameWnd::SendCommand(UINT nID)
{
  BOOL done = ::SendCommand(this, nID);
  // Idle work is requested whether or not a handler took the command.
  if (CWinApp* app = AfxGetApp())
    app->RequestIdle();
  return done;
}

BOOL CMDIFrameWnd::PreTranslateMessage(QObject*, QEvent* e)
{
  return TranslateAccelerator(e);
}

BOOL CMDIFrameWnd::TranslateAccelerator(QEvent* e)
{
  if (e->type() != QEvent::KeyPress)
    return FALSE;
  UINT cmd = m_accel.Translate(static_cast<QKeyEvent*>(e));
  // 0 means that no accelerator matches. A matched key is reported as used whatever SendCommand
  // returns.
  if (!cmd)
    return FALSE;
  SendCommand(cmd);
  return TRUE;
}

void CMDIFrameWnd::OnClose()
{
  CWinApp* app = AfxGetApp();
  // The questions come before the first close, so a Cancel leaves the documents open.
  if (app && !app->SaveAllModified())
    return;
  if (app)
    app->CloseAllDocuments(FALSE);
  DestroyWindow();
}

void CMDIFrameWnd::DestroyWindow()
{
  if (m_bDestroyed)
    return;
  // Runs while the window is still shown and not yet marked destroyed, so handlers find it in
  // working order. A second call returns above and cannot run it twice.
  OnDestroy();
  m_bDestroyed = TRUE;
  hide();
  if (CWinApp* app = AfxGetApp(); app && app->IsRunning())
    QCoreApplication::exit(0);
}

void CMDIFrameWnd::closeEvent(QCloseEvent* e)
{
  // Once DestroyWindow has run, the event may pass; before that, OnClose decides.
  if (m_bDestroyed)
  {
    e->accept();
    return;
  }
  e->ignore();
  OnClose();
}

// Menus.

void CMDIFrameWnd::BuildMenus(UINT nIDResource)
{
  const MenuResource* res = FindMenuResource(nIDResource);
  // Creates the entry even when there is no such resource, so SetMenuResource does not try to
  // build that id again.
  std::vector<QMenu*>& menus = m_menus[nIDResource];
  if (!res)
    return;
  const int language = GetStringLanguage();
  std::function<void(QMenu*, const std::vector<MenuItemResource>&)> fill =
    [&](QMenu* menu, const std::vector<MenuItemResource>& items) {
      for (const MenuItemResource& item : items)
      {
        QString text = QString::fromStdString(item.Text(language));
        switch (item.kind)
        {
        case MenuItemResource::Separator:
          menu->addSeparator();
          break;
        case MenuItemResource::Popup:
        {
          QMenu* sub = menu->addMenu(text);
          QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub] { UpdateMenu(sub); });
          // Submenus are filled by the same function; it captures itself by reference, so it is a
          // named std::function.
          fill(sub, item.items);
          break;
        }
        case MenuItemResource::Item:
        {
          // The key shown is the one the accelerator table maps to this
          // item's command, whatever key the text names.
          std::string label, hint;
          SplitMenuText(item.Text(language), &label, &hint);
          std::string key = m_accel.KeyTextFor(item.nID, hint);
          QAction* a = menu->addAction(MenuActionText(label, key));
          a->setProperty(kMenuKeyProperty, QString::fromStdString(key));
          // The command id stored here is how FindMenuAction and UpdateMenu recognise the item.
          a->setData(item.nID);
          std::string tip = GetCommandPrompt(item.nID);
          if (!tip.empty())
            a->setStatusTip(QString::fromStdString(tip));
          UINT id = item.nID;
          QObject::connect(a, &QAction::triggered, a, [this, id] { SendCommand(id); });
          break;
        }
        }
      }
    };
  for (const MenuItemResource& popup : res->items)
  {
    // Entries at the top level that are not popups are skipped.
    if (popup.kind != MenuItemResource::Popup)
      continue;
    QMenu* menu = new QMenu(QString::fromStdString(popup.Text(language)), this);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { UpdateMenu(menu); });
    fill(menu, popup.items);
    menus.push_back(menu);
  }
}

void CMDIFrameWnd::SetMenuResource(UINT nIDResource)
{
  if (nIDResource == m_nMenuResource && menuBar()->actions().size() > 0)
    return;
  if (!m_menus.count(nIDResource))
    BuildMenus(nIDResource);
  m_nMenuResource = nIDResource;
  // Clearing takes the menus off the bar without deleting them: they are children of the frame and
  // stay in m_menus for the next switch.
  menuBar()->clear();
  for (QMenu* m : m_menus[nIDResource])
    menuBar()->addMenu(m);
}

// Searches depth first through the submenus. Recent-file entries are passed over because the first
// of them has the same id as their placeholder, ID_FILE_MRU_FILE1.
QAction* CMDIFrameWnd::FindMenuAction(UINT nID) const
{
  std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
    for (QAction* a : actions)
    {
      if (a->menu())
      {
        if (QAction* found = find(a->menu()->actions()))
          return found;
      }
      else if (!a->isSeparator() && a->data().toUInt() == nID && !a->property(kMruProperty).toBool())
        return a;
    }
    return nullptr;
  };
  return find(menuBar()->actions());
}

void CMDIFrameWnd::FillRecentFiles(QMenu* menu, QAction* placeholder)
{
  for (QAction* a : menu->actions())
    if (a->property(kMruProperty).toBool())
    {
      menu->removeAction(a);
      // Deleted later, because the action may be the one whose trigger is still being handled.
      a->deleteLater();
    }
  CWinApp* app = AfxGetApp();
  CRecentFileList* list = app ? app->GetRecentFileList() : nullptr;
  int count = list ? list->GetCount() : 0;
  for (int i = 0; i < count; ++i)
  {
    // The path is filled in last, so a "%1" inside a file name is left as it is.
    QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString((*list)[i]));
    auto* a = new QAction(text, menu);
    a->setProperty(kMruProperty, true);
    UINT id = ID_FILE_MRU_FILE1 + static_cast<UINT>(i);
    a->setData(id);
    QObject::connect(a, &QAction::triggered, a, [this, id] { SendCommand(id); });
    // Inserting each entry before the placeholder keeps the list's order.
    menu->insertAction(placeholder, a);
  }
  // The placeholder appears just when the list is empty, and is never selectable.
  placeholder->setVisible(count == 0);
  placeholder->setEnabled(false);
}

void CMDIFrameWnd::FillWindowMenu(QMenu* menu)
{
  for (QAction* a : menu->actions())
    if (a->property("orvo_window").toBool())
    {
      menu->removeAction(a);
      a->deleteLater();
    }
  std::vector<CMDIChildWnd*> children = GetChildFrames();
  if (!children.empty())
  {
    QAction* sep = menu->addSeparator();
    // The separator is marked as well, so the next refill removes it along with the window
    // entries.
    sep->setProperty("orvo_window", true);
  }
  for (size_t i = 0; i < children.size(); ++i)
  {
    QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(children[i]->GetCaption()));
    QAction* a = menu->addAction(text);
    a->setProperty("orvo_window", true);
    a->setCheckable(true);
    a->setChecked(children[i] == MDIGetActive());
    // The index must follow the order of GetChildFrames, because the command handler looks the
    // child up by it.
    UINT id = AFX_IDM_FIRST_MDICHILD + static_cast<UINT>(i);
    QObject::connect(a, &QAction::triggered, a, [this, id] { SendCommand(id); });
  }
}

// Runs each time a menu is about to open: ordinary items get their state from the command route,
// while the recent-file and window entries are rebuilt after the loop.
void CMDIFrameWnd::UpdateMenu(QMenu* menu)
{
  bool windowMenu = false;
  QAction* mru = nullptr;
  for (QAction* a : menu->actions())
  {
    if (a->menu() || a->isSeparator() || a->property(kMruProperty).toBool() || a->property("orvo_window").toBool())
      continue;
    UINT id = a->data().toUInt();
    if (id == ID_FILE_MRU_FILE1)
    {
      mru = a;
      continue;
    }
    // The Window menu has no id of its own; holding Cascade or New Window marks it.
    if (id == ID_WINDOW_CASCADE || id == ID_WINDOW_NEW)
      windowMenu = true;
    CActionCmdUI ui(a);
    ui.m_nID = id;
    ui.DoUpdate(this, TRUE);
  }
  if (mru)
    FillRecentFiles(menu, mru);
  if (windowMenu)
    FillWindowMenu(menu);
}

// Control bars.

void CMDIFrameWnd::AddControlBar(CControlBar* pBar)
{
  // A bar is listed once. The order of the list gives the section numbers in SaveBarState.
  if (pBar && std::find(m_bars.begin(), m_bars.end(), pBar) == m_bars.end())
    m_bars.push_back(pBar);
}

void CMDIFrameWnd::RemoveControlBar(CControlBar* pBar)
{
  m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), pBar), m_bars.end());
}

CControlBar* CMDIFrameWnd::GetControlBar(UINT nID) const
{
  for (CControlBar* b : m_bars)
    if (b->GetBarID() == nID)
      return b;
  return nullptr;
}

CStatusBar* CMDIFrameWnd::GetMessageBar() const
{
  return dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
}

void CMDIFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID)
{
  QToolBar* tb = pBar ? pBar->GetDockWidget() : nullptr;
  // A bar without a tool bar widget cannot be docked and is left where it is.
  if (!tb)
    return;
  Qt::ToolBarArea area = Qt::NoToolBarArea;
  switch (nDockBarID)
  {
  case AFX_IDW_DOCKBAR_TOP: area = Qt::TopToolBarArea; break;
  case AFX_IDW_DOCKBAR_BOTTOM: area = Qt::BottomToolBarArea; break;
  case AFX_IDW_DOCKBAR_LEFT: area = Qt::LeftToolBarArea; break;
  case AFX_IDW_DOCKBAR_RIGHT: area = Qt::RightToolBarArea; break;
  default:
  {
    // Keeps the sides that both the bar and the frame allow, then takes the first of top, bottom,
    // left and right. A bar for left or right in a frame allowing top or right goes right; with no
    // common side it goes to the top.
    DWORD style = pBar->GetDockingStyle() & m_dwDockStyle;
    area = style & CBRS_ALIGN_TOP      ? Qt::TopToolBarArea
           : style & CBRS_ALIGN_BOTTOM ? Qt::BottomToolBarArea
           : style & CBRS_ALIGN_LEFT   ? Qt::LeftToolBarArea
           : style & CBRS_ALIGN_RIGHT  ? Qt::RightToolBarArea
                                       : Qt::TopToolBarArea;
  }
  }
  addToolBar(area, tb);
}

void CMDIFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
  if (pBar)
    pBar->GetSafeHwnd()->setVisible(bShow != 0);
}

// For the name "Main", the window state and the bar count go to "Main-Summary" and each bar's
// values to "Main-Bar0", "Main-Bar1" and so on. The state is binary, so it is stored as base64
// text.
void CMDIFrameWnd::SaveBarState(const char* profileName)
{
  std::string name = profileName;
  std::string summary = name + "-Summary";
  WriteProfileString(summary.c_str(), "State", saveState().toBase64().toStdString().c_str());
  int n = 0;
  for (CControlBar* bar : m_bars)
  {
    std::string section = name + "-Bar" + std::to_string(n++);
    WriteProfileInt(section.c_str(), "BarID", static_cast<int>(bar->GetBarID()));
    // Tests isHidden, so bars are saved as visible even if the main window itself is already
    // hidden.
    WriteProfileInt(section.c_str(), "Visible", bar->GetSafeHwnd()->isHidden() ? 0 : 1);
    if (QToolBar* tb = bar->GetDockWidget())
    {
      WriteProfileInt(section.c_str(), "Floating", tb->isFloating() ? 1 : 0);
      WriteProfileInt(section.c_str(), "Area", static_cast<int>(toolBarArea(tb)));
    }
  }
  WriteProfileInt(summary.c_str(), "Bars", n);
}

void CMDIFrameWnd::LoadBarState(const char* profileName)
{
  std::string name = profileName;
  std::string summary = name + "-Summary";
  std::string state = GetProfileString(summary.c_str(), "State", "");
  // Qt's own state is applied first; the values of the single bars below then correct it.
  if (!state.empty())
    restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
  int count = static_cast<int>(GetProfileInt(summary.c_str(), "Bars", 0));
  // The limit of 256 bounds the loop when the stored count is wrong.
  for (int i = 0; i < count && i < 256; ++i)
  {
    std::string section = name + "-Bar" + std::to_string(i);
    UINT id = GetProfileInt(section.c_str(), "BarID", 0);
    // Bars are matched by id, not by position, so a changed creation order does no harm. Ids that
    // no longer exist are skipped.
    CControlBar* bar = GetControlBar(id);
    if (!bar)
      continue;
    if (QToolBar* tb = bar->GetDockWidget(); tb && !GetProfileInt(section.c_str(), "Floating", 0))
    {
      int area = static_cast<int>(GetProfileInt(section.c_str(), "Area", 0));
      // A side the bar may not dock at (a damaged profile) keeps it where it is.
      if ((area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea || area == Qt::LeftToolBarArea ||
           area == Qt::RightToolBarArea) &&
          tb->isAreaAllowed(static_cast<Qt::ToolBarArea>(area)) && toolBarArea(tb) != area)
        addToolBar(static_cast<Qt::ToolBarArea>(area), tb);
    }
    // A bar with no stored value is shown.
    bar->GetSafeHwnd()->setVisible(GetProfileInt(section.c_str(), "Visible", 1) != 0);
  }
}

void CMDIFrameWnd::SetMessageText(const std::string& text)
{
  if (CStatusBar* bar = GetMessageBar())
    bar->SetPaneText(0, text);
}

void CMDIFrameWnd::SetMessageText(int nIDString)
{
  SetMessageText(LoadString(nIDString));
}

// Hidden bars are left out to save work. The flag passed is false for a status bar and true for
// the other bars.
void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
  if (m_bDestroyed)
    return;
  for (CControlBar* bar : m_bars)
    if (!bar->GetSafeHwnd()->isHidden())
      bar->OnUpdateCmdUI(this, dynamic_cast<CStatusBar*>(bar) == nullptr);
}
