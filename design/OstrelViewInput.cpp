// COstrelView: mouse and keys. Input goes to the current tool's hooks with
// the Alt state in the flags, except while one of the view's own pick modes
// is on; the active view shows the pointer position and colour on the
// status bar.
#include "design/OstrelView.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WinInput.h"
#include "design/ColorReadout.h"
#include "workbench/ProgramState.h"
#include "design/OstrelDoc.h"
#include "design/ViewReadout.h"
#include "workbench/Workbench.h"
#include "tools/selection/PasteTool.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Numbers that ApplyCursor turns into Qt shapes; any other one, such as the 0 from EndPickModes,
// gives the arrow.
constexpr int CURSOR_COLOR_PICK = 135;
constexpr int CURSOR_PROTECT_PICK = 148;

// The tool, with its view pointer set to view; null without a tool.
CPaintTool* ToolFor(COstrelView* view)
{
  CPaintTool* tool = g_paintContext.m_pTool;
  // One tool serves all views, so its view pointer has to follow the view that received the event
  // before a hook runs.
  if (tool)
    tool->m_pView = view;
  return tool;
}

int AltFlag()
{
  CProgramState* app = ProgramState();
  // 0x20 from a system key press until the Alt release is seen, by OnSysKeyUp or by the view
  // timer. The handlers merge it into the mouse flags.
  return app ? app->m_nAltFlag : 0;
}

} // namespace

int g_nReadoutWidth = 100;
int g_nHighlightBlink = 0;
BOOL g_bFullViewToggle = FALSE;

void COstrelView::ApplyCursor(int cursorId)
{
  switch (cursorId)
  {
  case CURSOR_COLOR_PICK: setCursor(Qt::CrossCursor); break;
  case CURSOR_PROTECT_PICK: setCursor(Qt::PointingHandCursor); break;
  default: setCursor(Qt::ArrowCursor); break;
  }
}

void COstrelView::EndPickModes()
{
  // The low four bits hold the pick modes: 1 picks a colour, 2 a protected colour, 4 a palette
  // entry. The higher bits belong to other uses and are kept.
  m_nModeFlags &= ~0xF;
  ApplyCursor(0);
}

void COstrelView::EndLayerPicks()
{
  EndPickModes();
  RestoreHighlightedEntry();
}

// Puts back the palette colour that ShowPointerReadout replaced with black or white. That
// replacement is made in the layer's real palette, so it must be undone whenever the pick ends.
void COstrelView::RestoreHighlightedEntry()
{
  // -1 means nothing is highlighted. The index is set back to that below, so a second call does
  // nothing.
  if (m_nSavedEntryIndex == -1)
    return;
  CTiledImage* layer = m_pSavedEntryLayer;
  COstrelDoc* doc = GetDocument();
  if (layer && layer->m_pPalette && doc &&
      std::find(doc->m_aLayers.begin(), doc->m_aLayers.end(), layer) != doc->m_aLayers.end())
    layer->m_pPalette[m_nSavedEntryIndex] = m_savedEntry;
  m_nSavedEntryIndex = -1;
  m_pSavedEntryLayer = nullptr;
  Invalidate(TRUE);
  if (CProgramState* app = ProgramState(); app && app->m_pPaletteDlg)
    app->m_pPaletteDlg->update();
}

// --- Qt events to the handlers -------------------------------------------------------------

namespace {

using ButtonHandler = void (COstrelView::*)(UINT, int, int);

// Left, middle, right handler of one kind of button message.
void DispatchButton(COstrelView* view, QMouseEvent* e, ButtonHandler left, ButtonHandler middle,
                    ButtonHandler right)
{
  const UINT flags = MouseFlagsOf(e);
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  // Further buttons, such as back and forward, reach no handler.
  switch (e->button())
  {
  case Qt::LeftButton: (view->*left)(flags, x, y); break;
  case Qt::MiddleButton: (view->*middle)(flags, x, y); break;
  case Qt::RightButton: (view->*right)(flags, x, y); break;
  default: break;
  }
}

} // namespace

