// COstrelView: construction, the scroll bars and the scroll model, zoom,
// the coordinate mappings, and activation.
#include "design/OstrelView.h"

#include "fileio/PostScript.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WinInput.h"
#include "design/DesignPaintHost.h"
#include "design/OstrelDoc.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace {

int Near(double v)
{
  return static_cast<int>(v + 0.5);
}

constexpr int ID_TEXT_TOOL = 32974; // the command that starts the text tool

// The text tool's box, outlines and window belong to the design it was
// started on: another design or a print job becoming active ends it, and
// its window closes, instead of drawing the text over the new document.
// Another view of the same design keeps it.
void EndTextToolLeavingDocument(COstrelView* view, CView* pActivateView)
{
  CPaintTool* tool = g_paintContext.m_pTool;
  // A null pActivateView, when no other view takes over, leaves the tool running. The documents
  // are compared as plain CView documents, so a view whose document is no COstrelDoc counts as
  // another design too.
  if (!tool || tool->m_nCommandID != ID_TEXT_TOOL || !pActivateView ||
      pActivateView->CView::GetDocument() == view->CView::GetDocument())
    return;
  g_paintContext.DeleteCurrentTool();
  Workbench().HideToolPropertyWindow();
  // The box and outlines were drawn over this view: its next paint goes
  // without them.
  view->Invalidate(FALSE);
}

} // namespace

COstrelView::COstrelView()
{
  // Without tracking, Qt sends move events only while a button is held, and the pointer readout
  // has to follow the bare pointer as well.
  setMouseTracking(true);
  CreateScrollBars();
  RegisterCommands();
  RegisterDesignView(this);
  if (ProgramState())
    InstallDesignPaintHost(*ProgramState());
}

// Everything that still points at this view must let go of it here: the timer, the program state's
// two view pointers, the current tool and the list of design views.
COstrelView::~COstrelView()
{
  if (m_nTimerID)
    KillTimer(m_nTimerID);
  if (CProgramState* app = ProgramState())
  {
    if (app->m_pActiveView == this)
      app->m_pActiveView = nullptr;
    if (app->m_pColorSelectView == this)
    {
      // Cleared before the mode is ended, so nothing run from there finds the dying view through
      // this pointer.
      app->m_pColorSelectView = nullptr;
      Workbench().EndColorSelectView();
    }
  }
  if (CPaintTool* tool = g_paintContext.m_pTool)
    RunCommand([&] { tool->OnViewDestroyed(this); });
  UnregisterDesignView(this);
}

COstrelDoc* COstrelView::GetDocument() const
{
  // The cast gives null for no document or one of another type, so callers test the result.
  return dynamic_cast<COstrelDoc*>(CView::GetDocument());
}

CTiledImage* COstrelView::GetActiveLayer() const
{
  COstrelDoc* doc = GetDocument();
  return doc ? doc->GetActiveLayer() : nullptr;
}

// --- Scroll bars -------------------------------------------------------------------

void COstrelView::CreateScrollBars()
{
  m_pHBar = new QScrollBar(Qt::Horizontal, this);
  m_pVBar = new QScrollBar(Qt::Vertical, this);
  m_pCorner = new QWidget(this);
  m_pCorner->setAutoFillBackground(true);
  for (QScrollBar* bar : {m_pHBar, m_pVBar})
  {
    // A click on a bar leaves the keyboard focus where it was, so keys keep going to the view.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setRange(0, 0);
    const bool vertical = bar == m_pVBar;
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar,
                     [this, vertical](int action) { OnScrollAction(vertical, action); });
    // Letting go of the thumb triggers no slider action, so the end of a drag is passed on
    // separately.
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                     [this, vertical] { Scroll(vertical, SB_ENDSCROLL, 0); });
  }
  LayoutScrollBars();
}

void COstrelView::LayoutScrollBars()
{
  // The bars take one extent off the right and bottom edges, and the corner widget fills the
  // square between them. With a width of 800 and an extent of 16 the vertical bar starts at 784.
  // GetClientRect does the same subtraction and has to stay in step.
  const int e = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int w = std::max(width() - e, 0);
  const int h = std::max(height() - e, 0);
  m_pHBar->setGeometry(0, h, w, e);
  m_pVBar->setGeometry(w, 0, e, h);
  m_pCorner->setGeometry(w, h, e, e);
}

