// CJobLayout: repeat of the selected image over a rectangle, plain or with a
// drop.
#include "jobs/JobCrop.h"
#include "jobs/JobLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// The printed part of r becomes dx .. dx + width by dy .. dy + height of its
// frame (of its whole image when it is cropped).
void SetRepeatPart(CPlacedImage* r, double dx, double dy, double width, double height)
{
  double cx = 0, cy = 0;
  GetCropOffset(r, &cx, &cy);
  SetPrintedPart(r, cx + dx, cx + dx + width, cy + dy, cy + dy + height);
}

constexpr double REPEAT_MIN = 0.01;


bool IsRepeatSize(double width, double height)
{
  return width >= REPEAT_MIN && height >= REPEAT_MIN && std::isfinite(width) && std::isfinite(height);
}

} // namespace

BOOL CJobLayout::OnRepeat(double width, double height, double drop, BOOL horizontal)
{
  // A tile of a set or an image with a colour bar is no repeat source.
  if (!m_pSelImage || !CanRepeat())
    return TRUE;
  if (!IsRepeatSize(width, height))
    return FALSE;
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_REPEAT);
  const BOOL laid = RepeatImage(width, height, std::isfinite(drop) ? drop : 0, horizontal);
  m_pHost->RecordAfter();
  return laid;
}

BOOL CJobLayout::RepeatImage(double width, double height, double drop, BOOL horizontal)
{
  CPlacedImage* const s = m_pSelImage;
  if (!s)
    return TRUE;
  const double x0 = s->m_dX, y0 = s->m_dY;
  // Lines are rows (horizontal) or columns; tiles run along each line.
  const double tileAcross = horizontal ? std::min(s->m_dBaseWidth, width) : s->m_dWidth;
  const double tileDown = horizontal ? s->m_dBaseHeight : std::min(s->m_dHeight, height);
  const double lineStart = horizontal ? y0 : x0, lineEnd = lineStart + (horizontal ? height : width);
  const double lineSize = horizontal ? tileDown : tileAcross;
  const double posStart = horizontal ? x0 : y0, posEnd = posStart + (horizontal ? width : height);
  const double tileSize = horizontal ? tileAcross : tileDown;

  int r = 0;
  for (double line = lineStart; line < lineEnd; ++r)
  {
    const double e = line + lineSize > lineEnd ? lineEnd - line : lineSize;
    if (e < REPEAT_MIN)
      break;
    bool first = true;
    for (double pos = posStart; pos < posEnd;)
    {
      double f = tileSize;
      double offset = 0;
      if (first)
      {
        // The first tile of a dropped line shows the far part of the tile.
        const double part = (drop * r - std::floor(drop * r)) * tileSize;
        if (std::fabs(part) >= 0.00001)
        {
          f = part;
          offset = tileSize - part;
        }
        first = false;
      }
      if (pos + f > posEnd)
        f = posEnd - pos;
      if (f < REPEAT_MIN)
        break;
      const double w = horizontal ? f : e, h = horizontal ? e : f;
      const double x = horizontal ? pos : line, y = horizontal ? line : pos;
      if (line == lineStart && pos == posStart)
      {
        if (std::fabs(w - s->m_dWidth) > 1e-12 || std::fabs(h - s->m_dHeight) > 1e-12)
        {
          // The source itself is cut to the first tile; one too small stays.
          const CPlacedImage saved = *s;
          s->m_dWidth = w;
          s->m_dHeight = h;
          SetRepeatPart(s, 0, 0, w, h);
          if (s->m_dWidth < REPEAT_MIN || s->m_dHeight < REPEAT_MIN)
          {
            CopyPrintedPart(saved, s);
            m_pHost->UpdatePositionBar();
            m_pHost->InvalidateLayout();
            return FALSE;
          }
          s->m_nViewWidth = CanvasLength(s->m_dWidth, m_nCanvasDpi);
          s->m_nViewHeight = CanvasLength(s->m_dHeight, m_nCanvasDpi);
        }
        if (width - s->m_dBaseWidth >= REPEAT_MIN || height - s->m_dBaseHeight >= REPEAT_MIN)
          s->m_nGroup = ++m_nLastGroup;
        s->m_bRepeatCopy = TRUE;
        f = horizontal ? s->m_dWidth : s->m_dHeight;
      }
      else
      {
        CPlacedImage* copy = ClonePlacedImage(s, nullptr);
        copy->m_pTileHead = nullptr;
        copy->m_nGroup = s->m_nGroup;
        copy->m_pGroupStack.clear();
        copy->m_bPrintMarks = FALSE;
        copy->m_nBarPatchWidth = copy->m_nBarPatchHeight = copy->m_nBarFontSize = 0;
        copy->m_nBarPatchGap = copy->m_nBarTextGap = 0;
        copy->m_bIsColorBar = copy->m_bIsTextMark = FALSE;
        copy->m_bRepeatCopy = TRUE;
        copy->m_dX = x;
        copy->m_dY = y;
        copy->m_dWidth = w;
        copy->m_dHeight = h;
        SetRepeatPart(copy, horizontal ? offset : 0, horizontal ? 0 : offset, w, h);
        if (copy->m_dWidth < REPEAT_MIN || copy->m_dHeight < REPEAT_MIN)
        {
          delete copy;
          break;
        }
        UpdateViewRect(copy);
        PushImage(copy);
        f = horizontal ? copy->m_dWidth : copy->m_dHeight;
      }
      pos += f;
    }
    line += e;
  }
  PlaceRepeatMarks(s);
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
  return TRUE;
}