void COstrelView::mousePressEvent(QMouseEvent* e)
{
  DispatchButton(this, e, &COstrelView::OnLButtonDown, &COstrelView::OnMButtonDown, &COstrelView::OnRButtonDown);
}

void COstrelView::mouseReleaseEvent(QMouseEvent* e)
{
  DispatchButton(this, e, &COstrelView::OnLButtonUp, &COstrelView::OnMButtonUp, &COstrelView::OnRButtonUp);
}

void COstrelView::mouseDoubleClickEvent(QMouseEvent* e)
{
  DispatchButton(this, e, &COstrelView::OnLButtonDblClk, &COstrelView::OnMButtonDblClk,
                 &COstrelView::OnRButtonDblClk);
}

void COstrelView::mouseMoveEvent(QMouseEvent* e)
{
  OnMouseMove(MouseFlagsOf(e), static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  // Qt sends no message that asks for a cursor, so the question is put to the tool after each
  // move, and in enterEvent on arrival.
  OnSetCursor();
}

void COstrelView::wheelEvent(QWheelEvent* e)
{
  // A notch scrolls a page step of the scroll handler (a line is one image
  // pixel, too little for a wheel), through the handler itself: the moved
  // picture, the clamping and the repeat's wrap are the scroll bar's.
  e->accept();
  CTiledImage* active = GetActiveLayer();
  if (!active)
    return;
  const VIEWGEOMETRY g = GetGeometry();
  const SIZE ext = DisplayedExtent(active);
  const QPoint delta = e->angleDelta();
  // The two directions are handled one after the other, so a touchpad gesture that moves both ways
  // scrolls both.
  for (bool vertical : {true, false})
  {
    const int turn = vertical ? delta.y() : delta.x();
    if (turn == 0)
      continue;
    const int step = WheelScrollStep(m_nZoom, vertical ? ext.cy : ext.cx, ViewSpan(m_nZoom, vertical ? g.cy : g.cx), turn);
    Scroll(vertical, SB_THUMBPOSITION, (vertical ? m_nVPos : m_nHPos) - step);
  }
}

void COstrelView::keyPressEvent(QKeyEvent* e)
{
  const UINT vk = VirtualKeyOf(e);
  // A key without a virtual key code is left to the base class, and the tool never hears of it.
  if (!vk)
  {
    CView::keyPressEvent(e);
    return;
  }
  const UINT flags = KeyMessageFlags(e, vk, false);
  // Alt and keys pressed with Alt are system keys.
  if (vk == VK_MENU || (e->modifiers() & Qt::AltModifier))
    OnSysKeyDown(vk, 1, flags);
  else
    OnKeyDown(vk, 1, flags);
}

void COstrelView::keyReleaseEvent(QKeyEvent* e)
{
  const UINT vk = VirtualKeyOf(e);
  // Qt also reports releases while a held key repeats. They are kept from the tool, which would
  // otherwise take the key as let go.
  if (!vk || e->isAutoRepeat())
  {
    CView::keyReleaseEvent(e);
    return;
  }
  const UINT flags = KeyMessageFlags(e, vk, true);
  // The key itself is tested too, because the modifiers may no longer contain Alt when Alt is the
  // key released.
  if (vk == VK_MENU || (e->modifiers() & Qt::AltModifier))
    OnSysKeyUp(vk, 1, flags);
  else
    OnKeyUp(vk, 1, flags);
}

void COstrelView::focusOutEvent(QFocusEvent* e)
{
  CView::focusOutEvent(e);
  OnKillFocus(CWnd::FromWidget(QApplication::focusWidget()));
}

void COstrelView::leaveEvent(QEvent* e)
{
  CView::leaveEvent(e);
  // The cursor left the client area: the tool may end its feedback.
  if (CPaintTool* tool = g_paintContext.m_pTool)
    RunCommand([&] { tool->OnCursorLeftView(this); });
}

void COstrelView::enterEvent(QEnterEvent* e)
{
  CView::enterEvent(e);
  OnSetCursor();
}

// --- Buttons --------------------------------------------------------------------------------

void COstrelView::OnLButtonDown(UINT flags, int x, int y)
{
  // Set before any hook runs: while it is TRUE the view timer leaves the selection outline alone,
  // so nothing is drawn into the middle of a drag.
  m_bButtonHeld = TRUE;
  RunCommand([&] {
    CProgramState* app = ProgramState();
    // Alt was released where the view did not see it.
    if (app && app->m_nAltFlag == 0x20 && !IsAltKeyDown())
    {
      OnSysKeyUp(VK_MENU, 1, 0);
      return;
    }
    // A pick mode takes the click for itself; the tool gets neither this press nor the matching
    // release.
    if (m_nModeFlags & 0xF)
    {
      PickColorAt(flags, x, y);
      return;
    }
    CPaintTool* tool = ToolFor(this);
    // With Alt down the tool gets no left press, whereas right and middle presses still reach it
    // with the Alt flag added.
    if (tool && !IsAltKeyDown())
      tool->OnLButtonDown(flags | AltFlag(), x, y);
  });
}

void COstrelView::OnRButtonDown(UINT flags, int x, int y)
{
  m_bButtonHeld = TRUE;
  RunCommand([&] {
    CProgramState* app = ProgramState();
    if (app && app->m_nAltFlag == 0x20 && !IsAltKeyDown())
      OnSysKeyUp(VK_MENU, 1, 0);
    if (m_nModeFlags & 0xF)
    {
      PickColorAt(flags, x, y);
      return;
    }
    if (CPaintTool* tool = ToolFor(this))
      tool->OnRButtonDown(flags | AltFlag(), x, y);
  });
}

void COstrelView::OnMButtonDown(UINT flags, int x, int y)
{
  m_bButtonHeld = TRUE;
  RunCommand([&] {
    if (m_nModeFlags & 0xF)
    {
      PickColorAt(flags, x, y);
      return;
    }
    if (CPaintTool* tool = ToolFor(this))
      tool->OnMButtonDown(flags | AltFlag(), x, y);
  });
}

// Qt sends a double-click in place of the second press, so the button counts as held here as well.
// The hook is the tool method to call, which lets the three buttons share this code.
void COstrelView::DoubleClick(UINT flags, int x, int y, void (CPaintTool::*hook)(UINT, int, int))
{
  m_bButtonHeld = TRUE;
  RunCommand([&] {
    if (m_nModeFlags & 0xF)
      PickColorAt(flags, x, y);
    else if (CPaintTool* tool = ToolFor(this))
      (tool->*hook)(flags | AltFlag(), x, y);
  });
}

void COstrelView::OnLButtonDblClk(UINT flags, int x, int y)
{
  DoubleClick(flags, x, y, &CPaintTool::OnLButtonDblClk);
}

// A middle double-click reaches the tool as a left one.
void COstrelView::OnMButtonDblClk(UINT flags, int x, int y)
{
  DoubleClick(flags, x, y, &CPaintTool::OnLButtonDblClk);
}

void COstrelView::OnRButtonDblClk(UINT flags, int x, int y)
{
  DoubleClick(flags, x, y, &CPaintTool::OnRButtonDblClk);
}

void COstrelView::OnLButtonUp(UINT flags, int x, int y)
{
  // A release ends the drag only when no other button is still down.
  const BOOL held = (flags & (MK_RBUTTON | MK_MBUTTON)) != 0;
  m_bButtonHeld = held;
  RunCommand([&] {
    if (m_nModeFlags & 0xF)
      return;
    CProgramState* app = ProgramState();
    if (app && app->m_pActiveView == this)
      Workbench().RepaintNavigatorPicture();
    if (CPaintTool* tool = ToolFor(this))
      tool->OnLButtonUp(flags | AltFlag(), x, y);
  });
  // Set a second time because a hook may open a box or run events, and a mouse move handled
  // meanwhile sets the field itself.
  m_bButtonHeld = held;
}

// Release of the middle or right button; othersHeld names the two buttons that would keep the drag
// going. The left button has its own version because it also repaints the Navigator picture.
void COstrelView::ButtonUp(UINT flags, int x, int y, UINT othersHeld, void (CPaintTool::*hook)(UINT, int, int))
{
  const BOOL held = (flags & othersHeld) != 0;
  m_bButtonHeld = held;
  RunCommand([&] {
    if (m_nModeFlags & 0xF)
      return;
    if (CPaintTool* tool = ToolFor(this))
      (tool->*hook)(flags | AltFlag(), x, y);
  });
  m_bButtonHeld = held;
}

void COstrelView::OnMButtonUp(UINT flags, int x, int y)
{
  ButtonUp(flags, x, y, MK_LBUTTON | MK_RBUTTON, &CPaintTool::OnMButtonUp);
}

void COstrelView::OnRButtonUp(UINT flags, int x, int y)
{
  ButtonUp(flags, x, y, MK_LBUTTON | MK_MBUTTON, &CPaintTool::OnRButtonUp);
}

void COstrelView::OnMouseMove(UINT flags, int x, int y)
{
  RunCommand([&] {
    CPaintTool* current = g_paintContext.m_pTool;
    // The keyboard focus follows the mouse, so tool keys work without a click first. While the
    // tool with command 32852 is current the focus is not taken.
    if (!hasFocus() && !(current && current->m_nCommandID == 32852))
      setFocus(Qt::MouseFocusReason);
    CProgramState* app = ProgramState();
    if (app && app->m_bShowRuler)
    {
      CClientDC dc(this);
      // The first call inverts the old marks away, the second draws the new ones. Both must come
      // before m_ptMouse changes, or the old marks would stay on the ruler.
      DrawRulerMarks(&dc, m_ptMouse.x, m_ptMouse.y);
      DrawRulerMarks(&dc, x, y);
    }
    m_ptMouse = {x, y};
    // Taken afresh from the flags on each move, which also corrects the field when a release went
    // to another window.
    m_bButtonHeld = (flags & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) != 0;
    // A view that is not active has now moved its marks and stored the position, but it leaves the
    // status bar and the tool alone.
    if (!app || app->m_pActiveView != this)
      return;
    ShowPointerReadout(flags | app->m_nAltFlag, x, y);
    if (m_nModeFlags & 0xF)
      return;
    if (CPaintTool* tool = ToolFor(this))
      tool->OnMouseMove(flags | app->m_nAltFlag, x, y);
  });
}

BOOL COstrelView::OnSetCursor()
{
  const int modes = m_nModeFlags & 0xF;
  // Only the protect pick alone gets the hand; any other pick mode, or a combination, gets the
  // cross.
  if (modes == 2)
  {
    ApplyCursor(CURSOR_PROTECT_PICK);
    return TRUE;
  }
  if (modes)
  {
    ApplyCursor(CURSOR_COLOR_PICK);
    return TRUE;
  }
  CProgramState* app = ProgramState();
  CPaintTool* tool = g_paintContext.m_pTool;
  // The tools with commands 32935 and 32940 set the cursor in any view, the others only in the
  // active one.
  if (tool && (tool->m_nCommandID == 32935 || tool->m_nCommandID == 32940 || (app && app->m_pActiveView == this)))
  {
    tool->m_pCursorView = tool->m_pView = this;
    BOOL result = FALSE;
    RunCommand([&] { result = tool->OnSetCursor(this, 1, 0x200); });
    return result;
  }
  ApplyCursor(0);
  return FALSE;
}

// --- Keys ---------------------------------------------------------------------------------------

void COstrelView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  RunCommand([&] {
    CProgramState* app = ProgramState();
    if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN)
    {
      // A view that moves something with the arrows takes them; a design
      // view has none and hands them to the tool like any other key.
      auto* active = app ? dynamic_cast<COstrelView*>(app->m_pActiveView) : nullptr;
      // The active view is asked first and need not be this one. If it does not take the key, or
      // is of another class, the key goes on to the tool.
      if (active && active->OnArrowKey(key, repeat, flags))
        return;
    }
    else if ((key == 0x43 || key == 0x63) && app)
    {
      // DrawHairCross takes its colour from this index. It is saved at once, so the choice is
      // there at the next start.
      app->m_nRubberLine = NextRubberLine(app->m_nRubberLine);
      WriteProfileInt("RubberLine", "m_nRubberLine", app->m_nRubberLine);
      Invalidate(TRUE);
      return;
    }
    else if (key == 0x46 || key == 0x66)
    {
      if (g_bFullViewToggle)
      {
        const QSize screen = this->screen() ? this->screen()->size() : QSize(1024, 768);
        setGeometry(-40, -40, screen.width() + 80, screen.height() + 80);
      }
      g_bFullViewToggle = !g_bFullViewToggle;
      return;
    }
    if (CPaintTool* tool = ToolFor(this))
      tool->OnKeyDown(key, repeat, flags);
  });
}

