#pragma once
// CIsolatedNoiseTool ("Isolated noise", command 32953): a box follows the
// pointer over an 8-bit layer; a click repaints every small patch of one
// colour (a stray spot) inside the box with the colour beside it. Area and Length
// bound what counts as a stray spot (profile section "DeleteNoise1"); a picked
// foreground index limits the removal to stray spots of that index. The dialog
// (page "CIsolatedNoiseDlg") is made only for an 8-bit active layer; without
// it the tool works on the values read from the profile. One undo step per
// click.
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>

class CTiledImage;

// Area and Length of the dialog, as the removal uses them: area' clamped to
// 1..200, length' the smaller of length and area'.
struct NOISELIMITS
{
  int nArea;
  int nLength;
};
NOISELIMITS EffectiveNoiseLimits(int area, int length);

// The removal inside the box whose lower right corner is (x, y) and which
// reaches width and height pixels to the left and up (both corners
// included). The patches are judged in the search window two pixels wider
// on the left and top and one on the right and bottom; colour -1 takes
// every index, 0..255 only that one. Writes with PutRow (no selection), no
// undo. An 8-bit image only; returns the number of stray spots repainted.
// After each stray spot the window takes back only the pixels the writes changed
// (on a repeating layer, every place of the window showing a written pixel).
int RemoveIsolatedNoise(CTiledImage* image, int x, int y, int width, int height, int area, int length, int colour);

class CIsolatedNoiseTool : public CPaintTool
{
public:
  CIsolatedNoiseTool();
  ~CIsolatedNoiseTool() override;

  void OnNotify(int code, int a, int b) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnCursorLeftView(COstrelView* view) override;
  void OnViewDestroyed(COstrelView* view) override;

  // The click at the image point (x, y) on the active layer: settings
  // written, one undo step holding the box, the removal, the view repainted.
  void RemoveAt(int x, int y);

  int m_nBoxWidth = 30; // image pixels, at least 2
  int m_nBoxHeight = 30;
  POINT m_ptLast = {0, 0}; // the box's lower right corner
  int m_nArea = 1;
  int m_nLength = 1;
  int m_nColor = -1; // -1 all colours
  // Set by the dialog: reads its controls into m_nArea and m_nLength; FALSE
  // when a value was refused (the click then does nothing).
  std::function<BOOL()> m_readDialog;
  // Set by the dialog: repaints its colour swatch and index.
  std::function<void()> m_refreshDialog;
  std::unique_ptr<CToolPage> m_pDialog;

private:
  // Puts the XOR outline on or takes it off (nothing when it already is).
  void ShowBox(bool show);
  bool DrawBox();
  bool m_bBoxShown = false;
};
