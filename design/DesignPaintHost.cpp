/*
 * Connects the painting tools to the design views, documents and workbench by implementing the
 * host interface they call. Views enter a shared list through RegisterDesignView and leave it
 * through UnregisterDesignView, and that list decides whether a view pointer handed in by a tool
 * may still be used. The same list drives an observer that refreshes scroll ranges when a
 * document's active layer changes. InstallDesignPaintHost puts the single host object into the
 * application state.
 */
#include "design/DesignPaintHost.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/gui/Dc.h"
#include "platform/gui/MessageBox.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "design/ToolViewHost.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QCursor>

#include <algorithm>
#include <vector>

namespace {

// Holds plain pointers and owns none of them, so a view must be unregistered before it is
// destroyed; otherwise the loops below would call into a dead object.
std::vector<COstrelView*> g_views;

// Ids without a case of their own give the arrow, but 0 is a real request and hides the pointer.
Qt::CursorShape ShapeOf(int id)
{
  switch (id)
  {
  case 32513: return Qt::IBeamCursor;
  case 32514: return Qt::WaitCursor;
  case 32515: return Qt::CrossCursor;
  case 32516: return Qt::UpArrowCursor;
  case 32642: return Qt::SizeFDiagCursor;
  case 32643: return Qt::SizeBDiagCursor;
  case 32644: return Qt::SizeHorCursor;
  case 32645: return Qt::SizeVerCursor;
  case 32646: return Qt::SizeAllCursor;
  case 32648: return Qt::ForbiddenCursor;
  case 32649: return Qt::PointingHandCursor;
  case 0: return Qt::BlankCursor; // a tool hiding the pointer (the distort's drag)
  default: return Qt::ArrowCursor;
  }
}

// The active layer's scroll ranges follow the document's active layer.
class CScrollSizeObserver : public CDesignObserver
{
public:
  void OnActiveLayerChanged(COstrelDoc* doc, CTiledImage*) override
  {
    // Several views can show one document, so the search does not stop at the first match.
    for (COstrelView* view : g_views)
      if (view->GetDocument() == doc)
        view->UpdateScrollSizes();
  }
};

// Keeps no state of its own. Methods that are handed a view test it with IsLiveDesignView before
// using it, and a view that is gone yields a neutral result: false, 0, null, an empty list or no
// action.
class CDesignPaintHost : public CToolViewHost
{
public:
  // The cast gives null when the active view is of another kind, so callers must expect null even
  // while a window is active.
  COstrelView* GetActiveView() override
  {
    CProgramState* app = ProgramState();
    return app ? dynamic_cast<COstrelView*>(app->m_pActiveView) : nullptr;
  }
  BOOL IsViewWindow(COstrelView* view) override { return IsLiveDesignView(view); }
  COstrelDoc* GetViewDocument(COstrelView* view) override
  {
    return IsLiveDesignView(view) ? view->GetDocument() : nullptr;
  }
  int GetLayerCount(COstrelDoc* doc) override { return doc ? doc->m_nLayerCount : 0; }
  CTiledImage* GetLayer(COstrelDoc* doc, int index) override
  {
    // The range test uses m_nLayerCount, so an index past the last layer gives null instead of a
    // stray array element.
    return doc && index >= 0 && index < doc->m_nLayerCount ? doc->m_aLayers[index] : nullptr;
  }
  int GetActiveLayerIndex(COstrelDoc* doc) override
  {
    // Asks for the layer itself first, so an active slot without an image also reports -1.
    return doc && doc->GetActiveLayer() ? doc->GetActiveLayerIndex() : -1;
  }
  int SetActiveLayer(COstrelDoc* doc, int index, BOOL notify) override
  {
    return doc ? doc->SetActiveLayer(index, notify) : -1;
  }
  BOOL IsLayerVisible(COstrelView* view, int index) override
  {
    // The list holds layer indices, not pointers, and its order plays no part in this test.
    return IsLiveDesignView(view) &&
           std::find(view->m_visibleLayers.begin(), view->m_visibleLayers.end(), index) != view->m_visibleLayers.end();
  }
  // The output starts as the client point, so it is set even for a dead view. Only a result of
  // exactly 1 from the view counts as a hit.
  int ViewClientToImage(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out) override
  {
    *out = *client;
    if (!IsLiveDesignView(view))
      return 0;
    return view->ClientToImage(client->x, client->y, out, image) == 1 ? 1 : 0;
  }
  void ViewClientToTile(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out) override
  {
    *out = *client;
    if (IsLiveDesignView(view))
      view->ClientToTile(client->x, client->y, out, image);
  }
  void ShowSingleLayer(COstrelView* view, int index) override
  {
    if (!IsLiveDesignView(view) || !view->GetDocument())
      return;
    // The list is replaced before the layer is made active, so whatever reacts to the change
    // already finds the new visible set.
    view->m_visibleLayers.assign(1, index);
    view->GetDocument()->SetActiveLayer(index, TRUE);
    view->Invalidate(TRUE);
  }
  void OnSingleLayerImageShown(COstrelView* view) override
  {
    if (!IsLiveDesignView(view))
      return;
    view->UpdateScrollSizes();
    view->Invalidate(TRUE);
    InvalidatePalettePanel(FALSE);
  }
  void EndPickModes(COstrelView* view) override
  {
    if (!IsLiveDesignView(view))
      return;
    view->EndPickModes();
    // Hands the keyboard focus back to the view once the pick has ended.
    view->SetFocus();
  }
  void SetWaitCursorOnDraw(COstrelView* view) override
  {
    if (IsLiveDesignView(view))
      view->m_bWaitCursorOnDraw = TRUE;
  }
  void InvalidateView(COstrelView* view, const RECT* rect, BOOL erase) override
  {
    if (IsLiveDesignView(view))
      view->InvalidateRect(rect, erase);
  }
  BOOL InvalidateWnd(CWnd* wnd, const RECT* rect, BOOL erase) override
  {
    // The result tells whether there was a window to invalidate, not whether it has been
    // repainted.
    if (!wnd || !wnd->GetSafeHwnd())
      return 0;
    wnd->InvalidateRect(rect, erase);
    return TRUE;
  }
  // The erase flag is ignored; update only schedules a repaint, and nothing happens while the
  // palette dialog does not exist.
  void InvalidatePalettePanel(BOOL) override
  {
    if (CProgramState* app = ProgramState(); app && app->m_pPaletteDlg)
      app->m_pPaletteDlg->update();
  }
  void SetPenBarWidth(int width) override { Workbench().SetPenBarWidth(width); }
  void SetPenBarOpacity(int opacity) override { Workbench().SetPenBarOpacity(opacity); }
  void UpdatePenBarControls() override { Workbench().UpdatePenBarControls(); }
  void RepaintPenBar() override { Workbench().RepaintPenBar(); }
  void EnablePenBarControls(BOOL width, BOOL opacity) override { Workbench().EnablePenBarControls(width, opacity); }
  void EnablePenTipControl(BOOL enable) override { Workbench().EnablePenTipControl(enable); }
  void MarkPaletteEntry(int index) override { Workbench().MarkPaletteEntry(index); }
  // Null clears the status text.
  void SetStatusText(const char* text) override { Workbench().SetStatusText(text ? text : ""); }
  void SetStandardCursor(int cursorId) override
  {
    // Only the active view's pointer changes; without a live one the request is dropped.
    if (COstrelView* view = GetActiveView(); view && IsLiveDesignView(view))
      view->setCursor(QCursor(ShapeOf(cursorId)));
  }
  std::vector<int> GetVisibleLayerList(COstrelView* view) override
  {
    if (!IsLiveDesignView(view))
      return {};
    return {view->m_visibleLayers.begin(), view->m_visibleLayers.end()};
  }
  // Replaces the list without repainting or checking the indices, so the caller has to invalidate
  // the view itself.
  void SetVisibleLayerList(COstrelView* view, const std::vector<int>& layers) override
  {
    if (IsLiveDesignView(view))
      view->m_visibleLayers.assign(layers.begin(), layers.end());
  }
  void InvalidateMainWindow() override { Workbench().RepaintMainWindow(); }
  void MessageBeep() override { ::MessageBeep(); }
  // Both arguments are ignored and the standard beep sounds.
  void Beep(int, int) override { ::MessageBeep(); }
  UINT GetCurrentCommandId() override { return GetRunningCommandId(); }
  void SendToolSheetMessage(UINT message, CToolPage* page) override
  {
    Workbench().SendToolSheetMessage(message, page);
  }
  void HideToolPropertyWindow() override { Workbench().HideToolPropertyWindow(); }
  void ToggleToolsDialog() override { Workbench().ToggleToolPropertyWindow(); }
  // A device context does not name its window, so the view is found by comparing its drawing
  // surface with the image the context draws on. For other contexts the result is FALSE and rect
  // stays unchanged.
  BOOL GetDCClientRect(CDC* dc, RECT* rect) override
  {
    if (!dc)
      return FALSE;
    for (COstrelView* view : g_views)
      if (view->GetDrawingSurface() == dc->GetImage())
      {
        view->GetClientRect(rect);
        return TRUE;
      }
    return FALSE;
  }
  // The back buffer a view paints into also lies under its scroll bars:
  // the box is cut to the client area, so a full repaint gives the client
  // rectangle itself.
  BOOL GetDCClipBox(CDC* dc, RECT* rect) override
  {
    RECT client;
    if (!GetDCClientRect(dc, &client))
      return FALSE;
    RECT box;
    // A result of 1 means an empty clip region, so the box is set to zero rather than relied on.
    if (dc->GetClipBox(&box) == 1)
      box = {0, 0, 0, 0};
    *rect = {std::max(box.left, client.left), std::max(box.top, client.top), std::min(box.right, client.right),
             std::min(box.bottom, client.bottom)};
    // Without this, areas that do not meet would give an inverted rectangle. A box from x = 790 to
    // 800 against a client 784 wide yields left 790 and right 784, which becomes all zeros. The
    // call still returns TRUE, so callers must test for an empty box.
    if (rect->left >= rect->right || rect->top >= rect->bottom)
      *rect = {0, 0, 0, 0};
    return TRUE;
  }
  void DrawDCLine(CDC* dc, int x1, int y1, int x2, int y2) override
  {
    if (!dc)
      return;
    // Moves the context's current position, which is not restored afterwards.
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
  }
  void ShowMessage(int stringId) override { AfxMessageBox(stringId); }
  int AskYesNoCancel(int stringId) override { return AfxMessageBox(stringId, MB_YESNOCANCEL); }
};

CDesignPaintHost g_host;
CScrollSizeObserver g_scrollObserver;

} // namespace

CPaintHost& DesignPaintHost()
{
  return g_host;
}

// A host that is already set stays in place, so another implementation can be installed
// beforehand.
void InstallDesignPaintHost(CAppState& state)
{
  if (!state.m_pPaintHost)
    state.m_pPaintHost = &g_host;
}

void RegisterDesignView(COstrelView* view)
{
  // The observer is attached once, with the first view, so the test must come before the view is
  // added.
  if (g_views.empty())
    AddDesignObserver(&g_scrollObserver);
  g_views.push_back(view);
}

void UnregisterDesignView(COstrelView* view)
{
  // Removes every entry equal to the pointer; an unknown view leaves the list as it is. The
  // observer goes with the last view.
  g_views.erase(std::remove(g_views.begin(), g_views.end(), view), g_views.end());
  if (g_views.empty())
    RemoveDesignObserver(&g_scrollObserver);
}

// Compares addresses and never looks into the view, so it can be asked about a pointer whose
// object is already gone.
BOOL IsLiveDesignView(const COstrelView* view)
{
  return view && std::find(g_views.begin(), g_views.end(), view) != g_views.end();
}
