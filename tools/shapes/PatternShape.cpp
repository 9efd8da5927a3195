/*
 * Turns mouse and key input into the points and strokes of a CPatternShape, and turns that shape
 * into a list of things to paint. All strokes share one point array: each is a start and a count
 * in it, and the entry at m_nStroke is the stroke in progress. Input therefore appends at the end
 * of the array and removes from the end. DrawPatternShape changes nothing and checks every stroke
 * against the point count before it reads the points.
 */
#include "tools/shapes/PatternShape.h"

#include "imaging/PathRaster.h"
#include "tools/common/CurveEntry.h"

#include <algorithm>
#include <climits>

// Point and count grow together, which keeps the open stroke ending at m_nPoints. When the array
// is full the point is dropped without a sign to the caller.
void CPatternShapeInput::AppendToStroke(int x, int y)
{
  CPatternShape& s = m_shape;
  if (s.m_nPoints >= kPatternMaxPoints)
    return;
  s.m_aPoints[s.m_nPoints++] = {x, y};
  ++s.m_aStrokes[std::clamp(s.m_nStroke, 0, kPatternMaxStrokes)].nCount;
}

BOOL CPatternShapeInput::LButtonDown(int x, int y, BOOL ctrl)
{
  CPatternShape& s = m_shape;
  // Tested before the base-point pick, so a ctrl press finishes the stroke and leaves a pending
  // pick waiting.
  if (ctrl)
    return LButtonDblClk();
  if (s.m_bPickBasePoint)
  {
    s.m_ptBase = {x, y};
    s.m_bPickBasePoint = FALSE;
    return TRUE;
  }
  switch (s.m_nDrawMode)
  {
  case 0:
    if (s.m_nPoints < kPatternMaxPoints)
      s.m_aPoints[s.m_nPoints++] = {x, y};
    break;
  case 1:
    if (s.m_nPoints < kPatternMaxPoints)
    {
      AppendToStroke(x, y);
      // The rubber line starts with no length at the press point instead of running to an older
      // pointer position.
      s.m_ptRubber = {x, y};
      m_bCapture = TRUE;
    }
    break;
  default:
    AppendToStroke(x, y);
    break;
  }
  return TRUE;
}

BOOL CPatternShapeInput::MouseMove(int x, int y)
{
  CPatternShape& s = m_shape;
  if (m_bCapture)
  {
    if (s.m_nPoints >= kPatternMaxPoints)
      return FALSE;
    AppendToStroke(x, y);
    return TRUE;
  }
  const PATTERNSTROKE& open = s.m_aStrokes[std::clamp(s.m_nStroke, 0, kPatternMaxStrokes)];
  if (s.m_nDrawMode == 1 && s.m_nPoints < kPatternMaxPoints && open.nCount > 0)
  {
    s.m_ptRubber = {x, y};
    return TRUE;
  }
  return FALSE;
}

BOOL CPatternShapeInput::LButtonUp(int x, int y)
{
  if (!m_bCapture)
    return FALSE;
  CPatternShape& s = m_shape;
  // A click without movement gives one point: press and release at (10, 10) store it once. The
  // capture ends even when the array is full.
  if (s.m_nDrawMode == 1 && s.m_nPoints < kPatternMaxPoints &&
      (s.m_nPoints == 0 || s.m_aPoints[s.m_nPoints - 1].x != x || s.m_aPoints[s.m_nPoints - 1].y != y))
    AppendToStroke(x, y);
  m_bCapture = FALSE;
  return TRUE;
}

BOOL CPatternShapeInput::LButtonDblClk()
{
  CPatternShape& s = m_shape;
  if (s.m_nDrawMode != 1 && s.m_nDrawMode != 2)
    return FALSE;
  if (s.m_nStroke >= kPatternMaxStrokes)
    return FALSE;
  // The new stroke starts where the points end now, with a count of 0. The last entry is reserved
  // for a stroke in progress, hence the refusal above once m_nStroke has reached
  // kPatternMaxStrokes.
  ++s.m_nStroke;
  s.m_aStrokes[s.m_nStroke] = {s.m_nPoints, 0};
  return TRUE;
}

// Cuts the shared array back to a stroke's start. With strokes {0, 5} and {5, 3} and an empty open
// one at 8, the first press leaves 5 points and reopens the second stroke as {5, 0}; the next
// press leaves none.
BOOL CPatternShapeInput::RButtonDown(BOOL ctrl)
{
  if (ctrl)
    return RButtonDblClk();
  CPatternShape& s = m_shape;
  PATTERNSTROKE& open = s.m_aStrokes[std::clamp(s.m_nStroke, 0, kPatternMaxStrokes)];
  if (open.nCount > 0)
  {
    s.m_nPoints = std::clamp(open.nStart, 0, s.m_nPoints);
    open.nCount = 0;
  }
  else if (s.m_nStroke > 0)
  {
    --s.m_nStroke;
    PATTERNSTROKE& last = s.m_aStrokes[s.m_nStroke];
    s.m_nPoints = std::clamp(last.nStart, 0, s.m_nPoints);
    last = {s.m_nPoints, 0};
  }
  else
    s.Clear();
  return TRUE;
}

