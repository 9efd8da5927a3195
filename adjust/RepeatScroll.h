#pragma once
// CRepeatScrollTool (Preprocess > Repeat scroll, command 32973): Space shifts
// the active layer cyclically through its repeat so that the column (or,
// after a right click, the row) under the cursor becomes the first one. No
// undo step; the cursor shows the direction.
#include "imaging/PaintTool.h"

class CTiledImage;

// The layer read as the endless pattern from column c (horizontal) or row c
// (vertical) with the repeat switched on, drop offsets included. Where the
// repeat's extent ends at the layer's edge in the scroll direction (no
// repeat, or a repeat that pairs copies only the other way), the row wraps
// within the layer. The repeat flag is restored and the layer marked
// modified.
void RepeatScrollLayer(CTiledImage* layer, int c, BOOL horizontal);

class CRepeatScrollTool : public CPaintTool
{
public:
  void OnRButtonDown(UINT flags, int x, int y) override { m_bHorizontal = !m_bHorizontal; }
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  BOOL m_bHorizontal = TRUE;
};