void COstrelView::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
  RunCommand([&] {
    if (CPaintTool* tool = ToolFor(this))
      tool->OnKeyUp(key, repeat, flags);
  });
}

void COstrelView::OnKillFocus(CWnd* pNewWnd)
{
  RunCommand([&] {
    if (CPaintTool* tool = g_paintContext.m_pTool)
    {
      tool->m_pCursorView = this;
      tool->OnKillFocus(pNewWnd);
    }
  });
}

void COstrelView::OnSysKeyDown(UINT key, UINT repeat, UINT flags)
{
  RunCommand([&] {
    CProgramState* app = ProgramState();
    // Any system key sets the flag, not Alt alone, and it stays set until Alt is seen to be up.
    if (app)
      app->m_nAltFlag = 0x20;
    // Only these two exact flag values start the colour pick; an Alt press with other flags goes
    // on to the tool.
    if (key == VK_MENU && (flags == 0x2038 || flags == 0x2138))
    {
      // Replaces a pick mode that was already running instead of adding to it.
      m_nModeFlags = (m_nModeFlags & ~0xF) | 1;
      ApplyCursor(CURSOR_COLOR_PICK);
      return;
    }
    if (key == 0x42 && flags == 0x2030)
    {
      BeginProtectColorPick();
      return;
    }
    if (CPaintTool* tool = ToolFor(this))
      tool->OnSysKeyDown(key, repeat, flags);
  });
}

