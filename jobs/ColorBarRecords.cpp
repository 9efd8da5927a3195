/*
 * Applies colour lists and colour-sample settings to placed images and keeps each image's colour
 * bar record beside it. ApplyColorCombine and ApplyPrintColorSample open an undo step, store the
 * settings in whole millimetres and have MakeColorBar or RefreshColorBar build the bar's picture
 * and file; PlaceColorBar then finds its place, shifting the image where needed. A ".zus" image
 * gets its bar from the ink table of its file, others from their colour list. The bar is a record
 * in the image list, tied to its image by m_pColorBarMark. Tiles with the same m_pTileHead receive
 * the same list and settings.
 */
#include "fileio/ImageFile.h"
#include "jobs/ColorBar.h"
#include "jobs/InkLabelBar.h"
#include "jobs/JobLayout.h"
#include "jobs/MarkText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// Closes the undo step opened before it whatever leaves the scope, so that a
// failing file write does not leave the step open over a half-done change.
struct CloseUndoStep
{
  CJobLayoutHost* host;
  ~CloseUndoStep() { host->RecordAfter(); }
};

// Wraps the text in an exception_ptr without throwing, so control comes back and the caller has to
// return by itself where it must stop.
void ReportBarFailure(CJobLayoutHost* host, const char* message)
{
  host->ReportFailure(std::make_exception_ptr(std::runtime_error(message)));
}

// Centimetres to whole millimetres: 0.6 becomes 6, while a patch width under 0.05 becomes 0, which
// MakeColorBar takes as no bar wanted.
int RoundTenths(double cm)
{
  return static_cast<int>(std::lround(cm * 10));
}

// The bar record's image fields from an image of dpi whose full size is
// width x height pixels.
void SetBarImage(CPlacedImage* b, const SharedImage& image, double dpi, int width, int height)
{
  b->m_pImage = image;
  b->m_pRotatedImage.reset();
  b->m_dResolution = dpi;
  b->m_nImageLeft = b->m_nSrcLeft = 0;
  b->m_nImageTop = b->m_nSrcTop = 0;
  // Right and bottom are inclusive, hence the - 1, while the size in centimetres counts every
  // pixel: 288 pixels at 144 dpi give 5.08 cm.
  b->m_nImageRight = b->m_nSrcRight = width - 1;
  b->m_nImageBottom = b->m_nSrcBottom = height - 1;
  b->m_dWidth = b->m_dBaseWidth = width * 2.54 / dpi;
  b->m_dHeight = b->m_dBaseHeight = height * 2.54 / dpi;
}

// Puts bar b on its side of image p as p stands, r being p's box with its
// text marks, kept on a roll of mediaWidth: for a job being opened, whose
// records stay where they were saved.
void PutBarBeside(const CPlacedImage* p, const JOBBOUNDS& r, double mediaWidth, CPlacedImage* b)
{
  const double d = p->m_dBarDistance;
  switch (p->m_nBarPosition)
  {
  case 0: b->m_dX = p->m_dX, b->m_dY = r.top - d - b->m_dHeight; break;
  case 1: b->m_dX = p->m_dX, b->m_dY = r.bottom + d; break;
  case 2: b->m_dX = p->m_dX - d - b->m_dWidth, b->m_dY = p->m_dY; break;
  default: b->m_dX = p->m_dX + p->m_dWidth + d, b->m_dY = p->m_dY + p->m_dHeight - b->m_dHeight; break;
  }
  // The left edge wins when the bar is wider than the roll. The image itself does not move here,
  // so a bar pushed back can overlap it.
  b->m_dX = std::max(0.0, std::min(b->m_dX, mediaWidth - b->m_dWidth));
  b->m_dY = std::max(0.0, b->m_dY);
}

} // namespace

BOOL CJobLayout::IsFileOfType(const CPlacedImage* p, const char* extension)
{
  if (!p || !p->m_pszFileName || !extension)
    return FALSE;
  const std::string& name = *p->m_pszFileName;
  const std::string ext = extension;
  if (name.size() < ext.size())
    return FALSE;
  return std::equal(ext.begin(), ext.end(), name.end() - static_cast<std::ptrdiff_t>(ext.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); })
           ? TRUE
           : FALSE;
}

