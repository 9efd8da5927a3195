/*
 * Reserves margin room for the test bar, decides from the image positions where it can stand, and
 * mixes the colours of its patches. JobLayTestBars holds the side rule and JobBlockedTestBarSides
 * derives its answer from it, so both agree. Sides are bits: 1 left, 2 right. Bar settings come in
 * millimetres, positions and margins in centimetres.
 */
#include "jobs/CheckBar.h"

#include "imaging/PaintContext.h"
#include "jobs/JobLayout.h"

#include <algorithm>
#include <cmath>

double JobTestBarRoom(double widthMm, double distanceMm)
{
  // Width 5 mm and distance 10 mm need 3 + 1 = 4 cm.
  return 0.6 * widthMm + 0.1 * distanceMm;
}

void JobWidenMarginsForTestBar(double widthMm, double distanceMm, int pos, double* leftCm, double* rightCm)
{
  const double room = JobTestBarRoom(widthMm, distanceMm);
  if (pos == 1 || pos == 3)
    *leftCm = std::max(*leftCm, room);
  if (pos == 2 || pos == 3)
    *rightCm = std::max(*rightCm, room);
}

JOBTESTBARPLACE JobLayTestBars(const CJobLayout& layout)
{
  JOBTESTBARPLACE place;
  const int chosen = layout.m_nTestBarPos;
  place.nPrintPos = layout.m_nPrintTestBarPos;
  place.dPatchWidth = layout.m_dTestBarWidth * 0.1;
  if (!layout.m_pImages)
    return place;

  // b is the distance and c the width of the whole bar, both in cm.
  const double b = layout.m_dTestBarDis * 0.1;
  const double c = 0.6 * layout.m_dTestBarWidth;
  double minX = layout.m_pImages->m_dX, maxRight = minX + layout.m_pImages->m_dWidth;
  place.dTop = layout.m_pImages->m_dY;
  place.dBottom = place.dTop + layout.m_pImages->m_dHeight;
  for (const CPlacedImage* p = layout.m_pImages; p; p = p->m_pNext)
  {
    minX = std::min(minX, p->m_dX);
    maxRight = std::max(maxRight, p->m_dX + p->m_dWidth);
    place.dTop = std::min(place.dTop, p->m_dY);
    place.dBottom = std::max(place.dBottom, p->m_dY + p->m_dHeight);
  }

  if (chosen == 1 || chosen == 3)
  {
    // With b = 1, c = 3 and a left margin of 4 the limit is 3. Images starting at 4 leave the side
    // free, with the bar drawn at 0; at 3.5 the side is printed but not drawn, since 3.5 - 1 is
    // below 3.
    const double room = layout.m_dLeftMargin - b;
    const double limit = room >= c ? room : c;
    if (minX <= limit)
      place.nPrintPos &= ~1;
    else
    {
      place.nPrintPos |= 1;
      place.bDrawLeft = minX - b >= limit;
      place.dLeftX = minX - b - c;
    }
  }
  if (chosen == 2 || chosen == 3)
  {
    // The bar may start no further right than media width - c, or it would run off the media.
    double start = layout.m_dMediaWidth - layout.m_dRightMargin + b;
    if (start + c > layout.m_dMediaWidth)
      start = layout.m_dMediaWidth - c;
    if (maxRight >= start)
      place.nPrintPos &= ~2;
    else
    {
      place.nPrintPos |= 2;
      place.bDrawRight = maxRight + b <= start;
      place.dRightX = maxRight + b;
    }
  }
  return place;
}

int JobBlockedTestBarSides(const CJobLayout& layout)
{
  // A side outside 0..3 counts as none. With 3 chosen and only 2 printable, 3 & ~2 gives 1: the
  // left side is blocked.
  const int chosen = layout.m_nTestBarPos >= 0 && layout.m_nTestBarPos <= 3 ? layout.m_nTestBarPos : 0;
  return chosen & ~JobLayTestBars(layout).nPrintPos;
}

JOBTESTBARPATCHES BuildTestBarPatches(int colourPercent)
{
  // 40 percent gives v = 102 and a black patch of 153 in each byte; the clamp keeps v within one
  // byte of the packed ink value.
  const auto v = static_cast<DWORD>(std::clamp(std::lround(colourPercent * 2.55), 0L, 255L));
  JOBTESTBARPATCHES patches{};
  const BYTE black = static_cast<BYTE>(255 - v);
  patches[0] = {black, black, black};
  const DWORD inks[3] = {v << 16, v << 8, v}; // yellow, magenta, cyan
  for (int i = 0; i < 3; ++i)
  {
    BYTE bgr[3];
    g_paintContext.CmykToBgr(inks[i], bgr);
    patches[static_cast<std::size_t>(i) + 1] = {bgr[0], bgr[1], bgr[2]};
  }
  return patches;
}
