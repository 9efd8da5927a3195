/*
 * Does the arithmetic of a crop canvas: its size on screen, hit tests and drags of the crop
 * rectangle, and conversion between client pixels and centimetres or shown units. The functions
 * keep no state; each takes the canvas and rectangle and returns a new value. A drag starts with
 * JobCropHitTest, whose handle number JobCropResizedRect expects. Right and bottom edges are
 * exclusive, so they may equal the canvas size.
 */
#include "jobs/CropDialogRules.h"

#include "jobs/MarginDialogRules.h"

#include <algorithm>
#include <cmath>

namespace {

// A typed length as client pixels: lengths beyond any canvas are as good as
// 2^30 pixels, so sums of two stay within LONG.
LONG Px(double v)
{
  constexpr double kFar = 1 << 30;
  // Infinity and NaN become 0. The clamp comes before lround so that a huge length cannot overflow
  // the conversion.
  return std::isfinite(v) ? static_cast<LONG>(std::lround(std::clamp(v, -kFar, kFar))) : 0;
}

double Hundredths(double v)
{
  return std::floor(v * 100 + 0.5) / 100;
}

POINT Clamp(const JOBCROPCANVAS& c, POINT pt)
{
  return {std::clamp<LONG>(pt.x, 0, c.cx), std::clamp<LONG>(pt.y, 0, c.cy)};
}

// Moves [lo, hi) by whole pixels into [0, limit) keeping its length.
void PushInside(LONG* lo, LONG* hi, LONG limit)
{
  // The far end is handled first, so the near end wins when the span is too long: with limit 100,
  // [90, 110) becomes [80, 100), but [0, 120) stays as it is.
  if (*hi > limit)
  {
    *lo -= *hi - limit;
    *hi = limit;
  }
  if (*lo < 0)
  {
    *hi -= *lo;
    *lo = 0;
  }
}

} // namespace

SIZE JobCropCanvasClientSize(double widthCm, double heightCm, int workCx, int workCy, int fw, int fh)
{
  const int maxW = 5 * workCx / 6, maxH = 2 * workCy / 3;
  if (!(widthCm > 0 && heightCm > 0))
    return {std::max(2 * maxW / 3 - fw, 1), std::max(maxH - fh, 1)};
  LONG w = 0, h = 0;
  // The longer side is fitted first, then the other side if it overflows. A work area of 1200 x
  // 900 with frame 6 x 26 allows 660 x 574: a 20 x 10 cm image gets 660 x 330, a square one 574 x
  // 574.
  if (widthCm >= heightCm)
  {
    w = 2 * maxW / 3 - fw;
    h = Px(w * heightCm / widthCm);
    if (fh + h > maxH)
    {
      h = maxH - fh;
      w = Px(h * widthCm / heightCm);
    }
  }
  else
  {
    h = maxH - fh;
    w = Px(h * widthCm / heightCm);
    if ((w + fw) * 3 / 2 > maxW)
    {
      w = 2 * maxW / 3 - fw;
      h = Px(w * heightCm / widthCm);
    }
  }
  return {std::max<LONG>(w, 1), std::max<LONG>(h, 1)};
}

int JobCropCanvasHeightFor(int cx, double widthCm, double heightCm)
{
  return widthCm > 0 ? static_cast<int>(Px(cx * heightCm / widthCm)) : cx;
}

void JobCropHandles(const RECT& rc, POINT handles[8])
{
  // Numbered clockwise from the top left corner: even numbers are corners, odd ones side middles.
  // JobCropResizedRect relies on this order.
  const LONG mx = (rc.left + rc.right) / 2, my = (rc.top + rc.bottom) / 2;
  handles[0] = {rc.left, rc.top};
  handles[1] = {mx, rc.top};
  handles[2] = {rc.right, rc.top};
  handles[3] = {rc.right, my};
  handles[4] = {rc.right, rc.bottom};
  handles[5] = {mx, rc.bottom};
  handles[6] = {rc.left, rc.bottom};
  handles[7] = {rc.left, my};
}

JobCropHit JobCropHitTest(const RECT& rc, POINT pt, int* handle)
{
  *handle = -1;
  // Inside is tested before the handles, so a handle answers only on its outer half and on the
  // exclusive right and bottom edges.
  if (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom)
    return JobCropHit::Inside;
  if (rc.left == rc.right || rc.top == rc.bottom)
    return JobCropHit::None;
  POINT h[8];
  JobCropHandles(rc, h);
  for (int i = 0; i < 8; ++i)
    if (std::abs(h[i].x - pt.x) <= 3 && std::abs(h[i].y - pt.y) <= 3)
    {
      *handle = i;
      return JobCropHit::Handle;
    }
  return JobCropHit::None;
}

