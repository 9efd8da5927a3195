// The whole-image frame of a record: offsets of its frame and printed part,
// and the printed part set from a box of that frame.
#include "jobs/JobCrop.h"

#include "jobs/JobLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A record's whole-image frame: pixel box and size in cm.
struct Frame
{
  int left, top, right, bottom;
  double width, height;
};

Frame CropFrame(const CPlacedImage* p)
{
  return {p->m_nCropLeft, p->m_nCropTop, p->m_nCropRight, p->m_nCropBottom, p->m_dCropWidth, p->m_dCropHeight};
}

Frame WholeFrame(const CPlacedImage* p)
{
  if (p->IsCropped())
    return CropFrame(p);
  return {p->m_nImageLeft, p->m_nImageTop, p->m_nImageRight, p->m_nImageBottom, p->m_dBaseWidth, p->m_dBaseHeight};
}

double Ratio(double part, int span)
{
  return span != 0 ? part / span : 0;
}

// Where the pixel box left..right by top..bottom starts inside the frame, in
// the frame's cm, as the record shows it turned and mirrored.
void BoxOffset(const CPlacedImage* p, const Frame& f, int left, int right, int top, int bottom, double* x, double* y)
{
  // A mirrored record shows its frame reflected about the frame's own middle
  // (a frame cut out of a larger image does not start at pixel 0).
  const int a = p->m_bMirror ? f.left + f.right - right : left;
  const int b = p->m_bMirror ? f.left + f.right - left : right;
  const int across = f.right - f.left;
  const int along = f.bottom - f.top;
  switch (p->m_nImageAngle)
  {
  case 90:
    *x = f.width * Ratio(f.bottom - bottom, along);
    *y = f.height * Ratio(a - f.left, across);
    break;
  case 180:
    *x = f.width * Ratio(f.right - b, across);
    *y = f.height * Ratio(f.bottom - bottom, along);
    break;
  case 270:
    *x = f.width * Ratio(top - f.top, along);
    *y = f.height * Ratio(f.right - b, across);
    break;
  default:
    *x = f.width * Ratio(a - f.left, across);
    *y = f.height * Ratio(top - f.top, along);
    break;
  }
}

