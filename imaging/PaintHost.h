#pragma once
// CPaintHost: what the paint context, the tools and the undo manager ask of
// the windows around them. The engine has no views, documents, bars or
// message boxes; the design workspace of the GUI implements this interface
// and installs it as AppState().m_pPaintHost. Every operation has a harmless
// default (no view, no document, nothing shown), which is also what the
// engine sees before the GUI installs itself; tests override what they need.
//
// Views and documents travel as opaque pointers: the engine only compares
// them and hands them back. User-interface thread only.
#include "platform/core/Types.h"

#include <vector>

class CDC;
class COstrelDoc;
class COstrelView;
class CToolPage;
class CWnd;
class CTiledImage;

// The standard arrow cursor, as the hooks name it.
constexpr int IDC_ARROW = 32512;

// Messages a tool sends to the tool property sheet, wParam = its page.
constexpr UINT WM_ADD_TOOL_PAGE = 1214;    // the sheet adds the page and makes it active
constexpr UINT WM_REMOVE_TOOL_PAGE = 1215; // the sheet removes the page

struct UNDOCONFIG;

class CPaintHost
{
public:
  virtual ~CPaintHost() = default;

  // --- Views, documents and layers -------------------------------------------

  // The active design view (the application's m_pActiveView when it shows a
  // design), or null.
  virtual COstrelView* GetActiveView() { return nullptr; }
  // FALSE once the view's window has been destroyed.
  virtual BOOL IsViewWindow(COstrelView* /*view*/) { return FALSE; }
  virtual COstrelDoc* GetViewDocument(COstrelView* /*view*/) { return nullptr; }
  virtual int GetLayerCount(COstrelDoc* /*doc*/) { return 0; }
  virtual CTiledImage* GetLayer(COstrelDoc* /*doc*/, int /*index*/) { return nullptr; }
  // -1 when the document has no active layer.
  virtual int GetActiveLayerIndex(COstrelDoc* /*doc*/) { return -1; }
  // The document's SetActiveLayer: an index outside the layers changes
  // nothing; returns the previous active index.
  virtual int SetActiveLayer(COstrelDoc* doc, int /*index*/, BOOL /*notify*/) { return GetActiveLayerIndex(doc); }
  // TRUE when the layer index is in the view's visible-layer list.
  virtual BOOL IsLayerVisible(COstrelView* /*view*/, int /*index*/) { return FALSE; }
  // The view's mapping of a client point to pixels of image: 1 inside the
  // image, 0 outside.
  virtual int ViewClientToImage(COstrelView* /*view*/, CTiledImage* /*image*/, const POINT* client, POINT* image)
  {
    *image = *client;
    return 0;
  }
  // The same with mirrored and turned repeat copies folded back into the
  // image (not clamped).
  virtual void ViewClientToTile(COstrelView* /*view*/, CTiledImage* /*image*/, const POINT* client, POINT* image)
  {
    *image = *client;
  }
  // Shows only layer index in the view, selects its row in the Layers panel
  // (which makes it the active layer) and repaints list and view; a memory
  // failure is reported by the host.
  virtual void ShowSingleLayer(COstrelView* /*view*/, int /*index*/) {}
  // After ShowSingleLayer for a layer given by its image: the view's scroll
  // sizes, a repaint and the palette panel's layer-changed message.
  virtual void OnSingleLayerImageShown(COstrelView* /*view*/) {}
  // Ends the view's own pick modes (when one is on) and gives it the focus.
  virtual void EndPickModes(COstrelView* /*view*/) {}
  // Sets the view's flag that shows the wait cursor while it draws.
  virtual void SetWaitCursorOnDraw(COstrelView* /*view*/) {}
  // rect null: the whole client area.
  virtual void InvalidateView(COstrelView* /*view*/, const RECT* /*rect*/, BOOL /*erase*/) {}

  // --- Windows, bars and panels ------------------------------------------------

