// CJobLayout: where an image goes on the media roll, and how an image wider
// than the printable width is cut into overlapping strips.
#include "jobs/JobLayout.h"

#include "jobs/JobLimits.h"
#include "jobs/JobUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rows of the scan lie 0.1 cm apart; row k is at k x 0.1.
constexpr double ROW_STEP = 0.1;

double RowY(long long k)
{
  return static_cast<double>(k) * ROW_STEP;
}

// The first row whose y is strictly above limit.
long long FirstRowAbove(double limit)
{
  long long k = static_cast<long long>(std::floor(limit / ROW_STEP));
  if (k < 0)
    k = 0;
  while (k > 0 && RowY(k - 1) > limit)
    --k;
  while (RowY(k) <= limit)
    ++k;
  return k;
}

// The first row whose y is at or above limit.
long long FirstRowFrom(double limit)
{
  long long k = static_cast<long long>(std::ceil(limit / ROW_STEP));
  if (k < 0)
    k = 0;
  while (k > 0 && RowY(k - 1) >= limit)
    --k;
  while (RowY(k) < limit)
    ++k;
  return k;
}

int CanvasHeightFor(double bottomCm, int dpi)
{
  double px = bottomCm * dpi / 2.54 + 10;
  if (!(px < JOB_MAX_CANVAS_HEIGHT))
    return JOB_MAX_CANVAS_HEIGHT;
  return px < 1 ? 1 : TruncateCount(px);
}

} // namespace

void CJobLayout::GrowCanvasTo(double bottomCm)
{
  m_nCanvasHeight = CanvasHeightFor(bottomCm, m_nCanvasDpi);
  m_pHost->UpdateScrollSizes();
  m_pHost->InvalidateLayout();
}

// The scan looks at rows 0, 0.1, 0.2 ... cm down the canvas and, in each,
// slides the box from the start column to the right past every obstacle it
// meets. Whether a row has room depends only on which obstacles reach into
// the box's rows there, so rows where that set does not change are passed
// over at once: the result is the row-by-row scan's, at a cost that grows
// with the number of obstacles rather than with the canvas length.
void CJobLayout::FindFreePlace(double* px, double* py, CPlacedImage* p, CPlacedImage* skip)
{
  const double printable = GetPrintableWidth();
  const double rightLimit = m_dMediaWidth - m_dRightMargin;
  const double length = GetCanvasLength();
  const bool group = m_pSelGroup && p == m_pSelGroup;

  double boxW = 0, boxH = 0, startMargin = 0;
  if (group)
  {
    JOBBOUNDS b;
    CPlacedImage* leftmost = GetBlockBounds(p, &b, TRUE);
    boxW = std::min(b.right - b.left, printable);
    boxH = b.bottom - b.top;
    startMargin = leftmost->m_dMarginLeft;
  }
  else
  {
    boxW = p->m_dMarginLeft + p->m_dWidth + p->m_dMarginRight;
    boxH = p->m_dMarginTop + p->m_dHeight + p->m_dMarginBottom;
    startMargin = p->m_dMarginLeft;
  }
  const double xs = std::max(0.0, m_dLeftMargin - startMargin);

  if (!m_pImages)
  {
    *px = std::max(p->m_dMarginLeft, m_dLeftMargin);
    *py = p->m_dMarginTop;
    return;
  }

  std::vector<JOBBOUNDS> obstacles;
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
  {
    if (v == skip)
      continue;
    if (group ? v->m_nGroup == p->m_nGroup : v == p)
      continue;
    obstacles.push_back(MarginBounds(v));
  }

  if (length >= 0 && xs + boxW <= rightLimit)
  {
    long long k = 0;
    while (RowY(k) <= length)
    {
      const double y = RowY(k);
      double x = xs;
      bool free = false;
      for (;;)
      {
        const double e = x + boxW;
        bool hit = false;
        for (const JOBBOUNDS& v : obstacles)
          if (v.top <= y + boxH && v.bottom >= y && v.left < e && e - v.left > 0.0001 && v.right > x)
          {
            x = v.right;
            hit = true;
          }
        if (!hit)
        {
          free = true;
          break;
        }
        if (!(x + boxW <= rightLimit))
          break;
      }
      if (free)
      {
        if (y + boxH > length)
          GrowCanvasTo(y + boxH);
        *px = x + p->m_dMarginLeft;
        *py = y + p->m_dMarginTop;
        return;
      }
      // The next row where an obstacle leaves or enters the box's rows.
      long long next = std::numeric_limits<long long>::max();
      for (const JOBBOUNDS& v : obstacles)
      {
        if (v.bottom < y)
          continue; // above the box for good
        long long change = v.top <= y + boxH ? FirstRowAbove(v.bottom) : FirstRowFrom(v.top - boxH);
        if (change > k)
          next = std::min(next, change);
      }
      if (next == std::numeric_limits<long long>::max())
        break;
      k = next;
    }
  }

  // No room up to the canvas length: below everything.
  const double yb = length + 1.0;
  GrowCanvasTo(yb + boxH);
  *px = std::max(p->m_dMarginLeft, m_dLeftMargin);
  *py = yb + p->m_dMarginTop;
}

