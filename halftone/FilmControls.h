#pragma once
// The "Trans" and "Raster" dialogs' rules, without a window: which controls
// the generator's state enables, the masking modes a source cannot give, the
// mark images that are missing, the source caption, and what a click on the
// colour and expand strips does. The dialogs apply them after every change.
#include "halftone/FilmTrans.h"

#include <string>

class CScreening;

struct FILMCONTROLSTATES
{
  bool bSourcePath;     // source path edit and its "Browse..."
  bool bDestPath;       // destination path edit and its "Browse..."
  bool bColorGroup;     // "Colors : ", the colour strip, "Expand/Reduct" (and Raster's "Blackness")
  bool bExpand;         // expand edit, its spin, the expand strip, "pixel"
  bool bTimes;          // both "Times" edits
  bool bPictureSize;    // both "Picture Size" edits
  bool bFinalSize;      // both "Final Size" edits
  bool bMaskGroups;     // "Left-Right" and "Top-Down" with their "Picture"
  bool bMaskLR;         // "White" and "Black" of "Left-Right"
  bool bMaskTD;         // "White" and "Black" of "Top-Down"
  bool bCentralCross;
  bool bMore;
};

// raster: the screened generator, whose colour group needs a colour-set
// source (any 8-bit source is kept there).
FILMCONTROLSTATES FilmControlStates(const CTransDlg& g, bool raster);

// A direction without masking runs in the source cannot be masked: its mode
// goes back to "Picture".
void SettleMaskModes(CTransDlg& g);

// Which mark-dependent controls stay enabled once the mark images are known
// to be present or not. A missing trade mark clears "Trade Mark"; a missing
// cross sets cross mode None; a missing big cross sets None when the mode
// was "Self-Define" or "Big Small" (in Raster whatever it was).
struct FILMMARKSTATES
{
  bool bTradeMark;
  bool bCrossModes;  // "Default", "Rozid", "Special Mode", "Self-Define"
  bool bBigSmall;
};
FILMMARKSTATES SettleMissingMarks(CTransDlg& g, bool raster, bool hasTrade, bool hasCross, bool hasBigCross);
// The same with the paint context's shared mark images.
FILMMARKSTATES SettleMissingMarks(CTransDlg& g, bool raster);

// Raster's "Repeat Ok": only for a screen that is not rotated (the sand
// screen never is; the others by their angle). No screen: disabled.
bool RepeatOkEnabled(const CScreening* screen);

// The source description under the strips: empty without a source.
std::string FilmSourceCaption(const CTiledImage* source);

// --- The strips ----------------------------------------------------------------------------

constexpr int FILM_STRIP_CELLS = 20;

// The cell under x in a strip from left of width pixels: strictly between
// two separators (x = left + i * width / 20); -1 on a separator or outside.
int FilmStripCell(int x, int left, int width);

// Whether the strips take clicks and show colours: an 8-bit source (Raster:
// a colour-set source).
bool FilmStripsActive(const CTransDlg& g, bool raster);

// Button down on a colour chip: 0 becomes 1, anything else 0. Double-click:
// a 0 becomes -1. Button down on an expand cell (only with "Expand/Reduct"):
// a value becomes 0, a 0 takes the expand edit's value. Each answers whether
// something changed; a cell at or past the colour count changes nothing.
bool ColorChipDown(CTransDlg& g, int cell, bool raster);
bool ColorChipDoubleClick(CTransDlg& g, int cell, bool raster);
bool ExpandCellDown(CTransDlg& g, int cell, int expandEdit, bool raster);

// After "X Resize" (0), "Y Resize" (1) or "Equal Ratio" (2) was clicked and
// its member set: with equal ratios the other resize takes the clicked one's
// state and ratio; "Equal Ratio" set copies the ratio of the resize that is
// on to the other and sets it on (x wins when both are).
void ApplyResizeCheck(CTransDlg& g, int which);
