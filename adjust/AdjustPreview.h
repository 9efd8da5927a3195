#pragma once
// The preview walk of the adjustment tools. The design view composes its
// visible layers into the display buffer (rows bottom-up, padded to 4 bytes;
// 24-bit, or index bytes with the display palette) and then hands it to the
// current tool, which changes the displayed colours as its commit would
// change the layer. Only a view that shows a single layer has an image to
// preview; the layer itself is never touched.
//
// Without a selection every pixel of the buffer changes. With one, only the
// part of the drawn rectangle the selection rectangle covers, and there each
// display pixel is mapped to its layer pixel with the view's own mapping and
// skipped when its mask byte is 255 (the commit writes only where the mask is
// 0, so masks of partly selected pixels show more than they will change).
#include "platform/core/Types.h"

#include <functional>

class CAdjustMap;
class COstrelView;
class CTiledImage;

// info / bits: the display buffer covering client rectangle drawn (left,
// top inclusive). image: the layer the view shows (null: several layers, no
// preview). A palette layer changes the display palette; a layer the map
// does not handle, or a buffer of another depth, is left alone.
void RenderAdjustPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, const RECT& drawn,
                         const CAdjustMap& map);

// The row stride of a bottom-up bitmap of width pixels and bits per pixel.
int AdjustDibStride(int width, int bits);

// The part of a display buffer (width x height pixels covering client
// rectangle drawn) a preview may change, in buffer columns and top-down
// buffer rows: the whole buffer without a masked selection, else the part
// the selection rectangle covers. FALSE when nothing is to change.
struct ADJUSTPREVIEWAREA
{
  int left, top, right, bottom;
  bool selected; // a masked selection limits the change to the runs of ForEachSelectedRun
};
bool AdjustPreviewArea(COstrelView* view, CTiledImage* image, const RECT& drawn, int width, int height,
                       ADJUSTPREVIEWAREA* area);

// Calls run(row, column, count) for every run of buffer pixels of the area
// whose layer pixel (the view's own mapping) is selected, mask byte not 255.
// Without a selection, once per row with the area's whole width.
void ForEachSelectedRun(COstrelView* view, CTiledImage* image, const RECT& drawn, const ADJUSTPREVIEWAREA& area,
                        const std::function<void(int row, int column, int count)>& run);