const char* CJobLayout::ColorCombineRefusal(const CPlacedImage* p) const
{
  // An image that has a list or is in mode 2 is accepted without a look at its pixels; the checks
  // below concern images without a list.
  if (p->m_nColorMode == 2 || !p->m_pColorList.empty())
    return nullptr;
  if (!p->m_pImage || p->m_pImage->m_nBits != 8)
    return COLOR_COMBINE_NOT_8_BIT;
  return HasTooManyColors(p->m_pImage.get()) ? COLOR_COMBINE_TOO_MANY : nullptr;
}

void CJobLayout::SetDefaultChannels(CPlacedImage* p)
{
  // Slot 0 is the number of channels in use, slots 1 to 5 map each channel to itself.
  // ApplyColorList and UpdateColorBarList read slot 0 as the count of values to copy.
  p->m_pChannels = {};
  p->m_pChannels[0] = 5;
  for (BYTE c = 1; c <= 5; ++c)
    p->m_pChannels[c] = c;
}

void CJobLayout::CopyColorBarSettings(CPlacedImage* target, const CPlacedImage* source)
{
  target->m_nBarPatchWidth = source->m_nBarPatchWidth;
  target->m_nBarPatchHeight = source->m_nBarPatchHeight;
  target->m_nBarFontSize = source->m_nBarFontSize;
  target->m_nBarPatchGap = source->m_nBarPatchGap;
  target->m_nBarTextGap = source->m_nBarTextGap;
  target->m_nBarPosition = source->m_nBarPosition;
  target->m_dBarDistance = source->m_dBarDistance;
}

void CJobLayout::ClearColorBarSettings(CPlacedImage* p)
{
  p->m_nBarPatchWidth = p->m_nBarPatchHeight = p->m_nBarFontSize = p->m_nBarPatchGap = p->m_nBarTextGap = 0;
  p->m_nBarPosition = 0;
  p->m_dBarDistance = 0;
}

std::vector<CPlacedImage*> CJobLayout::TileSetMates(const CPlacedImage* p) const
{
  std::vector<CPlacedImage*> mates;
  if (!p->m_pTileHead)
    return mates;
  // Both lists are searched, so that tiles in m_pRemovedTiles do not fall behind those in
  // m_pImages when the list or the settings change.
  for (CPlacedImage* list : {m_pImages, m_pRemovedTiles})
    for (CPlacedImage* v = list; v; v = v->m_pNext)
      if (v != p && v->m_pTileHead == p->m_pTileHead)
        mates.push_back(v);
  return mates;
}

void CJobLayout::BuildCombineImage(CPlacedImage* p)
{
  SharedImage image = ComposeCombineImage(p);
  if (!image)
    return;
  // The composition starts from the planes again, so the mirror and angle the record already
  // carries have to be applied anew, mirror first.
  if (p->m_bMirror)
    image = MirrorCopy(image.get(), FALSE);
  if (p->m_nImageAngle != 0)
    image = RotateImage(image.get(), p->m_nImageAngle);
  p->m_pImage = image;
  if (p->m_pRotatedImage)
  {
    p->m_pRotatedImage.reset();
    MakeRotatedImage(p);
  }
}

void CJobLayout::ApplyColorList(CPlacedImage* p, std::vector<CColorEntry> list, int mode)
{
  p->m_pColorList = std::move(list);
  SetDefaultChannels(p);
  if (mode == 2)
  {
    p->m_nColorMode = 2;
    BuildCombineImage(p);
    // Without a name IsFileOfType answers FALSE, so a later bar is drawn from the colour list and
    // not from an ink table.
    p->m_pszFileName.reset();
  }
  else
    p->m_nColorMode = 1;
  for (CPlacedImage* v : TileSetMates(p))
  {
    v->m_pChannels = p->m_pChannels;
    v->m_pColorList = CopyColorReplaceList(p->m_pColorList, p->m_pChannels[0]);
    v->m_nColorMode = p->m_nColorMode;
    if (mode == 2)
    {
      v->m_pImage = p->m_pImage;
      if (v->m_pRotatedImage)
      {
        v->m_pRotatedImage.reset();
        MakeRotatedImage(v);
      }
      v->m_pszFileName.reset();
    }
  }
}

void CJobLayout::SetColorSample(CPlacedImage* p, const JOBCOLORSAMPLE& s)
{
  p->m_nBarPatchWidth = RoundTenths(s.dWidth);
  p->m_nBarPatchHeight = RoundTenths(s.dHeight);
  p->m_nBarFontSize = RoundTenths(s.dFontSize);
  p->m_nBarPatchGap = RoundTenths(s.dGapBlocks);
  p->m_nBarTextGap = RoundTenths(s.dGapBlockFont);
  p->m_dBarDistance = s.dDistance;
  p->m_nBarPosition = std::clamp(s.nPosition, 0, 3);
}