int COstrelView::ScrollCodeOfAction(int action)
{
  // The up and down codes serve both bars, since Win32 gives the left and right codes the same
  // values.
  switch (action)
  {
  case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
  case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
  case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
  case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
  case QAbstractSlider::SliderToMinimum: return SB_TOP;
  case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
  case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
  default: return -1;
  }
}

void COstrelView::OnScrollAction(bool vertical, int action)
{
  QScrollBar* bar = vertical ? m_pVBar : m_pHBar;
  const int code = ScrollCodeOfAction(action);
  // Qt has already moved sliderPosition by the action when this signal arrives, but has not yet
  // changed the bar's value. For a drag this is the thumb position; for the other actions the code
  // says what to do.
  const int thumb = bar->sliderPosition();
  if (code >= 0)
    Scroll(vertical, code, thumb);
  // The bar shows the position the handler chose, not its own step.
  bar->setSliderPosition(vertical ? m_nVPos : m_nHPos);
}

void COstrelView::SetBarPosition(bool vertical, int pos)
{
  (vertical ? m_nVPos : m_nHPos) = pos;
  QScrollBar* bar = vertical ? m_pVBar : m_pHBar;
  // Two guards keep this from coming back as a user scroll: Scroll returns at once while the flag
  // is set, and the blocker holds the bar's signals.
  m_bSettingBars = true;
  const QSignalBlocker block(bar);
  // A bar clamps its value to its maximum, while a view position may lie beyond it. With a range
  // of 0 to 300 and a position of 450 the maximum becomes 450; UpdateScrollSizes later sets the
  // regular range again.
  if (pos > bar->maximum())
    bar->setMaximum(pos);
  bar->setValue(pos);
  m_bSettingBars = false;
}

void COstrelView::resizeEvent(QResizeEvent* e)
{
  CView::resizeEvent(e);
  LayoutScrollBars();
  // The positions come first, because UpdateScrollSizes clamps them and passes them to the bars.
  if (m_bInitialPending)
    ApplyInitialPositions();
  UpdateScrollSizes();
}

// --- Geometry and mappings ------------------------------------------------------------

VIEWGEOMETRY COstrelView::GetGeometry() const
{
  VIEWGEOMETRY g;
  g.nZoom = m_nZoom;
  RECT rc;
  GetClientRect(&rc);
  // The rectangle starts at 0,0, so its right and bottom are the width and height without the
  // scroll bars.
  g.cx = rc.right;
  g.cy = rc.bottom;
  g.hpos = m_nHPos;
  g.vpos = m_nVPos;
  return g;
}

void COstrelView::GetClientRect(RECT* rc) const
{
  const int e = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  *rc = {0, 0, std::max(width() - e, 0), std::max(height() - e, 0)};
}

int COstrelView::ClientToImage(int x, int y, POINT* out, CTiledImage* target) const
{
  return MapClientToImage(GetGeometry(), GetActiveLayer(), x, y, out, target);
}

int COstrelView::ClientToTile(int x, int y, POINT* out, CTiledImage* target) const
{
  return MapClientToTile(GetGeometry(), GetActiveLayer(), x, y, out, target);
}

int COstrelView::ImageToClient(int x, int y, POINT* out, CTiledImage* source) const
{
  return MapImageToClient(GetGeometry(), GetActiveLayer(), x, y, out, source);
}

int COstrelView::GetVisibleImageRect(RECT area, RECT* client, RECT* source, CTiledImage* layer) const
{
  return MapVisibleImageRect(GetGeometry(), area, client, source, layer);
}

// --- Scroll ranges ---------------------------------------------------------------------

