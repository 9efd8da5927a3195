/*
 * Queries are answered from public members that a test sets beforehand, and requests are appended
 * to the log vectors in the order they arrive. A view or document is recognised by comparing its
 * handle with the address of a private tag, so layer lookups through a foreign handle give null,
 * 0, FALSE or -1. CFakeWorkspace joins such a host to an application state and makes that state
 * current, so engine code that reaches its host through the state ends up here.
 */
#pragma once
// A design workspace without windows for engine tests: one view showing one
// document whose layers are plain CTiledImage objects the test owns. It
// records what the engine asks of the windows and answers questions as told.
#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The layer pointers are borrowed: nothing here frees them, so the images must stay alive while
// the engine can ask for them.
class CFakePaintHost : public CPaintHost
{
public:
  // The opaque handles the engine passes back; never dereferenced.
  COstrelView* View() { return reinterpret_cast<COstrelView*>(&m_viewTag); }
  COstrelDoc* Doc() { return reinterpret_cast<COstrelDoc*>(&m_docTag); }

  // Layers 0 .. n-1, all shown, the first one active.
  void SetLayers(std::vector<CTiledImage*> layers)
  {
    m_layers = std::move(layers);
    m_nActive = m_layers.empty() ? -1 : 0;
    // IsLayerVisible looks in this set without checking the layer count, so indices left over from
    // a longer earlier list would still count as shown.
    m_visible.clear();
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i)
      m_visible.insert(i);
  }

  COstrelView* GetActiveView() override { return m_bHasView ? View() : nullptr; }
  // Independent of m_bHasView, so a test can offer an active view whose window no longer exists.
  BOOL IsViewWindow(COstrelView* view) override { return view == View() && m_bViewWindow; }
  COstrelDoc* GetViewDocument(COstrelView* view) override { return view == View() ? Doc() : nullptr; }
  int GetLayerCount(COstrelDoc* doc) override { return doc == Doc() ? static_cast<int>(m_layers.size()) : 0; }
  CTiledImage* GetLayer(COstrelDoc* doc, int index) override
  {
    return doc == Doc() && index >= 0 && index < static_cast<int>(m_layers.size()) ? m_layers[index] : nullptr;
  }
  int GetActiveLayerIndex(COstrelDoc* doc) override { return doc == Doc() ? m_nActive : -1; }
  int SetActiveLayer(COstrelDoc* doc, int index, BOOL notify) override
  {
    // Read before the change, because the caller gets the index that was active until now. A
    // refused index returns the unchanged active one and logs nothing.
    const int previous = m_nActive;
    if (doc == Doc() && index >= 0 && index < static_cast<int>(m_layers.size()))
    {
      m_nActive = index;
      m_calls.push_back(notify ? "SetActiveLayer notify" : "SetActiveLayer");
    }
    return previous;
  }
  BOOL IsLayerVisible(COstrelView* view, int index) override { return view == View() && m_visible.count(index) > 0; }
  // The view shows the image at zoom m_nZoom from its top-left corner.
  int ViewClientToImage(COstrelView*, CTiledImage* image, const POINT* client, POINT* out) override
  {
    // Whole client pixels map to one image pixel: at zoom 3, client x 7 gives 2. m_nZoom must not
    // be 0.
    out->x = client->x / m_nZoom;
    out->y = client->y / m_nZoom;
    // The point is written even when it lies outside the image; the return value alone tells. The
    // right and bottom edges are exclusive.
    return out->x >= 0 && out->y >= 0 && out->x < image->m_nWidth && out->y < image->m_nHeight ? 1 : 0;
  }
  void ViewClientToTile(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out) override
  {
    ViewClientToImage(view, image, client, out);
  }
  void EndPickModes(COstrelView*) override { m_calls.push_back("EndPickModes"); }
  void SetWaitCursorOnDraw(COstrelView*) override { m_calls.push_back("SetWaitCursorOnDraw"); }
  void InvalidateView(COstrelView*, const RECT*, BOOL erase) override
  {
    m_calls.push_back(erase ? "InvalidateView erase" : "InvalidateView");
  }
  void InvalidatePalettePanel(BOOL) override { m_calls.push_back("InvalidatePalettePanel"); }
  void EnablePenBarControls(BOOL width, BOOL opacity) override
  {
    // Width comes first, then opacity: width on and opacity off is logged as "EnablePenBarControls
    // 10".
    m_calls.push_back(std::string("EnablePenBarControls ") + (width ? "1" : "0") + (opacity ? "1" : "0"));
  }
  void EnablePenTipControl(BOOL enable) override { m_calls.push_back(enable ? "EnablePenTip 1" : "EnablePenTip 0"); }
  void SetStandardCursor(int id) override { m_calls.push_back("SetStandardCursor " + std::to_string(id)); }
  UINT GetCurrentCommandId() override { return m_nCommand; }
  void SendToolSheetMessage(UINT message, CToolPage* page) override { m_sheetMessages.emplace_back(message, page); }
  void HideToolPropertyWindow() override { m_calls.push_back("HideToolPropertyWindow"); }
  BOOL GetDCClientRect(CDC* dc, RECT* rect) override
  {
    if (!dc)
      return FALSE;
    *rect = m_rcClient;
    return TRUE;
  }
  // The RECT is just four numbers here: left and top hold the start, right and bottom the end, in
  // drawing order and not normalised.
  void DrawDCLine(CDC*, int x1, int y1, int x2, int y2) override { m_lines.push_back({x1, y1, x2, y2}); }
  void ShowMessage(int id) override { m_messages.push_back(id); }
  int AskYesNoCancel(int id) override
  {
    // Questions share this list with plain messages, and the id is stored before m_onAsk runs, so
    // the callback can already see it.
    m_messages.push_back(id);
    if (m_onAsk)
      m_onAsk();
    // Read after the callback, which may therefore still change the answer.
    return m_nAnswer;
  }
  BOOL RunUndoConfigDialog(UNDOCONFIG& config) override
  {
    m_shownConfig = config;
    // Filled in even when m_bConfigOk is FALSE, so the engine has to go by the result and not by
    // the values.
    config = m_enteredConfig;
    return m_bConfigOk;
  }

  // Compares whole strings: "InvalidateView" does not count the entries "InvalidateView erase".
  int CountOf(const std::string& call) const { return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call)); }

  std::vector<CTiledImage*> m_layers;
  int m_nActive = -1;
  std::set<int> m_visible;
  bool m_bHasView = true;
  bool m_bViewWindow = true;
  int m_nZoom = 1;
  UINT m_nCommand = 0;
  RECT m_rcClient = {0, 0, 100, 50};
  int m_nAnswer = IDYES;
  std::function<void()> m_onAsk; // what the user does while a question is open
  UNDOCONFIG m_shownConfig;
  UNDOCONFIG m_enteredConfig;
  BOOL m_bConfigOk = FALSE;
  std::vector<std::string> m_calls;
  std::vector<std::pair<UINT, CToolPage*>> m_sheetMessages;
  std::vector<RECT> m_lines;
  std::vector<int> m_messages;

private:
  int m_viewTag = 0;
  int m_docTag = 0;
};

// Installs a fake host into a fresh application state for the test's life.
class CFakeWorkspace
{
public:
  CFakeWorkspace()
  {
    SetAppState(&m_app);
    m_app.m_pPaintHost = &m_host;
  }
  // Runs before the members are destroyed, so the current state never points at a dead object. It
  // sets null and does not bring back an earlier state.
  ~CFakeWorkspace() { SetAppState(nullptr); }
  // The global state pointer and m_pPaintHost both point into this object, so a copy would refer
  // to the original's members.
  CFakeWorkspace(const CFakeWorkspace&) = delete;
  CFakeWorkspace& operator=(const CFakeWorkspace&) = delete;

  CAppState m_app;
  CFakePaintHost m_host;
};
