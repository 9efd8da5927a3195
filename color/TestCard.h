#pragma once
// The test card: 748 patches in 34 rows of 22 with which a printer and a
// scanner are measured together. The card is printed, scanned back into a
// 24-bit layer and analysed into colour adjust data; the analysis relies on
// exactly this patch order and these proportions.
//
// Colours: each of red, green and blue takes one of the nine levels 0, 32, ..
// 224, 255 (level 8 is 255, not 256). Colour patch c = 81 r + 9 g + b has red
// level r, green level g, blue level b. Positions (22 x row + column) hold
// colours 0..20, black, colours 21..724, black, colours 725..728, the eight
// cube corners (731 + 4 R + 2 G + B for 255 x R, G, B), eight whites and a
// black: the four corner positions 0, 21, 726 and 747 are black.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <array>

class CTimedProgressCtrl;

constexpr int TESTCARD_COLUMNS = 22;
constexpr int TESTCARD_ROWS = 34;
constexpr int TESTCARD_POSITIONS = TESTCARD_COLUMNS * TESTCARD_ROWS; // 748
constexpr int TESTCARD_COLORS = 729;

// The nine levels of a channel.
constexpr std::array<BYTE, 9> TESTCARD_LEVELS = {0, 32, 64, 96, 128, 160, 192, 224, 255};

// The colour (blue, green, red) of each position.
const std::array<RGBQUAD, TESTCARD_POSITIONS>& TestCardPositions();

// The layout on a target of width x height pixels at dpiX x dpiY dots per
// inch; divisions truncate toward zero. The 30 mm margin is taken once from
// each dimension, and the grid of 22 x 34 pitches, less one gap on the right
// and at the bottom, is centred.
struct TESTCARDLAYOUT
{
  int mx = 0, my = 0; // margin across and down
  int px = 0, py = 0; // column and row pitch
  int gx = 0, gy = 0; // gap between patches, at least 1
  int x0 = 0, y0 = 0; // top-left pixel of patch (0, 0)

  // A patch is px - gx by py - gy pixels; a target smaller than about 30 mm
  // plus 22 (34) pixels leaves no room for one.
  bool Fits() const { return px - gx >= 1 && py - gy >= 1; }
  int PatchLeft(int column) const { return x0 + column * px; }
  int PatchTop(int row) const { return y0 + row * py; }
};
TESTCARDLAYOUT ComputeTestCardLayout(int width, int height, int dpiX, int dpiY);

enum class TESTCARDRESULT
{
  Drawn,
  NotTrueColor, // the layer is not 24-bit: nothing changed
  TooSmall,     // no room for a patch: nothing changed
};
// The message the view shows for a result; empty for Drawn.
const char* TestCardMessage(TESTCARDRESULT result);

// Draws the card into a 24-bit layer at the layer's own size and resolution:
// the layer is filled white, then each patch is filled with its colour, row
// by row. The layer changes in place with no undo step, so a failure part way
// (Esc in progress, stepped once per row when given, or any other) puts the
// layer back as it was before passing the failure on.
TESTCARDRESULT GenerateTestCard(CTiledImage* layer, CTimedProgressCtrl* progress = nullptr);
