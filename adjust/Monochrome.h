#pragma once
// Monochrome image (32938): a new layer that keeps only the colours the user
// chose from an 8-bit layer. One chosen colour gives a 1-bit layer, the
// colour on white; several give an 8-bit layer whose palette holds them on
// white, one colour set per colour. A pixel of a chosen colour gets that
// colour's number (1 for the first chosen, 2 for the second, ...), every
// other pixel 0, which is white. The source layer is not changed.
#include "platform/core/Types.h"

#include <memory>
#include <vector>

class CTiledImage;

// A layer holds at most 20 colour sets, one per chosen colour.
constexpr int MONOCHROME_MAX_COLORS = 20;

// The monochrome layer of source (8-bit) for the chosen palette indices
// (1 .. MONOCHROME_MAX_COLORS of them, none twice). Rows go in through the
// selection of the active document (CPaintContext::PutSpanMasked); outside
// it the result stays white at either depth. Progress: H / 8 before the
// layer exists, H / 4, H / 2, then each row; from H / 4 on Esc throws
// IDS_USER_BREAK. Null for a source that is not 8-bit or an empty list. A
// failure frees the layer; the source, its palette's reserved bytes
// included, never changes.
std::unique_ptr<CTiledImage> GenerateMonochrome(CTiledImage* source, const std::vector<int>& colors);
