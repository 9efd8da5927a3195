#pragma once
// Table lookups of palette indices over rows, shared by the palette-index
// layer tools. Designs are areas of one index, so eight pixels that repeat
// one index (or one pair of indices) take a single lookup. The loops stay
// scalar: vectorised, the compiler assembles the lookups byte by byte and
// ends slower than this.
#include "platform/core/Types.h"

// dst[x] = map[src[x]] for count pixels; dst may be src.
void LookUpIndices(const BYTE* map, const BYTE* src, BYTE* dst, int count);

// out[x] = pair[a[x] * 256 + b[x]] for count pixels, pair holding 65536
// entries: any rule of two indexed pixels. out may be a or b.
void LookUpPairs(const BYTE* pair, const BYTE* a, const BYTE* b, BYTE* out, int count);
