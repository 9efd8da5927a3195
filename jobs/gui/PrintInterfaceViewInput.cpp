// CPrintInterfaceView: mouse, keys, context menus, cursors, hover
// information and the drag auto-scroll. The handlers keep the gesture state
// and the feedback; every change of the layout is a call of
// jobs/JobViewGestures.h, one undo step each.
#include "jobs/gui/PrintInterfaceView.h"

#include "imaging/TiledImage.h"
#include "jobs/JobViewGestures.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ControlBars.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinInput.h"
#include "workbench/ProgramState.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Turns mouse, key and timer events into gestures on the layout. A left press starts a zoom or
// selection rectangle, a resize from a handle, or a timer that begins a move if the button stays
// down. Moves update the outline, and the release hands the result to the layout functions.
// m_bPressed, m_bRubberBand, m_bDragging and m_bOnHandle say which gesture is running. Outlines
// are drawn by inverting pixels, so each must be drawn again with unchanged state before that
// state moves on. Handle hit tests use the positions stored by the last paint.
constexpr int CURSOR_DRAG = 206;
constexpr int CURSOR_ZOOM_IN = 422;
constexpr int CURSOR_ZOOM_OUT = 423;
constexpr UINT ID_ZOOM_IN_TOOL = 20116, ID_ZOOM_OUT_TOOL = 20117;
constexpr int RECENT_MENU_MAX = 8;

// Holds a replaceable way to run a context menu. While it is empty, OnRButtonDown opens the real
// menu.
CPrintInterfaceView::ContextMenuRunner& MenuRunner()
{
  static CPrintInterfaceView::ContextMenuRunner runner;
  return runner;
}

// The program's own cursors: the zoom tools show their button pictures, a
// drag the closed hand.
QCursor ResourceCursor(int id)
{
  if (id == CURSOR_ZOOM_IN || id == CURSOR_ZOOM_OUT)
  {
    const QPixmap picture = LoadCommandIcon(id == CURSOR_ZOOM_IN ? ID_ZOOM_IN_TOOL : ID_ZOOM_OUT_TOOL).pixmap(24, 24);
    // The hot spot is at 9, 9 of the 24 by 24 picture, not at its corner.
    return QCursor(picture, 9, 9);
  }
  return QCursor(id == CURSOR_DRAG ? Qt::ClosedHandCursor : Qt::ArrowCursor);
}

// Where a context menu's commands go: the main menu's route (the view, its
// document, its frame, the main frame, the application) while the main frame
// routes to this view, else the view and its document.
CCmdTarget* ContextMenuRoute(CPrintInterfaceView* view)
{
  // Commands sent to the frame while another view is active would reach that view, hence the check
  // that this view is the active one.
  CMDIFrameWnd* frame = AfxGetMainWnd();
  CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
  if (child && child->GetActiveView() == view)
    return frame;
  return view;
}

// A context menu in the current language with the item states of state.
// An item the gesture rules leave on is still off while the route disables
// it or nothing on it handles the command, as in the main menu.
std::unique_ptr<QMenu> MakeContextMenu(const JOBMENUSTATE& state, CPrintInterfaceView* view, CCmdTarget* route)
{
  std::unique_ptr<QMenu> menu(MakePopupMenu(state.nMenu, view));
  for (QAction* action : menu->actions())
  {
    if (action->isSeparator())
      continue;
    const UINT id = action->data().toUInt();
    CCmdUI update;
    update.m_nID = id;
    update.DoUpdate(route, TRUE);
    // Both sides have a veto: the gesture rules in state and the command route.
    action->setEnabled(!state.IsGray(id) && update.m_bEnabled);
    if (state.IsChecked(id))
    {
      action->setCheckable(true);
      action->setChecked(true);
    }
    for (const auto& [command, text] : state.texts)
      if (command == id)
        action->setText(QString::fromStdString(LoadString(text)));
  }
  if (!state.recent.empty())
    menu->addSeparator();
  // Added after the loop above, so these entries skip its enable checks. The cap matches the id
  // range registered in InitInput; entry i = 2 gets the first id plus 2.
  for (std::size_t i = 0; i < state.recent.size() && i < RECENT_MENU_MAX; ++i)
    menu->addAction(QString::fromStdString(state.recent[i]))->setData(ID_JOB_RECENT_IMAGE_FIRST + static_cast<UINT>(i));
  return menu;
}

} // namespace

