#pragma once
// CBrushTool: what every brush shares. A brush adds its page to the tool
// property sheet when it is made and removes it when it ends (the base does
// both through AttachPage), enables the pen-bar controls it uses, refuses to
// start a stroke on a hidden layer, shows the pen cursor over the view, and
// takes its paint value from the foreground colour on 24-bit layers and the
// foreground index on the others. A commit opens one undo step, saves what
// it will change, paints through the paint-context primitives, closes the
// step and repaints the view.
#include "imaging/PaintTool.h"

// The pen cursor of the soft brush and the pressure pen.
constexpr int BRUSH_CURSOR_PEN = 142;
// The spray's cursor.
constexpr int BRUSH_CURSOR_SPRAY = 277;
// "Can't modify invisible layer".
constexpr int BRUSH_STRING_INVISIBLE = 89;
// The hit-test code of the view's client area.
constexpr UINT BRUSH_HTCLIENT = 1;

// What a brush's page offers the tool: showing the tool's settings again
// after the tool changed them (pen width, a key, a right click).
class CBrushPageLink
{
public:
  virtual ~CBrushPageLink() = default;
  virtual void RefreshControls() = 0;
};

// The Cancel of the tools' modeless dialogs (the smudge stroke, the retouch
// filters): ends the current tool, and the dialog with it, once the
// dialog's handler has returned.
void CancelToolDialog();

class CBrushTool : public CPaintTool
{
public:
  // width, opacity: the pen-bar controls the brush uses.
  CBrushTool(BOOL width, BOOL opacity);

  // The resource cursor over the client area of a tool with a view, the
  // arrow elsewhere.
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  // Puts the tool's XOR feedback (box, outline) on screen or takes it off,
  // so that a page can change its shape in between.
  virtual void ShowFeedback(bool /*show*/) {}

protected:
  // The active layer of the tool's view, or null.
  CTiledImage* ActiveLayer() const;
  // The active layer when the view shows it; shows "Can't modify invisible
  // layer" and answers null for a hidden one, null without a layer.
  CTiledImage* VisibleActiveLayer() const;
  // The foreground colour (24-bit) or index (other depths).
  static int PaintValue(const CTiledImage& layer);
  // The client point (x, y) in layer pixels (written also outside).
  static POINT ToLayer(int x, int y);
  // Repaints at once, with the wait cursor off, the client area between
  // layer point a and client point (x, y), grown by grow layer pixels.
  void RepaintSegment(CTiledImage* layer, POINT a, int x, int y, int grow);
  // The page shows the tool's settings again (no page: nothing).
  void RefreshPage();
  // Asks for the page the GUI registered under name (none in engine tests).
  void AttachNamedPage(const char* name);

  int m_nCursor = BRUSH_CURSOR_PEN;
};
