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
class CFileException;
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

// Pen styles and the hollow brush of CPaintHost::SelectDCPen and SelectDCBrush.
constexpr int DC_PEN_SOLID = 0;
constexpr int DC_PEN_DASH = 1;
constexpr int DC_PEN_DOT = 2;
constexpr int DC_PEN_DASHDOT = 3;
constexpr int DC_PEN_NULL = 5;
constexpr COLORREF DC_HOLLOW_BRUSH = 0xFFFFFFFF;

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
  // Asked before a tool changes the active layer: TRUE when the view shows
  // it; otherwise the view tells the user it can't modify an invisible layer
  // and the answer is FALSE. Without views nothing is hidden.
  virtual BOOL CheckActiveLayerVisible(COstrelView* /*view*/) { return TRUE; }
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
  // Sends command id to the main window once the event being handled is
  // over: a tool or its page that ends the current tool (745 "Clear all
  // tools") must not be deleted inside its own handler.
  virtual void PostToolCommand(UINT /*id*/) {}
  // Sends message (WM_ADD_TOOL_PAGE, WM_REMOVE_TOOL_PAGE) with the page to
  // the tool property sheet when it exists.
  virtual void SendToolSheetMessage(UINT /*message*/, CToolPage* /*page*/) {}
  virtual void HideToolPropertyWindow() {}
  // The DC's window client rectangle; FALSE without a DC or window.
  virtual BOOL GetDCClientRect(CDC* /*dc*/, RECT* /*rect*/) { return FALSE; }
  // The part of that client rectangle the DC's paint redraws: its clip box
  // within the client area; FALSE without a DC or window.
  virtual BOOL GetDCClipBox(CDC* /*dc*/, RECT* /*rect*/) { return FALSE; }
  // MoveTo and LineTo on the DC with its current pen and raster mode.
  virtual void DrawDCLine(CDC* /*dc*/, int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {}

  // --- Drags of a tool on its view ---------------------------------------------------
  // The view's drag frame, one pixel thick: last (null for none) is removed
  // and rect (null for none) drawn.
  virtual void DrawViewDragRect(COstrelView* /*view*/, const RECT* /*rect*/, const RECT* /*last*/) {}
  // The view's visible-layer list in its order, and a new list for it (the
  // view repaints).
  virtual std::vector<int> GetVisibleLayerList(COstrelView* /*view*/) { return {}; }
  virtual void SetVisibleLayerList(COstrelView* /*view*/, const std::vector<int>& /*layers*/) {}
  virtual void InvalidateMainWindow() {}
  // A cursor resource of the program (tool cursors by id).
  virtual void SetResourceCursor(int /*cursorId*/) {}
  // The system's short beep, and a tone of the given pitch and length.
  virtual void MessageBeep() {}
  virtual void Beep(int /*frequency*/, int /*milliseconds*/) {}

  // --- Tool feedback in the view ---------------------------------------------------
  // What the interactive tools need of the view they work in: the mapping of
  // layer pixels back to client points, the mouse capture, a client DC for
  // their XOR feedback and the document selection they build.

  // A pixel of image to a client point: 1 inside the client area, 0
  // outside, -1 without a view or active layer.
  virtual int ViewImageToClient(COstrelView* /*view*/, CTiledImage* /*image*/, const POINT* image, POINT* client)
  {
    *client = *image;
    return -1;
  }
  // The view's zoom: 1 for 1:1, n >= 2 for n:1, -n for 1:n.
  virtual int GetViewZoom(COstrelView* /*view*/) { return 1; }
  virtual BOOL GetViewClientRect(COstrelView* /*view*/, RECT* /*rect*/) { return FALSE; }
  // The client point under the mouse pointer.
  virtual POINT GetViewCursorPos(COstrelView* /*view*/) { return POINT{0, 0}; }
  // Moves the mouse pointer onto a client point of the view (SetCursorPos
  // of its screen point).
  virtual void SetViewCursorPos(COstrelView* /*view*/, POINT /*client*/) {}
  // A client point of the view in screen coordinates (popup menus).
  virtual POINT ViewClientToScreen(COstrelView* /*view*/, POINT client) { return client; }
  virtual void SetViewCapture(COstrelView* /*view*/) {}
  virtual void ReleaseViewCapture(COstrelView* /*view*/) {}
  virtual BOOL HasViewCapture(COstrelView* /*view*/) { return FALSE; }
  // Paints the invalid part of the view at once (UpdateWindow).
  virtual void UpdateView(COstrelView* /*view*/) {}
  // Scrolls the view so that layer pixel (hpos, vpos) shows at the centre of
  // its client area, redraws its scroll bars and repaints it at once without
  // erasing, leaving the rulers and the wait cursor out of that repaint.
  virtual void SetViewScrollPositions(COstrelView* /*view*/, int /*hpos*/, int /*vpos*/) {}
  // The view's eyedropper at a client point: the pixel there becomes the
  // foreground (foreground TRUE) or background colour, with the beep and the
  // notices the view gives.
  virtual void PickViewColor(COstrelView* /*view*/, BOOL /*foreground*/, int /*x*/, int /*y*/) {}
  // The application's busy cursor, counted: +1 shows it, -1 takes one count
  // back (CHostWaitCursor holds one count for its lifetime).
  virtual void DoWaitCursor(int /*code*/) {}
  // The view's flag that shows the wait cursor while it draws; Set returns
  // the previous value.
  virtual BOOL SetViewWaitCursorFlag(COstrelView* /*view*/, BOOL /*value*/) { return FALSE; }
  // Draws the marching ants of the selection now (bYield: stop on input).
  virtual void DrawSelectionOutline(COstrelView* /*view*/, BOOL /*yield*/) {}
  // A client DC of the view holding a solid pen of width 1 in colour, a
  // hollow brush and raster operation rop (R2_XORPEN for rubber bands), for
  // the DrawDC calls; null without a view window. ReleaseViewDC puts pen,
  // brush and raster operation back and frees it.
  virtual CDC* GetViewDC(COstrelView* /*view*/, int /*rop*/, COLORREF /*colour*/) { return nullptr; }
  virtual void ReleaseViewDC(COstrelView* /*view*/, CDC* /*dc*/) {}
  // The GDI arc of the ellipse in box (l, t, r, b) from the direction of
  // (x1, y1) counter-clockwise to the direction of (x2, y2).
  virtual void DrawDCArc(CDC* /*dc*/, int /*l*/, int /*t*/, int /*r*/, int /*b*/, int /*x1*/, int /*y1*/, int /*x2*/,
                         int /*y2*/)
  {
  }
  // Pens and brushes of a DC from GetViewDC, for the shapes, lines and arcs
  // drawn after. Pen styles as GDI numbers them (DC_PEN_SOLID .. DC_PEN_NULL);
  // a dashed, dotted or dash-dotted pen wider than 1 draws solid. The DC
  // starts with the solid pen of GetViewDC and the hollow brush.
  virtual void SelectDCPen(CDC* /*dc*/, int /*style*/, int /*width*/, COLORREF /*colour*/) {}
  // A solid brush of colour, or DC_HOLLOW_BRUSH: shapes leave their inside.
  virtual void SelectDCBrush(CDC* /*dc*/, COLORREF /*colour*/) {}
  // The shapes of box (l, t, r, b), right and bottom edges outside: the
  // inside filled with the brush, the outline drawn with the pen, both
  // under the DC's raster operation (each pixel once, so XOR drawn twice
  // restores the screen).
  virtual void DrawDCRect(CDC* /*dc*/, int /*l*/, int /*t*/, int /*r*/, int /*b*/) {}
  virtual void DrawDCEllipse(CDC* /*dc*/, int /*l*/, int /*t*/, int /*r*/, int /*b*/) {}
  // The closed polygon of count points (alternate filling).
  virtual void DrawDCPolygon(CDC* /*dc*/, const POINT* /*points*/, int /*count*/) {}
  // polylines open polylines, counts[i] points each, one after another in
  // points: the lines DrawDCLine would draw from each point to the next, in
  // one call for drawings of many thousand lines.
  virtual void DrawDCPolylines(CDC* dc, const POINT* points, const int* counts, int polylines)
  {
    for (int i = 0; i < polylines; points += counts[i++])
      for (int k = 1; k < counts[i]; ++k)
        DrawDCLine(dc, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
  }
  // Text with its top-left corner at (x, y) in the pen's colour over a
  // transparent background. Text takes no raster operation: it stays until
  // the view repaints.
  virtual void DrawDCText(CDC* /*dc*/, int /*x*/, int /*y*/, const char* /*text*/) {}
  // A block of width x height pixels with its top-left corner at (x, y):
  // bitCount 24 (B, G, R) or 8 (an index into palette, grey levels when it
  // is null), rows top-down and padded to 4 bytes. Under XOR it is XORed
  // onto the screen (twice restores), under R2_NOT the block's area is
  // inverted, otherwise it is copied.
  virtual void DrawDCBitmap(CDC* /*dc*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/, int /*bitCount*/,
                            const BYTE* /*bits*/, const RGBQUAD* /*palette*/)
  {
  }
  // The rubber-band colour the user chose (m_aRubberColors[m_nRubberLine]).
  virtual COLORREF GetRubberBandColor() { return 0xFFFFFF; }
  // Key state as GetKeyState gives it: bit 15 set while the key is down.
  virtual short GetKeyState(int /*virtualKey*/) { return 0; }
  // Shows popup menu resource menuId (its submenu 0) at a screen point and
  // returns the command picked, 0 for none.
  virtual UINT TrackPopupMenu(int /*menuId*/, POINT /*screen*/) { return 0; }
  // The design document's SetSelectionMask: mask (8-bit, 0 selected) placed
  // at (x, y) becomes the selection and belongs to the document, which also
  // traces its outline and drops a mask without a selected pixel. Passing
  // the document's own mask again keeps it. Without a document the mask is
  // deleted.
  virtual void SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y);
  // Moves the document's selection rectangle; the mask keeps its content
  // and its outline is not traced again (the move drag of the region tools).
  virtual void SetSelectionRect(COstrelDoc* /*doc*/, const RECT& /*rect*/) {}

  // --- Messages and dialogs -------------------------------------------------------

  // An OK box with the string-table text of id.
  virtual void ShowMessage(int /*stringId*/) {}
  // The out-of-memory box.
  virtual void ShowMemoryError() {}
  // The box of a file failure, with the text of its cause.
  virtual void ShowFileError(const CFileException& /*e*/) {}
  // A Yes / No / Cancel question: IDYES, IDNO or IDCANCEL.
  virtual int AskYesNoCancel(int /*stringId*/) { return IDYES; }
  // Runs the "Config Undo" dialog on config; TRUE when closed with OK.
  virtual BOOL RunUndoConfigDialog(UNDOCONFIG& /*config*/) { return FALSE; }
};

// The installed host, or the default one.
CPaintHost& PaintHost();

// The busy cursor of the installed host while it lives.
class CHostWaitCursor
{
public:
  CHostWaitCursor() { PaintHost().DoWaitCursor(1); }
  ~CHostWaitCursor() { PaintHost().DoWaitCursor(-1); }
  CHostWaitCursor(const CHostWaitCursor&) = delete;
  CHostWaitCursor& operator=(const CHostWaitCursor&) = delete;
};