// Returns the runner that was in place, so that a caller can put it back later.
CPrintInterfaceView::ContextMenuRunner CPrintInterfaceView::SetContextMenuRunner(ContextMenuRunner runner)
{
  return std::exchange(MenuRunner(), std::move(runner));
}

// Registers the commands of the context menus, then starts the hover timer and mouse tracking.
bool CPrintInterfaceView::InitInput()
{
  // Recent images of the background menu: the entry moves to the top of the
  // list and is added as one undo step.
  OnCommandRange(ID_JOB_RECENT_IMAGE_FIRST, ID_JOB_RECENT_IMAGE_FIRST + RECENT_MENU_MAX - 1, [this](UINT id) {
    // Ids count from 0 within the range, the layout's list from 1: the first id opens entry 1.
    m_layout.OpenRecentImage(static_cast<int>(id - ID_JOB_RECENT_IMAGE_FIRST) + 1);
    ScrollToSelection();
    Invalidate(TRUE);
  });
  // The block and group menus' commands that have no dialog (the Delete
  // key sends Block Delete too). Each is one undo step of the layout.
  const std::pair<UINT, void (CJobLayout::*)()> blockCommands[] = {
      {20090, &CJobLayout::OnBlockCopy},  {ID_JOB_BLOCK_DELETE, &CJobLayout::OnBlockDelete},
      {20093, &CJobLayout::OnAlignLeft},  {20094, &CJobLayout::OnAlignRight},
      {20095, &CJobLayout::OnAlignTop},   {20096, &CJobLayout::OnAlignBottom},
      {20129, &CJobLayout::OnGroup},      {20130, &CJobLayout::OnUngroup},
  };
  // A handler that is already registered for an id is kept. The member pointer is copied into the
  // lambda, because the table it comes from is gone when this method returns.
  for (const auto& [id, command] : blockCommands)
    if (!HandlesCommand(id))
      OnCommand(id, [this, command = command] {
        (m_layout.*command)();
        UpdateScrollSizes();
        ScrollToSelection();
        Invalidate(TRUE);
      });
  SetTimer(HOVER_TIMER_ID, 200);
  // Without tracking, Qt sends move events only while a button is down; the ruler marks and the
  // handle cursors need them all the time.
  setMouseTracking(true);
  return true;
}

// --- Qt events to the handlers -----------------------------------------------------------------

void CPrintInterfaceView::mousePressEvent(QMouseEvent* e)
{
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(MouseFlagsOf(e), x, y);
  else if (e->button() == Qt::RightButton)
    OnRButtonDown(MouseFlagsOf(e), x, y);
}

void CPrintInterfaceView::mouseReleaseEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonUp(MouseFlagsOf(e), static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
}

// The second press of a double click is a press like the first.
void CPrintInterfaceView::mouseDoubleClickEvent(QMouseEvent* e)
{
  mousePressEvent(e);
}

void CPrintInterfaceView::mouseMoveEvent(QMouseEvent* e)
{
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  // While the left button is held the view has the mouse and keeps its cursor.
  if (!m_bPressed)
    OnSetCursor(x, y);
  OnMouseMove(MouseFlagsOf(e), x, y);
}

void CPrintInterfaceView::keyPressEvent(QKeyEvent* e)
{
  const UINT vk = VirtualKeyOf(e);
  // Keys that HandleKeyDown does not consume go on to the base view.
  if (!HandleKeyDown(vk, (e->modifiers() & Qt::ShiftModifier) != 0))
    COstrelView::keyPressEvent(e);
}

void CPrintInterfaceView::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
  HandleKeyDown(key, FALSE);
}

// This route carries no modifier state, so Shift counts as up and 'Z' is reported as not handled.
BOOL CPrintInterfaceView::OnArrowKey(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
  return HandleKeyDown(key, FALSE);
}

