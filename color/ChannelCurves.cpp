/*
 * Keeps a set of percent curves in memory, exchanges them with a text file and turns one curve
 * into a lookup table. Loading parses into local arrays and copies them over the stored curves
 * last; sampling likewise builds a new table and swaps it in at the end, so a failed call leaves
 * the earlier data in place. Sampling takes either the caller's points or a stored curve. The
 * constructor stores identity curves, so sampling works before any file is loaded.
 */
#include "color/ChannelCurves.h"

#include "color/ColorDataText.h"
#include "imaging/CurveTrace.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr POINT kIdentity[] = {{0, 100}, {50, 50}, {100, 0}};

} // namespace

CChannelCurves::CChannelCurves()
{
  ResetAll();
}

std::string CChannelCurves::DefaultCurveFile(const std::string& section)
{
  return GetProgramFolder() + section + ".cha";
}

void CChannelCurves::ResetCurve(int curve)
{
  if (curve < 0 || curve >= CURVE_COUNT)
    return;
  // Only the first three points are overwritten; the count set below is what puts any later ones
  // out of use.
  std::copy(std::begin(kIdentity), std::end(kIdentity), m_aCurves[curve]);
  m_anPointCount[curve] = static_cast<int>(std::size(kIdentity));
}

void CChannelCurves::ResetAll()
{
  for (int i = 0; i < CURVE_COUNT; ++i)
    ResetCurve(i);
}

int CChannelCurves::SetCurveFile(const std::string& file, const std::string& section)
{
  m_strCurveFile = file;
  m_strSection = section;
  return LoadCurves();
}

int CChannelCurves::LoadCurves()
{
  if (m_strCurveFile.empty())
    m_strCurveFile = DefaultCurveFile(m_strSection);
  std::string text;
  if (const int got = colortext::ReadWholeFile(m_strCurveFile, text); got != 0)
    return got;

  colortext::CTokenReader in(text);
  int curves = 0;
  if (!in.NextInt(curves) || curves != CURVE_COUNT)
    return -2;
  POINT points[CURVE_COUNT][MAX_POINTS] = {};
  int counts[CURVE_COUNT] = {};
  for (int i = 0; i < CURVE_COUNT; ++i)
  {
    // The count comes from the file: bound it by the storage before reading.
    if (!in.NextInt(counts[i]) || counts[i] < 1 || counts[i] > MAX_POINTS)
      return -2;
    for (int k = 0; k < counts[i]; ++k)
    {
      int x = 0, y = 0;
      if (!in.NextInt(x) || !in.NextInt(y))
        return -2;
      points[i][k] = {x, y};
    }
  }
  // Whole rows are copied, including the zeros after the last point, so no point of a longer
  // earlier curve stays behind a shorter new one.
  std::copy(&points[0][0], &points[0][0] + CURVE_COUNT * MAX_POINTS, &m_aCurves[0][0]);
  std::copy(std::begin(counts), std::end(counts), m_anPointCount);
  return 0;
}

int CChannelCurves::SaveCurves(const std::string& file) const
{
  std::string out = std::to_string(CURVE_COUNT) + "\r\n";
  for (int i = 0; i < CURVE_COUNT; ++i)
  {
    // The counts are public members, so one out of range is held to the row's storage before it is
    // written and used as the loop bound.
    const int n = std::clamp(m_anPointCount[i], 0, MAX_POINTS);
    out += std::to_string(n) + "\r\n";
    for (int k = 0; k < n; ++k)
      out += std::to_string(m_aCurves[i][k].x) + "\t" + std::to_string(m_aCurves[i][k].y) + "\r\n";
  }
  return colortext::ReplaceFile(file.empty() ? DefaultCurveFile(m_strSection) : file, out) ? 0 : -1;
}

int CChannelCurves::SampleStoredCurve(int curve)
{
  if (curve < 0 || curve >= CURVE_COUNT)
    return SampleCurve(nullptr, 0);
  // A stored curve of 12 points is sampled from its first 10; the other two stay stored and are
  // still saved.
  return SampleCurve(m_aCurves[curve], std::clamp(m_anPointCount[curve], 0, CONTROL_POINTS));
}

int CChannelCurves::SampleCurve(const POINT* points, int count)
{
  if (!points || count <= 0)
  {
    points = kIdentity;
    count = static_cast<int>(std::size(kIdentity));
  }
  try
  {
    // Percent to the 0..2550 scale, y turned upward; integer arithmetic.
    std::vector<POINT> scaled(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
      const LONG x = std::clamp<LONG>(points[i].x, 0, 100), y = std::clamp<LONG>(points[i].y, 0, 100);
      // Example: x 33 gives 33 * 2550 / 100 = 841 and y 33 gives 2550 - 841 = 1709, the division
      // dropping the half.
      scaled[static_cast<std::size_t>(i)] = {x * TABLE_MAX / 100, TABLE_MAX - TABLE_MAX * y / 100};
    }
    // Counts changes between neighbours, so equal points in a row count once: A, A, A gives 1, and
    // a negative trace result is then taken as a single point instead of a failed fit.
    int distinct = 0;
    for (int i = 0; i < count; ++i)
      if (i == 0 || scaled[static_cast<std::size_t>(i)].x != scaled[static_cast<std::size_t>(i) - 1].x ||
          scaled[static_cast<std::size_t>(i)].y != scaled[static_cast<std::size_t>(i) - 1].y)
        ++distinct;

    const int maxOut = count * TABLE_MAX;
    std::vector<POINT> traced(static_cast<std::size_t>(maxOut));
    // The trace gets a copy, which keeps scaled intact for the straight-piece fallback.
    std::vector<POINT> work = scaled;
    int n = TraceCurve(count, work.data(), maxOut, traced.data());
    if (n < 0 && distinct < 2)
      n = 1; // a single point: TraceCurve gave it back
    else if (n < 0)
    {
      // The fit failed: straight pieces between the points serve instead.
      traced = scaled;
      n = count;
    }

    std::unique_ptr<int[]> table(new int[TABLE_SIZE]());
    auto put = [&](int x, int y) { table[std::clamp(x, 0, TABLE_MAX)] = std::clamp(y, 0, TABLE_MAX); };
    const POINT first = traced[0], last = traced[static_cast<std::size_t>(n) - 1];
    // Inputs left of the first point take its output: with a first point at 20 percent, entries
    // 0..509 get first.y.
    for (int v = 0; v < std::clamp<int>(first.x, 0, TABLE_MAX); ++v)
      put(v, first.y);
    for (int i = 0; i < n; ++i)
    {
      // Straight pieces may leave gaps between points; a traced curve is
      // 8-connected and leaves none.
      const POINT p = traced[static_cast<std::size_t>(i)];
      if (i > 0)
      {
        const POINT q = traced[static_cast<std::size_t>(i) - 1];
        // The loop runs only when p.x - q.x is at least 2, so the division never meets zero. From
        // (0, 0) to (1275, 1275), x 100 gets 0 + 1275 * 100 / 1275 = 100.
        for (int x = q.x + 1; x < p.x; ++x)
          put(x, q.y + static_cast<int>(static_cast<long long>(p.y - q.y) * (x - q.x) / (p.x - q.x)));
      }
      put(p.x, p.y);
    }
    for (int v = std::clamp<int>(last.x, 0, TABLE_MAX); v <= TABLE_MAX; ++v)
      put(v, last.y);
    m_pCurveTable = std::move(table);
    return 0;
  }
  catch (const std::bad_alloc&)
  {
    return -1;
  }
}
