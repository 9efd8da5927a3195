#pragma once
// What the replay tests share: the tool harness's event scripts played as the
// user's mouse events on a real design view in the offscreen main window,
// the view's client area as shown, and a harness host that maps like the
// view at its current zoom and scroll positions.
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "design/ViewMapping.h"
#include "platform/gui/WinInput.h"
#include "tests/support/tools/ToolHarness.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// A replay's design file, the view's geometry, the script played and the
// client area before and after.
struct VIEWRUN
{
  std::string file;
  VIEWGEOMETRY geo{};
  Script script;
  std::vector<BYTE> before, after;
};

namespace ViewReplay {

// The client area as the screen shows it (the scroll bars cut off).
inline QImage Shot(COstrelView* view)
{
  RECT client;
  view->GetClientRect(&client);
  return view->grab().toImage().copy(0, 0, client.right, client.bottom).convertToFormat(QImage::Format_RGB32);
}

// The document's design view, in the main frame shown offscreen at a size
// that holds the replays' small layers at every zoom; null without a doc.
inline COstrelView* ShowView(CMainFrame* frame, COstrelDoc* doc)
{
  if (!doc)
    return nullptr;
  COstrelView* view = doc->GetFirstDesignView();
  frame->resize(600, 550);
  frame->show();
  QApplication::processEvents();
  return view;
}

// The Qt key the view reads as virtual key vk (keypad digits with the
// keypad modifier), Qt::Key_unknown for none.
inline std::pair<Qt::Key, Qt::KeyboardModifiers> QtKeyOf(UINT vk)
{
  std::vector<int> keys = {Qt::Key_Backspace, Qt::Key_Tab,    Qt::Key_Clear,    Qt::Key_Return, Qt::Key_Shift,
                           Qt::Key_Control,   Qt::Key_Alt,    Qt::Key_Escape,   Qt::Key_Space,  Qt::Key_PageUp,
                           Qt::Key_PageDown,  Qt::Key_End,    Qt::Key_Home,     Qt::Key_Left,   Qt::Key_Up,
                           Qt::Key_Right,     Qt::Key_Down,   Qt::Key_Insert,   Qt::Key_Delete, Qt::Key_ScrollLock};
  for (int k = Qt::Key_0; k <= Qt::Key_9; ++k)
    keys.push_back(k);
  for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
    keys.push_back(k);
  for (int k = Qt::Key_F1; k <= Qt::Key_F24; ++k)
    keys.push_back(k);
  for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)})
    for (int k : keys)
    {
      const QKeyEvent probe(QEvent::KeyPress, k, mods);
      if (VirtualKeyOf(&probe) == vk)
        return {static_cast<Qt::Key>(k), mods};
    }
  return {Qt::Key_unknown, {}};
}

