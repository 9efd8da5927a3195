// CTileCuts: the arithmetic of cutting an image into columns and rows by
// hand, and the tiles it makes in the job.
#include "jobs/JobTiling.h"

#include "jobs/JobCrop.h"
#include "jobs/JobLayout.h"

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

// --- The tiles in the job ---------------------------------------------------------------

CTileCuts CJobLayout::SelectedImageCuts() const
{
  CTileCuts cuts;
  cuts.m_dPrintable = GetPrintableWidth();
  if (const CPlacedImage* p = m_pSelImage)
  {
    cuts.m_dTotalH = p->m_dBaseWidth;
    cuts.m_dTotalV = p->m_dBaseHeight;
    cuts.m_dOverlapH = p->m_dTileOverlapX;
    cuts.m_dOverlapV = p->m_dTileOverlapY;
  }
  cuts.Reset();
  return cuts;
}

void CJobLayout::TileSelectedImage(const CTileCuts& cuts)
{
  if (!m_pSelImage || !cuts.CanApply() || cuts.m_aColWidths.empty() || cuts.m_aRowHeights.empty())
    return;
  DissolveTileSetGroups();
  CPlacedImage* const p = m_pSelImage;
  CPlacedImage* const oldHead = p->m_pTileHead;
  double cropX = 0, cropY = 0;
  GetCropOffset(p, &cropX, &cropY);
  m_pHost->RecordBefore(JOB_UNDO_TILE);
  m_bModified = TRUE;

  const auto columns = cuts.ColumnRanges();
  const auto rows = cuts.RowRanges();
  std::vector<CPlacedImage*> tiles;
  for (const auto& [x1, x2] : columns)
    for (const auto& [y1, y2] : rows)
    {
      CPlacedImage* t = ClonePlacedImage(p, nullptr);
      t->m_pRotatedImage.reset();
      t->m_nGroup = 0;
      t->m_pGroupStack.clear();
      t->m_nAngle = t->m_nImageAngle;
      t->m_dTileOverlapX = cuts.m_dOverlapH;
      t->m_dTileOverlapY = cuts.m_dOverlapV;
      SetPrintedPart(t, cropX + x1, cropX + x2, cropY + y1, cropY + y2);
      t->m_nViewWidth = CanvasLength(t->m_dWidth, m_nCanvasDpi);
      t->m_nViewHeight = CanvasLength(t->m_dHeight, m_nCanvasDpi);
      tiles.push_back(t);
    }
  DeleteImageOrTileSet(oldHead);
  CPlacedImage* const head = tiles.size() > 1 ? tiles.front() : nullptr;
  for (CPlacedImage* t : tiles)
  {
    t->m_pTileHead = head;
    FindFreePlace(&t->m_dX, &t->m_dY, t, nullptr);
    t->m_nViewX = CanvasPosition(t->m_dX, m_nCanvasDpi);
    t->m_nViewY = CanvasPosition(t->m_dY, m_nCanvasDpi);
    PushImage(t);
  }
  m_pSelImage = tiles.front();
  if (!head && m_pSelImage->m_bPrintMarks)
    m_pHost->MakePrintMarks(m_pSelImage);
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
}
