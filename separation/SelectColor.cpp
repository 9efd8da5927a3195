/*
 * Selects the pixels whose hue, saturation and lightness lie in a window, then either mattes a
 * display buffer in place or builds a new 8-bit layer. For 24-bit data CRangeMatcher makes the
 * decision per pixel; for 8-bit data it is made once per palette entry and kept in a map. The
 * layer takes its palette and its lightness lookup from BuildSelectColorRamp, which depends on the
 * ranges alone. Its blocks may run on several threads, so the ramp, map and matcher are complete
 * before the first block starts.
 */
#include "separation/SelectColor.h"

#include "separation/PixelConvert.h"
#include "separation/SeparationCommon.h"

#include <cmath>
#include <cstring>
#include <vector>

bool SelectColorRanges::Contains(int h, int s, int l) const
{
  // The second step also undoes a first one that did not help. For 340..380, hue 10 becomes 370
  // and is inside; for 100..200, hue 250 goes to -110, back to 250, and is outside.
  int hh = h > hueHigh ? h - 360 : h;
  if (hh < hueLow)
    hh += 360;
  return hueLow <= hh && hh <= hueHigh && satLow <= s && s <= satHigh && lightLow <= l && l <= lightHigh;
}

bool SelectColorRanges::ContainsBytes(const BYTE* bgr) const
{
  int hsl[3];
  PageHslOfBytes(bgr, hsl);
  return Contains(hsl[0], hsl[1], hsl[2]);
}

namespace {

int ClosestPaletteIndex(const RGBQUAD* palette, int count, int target)
{
  int best = 0, bestDist = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i)
  {
    const int b = palette[i].rgbBlue - target, g = palette[i].rgbGreen - target, r = palette[i].rgbRed - target;
    // Distances are cut to whole numbers, so near entries can tie: against black, (1, 1, 0) at
    // 1.41 equals (1, 0, 0) at 1, and the strict comparison keeps the first. An empty palette
    // gives 0.
    const int d = static_cast<int>(std::sqrt(static_cast<double>(b * b + g * g + r * r)));
    if (d < bestDist)
      best = i, bestDist = d;
  }
  return best;
}

// Contains for pixels, with the hue part looked up once per hue: the
// lightness of a pixel inside the ranges, or -1.
class CRangeMatcher
{
public:
  explicit CRangeMatcher(const SelectColorRanges& r) : m_r(r)
  {
    // Passing the low ends of saturation and lightness makes those tests succeed, so that the hue
    // alone decides each entry. SpreadOf gives hues in 0..359, which fits the table.
    for (int h = 0; h < 360; ++h)
      m_bHueIn[h] = r.Contains(h, r.satLow, r.lightLow);
  }
  int Lightness(const BYTE* bgr) const
  {
    const PixelSpread p = SpreadOf(bgr[0], bgr[1], bgr[2]);
    const int l = (p.max + p.min) / 2;
    // The cheap tests come first; saturation, which needs a division by table, is worked out only
    // for pixels that pass them.
    if (l < m_r.lightLow || l > m_r.lightHigh || !m_bHueIn[p.hue])
      return -1;
    const int s = HslSaturation(p.max, p.min);
    return s < m_r.satLow || s > m_r.satHigh ? -1 : l;
  }

private:
  SelectColorRanges m_r;
  bool m_bHueIn[360];
};

void CopyPixel(BYTE* dst, const BYTE* src, int bytes)
{
  // In normal mode source and destination are the same pixel, and memcpy must not be given
  // overlapping memory.
  if (dst != src)
    std::memcpy(dst, src, bytes);
}

} // namespace

int DarkestPaletteIndex(const RGBQUAD* palette, int count)
{
  return ClosestPaletteIndex(palette, count, 0);
}

int WhitestPaletteIndex(const RGBQUAD* palette, int count)
{
  return ClosestPaletteIndex(palette, count, 255);
}

