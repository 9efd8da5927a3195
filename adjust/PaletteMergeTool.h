#pragma once
// CPaletteMergeTool (Image > Palette merge, 32935): the user clicks into the
// first 8-bit layer, then into the second (both the active layer of the
// view clicked, possibly of different documents); the tool builds their
// common palette, asks "Will change Image data, are you sure?" and on Yes
// remaps both layers to it (PaletteMerge.h). No dialog, no undo step; the
// tool ends itself once it asked.
#include "imaging/PaintTool.h"

class COstrelView;
class CTiledImage;

constexpr int IDS_MERGE_ONLY_8_BITS = 126;   // "Only Support 8-Bits Image."
constexpr int IDS_MERGE_SAME_IMAGE = 111;    // "Image 1 = Image 2."
constexpr int IDS_MERGE_CONFIRM = 110;       // "Will change Image data, are you sure?"
constexpr int IDC_MERGE_FIRST = 235;         // cursor while no first layer is chosen
constexpr int IDC_MERGE_SECOND = 236;        // cursor afterwards

class CPaletteMergeTool : public CPaintTool
{
public:
  void OnLButtonDown(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnViewDestroyed(COstrelView* view) override;

  CTiledImage* m_pFirst = nullptr;
  CTiledImage* m_pSecond = nullptr;
  COstrelView* m_pFirstView = nullptr;
  COstrelView* m_pSecondView = nullptr;

private:
  void Merge();
};
