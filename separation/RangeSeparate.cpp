/*
 * Measures how far a colour lies from a chosen centre and uses that distance as an index into a
 * ramp running from the centre colour to white. The preview and the new layer share one path:
 * pixel bytes become HSL, RangeIndex turns HSL into an index, and a table or the layer's palette
 * gives the index its colour. Palettes are converted once per entry, while 24-bit pixels go
 * through a small cache of recent colours. The range must not change during a run, because cached
 * indices are not computed again.
 */
#include "separation/RangeSeparate.h"

#include "platform/core/TimedProgress.h"
#include "separation/PixelConvert.h"
#include "separation/SeparationCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// A single correction by a full turn is enough for a in -180..359 and b in 0..359: HueDelta(-120,
// 300) starts at -420 and comes out as -60. Exactly half a turn keeps its sign, so both 180 and
// -180 can occur.
int HueDelta(int a, int b)
{
  int d = a % 360 - b % 360;
  if (d > 180)
    d -= 360;
  if (d < -180)
    d += 360;
  return d;
}

namespace {

// One axis's term: the distance as a share of the half range on its side,
// weighted by that side's gain inside the range.
double Term(int d, int half, double gain)
{
  // An end that sits on the centre takes its side of the axis out of the distance, and the
  // division below never sees a zero.
  if (half == 0)
    return 0;
  // On a low side d and half are both negative, so the share is positive: -64 over -128 is 0.5.
  // Past the end the gain is dropped, so t stays above 1 and takes RangeIndex to 255 by itself,
  // even with a gain of 0.
  const double t = static_cast<double>(d) / half;
  return t <= 1 ? t * gain : t;
}

void CentreBytes(const RANGESEPARATION& r, int l, BYTE bgr[3])
{
  PageHslToBytes(r.m_nHueCenter, r.m_nSatCenter, l, bgr);
}

} // namespace

int RangeIndex(const RANGESEPARATION& r, int h, int s, int l)
{
  const int dh = HueDelta(h, r.m_nHueCenter);
  const double th = dh >= 0 ? Term(dh, HueDelta(r.m_nHueHigh, r.m_nHueCenter), r.m_dGain[kGainHueHigh])
                            : Term(dh, HueDelta(r.m_nHueLow, r.m_nHueCenter), r.m_dGain[kGainHueLow]);
  const int ds = s - r.m_nSatCenter;
  const double ts = ds >= 0 ? Term(ds, r.m_nSatHigh - r.m_nSatCenter, r.m_dGain[kGainSatHigh])
                            : Term(ds, r.m_nSatLow - r.m_nSatCenter, r.m_dGain[kGainSatLow]);
  const int dl = l - r.m_nLightCenter;
  const double tl = dl >= 0 ? Term(dl, r.m_nLightHigh - r.m_nLightCenter, r.m_dGain[kGainLightHigh])
                            : Term(dl, r.m_nLightLow - r.m_nLightCenter, r.m_dGain[kGainLightLow]);
  // The terms combine as a Euclidean length: 0.5 on one axis alone gives 127.5 + 0.5, index 128,
  // while 0.6 and 0.8 on two axes already give 255. The limits are applied before the cast, so a
  // huge gain cannot overflow the int.
  const double index = std::trunc(std::sqrt(th * th + ts * ts + tl * tl) * 255 + 0.5);
  return index >= 255 ? 255 : index <= 0 ? 0 : static_cast<int>(index);
}

void BuildRangeRamp(const RANGESEPARATION& r, RGBQUAD ramp[256])
{
  for (int j = 0; j < 256; ++j)
  {
    BYTE bgr[3];
    // With a centre lightness of 128, entry 100 gets 49.8 + 128, cut to 177.
    CentreBytes(r, static_cast<int>(j / 255.0 * (255 - r.m_nLightCenter) + r.m_nLightCenter), bgr);
    ramp[j] = {bgr[0], bgr[1], bgr[2], 0};
  }
}

COLORREF RangeCentreColour(const RANGESEPARATION& r)
{
  BYTE bgr[3];
  CentreBytes(r, r.m_nLightCenter, bgr);
  return RGB(bgr[2], bgr[1], bgr[0]);
}

