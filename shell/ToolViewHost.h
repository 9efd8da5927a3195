#pragma once
// The part of the design workspace's paint host that interactive tools use
// on their view: mappings, zoom, capture, the pointer, XOR feedback on a
// client DC, key state, the popup menus and the document selection. The
// design paint host derives from it.
#include "imaging/PaintHost.h"

#include <map>
#include <memory>

class CToolViewHost : public CPaintHost
{
public:
  CToolViewHost();
  ~CToolViewHost() override;

  int ViewImageToClient(COstrelView* view, CTiledImage* image, const POINT* in, POINT* client) override;
  int GetViewZoom(COstrelView* view) override;
  BOOL GetViewClientRect(COstrelView* view, RECT* rect) override;
  POINT GetViewCursorPos(COstrelView* view) override;
  POINT ViewClientToScreen(COstrelView* view, POINT client) override;
  void SetViewCapture(COstrelView* view) override { m_pCaptureView = view; }
  void ReleaseViewCapture(COstrelView* view) override;
  BOOL HasViewCapture(COstrelView* view) override;
  void UpdateView(COstrelView* view) override;
  BOOL SetViewWaitCursorFlag(COstrelView* view, BOOL value) override;
  void DrawSelectionOutline(COstrelView* view, BOOL yield) override;
  CDC* GetViewDC(COstrelView* view, int rop, COLORREF colour) override;
  void ReleaseViewDC(COstrelView* view, CDC* dc) override;
  void DrawDCArc(CDC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) override;
  COLORREF GetRubberBandColor() override;
  short GetKeyState(int key) override;
  UINT TrackPopupMenu(int menuId, POINT screen) override;
  void SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y) override;
  void SetSelectionRect(COstrelDoc* doc, const RECT& rect) override;
  void ShowMemoryError() override;

private:
  struct FEEDBACKDC;
  std::map<CDC*, std::unique_ptr<FEEDBACKDC>> m_dcs;
  COstrelView* m_pCaptureView = nullptr;
};
