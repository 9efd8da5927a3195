#pragma once
// CSelectMergeColorTool: merges chosen palette colours of an 8-bit layer into
// one target index. Left-button rectangles on the image add the indices they
// cover to the set, right-button rectangles take them out; the page's grid
// switches entries off and on; Space (or the page's "Ok") merges, inside the
// selection when one is in force, as one undo step. The preview shows the
// set's pixels in the work colour without touching the layer.
#include "imaging/PaintTool.h"
#include "tools/selection/MergeColorSet.h"

// What the tool asks of its page (the GUI's page derives from this beside its
// toolkit page).
class CMergeColorPageLink
{
public:
  virtual ~CMergeColorPageLink() = default;
  // Paints swatches and grid again from the tool's state.
  virtual void RefreshPage(BOOL erase) = 0;
  // TRUE while the page is shown; its check box has been read into the tool.
  virtual BOOL IsPageVisible() = 0;
};

class CSelectMergeColorTool : public CPaintTool
{
public:
  CSelectMergeColorTool();

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnNotify(int code, int a, int b) override;
  void OnActiveLayerChanged(CTiledImage* image) override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;

  // Replaces the set's pixels of the active 8-bit layer by the target index
  // (inside the selection when one is in force); the set stays.
  void Merge();
  // The page's buttons: "Ok" merges and clears the set, "Cancel" clears it.
  void OnPageOk();
  void OnPageCancel();
  // The tool property sheet cancelled the page (Esc): the view shows the
  // layer again and every tool ends, this one with its page.
  void OnSheetCancel();

  CMergeColorSet m_set;
  int m_nTargetIndex = 0;           // the index the set merges into
  COLORREF m_crTarget = 0;          // its colour as picked
  COLORREF m_crWork = 0xFFFFFF;     // the preview colour of the set's pixels
  BOOL m_bPreview = TRUE;
  POINT m_ptDown = {0, 0};
  POINT m_ptLast = {0, 0};

private:
  void StartRubber(int x, int y);
  // Ends the rubber rectangle; FALSE when the view did not hold the mouse.
  BOOL EndRubber(int x, int y);
  void Collect(int x, int y, BOOL add);
  void RefreshPage(BOOL erase);
  void RepaintActiveView();
};
