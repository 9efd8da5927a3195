#pragma once
// The tool test harness: a design workspace without windows in which a tool's
// hooks run as the design view runs them. A tool test is one fixture, a
// script and whole-image compares:
//
//   TEST(MyToolTest, DragFillsBox)
//   {
//     CToolBench bench;                           // fresh paint context, host, profile
//     auto layer = MakeFixture(8, 16, 16);        // 1-, 8- or 24-bit, optional repeat
//     bench.SetLayers({layer.get()});
//     bench.SetView(2, 8, 8);                     // zoom 2:1, scroll centre (8, 8)
//     auto tool = bench.Start<CMyTool>(603);      // made as its command makes it
//     bench.Play(Script().Down(10, 10).Move(20, 20).Up(20, 20));
//     EXPECT_EQ(ImageBytes(*layer), expected);    // whole image
//     EXPECT_TRUE(bench.Canvas().Clean());         // no feedback left on screen
//   }
//
// CToolHost stands in for the design views, their documents, the bars and the
// boxes; CToolCanvas for the device context of the view; Script plays
// mouse, key, focus, timer, scroll and view events into the tool's hooks in
// the order the view sends them (cursor query after every move and before
// every press, MK_ flags with the buttons held, the key state GetKeyState
// reports, tablet pressure where the script gives one). A GUI test in
// tests/shell plays the same Script on a real view (see ViewReplay.h) to prove
// the two agree. ARCHITECTURE.md "Adding a tool" walks through the whole set.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/Types.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Mouse and key flags as the view passes them.
constexpr UINT HARNESS_MK_LBUTTON = 0x0001;
constexpr UINT HARNESS_MK_RBUTTON = 0x0002;
constexpr UINT HARNESS_MK_MBUTTON = 0x0010;
constexpr UINT HARNESS_MK_SHIFT = 0x0004;
constexpr UINT HARNESS_MK_CONTROL = 0x0008;
constexpr UINT HARNESS_MK_ALT = 0x0020;
constexpr int HARNESS_R2_NOT = 6;
constexpr int HARNESS_R2_XORPEN = 7;
constexpr int HARNESS_R2_COPYPEN = 13;
// What m_messages records for the file-error box (-1 is the memory box).
constexpr int HARNESS_FILE_ERROR_BOX = -2;
// The view's box for a change to a hidden layer: "Can't modify invisible layer".
constexpr int HARNESS_IDS_INVISIBLE_LAYER = 89;

// --- The view's device context -------------------------------------------------------

struct CANVASOP
{
  // Line and Arc come with the DC's pen; DragFrame is the view's drag frame
  // (it vanishes when drawn again, whatever the mode); the filled shapes,
  // text and bitmaps carry their pen, brush, text or pixel checksum. Text
  // takes no raster operation (it is recorded as R2_COPYPEN and stays).
  enum Kind { Line, Arc, DragFrame, Rect, Ellipse, Label, Bitmap, Polygon } kind = Line;
  int rop = 0;
  COLORREF colour = 0;     // the pen's colour (text: its colour)
  RECT box = {0, 0, 0, 0}; // a line: (x1, y1, x2, y2); an arc, a shape or a bitmap: its box; text: its origin;
                           // a polygon: the box round its points
  POINT from = {0, 0};     // an arc's start and end directions
  POINT to = {0, 0};
  int penWidth = 1;
  int penStyle = 0;        // PS_SOLID 0, PS_DASH 1, PS_DOT 2, PS_NULL 5
  long long brush = -1;    // the brush colour, -1 hollow
  std::string text;        // the text drawn
  DWORD checksum = 0;      // a bitmap's pixels (with its size and depth)
  std::vector<std::pair<LONG, LONG>> points; // a polygon's corners
  bool operator<(const CANVASOP& o) const;
  bool operator==(const CANVASOP& o) const { return !(*this < o) && !(o < *this); }
  std::string Text() const;
  // Drawing it twice takes it off the screen (XOR and NOT modes, drag frames).
  bool Toggles() const;
};