// Plays the script's events as the user's, through Qt; every event is
// delivered (and whatever it posted handled) before the next. As with the
// harness, the pointer moves to a press or release only when it is not
// already there: a real pointer reports no move without moving, and a tool
// that records every move (the soft brush) would take the point twice.
// Where the real view differs in form the replay takes its form: a key held
// for n repeats is n presses (the later ones auto-repeated, each with a
// repeat count of 1), a system key is a key with Alt held, a scroll is the
// scroll bar's thumb moved by the script's pixels, a timer tick is the
// view's timer handler. Activate and Destroy need more views and are not
// played.
inline void PlayOnView(COstrelView* view, const Script& script)
{
  QPoint at(-1, -1);
  auto arrive = [&](const QPoint& p, bool always) {
    if (always || p != at)
      QTest::mouseMove(view, p);
    at = p;
  };
  // A double click as the view gets it after a click: the press event of
  // the second click only (the release follows as the script's own Up).
  auto doubleClick = [&](const QPoint& p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    arrive(p, false);
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), QPointF(view->mapToGlobal(p)), button, button, mods);
    QApplication::sendEvent(view, &e);
  };
  auto key = [&](const SCRIPTEVENT& e, bool press, Qt::KeyboardModifiers mods) {
    const auto [k, keypad] = QtKeyOf(e.key);
    if (k == Qt::Key_unknown)
      return;
    for (UINT i = 0; i < (press ? std::max(1u, e.repeat) : 1u); ++i)
    {
      QKeyEvent ev(press ? QEvent::KeyPress : QEvent::KeyRelease, k, mods | keypad, QString(), i > 0);
      QApplication::sendEvent(view, &ev);
    }
  };
  for (const SCRIPTEVENT& e : script.m_events)
  {
    Qt::KeyboardModifiers mods;
    if (e.mods & HARNESS_MK_SHIFT)
      mods |= Qt::ShiftModifier;
    if (e.mods & HARNESS_MK_CONTROL)
      mods |= Qt::ControlModifier;
    if (e.mods & HARNESS_MK_ALT)
      mods |= Qt::AltModifier;
    const QPoint p(e.x, e.y);
    switch (e.kind)
    {
    case SCRIPTEVENT::LDown:
    case SCRIPTEVENT::RDown:
    case SCRIPTEVENT::MDown:
      arrive(p, false);
      QTest::mousePress(view,
                        e.kind == SCRIPTEVENT::LDown   ? Qt::LeftButton
                        : e.kind == SCRIPTEVENT::RDown ? Qt::RightButton
                                                       : Qt::MiddleButton,
                        mods, p);
      break;
    case SCRIPTEVENT::Move:
      arrive(p, true);
      break;
    case SCRIPTEVENT::LUp:
    case SCRIPTEVENT::RUp:
    case SCRIPTEVENT::MUp:
      arrive(p, false);
      QTest::mouseRelease(view,
                          e.kind == SCRIPTEVENT::LUp   ? Qt::LeftButton
                          : e.kind == SCRIPTEVENT::RUp ? Qt::RightButton
                                                       : Qt::MiddleButton,
                          mods, p);
      break;
    case SCRIPTEVENT::LDblClk: doubleClick(p, Qt::LeftButton, mods); break;
    case SCRIPTEVENT::RDblClk: doubleClick(p, Qt::RightButton, mods); break;
    case SCRIPTEVENT::MDblClk: doubleClick(p, Qt::MiddleButton, mods); break;
    case SCRIPTEVENT::KeyDown: key(e, true, mods); break;
    case SCRIPTEVENT::KeyUp: key(e, false, mods); break;
    case SCRIPTEVENT::SysKeyDown: key(e, true, mods | Qt::AltModifier); break;
    case SCRIPTEVENT::SysKeyUp: key(e, false, mods | Qt::AltModifier); break;
    case SCRIPTEVENT::Timer: view->OnTimer(e.key); break;
    case SCRIPTEVENT::KillFocus:
    {
      QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
      QApplication::sendEvent(view, &out);
      break;
    }
    case SCRIPTEVENT::Leave:
    {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(view, &leave);
      break;
    }
    case SCRIPTEVENT::Scroll:
    {
      const VIEWGEOMETRY geo = view->GetGeometry();
      if (e.x)
        view->OnHScroll(SB_THUMBPOSITION, geo.hpos + e.x);
      if (e.y)
        view->OnVScroll(SB_THUMBPOSITION, geo.vpos + e.y);
      break;
    }
    default:
      break;
    }
    QApplication::processEvents();
  }
}

// Points a harness host at the view's layer with the view's zoom, scroll
// positions and client size, so its ClientOf gives the client points the
// view maps to those layer pixels.
inline void MatchView(CToolHost& host, COstrelView* view, CTiledImage* layer)
{
  const VIEWGEOMETRY geo = view->GetGeometry();
  host.SetLayers({layer});
  host.SetView(geo.nZoom, geo.hpos, geo.vpos, geo.cx, geo.cy);
}

} // namespace ViewReplay