int Round(double v)
{
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace

void GetCropOffset(const CPlacedImage* p, double* x, double* y)
{
  *x = *y = 0;
  if (p->IsCropped())
    BoxOffset(p, CropFrame(p), p->m_nImageLeft, p->m_nImageRight, p->m_nImageTop, p->m_nImageBottom, x, y);
}

void GetPrintedPartOffset(const CPlacedImage* p, double* x, double* y)
{
  BoxOffset(p, WholeFrame(p), p->m_nSrcLeft, p->m_nSrcRight, p->m_nSrcTop, p->m_nSrcBottom, x, y);
}

void SetPrintedPart(CPlacedImage* p, double x1, double x2, double y1, double y2)
{
  const Frame f = WholeFrame(p);
  if (!(f.width > 0) || !(f.height > 0))
    return;
  const int pw = f.right - f.left + 1;
  const int ph = f.bottom - f.top + 1;
  const double cx1 = pw * x1 / f.width, cx2 = pw * x2 / f.width; // columns of x (rows at 90, 270: ph)
  int left = 0, right = 0, top = 0, bottom = 0;
  bool turned = false;
  // The frame need not start at pixel 0: every range is counted from its
  // first pixel.
  switch (p->m_nImageAngle)
  {
  case 90:
    turned = true;
    left = f.left + Round(pw * y1 / f.height);
    right = f.left + Round(pw * y2 / f.height) - 1;
    top = f.bottom - Round(ph * x2 / f.width) + 1;
    bottom = f.bottom - Round(ph * x1 / f.width);
    break;
  case 180:
    left = f.right - Round(cx2) + 1;
    right = f.right - Round(cx1);
    top = f.bottom - Round(ph * y2 / f.height) + 1;
    bottom = f.bottom - Round(ph * y1 / f.height);
    break;
  case 270:
    turned = true;
    left = f.right - Round(pw * y2 / f.height) + 1;
    right = f.right - Round(pw * y1 / f.height);
    top = f.top + Round(ph * x1 / f.width);
    bottom = f.top + Round(ph * x2 / f.width) - 1;
    break;
  default:
    left = f.left + Round(cx1);
    right = f.left + Round(cx2) - 1;
    top = f.top + Round(ph * y1 / f.height);
    bottom = f.top + Round(ph * y2 / f.height) - 1;
    break;
  }
  // Width and height counted along the axis that carries them; a part of a
  // single pixel has its size, one of no pixel (end before start) none.
  const auto size = [](int start, int end, double cm, int pixels) {
    return start <= end ? (end - start + 1) * cm / pixels : 0.0;
  };
  p->m_dWidth = turned ? size(top, bottom, f.width, ph) : size(left, right, f.width, pw);
  p->m_dHeight = turned ? size(left, right, f.height, pw) : size(top, bottom, f.height, ph);
  if (p->m_bMirror)
  {
    const int mirroredLeft = f.left + f.right - right;
    right = f.left + f.right - left;
    left = mirroredLeft;
  }
  p->m_nSrcLeft = left;
  p->m_nSrcRight = right;
  p->m_nSrcTop = top;
  p->m_nSrcBottom = bottom;
}

void CopyPrintedPart(const CPlacedImage& source, CPlacedImage* target)
{
  target->m_nSrcLeft = source.m_nSrcLeft;
  target->m_nSrcTop = source.m_nSrcTop;
  target->m_nSrcRight = source.m_nSrcRight;
  target->m_nSrcBottom = source.m_nSrcBottom;
  target->m_dWidth = source.m_dWidth;
  target->m_dHeight = source.m_dHeight;
}

// --- The Crop command ------------------------------------------------------------------

namespace {

bool FiniteBox(const JOBCROPBOX& b)
{
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height) &&
         b.width > 0 && b.height > 0;
}

// Pixels the record prints across and along, as it is shown.
void PrintedPixels(const CPlacedImage* p, int* across, int* along)
{
  const int columns = p->m_nSrcRight - p->m_nSrcLeft + 1;
  const int rows = p->m_nSrcBottom - p->m_nSrcTop + 1;
  const bool turned = p->m_nImageAngle == 90 || p->m_nImageAngle == 270;
  *across = turned ? rows : columns;
  *along = turned ? columns : rows;
}

} // namespace

BOOL CJobLayout::CanCrop() const
{
  if (m_pSelImage)
    return TRUE;
  return m_pSelGroup && m_pSelGroup->m_nGroup > 0 && m_pSelGroup->m_bRepeatCopy && m_pSelGroup->m_pGroupStack.empty();
}

BOOL CJobLayout::GetCropFrame(double* width, double* height, JOBCROPBOX* start) const
{
  *start = JOBCROPBOX();
  if (!CanCrop())
    return FALSE;
  if (const CPlacedImage* p = m_pSelImage)
  {
    const Frame f = WholeFrame(p);
    *width = f.width;
    *height = f.height;
    if (p->IsCropped())
    {
      GetCropOffset(p, &start->x, &start->y);
      start->width = p->m_dBaseWidth;
      start->height = p->m_dBaseHeight;
    }
    return TRUE;
  }
  JOBBOUNDS b;
  GetBlockBounds(m_pSelGroup, &b, FALSE);
  *width = b.right - b.left;
  *height = b.bottom - b.top;
  return TRUE;
}

BOOL CJobLayout::OnCrop(const JOBCROPBOX& box)
{
  if (m_pSelImage)
    return CropSelImage(box);
  return CanCrop() ? CropSelGroup(box) : FALSE;
}

