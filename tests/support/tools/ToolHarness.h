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
// CToolHost stands in for the design view, its document, the bars and the
// boxes; CToolCanvas for the XOR device context of the view; Script plays
// mouse and key events into the tool's hooks in the order the view sends them
// (cursor query after every move and before every press, MK_ flags with the
// buttons held, the key state GetKeyState reports). A GUI test in tests/shell
// plays the same Script on a real view (see ScriptEvent) to prove the two agree.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/Types.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Mouse and key flags as the view passes them.
constexpr UINT HARNESS_MK_LBUTTON = 0x0001;
constexpr UINT HARNESS_MK_RBUTTON = 0x0002;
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
  enum Kind { Line, Arc } kind = Line;
  int rop = 0;
  COLORREF colour = 0;
  RECT box = {0, 0, 0, 0}; // a line: (x1, y1, x2, y2); an arc: its ellipse box
  POINT from = {0, 0};     // an arc's start and end directions
  POINT to = {0, 0};
  bool operator<(const CANVASOP& o) const;
  bool operator==(const CANVASOP& o) const { return !(*this < o) && !(o < *this); }
  std::string Text() const;
};

// Records every primitive a tool draws on the view. XOR and NOT feedback
// vanishes when drawn twice, so the screen holds the primitives drawn an odd
// number of times; whatever was drawn opaquely stays.
class CToolCanvas
{
public:
  void Record(const CANVASOP& op) { m_log.push_back(op); }
  const std::vector<CANVASOP>& Log() const { return m_log; }
  // Primitives visible now (XOR / NOT ones drawn an odd number of times, in
  // the order of their last drawing).
  std::vector<CANVASOP> ShowsNow() const;
  // Nothing of the feedback is left on screen.
  bool Clean() const { return ShowsNow().empty(); }
  std::string Dump() const;
  void Clear() { m_log.clear(); }

private:
  std::vector<CANVASOP> m_log;
};

// --- The design view, document, bars and boxes -------------------------------------

class CToolHost : public CPaintHost, public CSelectionSource
{
public:
  CToolHost();
  ~CToolHost() override;

  COstrelView* View() { return reinterpret_cast<COstrelView*>(&m_viewTag); }
  COstrelDoc* Doc() { return reinterpret_cast<COstrelDoc*>(&m_docTag); }
  CDC* Dc() { return reinterpret_cast<CDC*>(&m_dcTag); }

  // Layers 0 .. n-1 (not owned), all shown, the first one active.
  void SetLayers(std::vector<CTiledImage*> layers);
  CTiledImage* ActiveLayer() const;
  // Shows or hides layer index in the view (all are shown after SetLayers).
  void SetLayerVisible(int index, bool visible);