void COstrelView::OnSysKeyUp(UINT key, UINT repeat, UINT flags)
{
  RunCommand([&] {
    // The tool hears every system key release, and for Alt it does so while m_nAltFlag is still
    // set.
    if (CPaintTool* tool = ToolFor(this))
      tool->OnSysKeyUp(key, repeat, flags);
    if (key != VK_MENU || (flags != 0xC038 && flags != 0xC138))
      return;
    CProgramState* app = ProgramState();
    if (app)
      app->m_nAltFlag = 0;
    // Ends whichever pick mode is on, including one started from a menu, and gives a highlighted
    // palette entry its colour back.
    EndPickModes();
    RestoreHighlightedEntry();
  });
}

void COstrelView::OnTimer(UINT nIDEvent)
{
  RunCommand([&] {
    CProgramState* app = ProgramState();
    if (nIDEvent == VIEW_TIMER_ID)
    {
      if (app && app->m_nAltFlag == 0x20 && !IsAltKeyDown())
      {
        // Alt went up in another window.
        app->m_nAltFlag = 0;
        EndPickModes();
        Workbench().RepaintProtectColorPanel();
        return;
      }
      // No outline is drawn during a drag; it moves on with the first tick after the button is
      // released.
      if (m_bButtonHeld)
        return;
      DrawSelectionOutline(TRUE);
      return;
    }
    // Timers with another id belong to the tool.
    if (CPaintTool* tool = ToolFor(this))
      tool->OnTimer(nIDEvent);
  });
}