void RangePreviewTable(const RANGESEPARATION& r, BOOL grey, RGBQUAD table[256])
{
  for (int i = 0; i < 256; ++i)
  {
    if (grey)
    {
      table[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
      continue;
    }
    BYTE bgr[3];
    CentreBytes(r, (255 - r.m_nLightCenter) * i / 255 + r.m_nLightCenter, bgr);
    table[i] = {bgr[0], bgr[1], bgr[2], 0};
  }
  // Index 255 also stands for everything outside the range, so it is set to white outright and
  // does not depend on the HSL conversion.
  table[255] = {255, 255, 255, 0};
}

namespace {

int IndexOfBytes(const RANGESEPARATION& r, const BYTE* bgr)
{
  int hsl[3];
  PageHslFast(bgr, hsl);
  return RangeIndex(r, hsl[0], hsl[1], hsl[2]);
}

// The indices of the colours met last, so that flat areas convert once.
class CRangeCache
{
public:
  // The fill value must be one that StoredPixelOf never returns for a pixel, or an unused slot
  // would answer 0 for that colour. Only a reference to the range is kept, so it has to outlive
  // the cache.
  explicit CRangeCache(const RANGESEPARATION& r) : m_r(r), m_colour(size_t{1} << kBits, 0xFFFFFFFF), m_index(size_t{1} << kBits) {}
  BYTE Get(const BYTE* bgr)
  {
    const DWORD v = StoredPixelOf(bgr);
    // The top 14 bits of the product choose one of 16384 slots. Two colours may share a slot; the
    // later one then replaces the earlier, which costs a new conversion but never gives a wrong
    // index, as the full colour is compared.
    const size_t slot = static_cast<uint32_t>(v * 0x9E3779B1u) >> (32 - kBits);
    if (m_colour[slot] != v)
    {
      m_colour[slot] = v;
      m_index[slot] = static_cast<BYTE>(IndexOfBytes(m_r, bgr));
    }
    return m_index[slot];
  }

private:
  static constexpr int kBits = 14;
  const RANGESEPARATION& m_r;
  std::vector<DWORD> m_colour;
  std::vector<BYTE> m_index;
};

} // namespace

void RangePreview(const RANGESEPARATION& r, BOOL grey, const BITMAPINFOHEADER& header, RGBQUAD* palette,
                  BYTE* bits)
{
  RGBQUAD table[256];
  RangePreviewTable(r, grey, table);
  if (header.biBitCount == 8 && palette != nullptr)
  {
    // The pixels stay as they are and change colour through the palette, which must hold all 256
    // entries.
    for (int k = 0; k < 256; ++k)
    {
      const BYTE bgr[3] = {palette[k].rgbBlue, palette[k].rgbGreen, palette[k].rgbRed};
      palette[k] = table[IndexOfBytes(r, bgr)];
    }
    return;
  }
  if (header.biBitCount != 24 || bits == nullptr)
    return;
  CRangeCache cache(r);
  const int stride = DibStride(header), rows = DibRows(header);
  for (int y = 0; y < rows; ++y)
  {
    BYTE* p = bits + static_cast<size_t>(y) * stride;
    for (int x = 0; x < header.biWidth; ++x, p += 3)
    {
      const RGBQUAD& e = table[cache.Get(p)];
      p[0] = e.rgbBlue;
      p[1] = e.rgbGreen;
      p[2] = e.rgbRed;
    }
  }
}

void PickRangeCentre(RANGESEPARATION& r, COLORREF colour)
{
  int hsl[3];
  PageHslOfColorRef(colour, hsl);
  r.m_nHueCenter = hsl[0];
  r.m_nSatCenter = hsl[1];
  r.m_nLightCenter = hsl[2];
  // The ends are wrapped and may be negative or numerically below the centre: hue 300 gives -120
  // and 0. RangeIndex measures them with HueDelta again, which brings back -60 and 60.
  r.m_nHueLow = HueDelta(hsl[0], 60);
  r.m_nHueHigh = HueDelta(hsl[0], -60);
  r.m_nSatLow = 0;
  r.m_nSatHigh = 255;
  r.m_nLightLow = 0;
  r.m_nLightHigh = 255;
}

void CRangeBlackPlate::Set(RANGESEPARATION& r, BOOL on)
{
  // Comparing truth values lets any nonzero BOOL count as on. A second "on" has to stop here, or
  // the plate's own values would overwrite the saved ones.
  if (!on == !m_bOn)
    return;
  m_bOn = on ? TRUE : FALSE;
  if (!m_bOn)
  {
    r = m_saved;
    return;
  }
  m_saved = r;
  // From hue 180 the ends lie at -180 and 179, so no hue falls outside, and the zero gains below
  // cancel hue and saturation. With a high lightness gain of 1 the index is then the lightness
  // itself: 100 / 255 x 255 gives 100.
  r.m_nHueLow = 0, r.m_nHueCenter = 180, r.m_nHueHigh = 359;
  r.m_nSatLow = 0, r.m_nSatCenter = 0, r.m_nSatHigh = 255;
  r.m_nLightLow = 0, r.m_nLightCenter = 0, r.m_nLightHigh = 255;
  for (int g = kGainHueLow; g <= kGainSatHigh; ++g)
    r.m_dGain[g] = 0;
}

std::unique_ptr<CTiledImage> SeparateRange(CTiledImage& src, const RANGESEPARATION& r)
{
  if (src.m_nBits != 24 && src.m_nBits != 8)
    return nullptr;
  auto layer = NewSeparatedLayer(src, 8);
  RGBQUAD ramp[256];
  BuildRangeRamp(r, ramp);
  std::memcpy(layer->m_pPalette, ramp, sizeof ramp);
  MarkGradedLayer(layer.get(), RangeCentreColour(r));

  // Filled only for 8-bit sources, whose pixels then need a single lookup.
  BYTE map[256] = {};
  if (src.m_nBits == 8)
    for (int k = 0; k < 256; ++k)
    {
      const BYTE bgr[3] = {src.m_pPalette[k].rgbBlue, src.m_pPalette[k].rgbGreen, src.m_pPalette[k].rgbRed};
      map[k] = static_cast<BYTE>(IndexOfBytes(r, bgr));
    }
  CRangeCache cache(r);
  const int bpp = src.m_nBits / 8;
  std::vector<BYTE> in(static_cast<size_t>(src.m_nWidth) * bpp + 1), out(static_cast<size_t>(src.m_nWidth));
  // A stopped run throws at either depth, so that no half-filled layer is
  // ever added.
  CTimedProgressCtrl progress(src.m_nHeight, nullptr);
  for (int y = 0; y < src.m_nHeight; ++y)
  {
    StepOrBreak(progress, y);
    src.GetRow(0, y, src.m_nWidth, in.data(), bpp == 3 ? 0xFFFFFF : 0xFF);
    const BYTE* p = in.data();
    for (int x = 0; x < src.m_nWidth; ++x, p += bpp)
      out[static_cast<size_t>(x)] = bpp == 1 ? map[*p] : cache.Get(p);
    layer->PutRow(0, y, src.m_nWidth, out.data());
  }
  return layer;
}