BOOL CJobLayout::CropSelImage(const JOBCROPBOX& box)
{
  CPlacedImage* const s = m_pSelImage;
  if (!s || !FiniteBox(box))
    return FALSE;
  const Frame f = WholeFrame(s);
  if (!(f.width > 0) || !(f.height > 0))
    return FALSE;
  const double x = std::max(0.0, box.x), y = std::max(0.0, box.y);
  const double right = std::min(box.x + box.width, f.width), bottom = std::min(box.y + box.height, f.height);
  if (!(right > x) || !(bottom > y))
    return FALSE;

  // The cropped record is made aside first: a box that leaves no pixel is
  // refused before anything of the job changes.
  std::unique_ptr<CPlacedImage> n(ClonePlacedImage(s, nullptr));
  n->m_pTileHead = nullptr;
  n->m_pRotatedImage.reset();
  n->m_nGroup = 0;
  n->m_pGroupStack.clear();
  n->m_nAngle = n->m_nImageAngle; // the cut always shows its display image as it stands
  n->m_nImageLeft = n->m_nCropLeft = f.left;
  n->m_nImageTop = n->m_nCropTop = f.top;
  n->m_nImageRight = n->m_nCropRight = f.right;
  n->m_nImageBottom = n->m_nCropBottom = f.bottom;
  n->m_dBaseWidth = n->m_dCropWidth = f.width;
  n->m_dBaseHeight = n->m_dCropHeight = f.height;
  SetPrintedPart(n.get(), x, right, y, bottom);
  int across = 0, along = 0;
  PrintedPixels(n.get(), &across, &along);
  if (across < 1 || along < 1)
    return FALSE;
  // Whole pixels of the frame; a size typed beyond the frame prints as typed.
  const bool turned = n->m_nImageAngle == 90 || n->m_nImageAngle == 270;
  const int frameAcross = turned ? f.bottom - f.top + 1 : f.right - f.left + 1;
  const int frameAlong = turned ? f.right - f.left + 1 : f.bottom - f.top + 1;
  n->m_dWidth = box.width > f.width ? box.width : f.width * across / frameAcross;
  n->m_dHeight = box.height > f.height ? box.height : f.height * along / frameAlong;
  // The cut becomes the record's frame.
  n->m_nImageLeft = n->m_nSrcLeft;
  n->m_nImageTop = n->m_nSrcTop;
  n->m_nImageRight = n->m_nSrcRight;
  n->m_nImageBottom = n->m_nSrcBottom;
  n->m_dBaseWidth = n->m_dWidth;
  n->m_dBaseHeight = n->m_dHeight;
  n->m_dCropWidth = std::max(n->m_dCropWidth, n->m_dWidth);
  n->m_dCropHeight = std::max(n->m_dCropHeight, n->m_dHeight);
  n->m_nViewWidth = CanvasLength(n->m_dWidth, m_nCanvasDpi);
  n->m_nViewHeight = CanvasLength(n->m_dHeight, m_nCanvasDpi);

  DissolveTileSetGroups();
  m_pHost->RecordBefore(JOB_UNDO_CROP);
  m_bModified = TRUE;
  DeleteImageOrTileSet(s->m_pTileHead);
  CPlacedImage* const cut = n.release();
  FindFreePlace(&cut->m_dX, &cut->m_dY, cut, nullptr);
  cut->m_nViewX = CanvasPosition(cut->m_dX, m_nCanvasDpi);
  cut->m_nViewY = CanvasPosition(cut->m_dY, m_nCanvasDpi);
  PushImage(cut);
  m_pSelImage = cut;
  m_pSelGroup = nullptr;
  if (GetPrintableWidth() < cut->m_dWidth)
    FitToPrintableWidth(cut);
  else
  {
    if (cut->m_bPrintMarks)
      m_pHost->MakePrintMarks(cut);
    if (cut->m_nBarPatchWidth != 0)
      cut->m_bColorBarToMake = TRUE;
  }
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
  return TRUE;
}

