#pragma once
// Stamped blocks: the painting half of the block tool, free of views. A chain
// of blocks (rectangles or inscribed ellipses of one size, each given by its
// bottom-right corner, right and bottom edges exclusive) is drawn into an
// 8-bit mask of the saved area (1 where a block paints) and the mask is laid
// onto the layer in the foreground or background colour, or as a texture
// read from another layer.
#include "platform/core/Types.h"

#include <vector>

class CTiledImage;

// At most this many stamps make one press; further points overwrite the last.
constexpr int BLOCK_MAX_STAMPS = 2000;

// Where a block's pixels come from and how they meet the layer.
struct BLOCKSOURCE
{
  CTiledImage* pLayer = nullptr; // null: the colour passed to CompositeMask
  BYTE abPass[256] = {};         // source indices let through (layer source, 1- and 8-bit)
  int dx = 0, dy = 0;            // source pixel = target pixel + (dx, dy)
  BOOL bBlendable = FALSE;       // 24-bit or grey-ramp target: the opacity mixes
  int nOpacity = 100;            // percent
};

// The 256-entry pass table: "With" (mode 0) lets only the listed indices
// through, "Without" (mode 1) all but them; an empty list lets all through.
void BuildBlockFilter(int mode, const std::vector<int>& colours, BYTE pass[256]);

// Lays the mask (area-sized, 8-bit, 1 = paint) onto the layer at area's
// top-left corner, row by row through the masked span primitive (selection
// and protected colours honoured). The source layer's repeat is read through
// whatever its own repeat switch says; the switch itself is left alone.
void CompositeMask(CTiledImage& mask, CTiledImage& layer, const RECT& area, int colour, const BLOCKSOURCE& source);

// The shape of every block of a chain.
struct BLOCKSHAPE
{
  int w = 30, h = 30;
  BOOL bEllipse = FALSE;
  BOOL bFill = TRUE;
  BOOL bOutline = FALSE;
  int nPen = 1; // inset of the fill and width of the ring
};

// Draws block (corner in mask coordinates) into the mask with value, inset by
// inset on every side; the selection is off meanwhile, since the mask is no
// layer of the document.
void DrawBlockIntoMask(CTiledImage& mask, POINT corner, const BLOCKSHAPE& shape, int inset, int value);

// One undo step for the chain's area (grown w + 1 left, h + 1 up, 1 right
// and down), then the fill pass in the foreground and the outline ring of
// the first block in the background colour (index on 1- and 8-bit layers).
// Returns the area. Failures are shown in their boxes after the mask is
// freed; the step is closed before any pixel changes, so what was saved stays
// undoable.
RECT CommitBlocks(const POINT* stamps, int count, const BLOCKSHAPE& shape, CTiledImage& layer,
                  const BLOCKSOURCE& source);

// The colour strip of the page: cell k of count over a strip width pixels
// wide spans [*left, *right) from the strip's left edge (right one pixel
// over, as its frame is drawn); the cells share the width proportionally, so
// a strip narrower than its colours still draws and hit-tests.
void BlockStripCell(int k, int count, int width, int* left, int* right);
// The entry under offset x from the strip's left edge, -1 outside or empty.
int BlockStripHit(int x, int width, int count);