  // The view: zoom (1, n:1 as n, 1:n as -n), client size and the active-layer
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
  BOOL IsViewWindow(COstrelView* view) override { return view == View() && m_bHasView; }
  COstrelDoc* GetViewDocument(COstrelView* view) override { return view == View() && m_bHasDoc ? Doc() : nullptr; }
  int GetLayerCount(COstrelDoc* doc) override;
  CTiledImage* GetLayer(COstrelDoc* doc, int index) override;
  int GetActiveLayerIndex(COstrelDoc* doc) override { return doc == Doc() ? m_nActive : -1; }
  int SetActiveLayer(COstrelDoc* doc, int index, BOOL notify) override;
  BOOL IsLayerVisible(COstrelView* view, int index) override;
  // The view's check: a hidden active layer shows string 89 (recorded in
  // m_messages) and answers FALSE; every call is counted.
  BOOL CheckActiveLayerVisible(COstrelView* view) override;
  int ViewClientToImage(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out) override;
  void ViewClientToTile(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out) override;
  int ViewImageToClient(COstrelView* view, CTiledImage* image, const POINT* in, POINT* client) override;
  int GetViewZoom(COstrelView*) override { return m_nZoom; }
  BOOL GetViewClientRect(COstrelView* view, RECT* rect) override;
  POINT GetViewCursorPos(COstrelView*) override { return m_ptCursor; }
  POINT ViewClientToScreen(COstrelView*, POINT client) override { return {client.x + 1000, client.y + 500}; }
  void SetViewCapture(COstrelView* view) override { m_bCapture = view == View(); }
  void ReleaseViewCapture(COstrelView*) override { m_bCapture = false; }
  BOOL HasViewCapture(COstrelView* view) override { return view == View() && m_bCapture; }
  void UpdateView(COstrelView*) override { m_calls.push_back("UpdateView"); }
  BOOL SetViewWaitCursorFlag(COstrelView*, BOOL value) override;
  void DoWaitCursor(int code) override;
  void SetWaitCursorOnDraw(COstrelView*) override { m_bWaitCursorOnDraw = TRUE; }
  void DrawSelectionOutline(COstrelView*, BOOL) override { m_calls.push_back("DrawSelectionOutline"); }
  void InvalidateView(COstrelView*, const RECT* rect, BOOL erase) override;
  void EndPickModes(COstrelView*) override { m_calls.push_back("EndPickModes"); }
  CDC* GetViewDC(COstrelView* view, int rop, COLORREF colour) override;
  void ReleaseViewDC(COstrelView*, CDC* dc) override;
  BOOL GetDCClientRect(CDC* dc, RECT* rect) override;
  void DrawDCLine(CDC* dc, int x1, int y1, int x2, int y2) override;
  void DrawDCArc(CDC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) override;
  COLORREF GetRubberBandColor() override { return m_crRubber; }
  short GetKeyState(int key) override;
  UINT TrackPopupMenu(int menuId, POINT screen) override;
  void SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y) override;
  void SetSelectionRect(COstrelDoc* doc, const RECT& rect) override;
  void SetStatusText(const char* text) override { m_status.push_back(text ? text : ""); }
  void SetStandardCursor(int id) override { m_cursors.push_back(id); }
  void SetResourceCursor(int id) override { m_cursors.push_back(id); }
  void MessageBeep() override { ++m_nBeeps; }
  void Beep(int, int) override { ++m_nBeeps; }
  UINT GetCurrentCommandId() override { return m_nCommand; }
  void PostToolCommand(UINT id) override { m_calls.push_back("PostToolCommand " + std::to_string(id)); }
  void SendToolSheetMessage(UINT message, CToolPage* page) override { m_sheet.emplace_back(message, page); }
  void HideToolPropertyWindow() override { m_calls.push_back("HideToolPropertyWindow"); }
  void EnablePenBarControls(BOOL width, BOOL opacity) override;
  void ShowMessage(int id) override { RecordBox(id); }
  int AskYesNoCancel(int id) override;
  void ShowMemoryError() override { RecordBox(-1); }
  void ShowFileError(const CFileException&) override { RecordBox(HARNESS_FILE_ERROR_BOX); }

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
  std::map<int, bool> m_keysDown;  // what GetKeyState reports

  // Records.
  std::vector<std::string> m_calls;
  std::vector<RECT> m_invalidated;  // {0,0,0,0} for the whole view
  std::vector<std::string> m_status;
  std::vector<int> m_cursors;       // standard and resource cursors alike
  int m_nBeeps = 0;
  std::vector<int> m_messages;      // string ids of boxes; -1 the memory box, -2 the file box
  // The text of every box, in the order shown and in the language set (the
  // memory and file boxes: their headings); a box without text fails the test.
  std::vector<std::string> m_messageTexts;
  std::vector<std::pair<int, POINT>> m_popups; // menu id, screen point
  std::vector<std::pair<UINT, CToolPage*>> m_sheet;
  int m_nSelectionSets = 0;
  int m_nVisibilityChecks = 0;     // CheckActiveLayerVisible calls
  int m_nWaitCursor = 0;           // counts of the busy cursor held now

  // View state.
  int m_nZoom = 1;
  int m_nHpos = 0, m_nVpos = 0;
  int m_nClientWidth = 200, m_nClientHeight = 160;
  bool m_bCapture = false;
  BOOL m_bWaitCursorOnDraw = TRUE;
  POINT m_ptCursor = {0, 0};
  int m_nOpenDCs = 0;

private:
  void RecordBox(int id);
  std::vector<CTiledImage*> m_layers;
  int m_nActive = -1;
  std::vector<bool> m_visible;
  std::unique_ptr<CTiledImage> m_mask;
  SELECTIONSTATE m_selection;
  CToolCanvas m_canvas;
  int m_nRop = 0;
  COLORREF m_crPen = 0;
  int m_viewTag = 0, m_docTag = 0, m_dcTag = 0;
};