// Returns TRUE when the key is used up. Delete is used up even when there is nothing to delete.
BOOL CPrintInterfaceView::HandleKeyDown(UINT key, BOOL shift)
{
  switch (key)
  {
  case VK_PRIOR: ScrollJob(true, JobScrollCode::PageBack, 0); return TRUE;
  case VK_NEXT: ScrollJob(true, JobScrollCode::PageForward, 0); return TRUE;
  case VK_UP: ScrollJob(true, JobScrollCode::LineBack, 0); return TRUE;
  case VK_DOWN: ScrollJob(true, JobScrollCode::LineForward, 0); return TRUE;
  case VK_LEFT: ScrollJob(false, JobScrollCode::LineBack, 0); return TRUE;
  case VK_RIGHT: ScrollJob(false, JobScrollCode::LineForward, 0); return TRUE;
  case VK_DELETE:
    if (const UINT command = JobDeleteKeyCommand(m_layout))
      ::SendCommand(this, command);
    return TRUE;
  case 'Z':
    if (!shift)
      return FALSE;
    JobSwapZoomTool(&m_bZoomInTool, &m_bZoomOutTool);
    // Refreshes the cursor at the last known mouse place, so the swapped tool shows without
    // waiting for a move.
    OnSetCursor(m_ptMouse.x, m_ptMouse.y);
    return TRUE;
  default: return FALSE;
  }
}

// --- Cursor ------------------------------------------------------------------------------------

BOOL CPrintInterfaceView::OnSetCursor(int x, int y)
{
  if (m_bZoomInTool || m_bZoomOutTool)
  {
    setCursor(ResourceCursor(m_bZoomInTool ? CURSOR_ZOOM_IN : CURSOR_ZOOM_OUT));
    return TRUE;
  }
  m_bOnHandle = FALSE;
  m_nHandle = -1;
  if (JobHandlesOffered(m_layout))
  {
    for (int i = 0; i < 4; ++i)
    {
      const POINT h = m_aptHandles[i];
      if (x >= h.x - 4 && x <= h.x + 4 && y >= h.y - 4 && y <= h.y + 4)
      {
        m_bOnHandle = TRUE;
        // Handles are numbered 1 to 4 from the top right, counter-clockwise. Even numbers are top
        // left and bottom right and get the falling diagonal; odd ones get the rising diagonal.
        m_nHandle = i + 1;
        setCursor(QCursor(m_nHandle % 2 == 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor));
        return TRUE;
      }
    }
  }
  setCursor(QCursor(Qt::ArrowCursor));
  return TRUE;
}

void CPrintInterfaceView::ApplyDragCursor()
{
  setCursor(ResourceCursor(CURSOR_DRAG));
}

// --- Drag feedback -------------------------------------------------------------------------------

void CPrintInterfaceView::DrawLayoutUnderDrag(const RECT& rect)
{
  // What was asked to be drawn is drawn first, so that no later paint
  // covers the outlines drawn next.
  repaint();
  CPlacedImage* const image = m_layout.m_pSelImage;
  CPlacedImage* const group = m_layout.m_pSelGroup;
  std::vector<CPlacedImage*> blocks;
  blocks.swap(m_layout.m_aSelBlocks);
  const BOOL dragging = m_bDragging;
  m_layout.m_pSelImage = m_layout.m_pSelGroup = nullptr;
  m_bDragging = FALSE;
  {
    CClientDC dc(this);
    dc.IntersectClipRect(rect.left, rect.top, rect.right, rect.bottom);
    dc.FillSolidRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, RGB(255, 255, 255));
    OnDraw(&dc);
  }
  m_bDragging = dragging;
  m_layout.m_pSelImage = image;
  m_layout.m_pSelGroup = group;
  m_layout.m_aSelBlocks.swap(blocks);
}