// Records every primitive a tool draws on the view. XOR and NOT feedback
// and drag frames vanish when drawn twice, so the screen holds the ones drawn
// an odd number of times; whatever was drawn opaquely stays. The canvas also
// counts the view DCs the tool holds.
class CToolCanvas
{
public:
  void Record(const CANVASOP& op) { m_log.push_back(op); }
  const std::vector<CANVASOP>& Log() const { return m_log; }
  // Primitives visible now (toggling ones drawn an odd number of times, in
  // the order of their last drawing).
  std::vector<CANVASOP> ShowsNow() const;
  // Nothing of the feedback is left on screen and every DC is given back.
  bool Clean() const { return m_nOpenDCs == 0 && ShowsNow().empty(); }
  std::string Dump() const;
  // The view repaints: the screen shows the layers again (DCs stay open).
  void Clear() { m_log.clear(); }
  void OpenDC() { ++m_nOpenDCs; }
  void CloseDC() { --m_nOpenDCs; }
  int OpenDCs() const { return m_nOpenDCs; }

private:
  std::vector<CANVASOP> m_log;
  int m_nOpenDCs = 0;
};

// --- The design views, documents, bars and boxes ---------------------------------

// One design view: the document it shows, its geometry and its visible-layer
// list (layer indices of its document, in the view's order).
struct HARNESSVIEW
{
  int doc = 0;
  int zoom = 1, hpos = 0, vpos = 0, cx = 200, cy = 160;
  std::vector<int> visible;
  bool window = true; // false once the view is destroyed
};

// One design document: its layers (not owned unless the harness made them)
// and the active one.
struct HARNESSDOC
{
  std::vector<CTiledImage*> layers;
  int active = -1;
  std::vector<std::unique_ptr<CTiledImage>> owned;
};

class CToolHost : public CPaintHost, public CSelectionSource
{
public:
  static constexpr int kMaxViews = 8;

  CToolHost();
  ~CToolHost() override;

  // The active view and its document; ViewAt / DocAt by index.
  COstrelView* View() { return ViewAt(m_nActiveView); }
  COstrelDoc* Doc() { return DocAt(m_views[m_nActiveView].doc); }
  COstrelView* ViewAt(int index) { return reinterpret_cast<COstrelView*>(&m_viewTags[index]); }
  COstrelDoc* DocAt(int index) { return reinterpret_cast<COstrelDoc*>(&m_docTags[index]); }
  CDC* Dc() { return reinterpret_cast<CDC*>(&m_dcTag); }
  // -1 for a view or document of no one's.
  int ViewIndex(const COstrelView* view) const;
  int DocIndex(const COstrelDoc* doc) const;
  int ActiveViewIndex() const { return m_nActiveView; }
  HARNESSVIEW& ViewState(int index) { return m_views[index]; }
  HARNESSDOC& DocState(int index) { return m_docs[index]; }

  // Layers 0 .. n-1 (not owned) of the active document, all shown in its
  // views, the first one active.
  void SetLayers(std::vector<CTiledImage*> layers);
  CTiledImage* ActiveLayer() const;
  // Shows or hides layer index in the active view (all are shown after SetLayers).
  void SetLayerVisible(int index, bool visible);
  // As the document's AddLayer: appended (not owned); made active (with the
  // active-layer notice) and put first in the active view's list when asked;
  // the current tool hears OnLayerAdded.
  void AddLayer(CTiledImage* layer, bool makeActive = true);
  // As the document's ReplaceActiveLayer: layer takes the active layer's
  // place (the old one stays the caller's); no layer yet adds it.
  void ReplaceActiveLayer(CTiledImage* layer);
  // The document deletes layer index: later indices move down in every view
  // of it, and the active index stays on its layer or the one before.
  void RemoveLayer(int index);
  // As the application's NewImageDocument: a new document with the layers
  // (owned by the host), shown in a new view that becomes the active one.
  COstrelDoc* NewImageDocument(std::vector<std::unique_ptr<CTiledImage>> layers);
  // Another view of document doc (its geometry copied from the active
  // view, every layer shown); returns its index.
  int AddView(int doc);
  void SetActiveView(int index) { m_nActiveView = index; }

