// CTileCuts: the arithmetic of cutting an image into columns and rows by hand.
#include "jobs/JobTiling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// A remainder too small to stand as a piece of its own (below half the
// overlap) goes into the last piece; when that makes the last piece wider
// than it may print it is split into (m - o/2, o/2) instead, else the pieces
// before it are merged in while the sum stays below o/2 and more than
// `keep` pieces are left.
void MergeIntoLast(std::vector<double>& pieces, double rest, double overlap, double limit, std::size_t keep)
{
  double m = rest + pieces.back();
  if (m > limit - overlap / 2)
  {
    pieces.back() = m - overlap / 2;
    pieces.push_back(overlap / 2);
    return;
  }
  while (m < overlap / 2 && pieces.size() > keep)
  {
    pieces.pop_back();
    m += pieces.back();
  }
  pieces.back() = m;
}

// Piece `index` set to v; the pieces after it adjusted so that they all add
// up to total again.
void SetPiece(std::vector<double>& pieces, std::size_t index, double v, double total, double overlap, double limitAll)
{
  const std::size_t n = pieces.size();
  const double half = overlap / 2;
  const double limit = (index == 0 || index + 1 == n) ? limitAll - half : limitAll - overlap;
  const double before = std::accumulate(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(index), 0.0);
  if (index == 0 && v < half)
    v = half;
  if (before + v >= total)
    v = total - before;
  if (v > limit)
    v = limit;
  pieces[index] = v;
  const double after = std::accumulate(pieces.begin() + static_cast<std::ptrdiff_t>(index) + 1, pieces.end(), 0.0);
  double rest = total - v - before - after;
  if (rest > 0)
  {
    if (rest >= half)
      pieces.push_back(rest);
    else
      MergeIntoLast(pieces, rest, overlap, limitAll, 1);
    return;
  }
  while (rest < 0 && pieces.size() > index + 1)
  {
    const double w = pieces.back() + rest;
    if (std::fabs(w) < 0.00001)
    {
      pieces.pop_back();
      return;
    }
    if (w < 0)
    {
      pieces.pop_back();
      rest = w;
      continue;
    }
    if (w >= half)
      pieces.back() = w;
    else
    {
      pieces.pop_back();
      MergeIntoLast(pieces, w, overlap, limitAll, 2);
    }
    return;
  }
}

std::vector<std::pair<double, double>> Ranges(const std::vector<double>& pieces, double overlap, double total)
{
  std::vector<std::pair<double, double>> ranges;
  const std::size_t n = pieces.size();
  double end = 0;
  for (std::size_t i = 0; i < n; ++i)
  {
    const double extra = n == 1 ? 0 : (i == 0 || i + 1 == n) ? overlap / 2 : overlap;
    double start = i == 0 ? 0 : std::max(0.0, end - overlap);
    end = std::min(start + pieces[i] + extra, total);
    ranges.emplace_back(start, end);
  }
  return ranges;
}

} // namespace

void CTileCuts::Reset()
{
  m_aColWidths.assign(1, m_dTotalH);
  m_aRowHeights.assign(1, m_dTotalV);
}

void CTileCuts::SetColumn(std::size_t c, double v)
{
  if (c >= m_aColWidths.size())
    return;
  SetPiece(m_aColWidths, c, v, m_dTotalH, m_dOverlapH, m_dPrintable);
}

void CTileCuts::SetRow(std::size_t r, double v)
{
  if (r >= m_aRowHeights.size())
    return;
  const double before = std::accumulate(m_aRowHeights.begin(), m_aRowHeights.begin() + static_cast<std::ptrdiff_t>(r), 0.0);
  if (before + std::max(v, r == 0 ? m_dOverlapV / 2 : v) >= m_dTotalV)
  {
    m_aRowHeights.resize(r + 1);
    m_aRowHeights[r] = m_dTotalV - before;
    return;
  }
  SetPiece(m_aRowHeights, r, v, m_dTotalV, m_dOverlapV, std::numeric_limits<double>::infinity());
}

bool CTileCuts::CanApply() const
{
  return m_dOverlapH < m_dTotalH && m_dOverlapH <= m_dPrintable / 2 && m_dOverlapV < m_dTotalV;
}

std::vector<std::pair<double, double>> CTileCuts::ColumnRanges() const
{
  return Ranges(m_aColWidths, m_dOverlapH, m_dTotalH);
}

std::vector<std::pair<double, double>> CTileCuts::RowRanges() const
{
  return Ranges(m_aRowHeights, m_dOverlapV, m_dTotalV);
}