  // Invalidates rect (null: all) of wnd when its window exists; returns the
  // system call's result, 0 when nothing was done.
  virtual BOOL InvalidateWnd(CWnd* /*wnd*/, const RECT* /*rect*/, BOOL /*erase*/) { return 0; }
  virtual void InvalidatePalettePanel(BOOL /*erase*/) {}
  // Pen bar: its width and opacity values, its controls refreshed from them,
  // a repaint, and which of its controls take input.
  virtual void SetPenBarWidth(int /*width*/) {}
  virtual void SetPenBarOpacity(int /*opacity*/) {}
  virtual void UpdatePenBarControls() {}
  virtual void RepaintPenBar() {}
  virtual void EnablePenBarControls(BOOL /*width*/, BOOL /*opacity*/) {}
  virtual void EnablePenTipControl(BOOL /*enable*/) {}
  virtual void ToggleToolsDialog() {}
  virtual void RedrawPaletteBar() {}
  // The highlighted cell of the palette panel, -1 for none.
  virtual void MarkPaletteEntry(int /*index*/) {}
  virtual void SetStatusText(const char* /*text*/) {}
  virtual void SetStandardCursor(int /*cursorId*/) {}

  // --- Tools ---------------------------------------------------------------------

  // The id of the command whose handler is running, 0 outside a command.
  virtual UINT GetCurrentCommandId() { return 0; }
  // Sends message (WM_ADD_TOOL_PAGE, WM_REMOVE_TOOL_PAGE) with the page to
  // the tool property sheet when it exists.
  virtual void SendToolSheetMessage(UINT /*message*/, CToolPage* /*page*/) {}
  virtual void HideToolPropertyWindow() {}
  // The DC's window client rectangle; FALSE without a DC or window.
  virtual BOOL GetDCClientRect(CDC* /*dc*/, RECT* /*rect*/) { return FALSE; }
  // MoveTo and LineTo on the DC with its current pen and raster mode.
  virtual void DrawDCLine(CDC* /*dc*/, int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {}

  // --- Drags of a tool on its view ---------------------------------------------------
  // The view takes the mouse for a drag (capture TRUE) or gives it back.
  virtual void SetViewCapture(COstrelView* /*view*/, BOOL /*capture*/) {}
  // TRUE while the view holds the mouse for a tool's drag.
  virtual BOOL HasViewCapture(COstrelView* /*view*/) { return FALSE; }
  // One XOR line (client coordinates) in the rubber-band colour, on a client
  // DC of the view; drawing it again removes it.
  virtual void DrawViewXorLine(COstrelView* /*view*/, int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {}
  // The XOR outline of the rectangle (client coordinates, right and bottom
  // exclusive) in the rubber-band colour on a client DC of the view.
  virtual void DrawViewXorRect(COstrelView* /*view*/, const RECT& /*rect*/) {}
  // The view's drag frame, one pixel thick: last (null for none) is removed
  // and rect (null for none) drawn.
  virtual void DrawViewDragRect(COstrelView* /*view*/, const RECT* /*rect*/, const RECT* /*last*/) {}
  // The view's visible-layer list in its order, and a new list for it (the
  // view repaints).
  virtual std::vector<int> GetVisibleLayerList(COstrelView* /*view*/) { return {}; }
  virtual void SetVisibleLayerList(COstrelView* /*view*/, const std::vector<int>& /*layers*/) {}
  virtual void InvalidateMainWindow() {}
  // Where the pointer is, in client coordinates of the view; FALSE when
  // unknown.
  virtual BOOL GetViewCursorPos(COstrelView* /*view*/, POINT* /*client*/) { return FALSE; }
  // A cursor resource of the program (tool cursors by id).
  virtual void SetResourceCursor(int /*cursorId*/) {}
  // The system's short beep, and a tone of the given pitch and length.
  virtual void MessageBeep() {}
  virtual void Beep(int /*frequency*/, int /*milliseconds*/) {}

  // --- Messages and dialogs -------------------------------------------------------

  // An OK box with the string-table text of id.
  virtual void ShowMessage(int /*stringId*/) {}
  // A Yes / No / Cancel question: IDYES, IDNO or IDCANCEL.
  virtual int AskYesNoCancel(int /*stringId*/) { return IDYES; }
  // Runs the "Config Undo" dialog on config; TRUE when closed with OK.
  virtual BOOL RunUndoConfigDialog(UNDOCONFIG& /*config*/) { return FALSE; }
};

// The installed host, or the default one.
CPaintHost& PaintHost();
