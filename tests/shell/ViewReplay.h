#pragma once
// What the replay tests share: the tool harness's event scripts played as the
// user's mouse events on a real design view in the offscreen main window,
// the view's client area as shown, and a harness host that maps like the
// view at its current zoom and scroll positions.
#include "shell/MainFrame.h"
#include "shell/OstrelDoc.h"
#include "shell/OstrelView.h"
#include "tests/support/tools/ToolHarness.h"

#include <QApplication>
#include <QImage>
#include <QTest>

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

// Plays the script's mouse events as the user's, through Qt; every event is
// delivered (and whatever it posted handled) before the next. As with the
// harness, the pointer moves to a press or release only when it is not
// already there: a real pointer reports no move without moving, and a tool
// that records every move (the soft brush) would take the point twice.
inline void PlayOnView(COstrelView* view, const Script& script)
{
  QPoint at(-1, -1);
  auto arrive = [&](const QPoint& p, bool always) {
    if (always || p != at)
      QTest::mouseMove(view, p);
    at = p;
  };
  for (const SCRIPTEVENT& e : script.m_events)
  {
    Qt::KeyboardModifiers mods;
    if (e.mods & HARNESS_MK_SHIFT)
      mods |= Qt::ShiftModifier;
    if (e.mods & HARNESS_MK_CONTROL)
      mods |= Qt::ControlModifier;
    const QPoint p(e.x, e.y);
    switch (e.kind)
    {
    case SCRIPTEVENT::LDown:
      arrive(p, false);
      QTest::mousePress(view, Qt::LeftButton, mods, p);
      break;
    case SCRIPTEVENT::Move:
      arrive(p, true);
      break;
    case SCRIPTEVENT::LUp:
      arrive(p, false);
      QTest::mouseRelease(view, Qt::LeftButton, mods, p);
      break;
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