void COstrelView::UpdateScrollSizes()
{
  // With no layer to measure or none shown, the bars and positions stay as they were.
  COstrelDoc* doc = GetDocument();
  CTiledImage* active = GetActiveLayer();
  if (!doc || doc->m_nLayerCount == 0 || !active || m_visibleLayers.empty())
    return;
  const VIEWGEOMETRY g = GetGeometry();
  const SIZE ext = DisplayedExtent(active);
  for (bool vertical : {false, true})
  {
    const int extent = static_cast<int>(vertical ? ext.cy : ext.cx);
    const int page = ScrollPageSize(m_nZoom, vertical ? g.cy : g.cx, vertical ? active->m_nHeight : active->m_nWidth);
    const int max = ScrollMax(page, extent);
    // The positions run from 0 to the extent - 1 whatever the page.
    int& pos = vertical ? m_nVPos : m_nHPos;
    // A layer that shrank can leave the position outside it: 900 with an extent of 500 becomes
    // 499. An extent of zero gives 0.
    pos = std::clamp(pos, 0, std::max(extent - 1, 0));
    QScrollBar* bar = vertical ? m_pVBar : m_pHBar;
    const QSignalBlocker block(bar);
    // A Win32 scroll range includes the page, a Qt range ends at the last position the thumb can
    // reach, so page - 1 is taken off. A maximum of 999 with a page of 200 gives 0 to 800.
    bar->setRange(0, std::max(max - std::max(page - 1, 0), 0));
    bar->setPageStep(std::max(page, 1));
    // Positions count layer pixels. Enlarged or at 1:1 a step is one of them; at zoom -4 it is
    // four, which is one pixel on the screen.
    bar->setSingleStep(m_nZoom >= 1 ? 1 : -m_nZoom);
    bar->setValue(pos);
  }
}

void COstrelView::ApplyInitialPositions()
{
  // Only the members are set here. The caller has to run UpdateScrollSizes afterwards to clamp
  // them and move the bars.
  CTiledImage* active = GetActiveLayer();
  if (!active)
    return;
  const VIEWGEOMETRY g = GetGeometry();
  const SIZE ext = DisplayedExtent(active);
  m_nHPos = InitialScrollPos(m_nZoom, g.cx, ext.cx);
  m_nVPos = InitialScrollPos(m_nZoom, g.cy, ext.cy);
}

void COstrelView::OnInitialUpdate()
{
  CView::OnInitialUpdate();
  if (!GetActiveLayer())
    return;
  // The window may not have its final size yet: until the view is first
  // painted or scrolled, a resize places the image again.
  m_bInitialPending = true;
  ApplyInitialPositions();
  UpdateScrollSizes();
}

void COstrelView::OnUpdate(CView* pSender, long lHint, void* pHint)
{
  UpdateScrollSizes();
  CView::OnUpdate(pSender, lHint, pHint);
}

// --- Scrolling ---------------------------------------------------------------------------

void COstrelView::OnHScroll(int code, int thumb)
{
  Scroll(false, code, thumb);
}

void COstrelView::OnVScroll(int code, int thumb)
{
  Scroll(true, code, thumb);
}

