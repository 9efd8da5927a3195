#pragma once
// CSplitImageTool (Preprocess > Split image, command 20011): Space cuts the
// active layer in two at the row (or, after a right click, the column)
// under the cursor; the first part replaces the layer, the second joins the
// document as a new layer that does not become active. An XOR guide follows
// the mouse. No undo step.
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>

class CTiledImage;

struct SPLITPARTS
{
  std::unique_ptr<CTiledImage> a; // rows 0 .. g - 1 (columns when vertical)
  std::unique_ptr<CTiledImage> b; // the rest
};

// The two parts of the layer cut before row (horizontal) or column g, with
// the layer's settings; nothing (both null) unless 1 <= g < the layer's
// height (width). Esc throws IDS_USER_BREAK and leaves nothing.
SPLITPARTS SplitLayer(CTiledImage* layer, int g, BOOL horizontal);

// How the parts join the view's document: the GUI half installs the
// document's ReplaceActiveLayer and AddLayer (not active) with the Layers
// panel refreshed, tests the harness's. Returns the previous sink.
using SplitPartsSink = std::function<void(COstrelView* view, SPLITPARTS parts)>;
SplitPartsSink SetSplitPartsSink(SplitPartsSink sink);

class CSplitImageTool : public CPaintTool
{
public:
  ~CSplitImageTool() override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  // The split replaces the layer it works on and keeps working on the
  // active one: it holds no layer.
  BOOL OnLayerDeleting(CTiledImage*) override { return TRUE; }
  // Splits at the pixel under the cursor: TRUE when the document changed.
  BOOL Split();

  BOOL m_bHorizontal = TRUE;
  int m_x = -1, m_y = -1; // the guide's client position
  BOOL m_bGuideShown = FALSE;

private:
  void DrawGuide();
};
