/*
 * Draws small marks through the paint context and host, and converts client points to layer pixels
 * for the tools.
 */
#include "tools/common/ShapeMarks.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"

void DrawCrossMarker(CDC* dc, int x, int y)
{
  // Each arm needs its own MoveTo, since LineTo goes on from the current position.
  g_paintContext.MoveTo(x - 6, y, dc);
  g_paintContext.LineTo(x + 6, y, dc);
  g_paintContext.MoveTo(x, y - 6, dc);
  g_paintContext.LineTo(x, y + 6, dc);
}

void DrawHandleCircle(CDC* dc, int x, int y, int r)
{
  PaintHost().DrawDCEllipse(dc, x - r, y - r, x + r, y + r);
}

POINT ViewClientToLayer(COstrelView* view, POINT client)
{
  POINT image = client;
  if (CTiledImage* layer = g_paintContext.GetActiveImage(view))
    PaintHost().ViewClientToImage(view, layer, &client, &image);
  return image;
}