void CJobLayout::ClearColorSample(CPlacedImage* p)
{
  // A zero patch width keeps MakeColorBar from making a bar. When p has a bar only p is cleared,
  // otherwise its tile mates are cleared with it.
  std::vector<CPlacedImage*> cleared{p};
  if (p->m_pColorBarMark)
    RemoveColorBar(p);
  else
    for (CPlacedImage* v : TileSetMates(p))
      cleared.push_back(v);
  for (CPlacedImage* v : cleared)
    v->m_nBarPatchWidth = v->m_nBarPatchHeight = 0;
}

void CJobLayout::ApplyColorCombine(CPlacedImage* p, std::vector<CColorEntry> list, const JOBCOLORSAMPLE& sample)
{
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_COLOR_COMBINE);
  {
    // The inner scope ends the undo step before InvalidateLayout runs, and also when a step inside
    // it throws.
    const CloseUndoStep close{m_pHost};
    ApplyColorList(p, std::move(list), p->m_nColorMode);
    if (sample.bPrint)
    {
      SetColorSample(p, sample);
      if (p->m_pColorBarMark)
      {
        // For a bar drawn from the colour list, RefreshColorBar renews only the picture, so the
        // list has to follow. UpdateColorBarList returns at once if the refresh had to remove the
        // bar.
        RefreshColorBar(p);
        UpdateColorBarList(p);
      }
      else if (!p->m_pTileHead)
        MakeColorBar(p);
      for (CPlacedImage* v : TileSetMates(p))
        CopyColorBarSettings(v, p);
    }
    else
      ClearColorSample(p);
  }
  m_pHost->InvalidateLayout();
}

void CJobLayout::ApplyPrintColorSample(CPlacedImage* p, const JOBCOLORSAMPLE& sample)
{
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_INK_COLOR_BAR);
  {
    const CloseUndoStep close{m_pHost};
    if (sample.bPrint)
    {
      SetColorSample(p, sample);
      // An existing bar is made anew, not refreshed. A tile without a bar only stores the
      // settings.
      if (p->m_pColorBarMark || !p->m_pTileHead)
        MakeColorBar(p);
      for (CPlacedImage* v : TileSetMates(p))
        CopyColorBarSettings(v, p);
    }
    else
      ClearColorSample(p);
  }
  m_pHost->InvalidateLayout();
}

bool CJobLayout::RenderInkColorBar(const CPlacedImage* p, const std::string& path, CPlacedImage* b)
{
  INKLABELBAR bar;
  bar.nPatchWidth = p->m_nBarPatchWidth;
  bar.nPatchHeight = p->m_nBarPatchHeight;
  bar.nFontSize = p->m_nBarFontSize;
  bar.nPatchGap = p->m_nBarPatchGap;
  bar.nTextGap = p->m_nBarTextGap;
  bar.bVertical = p->m_nBarPosition == 2 || p->m_nBarPosition == 3;
  bar.nBarLength = RoundTenths(bar.bVertical ? p->m_dHeight : p->m_dWidth);
  CImageFile source;
  source.ReadZusInfo(p->m_pszFileName->c_str());
  if (!RenderInkLabelBar(path, &bar, source.m_InkTable, InkImageUsedColors(source.m_InkTable),
                         source.m_InkChannels))
    return false;
  auto image = std::make_shared<CTiledImage>();
  const JOBIMAGELOAD load = LoadJobImage(path, image.get());
  SetBarImage(b, image, image->m_nDpi > 0 ? image->m_nDpi : INK_BAR_DPI, load.nSourceWidth, load.nSourceHeight);
  return true;
}

