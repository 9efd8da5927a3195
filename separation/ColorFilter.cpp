/*
 * Takes the black out of an image and keeps it as a separate grey plate. SetGrayscale and SetCurve
 * fill lookup tables, and each then rebuilds m_aBlackOfTop, which joins the two steps into one
 * lookup. 24-bit pixels use that joined table and palette entries go through Black, with equal
 * results. Separate reads the tables from its block threads, so neither setter may be called while
 * it runs.
 */
#include "separation/ColorFilter.h"

#include "imaging/ColorModels.h"
#include "separation/SeparationCommon.h"

#include <algorithm>
#include <vector>

// L[v] >= v everywhere, reaching 255 at v = 193: the plate only lightens.
const BYTE kBlackLessTable[256] = {
  0,   2,   4,   7,   9,   12,  14,  17,  19,  22,  24,  27,  29,  32,  35,  37,  //
  40,  42,  45,  48,  50,  53,  55,  58,  61,  63,  66,  68,  71,  74,  76,  79,  //
  81,  84,  86,  89,  91,  94,  96,  99,  101, 104, 106, 108, 111, 113, 115, 117, //
  119, 122, 124, 125, 127, 129, 131, 133, 135, 137, 138, 140, 142, 144, 146, 148, //
  149, 151, 153, 155, 156, 158, 160, 162, 163, 165, 167, 168, 170, 172, 173, 175, //
  177, 178, 180, 181, 183, 184, 186, 187, 189, 190, 191, 193, 194, 195, 197, 198, //
  199, 200, 202, 203, 204, 205, 206, 207, 209, 210, 211, 212, 213, 214, 215, 216, //
  217, 217, 218, 219, 220, 221, 222, 223, 223, 224, 225, 226, 227, 227, 228, 229, //
  230, 230, 231, 232, 232, 233, 234, 234, 235, 236, 236, 237, 237, 238, 239, 239, //
  240, 240, 241, 241, 242, 242, 243, 244, 244, 244, 245, 245, 246, 246, 247, 247, //
  248, 248, 248, 249, 249, 249, 249, 250, 250, 250, 250, 251, 251, 251, 251, 251, //
  252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254, //
  254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

// Both calls are needed before any use: the joined table depends on the generation table and the
// curve, and only the rebuild in the second call finds both filled.
CColorFilter::CColorFilter()
{
  SetGrayscale(0);
  SetCurve(kBlackAll);
}

void CColorFilter::SetGrayscale(int percent)
{
  m_nGrayscale = percent;
  BuildBlackGenerationTables(m_abBlackGeneration, m_abUnderColorRemoval, percent, TRUE, 100);
  BuildBlackOfTop();
}

// The index v is 255 minus the ink, so a higher result means less black. At v = 16 the Less table
// holds 40, and Middle gives (16 + 40) / 2 = 28. A curve value outside the enum acts as the
// identity.
void CColorFilter::SetCurve(int curve)
{
  m_nCurve = curve;
  for (int v = 0; v < 256; ++v)
    m_aBlackMap[v] = static_cast<BYTE>(curve == kBlackLess     ? kBlackLessTable[v]
                                       : curve == kBlackMiddle ? (v + kBlackLessTable[v]) / 2
                                                               : v);
  BuildBlackOfTop();
}

// Has to follow every change to m_abBlackGeneration or m_aBlackMap, or 24-bit pixels would keep
// the old setting while palette entries, which use Black, already follow the new one.
void CColorFilter::BuildBlackOfTop()
{
  // The smallest of the three complements is 255 minus the largest byte.
  for (int top = 0; top < 256; ++top)
    m_aBlackOfTop[top] = m_aBlackMap[255 - m_abBlackGeneration[255 - top]];
}

BYTE CColorFilter::Black(DWORD stored) const
{
  // The black ink of the CMYK conversion: generation from the smallest of
  // the three complements.
  const int c = 255 - static_cast<int>((stored >> 16) & 0xFF);
  const int m = 255 - static_cast<int>((stored >> 8) & 0xFF);
  const int y = 255 - static_cast<int>(stored & 0xFF);
  // For red 200, green 120 and blue 40 the complements are 55, 135 and 215, so entry 55 is read.
  // BuildBlackOfTop reaches the same entry as 255 - 200.
  const int k = m_abBlackGeneration[std::min({c, m, y})];
  return m_aBlackMap[255 - k];
}

namespace {

int TopByte(const BYTE* bgr)
{
  return std::max({bgr[0], bgr[1], bgr[2]});
}

} // namespace

namespace {

// Adds back the ink that the plate takes over, 255 - g. With g = 200, a byte of 40 rises to 95,
// while 230 would reach 285 and is held at 255. A plate value of 255 leaves the colour as it was,
// and 0 turns it white.
BYTE Lift(BYTE v, BYTE g)
{
  return static_cast<BYTE>(std::min(255, v + 255 - g));
}

} // namespace

void CColorFilter::RenderPreview(BITMAPINFO* info, BYTE* bits) const
{
  const BITMAPINFOHEADER& hdr = info->bmiHeader;
  if (hdr.biBitCount == 8)
  {
    const int entries = hdr.biClrUsed ? static_cast<int>(hdr.biClrUsed) : 256;
    // Changing the palette is enough to recolour an 8-bit buffer, so its pixel bytes are left
    // alone.
    for (int i = 0; i < entries; ++i)
    {
      RGBQUAD& e = info->bmiColors[i];
      const BYTE bgr[3] = {e.rgbBlue, e.rgbGreen, e.rgbRed};
      const BYTE g = Black(StoredPixelOf(bgr));
      e.rgbBlue = e.rgbGreen = e.rgbRed = g;
    }
    return;
  }
  if (hdr.biBitCount != 24)
    return;
  const int stride = DibStride(hdr), rows = DibRows(hdr);
  for (int y = 0; y < rows; ++y)
  {
    BYTE* p = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < hdr.biWidth; ++x, p += 3)
      p[0] = p[1] = p[2] = m_aBlackOfTop[TopByte(p)];
  }
}