// Toggles the outline of the current gesture by inverting pixels: one call shows it, a second call
// with the same state takes it away. Changing m_rcResize, m_aptFrame or m_ptDragCurrent between
// the two would leave traces on the screen.
void CPrintInterfaceView::DrawDragOutlines()
{
  CClientDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  // Never inside the rulers.
  if (RulersShown())
    dc.IntersectClipRect(m_nRulerSize, m_nRulerSize, rc.right, rc.bottom);
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&pen);
  const int oldRop = dc.SetROP2(R2_NOT);
  auto outline = [&dc](const POINT (&c)[4]) {
    const POINT closed[5] = {c[0], c[1], c[2], c[3], c[0]};
    dc.Polyline(closed, 5);
  };
  auto toClient = [this](double x, double y) {
    JOBPOINT c;
    CanvasToClient(x, y, &c);
    return POINT{Round(c.x), Round(c.y)};
  };
  if (m_bOnHandle)
  {
    // The resize frame is already in client pixels; the other two cases convert from canvas
    // pixels.
    const RECT& f = m_rcResize;
    outline({{f.right, f.top}, {f.left, f.top}, {f.left, f.bottom}, {f.right, f.bottom}});
  }
  else if (!m_layout.m_aSelBlocks.empty())
  {
    // Block outlines are worked out anew from the distance dragged, so moving m_ptDragCurrent is
    // enough to move them all.
    const double dx = m_ptDragCurrent.x - m_ptDragOrigin.x, dy = m_ptDragCurrent.y - m_ptDragOrigin.y;
    for (CPlacedImage* b : m_layout.m_aSelBlocks)
    {
      JOBBOUNDS box{b->m_dX, b->m_dX + b->m_dWidth, b->m_dY, b->m_dY + b->m_dHeight};
      if (b->m_nGroup > 0)
        m_layout.GetBlockBounds(b, &box, FALSE);
      const double l = CmToCanvas(box.left) + dx, r = CmToCanvas(box.right) + dx;
      const double t = CmToCanvas(box.top) + dy, bt = CmToCanvas(box.bottom) + dy;
      outline({toClient(r, t), toClient(l, t), toClient(l, bt), toClient(r, bt)});
    }
  }
  else
  {
    POINT c[4];
    for (int i = 0; i < 4; ++i)
      c[i] = toClient(m_aptFrame[i].x, m_aptFrame[i].y);
    outline(c);
  }
  dc.SetROP2(oldRop);
  dc.SelectObject(oldPen);
}

// Enters the dragging state and draws the first outline. Unless a handle is held or blocks are
// selected, there must be a selected image or group, since sel is dereferenced; OnTimer checks
// this before it calls.
void CPrintInterfaceView::BeginDrag()
{
  RECT rc;
  GetClientRect(&rc);
  m_bDragging = TRUE;
  if (m_layout.m_aSelBlocks.empty() && !m_bOnHandle)
  {
    // The frame of the selection, in canvas px: TR, TL, BL, BR.
    CPlacedImage* sel = m_layout.m_pSelImage ? m_layout.m_pSelImage : m_layout.m_pSelGroup;
    JOBBOUNDS b{sel->m_dX, sel->m_dX + sel->m_dWidth, sel->m_dY, sel->m_dY + sel->m_dHeight};
    if (!m_layout.m_pSelImage)
      m_layout.GetBlockBounds(sel, &b, FALSE);
    // OnMouseMove leaves m_ptDragCurrent alone until dragging starts. After a press on a record
    // the offset is therefore still zero, and the first move afterwards carries the frame the
    // whole distance from the press point.
    const double dx = m_ptDragCurrent.x - m_ptDragOrigin.x, dy = m_ptDragCurrent.y - m_ptDragOrigin.y;
    const double l = CmToCanvas(b.left) + dx, r = CmToCanvas(b.right) + dx;
    const double t = CmToCanvas(b.top) + dy, bt = CmToCanvas(b.bottom) + dy;
    m_aptFrame[0] = {r, t};
    m_aptFrame[1] = {l, t};
    m_aptFrame[2] = {l, bt};
    m_aptFrame[3] = {r, bt};
  }
  DrawLayoutUnderDrag(rc);
  DrawDragOutlines();
}

// --- Buttons ---------------------------------------------------------------------------------

void CPrintInterfaceView::OnLButtonDown(UINT flags, int x, int y)
{
  JOBPOINT p;
  if (!ClientToCanvas(x, y, &p))
    return;
  m_bPressed = TRUE;
  setFocus();
  if (m_bZoomInTool || m_bZoomOutTool)
  {
    m_ptDragOrigin = m_ptDragCurrent = p;
    m_bRubberBand = TRUE;
    return;
  }
  if (m_bOnHandle && JobHandlesOffered(m_layout))
  {
    m_ptDragOrigin = m_ptDragCurrent = p;
    // Entries 1 and 3 are the top left and bottom right corners in the order DrawSelectionFrame
    // stores them. A handle drag begins at once, without the timer.
    const POINT tl = m_aptHandles[1], br = m_aptHandles[3];
    m_rcResize = {tl.x, tl.y, br.x, br.y};
    BeginDrag();
    return;
  }
  m_bOnHandle = FALSE;
  CPlacedImage* hit = JobHitRecord(m_layout.m_pImages, p.x, p.y, m_layout.m_nCanvasDpi);
  if (flags & MK_CONTROL)
  {
    // Read before JobCtrlClick, which may change the selection; losing a single selection needs a
    // repaint even when nothing was hit.
    const bool hadSingle = m_layout.m_pSelImage || m_layout.m_pSelGroup;
    JobCtrlClick(m_layout, hit);
    if (hit || hadSingle)
      Invalidate(TRUE);
    return;
  }
  m_ptDragOrigin = m_ptDragCurrent = p;
  if (!m_layout.m_aSelBlocks.empty())
  {
    // On a selected block the press may become a move; elsewhere it starts a rectangle.
    if (JobOnSelectedBlock(m_layout, p.x, p.y))
      SetTimer(DRAG_TIMER_ID, 200);
    else
      m_bRubberBand = TRUE; // the block selection stays until the button goes up
    return;
  }
  if (JobSelectClicked(m_layout, hit))
    Invalidate(TRUE);
  // The timer separates a click from a drag: a release within 200 ms stops it in OnLButtonUp, and
  // just the selection remains.
  if (hit)
    SetTimer(DRAG_TIMER_ID, 200);
  else
    m_bRubberBand = TRUE;
}

