#include "halftone/ScreenTile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Column of an edge at row j that passes through (x0, j0) with the given
// columns-per-row slope. A horizontal edge has an infinite slope; its only
// row is j0, where the answer is x0.
int EdgeColumn(int j, int j0, int x0, float slope)
{
  if (j == j0)
    return x0;
  return static_cast<int>(static_cast<float>(j - j0) * slope + static_cast<float>(x0));
}

float Slope(int dx, int dy)
{
  return dy == 0 ? 0.0f : static_cast<float>(dx) / static_cast<float>(dy);
}

} // namespace

void CScreenTile::RotatedCorners(int w0, int h0, double radians, POINT corners[4])
{
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  auto turn = [&](int x, int y) {
    return POINT{static_cast<LONG>(x * c - y * s), static_cast<LONG>(x * s + y * c)};
  };
  corners[0] = turn(0, 0);
  corners[1] = turn(w0 - 1, 0);
  corners[2] = turn(w0 - 1, h0 - 1);
  corners[3] = POINT{corners[0].x - corners[1].x + corners[2].x, corners[0].y - corners[1].y + corners[2].y};
  const LONG shift = corners[3].x;
  for (int i = 0; i < 4; ++i)
    corners[i].x -= shift;
}

void CScreenTile::Clear()
{
  m_rows.clear();
  m_nWidth = m_nHeight = m_nPy = m_nPx = 0;
}

void CScreenTile::Setup(const POINT corners[4])
{
  std::copy(corners, corners + 4, m_corners);
  const POINT& r0 = m_corners[0];
  const POINT& r1 = m_corners[1];
  const POINT& r2 = m_corners[2];
  const POINT& r3 = m_corners[3];
  m_nWidth = r1.x - r3.x + 1;
  m_nHeight = r2.y + 1;
  m_nPy = r2.y - r0.y;
  m_nPx = r2.x - r0.x;
  const float sL = Slope(r3.x - r0.x, r3.y - r0.y);
  const float sA = Slope(r2.x - r3.x, r2.y - r3.y);
  auto left = [&](int j) { return j < r3.y ? EdgeColumn(j, r0.y, r0.x, sL) : EdgeColumn(j, r3.y, r3.x, sA); };
  auto right = [&](int j) { return j < r1.y ? EdgeColumn(j, r0.y, r0.x, sA) : EdgeColumn(j, r1.y, r1.x, sL); };
  // Return rows stay inside the table even where truncated edges would
  // point one row past it.
  auto clampRow = [&](int j) { return std::clamp(j, 0, m_nHeight - 1); };

  m_rows.assign(static_cast<size_t>(m_nHeight + 1) * ROW_FIELDS, 0);
  for (int j = 0; j < m_nHeight; ++j)
  {
    int* rec = &m_rows[static_cast<size_t>(j) * ROW_FIELDS];
    rec[ROW_LEFT] = left(j);
    rec[ROW_LEFT_ROW] = j;
    rec[ROW_RIGHT] = right(j);
    rec[ROW_RIGHT_ROW] = j;
    const int leftBack = clampRow(j < r3.y ? j - r0.y + r1.y : j - r3.y + r0.y);
    rec[ROW_LEFT_BACK_X] = right(leftBack);
    rec[ROW_LEFT_BACK_Y] = leftBack;
    const int rightBack = clampRow(j < r1.y ? j - r0.y + r3.y : j - r1.y + r0.y);
    rec[ROW_RIGHT_BACK_X] = left(rightBack);
    rec[ROW_RIGHT_BACK_Y] = rightBack;
  }
}

void CScreenTile::Wrap(int& x, int& y) const
{
  if (y >= m_nPy || y < 0)
  {
    // Whole periods at once: a walk may have run many tiles away.
    const int periods = (y >= 0 ? y / m_nPy : -((-y + m_nPy - 1) / m_nPy));
    y -= periods * m_nPy;
    x -= periods * m_nPx;
  }
  // Each jump moves a point about one tile across, so the count of jumps
  // grows with the distance; the bound only stops a table that would send a
  // point back and forth.
  const int width = std::max(m_nWidth, 1);
  const long limit = 16L + 4L * (m_nHeight + width) + 4L * std::abs(static_cast<long>(x));
  for (long guard = 0; guard < limit; ++guard)
  {
    const int* rec = Row(y);
    if (x < rec[ROW_LEFT])
    {
      x += rec[ROW_LEFT_BACK_X] - rec[ROW_LEFT] + 1;
      y += rec[ROW_LEFT_BACK_Y] - rec[ROW_LEFT_ROW];
    }
    else if (x > rec[ROW_RIGHT])
    {
      x += rec[ROW_RIGHT_BACK_X] - rec[ROW_RIGHT] - 1;
      y += rec[ROW_RIGHT_BACK_Y] - rec[ROW_RIGHT_ROW];
    }
    else
      return;
  }
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, m_nHeight - 1);
}

int CScreenTile::Area() const
{
  auto side = [](const POINT& a, const POINT& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  const double a = side(m_corners[0], m_corners[1]);
  const double b = side(m_corners[1], m_corners[2]);
  const double c = side(m_corners[2], m_corners[0]);
  const double s = (a + b + c) / 2.0;
  const double area = std::sqrt(std::max(0.0, s * (s - a) * (s - b) * (s - c)));
  return 2 * static_cast<int>(area);
}