  // The active view: zoom (1, n:1 as n, 1:n as -n), client size and the active-layer
  // pixel at the centre of the client area, with the view's own arithmetic.
  void SetView(int zoom, int hpos, int vpos, int cx = 200, int cy = 160);
  int ClientToImage(POINT client, POINT* image) const; // 1 inside the layer
  POINT ImageToClient(POINT image) const;
  // The client point of the centre of layer pixel (x, y): a click there hits
  // that pixel at every zoom.
  POINT ClientOf(int x, int y) const;

  // The document selection (owned; what SetSelectionMask leaves).
  void SetSelection(std::unique_ptr<CTiledImage> mask, RECT rect);
  void ClearSelection();
  const RECT& SelectionRect() const { return m_selection.m_rcSelection; }
  CTiledImage* SelectionMask() const { return m_mask.get(); }
  // The mask as the layer sees it: w x h bytes (0 selected, 255 not), bytes
  // outside the selection 255.
  std::vector<BYTE> SelectionOnLayer(int width, int height) const;

  // --- CSelectionSource
  const SELECTIONSTATE* GetActiveSelection() override;

  // --- CPaintHost
  COstrelView* GetActiveView() override { return m_bHasView ? View() : nullptr; }
  BOOL IsViewWindow(COstrelView* view) override;
  COstrelDoc* GetViewDocument(COstrelView* view) override;
  int GetLayerCount(COstrelDoc* doc) override;
  CTiledImage* GetLayer(COstrelDoc* doc, int index) override;
  int GetActiveLayerIndex(COstrelDoc* doc) override;
  // With notify, as the document's: the current tool hears OnActiveLayerChanged.
  int SetActiveLayer(COstrelDoc* doc, int index, BOOL notify) override;
  BOOL IsLayerVisible(COstrelView* view, int index) override;
  std::vector<int> GetVisibleLayerList(COstrelView* view) override;
  // Records the list in m_visibleHistory and repaints the view.
  void SetVisibleLayerList(COstrelView* view, const std::vector<int>& layers) override;
  // The view's check: a hidden active layer shows string 89 (recorded in
  // m_messages) and answers FALSE; every call is counted.
  BOOL CheckActiveLayerVisible(COstrelView* view) override;
  int ViewClientToImage(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out) override;
  void ViewClientToTile(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out) override;
  int ViewImageToClient(COstrelView* view, CTiledImage* image, const POINT* in, POINT* client) override;
  int GetViewZoom(COstrelView* view) override;
  BOOL GetViewClientRect(COstrelView* view, RECT* rect) override;
  POINT GetViewCursorPos(COstrelView*) override { return m_ptCursor; }
  POINT ViewClientToScreen(COstrelView*, POINT client) override { return {client.x + 1000, client.y + 500}; }
  // The pointer moved by the tool: it is there for the next cursor query.
  void SetViewCursorPos(COstrelView*, POINT client) override
  {
    m_ptCursor = client;
    m_cursorMoves.push_back(client);
  }
  void SetViewCapture(COstrelView* view) override { m_bCapture = ViewIndex(view) >= 0; }
  void ReleaseViewCapture(COstrelView*) override { m_bCapture = false; }
  BOOL HasViewCapture(COstrelView* view) override { return ViewIndex(view) >= 0 && m_bCapture; }
  void UpdateView(COstrelView*) override { m_calls.push_back("UpdateView"); }
  // Moves the view's scroll centre and records "SetViewScrollPositions h v".
  void SetViewScrollPositions(COstrelView* view, int hpos, int vpos) override;
  // Records "PickViewColor 1 x y" (0 for the background colour).
  void PickViewColor(COstrelView*, BOOL foreground, int x, int y) override
  {
    m_calls.push_back("PickViewColor " + std::to_string(foreground ? 1 : 0) + " " + std::to_string(x) + " " +
                      std::to_string(y));
  }
  BOOL SetViewWaitCursorFlag(COstrelView*, BOOL value) override;
  void DoWaitCursor(int code) override;
  void SetWaitCursorOnDraw(COstrelView*) override { m_bWaitCursorOnDraw = TRUE; }
  void DrawSelectionOutline(COstrelView*, BOOL) override { m_calls.push_back("DrawSelectionOutline"); }
  void InvalidateView(COstrelView*, const RECT* rect, BOOL erase) override;
  void InvalidateMainWindow() override { m_calls.push_back("InvalidateMainWindow"); }
  void EndPickModes(COstrelView*) override { m_calls.push_back("EndPickModes"); }
  CDC* GetViewDC(COstrelView* view, int rop, COLORREF colour) override;
  void ReleaseViewDC(COstrelView*, CDC* dc) override;
  BOOL GetDCClientRect(CDC* dc, RECT* rect) override;
  // m_dcClipBox when a test sets one, else the whole client rectangle.
  BOOL GetDCClipBox(CDC* dc, RECT* rect) override;
  void DrawDCLine(CDC* dc, int x1, int y1, int x2, int y2) override;
  void DrawDCArc(CDC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) override;
  // The DC's pen and brush go with every primitive drawn after.
  void SelectDCPen(CDC* dc, int style, int width, COLORREF colour) override;
  void SelectDCBrush(CDC* dc, COLORREF colour) override;
  // Boxes are recorded with left <= right and top <= bottom.
  void DrawDCRect(CDC* dc, int l, int t, int r, int b) override { RecordShape(dc, CANVASOP::Rect, l, t, r, b); }
  void DrawDCEllipse(CDC* dc, int l, int t, int r, int b) override { RecordShape(dc, CANVASOP::Ellipse, l, t, r, b); }
  void DrawDCPolygon(CDC* dc, const POINT* points, int count) override;
  void DrawDCText(CDC* dc, int x, int y, const char* text) override;
  // A Bitmap op over (x, y, x + width, y + height) whose checksum covers the
  // block's pixels (not the rows' padding), its size, depth and palette.
  void DrawDCBitmap(CDC* dc, int x, int y, int width, int height, int bitCount, const BYTE* bits,
                    const RGBQUAD* palette) override;
  // Removes last and draws rect, each a toggling DragFrame on the canvas.
  void DrawViewDragRect(COstrelView* view, const RECT* rect, const RECT* last) override;
  COLORREF GetRubberBandColor() override { return m_crRubber; }
  short GetKeyState(int key) override;
  UINT TrackPopupMenu(int menuId, POINT screen) override;
  void SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y) override;
  void SetSelectionRect(COstrelDoc* doc, const RECT& rect) override;
  void SetStatusText(const char* text) override { m_status.push_back(text ? text : ""); }
  void SetStandardCursor(int id) override { m_cursors.push_back(id); }
  void SetResourceCursor(int id) override { m_cursors.push_back(id); }
  void MessageBeep() override { ++m_nBeeps; }
  void Beep(int frequency, int milliseconds) override
  {
    ++m_nBeeps;
    m_tones.emplace_back(frequency, milliseconds);
  }
  UINT GetCurrentCommandId() override { return m_nCommand; }
  void PostToolCommand(UINT id) override { m_calls.push_back("PostToolCommand " + std::to_string(id)); }
  void SendToolSheetMessage(UINT message, CToolPage* page) override { m_sheet.emplace_back(message, page); }
  void HideToolPropertyWindow() override { m_calls.push_back("HideToolPropertyWindow"); }
  void EnablePenBarControls(BOOL width, BOOL opacity) override;
  void ShowMessage(int id) override { RecordBox(id); }
  int AskYesNoCancel(int id) override;
  void ShowMemoryError() override { RecordBox(-1); }
  void ShowFileError(const CFileException&) override { RecordBox(HARNESS_FILE_ERROR_BOX); }
  // Answered from m_undoConfigAnswers in turn (each may change the values
  // and says OK or Cancel); Cancel when none is left.
  BOOL RunUndoConfigDialog(UNDOCONFIG& config) override;

  // What the view shows now, 0 when the last cursor was never set.
  int Cursor() const { return m_cursors.empty() ? 0 : m_cursors.back(); }
  std::string Status() const { return m_status.empty() ? std::string() : m_status.back(); }
  int CountOf(const std::string& call) const;
  CToolCanvas& Canvas() { return m_canvas; }

  // Answers.
  bool m_bHasView = true;
  bool m_bHasDoc = true;
  UINT m_nCommand = 0;
  COLORREF m_crRubber = 0x00FFFF;
  std::deque<int> m_answers;       // AskYesNoCancel, in turn; IDYES when empty
  std::deque<UINT> m_popupAnswers; // TrackPopupMenu, in turn; 0 (nothing picked) when empty
  std::deque<std::function<BOOL(UNDOCONFIG&)>> m_undoConfigAnswers;
  std::map<int, bool> m_keysDown;  // what GetKeyState reports

  // Records.
  std::vector<std::string> m_calls;
  std::vector<RECT> m_invalidated;  // {0,0,0,0} for the whole view
  std::vector<std::string> m_status;
  std::vector<int> m_cursors;       // standard and resource cursors alike
  int m_nBeeps = 0;
  std::vector<std::pair<int, int>> m_tones; // Beep's frequency and length
  std::vector<int> m_messages;      // string ids of boxes; -1 the memory box, -2 the file box
  // The text of every box, in the order shown and in the language set (the
  // memory and file boxes: their headings); a box without text fails the test.
  std::vector<std::string> m_messageTexts;
  std::vector<std::pair<int, POINT>> m_popups; // menu id, screen point
  std::vector<POINT> m_cursorMoves; // SetViewCursorPos, client points
  std::vector<std::pair<UINT, CToolPage*>> m_sheet;
  std::vector<std::vector<int>> m_visibleHistory; // every SetVisibleLayerList
  int m_nSelectionSets = 0;
  int m_nVisibilityChecks = 0;     // CheckActiveLayerVisible calls
  int m_nWaitCursor = 0;           // counts of the busy cursor held now

  // The clip box of the view's DC in the next paints: a partial repaint;
  // unset, every paint is a full one.
  std::optional<RECT> m_dcClipBox;

  // Input state.
  bool m_bCapture = false;
  BOOL m_bWaitCursorOnDraw = TRUE;
  POINT m_ptCursor = {0, 0};

