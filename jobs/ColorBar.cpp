/*
 * Draws the labelled colour bar of a placed image and composes its separate ink planes into one
 * colour picture. Both take their colours from the image's colour list through CombinationToBgr,
 * so a combination looks the same in the bar and in the composed picture. In the bar, a pixel
 * value is the position in that list; DrawColorBar, SetColorBarPalette and MakeColorBarList all
 * rely on this numbering and must change together.
 */
#include "jobs/ColorBar.h"

#include "color/TextRasterizer.h"
#include "imaging/PaintContext.h"
#include "jobs/JobLayout.h"
#include "jobs/MarkImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/FontRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Works on a copy and zeroes the values from position n on, so inks the image does not use carry
// no leftover amounts. The clamp keeps the start of the fill inside the array for a negative or
// oversized n.
std::vector<CColorEntry> CopyColorReplaceList(const std::vector<CColorEntry>& list, int n)
{
  std::vector<CColorEntry> copy = list;
  const int keep = std::clamp(n, 0, JOB_MAX_CHANNELS);
  for (CColorEntry& e : copy)
    std::fill(e.m_aValues.begin() + keep, e.m_aValues.end(), BYTE{0});
  return copy;
}

namespace {

constexpr long long MAX_COLOR_BAR_SIDE = 1 << 16; // pixels

bool IsPureWhite(const RGBQUAD& q)
{
  return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255;
}

int Inks(const CPlacedImage* p)
{
  return std::clamp<int>(p->m_pChannels[0], 0, JOB_MAX_CHANNELS);
}

} // namespace

// Looks for a pure white entry at palette positions 1 to COLOR_COMBINE_MAX and returns FALSE when
// one is there. Position 0 is not looked at, and a missing image or palette counts as too many.
BOOL HasTooManyColors(const CTiledImage* image)
{
  if (!image || !image->m_pPalette)
    return TRUE;
  for (int i = 1; i < COLOR_COMBINE_MAX; ++i)
    if (IsPureWhite(image->m_pPalette[i]))
      return FALSE;
  return IsPureWhite(image->m_pPalette[COLOR_COMBINE_MAX]) ? FALSE : TRUE;
}

// Inks at 0 are left out: the values 255, 0, 128, 0 give "C100.0Y50.2". The fifth value is printed
// only for exactly five inks, and an entry without ink gives an empty label.
std::string ColorBarLabel(const CColorEntry& entry, int inks)
{
  static const char letters[] = "CMYKB";
  std::string label;
  const int count = inks == 5 ? 5 : 4;
  for (int i = 0; i < count; ++i)
  {
    const BYTE v = entry.m_aValues[static_cast<std::size_t>(i)];
    if (v != 0)
      label += CLocaleFormat("%c%.1f", letters[i], v * 100.0 / 255);
  }
  return label;
}

// Converts millimetres through inches and rounds by adding a half: 254 mm is ten inches, so ten
// times COLOR_BAR_DPI.
int ColorBarPixels(int mm)
{
  // Saturated so that a hostile length cannot overflow the conversion.
  return static_cast<int>(std::clamp(mm * 0.1 * COLOR_BAR_DPI / 2.54 + 0.5, -1e9, 1e9));
}

void CombinationToBgr(const CColorEntry& entry, int inks, BYTE bgr[3])
{
  const auto& v = entry.m_aValues;
  // Cyan goes into the lowest byte and black into the highest, the order CmykToBgr is given
  // elsewhere too.
  const DWORD cmyk = static_cast<DWORD>(v[0]) | static_cast<DWORD>(v[1]) << 8 | static_cast<DWORD>(v[2]) << 16 |
                     static_cast<DWORD>(v[3]) << 24;
  g_paintContext.CmykToBgr(cmyk, bgr);
  // The fifth ink has no place in the packed value; it brightens the blue byte instead, stopping
  // at 255 so that the sum doesn't wrap.
  if (inks == 5)
    bgr[0] = static_cast<BYTE>(std::min(255, bgr[0] + v[4]));
}

void SetColorBarPalette(CTiledImage* image, const CPlacedImage* p)
{
  const int inks = Inks(p);
  // The cap keeps a long colour list from reaching the label entry, which must stay black.
  const std::size_t count = std::min<std::size_t>(p->m_pColorList.size(), COLOR_BAR_LABEL_INDEX);
  for (std::size_t i = 0; i < count; ++i)
  {
    BYTE bgr[3];
    CombinationToBgr(p->m_pColorList[i], inks, bgr);
    image->m_pPalette[i] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
  }
  image->m_pPalette[COLOR_BAR_LABEL_INDEX] = RGBQUAD{0, 0, 0, 0};
  image->m_pPalette[255] = RGBQUAD{255, 255, 255, 0};
}

