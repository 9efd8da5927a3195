#pragma once
// Palette merge (32935): two 8-bit layers get one common palette of at most
// 230 colours, so that they combine without colour loss. CPaletteMerger
// builds the palette and leaves, in the reserved byte of each entry of both
// layers' palettes, the index of its nearest new colour; the remap below
// rewrites the pixels through those bytes and installs the palette.
#include "platform/core/Types.h"

class CTiledImage;

// The most colours the merged palette holds.
constexpr int PALETTE_MERGE_COLORS = 230;

// Rewrites every pixel p of first and then of second (second may be null or
// first itself) to the reserved byte of its palette entry p, gives both the
// palette (reserved bytes 0) and marks them modified. A progress window runs
// over the rows of both. A failure part way, Esc (IDS_USER_BREAK) included,
// gives both layers their pixels and palettes back and is rethrown. The
// reserved bytes of both palettes are 0 afterwards on every path.
void RemapMergedPalette(CTiledImage* first, CTiledImage* second, const RGBQUAD palette[256]);

// Sets the reserved bytes of the image's 256 palette entries to 0.
void ClearPaletteReserved(CTiledImage* image);