void RenderSelectColorPreview(const SelectColorPreview& preview, BITMAPINFO* info, BYTE* bits)
{
  const BITMAPINFOHEADER& hdr = info->bmiHeader;
  if (hdr.biBitCount != 24 && hdr.biBitCount != 8)
    return;
  const int bytes = hdr.biBitCount / 8;
  const int width = hdr.biWidth, rows = DibRows(hdr), stride = DibStride(hdr);
  // Normal mode: each pixel is its own source. Half-screen: n pixels of one
  // half are matted into the other; "Right Side" swaps the halves.
  const bool half = preview.halfScreen;
  // An odd width leaves its last column alone: width 5 gives n = 2, and the halves are columns
  // 0..1 and 2..3.
  const int n = half ? width / 2 : width;
  const int srcOff = half && preview.invert ? n : 0;
  const int dstOff = half && !preview.invert ? n : 0;
  const bool invert = !half && preview.invert;

  if (bytes == 1)
  {
    RGBQUAD* pal = info->bmiColors;
    // In a DIB header a colour count of 0 means the full 256 entries.
    const int entries = hdr.biClrUsed ? static_cast<int>(hdr.biClrUsed) : 256;
    const int darkest = DarkestPaletteIndex(pal, entries);
    const int whitest = WhitestPaletteIndex(pal, entries);
    BYTE map[256];
    // The darkest index doubles as the mark for "outside". Pixel values beyond the palette's end
    // get it too, and entry 0 is read in their place so that the palette is not overrun.
    for (int i = 0; i < 256; ++i)
    {
      const BYTE bgr[3] = {pal[i < entries ? i : 0].rgbBlue, pal[i < entries ? i : 0].rgbGreen,
                           pal[i < entries ? i : 0].rgbRed};
      map[i] = static_cast<BYTE>(i < entries && preview.ranges.ContainsBytes(bgr) ? i : darkest);
    }
    // Only white is told apart here, so the quick mask uses the darkest entry just as black does.
    const BYTE matte = static_cast<BYTE>(preview.matte == kMatteWhite ? whitest : darkest);
    for (int y = 0; y < rows; ++y)
    {
      BYTE* row = bits + static_cast<size_t>(y) * stride;
      for (int x = 0; x < n; ++x)
      {
        const BYTE s = row[srcOff + x];
        const bool outside = map[s] == darkest;
        row[dstOff + x] = outside != invert ? matte : s;
      }
    }
    return;
  }

  const CRangeMatcher match(preview.ranges);
  for (int y = 0; y < rows; ++y)
  {
    BYTE* row = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < n; ++x)
    {
      const BYTE* s = row + (srcOff + x) * 3;
      BYTE* d = row + (dstOff + x) * 3;
      const bool outside = match.Lightness(s) < 0;
      // Without invert the pixels inside are kept, with invert those outside; the rest are matted.
      if (outside == invert)
      {
        CopyPixel(d, s, 3);
        continue;
      }
      if (preview.matte == kMatteQuickMask)
      {
        // The mask is mixed with the source pixel: a byte of 0 becomes 196, and 100 becomes 100 +
        // 119 = 219.
        const BYTE q[3] = {QuickMaskByte(s[0]), QuickMaskByte(s[1]), QuickMaskByte(s[2])};
        std::memcpy(d, q, 3);
      }
      else
        std::memset(d, preview.matte == kMatteBlack ? 0 : 255, 3);
    }
  }
}