void CJobLayout::MakeColorBar(CPlacedImage* p)
{
  if (!p || p->IsMark())
    return;
  p->m_bColorBarToMake = FALSE;
  // The old bar goes before the width is checked, so a patch width of 0 takes the bar away and
  // puts none in its place.
  if (p->m_pColorBarMark)
    RemoveColorBar(p);
  if (p->m_nBarPatchWidth <= 0)
    return;
  const BOOL ink = IsFileOfType(p, ".zus");
  std::string path;
  if (!MakeTempFileName(&path, ink))
  {
    ReportBarFailure(m_pHost, MARK_TEMP_FILE_FAILED);
    return;
  }
  SharedName name = MarkFileName(path);
  // Owned here until PushImage takes it, so that a failed render or file write frees the half-made
  // record.
  auto b = std::make_unique<CPlacedImage>();
  if (ink)
  {
    if (!RenderInkColorBar(p, path, b.get()))
    {
      ReportBarFailure(m_pHost, COLOR_BAR_NOT_MADE);
      return;
    }
  }
  else
  {
    SharedImage image = DrawColorBar(p, static_cast<int>(p->m_pColorList.size()));
    if (!image)
    {
      ReportBarFailure(m_pHost, COLOR_BAR_NOT_MADE);
      return;
    }
    CImageFile file;
    file.SavePcx(path.c_str(), image.get());
    SetBarImage(b.get(), image, COLOR_BAR_DPI, image->m_nWidth, image->m_nHeight);
  }
  InitPlacedImage(b.get());
  b->m_dMarginLeft = b->m_dMarginRight = b->m_dMarginTop = b->m_dMarginBottom = 0;
  b->m_bPrintMarks = FALSE;
  b->m_pszFileName = name;
  b->m_pFile = OpenSharedFile(path);
  b->m_pTileHead = nullptr;
  if (!ink)
  {
    b->m_pColorList = MakeColorBarList(p);
    SetDefaultChannels(b.get());
    b->m_nColorMode = 1;
  }
  b->m_bIsColorBar = TRUE;
  if (p->m_bMirror)
  {
    b->m_bMirror = TRUE;
    MirrorMarkInPlace(b.get());
  }
  // PlaceColorBar finds the bar through m_pColorBarMark and may take it out of the list again, so
  // both links must exist before it is called.
  p->m_pColorBarMark = b.get();
  PushImage(b.release());
  PlaceColorBar(p);
}

void CJobLayout::RefreshColorBar(CPlacedImage* p)
{
  if (!p->m_pColorBarMark)
    return;
  if (IsFileOfType(p, ".zus"))
  {
    MakeColorBar(p);
    return;
  }
  // Drawn before the old bar is touched: a failed drawing removes the bar, while a missing
  // temporary file name leaves the old one standing.
  SharedImage image = DrawColorBar(p, static_cast<int>(p->m_pColorList.size()));
  std::string path;
  if (!image)
  {
    RemoveColorBar(p);
    ReportBarFailure(m_pHost, COLOR_BAR_NOT_MADE);
    return;
  }
  if (!MakeTempFileName(&path, FALSE))
  {
    ReportBarFailure(m_pHost, MARK_TEMP_FILE_FAILED);
    return;
  }
  // A new file: the undo steps keep the old bar with its own file.
  SharedName name = MarkFileName(path);
  CImageFile file;
  file.SavePcx(path.c_str(), image.get());
  CPlacedImage* b = p->m_pColorBarMark;
  SetBarImage(b, image, COLOR_BAR_DPI, image->m_nWidth, image->m_nHeight);
  b->m_pszFileName = name;
  b->m_pFile = OpenSharedFile(path);
  if (p->m_bMirror)
    MirrorMarkInPlace(b);
  // Text marks go first, because PlaceColorBar measures their boxes to keep a bar above or below
  // clear of them.
  if (p->m_pHeadTextMark || p->m_pFootTextMark)
    PlaceTextMarks(p);
  PlaceColorBar(p);
}

void CJobLayout::UpdateColorBarList(CPlacedImage* p)
{
  CPlacedImage* b = p->m_pColorBarMark;
  if (!b || IsFileOfType(p, ".zus"))
    return;
  // The bar holds one entry per combination and its label entry; a list of
  // another length makes the bar's list anew.
  if (b->m_pColorList.size() != p->m_pColorList.size() + 1)
  {
    b->m_pColorList = MakeColorBarList(p);
    return;
  }
  const int n = std::clamp<int>(p->m_pChannels[0], 0, JOB_MAX_CHANNELS);
  // The label entry stands behind the combinations and is left alone: with three combinations the
  // bar's list has four entries and the loop rewrites 0 to 2.
  for (std::size_t i = 0; i < p->m_pColorList.size(); ++i)
  {
    CColorEntry& e = b->m_pColorList[i];
    e.m_nIndex = static_cast<BYTE>(i);
    e.m_aValues = {};
    std::copy_n(p->m_pColorList[i].m_aValues.begin(), n, e.m_aValues.begin());
  }
}

void CJobLayout::ShiftWithTextMarks(CPlacedImage* p, double dx, double dy)
{
  for (CPlacedImage* v : {p, p->m_pHeadTextMark, p->m_pFootTextMark})
    if (v)
    {
      v->m_dX += dx;
      v->m_dY += dy;
    }
}