void CPrintInterfaceView::OnTimer(UINT nIDEvent)
{
  if (nIDEvent == HOVER_TIMER_ID)
  {
    ShowHoverInfo();
    return;
  }
  if (nIDEvent != DRAG_TIMER_ID)
  {
    COstrelView::OnTimer(nIDEvent);
    return;
  }
  ApplyDragCursor();
  // The timer keeps ticking until the button goes up, so the flag makes sure that the drag begins
  // once.
  if (!m_bDragging && (m_layout.m_pSelImage || m_layout.m_pSelGroup || !m_layout.m_aSelBlocks.empty()))
    BeginDrag();
}

void CPrintInterfaceView::OnMouseMove(UINT /*flags*/, int x, int y)
{
  m_ptMouse = {x, y};
  JOBPOINT p;
  if (!ClientToCanvas(x, y, &p))
    return;
  RECT rc;
  GetClientRect(&rc);
  if (m_bRubberBand)
  {
    CClientDC dc(this);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    const int oldRop = dc.SetROP2(R2_NOT);
    // Erase, move the point, draw again. Right after the press both points are equal, every edge
    // has no length, and the first call draws nothing.
    DrawRubberBand(&dc);
    m_ptDragCurrent = p;
    DrawRubberBand(&dc);
    dc.SetROP2(oldRop);
    dc.SelectObject(oldPen);
    return;
  }
  if (!m_bDragging)
  {
    if (RulersShown())
    {
      CClientDC dc(this);
      // m_ptRulerMark has to hold the place of the marks last drawn: they are drawn over there
      // first, then at the new point. OnDraw uses it too, to bring the marks back after a paint.
      DrawRulerMarks(&dc, m_ptRulerMark.x, m_ptRulerMark.y);
      DrawRulerMarks(&dc, x, y);
    }
    m_ptRulerMark = {x, y};
    return;
  }
  DrawDragOutlines(); // off
  if (m_bOnHandle)
  {
    // The frame keeps the selection's proportion; the margins and canvas
    // row 0 limit it (client px).
    JOBPOINT left, right, top;
    CanvasToClient(CmToCanvas(m_layout.m_dLeftMargin), 0, &left);
    CanvasToClient(CmToCanvas(m_layout.m_dMediaWidth - m_layout.m_dRightMargin), 0, &right);
    CanvasToClient(0, 0, &top);
    // Just x is passed on, so the sideways movement alone sets the size and the height follows
    // from the ratio.
    const JOBFRAME f = JobResizeFrame({m_rcResize.left, m_rcResize.top, m_rcResize.right, m_rcResize.bottom},
                                      m_nHandle, x, JobSelectionRatio(m_layout), Round(left.x), Round(right.x),
                                      Round(top.y));
    m_rcResize = {f.left, f.top, f.right, f.bottom};
    DrawDragOutlines();
    return;
  }
  // Above or below the window the view scrolls one step per move event. The outline is off at this
  // point, so the layout can be repainted, and p is converted again because the canvas has moved
  // under the pointer.
  if (y < 0 || y > rc.bottom)
  {
    AutoScrollStep(y < 0);
    DrawLayoutUnderDrag(rc);
    ClientToCanvas(x, y, &p);
  }
  if (m_layout.m_aSelBlocks.empty())
    for (JOBPOINT& c : m_aptFrame)
    {
      // Shifts the stored frame by the step since the last event: from x 100 to x 130, each corner
      // moves by 30 canvas pixels.
      c.x += p.x - m_ptDragCurrent.x;
      c.y += p.y - m_ptDragCurrent.y;
    }
  m_ptDragCurrent = p;
  DrawDragOutlines();
}

