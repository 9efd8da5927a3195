#include "tools/brushes/PressureCurve.h"

#include "imaging/AppState.h"
#include "imaging/CurveTrace.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
const char* const kSection = "PressurePenAdjust";
const POINT kDefaultCurve[3] = {{0, 100}, {50, 75}, {100, 0}};
} // namespace

CPressureCurve::CPressureCurve()
{
  ResetCurve();
}

void CPressureCurve::ResetCurve()
{
  m_points.assign(std::begin(kDefaultCurve), std::end(kDefaultCurve));
}

void CPressureCurve::SetPoints(const POINT* points, int count)
{
  count = std::clamp(count, 0, kMaxPoints);
  m_points.assign(points, points + count);
  // The curve editor works in percent, and a damaged profile can hold any
  // int: beyond the editor's square the table's x * 255 would overflow.
  for (POINT& p : m_points)
  {
    p.x = std::clamp<LONG>(p.x, 0, 100);
    p.y = std::clamp<LONG>(p.y, 0, 100);
  }
}

void CPressureCurve::LoadControlPoints()
{
  const int count = static_cast<int>(GetProfileInt(kSection, "ControlPointsCount", 0));
  std::string text = GetProfileString(kSection, "ControlPoints", "");
  if (count <= 2 || text.empty())
  {
    ResetCurve();
    return;
  }
  // The stored count is read only as far as the parser's buffer goes, so a
  // damaged count never writes past it; the editor keeps the first points.
  std::string buffer = std::to_string(count) + " " + text;
  POINT points[kCurvePointCapacity] = {};
  int read = 0;
  ParseCurvePoints(buffer.data(), &read, points, kCurvePointCapacity);
  if (read < std::min(count, kCurvePointCapacity))
  {
    ResetCurve();
    return;
  }
  SetPoints(points, read);
}

void CPressureCurve::SaveControlPoints() const
{
  std::string text;
  char item[32];
  for (const POINT& p : m_points)
  {
    std::snprintf(item, sizeof item, "%5d%5d ", static_cast<int>(p.x), static_cast<int>(p.y));
    text += item;
  }
  WriteProfileInt(kSection, "ControlPointsCount", static_cast<int>(m_points.size()));
  WriteProfileString(kSection, "ControlPoints", text.c_str());
}

int CPressureCurve::BuildPressureTable()
{
  const int n = static_cast<int>(m_points.size());
  if (n < 1)
    return -1;
  std::vector<POINT> pts(m_points);
  for (POINT& p : pts)
  {
    const int y = p.y > 96 ? 100 : static_cast<int>(p.y);
    p.x = static_cast<int>(p.x) * 255 / 100;
    p.y = 255 - y * 255 / 100;
  }
  std::vector<POINT> traced(static_cast<std::size_t>(255) * n + 1);
  // The tracer works in the screen scratch buffer, which does not exist yet
  // when the start-up table is built before the first view.
  CAppState& app = AppState();
  const int need = static_cast<int>(traced.size() * sizeof(POINT) * 4);
  if (app.m_nScreenBufSize < need)
    app.AllocateScreenBuffer(need);
  const int got = TraceCurve(n, pts.data(), 255 * n, traced.data());
  if (got <= 0)
    return -1;
  const auto clampLevel = [](long v) { return static_cast<int>(std::clamp<long>(v, 0, 255)); };
  const int firstX = std::min<long>(traced[0].x, 256);
  for (int i = 0; i < firstX; ++i)
    m_table[i] = clampLevel(traced[0].y);
  for (int k = 0; k < got; ++k)
    m_table[clampLevel(traced[k].x)] = clampLevel(traced[k].y);
  const int lastY = clampLevel(traced[got - 1].y);
  for (int i = std::max(0, static_cast<int>(traced[got - 1].x)); i < 256; ++i)
    m_table[i] = lastY;
  return 0;
}

void CPressureCurve::BuildStartupTable(int out[256])
{
  CPressureCurve curve;
  curve.LoadControlPoints();
  if (curve.BuildPressureTable() < 0)
  {
    curve.ResetCurve();
    curve.BuildPressureTable();
  }
  std::copy(curve.m_table, curve.m_table + 256, out);
}
