// CJobLayout: set-up, record initialisation and the record queries the
// layout commands share.
#include "jobs/JobLayout.h"

#include "imaging/PaintContext.h"
#include "jobs/JobLimits.h"
#include "platform/core/StringIds.h"

#include <algorithm>

// Starts from a default-constructed JOBSETTINGS with the declared canvas defaults: 14 dpi, and a
// length of 0 that SetCanvas replaces.
CJobLayout::CJobLayout() : CJobLayout(JOBSETTINGS()) {}

CJobLayout::CJobLayout(const JOBSETTINGS& settings, int canvasDpi, int canvasHeight)
{
  ApplySettings(settings);
  // Must follow ApplySettings: with a canvasHeight of 0 the length comes from the media width just
  // stored. The default 164 cm gives 328 cm, about 1808 pixels at 14 dpi.
  SetCanvas(canvasDpi, canvasHeight);
  m_loader = &LoadJobImage;
}

// Each list frees its own records. The selection members only point into these lists, so they are
// not freed separately.
CJobLayout::~CJobLayout()
{
  FreePlacedImageList(m_pImages);
  FreePlacedImageList(m_pTemplateImages);
  FreePlacedImageList(m_pRemovedTiles);
}

// Leaves the canvas length alone: after a change of media width, a length derived from it follows
// only when SetCanvas is called again.
void CJobLayout::ApplySettings(const JOBSETTINGS& s)
{
  // The profile is typed by hand as well: values are kept to what a job
  // file carries (jobs/JobLimits.h), so that every job saved reads back. A
  // media width that is no width is the default one, as for the canvas.
  m_dMediaWidth = s.dMediaWidth > 0 ? JobClampLength(s.dMediaWidth, JOB_MIN_LENGTH, JOB_MAX_MARGIN) : 164;
  m_dLeftMargin = JobClampLength(s.dLeftMargin, 0, JOB_MAX_MARGIN);
  m_dRightMargin = JobClampLength(s.dRightMargin, 0, JOB_MAX_MARGIN);
  m_dAutoTileOverlap = JobClampLength(s.dAutoTileOverlap, 0, JOB_MAX_MARGIN);
  // The working and the print copy start out equal; CurrentSettings reads back the working one.
  m_nTestBarColor = m_nPrintTestBarColor = std::clamp(s.nTestBarColor, 0, JOB_MAX_TEST_BAR_COLOR);
  m_dTestBarWidth = m_dPrintTestBarWidth = JobClampLength(s.dTestBarWidth, 0, JOB_MAX_TEST_BAR_MM);
  m_dTestBarDis = m_dPrintTestBarDis = JobClampLength(s.dTestBarDis, 0, JOB_MAX_TEST_BAR_MM);
  // An unknown position falls back to 0 instead of the nearest valid one: 7 gives 0, not 3.
  m_nTestBarPos = m_nPrintTestBarPos = s.nTestBarPos >= 0 && s.nTestBarPos <= 3 ? s.nTestBarPos : 0;
  m_bMirror = s.bMirror;
  // Unlike the media margins above, image margins may be negative, so both ends of the range are
  // limited.
  m_dImageMarginLeft = JobClampLength(s.dImageMarginLeft, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  m_dImageMarginRight = JobClampLength(s.dImageMarginRight, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  m_dImageMarginTop = JobClampLength(s.dImageMarginTop, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  m_dImageMarginBottom = JobClampLength(s.dImageMarginBottom, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  m_bPrintMarksDefault = s.bPrintMarksDefault;
  // Goes through SetMarkTexts so that the changing-code bits are stored together with the texts.
  SetMarkTexts(s.strHeadText, s.strFootText);
  m_dMarkDistance = s.dMarkDistance;
  m_dMarkFontSize = s.dMarkFontSize;
  m_dMarkLineGap = s.dMarkLineGap;
}

// Counterpart of ApplySettings: a setting added there has to be copied here too, or it is lost
// when the settings are read back. The values are those after clamping, not the ones first passed
// in.
JOBSETTINGS CJobLayout::CurrentSettings() const
{
  JOBSETTINGS s;
  s.dMediaWidth = m_dMediaWidth;
  s.dLeftMargin = m_dLeftMargin;
  s.dRightMargin = m_dRightMargin;
  s.dAutoTileOverlap = m_dAutoTileOverlap;
  s.nTestBarColor = m_nTestBarColor;
  s.dTestBarWidth = m_dTestBarWidth;
  s.dTestBarDis = m_dTestBarDis;
  s.nTestBarPos = m_nTestBarPos;
  s.bMirror = m_bMirror;
  s.dImageMarginLeft = m_dImageMarginLeft;
  s.dImageMarginRight = m_dImageMarginRight;
  s.dImageMarginTop = m_dImageMarginTop;
  s.dImageMarginBottom = m_dImageMarginBottom;
  s.bPrintMarksDefault = m_bPrintMarksDefault;
  s.strHeadText = m_szHeadText;
  s.strFootText = m_szFootText;
  s.dMarkDistance = m_dMarkDistance;
  s.dMarkFontSize = m_dMarkFontSize;
  s.dMarkLineGap = m_dMarkLineGap;
  return s;
}

// Canvas rectangles of existing records are not recomputed here; they need UpdateViewRect after a
// change of resolution.
void CJobLayout::SetCanvas(int canvasDpi, int canvasHeight)
{
  // At least 1, because GetCanvasLength divides by the resolution.
  m_nCanvasDpi = std::max(1, canvasDpi);
  m_nCanvasHeight = canvasHeight > 0 ? canvasHeight : CanvasLength(2 * m_dMediaWidth, m_nCanvasDpi);
}

void CJobLayout::SetImageLoader(JobImageLoader loader)
{
  // An empty function selects the default loader, since calling an empty std::function throws.
  m_loader = loader ? std::move(loader) : JobImageLoader(&LoadJobImage);
}

// The centimetre values are the source and the canvas rectangle is derived from them, so this has
// to run after a change of position or size.
void CJobLayout::UpdateViewRect(CPlacedImage* p) const
{
  p->m_nViewX = CanvasPosition(p->m_dX, m_nCanvasDpi);
  p->m_nViewY = CanvasPosition(p->m_dY, m_nCanvasDpi);
  p->m_nViewWidth = CanvasLength(p->m_dWidth, m_nCanvasDpi);
  p->m_nViewHeight = CanvasLength(p->m_dHeight, m_nCanvasDpi);
}

// Needs m_dWidth and m_dHeight set beforehand: the view size is computed from them. The file name,
// display image, tile head and list link are not touched, and the record is not added to a list.
void CJobLayout::InitPlacedImage(CPlacedImage* p)
{
  p->m_pRotatedImage.reset();
  p->m_bMirror = FALSE;
  p->m_bRepeatCopy = FALSE;
  p->m_pHeadTextMark = p->m_pFootTextMark = nullptr;
  p->m_bPrintMarks = m_bPrintMarksDefault;
  p->m_bIsTextMark = FALSE;
  p->m_nCropLeft = p->m_nCropTop = p->m_nCropRight = p->m_nCropBottom = 0;
  p->m_dCropWidth = p->m_dCropHeight = 0;
  p->m_pColorBarMark = nullptr;
  p->m_nBarPatchWidth = p->m_nBarPatchHeight = p->m_nBarFontSize = p->m_nBarPatchGap = p->m_nBarTextGap = 0;
  p->m_nBarPosition = 0;
  p->m_dBarDistance = 0;
  p->m_dTileOverlapX = p->m_dTileOverlapY = 0;
  p->m_dImportWidth = p->m_dImportHeight = 0;
  p->m_bIsColorBar = FALSE;
  p->m_pCombineImages.clear();
  p->m_nColorMode = 0;
  p->m_pColorList.clear();
  p->m_pChannels = {};
  p->m_nGroup = 0;
  p->m_pGroupStack.clear();
  p->m_nImageAngle = 0;
  p->m_nAngle = 0;
  p->m_nImageLeft = p->m_nImageTop = 0;
  p->m_nPage = -1;
  p->m_nSrcTop = 0;
  p->m_nImportPixelWidth = p->m_nImportPixelHeight = 0;
  p->m_bTextMarksToMake = p->m_bColorBarToMake = FALSE;
  p->m_nViewWidth = CanvasLength(p->m_dWidth, m_nCanvasDpi);
  p->m_nViewHeight = CanvasLength(p->m_dHeight, m_nCanvasDpi);
  // Set before the search for a place, because the margins belong to the room a record keeps on
  // the media.
  p->m_dMarginLeft = m_dImageMarginLeft;
  p->m_dMarginRight = m_dImageMarginRight;
  p->m_dMarginTop = m_dImageMarginTop;
  p->m_dMarginBottom = m_dImageMarginBottom;
  // Writes the position straight into the record, so the view position can only be computed
  // afterwards.
  FindFreePlace(&p->m_dX, &p->m_dY, p, nullptr);
  p->m_nViewX = CanvasPosition(p->m_dX, m_nCanvasDpi);
  p->m_nViewY = CanvasPosition(p->m_dY, m_nCanvasDpi);
}

// First means nearest the head, where new records go. With records of files a, b, a in list order,
// the first a gives TRUE and the last FALSE. A record without a name, or whose name no listed
// record has, counts as first.
BOOL CJobLayout::IsFirstRecordOfFile(const CPlacedImage* p) const
{
  if (!p->m_pszFileName)
    return TRUE;
  // Compares the text of the names, not the pointers, so separately stored equal names match; case
  // matters.
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_pszFileName && *v->m_pszFileName == *p->m_pszFileName)
      return v == p;
  return TRUE;
}

void CJobLayout::MakeDisplayImage(SharedImage& image) const
{
  if (!image)
    return;
  // The 24-bit case puts a new image into the caller's handle, while the 8-bit case changes the
  // pixels' owner in place, visible to every holder of that image. Other depths only get the
  // palette.
  if (image->m_nBits == 24)
  {
    std::unique_ptr<CTiledImage> grey = g_paintContext.ConvertRgbToGray(image.get());
    // Thrown before the handle is replaced, so the caller still has its colour image.
    if (!grey)
      throw IDS_USER_BREAK;
    image = SharedImage(std::move(grey));
  }
  else if (image->m_nBits == 8)
    g_paintContext.ConvertIndexedToGray(image.get());
  SetLightGrayPalette(image.get());
}

// Starts from p's own box, so the result covers p even when p is not a repeat copy itself; only
// repeat copies widen it.
JOBBOUNDS CJobLayout::GetGroupExtent(const CPlacedImage* p) const
{
  JOBBOUNDS b{p->m_dX, p->m_dX + p->m_dWidth, p->m_dY, p->m_dY + p->m_dHeight};
  if (p->m_nGroup <= 0)
    return b;
  // The last stack entry, or the current number when the stack is empty. Two records numbered 3
  // whose stacks end in 1 and 2 therefore do not count as one repeat.
  auto outermost = [](const CPlacedImage* r) { return r->m_pGroupStack.empty() ? r->m_nGroup : r->m_pGroupStack.back(); };
  const int outer = outermost(p);
  for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
  {
    if (v->m_nGroup != p->m_nGroup || !v->m_bRepeatCopy || outermost(v) != outer)
      continue;
    b.left = std::min(b.left, v->m_dX);
    b.right = std::max(b.right, v->m_dX + v->m_dWidth);
    b.top = std::min(b.top, v->m_dY);
    b.bottom = std::max(b.bottom, v->m_dY + v->m_dHeight);
  }
  return b;
}

// With withMargins both the bounds and the choice of the leftmost member use the margin boxes, so
// a wide left margin can decide which record is returned.
CPlacedImage* CJobLayout::GetBlockBounds(CPlacedImage* p, JOBBOUNDS* bounds, BOOL withMargins) const
{
  auto box = [withMargins](const CPlacedImage* r) {
    if (withMargins)
      return MarginBounds(r);
    return JOBBOUNDS{r->m_dX, r->m_dX + r->m_dWidth, r->m_dY, r->m_dY + r->m_dHeight};
  };
  *bounds = box(p);
  if (p->m_nGroup <= 0)
    return p;
  CPlacedImage* leftmost = nullptr;
  bool first = true;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
  {
    if (v->m_nGroup != p->m_nGroup)
      continue;
    JOBBOUNDS b = box(v);
    // The first member found replaces p's box instead of extending it: a p outside the image list
    // adds nothing once a listed member of its group is found.
    if (first)
    {
      *bounds = b;
      leftmost = v;
      first = false;
      continue;
    }
    // Tested before bounds->left is lowered, otherwise it could never be true. On a tie the
    // earlier record stays: left edges 5, 2, 2 return the second.
    if (b.left < bounds->left)
      leftmost = v;
    bounds->left = std::min(bounds->left, b.left);
    bounds->right = std::max(bounds->right, b.right);
    bounds->top = std::min(bounds->top, b.top);
    bounds->bottom = std::max(bounds->bottom, b.bottom);
  }
  // No listed record has the number: p itself, with the box set at the start.
  return leftmost ? leftmost : p;
}

// The copy is in no list yet; the caller owns it until it is linked in.
CPlacedImage* CJobLayout::ClonePlacedImage(const CPlacedImage* p, CPlacedImage* tileHead) const
{
  auto* copy = new CPlacedImage(*p);
  copy->m_pNext = nullptr;
  // Mark records belong to one image; copied links would make two images claim the same marks.
  copy->m_pHeadTextMark = copy->m_pFootTextMark = copy->m_pColorBarMark = nullptr;
  copy->m_bTextMarksToMake = copy->m_bColorBarToMake = FALSE;
  // A given head wins. Without one, the copy of a tile heads a new set instead of joining p's, and
  // the copy of an untiled record stays untiled.
  copy->m_pTileHead = tileHead ? tileHead : p->m_pTileHead ? copy : nullptr;
  return copy;
}

// The list takes ownership. p must not be linked anywhere, since its old m_pNext is overwritten
// and the records behind it would be cut off. The selection does not change.
void CJobLayout::PushImage(CPlacedImage* p)
{
  p->m_pNext = m_pImages;
  m_pImages = p;
}

// Lowest by top edge, not bottom: an image at 20 cm, 5 cm high, beats one at 10 cm, 50 cm high. On
// a tie the one nearer the head wins; null when only marks or nothing is left.
CPlacedImage* CJobLayout::FindLowestImage() const
{
  CPlacedImage* lowest = nullptr;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (!v->IsMark() && (!lowest || v->m_dY > lowest->m_dY))
      lowest = v;
  return lowest;
}

bool CJobLayout::UnlinkImage(CPlacedImage* p)
{
  // Walks the links rather than the records, so removing the head needs no case of its own.
  for (CPlacedImage** link = &m_pImages; *link; link = &(*link)->m_pNext)
    if (*link == p)
    {
      *link = p->m_pNext;
      // Cleared only after the link before p has taken over its successor. The caller now owns p,
      // and selection pointers to it remain as they were.
      p->m_pNext = nullptr;
      return true;
    }
  return false;
}