// --- Picks ----------------------------------------------------------------------------------------

void COstrelView::PickColorAt(UINT flags, int x, int y)
{
  // The middle button also leads here but picks nothing, unless the left or right button is down
  // with it.
  if (!(flags & (MK_LBUTTON | MK_RBUTTON)) || !(m_nModeFlags & 0xF))
    return;
  QApplication::beep();
  CProgramState* app = ProgramState();
  if (!app)
    return;
  const bool left = (flags & MK_LBUTTON) != 0;
  // Starts as the present index because a 24-bit layer has none to offer: there the colour changes
  // and the index stays as it was. With both buttons down the left one decides.
  int index = left ? app->m_nForeIndex : app->m_nBackIndex;
  POINT client = {x, y};
  POINT p = {0, 0};
  g_paintContext.ClientToImageClamped(&client, &p);
  CTiledImage* layer = GetActiveLayer();
  if (!layer)
    return;
  COLORREF colour = 0;
  bool floating = false;
  // Inside the paste frame the floating image answers where it is opaque.
  auto* paste = dynamic_cast<CPasteTool*>(g_paintContext.m_pTool);
  if (paste && paste->m_nCommandID == 57637 && paste->m_nHandle == 0)
  {
    POINT at = {0, 0};
    g_paintContext.ClientToImage(&client, &at);
    int pasteIndex = -1;
    // 0 means the floating image answered; index and colour then come from it, and the layer below
    // is not read.
    floating = paste->GetColorAt(at.x, at.y, &pasteIndex, &colour) == 0;
    if (floating)
      index = pasteIndex;
  }
  if (!floating && layer->m_nBits == 24)
  {
    // A 24-bit row stores blue, green, red, so the bytes are swapped round for the COLORREF.
    BYTE bgr[3];
    layer->GetRow(p.x, p.y, 1, bgr, 0xFFFFFFFF);
    colour = RGB(bgr[2], bgr[1], bgr[0]);
  }
  else if (!floating)
  {
    DWORD raw = 0;
    layer->GetPixel(p.x, p.y, &raw);
    index = static_cast<int>(raw & 0xFF);
    const RGBQUAD& q = layer->m_pPalette[index];
    colour = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  // Mode 1 sets the foreground or background colour, mode 2 passes on the index. With mode 4 alone
  // a click changes nothing, since that mode works while the pointer moves.
  if (m_nModeFlags & 1)
  {
    int which;
    if (left)
    {
      app->m_crForeColor = colour;
      app->m_nForeIndex = index;
      which = TOOL_NOTIFY_FORE_COLOR;
    }
    else
    {
      app->m_crBackColor = colour;
      app->m_nBackIndex = index;
      which = TOOL_NOTIFY_BACK_COLOR;
    }
    // The tool is told after the colour and index are stored, so it finds the new values when it
    // looks them up.
    if (CPaintTool* tool = g_paintContext.m_pTool)
      tool->OnNotify(which, static_cast<int>(colour), index);
    // The colour page hears which side was picked (bit 31: background).
    Workbench().ColorPickedInView(left ? colour : colour | 0x80000000, index);
    if (app->m_pPaletteDlg)
      app->m_pPaletteDlg->update();
    // Shows the new colour in the swatches now instead of at the next mouse move.
    ShowPointerReadout(flags, x, y);
  }
  else if (m_nModeFlags & 2)
  {
    // Message 1126: the Select Protect Color bar takes the index when it exists.
    Workbench().ProtectColorPicked(index);
    m_nLastProtectPick = index;
  }
}

void COstrelView::BeginProtectColorPick()
{
  CTiledImage* layer = GetActiveLayer();
  // Protection works on palette indices, which a 24-bit layer does not have.
  if (!layer || layer->m_nBits == 24)
    return;
  // A mode that is already set is kept; only 0 is raised to 1.
  if (layer->m_nColorMaskMode == 0)
    layer->m_nColorMaskMode = 1;
  m_nModeFlags = (m_nModeFlags & ~0xF) | 2;
  Workbench().ShowProtectColorPanel();
  OnSetCursor();
}

void COstrelView::BeginPaletteEntryPick()
{
  CTiledImage* layer = GetActiveLayer();
  if (!layer || layer->m_nBits != 8)
    return;
  // Added to the modes that are on, while BeginProtectColorPick replaces them. ShowPointerReadout
  // does the highlighting and tests this bit by itself.
  m_nModeFlags |= 4;
  ApplyCursor(CURSOR_COLOR_PICK);
}

void COstrelView::ShowPointerReadout(UINT flags, int x, int y)
{
  CTiledImage* layer = GetActiveLayer();
  CProgramState* app = ProgramState();
  if (!layer || !app)
    return;
  RunCommand([&] {
    POINT client = {x, y};
    POINT p = {0, 0}, q = {0, 0};
    // Two points are kept: q, which may lie outside the layer, for the position text, and the
    // clamped p for reading pixels.
    g_paintContext.ClientToImageClamped(&client, &p);
    ClientToImage(x, y, &q, layer);
    CWorkbench& program = Workbench();
    const std::string position = FormatPointerPosition(app->m_nUnits, q, layer->m_nDpi);
    program.SetPointerPositionText(position);
    m_strReadout = position;
    CPaintTool* tool = g_paintContext.m_pTool;
    // The colour is shown in any pick mode or with the tools 602 and 650; otherwise only the
    // position is updated and the box is hidden.
    const bool colourShown = (m_nModeFlags & 0xF) || (tool && (tool->m_nCommandID == 602 || tool->m_nCommandID == 650));
    QWidget* statusBar = program.StatusBar();
    // Null without a status bar; the texts are still set, only the box is left out.
    CColorReadout* box = statusBar ? StatusColorReadout(statusBar) : nullptr;
    if (!colourShown)
    {
      if (box)
        box->hide();
      return;
    }
    DWORD c = 0;
    layer->GetPixelColor(&c, p.x, p.y);
    std::string line = FormatColorReadout(app->m_nUnits, c);
    COLORREADOUT readout;
    readout.text = line;
    // The stored colour has red in its third byte, a COLORREF in its first.
    readout.colour = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
    readout.swatches = (m_nModeFlags & 1) != 0;
    readout.fore = app->m_crForeColor;
    readout.back = app->m_crBackColor;
    if (layer->m_nBits == 8)
    {
      DWORD raw = 0;
      layer->GetPixelRaw(&raw, p.x, p.y);
      const int index = static_cast<int>(raw & 0xFF);
      readout.index = index;
      line += "  [" + std::to_string(index) + "]";
      // Acts only when the pointer reaches another entry. Resting on the same one must not save
      // again, because the saved colour would then be the highlight itself.
      if ((m_nModeFlags & 4) && index != m_nSavedEntryIndex)
      {
        // The entry under the pointer blinks black and white in the palette.
        RGBQUAD* pal = layer->m_pPalette;
        // There is room for one saved colour, so the previous entry gets its own back before the
        // next is stored.
        if (m_nSavedEntryIndex != -1)
          pal[m_nSavedEntryIndex] = m_savedEntry;
        m_nSavedEntryIndex = index;
        m_pSavedEntryLayer = layer;
        m_savedEntry = pal[index];
        // Black and white take turns from one highlighted entry to the next, by the lowest bit of
        // the counter.
        const BYTE v = (g_nHighlightBlink & 1) ? 0 : 255;
        pal[index] = RGBQUAD{v, v, v, 0};
        ++g_nHighlightBlink;
        Invalidate(TRUE);
        if (app->m_pPaletteDlg)
          app->m_pPaletteDlg->update();
      }
      g_paintContext.MarkPaletteEntry(index);
    }
    m_strColorReadout = line;
    program.SetStatusText(line);
    if (box)
      box->Show(readout, &g_nReadoutWidth);
  });
}

BOOL COstrelView::CheckActiveLayerVisible()
{
  COstrelDoc* doc = GetDocument();
  // Without a document the index is -1, which names no layer, so the message appears in that case
  // too.
  const int index = doc ? doc->GetActiveLayerIndex() : -1;
  if (std::find(m_visibleLayers.begin(), m_visibleLayers.end(), index) != m_visibleLayers.end())
    return TRUE;
  AfxMessageBox(89, MB_OK);
  return FALSE;
}
