/*
 * Keeps a curve in two forms, logical points of 0..100 and plot pixels, and turns mouse input into
 * edits. The logical points are the lasting ones: a mouse step rebuilds the pixels from them,
 * edits the pixels and converts back. SetClientSize must run before either conversion, since it
 * sets the scales both use. A drag runs from ButtonDown through MouseMove to ButtonUp, which share
 * the captured flag and the drag index.
 */
#include "color/CurveDisplay.h"

#include "imaging/CurveTrace.h"

#include <algorithm>
#include <cstdlib>

void CCurveDisplay::SetPoints(const POINT* points, int n)
{
  m_nCount = std::clamp(n, 0, MAX_POINTS);
  std::copy(points, points + m_nCount, m_points);
}

int CCurveDisplay::GetPoints(POINT* points, int* count) const
{
  *count = m_nCount;
  std::copy(m_points, m_points + m_nCount, points);
  return 0;
}

void CCurveDisplay::SetClientSize(int width, int height)
{
  m_nClientWidth = width;
  m_nClientHeight = height;
  m_nPlotWidth = std::max(width - 2, 0);
  m_nPlotHeight = std::max(height - 2, 0);
  // The halved height feeds the y scale, so a change of m_nMirror takes effect only at the next
  // call. A 202 x 102 client gives scales 2.0 and 1.0, and logical (50, 30) becomes pixel (100,
  // 30); mirrored, it becomes (100, 15).
  if (m_nMirror)
    m_nPlotHeight /= 2;
  m_dXScale = m_nPlotWidth * 0.01;
  m_dYScale = m_nPlotHeight * 0.01;
}

void CCurveDisplay::ToPixels()
{
  for (int i = 0; i < m_nCount; ++i)
    m_pixels[i] = {static_cast<int>(m_points[i].x * m_dXScale + 0.5), static_cast<int>(m_points[i].y * m_dYScale + 0.5)};
}

void CCurveDisplay::ToLogical()
{
  // A client two pixels wide or high, or less, has a zero scale; the logical points then stay as
  // they are instead of being divided by zero.
  if (m_dXScale <= 0 || m_dYScale <= 0)
    return;
  for (int i = 0; i < m_nCount; ++i)
    m_points[i] = {static_cast<int>(m_pixels[i].x / m_dXScale + 0.5), static_cast<int>(m_pixels[i].y / m_dYScale + 0.5)};
}

int CCurveDisplay::Trace()
{
  ToPixels();
  POINT pixels[MAX_POINTS + 1];
  std::copy(m_pixels, m_pixels + m_nCount, pixels);
  m_nTraced = m_nCount > 0 ? TraceCurve(m_nCount, pixels, MAX_TRACED, m_traced) : -1;
  return m_nTraced;
}

void CCurveDisplay::ButtonDown(int x, int y, bool shift)
{
  m_bCaptured = true;
  // -1 tells the first step to pick a point, or with Shift to insert one.
  m_nDrag = -1;
  MoveStep(x, y, shift);
}

void CCurveDisplay::MouseMove(int x, int y, bool shift)
{
  if (m_bCaptured)
    MoveStep(x, y, shift);
}

void CCurveDisplay::ButtonUp(int x, int y, bool shift, bool ctrl)
{
  if (!m_bCaptured)
    return;
  MoveStep(x, y, shift);
  // Point 0 cannot be deleted and at least two points remain. The ends are pinned again
  // afterwards, so deleting the last point moves its predecessor to x = 100.
  if (ctrl && m_nDrag > 0 && m_nDrag < m_nCount && m_nCount > 2)
  {
    std::copy(m_points + m_nDrag + 1, m_points + m_nCount, m_points + m_nDrag);
    m_points[0].x = 0;
    --m_nCount;
    m_points[m_nCount - 1].x = 100;
  }
  m_bCaptured = false;
  if (m_onChanged)
    m_onChanged();
}

void CCurveDisplay::MoveStep(int x, int y, bool shift)
{
  if (m_nCount <= 0)
    return;
  if (shift && m_nDrag == -1 && m_nCount < MAX_POINTS)
  {
    // A point in the gap under the mouse; a position outside every gap leaves
    // point 0 as the drag point, which never moves.
    ToPixels();
    const POINT at = {x - 1, y - 1};
    m_nDrag = 0;
    for (int j = 1; j < m_nCount; ++j)
    {
      if (m_pixels[j - 1].x < at.x && at.x < m_pixels[j].x)
      {
        std::copy_backward(m_pixels + j, m_pixels + m_nCount, m_pixels + m_nCount + 1);
        m_pixels[j] = at;
        ++m_nCount;
        m_nDrag = j;
        // The ToPixels call below rebuilds the pixels from the logical points, so the new point
        // must be stored there first.
        ToLogical();
        break;
      }
    }
  }
  x = std::clamp(x, 1, std::max(m_nClientWidth - 2, 1));
  y = std::clamp(y, 1, std::max(m_nClientHeight - 2, 1));
  const int px = x - 1, py = y - 1;
  ToPixels();
  if (m_nDrag == -1)
  {
    // Only the x distance counts, and a tie keeps the lower index: with points at pixels 0, 100
    // and 200, a click at 150 picks point 1.
    int nearest = 0, best = m_nPlotWidth;
    for (int i = 0; i < m_nCount; ++i)
    {
      const int d = std::abs(m_pixels[i].x - px);
      if (d < best)
      {
        best = d;
        nearest = i;
      }
    }
    m_nDrag = nearest;
    if (m_nDrag != 0)
      m_pixels[m_nDrag].y = py;
  }
  else if (m_nDrag > 0)
  {
    const int last = m_nCount - 1;
    // A drag changes only the height, and only while the mouse stays strictly between the
    // neighbouring points.
    const bool moves = m_nDrag == last
                         ? px > m_pixels[last - 1].x && px <= m_nPlotWidth - 1
                         : m_pixels[m_nDrag - 1].x < px && px < m_pixels[m_nDrag + 1].x;
    if (moves)
      m_pixels[m_nDrag].y = py;
  }
  if (m_nDrag >= 0 && m_nDrag < MAX_POINTS && m_onPointMoved)
    m_onPointMoved(kSteps[m_nDrag], m_pixels[m_nDrag].y);
  if (m_nMirror)
  {
    m_pixels[0].x = 0;
    m_pixels[m_nCount - 1].x = m_nPlotWidth - 1;
  }
  ToLogical();
  if (m_onChanged)
    m_onChanged();
}