private:
  void RecordBox(int id);
  // The view's mapping of a client point to a pixel of layer (which decides
  // only the inside test).
  static int MapClient(const HARNESSVIEW& v, const CTiledImage* layer, POINT client, POINT* image);
  static POINT MapImage(const HARNESSVIEW& v, POINT image);
  const HARNESSVIEW* StateOf(const COstrelView* view) const;
  HARNESSDOC* DocOf(const COstrelDoc* doc);
  std::vector<HARNESSDOC> m_docs;
  std::vector<HARNESSVIEW> m_views;
  int m_nActiveView = 0;
  std::unique_ptr<CTiledImage> m_mask;
  SELECTIONSTATE m_selection;
  CToolCanvas m_canvas;
  // An op of kind with the DC's raster operation, pen and brush; false for
  // a DC that is not the view's.
  bool NewOp(CDC* dc, CANVASOP::Kind kind, CANVASOP& op);
  void RecordShape(CDC* dc, CANVASOP::Kind kind, int l, int t, int r, int b);
  int m_nRop = 0;
  COLORREF m_crPen = 0;
  int m_nPenStyle = 0, m_nPenWidth = 1;
  long long m_nBrush = -1;
  std::array<int, kMaxViews> m_viewTags{}, m_docTags{};
  int m_dcTag = 0;
};