BOOL CJobLayout::NeedsNewPlace(CPlacedImage* p)
{
  const double rightLimit = m_dMediaWidth - m_dRightMargin;
  const bool group = m_pSelGroup && p == m_pSelGroup;
  JOBBOUNDS box;
  JOBBOUNDS image;
  if (group)
    GetBlockBounds(p, &box, TRUE);
  else
    box = MarginBounds(p);
  GetBlockBounds(p, &image, FALSE);

  if (image.left < m_dLeftMargin || box.left < 0 || image.right > rightLimit || box.right > m_dMediaWidth ||
      box.top < 0)
    return TRUE;
  for (const CPlacedImage* q = m_pImages; q; q = q->m_pNext)
  {
    if (q == p || (group && q->m_nGroup == p->m_nGroup))
      continue;
    const JOBBOUNDS other = MarginBounds(q);
    if (box.right - other.left > 0.00001 && other.right - box.left > 0.00001 && box.bottom - other.top > 0.00001 &&
        other.bottom - box.top > 0.00001)
      return TRUE;
  }
  if (box.bottom > GetCanvasLength())
  {
    m_nCanvasHeight = CanvasHeightFor(box.bottom, m_nCanvasDpi);
    m_pHost->UpdateScrollSizes();
  }
  return FALSE;
}

namespace {

// The step between strips: the printable width less the overlap. An overlap
// that leaves no step (or so small a one that the strips would run into the
// hundreds of thousands) is not applied: the strips then only touch.
double SplitStep(double printable, double overlap, double width)
{
  double step = printable - overlap;
  if (!(step > 0) || (width - printable) / step > 100000)
    step = printable;
  return step;
}

} // namespace

