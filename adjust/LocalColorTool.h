#pragma once
// CAdjustLocalColorTool (command 20025 "Adjust Color Partial", which hides
// the tool property window): recolours the colours of its layer near a
// reference colour picked on the layer (a point, or the mean of a dragged
// rectangle shown as a green XOR outline). The dialog "CCmdAdjustLocalColorDlg"
// (331 "Change color locally") shows and edits the tool's values; the tool
// reaches it only through the hooks below, so it runs headless on its own
// values. The preview changes the view's display buffer; OK changes every
// pixel of a 24-bit layer or the palette of an 8-bit one, with no undo step.
// The tool ends itself on a new layer, a layer notice or another active
// layer.
#include "adjust/LocalColor.h"
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>
#include <vector>

class CAdjustLocalColorTool : public CPaintTool
{
public:
  // Takes the active layer; the dialog only when there is one.
  CAdjustLocalColorTool();
  ~CAdjustLocalColorTool() override;

  void OnLayerAdded(CTiledImage* image, int index) override;
  void OnLayerNotify(CTiledImage* image, int index) override;
  void OnActiveLayerChanged(CTiledImage* image) override;
  void RebindActiveImage(CTiledImage* image) override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;

  // The distribution grid of the dialog's picture, width x height counts,
  // all 0; none for a 1-bit layer or without a layer. A memory failure is
  // shown with the memory box and leaves no grid.
  void AllocateDistribution(int width, int height);
  // Counts the layer's colours into the grid (when there is one).
  void Distribute();
  // OK: without an active layer nothing at all (FALSE). Otherwise the change
  // of the active layer (Esc or a failure shows its box after the layer was
  // put back), command 745 and a repaint; TRUE.
  BOOL OnOK();
  // Cancel: command 745 and a repaint.
  void OnCancel();
  // Repaints the tool's view with erasing.
  void RefreshView();

  CTiledImage* m_pLayer = nullptr; // the active layer at the start
  LOCALCOLORPARAMS m_params;
  BOOL m_bPreview = FALSE;
  BOOL m_bSelected = FALSE;
  BOOL m_bDistribute = FALSE;
  std::vector<int> m_counts; // m_nGridWidth x m_nGridHeight, empty without a grid
  int m_nGridWidth = 0, m_nGridHeight = 0;

  // The dialog's hooks: read its controls into the values above (the
  // preview does before every render), repaint its swatch, strips and
  // picture.
  std::function<void()> m_readDialog;
  std::function<void()> m_refreshDialog;
  std::unique_ptr<CToolPage> m_pDialog;

private:
  void EndSelf();
  void DrawPick(POINT to);
  BOOL m_bPickShown = FALSE;
  POINT m_ptAnchor = {0, 0}; // client
  POINT m_ptLast = {0, 0};   // client
};

// The preview over a display buffer (bottom-up rows padded to 4 bytes) that
// covers client rectangle drawn: a 24-bit layer's pixels (with a selection
// only the selected ones), an 8-bit layer's display palette; with whiten the
// colours that take part are painted white.
void RenderLocalColorPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, const RECT& drawn,
                             const LOCALCOLORPARAMS& params, BOOL whiten);
