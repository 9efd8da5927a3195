#pragma once
// CSolidSeamColorTool ("Seam color for solid color", command 32931): grows
// the areas of the palette indices of list 1 by whole pixels into touching
// areas of the indices of list 2, inside the layer and across its repeat
// seams, Dot passes one after another. The dialog (page
// "CSolidSeamColorDlg", made for an 8-bit active layer) collects the lists:
// a left click on the view or a foreground pick adds to list 1, a right
// click or a background pick to list 2. The passes write the layer without
// an undo step.
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>
#include <vector>

class CTiledImage;
class CFilterRestore;

constexpr int IDS_SEAM_REPEAT_UNSUPPORTED = 62692; // "Only support horizontal or vertical repeat."
constexpr int SEAM_LIST_MAX = 256;

// Appends index to list unless the list holds it, is full or the index is
// not 0..255; TRUE when appended.
BOOL AddSeamColor(std::vector<int>& list, int index);

// Fills an empty list 1 with every index the layer holds that list 2 lacks
// (ascending); else an empty list 2 with every index list 1 lacks. Reads the
// layer row by row behind a progress window; Esc throws "User Break".
void FillEmptySeamList(CTiledImage* image, std::vector<int>& list1, std::vector<int>& list2);

// The repeat the passes can follow: none, or type 0, 1 or 2.
BOOL IsSeamRepeatSupported(const CTiledImage* image);

// One pass over an 8-bit layer: every pixel of a list-2 index that is not
// in list 1 and touches (8 neighbours) a list-1 pixel takes the index of one
// of them (right, left, above, upper right, upper left, below, lower left,
// lower right), all judged on the layer as the pass found it; beyond the
// edges the repeat's neighbouring copy, or 255 without one. Every span is
// handed to restore before it is written. Esc at a row throws "User Break"
// with the rows before it written.
void SolidSeamPass(CTiledImage* image, const std::vector<int>& list1, const std::vector<int>& list2,
                   CFilterRestore* restore);

class CSolidSeamColorTool : public CPaintTool
{
public:
  CSolidSeamColorTool();
  ~CSolidSeamColorTool() override;

  void OnNotify(int code, int a, int b) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;

  // OK: fills an empty list, then Dot passes on the active layer. Esc
  // during the list scan does nothing; during a pass it ends that pass.
  // Any other failure puts the layer back as it was before OK and is
  // shown.
  void OnOK();
  // Exit: the tool ends (command 745).
  void OnExit();
  // Removes entry i of list 1 or 2 (nothing outside the list).
  void RemoveColor(int list, int i);
  BOOL CanRun() const;

  std::vector<int> m_list1;
  std::vector<int> m_list2;
  int m_nDot = 1; // 1..10
  // Set by the dialog: reads the Dot edit into m_nDot; FALSE when refused.
  std::function<BOOL()> m_readDialog;
  // Set by the dialog: repaints the strips, counts and OK.
  std::function<void()> m_refreshDialog;
  std::unique_ptr<CToolPage> m_pDialog;

private:
  void AddFromView(std::vector<int>& list, int x, int y);
  void Refresh();
};