BOOL CJobLayout::CropSelGroup(const JOBCROPBOX& box)
{
  CPlacedImage* const selected = m_pSelGroup;
  if (!selected || selected->m_nGroup <= 0 || !FiniteBox(box))
    return FALSE;
  const int group = selected->m_nGroup;
  JOBBOUNDS b;
  GetBlockBounds(selected, &b, FALSE);
  const double gx = b.left, gy = b.top;

  // Each member is cut aside first. A member the box does not cover by a
  // positive area (one that only touches it, or whose cut leaves no pixel)
  // goes: a member of no width would stand in the group as an empty record.
  struct Cut
  {
    CPlacedImage* record;
    bool keep;
    CPlacedImage part; // the printed part it keeps
    double x, y;
  };
  std::vector<Cut> cuts;
  bool any = false;
  for (CPlacedImage* r = m_pImages; r; r = r->m_pNext)
  {
    if (r->m_nGroup != group || r->IsMark())
      continue;
    Cut c{r, false, CPlacedImage(), 0, 0};
    CopyPrintedPart(*r, &c.part);
    const double dx = r->m_dX - gx, dy = r->m_dY - gy;
    const double nl = std::max(box.x, dx), nt = std::max(box.y, dy);
    const double nw = std::min(dx + r->m_dWidth, box.x + box.width) - nl;
    const double nh = std::min(dy + r->m_dHeight, box.y + box.height) - nt;
    if (nw > 1e-10 && nh > 1e-10)
    {
      c.keep = true;
      if (r->m_dWidth - nw >= 1e-10 || r->m_dHeight - nh >= 1e-10)
      {
        c.part = *r;
        double ox = 0, oy = 0;
        GetPrintedPartOffset(r, &ox, &oy);
        SetPrintedPart(&c.part, ox + nl - dx, ox + nl - dx + nw, oy + nt - dy, oy + nt - dy + nh);
        c.keep = c.part.m_dWidth > 0 && c.part.m_dHeight > 0;
      }
      c.x = gx + nl - box.x;
      c.y = gy + nt - box.y;
    }
    any = any || c.keep;
    cuts.push_back(c);
  }
  if (!any)
    return FALSE;

  m_pHost->RecordBefore(JOB_UNDO_GROUP_CROP);
  m_bModified = TRUE;
  CPlacedImage* newSelected = nullptr;
  for (const Cut& c : cuts)
    if (c.keep)
    {
      CPlacedImage* r = c.record;
      CopyPrintedPart(c.part, r);
      r->m_dX = c.x;
      r->m_dY = c.y;
      UpdateViewRect(r);
      newSelected = r;
    }
  m_pSelGroup = newSelected;
  // The first selected member, when it stays and carries the print marks,
  // is selected again (read before any member is freed).
  const bool reselect = selected->m_bPrintMarks &&
                        std::any_of(cuts.begin(), cuts.end(), [selected](const Cut& c) {
                          return c.record == selected && c.keep;
                        });
  // The text marks of the first member that goes with some stay with the
  // group, on its selected record.
  CPlacedImage *head = nullptr, *foot = nullptr;
  bool keptMarks = false;
  for (const Cut& c : cuts)
    if (!c.keep)
    {
      CPlacedImage* r = c.record;
      if (!keptMarks && (r->m_pHeadTextMark || r->m_pFootTextMark))
      {
        keptMarks = true;
        head = std::exchange(r->m_pHeadTextMark, nullptr);
        foot = std::exchange(r->m_pFootTextMark, nullptr);
      }
      m_pSelImage = r;
      RemoveSelectedImage();
    }
  m_pSelImage = nullptr;
  if (keptMarks && !newSelected->m_pHeadTextMark && !newSelected->m_pFootTextMark)
  {
    newSelected->m_pHeadTextMark = head;
    newSelected->m_pFootTextMark = foot;
    newSelected->m_bPrintMarks = TRUE;
  }
  else if (keptMarks)
  {
    // The selected member has marks of its own: the kept ones are not needed.
    for (CPlacedImage* mark : {head, foot})
      if (mark && UnlinkImage(mark))
        delete mark;
  }
  else if (reselect)
    m_pSelGroup = selected;
  JOBBOUNDS cut;
  GetBlockBounds(m_pSelGroup, &cut, FALSE);
  PlaceTextMarkRecords(m_pSelGroup, cut);
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
  return TRUE;
}
