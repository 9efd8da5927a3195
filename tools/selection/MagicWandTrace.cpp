// The magic wand's trace into a shape mask.
#include "tools/selection/MagicWandTrace.h"

#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

BOOL IsWandClick(POINT pressClient, POINT releaseClient)
{
  return releaseClient.x >= pressClient.x - WAND_CLICK_REACH && releaseClient.x < pressClient.x + WAND_CLICK_REACH &&
         releaseClient.y >= pressClient.y - WAND_CLICK_REACH && releaseClient.y < pressClient.y + WAND_CLICK_REACH;
}

BOOL WandTracesByColour(CTiledImage* layer, POINT press, POINT release, BOOL click)
{
  if (click)
    return TRUE;
  BYTE a[3], b[3];
  layer->GetRow(press.x, press.y, 1, a, 0xFFFFFFFF);
  layer->GetRow(release.x, release.y, 1, b, 0xFFFFFFFF);
  return std::memcmp(a, b, static_cast<std::size_t>(layer->GetBytesPerPixel())) == 0;
}

std::unique_ptr<CTiledImage> TraceWandShape(CTiledImage* layer, POINT press, POINT release, BOOL byColour,
                                            int tolerance, RECT* area)
{
  *area = {0, 0, 0, 0};
  if (!layer)
    return nullptr;
  CRegionTracer tracer;
  RECT r = {0, 0, 0, 0};
  if (byColour)
  {
    if (tolerance == 0)
      tracer.TraceSameColor(&r, layer, release.x, release.y);
    else
      tracer.TraceByTolerance(&r, layer, release.x, release.y, static_cast<double>(tolerance));
  }
  else
  {
    // The tracer compares 24-bit pixels as 0x00RRGGBB, the stored value, so
    // the press colour goes to it as stored (blue low), not as a COLORREF;
    // other depths compare the index or bit itself.
    DWORD boundary = 0;
    if (layer->GetPixelRawRepeat(press.x, press.y, &boundary) != 0)
      return nullptr;
    tracer.TraceToBoundary(&r, layer, release.x, release.y, &boundary, 1);
  }
  if (r.right <= r.left || r.bottom <= r.top || tracer.GetRunCount() == 0)
    return nullptr;

  auto shape = std::make_unique<CTiledImage>();
  shape->Create(r.right - r.left, r.bottom - r.top, 8, 0xFF);
  for (const SCANRUN* run = tracer.m_pRunStart; run != tracer.m_pRunEnd; ++run)
  {
    const int x = std::min(run->x1, run->x2) - r.left;
    shape->FillRowSpan(0, run->y - r.top, x, std::abs(run->x2 - run->x1));
  }
  *area = r;
  return shape;
}
