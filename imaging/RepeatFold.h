#pragma once
// How the repeat shows a layer beyond its own pixels, as the design view
// displays it and maps points back: the extent of the displayed copies and
// the folding of a point in a copy back into the layer. Headless, so that the
// view and the tool harness fold alike.
#include "platform/core/Types.h"

class CTiledImage;

// The layer repeats without bound (repeat flag 1 with type 1 or 2).
bool IsEndlessRepeat(const CTiledImage* layer);
// Wd x Hd: the width doubled for a copy to the right (types 3, 4, 13..20),
// the height doubled for a copy below (types 3..12), when the repeat is on.
SIZE DisplayedExtent(const CTiledImage* layer);
// A point of target's plane folded back into its base tile, mirrored and
// turned copies turned back (not clamped): 1 base, 2 lower copy, 3 right
// copy, 4 diagonal copy, 0 outside the displayed copies.
int FoldIntoTile(const CTiledImage* target, POINT* pt);
