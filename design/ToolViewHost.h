#pragma once
// The part of the design workspace's paint host that interactive tools use
// on their view: mappings, zoom, capture, the pointer, XOR feedback on a
// client DC, key state, the popup menus and the document selection. The
// design paint host derives from it.
#include "imaging/PaintHost.h"
#include "workbench/ToolCursors.h"

#include <map>
#include <memory>

class CDC;

// The framework's drag frame on dc: a one-pixel frame just inside each
// rectangle (right and bottom edges at right - 1 and bottom - 1), inverted in
// the halftone pattern. last (null for none) is removed and rect (null for
// none) drawn in one pass, so pixels the two frames share stay as they are
// and drawing a frame twice leaves the screen as it was.
void DrawDragFrame(CDC& dc, const RECT* rect, const RECT* last);

class CToolViewHost : public CPaintHost
{
public:
  CToolViewHost();
  ~CToolViewHost() override;

  BOOL CheckActiveLayerVisible(COstrelView* view) override;
  int ViewImageToClient(COstrelView* view, CTiledImage* image, const POINT* in, POINT* client) override;
  int GetViewZoom(COstrelView* view) override;
  BOOL GetViewClientRect(COstrelView* view, RECT* rect) override;
  POINT GetViewCursorPos(COstrelView* view) override;
  POINT ViewClientToScreen(COstrelView* view, POINT client) override;
  void SetViewCursorPos(COstrelView* view, POINT client) override;
  void SetViewCapture(COstrelView* view) override { m_pCaptureView = view; }
  void ReleaseViewCapture(COstrelView* view) override;
  BOOL HasViewCapture(COstrelView* view) override;
  void UpdateView(COstrelView* view) override;
  void SetViewScrollPositions(COstrelView* view, int hpos, int vpos) override;
  void PickViewColor(COstrelView* view, BOOL foreground, int x, int y) override;
  void DoWaitCursor(int code) override;
  BOOL SetViewWaitCursorFlag(COstrelView* view, BOOL value) override;
  void DrawSelectionOutline(COstrelView* view, BOOL yield) override;
  CDC* GetViewDC(COstrelView* view, int rop, COLORREF colour) override;
  void ReleaseViewDC(COstrelView* view, CDC* dc) override;
  void DrawDCArc(CDC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) override;
  void SelectDCPen(CDC* dc, int style, int width, COLORREF colour) override;
  void SelectDCBrush(CDC* dc, COLORREF colour) override;
  void DrawDCRect(CDC* dc, int l, int t, int r, int b) override;
  void DrawDCEllipse(CDC* dc, int l, int t, int r, int b) override;
  void DrawDCPolygon(CDC* dc, const POINT* points, int count) override;
  void DrawDCPolylines(CDC* dc, const POINT* points, const int* counts, int polylines) override;
  void DrawDCText(CDC* dc, int x, int y, const char* text) override;
  void DrawDCBitmap(CDC* dc, int x, int y, int width, int height, int bitCount, const BYTE* bits,
                    const RGBQUAD* palette) override;
  COLORREF GetRubberBandColor() override;
  short GetKeyState(int key) override;
  UINT TrackPopupMenu(int menuId, POINT screen) override;
  void SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y) override;
  void SetSelectionRect(COstrelDoc* doc, const RECT& rect) override;
  void DrawViewDragRect(COstrelView* view, const RECT* rect, const RECT* last) override;
  void SetResourceCursor(int id) override;
  void PostToolCommand(UINT id) override;
  void ShowMemoryError() override;
  void ShowFileError(const CFileException& e) override;
  BOOL RunUndoConfigDialog(UNDOCONFIG& config) override;

private:
  struct FEEDBACKDC;
  FEEDBACKDC* FeedbackOf(CDC* dc);
  std::map<CDC*, std::unique_ptr<FEEDBACKDC>> m_dcs;
  COstrelView* m_pCaptureView = nullptr;
};