void COstrelView::Scroll(bool vertical, int code, int thumb)
{
  // SetBarPosition is moving a bar itself; the position is already being set.
  if (m_bSettingBars)
    return;
  // The tool forgets its XOR feedback before the content moves.
  if (CPaintTool* tool = g_paintContext.m_pTool)
    RunCommand([&] { tool->OnViewDraw(2, this, nullptr); });
  CTiledImage* active = GetActiveLayer();
  if (!active)
    return;
  // From the first scroll on the position is the user's, and a resize no longer places the image
  // anew.
  m_bInitialPending = false;
  const VIEWGEOMETRY g = GetGeometry();
  const SIZE ext = DisplayedExtent(active);
  const bool endless = IsEndlessRepeat(active);
  // The drop is a fraction of the repeat; a zero denominator counts as no drop.
  const double drop = active->m_nDropDen ? static_cast<double>(active->m_nDropNum) / active->m_nDropDen : 0.0;
  // Brick copies move down the side of a horizontal wrap, half-drop copies
  // move along a vertical one.
  int dropMove = 0;
  // Half a drop (1/2) on a layer 400 high makes a sideways wrap move the vertical position by 200.
  if (endless && !vertical && active->m_nRepeatType == 2)
    dropMove = Near(drop * active->m_nHeight);
  if (endless && vertical && active->m_nRepeatType == 1)
    dropMove = Near(drop * active->m_nWidth);
  const int old = vertical ? m_nVPos : m_nHPos;
  const SCROLLSTEP step = ComputeScroll(code, thumb, old, m_nZoom, vertical ? ext.cy : ext.cx,
                                        ViewSpan(m_nZoom, vertical ? g.cy : g.cx), endless, dropMove);
  // Nothing moves at the end of a scroll. The tool has been told above all the same.
  if (step.bEnd)
    return;
  CProgramState* app = ProgramState();
  const bool rulers = app && app->m_bShowRuler;
  const int span = vertical ? g.cy : g.cx;
  const int d = step.nDelta;
  RECT strip = {0, 0, g.cx, g.cy};
  // A move shorter than the window shifts the pixels already there and repaints only the strip it
  // uncovers: a delta of -30 in a width of 800 leaves 770 to 800. A longer move keeps nothing, and
  // the strip stays the whole area.
  if (std::abs(d) < span)
  {
    RECT moved = {0, 0, g.cx, g.cy};
    // The ruler across the direction of movement must stay put, so it is left out of the shifted
    // area: the top one for a vertical scroll, the left one for a horizontal scroll.
    if (rulers)
      (vertical ? moved.top : moved.left) = m_nRulerSize;
    ScrollWindow(vertical ? 0 : d, vertical ? d : 0, &moved);
    if (vertical)
      strip = d < 0 ? RECT{0, g.cy + d, g.cx, g.cy} : RECT{0, 0, g.cx, d};
    else
      strip = d < 0 ? RECT{g.cx + d, 0, g.cx, g.cy} : RECT{0, 0, d, g.cy};
  }
  // The wrap also moved the picture along the other axis, so the shifted pixels no longer fit and
  // the whole area is repainted. That position wraps within the layer's size on its own axis.
  if (step.nOtherMove != 0)
  {
    const int otherSize = vertical ? active->m_nWidth : active->m_nHeight;
    const int other = WrapPosition((vertical ? m_nHPos : m_nVPos) + step.nOtherMove, otherSize);
    SetBarPosition(!vertical, other);
    strip = {0, 0, g.cx, g.cy};
  }
  // Stored before the rulers are drawn and the view repaints, because GetGeometry reads the
  // positions from the members.
  SetBarPosition(vertical, step.nNew);
  if (rulers && std::abs(d) < span)
  {
    CClientDC dc(this);
    DrawRulers(&dc, RECT{0, 0, 0, 0});
  }
  // The RIP preview is repainted whole after any move. Otherwise a delta of 0 leaves an empty
  // strip, and nothing is invalidated unless the other axis moved.
  if (std::abs(d) >= span || RipPreviewOn())
    Invalidate(TRUE);
  else if (strip.right > strip.left && strip.bottom > strip.top)
    InvalidateRect(&strip, TRUE);
}

void COstrelView::SetScrollPositions(int hpos, int vpos)
{
  m_bInitialPending = false;
  // The positions are taken as given, without clamping; the next UpdateScrollSizes brings them
  // into the layer.
  SetBarPosition(false, hpos);
  SetBarPosition(true, vpos);
  Invalidate(TRUE);
}

void COstrelView::ScrollAndPaint(int hpos, int vpos)
{
  CProgramState* app = ProgramState();
  const BOOL rulers = app ? app->m_bShowRuler : FALSE;
  const BOOL wait = m_bWaitCursorOnDraw;
  if (app)
    app->m_bShowRuler = FALSE;
  m_bWaitCursorOnDraw = FALSE;
  m_bInitialPending = false;
  SetBarPosition(true, vpos);
  SetBarPosition(false, hpos);
  Invalidate(FALSE);
  // The paint has to happen here, while the ruler and wait cursor flags are off; a paint left to
  // the event loop would come after they are restored.
  UpdateWindow();
  if (app)
    app->m_bShowRuler = rulers;
  m_bWaitCursorOnDraw = wait;
}