SharedImage DrawColorBar(const CPlacedImage* p, int count)
{
  // A patch needs both a list entry and a pixel value below the label's, so the count is cut to
  // the smaller of the two.
  count = std::min<int>(count, static_cast<int>(std::min<std::size_t>(p->m_pColorList.size(), COLOR_BAR_LABEL_INDEX)));
  const int pw = ColorBarPixels(p->m_nBarPatchWidth);
  const int ph = ColorBarPixels(p->m_nBarPatchHeight);
  const int gap = ColorBarPixels(p->m_nBarPatchGap);
  const int textGap = ColorBarPixels(p->m_nBarTextGap);
  if (count <= 0 || pw <= 0 || ph <= 0 || gap < 0 || textGap < 0)
    return nullptr;
  // In long long: lengths from a job file may be far beyond any roll.
  const long long wideWidth = static_cast<long long>(count) * pw + static_cast<long long>(count - 1) * gap;
  // Tested before any narrowing to int. Ten patches of 100 pixels with gaps of 20 make 1000 + 180
  // = 1180.
  if (wideWidth > MAX_COLOR_BAR_SIDE || static_cast<long long>(ph) + textGap > MAX_COLOR_BAR_SIDE)
    return nullptr;
  CFontRaster font;
  if (!font.Open(MARK_FONT_FAMILY, MarkFontPixelHeight(p->m_nBarFontSize, COLOR_BAR_DPI)))
    return nullptr;
  CWrapTextRasterizer text;
  text.SelectFont(&font);
  text.SetBreakChars("CMYKBR", 6);
  const int inks = Inks(p);
  std::vector<std::string> labels;
  int labelHeight = 0;
  for (int i = 0; i < count; ++i)
  {
    labels.push_back(ColorBarLabel(p->m_pColorList[static_cast<std::size_t>(i)], inks));
    // Labels wrap at the patch width, and the tallest one sets the height of the whole label
    // strip.
    if (!labels.back().empty())
      labelHeight = std::max<int>(labelHeight, text.MeasureText(labels.back(), &font, pw).cy);
  }

  const long long tallHeight = static_cast<long long>(ph) + textGap + labelHeight;
  if (tallHeight > MAX_COLOR_BAR_SIDE)
    return nullptr;
  const int width = static_cast<int>(wideWidth);
  const int height = static_cast<int>(tallHeight);
  auto image = std::make_shared<CTiledImage>();
  image->AllocateTiles(width, height, 8, 1, 0, 0);
  image->m_nDpi = COLOR_BAR_DPI;
  std::vector<BYTE> row(static_cast<std::size_t>(width), 255);
  // The label strip is written first, while the row is still all 255, the white entry.
  for (int y = ph; y < height; ++y)
    image->WriteRow(row.data(), y);
  // Each patch is filled with its list position; the gaps keep 255 and so stay white.
  for (int i = 0; i < count; ++i)
    std::fill_n(row.begin() + i * (pw + gap), pw, static_cast<BYTE>(i));
  for (int y = 0; y < ph; ++y)
    image->WriteRow(row.data(), y);
  // Text comes after the rows, which would otherwise overwrite it.
  for (int i = 0; i < count && labelHeight > 0; ++i)
  {
    const RECT box{i * (pw + gap), ph + textGap, i * (pw + gap) + pw, height};
    if (!labels[static_cast<std::size_t>(i)].empty())
      text.DrawWrappedText(image.get(), labels[static_cast<std::size_t>(i)], COLOR_BAR_LABEL_INDEX, &box, 0, pw);
  }
  SetColorBarPalette(image.get(), p);
  if (p->m_nBarPosition == 2 || p->m_nBarPosition == 3)
    return CJobLayout::RotateImage(image.get(), p->m_nBarPosition == 2 ? 90 : 270);
  return image;
}

// Gives the list that matches the pixel values of DrawColorBar: entry i has index i, and one more
// entry, full black ink, stands for the labels. Cutting the list first keeps the colour indices
// below the label's.
std::vector<CColorEntry> MakeColorBarList(const CPlacedImage* p)
{
  std::vector<CColorEntry> list = CopyColorReplaceList(p->m_pColorList, Inks(p));
  if (list.size() > COLOR_BAR_LABEL_INDEX)
    list.resize(COLOR_BAR_LABEL_INDEX);
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    list[i].m_pszName.clear();
    list[i].m_nIndex = static_cast<BYTE>(i);
  }
  CColorEntry label;
  label.m_nIndex = COLOR_BAR_LABEL_INDEX;
  label.m_aValues[3] = 255;
  list.push_back(label);
  return list;
}