// --- Event scripts ------------------------------------------------------------------

struct SCRIPTEVENT
{
  enum Kind
  {
    LDown, Move, LUp, LDblClk, RDown, RUp, KeyDown, KeyUp,
    MDown, MUp, MDblClk, RDblClk, SysKeyDown, SysKeyUp, // more input
    Timer, KillFocus, Activate, Destroy, Leave, Scroll  // the view's own events
  } kind = Move;
  int x = 0, y = 0;   // client point (mouse events); Scroll: the pixels the scroll centre moves
  UINT key = 0;       // virtual key (key events), timer id, view index (Activate, Destroy)
  UINT repeat = 1;    // key repeat count
  UINT flags = 0;     // the key message's flags as the view passes them
  UINT mods = 0;      // HARNESS_MK_SHIFT, _CONTROL, _ALT held during the event
  int pressure = -1;  // tablet pressure 0..255 of a mouse event, -1 without a tablet
};

// A sequence of input events in client coordinates. Modifiers given with
// Shift()/Ctrl()/Alt() hold for the following events until Release();
// Pressure() holds for the following mouse events until NoPressure().
class Script
{
public:
  Script& Down(int x, int y) { return Add(SCRIPTEVENT::LDown, x, y); }
  Script& Move(int x, int y) { return Add(SCRIPTEVENT::Move, x, y); }
  Script& Up(int x, int y) { return Add(SCRIPTEVENT::LUp, x, y); }
  Script& DblClk(int x, int y) { return Add(SCRIPTEVENT::LDblClk, x, y); }
  Script& RDown(int x, int y) { return Add(SCRIPTEVENT::RDown, x, y); }
  Script& RUp(int x, int y) { return Add(SCRIPTEVENT::RUp, x, y); }
  Script& RDblClk(int x, int y) { return Add(SCRIPTEVENT::RDblClk, x, y); }
  Script& MDown(int x, int y) { return Add(SCRIPTEVENT::MDown, x, y); }
  Script& MUp(int x, int y) { return Add(SCRIPTEVENT::MUp, x, y); }
  // The view passes a middle double-click to the tool's left double-click.
  Script& MDblClk(int x, int y) { return Add(SCRIPTEVENT::MDblClk, x, y); }
  Script& Key(UINT vk);     // down and up
  Script& KeyDown(UINT vk, UINT repeat = 1);
  Script& KeyUp(UINT vk);
  // A key with Alt or Alt itself, as the view's system-key handlers pass it
  // (flags: the message's; the view's Alt-pick keys are its own).
  Script& SysKey(UINT vk, UINT flags = 0x2000);
  Script& SysKeyDown(UINT vk, UINT repeat = 1, UINT flags = 0x2000);
  Script& SysKeyUp(UINT vk, UINT flags = 0xE000);
  // A press, moves in steps to the end and the release.
  Script& Drag(POINT from, POINT to, int steps = 4);
  Script& Click(POINT at) { return Down(at.x, at.y).Up(at.x, at.y); }
  Script& Shift() { m_mods |= HARNESS_MK_SHIFT; return *this; }
  Script& Ctrl() { m_mods |= HARNESS_MK_CONTROL; return *this; }
  Script& Alt() { m_mods |= HARNESS_MK_ALT; return *this; }
  Script& Release() { m_mods = 0; return *this; }
  Script& Pressure(int pressure) { m_pressure = pressure; return *this; }
  Script& NoPressure() { m_pressure = -1; return *this; }
  // The view's own events: a tool timer, the focus going elsewhere, view
  // index becoming the active view, its window destroyed, the cursor
  // leaving the client area, a scroll by (dx, dy) layer pixels (the tool
  // hears mode 2 of its view-draw hook first, then the view repaints).
  Script& Timer(UINT id) { return Add(SCRIPTEVENT::Timer, 0, 0, id); }
  Script& KillFocus() { return Add(SCRIPTEVENT::KillFocus, 0, 0); }
  Script& Activate(int view) { return Add(SCRIPTEVENT::Activate, 0, 0, static_cast<UINT>(view)); }
  Script& Destroy(int view) { return Add(SCRIPTEVENT::Destroy, 0, 0, static_cast<UINT>(view)); }
  Script& Leave() { return Add(SCRIPTEVENT::Leave, 0, 0); }
  Script& Scroll(int dx, int dy) { return Add(SCRIPTEVENT::Scroll, dx, dy); }