// --- Event scripts ------------------------------------------------------------------

struct SCRIPTEVENT
{
  enum Kind { LDown, Move, LUp, LDblClk, RDown, RUp, KeyDown, KeyUp } kind = Move;
  int x = 0, y = 0; // client point (mouse events)
  UINT key = 0;     // virtual key (key events)
  UINT mods = 0;    // HARNESS_MK_SHIFT, _CONTROL, _ALT held during the event
};

// A sequence of input events in client coordinates. Modifiers given with
// Shift()/Ctrl()/Alt() hold for the following events until Release().
class Script
{
public:
  Script& Down(int x, int y) { return Add(SCRIPTEVENT::LDown, x, y); }
  Script& Move(int x, int y) { return Add(SCRIPTEVENT::Move, x, y); }
  Script& Up(int x, int y) { return Add(SCRIPTEVENT::LUp, x, y); }
  Script& DblClk(int x, int y) { return Add(SCRIPTEVENT::LDblClk, x, y); }
  Script& RDown(int x, int y) { return Add(SCRIPTEVENT::RDown, x, y); }
  Script& RUp(int x, int y) { return Add(SCRIPTEVENT::RUp, x, y); }
  Script& Key(UINT vk);     // down and up
  Script& KeyDown(UINT vk);
  Script& KeyUp(UINT vk);
  // A press, moves in steps to the end and the release.
  Script& Drag(POINT from, POINT to, int steps = 4);
  Script& Click(POINT at) { return Down(at.x, at.y).Up(at.x, at.y); }
  Script& Shift() { m_mods |= HARNESS_MK_SHIFT; return *this; }
  Script& Ctrl() { m_mods |= HARNESS_MK_CONTROL; return *this; }
  Script& Alt() { m_mods |= HARNESS_MK_ALT; return *this; }
  Script& Release() { m_mods = 0; return *this; }

  std::vector<SCRIPTEVENT> m_events;

private:
  Script& Add(SCRIPTEVENT::Kind kind, int x, int y);
  UINT m_mods = 0;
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

// One test's workspace: fresh tile memory, a fresh paint context (random sequence at seed 0), an
// application state with the host installed, the progress spy, a profile and
// a WIN.INI of its own in a temporary folder. Ends the current tool and puts
// everything back when it goes.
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
    m_host.m_nCommand = command;
    auto tool = std::make_unique<T>(std::forward<A>(args)...);
    m_host.m_nCommand = 0;
    T* raw = tool.get();
    g_paintContext.m_pTool = tool.release();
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

  CToolHost& Host() { return m_host; }
  CToolCanvas& Canvas() { return m_host.Canvas(); }
  CProgressSpy& Progress() { return m_progress; }
  CAppState& App() { return m_app; }
  const std::string& ProfilePath() const { return m_profile; }
  const std::string& WinIniPath() const { return m_winIni; }

private:
  CAppState m_app;
  CToolHost m_host;
  CProgressSpy m_progress;
  CProgressBackend* m_pOldProgress = nullptr;
  std::string m_folder, m_profile, m_winIni, m_oldProfile;
  bool m_bLeftHeld = false, m_bRightHeld = false;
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
// Every pixel's bytes, row by row (1 byte per 1- or 8-bit pixel, 3 for 24).
std::vector<BYTE> ImageBytes(CTiledImage& image);
// A mask or the layer-sized selection as rows of '#' (0), '.' (255), '?' (other).
std::vector<std::string> MaskRows(const std::vector<BYTE>& bytes, int width, int height);
std::vector<std::string> MaskRows(CTiledImage& mask);

// Holds an image's bytes; after an undo, Restored() says whether the image
// is exactly as it was.
class CUndoCheck
{
public:
  explicit CUndoCheck(CTiledImage& image) : m_image(image), m_before(ImageBytes(image)) {}
  bool Restored() const { return ImageBytes(m_image) == m_before; }
  const std::vector<BYTE>& Before() const { return m_before; }

private:
  CTiledImage& m_image;
  std::vector<BYTE> m_before;
};