// Recolours a plane for one ink combination. The palette the plane has now decides which entry is
// paper, so it must still be the plane's own when this is called.
void SetPlanePalette(CTiledImage* plane, const CColorEntry& entry, int inks)
{
  BYTE ink[3];
  CombinationToBgr(entry, inks, ink);
  RGBQUAD* pal = plane->m_pPalette;
  if (IsPureWhite(pal[0]))
  {
    pal[1] = RGBQUAD{ink[0], ink[1], ink[2], 0};
    return;
  }
  pal[0] = RGBQUAD{ink[0], ink[1], ink[2], 0};
  if (plane->m_nBits != 8)
    return;
  // Entry 0 is full ink and 255 none, with a ramp between: at k = 51 a value of 200 becomes 200 *
  // 204 / 255 = 160.
  for (int k = 1; k < 256; ++k)
  {
    CColorEntry scaled = entry;
    for (BYTE& v : scaled.m_aValues)
      v = static_cast<BYTE>(std::lround(v * (255.0 - k) / 255));
    BYTE bgr[3];
    CombinationToBgr(scaled, inks, bgr);
    pal[k] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
  }
}

// Lays the planes over a white 24-bit image of the first plane's size. Plane i takes the colours
// of list entry i, so an empty place in the plane list is skipped without shifting the pairs.
SharedImage ComposeCombineImage(const CPlacedImage* p)
{
  if (p->m_pCombineImages.empty() || !p->m_pCombineImages.front())
    return nullptr;
  const CTiledImage* first = p->m_pCombineImages.front().get();
  auto result = std::make_shared<CTiledImage>();
  result->AllocateTiles(first->m_nWidth, first->m_nHeight, 24, 1, 0, 0);
  const std::vector<BYTE> white(static_cast<std::size_t>(first->m_nWidth) * 3, 255);
  for (int y = 0; y < first->m_nHeight; ++y)
    result->WriteRow(white.data(), y);
  const int inks = Inks(p);
  for (std::size_t i = 0; i < p->m_pCombineImages.size() && i < p->m_pColorList.size(); ++i)
  {
    CTiledImage* plane = p->m_pCombineImages[i].get();
    if (!plane)
      continue;
    const bool indexed = plane->m_nBits == 1 || plane->m_nBits == 8;
    std::vector<RGBQUAD> saved;
    // The planes belong to the placed image, so their palettes are changed only for the rendering
    // and kept here meanwhile.
    if (indexed)
    {
      saved.assign(plane->m_pPalette, plane->m_pPalette + (plane->m_nBits == 1 ? 2 : 256));
      SetPlanePalette(plane, p->m_pColorList[i], inks);
    }
    // The first plane's rectangle at this plane's resolution.
    int sx = 0, sy = 0, sw = first->m_nWidth, sh = first->m_nHeight;
    int dw = first->m_nWidth, dh = first->m_nHeight;
    if (plane->m_nDpi != first->m_nDpi && first->m_nDpi > 0)
    {
      // At half the first plane's resolution, a width of 1000 gives 1 + int(0.5 * 999) = 500
      // source pixels for 1000 target pixels.
      const double f = static_cast<double>(plane->m_nDpi) / first->m_nDpi;
      sw = 1 + static_cast<int>(f * (first->m_nWidth - 1));
      sh = 1 + static_cast<int>(f * (first->m_nHeight - 1));
    }
    const bool repeats = plane->m_bRepeat && (plane->m_nRepeatType == 1 || plane->m_nRepeatType == 2);
    // A plane that doesn't repeat can't fill more than it has. If only 400 of 500 source pixels
    // exist, the target shrinks from 1000 to 800; dw must be worked out before sw is overwritten.
    if (!repeats)
    {
      if (sw > plane->m_nWidth)
      {
        dw = static_cast<int>(static_cast<long long>(dw) * plane->m_nWidth / sw);
        sw = plane->m_nWidth;
      }
      if (sh > plane->m_nHeight)
      {
        dh = static_cast<int>(static_cast<long long>(dh) * plane->m_nHeight / sh);
        sh = plane->m_nHeight;
      }
    }
    int failed = 0;
    if (sw > 0 && sh > 0 && dw > 0 && dh > 0)
      failed = plane->RenderToImage(result.get(), 0, 0, dw, dh, sx, sy, sw, sh, repeats ? plane->m_nRepeatType : 0,
                                    i == 0 ? 1 : 2);
    // Restored before the failure test, so that the break can't leave a plane in its temporary
    // colours.
    if (indexed)
      std::copy(saved.begin(), saved.end(), plane->m_pPalette);
    if (failed)
      break;
  }
  // Also reached after a failed plane, so a returned image doesn't prove that all planes were
  // drawn.
  CPaintContext::CopyImageSettings(result.get(), first);
  return result;
}