void CJobLayout::PlaceRepeatMarks(CPlacedImage* s)
{
  if (s->m_nGroup <= 0)
  {
    PlaceTextMarkRecords(s, {s->m_dX, s->m_dX + s->m_dWidth, s->m_dY, s->m_dY + s->m_dHeight});
    return;
  }
  // The marks go above and below the whole repeat and move with it to a
  // free place when it needs one.
  m_pSelImage = nullptr;
  m_pSelGroup = s;
  JOBBOUNDS b;
  GetBlockBounds(s, &b, FALSE);
  PlaceTextMarkRecords(s, b);
  const auto marks = AttachBlockMarks(s);
  PlaceSelGroupFree();
  DetachBlockMarks(marks);
}

void CJobLayout::PlaceTextMarkRecords(CPlacedImage* p, const JOBBOUNDS& box)
{
  if (CPlacedImage* head = p->m_pHeadTextMark)
  {
    head->m_dX = box.left;
    head->m_dY = box.top - m_dMarkDistance - head->m_dHeight;
    if (head->m_dY < 0.00001)
      head->m_dY = 0;
    UpdateViewRect(head);
  }
  if (CPlacedImage* foot = p->m_pFootTextMark)
  {
    foot->m_dX = box.left;
    foot->m_dY = box.bottom + m_dMarkDistance;
    if (foot->m_dY + foot->m_dHeight > GetCanvasLength())
      GrowCanvasTo(foot->m_dY + foot->m_dHeight);
    UpdateViewRect(foot);
  }
}

BOOL CJobLayout::CanRepeat() const
{
  if (const CPlacedImage* p = m_pSelImage)
    return !p->m_pTileHead && !p->HasColorBar();
  return IsRepeatTileWhole();
}

BOOL CJobLayout::IsRepeatTileWhole() const
{
  const CPlacedImage* g = m_pSelGroup;
  if (!g || g->m_nGroup <= 0 || !g->m_bRepeatCopy || !g->m_pGroupStack.empty())
    return FALSE;
  // The tile furthest left, the top one among equals: the source tile.
  const CPlacedImage* taken = g;
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == g->m_nGroup && !v->IsMark() &&
        (v->m_dX < taken->m_dX || (v->m_dX == taken->m_dX && v->m_dY < taken->m_dY)))
      taken = v;
  return taken->m_dBaseWidth - taken->m_dWidth < 1e-10 && taken->m_dBaseHeight - taken->m_dHeight < 1e-10;
}

CPlacedImage* CJobLayout::FindRepeatSource(double* width, double* height) const
{
  CPlacedImage* g = m_pSelGroup;
  if (!g || g->m_nGroup <= 0)
    return nullptr;
  JOBBOUNDS b;
  GetBlockBounds(g, &b, FALSE);
  CPlacedImage* n = nullptr;
  for (CPlacedImage* v = m_pImages; v && !n; v = v->m_pNext)
    if (v->m_nGroup == g->m_nGroup && !v->IsMark() && v->m_dX == b.left && v->m_dY == b.top)
      n = v;
  const auto hundredths = [](double v) { return std::floor(v * 100 + 0.5) / 100; };
  *width = hundredths(b.right - b.left);
  *height = hundredths(b.bottom - b.top);
  return n;
}

BOOL CJobLayout::RepeatSelGroup(double width, double height, double drop, BOOL horizontal)
{
  double groupWidth = 0, groupHeight = 0;
  CPlacedImage* const n = IsRepeatTileWhole() ? FindRepeatSource(&groupWidth, &groupHeight) : nullptr;
  if (!n)
    return TRUE;
  if (!IsRepeatSize(width, height))
    return FALSE;
  m_pHost->RecordBefore(JOB_UNDO_GROUP_REPEAT);
  m_bModified = TRUE;
  // The old copies go; the group's number is closed as an Ungroup closes it,
  // so the new repeat takes the highest number again.
  m_pSelImage = nullptr;
  m_pSelGroup = n;
  UngroupSelGroup();
  const std::vector<CPlacedImage*> blocks = m_aSelBlocks;
  m_aSelBlocks.clear();
  for (CPlacedImage* b : blocks)
    if (b != n)
    {
      m_pSelImage = b;
      RemoveSelectedImage();
    }
  n->m_nGroup = 0;
  m_pSelGroup = nullptr;
  m_pSelImage = n;
  const BOOL laid = RepeatImage(width, height, std::isfinite(drop) ? drop : 0, horizontal);
  m_pHost->RecordAfter();
  return laid;
}

JOBREPEATDROP CJobLayout::FindRepeatDrop(const CPlacedImage* n) const
{
  JOBREPEATDROP found;
  double b = 0;
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
  {
    if (v == n || n->m_nGroup <= 0 || v->m_nGroup != n->m_nGroup)
      continue;
    if (v->m_dX == n->m_dX && v->m_dY == n->m_dY + n->m_dHeight && v->m_dWidth != n->m_dWidth)
    {
      found.bHorizontal = TRUE;
      b = n->m_dWidth / v->m_dWidth;
      break;
    }
    if (v->m_dY == n->m_dY && v->m_dX == n->m_dX + n->m_dWidth && v->m_dHeight != n->m_dHeight)
    {
      found.bHorizontal = FALSE;
      b = n->m_dHeight / v->m_dHeight;
      break;
    }
  }
  if (!(b > 0))
    return found;
  // The smallest k that makes b x k whole; a denominator of 1000 or more
  // (or none found below it) stands for no drop.
  for (int k = 1; k < 1000 && b * k < 999.5; ++k)
  {
    const double whole = std::floor(b * k + 0.5);
    if (std::fabs(b * k - whole) <= 0.005)
    {
      found.nNumerator = k;
      found.nDenominator = static_cast<int>(whole);
      return found;
    }
  }
  return found;
}
