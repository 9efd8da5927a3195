#pragma once
// CPaintTool: the base of every interactive tool (brushes, lines and shapes,
// fills, selections, geometry, repeat, text and outline tools, filter
// previews). At most one tool is current: g_paintContext.m_pTool points to it
// and owns it. The design view forwards its mouse, key, focus, timer, cursor
// and drawing events to the hooks below; the design document and the Layers
// panel report layer changes; the palette, colour and pen panels report picks
// through OnNotify. Every hook has an empty or minimal default, so a tool
// overrides only what it needs. No window and no Qt: the view calls the
// hooks, and mouse hooks receive the view's client coordinates, which the
// tool maps with g_paintContext.ClientToImage.
//
// Writing a tool
// --------------
//   class CMyTool : public CPaintTool
//   {
//   public:
//     CMyTool() { g_paintContext.EnablePenBar(TRUE, FALSE); } // what it uses
//     void OnLButtonDown(UINT flags, int x, int y) override;
//     void OnMouseMove(UINT flags, int x, int y) override;
//     void OnLButtonUp(UINT flags, int x, int y) override;
//   };
// 1. Construct the tool inside the command handler that starts it (the base
//    records that command's id), after g_paintContext.DeleteCurrentTool(),
//    and store it in g_paintContext.m_pTool.
// 2. Rubber-band feedback: g_paintContext.MoveTo / LineTo on the view's DC
//    (XOR pen); drawing the same line again removes it.
// 3. Commit: CUndoManager& undo = AppState().m_undo; undo.BeginStep(FALSE);
//    undo.SaveRectLTRB(...) for the area about to change (leave the image
//    alone when it returns -1 if the change must be undoable); paint through
//    the g_paintContext primitives; undo.EndStep(); invalidate the view.
// 4. A property page comes from the GUI: AttachPage hands it to the tool
//    property sheet; the base removes and destroys it when the tool ends.
// 5. A sub-tool started with g_paintContext.PushTool ends with
//    g_paintContext.PopTool(key), which deletes it: call that last and
//    return. key (0 for none) reaches the parked tool's OnSubToolDone.
#include "imaging/PaintHost.h"
#include "platform/core/Types.h"

#include <memory>

class CDC;
class COstrelView;
class CTiledImage;
class CWnd;

// A tool's property page. The GUI derives its pages from this; the engine
// only hands it to the tool property sheet and destroys it.
class CToolPage
{
public:
  virtual ~CToolPage() = default;
};

// OnNotify codes the panels send (tool pages send further codes of their own).
constexpr int TOOL_NOTIFY_FORE_COLOR = 1; // a = COLORREF, b = palette index or -1
constexpr int TOOL_NOTIFY_BACK_COLOR = 2; // a = COLORREF, b = palette index or -1
constexpr int TOOL_NOTIFY_PEN_WIDTH = 3;  // a = b = new width
constexpr int TOOL_NOTIFY_OPACITY = 4;    // a = b = new opacity
constexpr int TOOL_NOTIFY_SPRAY = 5;      // the spray page changed its settings

// Alt held, as the view ORs it into the flags of every mouse hook, beside the
// MK_ button flags.
constexpr UINT TOOL_FLAG_ALT = 0x20;

class CPaintTool
{
public:
  // Takes the active view as its view, records the running command's id
  // (written to the profile, "Command"/"ID") and greys the pen bar's width,
  // opacity and tip controls until the tool enables what it uses.
  CPaintTool();
  // Removes and destroys the page, repaints the tool's view when its window
  // still exists and hides the tool property window.
  virtual ~CPaintTool();
  CPaintTool(const CPaintTool&) = delete;
  CPaintTool& operator=(const CPaintTool&) = delete;

  // Layers and views.
  virtual void OnLayerAdded(CTiledImage* image, int index);
  virtual void OnLayerNotify(CTiledImage* image, int index);
  virtual void OnActiveLayerChanged(CTiledImage* image);
  virtual void RebindActiveImage(CTiledImage* image);
  // layer (any layer of any design) is about to be deleted. A tool that
  // keeps no pointer to it, or drops the one it keeps, returns TRUE and
  // stays; by default the tool ends (g_paintContext.ReleaseLayer), since
  // most tools keep the layer they worked on.
  virtual BOOL OnLayerDeleting(CTiledImage* layer);
  // mode 0 before the layers are composed, 1 after; 2 (dc null) before the
  // view scrolls.
  virtual void OnViewDraw(int mode, COstrelView* view, CDC* dc);
  // Live preview of filter tools into the display bitmap of the visible image
  // rectangle.
  virtual void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                             int right, int bottom);
  // Every point of a line drawn in trace mode (n = 1).
  virtual int OnTracePoint(int x, int y, int n);
  // Picks and changes reported by the panels (TOOL_NOTIFY_*).
  virtual void OnNotify(int code, int a, int b);
  virtual void OnViewDestroyed(COstrelView* view);
  // Before m_pView becomes the newly active view.
  virtual void OnViewActivated(COstrelView* view);
  virtual void OnCursorLeftView(COstrelView* view);

  // Mouse, in client coordinates of m_pView; flags are the MK_ flags with
  // TOOL_FLAG_ALT. Middle-button double-clicks arrive as OnLButtonDblClk.
  virtual void OnLButtonDblClk(UINT flags, int x, int y);
  virtual void OnLButtonDown(UINT flags, int x, int y);
  virtual void OnRButtonDown(UINT flags, int x, int y);
  virtual void OnLButtonUp(UINT flags, int x, int y);
  virtual void OnMouseReserved(UINT flags, int x, int y);
  virtual void OnMButtonDown(UINT flags, int x, int y);
  virtual void OnMButtonUp(UINT flags, int x, int y);
  virtual void OnMouseMove(UINT flags, int x, int y);
  virtual void OnRButtonUp(UINT flags, int x, int y);
  virtual void OnRButtonDblClk(UINT flags, int x, int y);
  // Sets the arrow cursor and returns TRUE.
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);

  // Keys; property pages send keys through OnKeyDown too.
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
  virtual void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
  virtual void OnKillFocus(CWnd* newWnd);
  // Timer ids the view does not own.
  virtual void OnTimer(UINT id);
  // The sub-tool this tool started has ended; result is the key that ended
  // it (PopTool's endingKey), 0 when it ended otherwise.
  virtual void OnSubToolDone(int result);

  // Hands page to the tool property sheet, which adds it and makes it active.
  // A page attached before is removed from the sheet and destroyed first.
  void AttachPage(std::unique_ptr<CToolPage> page);
  CToolPage* GetPage() const { return m_pPage.get(); }

  int m_nCommandID = 0;               // command that created the tool, 0 for none
  COstrelView* m_pView = nullptr;       // the view the tool works in
  COstrelView* m_pCursorView = nullptr; // view that last passed a cursor or focus event
  BOOL m_bTabletData = FALSE;           // the view clears it before every mouse event
  int m_nTabletAzimuth = 0;
  int m_nTabletAltitude = 0;
  int m_nTabletPressure = 0;
  int m_anToolState[5] = {}; // free for the tool's own state
  // Closing the tool property window ends the tool (seed fill, masking
  // line, select-and-merge colour).
  BOOL m_bEndWithPropertyWindow = FALSE;

private:
  void DetachPage();
  std::unique_ptr<CToolPage> m_pPage;
};