CColorFilter::Result CColorFilter::Separate(CTiledImage& src) const
{
  Result result;
  // Another depth has no colours to take the black from.
  if (src.m_nBits != 8 && src.m_nBits != 24)
    return result;
  auto plate = NewSeparatedLayer(src, 8);
  // Entry i is grey i, so the stored index is itself the black value that shows.
  for (int i = 0; i < 256; ++i)
    plate->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  auto colour = NewSeparatedLayer(src, 24);

  // Filled and read only for an 8-bit source, where 256 conversions replace one per pixel.
  BYTE table[256];
  if (src.m_nBits == 8)
    for (int k = 0; k < 256; ++k)
    {
      const RGBQUAD& e = src.m_pPalette[k];
      const BYTE bgr[3] = {e.rgbBlue, e.rgbGreen, e.rgbRed};
      table[k] = Black(StoredPixelOf(bgr));
    }

  struct Scratch
  {
    std::vector<BYTE> in, gray, lifted;
  };
  // The calls share the tables read-only and write their results to their own Scratch before
  // storing them in the layers.
  ForEachSourceBlockThreaded<Scratch>(src, [&](int x, int y, int w, int h, Scratch& s) {
    const size_t count = static_cast<size_t>(w) * h;
    s.gray.resize(count);
    s.lifted.resize(count * 3);
    s.in.resize(count * src.GetBytesPerPixel());
    src.GetRect(x, y, w, h, s.in.data(), src.m_nBits == 24 ? 0xFFFFFF : 0xFF);
    // Byte stores may alias anything: the loops keep their pointers local.
    const BYTE* in = s.in.data();
    BYTE* gray = s.gray.data();
    BYTE* lifted = s.lifted.data();
    if (src.m_nBits == 24)
      for (size_t i = 0; i < count; ++i)
      {
        const BYTE* p = &in[i * 3];
        const BYTE g = m_aBlackOfTop[TopByte(p)];
        gray[i] = g;
        for (int b = 0; b < 3; ++b)
          lifted[i * 3 + b] = Lift(p[b], g);
      }
    else
      for (size_t i = 0; i < count; ++i)
      {
        // The colour layer is 24-bit even for an indexed source, so the palette colour is looked
        // up for each pixel and written in the same blue, green, red order as the branch above.
        const RGBQUAD& e = src.m_pPalette[in[i]];
        const BYTE g = table[in[i]];
        gray[i] = g;
        lifted[i * 3] = Lift(e.rgbBlue, g);
        lifted[i * 3 + 1] = Lift(e.rgbGreen, g);
        lifted[i * 3 + 2] = Lift(e.rgbRed, g);
      }
    plate->PutRect(x, y, w, h, gray);
    colour->PutRect(x, y, w, h, lifted);
  });

  MarkGradedLayer(plate.get(), 0);
  colour->m_nSepType = 0;
  colour->m_nSepColors = 0;
  // The layers enter the result only after the whole pass. If it throws, the local pointers
  // release both and the caller gets no half-filled layer.
  result.blackPlate = std::move(plate);
  result.colour = std::move(colour);
  return result;
}