void CJobLayout::PlaceColorBar(CPlacedImage* p)
{
  CPlacedImage* b = p->m_pColorBarMark;
  if (!b)
    return;
  const double d = p->m_dBarDistance;
  const double right = m_dMediaWidth - m_dRightMargin;
  // Above and below, the bar keeps clear of the text marks.
  JOBBOUNDS r{p->m_dX, p->m_dX + p->m_dWidth, p->m_dY, p->m_dY + p->m_dHeight};
  for (const CPlacedImage* m : {p->m_pHeadTextMark, p->m_pFootTextMark})
    if (m)
    {
      r.top = std::min(r.top, m->m_dY);
      r.bottom = std::max(r.bottom, m->m_dY + m->m_dHeight);
    }
  // An image of a job being opened stays where it was saved, even where
  // margins widened since (a check bar set later) would move it now.
  if (m_bKeepPlaces)
    PutBarBeside(p, r, m_dMediaWidth, b);
  else
    switch (p->m_nBarPosition)
    {
    case 0:
      b->m_dX = p->m_dX;
      b->m_dY = r.top - d - b->m_dHeight;
      // No room above, so the image moves down by what is missing. With the image at 2, distance 5
      // and bar height 4 the bar would start at -7; the image goes to 9 and the bar to 0.
      if (b->m_dY < 0)
      {
        ShiftWithTextMarks(p, 0, -b->m_dY);
        b->m_dY = 0;
      }
      break;
    case 1:
      b->m_dX = p->m_dX;
      b->m_dY = r.bottom + d;
      break;
    case 2:
      b->m_dX = p->m_dX - d - b->m_dWidth;
      if (b->m_dX < m_dLeftMargin)
      {
        b->m_dX = m_dLeftMargin;
        // Bar, distance and image must fit between the margins together. If not, the bar record is
        // deleted, and b must not be used after that.
        if (right < m_dLeftMargin + b->m_dWidth + p->m_dWidth + d)
        {
          RemoveColorBar(p);
          ReportBarFailure(m_pHost, COLOR_BAR_NO_ROOM);
          return;
        }
        ShiftWithTextMarks(p, b->m_dX + b->m_dWidth + d - p->m_dX, 0);
      }
      b->m_dY = p->m_dY;
      break;
    default:
      if (right < m_dLeftMargin + b->m_dWidth + d + p->m_dWidth)
      {
        RemoveColorBar(p);
        ReportBarFailure(m_pHost, COLOR_BAR_NO_ROOM);
        return;
      }
      b->m_dX = p->m_dX + p->m_dWidth + d;
      if (b->m_dX + b->m_dWidth > right)
      {
        // The bar ends at the right margin and the image moves left to keep the distance: with
        // right 100, bar width 4, distance 5 and image width 15, the bar starts at 96 and the
        // image at 76.
        b->m_dX = right - b->m_dWidth;
        ShiftWithTextMarks(p, b->m_dX - d - p->m_dWidth - p->m_dX, 0);
      }
      b->m_dY = p->m_dY + p->m_dHeight - b->m_dHeight;
      // The bar is aligned to the image's lower edge, so a longer bar can stick out at the top.
      // The shift brings that edge down to the bar's height, and the bar then starts at 0.
      if (b->m_dY < 0)
      {
        ShiftWithTextMarks(p, 0, b->m_dHeight - p->m_dHeight - p->m_dY);
        b->m_dY = 0;
      }
      break;
    }
  // The shifts above can carry the image, its bar or the foot text past the end of the canvas, so
  // it grows before the block settles.
  for (const CPlacedImage* v : {p, b, p->m_pFootTextMark})
    if (v && v->m_dY + v->m_dHeight > GetCanvasLength())
      GrowCanvasTo(v->m_dY + v->m_dHeight);

  // The image with its bar and marks settles as one block.
  SettleWithMarks(p);
}

void CJobLayout::RemoveColorBar(CPlacedImage* p)
{
  CPlacedImage* b = p->m_pColorBarMark;
  // Cleared first, so p never points at a deleted record; the selection is cleared for the same
  // reason. The record is deleted only when UnlinkImage succeeds.
  p->m_pColorBarMark = nullptr;
  if (b && UnlinkImage(b))
  {
    if (m_pSelImage == b)
      m_pSelImage = nullptr;
    delete b;
  }
}