BOOL CPatternShapeInput::RButtonDblClk()
{
  m_shape.Clear();
  return TRUE;
}

BOOL CPatternShapeInput::KeyDown(UINT key)
{
  if (key == ' ' && m_shape.m_nDrawMode == 2 && m_shape.m_nStroke <= kPatternMaxStrokes - 1)
    return LButtonDblClk();
  return FALSE;
}

namespace
{
constexpr LONG kFarPoint = 16384;
} // namespace

PATTERNDRAWING DrawPatternShape(const CPatternShape& shape, BOOL leftUp)
{
  PATTERNDRAWING d;
  const int n = std::clamp(shape.m_nPoints, 0, kPatternMaxPoints);
  if (shape.m_nDrawMode == 0)
    d.dots.assign(shape.m_aPoints, shape.m_aPoints + n);
  else
  {
    // The strokes up to the first that breaks the rule (a start at or past
    // the points ends the drawing too).
    const int strokes = std::clamp(shape.m_nStroke, 0, kPatternMaxStrokes) + 1;
    int k = 0;
    std::vector<POINT> buf;
    for (; k < strokes; ++k)
    {
      const PATTERNSTROKE& s = shape.m_aStrokes[k];
      // Leaves the loop for good, while an empty stroke further down is merely skipped. The empty
      // stroke in progress starts at n and so ends the loop here as well, which allDrawn allows
      // for.
      if (s.nStart < 0 || s.nStart >= n || !IsValidStroke(s, n))
        break;
      if (s.nCount < 1)
        continue;
      const POINT* first = shape.m_aPoints + s.nStart;
      if (shape.m_nDrawMode == 1)
      {
        d.lines.emplace_back(first, first + s.nCount);
        continue;
      }
      // Points far outside any editor (only a damaged file holds them) are
      // joined by straight lines: the curve through them would run to
      // millions of pixels and hold up every repaint.
      if (std::any_of(first, first + s.nCount, [](const POINT& p) {
            return p.x < -kFarPoint || p.x > kFarPoint || p.y < -kFarPoint || p.y > kFarPoint;
          }))
      {
        d.lines.emplace_back(first, first + s.nCount);
        continue;
      }
      std::vector<POINT> ctrl(first, first + s.nCount);
      CPathRaster raster;
      int m = s.nCount;
      const int r = RasterIntoBuffer(buf, [&](POINT* out, int cap) {
        // The rasteriser gets the points and their count through non-const pointers, so each call
        // starts from fresh copies.
        ctrl.assign(first, first + s.nCount);
        m = s.nCount;
        return raster.RasterizeThroughPoints(ctrl.data(), &m, FALSE, out, cap);
      });
      if (r == TR_SUCCESS && raster.m_nOut > 0)
      {
        const POINT* px = static_cast<const POINT*>(raster.m_pOut);
        // Copied, because buf is used again for the next stroke. A stroke that fails to rasterise
        // is left out and the loop goes on.
        d.lines.emplace_back(px, px + raster.m_nOut);
      }
    }
    const PATTERNSTROKE& open = shape.m_aStrokes[std::clamp(shape.m_nStroke, 0, kPatternMaxStrokes)];
    // The rubber line after every stroke drawn; the drawing stops at the
    // empty stroke in progress, whose start is the end of the points.
    const bool allDrawn = k == strokes || (k == strokes - 1 && open.nCount == 0);
    if (shape.m_nDrawMode == 1 && allDrawn && open.nCount > 0 && leftUp && IsValidStroke(open, n))
      d.lines.push_back({shape.m_aPoints[open.nStart + open.nCount - 1], shape.m_ptRubber});
  }
  // The base point comes from the profile: its cross saturates rather than
  // wrapping round.
  const auto at = [](LONG v, int by) {
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(v) + by, INT_MIN, INT_MAX));
  };
  const POINT b = shape.m_ptBase;
  // The line's end is excluded, so -5 to 6 gives 11 pixels with the base point in the middle.
  d.cross[0] = {at(b.x, -5), b.y};
  d.cross[1] = {at(b.x, 6), b.y};
  d.cross[2] = {b.x, at(b.y, -5)};
  d.cross[3] = {b.x, at(b.y, 6)};
  return d;
}
