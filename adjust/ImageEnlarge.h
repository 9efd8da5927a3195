#pragma once
// Image enlarge (command 32908): the rules of the "Image Enlarge" popup as
// plain code (margins, totals, locks, ratios, the profile section
// "ImageEnlarge") and the enlargement that adds the result as a new layer.
#include "platform/core/Types.h"

#include <memory>
#include <string>

class COstrelView;
class CTiledImage;

enum EnlargeSide
{
  ENLARGE_TOP = 0,
  ENLARGE_LEFT = 1,
  ENLARGE_RIGHT = 2,
  ENLARGE_BOTTOM = 3,
};

struct ENLARGESTATE
{
  int nWidth = 0, nHeight = 0; // the layer's size; 0 without a layer
  int anMargin[4] = {};        // top, left, right, bottom (EnlargeSide)
  BOOL abLocked[4] = {};
  int nNewWidth = 0, nNewHeight = 0;
  double dRatioX = 1, dRatioY = 1;
  std::string ratioX, ratioY; // "%0.3f" unless the user's own text is kept
  BOOL bRepeat = TRUE;
};

// The margins from the profile; the sizes and ratios from them.
ENLARGESTATE InitialEnlargeState(const CTiledImage* layer);
void SaveEnlargeMargin(const ENLARGESTATE& s, int side);
// New size = margins + image, at least the image; ratios and their texts.
void EnlargeTotals(ENLARGESTATE& s);
// A margin typed or spun: its change goes into the size on its axis.
void EnlargeMarginEdited(ENLARGESTATE& s, int side, int value);
// A new size typed (axis 0 width, 1 height): the margins are distributed by
// the locks (none: half each, the odd pixel right or bottom).
void EnlargeSizeEdited(ENLARGESTATE& s, int axis, int newSize);
// A ratio typed: below 1 becomes 1; the text is kept while it is within
// 0.002 of the resulting ratio.
void EnlargeRatioEdited(ENLARGESTATE& s, int axis, const std::string& text);
// A lock button: toggles; locking one side frees the opposite one.
void EnlargeToggleLock(ENLARGESTATE& s, int side);

// The layer with its margins, through the repeat (the layer's repeat switched
// on for the copy) or filled with the foreground index or colour (the
// selection switched off for it); both restored on every way out.
std::unique_ptr<CTiledImage> EnlargeLayer(CTiledImage* layer, const ENLARGESTATE& s);
// OK: the enlarged layer added to the view's document; a memory failure is
// shown and adds nothing.
void EnlargeLayerInView(COstrelView* view, CTiledImage* layer, const ENLARGESTATE& s);