// Ends a drag with a zoom tool: a tiny rectangle acts as a click and sends the plain zoom command,
// a larger one sets the zoom and scrolls to its center.
void CPrintInterfaceView::EndZoomRectangle(int x, int y)
{
  m_bRubberBand = FALSE;
  JOBPOINT origin;
  CanvasToClient(m_ptDragOrigin.x, m_ptDragOrigin.y, &origin);
  const POINT press{Round(origin.x), Round(origin.y)};
  // One short side is enough: 40 by 3 pixels still counts as a click.
  if (std::abs(x - press.x) < 5 || std::abs(y - press.y) < 5)
  {
    Invalidate(TRUE);
    ::SendCommand(this, m_bZoomInTool ? ID_JOB_ZOOM_IN : ID_JOB_ZOOM_OUT);
    return;
  }
  RECT rc;
  GetClientRect(&rc);
  const bool rulers = RulersShown();
  const double zoom =
      JobZoomToolResult(m_dZoom, m_bZoomInTool != FALSE, press, {x, y}, rc.right, rc.bottom, rulers, m_nRulerSize);
  JOBPOINT release;
  ClientToCanvas(x, y, &release);
  // Taken in canvas pixels before SetZoom, because the release point converts differently once the
  // zoom has changed.
  const JOBPOINT centre{(m_ptDragOrigin.x + release.x) / 2, (m_ptDragOrigin.y + release.y) / 2};
  SetZoom(zoom);
  // The rectangle's centre comes to the centre of the area beside the rulers.
  const int start = rulers ? m_nRulerSize : 0;
  JOBPOINT now;
  CanvasToClient(centre.x, centre.y, &now);
  // Canvas pixels per client pixel. A zoom of 4 gives 0.25, while a reduction is kept as a
  // negative number, so -4 gives 4.
  const double perClient = m_dZoom >= 1 ? 1 / m_dZoom : -m_dZoom;
  // With start 20 and a right edge of 820 the target is 420. A center now at 500 is 80 client
  // pixels off, which at zoom 4 means scrolling 20 canvas pixels further.
  const double dx = (now.x - (start + rc.right) / 2.0) * perClient;
  const double dy = (now.y - (start + rc.bottom) / 2.0) * perClient;
  ScrollJob(false, JobScrollCode::Thumb, m_nScrollX + Round(dx));
  ScrollJob(true, JobScrollCode::Thumb, m_nScrollY + Round(dy));
  Invalidate(TRUE);
}

void CPrintInterfaceView::OnLButtonUp(UINT flags, int x, int y)
{
  // Stopped before the check below, so no late tick can start a drag after the button is up.
  KillTimer(DRAG_TIMER_ID);
  if (!m_bPressed)
    return;
  EndGesture(flags, x, y);
  // The cursor again follows the point (handles may be elsewhere now).
  OnSetCursor(x, y);
}

// Completes the gesture that is running, or does nothing if the press was a mere click on a
// record. Distances are in canvas pixels from the press point. Zoom rectangles are tested first,
// because they share m_bRubberBand with the selection rectangle.
void CPrintInterfaceView::EndGesture(UINT flags, int x, int y)
{
  m_bPressed = FALSE;
  JOBPOINT p;
  ClientToCanvas(x, y, &p);
  const double dx = p.x - m_ptDragOrigin.x, dy = p.y - m_ptDragOrigin.y;
  if (m_bRubberBand && (m_bZoomInTool || m_bZoomOutTool))
  {
    EndZoomRectangle(x, y);
    return;
  }
  if (m_bRubberBand)
  {
    m_bRubberBand = FALSE;
    JobRubberBandSelect(m_layout, m_ptDragOrigin.x, m_ptDragOrigin.y, p.x, p.y);
    Invalidate(TRUE);
    return;
  }
  if (!m_layout.m_aSelBlocks.empty())
  {
    if (m_bDragging)
    {
      // Cleared before the repaint, since OnDraw holds back the selection frame while a drag is
      // on.
      m_bDragging = FALSE;
      JobMoveBlocks(m_layout, dx, dy);
      UpdateScrollSizes();
      ScrollToSelection();
      Invalidate(TRUE);
    }
    else if (!(flags & MK_CONTROL))
    {
      // A click inside the block selection without a drag is settled here and not at the press,
      // which could still have become a move. With Ctrl held the press has already done its work.
      JobReleaseInBlocks(m_layout, JobHitRecord(m_layout.m_pImages, p.x, p.y, m_layout.m_nCanvasDpi));
      Invalidate(TRUE);
    }
    return;
  }
  if (!m_bDragging || (!m_layout.m_pSelImage && !m_layout.m_pSelGroup))
  {
    m_bDragging = FALSE;
    return;
  }
  m_bDragging = FALSE;
  if (m_bOnHandle)
  {
    // Uses the frame as the last move left it, in client pixels, so the result matches the outline
    // on the screen.
    JobResizeSelection(m_layout, GetJobGeometry(), m_nHandle,
                       {m_rcResize.left, m_rcResize.top, m_rcResize.right, m_rcResize.bottom});
    m_bOnHandle = FALSE;
  }
  else
    JobMoveSelection(m_layout, dx, dy);
  UpdateScrollSizes();
  ScrollToSelection();
  Invalidate(TRUE);
}

