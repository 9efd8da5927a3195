/*
 * Turns a four-point curve into a table of 256 weights and the table into a mask for one box size.
 * Data runs one way, from m_points through TraceTable to m_table and through BuildMask to m_mask,
 * and no stage refreshes the next by itself. After SetPoints, BuildCurve and then BuildMask have
 * to run, as EditShape does. The constructor loads the points from the profile file and the
 * destructor stores them.
 */
#include "tools/brushes/SpheroidProfile.h"

#include "imaging/CurveTrace.h"
#include "imaging/PaintHost.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

namespace
{
constexpr int kTraceCap = 999;

// Linear ramp from the centre to the edge: the table of a straight curve.
void FillRamp(BYTE* table)
{
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<BYTE>(i);
}

// Returns false before touching the table when the trace fails, so callers keep what they had.
bool TraceTable(const POINT* control, BYTE* table)
{
  POINT pts[4];
  std::copy(control, control + 4, pts);
  std::vector<POINT> traced(kTraceCap + 1);
  const int n = TraceCurve(4, pts, kTraceCap, traced.data());
  if (n < 0)
    return false;
  int i = 0;
  // Distances before the first traced x get full effect; with an empty trace that is the whole
  // table.
  for (; i < 256 && (n == 0 || i < traced[0].x); ++i)
    table[i] = 0;
  for (int k = 0; k < n && i <= 255; ++k)
  {
    // The trace can hold several points for one x; those behind the next free entry are dropped.
    if (traced[k].x < i)
      continue;
    const int y = std::clamp<int>(traced[k].y, 0, 255);
    // The curve's y is strength and the table holds its inverse: y = 255 becomes 0, full effect.
    table[i++] = static_cast<BYTE>(255 - y);
  }
  for (; i < 256; ++i)
    table[i] = 255;
  return true;
}
} // namespace

std::function<bool(POINT*)>& CSpheroidProfile::ShapeEditor()
{
  static std::function<bool(POINT*)> editor;
  return editor;
}

void CSpheroidProfile::ParsePoints(const char* text, POINT* points)
{
  int v[8] = {0, 255, 112, 194, 173, 64, 255, 0};
  int r[8];
  const int got = text ? std::sscanf(text, "%d,%d,%d,%d,%d,%d,%d,%d", &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]) : 0;
  // Only the values read replace defaults: "10,200,abc" gives 10,200,112,194,173,64,255,0. The
  // clamp turns sscanf's negative end-of-input result into 0.
  std::copy_n(r, std::clamp(got, 0, 8), v);
  for (int k = 0; k < 4; ++k)
    points[k] = {v[2 * k], v[2 * k + 1]};
}

CSpheroidProfile::CSpheroidProfile(int width, int height)
{
  ParsePoints(GetProfileString(kSection, kKey, kDefault).c_str(), m_points);
  // Pins the curve's start to full strength at the centre, whatever was stored.
  m_points[0].y = 255;
  // The default curve's table stands in when the stored curve cannot be
  // traced.
  POINT fallback[4];
  ParsePoints(kDefault, fallback);
  if (!TraceTable(m_points, m_table) && !TraceTable(fallback, m_table))
    FillRamp(m_table);
  SetSize(width, height);
}

CSpheroidProfile::~CSpheroidProfile()
{
  char text[128];
  // Eight 32-bit numbers of up to 11 characters, seven commas and the terminator need 96 bytes, so
  // the text fits.
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d", static_cast<int>(m_points[0].x),
                static_cast<int>(m_points[0].y), static_cast<int>(m_points[1].x), static_cast<int>(m_points[1].y),
                static_cast<int>(m_points[2].x), static_cast<int>(m_points[2].y), static_cast<int>(m_points[3].x),
                static_cast<int>(m_points[3].y));
  WriteProfileString(kSection, kKey, text);
}

void CSpheroidProfile::SetPoints(const POINT* points)
{
  std::copy(points, points + 4, m_points);
}

void CSpheroidProfile::SetSize(int width, int height)
{
  if (width == m_nWidth && height == m_nHeight && !m_mask.empty())
    return;
  m_mask.clear();
  // Lets the old mask go before the new one is allocated, so both need not fit in memory together.
  m_mask.shrink_to_fit();
  m_nWidth = m_nHeight = 0;
  if (width <= 0 || height <= 0)
    return;
  try
  {
    m_mask.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMessage(IDS_OUT_OF_MEMORY);
    return;
  }
  m_nWidth = width;
  m_nHeight = height;
  BuildMask();
}

void CSpheroidProfile::BuildCurve()
{
  try
  {
    TraceTable(m_points, m_table);
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMessage(IDS_OUT_OF_MEMORY);
  }
}

void CSpheroidProfile::BuildMask()
{
  const int w = m_nWidth, h = m_nHeight;
  if (m_mask.empty())
    return;
  const int a = w / 2, n = h / 2, m = std::min(a, n);
  if (m <= 0)
  {
    // A box too small for an ellipse paints at full strength.
    std::fill(m_mask.begin(), m_mask.end(), BYTE{0});
    return;
  }
  // Scales both axes to the shorter half so that the ellipse is measured as a circle. For a 40 x
  // 20 box m is 10, sx 0.5 and sy 1; pixel (10, 5) gives dx = dy = -5, d = 7 and table entry 178.
  const double sx = static_cast<double>(m) / a, sy = static_cast<double>(m) / n;
  for (int i = 0; i < n; ++i)
  {
    BYTE* row = &m_mask[static_cast<size_t>(i) * w];
    const int dy = static_cast<int>((i - n) * sy);
    for (int j = 0; j < w; ++j)
    {
      const int dx = static_cast<int>((j - a) * sx);
      const int d = std::min(m, static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy)));
      row[j] = m_table[d * 255 / m];
    }
  }
  // The lower half mirrors the upper one: in a box 40 high, row 20 copies row 19 and row 39 copies
  // row 0.
  for (int k = 0; k < n; ++k)
    std::copy_n(&m_mask[static_cast<size_t>(n - 1 - k) * w], w, &m_mask[static_cast<size_t>(n + k) * w]);
  // An odd height leaves one row without a partner: with h = 21 it is row 20, which gets no
  // effect.
  if (h % 2)
    std::fill_n(&m_mask[static_cast<size_t>(2 * n) * w], w, BYTE{255});
}

void CSpheroidProfile::EditShape()
{
  auto& editor = ShapeEditor();
  if (!editor)
    return;
  POINT copy[4];
  std::copy(m_points, m_points + 4, copy);
  if (!editor(copy))
    return;
  SetPoints(copy);
  BuildCurve();
  BuildMask();
}
