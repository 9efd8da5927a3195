#pragma once
// The colour bar of an ink image (.zus): one patch per colour the image
// uses, each with a label that spells its ink amounts ("[01] C20M50Y0K10"),
// in rows (a bar above or below the image) or columns (left or right) that
// fit the image's printed length, drawn at 300 dpi and saved as .zus.
#include "platform/core/Types.h"

#include <string>
#include <vector>

constexpr int INK_BAR_DPI = 300;

// Settings and, after RenderInkLabelBar, the bar's layout; millimetres.
struct INKLABELBAR
{
  int nPatchWidth = 30, nPatchHeight = 30, nFontSize = 6, nPatchGap = 2, nTextGap = 2;
  int nBarLength = 1000;   // the image's printed width, or its height when vertical
  BOOL bVertical = FALSE;  // a bar on the left or the right
  BOOL bNumbered = TRUE;
  // Results.
  int nBarWidth = 0, nBarHeight = 0;
  int nPerLine = 0;        // patches per row (horizontal) or column (vertical)
  int nLines = 0;
};

// The letters of an ink: its name in the ink table, else C, M, Y, K for the
// channels 1 to 4 and the id itself for the others.
std::string InkName(int id);

// The amounts of colour-table entry `entry` (25 bytes: display colour, 0, ink
// count, amounts in channel order) for every channel of the block, in
// ascending ink id: the ink's name and the amount, "%s%d" each.
std::string InkComposition(const BYTE* entry, const BYTE* channels);

// The label of the i-th used colour (1-based).
std::string InkBarLabel(int i, const BYTE* entry, const BYTE* channels, BOOL numbered);

// How many patches of cellLength (mm) with gap (mm) go on one line of the
// bar's length: all k when they fit, else fewer, at least 1.
int InkBarPerLine(int k, int cellLength, int gap, int barLength);

// Draws the bar of the used colours (palette indices of the colour table,
// 256 entries of 25 bytes) into path as .zus and fills the layout fields of
// bar. False, writing nothing, when there is no colour or no font. Throws
// the image files' failures.
bool RenderInkLabelBar(const std::string& path, INKLABELBAR* bar, const BYTE* colorTable,
                       const std::vector<int>& used, const BYTE* channels);

// The colours an ink image uses: the entries 0 .. 253 of its colour table
// that hold an ink combination, in palette order.
std::vector<int> InkImageUsedColors(const BYTE* colorTable);