  std::vector<SCRIPTEVENT> m_events;

private:
  Script& Add(SCRIPTEVENT::Kind kind, int x, int y, UINT key = 0);
  UINT m_mods = 0;
  int m_pressure = -1;
};

// --- Progress -----------------------------------------------------------------------

// Counts progress steps and answers Esc at step k (0 never).
class CProgressSpy : public CProgressBackend
{
public:
  void Begin(CTimedProgressCtrl*) override { ++m_nBegun; }
  int Step(CTimedProgressCtrl*) override;
  void End(CTimedProgressCtrl*) override { ++m_nEnded; }
  int m_nEscAt = 0;
  int m_nSteps = 0, m_nBegun = 0, m_nEnded = 0;
};

// --- The bench -----------------------------------------------------------------------

// A display buffer as the view hands it to RenderPreview: a bottom-up DIB
// (rows padded to 4 bytes) with room for a 256-entry palette.
class CDisplayBuffer
{
public:
  CDisplayBuffer() : CDisplayBuffer(0, 0, 24) {}
  CDisplayBuffer(int width, int height, int bitCount);
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(m_header.data()); }
  BITMAPINFOHEADER& Header() { return Info()->bmiHeader; }
  RGBQUAD* Palette() { return Info()->bmiColors; }
  BYTE* Bits() { return m_bits.data(); }
  std::vector<BYTE>& Bytes() { return m_bits; }
  const std::vector<BYTE>& Bytes() const { return m_bits; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Stride() const;
  // The bytes of display row y (0 the first row in memory, the bottom one).
  BYTE* Row(int y) { return m_bits.data() + static_cast<std::size_t>(y) * Stride(); }
  // The pixel at column x of memory row y.
  BYTE* Px(int x, int y) { return Row(y) + static_cast<std::size_t>(x) * (m_nBits / 8); }
  void Set(int x, int y, BYTE b, BYTE g, BYTE r);
  // Colour shown at (x, y) of the buffer (the top row 0) as 0x00RRGGBB.
  DWORD ColourAt(int x, int y);
  // The client rectangle the buffer covers.
  RECT m_rcVisible = {0, 0, 0, 0};

private:
  std::vector<BYTE> m_header; // BITMAPINFOHEADER + 256 RGBQUAD
  std::vector<BYTE> m_bits;
  int m_nWidth = 0, m_nHeight = 0, m_nBits = 24;
};