// --- Context menus ---------------------------------------------------------------------------

void CPrintInterfaceView::OnRButtonDown(UINT /*flags*/, int x, int y)
{
  JOBPOINT p;
  if (!ClientToCanvas(x, y, &p))
    return;
  CPlacedImage* hit = JobHitRecord(m_layout.m_pImages, p.x, p.y, m_layout.m_nCanvasDpi);
  // Kept for comparison, because JobRightClick may change the selection; a repaint is asked for
  // when either pointer differs afterwards.
  CPlacedImage* const image = m_layout.m_pSelImage;
  CPlacedImage* const group = m_layout.m_pSelGroup;
  const JOBMENUSTATE state = JobRightClick(m_layout, hit);
  if (image != m_layout.m_pSelImage || group != m_layout.m_pSelGroup)
    Invalidate(TRUE);
  if (!state.nMenu)
    return;
  CCmdTarget* const route = ContextMenuRoute(this);
  std::unique_ptr<QMenu> menu = MakeContextMenu(state, this, route);
  const QPoint at = mapToGlobal(QPoint(x, y));
  UINT command = 0;
  // A dismissed menu yields no action, so command stays 0 and nothing is sent.
  if (MenuRunner())
    command = MenuRunner()(menu.get(), at);
  else if (QAction* chosen = menu->exec(at); chosen && chosen->isEnabled())
    command = chosen->data().toUInt();
  if (command)
    ::SendCommand(route, command);
}

// --- Auto-scroll and hover ---------------------------------------------------------------------

void CPrintInterfaceView::AutoScrollStep(BOOL up)
{
  RECT rc;
  GetClientRect(&rc);
  const int p = m_nScrollY;
  const int s = JobAutoScrollStep(m_dZoom, rc.bottom, m_layout.m_nCanvasHeight);
  // Keeps the position between 0 and the last canvas row: from 30, a step of 50 upwards ends at 0.
  // At a limit q equals p and no scroll is made.
  const int q = up ? std::max(p - s, 0) : std::min(p + s, m_layout.m_nCanvasHeight - 1);
  if (q != p)
    ScrollJob(true, JobScrollCode::Thumb, q);
}

void CPrintInterfaceView::ShowHoverInfo()
{
  const CProgramState* app = ProgramState();
  // The timer runs in every view of this kind, so inactive ones leave the message text alone.
  if (!app || app->m_pActiveView != this)
    return;
  const QPoint screen = QCursor::pos();
  // The pointer is polled in screen coordinates, and m_hover carries state from one tick to the
  // next; JobHoverTick decides whether this tick should show anything.
  if (!JobHoverTick(m_hover, {screen.x(), screen.y()}))
    return;
  const QPoint client = mapFromGlobal(screen);
  JOBPOINT p;
  if (!ClientToCanvas(client.x(), client.y(), &p))
    return;
  const CPlacedImage* r = JobHoverRecord(m_layout.m_pImages, p.x, p.y, m_layout.m_nCanvasDpi);
  CMDIFrameWnd* frame = AfxGetMainWnd();
  if (!r || !frame)
    return;
  const std::string& name = *r->m_pszFileName;
  frame->SetMessageText(JobHoverText(name, r->m_dWidth, r->m_dHeight, app->m_nUnits, JobHoverColorModel(name)));
}
