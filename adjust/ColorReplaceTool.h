#pragma once
// CColorReplaceTool (Image > Color Replace(halftone), command 20024): owns
// the colour replace dialog (page factory "CColorReplaceDlg"), picks the
// source colour on the layer (a point, or the average of a dragged
// rectangle), previews on 24-bit layers and commits on OK, as often as
// wanted, each time as one undo step; OK does not end the tool.
#include "adjust/ColorReplace.h"
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>

class CColorReplaceTool : public CPaintTool
{
public:
  CColorReplaceTool();
  ~CColorReplaceTool() override;

  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;

  // OK: only on a 24-bit active layer; a user break is shown.
  void OnOK();
  void RefreshView();

  COLORREPLACESTATE m_state;
  BOOL m_bPreview = TRUE;
  std::function<void()> m_onSourceChanged; // the dialog repaints its wheel
  std::unique_ptr<CToolPage> m_pDialog;

private:
  POINT m_ptAnchor = {0, 0};      // client
  POINT m_ptAnchorPixel = {0, 0}; // layer
  RECT m_rcDrag = {0, 0, 0, 0};
  BOOL m_bDragShown = FALSE;
  void DrawDrag(const RECT* rect);
};