// One test's workspace: fresh tile memory, a fresh paint context (random
// sequence at seed 0) and the C library's rand() as a fresh program has it,
// an application state with the host installed and its undo pool loaded,
// the progress spy, a profile and a Windows profile (win.ini) of its own in
// a temporary folder that is also the current folder. Ends the current tool
// and puts everything back when it goes.
class CToolBench
{
public:
  CToolBench();
  ~CToolBench();
  CToolBench(const CToolBench&) = delete;
  CToolBench& operator=(const CToolBench&) = delete;

  void SetLayers(std::vector<CTiledImage*> layers) { m_host.SetLayers(std::move(layers)); }
  void SetView(int zoom, int hpos, int vpos, int cx = 200, int cy = 160) { m_host.SetView(zoom, hpos, vpos, cx, cy); }

  // Makes the tool as its command does: the current tool ends, the command
  // id runs while it is constructed, the tool becomes current and, for the
  // region tools' commands, m_bRegionValid is set by the caller.
  template <class T, class... A>
  T* Start(UINT command, A&&... args)
  {
    g_paintContext.DeleteCurrentTool();
    T* raw = Make<T>(command, std::forward<A>(args)...);
    g_paintContext.m_pTool = raw;
    return raw;
  }
  // Makes a sub-tool as a tool starts one: the current tool is parked
  // behind it (g_paintContext.PushTool) until it pops itself.
  template <class T, class... A>
  T* Push(UINT command, A&&... args)
  {
    T* raw = Make<T>(command, std::forward<A>(args)...);
    g_paintContext.PushTool(raw);
    return raw;
  }
  // Plays the script into the current tool as the view does.
  void Play(const Script& script);
  void Play(const SCRIPTEVENT& event);
  // The view's paint: the screen shows the layers again (the canvas is
  // emptied) and the tool's view-draw hook runs (mode 0, then 1). Play runs
  // it after every event that invalidated some of the view.
  void Repaint();
  int Repaints() const { return m_nRepaints; }
  // The display buffer of the active view as the view composes it before
  // the preview: the client rectangle that shows the active layer
  // (m_rcVisible), bottom-up; with one layer shown in that layer's depth and
  // palette, with several in true colour (the active layer's colours).
  CDisplayBuffer Compose();
  // Compose, then the tool's RenderPreview over that rectangle, as the view
  // paints: the tool is given the layer only while the view shows that
  // single layer.
  CDisplayBuffer RenderPreview();
  // The client rectangle that shows the active layer (empty without one).
  RECT VisibleRect();

