#pragma once
// Row writes of a CTiledImage for a writer of many rows at once (the undo's
// write-back), which brings the preview up to date once for all its rows
// instead of at every row.
#include "platform/core/Types.h"

#include <cstddef>

class CTiledImage;

// WriteRowSpan without its preview update.
void WriteRowSpanPixels(CTiledImage& image, const BYTE* src, int y, int x, int count);
// The preview update of rows y .. y + rows - 1 of the span x .. x + count - 1
// (inside the image), their pixels at src, one row every pitch bytes: only
// the rows the preview samples are looked at.
void UpdatePreviewRows(CTiledImage& image, int y, int x, int count, int rows, const BYTE* src, std::size_t pitch);