void COstrelView::OnJumpCommand(UINT id)
{
  CTiledImage* active = GetActiveLayer();
  // JumpCommand only decides, from the geometry, the layer's extent and Scroll Lock. The result is
  // a key handed to OnKeyDown, a scroll step or a position to set.
  const JUMPACTION a = JumpCommand(id, GetGeometry(), active != nullptr, DisplayedExtent(active), IsScrollLockOn());
  if (a.bArrowKey)
  {
    OnKeyDown(a.nKey, 1, 0);
    return;
  }
  switch (a.kind)
  {
  case JumpKind::Scroll:
    Scroll(a.bVertical, a.nCode, a.nThumb);
    break;
  case JumpKind::Set:
    // An axis the command does not set keeps its present position.
    SetScrollPositions(a.bSetH ? a.hpos : m_nHPos, a.bSetV ? a.vpos : m_nVPos);
    break;
  case JumpKind::None:
    break;
  }
}

// --- Zoom ---------------------------------------------------------------------------------

void COstrelView::SetZoom(int zoom)
{
  // The scroll positions name the layer pixel at the centre of the view, so they need no
  // conversion: the same pixel stays in the middle. Page and step depend on the zoom, which is why
  // it is stored before the ranges are updated.
  m_nZoom = zoom;
  UpdateScrollSizes();
  Invalidate(TRUE);
  RefreshCaption();
  InvalidateNavigator();
}

void COstrelView::OnZoomIn()
{
  SetZoom(ZoomIn(m_nZoom));
}

void COstrelView::OnZoomOut()
{
  SetZoom(ZoomOut(m_nZoom));
}

void COstrelView::RefreshCaption()
{
  if (auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame()))
    frame->OnUpdateFrameTitle(TRUE);
}

void COstrelView::InvalidateNavigator()
{
  Workbench().FitNavigatorToImage(GetActiveLayer());
}

// --- Activation ------------------------------------------------------------------------------

void COstrelView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
  CProgramState* app = ProgramState();
  // A PostScript import's modal dialogs must not change the active view: the
  // print-job mode of the import writes its pages to the view it started in.
  if (!app || app->m_bSuppressActivation || g_bPostScriptImport)
    return;
  RunCommand([&] {
    if (bActivate)
    {
      Workbench().SwitchWorkspaceBars(IsPrintJobView() != FALSE);
      // The next mouse message in the view counts as entering it.
      g_hwndLastMouse = nullptr;
      m_nTimerID = SetTimer(VIEW_TIMER_ID, 150);
      // Read before this view becomes the active one, so that the test below compares with the
      // image that was active until now.
      CTiledImage* prev = g_paintContext.GetActiveImage(nullptr);
      app->m_pActiveView = this;
      if (CPaintTool* tool = g_paintContext.m_pTool)
      {
        // The tool hears of the change only when it comes from another view, and its m_pView still
        // names that view during the call.
        if (tool->m_pView != this)
          tool->OnViewActivated(this);
        tool->m_pView = this;
      }
      COstrelDoc* doc = GetDocument();
      // Coming back to the layer that was active already skips the layer switch.
      if (doc && doc->GetActiveLayer() && doc->GetActiveLayer() != prev)
        doc->SetActiveLayer(doc->GetActiveLayerIndex(), TRUE);
    }
    else
    {
      EndTextToolLeavingDocument(this, pActivateView);
      if (m_nTimerID == VIEW_TIMER_ID)
      {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
        // The marching ants go with the next paint.
        if (pDeactiveView)
          pDeactiveView->Invalidate(TRUE);
      }
      // A view that has already entered itself here keeps its place; only this view's own entry is
      // cleared.
      if (app->m_pActiveView == this && pActivateView != this)
        app->m_pActiveView = nullptr;
      // The window closed and no other took over: a job's bars must not
      // outlive the last job.
      if (!pActivateView && IsPrintJobView())
        Workbench().HideJobBarsIfNoJobOpen();
    }
  });
}