RECT JobCropNewRect(const JOBCROPCANVAS& c, POINT down, POINT pt)
{
  const POINT a = Clamp(c, down), b = Clamp(c, pt);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT JobCropMovedRect(const JOBCROPCANVAS& c, const RECT& rc, POINT down, POINT pt)
{
  // The offset counts from the press point, so rc must be the rectangle as it stood at the press,
  // not the one from the last mouse move.
  RECT r = {rc.left + pt.x - down.x, rc.top + pt.y - down.y, rc.right + pt.x - down.x, rc.bottom + pt.y - down.y};
  PushInside(&r.left, &r.right, c.cx);
  PushInside(&r.top, &r.bottom, c.cy);
  return r;
}

RECT JobCropResizedRect(const JOBCROPCANVAS& c, const RECT& rc, int handle, POINT pt)
{
  pt = Clamp(c, pt);
  RECT r = rc;
  const bool left = handle == 0 || handle == 6 || handle == 7;
  const bool right = handle == 2 || handle == 3 || handle == 4;
  const bool top = handle == 0 || handle == 1 || handle == 2;
  const bool bottom = handle == 4 || handle == 5 || handle == 6;
  // An edge closer than 2 pixels to its opposite, or past it, collapses onto it instead of
  // flipping: with right at 50, x = 48 is kept and x = 49 gives an empty width.
  if (left)
    r.left = pt.x > r.right - 2 ? r.right : pt.x;
  if (right)
    r.right = pt.x < r.left + 2 ? r.left : pt.x;
  if (top)
    r.top = pt.y > r.bottom - 2 ? r.bottom : pt.y;
  if (bottom)
    r.bottom = pt.y < r.top + 2 ? r.top : pt.y;
  return r;
}

JOBCROPBOX JobCropBoxFromRect(const JOBCROPCANVAS& c, const RECT& rc)
{
  JOBCROPBOX b;
  if (c.cx <= 0 || c.cy <= 0)
    return b;
  // Position and size are rounded separately, so x + width can differ by a hundredth from the
  // rounded right edge.
  b.x = Hundredths(rc.left * c.dWidthCm / c.cx);
  b.y = Hundredths(rc.top * c.dHeightCm / c.cy);
  b.width = Hundredths((rc.right - rc.left) * c.dWidthCm / c.cx);
  b.height = Hundredths((rc.bottom - rc.top) * c.dHeightCm / c.cy);
  return b;
}

RECT JobCropRectFromBox(const JOBCROPCANVAS& c, const JOBCROPBOX& box)
{
  if (!(c.dWidthCm > 0 && c.dHeightCm > 0))
    return {};
  const LONG left = Px(c.cx * box.x / c.dWidthCm), top = Px(c.cy * box.y / c.dHeightCm);
  return {left, top, left + Px(c.cx * box.width / c.dWidthCm), top + Px(c.cy * box.height / c.dHeightCm)};
}

RECT JobCropTypedPosition(const JOBCROPCANVAS& c, const RECT& rc, double xCm, double yCm,
                          bool* pushed)
{
  if (pushed)
    *pushed = false;
  if (!(c.dWidthCm > 0 && c.dHeightCm > 0) || !std::isfinite(xCm) || !std::isfinite(yCm))
    return rc;
  const LONG left = Px(c.cx * xCm / c.dWidthCm), top = Px(c.cy * yCm / c.dHeightCm);
  RECT r = {left, top, left + rc.right - rc.left, top + rc.bottom - rc.top};
  PushInside(&r.left, &r.right, c.cx);
  PushInside(&r.top, &r.bottom, c.cy);
  // Tells the caller that the typed place did not fit: on 600 pixels for 30 cm, a rectangle 100
  // wide typed at 28 cm would start at 560 and is moved to 500.
  if (pushed)
    *pushed = r.left != left || r.top != top;
  return r;
}

RECT JobCropTypedSize(const JOBCROPCANVAS& c, const RECT& rc, double widthCm, double heightCm)
{
  if (!(c.dWidthCm > 0 && c.dHeightCm > 0) || !std::isfinite(widthCm) || !std::isfinite(heightCm))
    return rc;
  RECT r = rc;
  // The near edge holds until the far one meets the limit, then gives way: with limit 600, a
  // length of 200 from 500 gives [400, 600), and a length of 900 is cut to [0, 600).
  const auto along = [](LONG* lo, LONG* hi, LONG length, LONG limit) {
    *hi = *lo + length;
    if (*hi > limit)
    {
      *hi = limit;
      *lo = std::max<LONG>(limit - length, 0);
    }
  };
  along(&r.left, &r.right, std::max<LONG>(Px(c.cx * widthCm / c.dWidthCm), 0), c.cx);
  along(&r.top, &r.bottom, std::max<LONG>(Px(c.cy * heightCm / c.dHeightCm), 0), c.cy);
  return r;
}

double JobCropShown(double cm, int nUnits)
{
  const double shown = JobCmToUnit(cm, nUnits);
  const double step = (nUnits & 15) == 3 ? 10000 : 100;
  return std::floor(shown * step + 0.5) / step;
}

JOBCROPBOX JobCropShownBox(const JOBCROPCANVAS& c, const RECT& rc, int nUnits)
{
  // Rounded to hundredths of a centimetre before the conversion, not after it; JobCropShown is
  // what rounds in the shown unit.
  const JOBCROPBOX cm = JobCropBoxFromRect(c, rc);
  return {JobCmToUnit(cm.x, nUnits), JobCmToUnit(cm.y, nUnits), JobCmToUnit(cm.width, nUnits),
          JobCmToUnit(cm.height, nUnits)};
}

JOBCROPBOX JobCropBoxFromShown(const JOBCROPBOX& shown, int nUnits)
{
  return {JobUnitToCm(shown.x, nUnits), JobUnitToCm(shown.y, nUnits), JobUnitToCm(shown.width, nUnits),
          JobUnitToCm(shown.height, nUnits)};
}
