#pragma once
// The block commit of the adjustment tools: writes what a CAdjustMap does
// into the layer as one undo step.
//
// The area is the selection rectangle (cut to the layer) while a selection
// is in force, else the whole layer. The step is opened for either, so a
// whole-layer commit can be taken back too; when the undo pool cannot hold
// the area the undo manager says so and the commit still runs. Palette
// layers change through their 256 entries, which the step saves; 1-bit
// layers are left alone.
//
// Pixel layers are processed in blocks (block rows top to bottom, blocks
// left to right in a row) so that a block touches few tiles. The progress
// (total = area height) steps at each block row and Esc there throws
// IDS_USER_BREAK: the block rows written so far stay written, inside the
// step. Rows are read with the layer's repeat-aware GetRow and written with
// CPaintContext::PutSpanMasked, so only selected pixels (mask 0) and
// unprotected colours change.
#include "platform/core/Types.h"

class CAdjustMap;
class COstrelView;
class CTiledImage;

struct ADJUSTBLOCK
{
  int cx = 256;
  int cy = 256;
};

// One tile band of the layer: tile width x interleave x tile height.
ADJUSTBLOCK TileBandBlock(const CTiledImage& image);

// The area a commit changes, as the rules above give it; empty when the
// selection lies outside the layer.
RECT AdjustCommitArea(const CTiledImage& image);

// FALSE when the map does not handle the layer (or it is 1-bit) and nothing
// was done, TRUE after a commit. The layer is the active layer (the undo
// step saves the active layer).
BOOL CommitAdjustment(CTiledImage* image, const CAdjustMap& map, ADJUSTBLOCK block);

// What the tools' OK runs: the commit above, then the view repainted. Esc
// (IDS_USER_BREAK) is shown as its message and answers FALSE, the rows
// written so far staying in the step; other failures go on to the caller.
BOOL CommitAdjustmentInView(COstrelView* view, CTiledImage* image, const CAdjustMap& map, ADJUSTBLOCK block);