void CJobLayout::FitToPrintableWidth(CPlacedImage* p)
{
  const double printable = GetPrintableWidth();
  const double base = p->m_dBaseWidth;
  if (!(base > printable) || !(printable > 0))
  {
    if (NeedsNewPlace(p))
    {
      FindFreePlace(&p->m_dX, &p->m_dY, p, nullptr);
      p->m_nViewX = CanvasPosition(p->m_dX, m_nCanvasDpi);
      p->m_nViewY = CanvasPosition(p->m_dY, m_nCanvasDpi);
    }
    return;
  }
  const double step = SplitStep(printable, m_dAutoTileOverlap, base);
  const bool alongRows = p->m_nImageAngle == 90 || p->m_nImageAngle == 270;
  const int first = alongRows ? p->m_nSrcTop : p->m_nSrcLeft;
  const int last = alongRows ? p->m_nSrcBottom : p->m_nSrcRight;
  const int n = std::max(1, last - first + 1);
  const double a = first;

  // Sets the piece's range along the split axis, mirrored inside the whole
  // image for a mirrored record split along its columns.
  auto setRange = [&](CPlacedImage* r, int x0, int x1) {
    if (x1 < x0)
      x1 = x0;
    r->m_dWidth = base * (x1 - x0 + 1) / n;
    if (!alongRows && p->m_bMirror)
    {
      const int shift = p->IsCropped() ? p->m_nImageLeft : 0;
      const int m0 = p->m_nImageRight - x1 + shift;
      const int m1 = p->m_nImageRight - x0 + shift;
      x0 = m0;
      x1 = m1;
    }
    if (alongRows)
    {
      r->m_nSrcTop = x0;
      r->m_nSrcBottom = x1;
    }
    else
    {
      r->m_nSrcLeft = x0;
      r->m_nSrcRight = x1;
    }
    r->m_nViewWidth = CanvasPosition(r->m_dWidth, m_nCanvasDpi);
  };

  double remaining = base;
  int pieces = 0;
  while (remaining > printable)
  {
    const int x0 = static_cast<int>(n * step / base * pieces + a);
    const int x1 = static_cast<int>(x0 + n * printable / base - 1.0);
    CPlacedImage* piece = ClonePlacedImage(p, p);
    piece->m_pRotatedImage.reset();
    setRange(piece, x0, x1);
    FindFreePlace(&piece->m_dX, &piece->m_dY, piece, p);
    piece->m_nViewX = CanvasPosition(piece->m_dX, m_nCanvasDpi);
    piece->m_nViewY = CanvasPosition(piece->m_dY, m_nCanvasDpi);
    piece->m_dTileOverlapX = m_dAutoTileOverlap;
    piece->m_pTileHead = p;
    PushImage(piece);
    remaining -= step;
    ++pieces;
  }
  const int x0 = static_cast<int>(n * step / base * pieces + a);
  setRange(p, x0, last);
  p->m_pRotatedImage.reset();
  FindFreePlace(&p->m_dX, &p->m_dY, p, nullptr);
  p->m_nViewX = CanvasPosition(p->m_dX, m_nCanvasDpi);
  p->m_nViewY = CanvasPosition(p->m_dY, m_nCanvasDpi);
  p->m_pTileHead = p;
  p->m_dTileOverlapX = m_dAutoTileOverlap;
}

void CJobLayout::SplitImport(const SharedImage& image, const SharedName& name, const SharedFile& file, int widthPx,
                             int heightPx, double dpi, int lastColumn, BOOL bMirrorColumns,
                             const CPlacedImage* pageFields)
{
  const double printable = GetPrintableWidth();
  const double w = widthPx * 2.54 / dpi;
  const double step = SplitStep(printable, m_dAutoTileOverlap, w);
  CPlacedImage* head = nullptr;
  double remaining = w;
  for (int k = 0;; ++k)
  {
    const bool lastTile = remaining <= printable;
    int x0 = TruncateCount(k * step * dpi / 2.54);
    int x1 = lastTile ? lastColumn : TruncateCount(dpi * printable / 2.54 + x0 - 1.0);
    x1 = std::min(std::max(x1, x0), lastColumn);
    auto tile = std::make_unique<CPlacedImage>();
    tile->m_pImage = image;
    tile->m_dResolution = dpi;
    tile->m_nSrcLeft = bMirrorColumns ? lastColumn - x1 : x0;
    tile->m_nSrcRight = bMirrorColumns ? lastColumn - x0 : x1;
    tile->m_nSrcBottom = heightPx - 1;
    tile->m_nImageRight = widthPx - 1;
    tile->m_nImageBottom = heightPx - 1;
    tile->m_dBaseWidth = widthPx * 2.54 / dpi;
    tile->m_dBaseHeight = heightPx * 2.54 / dpi;
    tile->m_dWidth = (x1 - x0 + 1) * 2.54 / dpi;
    tile->m_dHeight = heightPx * 2.54 / dpi;
    tile->m_pszFileName = name;
    tile->m_pFile = file;
    tile->m_pTileHead = head ? head : tile.get();
    InitPlacedImage(tile.get());
    tile->m_dTileOverlapX = m_dAutoTileOverlap;
    if (pageFields)
    {
      tile->m_nImportPixelWidth = pageFields->m_nImportPixelWidth;
      tile->m_nImportPixelHeight = pageFields->m_nImportPixelHeight;
      tile->m_dImportWidth = pageFields->m_dImportWidth;
      tile->m_dImportHeight = pageFields->m_dImportHeight;
      tile->m_nPage = pageFields->m_nPage;
    }
    if (!head)
      head = tile.get();
    PushImage(tile.release());
    if (lastTile || x1 >= lastColumn)
      break;
    remaining -= step;
  }
  m_pSelImage = head;
  m_pSelGroup = nullptr;
}
