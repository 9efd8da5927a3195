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

// A first piece raised to half the overlap takes the difference from the
// last pieces; a piece left below nothing goes with its deficit carried to
// the piece before. Then a last piece below half the overlap is merged back.
void KeepEndsAtHalfOverlap(std::vector<double>& pieces, double overlap, double limit)
{
  const double half = overlap / 2;
  if (pieces.size() > 1 && pieces.front() < half)
  {
    double take = half - pieces.front();
    pieces.front() = half;
    while (take > 0 && pieces.size() > 1)
    {
      pieces.back() -= take;
      if (pieces.back() >= 0)
        break;
      take = -pieces.back();
      pieces.pop_back();
    }
  }
  if (pieces.size() > 1 && pieces.back() < half)
  {
    const double last = pieces.back();
    pieces.pop_back();
    MergeIntoLast(pieces, last, overlap, limit, 2);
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

bool CTileCuts::OnOverlapHChange(double overlap)
{
  m_dOverlapH = overlap;
  if (!CanApply() || m_aColWidths.empty())
    return false;
  const double e = m_dPrintable, o = overlap;
  // A column wider than it may now print gives up the excess; what was cut
  // off becomes columns at the end. The last column counts as an end only
  // while nothing was cut, else new columns follow it.
  double cut = 0;
  const std::size_t n = m_aColWidths.size();
  for (std::size_t i = 0; i < n; ++i)
  {
    const double limit = (i == 0 || (i + 1 == n && cut == 0)) ? e - o / 2 : e - o;
    if (m_aColWidths[i] > limit)
    {
      cut += m_aColWidths[i] - limit;
      m_aColWidths[i] = limit;
    }
  }
  while (cut > e - o)
  {
    m_aColWidths.push_back(e - o);
    cut -= e - o;
  }
  if (cut > 0)
    m_aColWidths.push_back(cut);
  KeepEndsAtHalfOverlap(m_aColWidths, o, e);
  return true;
}

bool CTileCuts::OnOverlapVChange(double overlap)
{
  m_dOverlapV = overlap;
  if (!(overlap >= 0 && overlap < m_dTotalV) || m_aRowHeights.empty())
    return false;
  KeepEndsAtHalfOverlap(m_aRowHeights, overlap, std::numeric_limits<double>::infinity());
  return true;
}

bool CTileCuts::CanApply() const
{
  return m_dOverlapH >= 0 && m_dOverlapV >= 0 && m_dOverlapH < m_dTotalH && m_dOverlapH <= m_dPrintable / 2 &&
         m_dOverlapV < m_dTotalV;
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

std::vector<double> CJobLayout::LoadTileCuts(std::vector<std::pair<int, double>> pieces, double overlap,
                                             BOOL bDescending)
{
  std::stable_sort(pieces.begin(), pieces.end(), [bDescending](const auto& a, const auto& b) {
    return bDescending ? a.first > b.first : a.first < b.first;
  });
  std::vector<double> sizes;
  for (std::size_t i = 0; i < pieces.size(); ++i)
  {
    const bool end = i == 0 || i + 1 == pieces.size();
    sizes.push_back(pieces[i].second - (end ? overlap / 2 : overlap));
  }
  return sizes;
}

CTileCuts CJobLayout::SelectedImageCuts() const
{
  CTileCuts cuts;
  cuts.m_dPrintable = GetPrintableWidth();
  const CPlacedImage* p = m_pSelImage;
  if (!p)
  {
    cuts.Reset();
    return cuts;
  }
  cuts.m_dTotalH = p->m_dBaseWidth;
  cuts.m_dTotalV = p->m_dBaseHeight;
  const CPlacedImage* h = p->m_pTileHead;
  cuts.m_dOverlapH = h ? h->m_dTileOverlapX : p->m_dTileOverlapX;
  cuts.m_dOverlapV = h ? h->m_dTileOverlapY : p->m_dTileOverlapY;
  cuts.Reset();
  if (!h)
    return cuts;
  // The tiles in h's column give the pieces along the source's rows, those
  // in h's row the pieces along its columns; which of them are the printed
  // columns depends on the turn.
  const bool quarter = p->m_nImageAngle == 90 || p->m_nImageAngle == 270;
  std::vector<std::pair<int, double>> columns, rows;
  for (const CPlacedImage* list : {m_pImages, m_pRemovedTiles})
    for (const CPlacedImage* v = list; v; v = v->m_pNext)
    {
      if (v->m_pTileHead != h)
        continue;
      const bool turned = v->m_nAngle == 90 || v->m_nAngle == 270;
      if (v->m_nSrcLeft == h->m_nSrcLeft && v->m_nSrcRight == h->m_nSrcRight)
        (quarter ? columns : rows).emplace_back(v->m_nSrcTop, turned ? v->m_dWidth : v->m_dHeight);
      if (v->m_nSrcTop == h->m_nSrcTop && v->m_nSrcBottom == h->m_nSrcBottom)
        (quarter ? rows : columns).emplace_back(v->m_nSrcLeft, turned ? v->m_dHeight : v->m_dWidth);
    }
  // Listed as printed: left to right, top to bottom.
  const int a = p->m_nImageAngle;
  const bool mirror = p->m_bMirror;
  const bool columnsDown = (a == 90 || a == 180) != (mirror && (a == 0 || a == 180));
  const bool rowsDown = (a == 180 || a == 270) != (mirror && quarter);
  if (columns.size() > 1)
    cuts.m_aColWidths = LoadTileCuts(columns, cuts.m_dOverlapH, columnsDown);
  if (rows.size() > 1)
    cuts.m_aRowHeights = LoadTileCuts(rows, cuts.m_dOverlapV, rowsDown);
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
      // A sliver of a column or row that rounds to no whole pixel prints
      // nothing its neighbour does not: no tile is made of it.
      if (!(t->m_dWidth > 0) || !(t->m_dHeight > 0))
      {
        delete t;
        continue;
      }
      t->m_nViewWidth = CanvasLength(t->m_dWidth, m_nCanvasDpi);
      t->m_nViewHeight = CanvasLength(t->m_dHeight, m_nCanvasDpi);
      tiles.push_back(t);
    }
  if (tiles.empty())
  {
    m_pHost->RecordAfter();
    return;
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
  if (!head)
  {
    if (m_pSelImage->m_bPrintMarks)
      m_pHost->MakePrintMarks(m_pSelImage);
    // The mark code makes the bar of a single tile as it does for a read job.
    if (m_pSelImage->m_nBarPatchWidth != 0)
      m_pSelImage->m_bColorBarToMake = TRUE;
  }
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
}