  CToolHost& Host() { return m_host; }
  CToolCanvas& Canvas() { return m_host.Canvas(); }
  CProgressSpy& Progress() { return m_progress; }
  CAppState& App() { return m_app; }
  const std::string& Folder() const { return m_folder; }
  const std::string& ProfilePath() const { return m_profile; }
  const std::string& WinIniPath() const { return m_winIni; }

private:
  CTiledImage* SingleShownLayer();
  template <class T, class... A>
  T* Make(UINT command, A&&... args)
  {
    m_host.m_nCommand = command;
    auto tool = std::make_unique<T>(std::forward<A>(args)...);
    m_host.m_nCommand = 0;
    return tool.release();
  }
  CAppState m_app;
  CToolHost m_host;
  CProgressSpy m_progress;
  CProgressBackend* m_pOldProgress = nullptr;
  std::string m_folder, m_profile, m_winIni, m_oldProfile, m_oldWinIni, m_oldCwd;
  std::optional<std::string> m_oldCacheHome; // $XDG_CACHE_HOME before the bench
  bool m_bLeftHeld = false, m_bRightHeld = false, m_bMiddleHeld = false;
  int m_nRepaints = 0;
  void PlayEvent(const SCRIPTEVENT& event);
};

// --- Fixtures ------------------------------------------------------------------------

// A w x h image of 1, 8 or 24 bits with a fixed pattern (every pixel differs
// from its neighbours where the depth allows); repeat type 1 or 3 switches
// the repeat on.
std::unique_ptr<CTiledImage> MakeFixture(int bits, int width, int height, int repeatType = 0);
// An 8-bit mask of w x h: '#' in rows is 0 (selected), anything else 255.
std::unique_ptr<CTiledImage> MakeMask(const std::vector<std::string>& rows);
// A layer whose rows are given as text, one character a pixel: the
// character minus '0' is the index (1- and 8-bit) or picks from colours
// (24-bit stored values); unmodified.
std::unique_ptr<CTiledImage> MakeTextLayer(WORD bits, const std::vector<std::string>& rows,
                                           const std::vector<DWORD>& colours = {});
// The layer's pixels as text again (indices as digits, 255 as '.').
std::vector<std::string> LayerRows(CTiledImage& image);
// Every pixel's bytes, row by row (1 byte per 1- or 8-bit pixel, 3 for 24).
std::vector<BYTE> ImageBytes(CTiledImage& image);
// A mask or the layer-sized selection as rows of '#' (0), '.' (255), '?' (other).
std::vector<std::string> MaskRows(const std::vector<BYTE>& bytes, int width, int height);
std::vector<std::string> MaskRows(CTiledImage& mask);

// Holds an image's bytes, size, depth, palette and separation settings
// (colour, colour-set type and ranges); after an undo, Restored() says
// whether the image is exactly as it was and Difference() what is not.
class CUndoCheck
{
public:
  explicit CUndoCheck(CTiledImage& image);
  bool Restored() const { return Difference().empty(); }
  // "" when restored, else the first things that differ ("pixels", "size",
  // "palette", "separation").
  std::string Difference() const;
  const std::vector<BYTE>& Before() const { return m_before; }

private:
  struct STATE
  {
    int width = 0, height = 0, bits = 0;
    std::vector<BYTE> palette, separation;
  };
  static STATE StateOf(CTiledImage& image);
  CTiledImage& m_image;
  std::vector<BYTE> m_before;
  STATE m_state;
};

// Records a painted box of the layer (the active one) as one undo step, with
// palette an edit of an 8-bit layer's palette in it too, as a line drawn and
// a palette entry edited before a command would be.
void PaintStepBefore(CTiledImage& layer, bool palette = false);
// Runs Undo and tells what it changed of the layer ("" nothing, else as
// CUndoCheck::Difference): after a command that keeps no step of its own,
// Undo must not give back the layer's pixels or palette from before it.
std::string WhatUndoChanges(CTiledImage& layer);