SelectColorRamp BuildSelectColorRamp(const SelectColorRanges& r)
{
  SelectColorRamp ramp;
  // The middle can be negative, as -60..20 gives -20, so the HSL conversion has to accept hues
  // below 0.
  ramp.hue = (r.hueLow + r.hueHigh) / 2;
  // Saturation and starting lightness lie two thirds of the way up their windows: 0..255 gives
  // 170.
  ramp.sat = r.satLow + 2 * (r.satHigh - r.satLow) / 3;
  ramp.light0 = r.lightLow + 2 * (r.lightHigh - r.lightLow) / 3;
  int lj[256];
  for (int j = 0; j < 256; ++j)
  {
    lj[j] = static_cast<int>(ramp.light0 + j / 255.0 * (255 - ramp.light0));
    BYTE out[3];
    PageHslToBytes(ramp.hue, ramp.sat, lj[j], out);
    ramp.palette[j] = {out[0], out[1], out[2], 0};
  }
  // inverse[i]: the largest j <= i whose lightness does not pass i.
  for (int i = 0; i < 256; ++i)
  {
    // Lightnesses below light0 find no entry and share entry 0. With light0 at 170, lightness 200
    // gives 92, since entry 92 is cut from 200.67 to 200 and entry 93 already has 201.
    int found = 0;
    for (int j = i; j >= 0; --j)
      if (lj[j] <= i)
      {
        found = j;
        break;
      }
    ramp.inverse[i] = static_cast<BYTE>(found);
  }
  BYTE c[3];
  // The layer's colour uses the middle of the lightness window, not light0, so it generally
  // differs from palette entry 0.
  PageHslToBytes(ramp.hue, ramp.sat, (r.lightLow + r.lightHigh) / 2, c);
  // Page scale: the first output is the blue of the real colour.
  ramp.layerColour = RGB(c[2], c[1], c[0]);
  return ramp;
}

std::unique_ptr<CTiledImage> SeparateSelectColor(CTiledImage& src, const SelectColorRanges& ranges, BOOL colorBlock)
{
  const SelectColorRamp ramp = BuildSelectColorRamp(ranges);
  auto layer = NewSeparatedLayer(src, 8);

  BYTE map[256];
  if (src.m_nBits == 8)
    for (int k = 0; k < 256; ++k)
    {
      const RGBQUAD& e = src.m_pPalette[k];
      const BYTE bgr[3] = {e.rgbBlue, e.rgbGreen, e.rgbRed};
      int hsl[3];
      PageHslOfBytes(bgr, hsl);
      map[k] = !ranges.Contains(hsl[0], hsl[1], hsl[2]) ? 255 : colorBlock ? 1 : ramp.inverse[hsl[2]];
    }

  const CRangeMatcher match(ranges);
  struct Scratch
  {
    std::vector<BYTE> in, out;
  };
  ForEachSourceBlockThreaded<Scratch>(src, [&](int x, int y, int w, int h, Scratch& s) {
    const size_t count = static_cast<size_t>(w) * h;
    // 255 is the white end of the palette; pixels that are skipped or lie outside simply keep it,
    // and so does the whole block at other depths.
    s.out.assign(count, 255);
    if (src.m_nBits == 24)
    {
      s.in.resize(count * 3);
      src.GetRect(x, y, w, h, s.in.data(), 0xFFFFFF);
      // Byte stores may alias anything: the loop keeps its pointers local.
      const BYTE* p = s.in.data();
      BYTE* out = s.out.data();
      for (size_t i = 0; i < count; ++i, p += 3)
      {
        // White has lightness 255, which the ramp maps to 255 anyway, but in colour-block mode a
        // window reaching that far would turn it into 1.
        if (p[0] == 255 && p[1] == 255 && p[2] == 255)
          continue;
        const int l = match.Lightness(p);
        if (l >= 0)
          out[i] = colorBlock ? 1 : ramp.inverse[l];
      }
    }
    else if (src.m_nBits == 8)
    {
      s.in.resize(count);
      src.GetRect(x, y, w, h, s.in.data(), 0xFF);
      for (size_t i = 0; i < count; ++i)
        s.out[i] = map[s.in[i]];
    }
    layer->PutRect(x, y, w, h, s.out.data());
  });

  layer->m_crColor = ramp.layerColour;
  if (colorBlock)
  {
    // Pixels hold just 1 or 255 in this mode, so entry 1 alone carries the colour.
    for (int i = 0; i < 256; ++i)
      layer->m_pPalette[i] = {255, 255, 255, 0};
    layer->m_pPalette[1] = {GetBValue(ramp.layerColour), GetGValue(ramp.layerColour), GetRValue(ramp.layerColour), 0};
    layer->m_nSepType = 1;
    layer->m_nSepColors = 1;
    layer->m_aSepRange[0] = {1, 1};
  }
  else
  {
    for (int i = 0; i < 256; ++i)
      layer->m_pPalette[i] = ramp.palette[i];
    MarkGradedLayer(layer.get(), ramp.layerColour);
  }
  return layer;
}
