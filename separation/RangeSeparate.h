#pragma once
// Colour-range separation: one colour of a layer into a new 8-bit ramp layer.
// A centre colour and, on each HSL axis, a low and a high end with a ramp
// gain each; a pixel's index grows with its weighted distance from the
// centre (0 there, 255 at or past an end). Hues are those of the page's
// scale (SeparationCommon.h): blue 0, red 240.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <memory>

// a - b on the hue circle, in -180..180.
int HueDelta(int a, int b);

// The order of the gains.
enum RangeGain
{
  kGainHueLow,
  kGainHueCentre,
  kGainHueHigh,
  kGainSatLow,
  kGainSatCentre,
  kGainSatHigh,
  kGainLightLow,
  kGainLightCentre,
  kGainLightHigh,
};

struct RANGESEPARATION
{
  int m_nHueLow = 0, m_nSatLow = 0, m_nLightLow = 0;
  int m_nHueCenter = 180, m_nSatCenter = 128, m_nLightCenter = 128;
  int m_nHueHigh = 359, m_nSatHigh = 255, m_nLightHigh = 255;
  double m_dGain[9] = {1, 0, 1, 1, 0, 1, 1, 0, 1};

  bool operator==(const RANGESEPARATION&) const = default;
};

// The index of a colour of HSL (h, s, l).
int RangeIndex(const RANGESEPARATION& r, int h, int s, int l);

// The ramp of the new layer: entry j at lightness trunc(j / 255 x (255 - Lc)
// + Lc) on the centre hue and saturation, from the centre colour to white.
void BuildRangeRamp(const RANGESEPARATION& r, RGBQUAD ramp[256]);
// The centre colour as a COLORREF.
COLORREF RangeCentreColour(const RANGESEPARATION& r);

// The preview's colours: the ramp, or greys with grey set; 255 white.
void RangePreviewTable(const RANGESEPARATION& r, BOOL grey, RGBQUAD table[256]);
// Recolours a display buffer by the index of each pixel: every pixel of a
// 24-bit buffer (rows padded to 4), every palette entry of an 8-bit one.
void RangePreview(const RANGESEPARATION& r, BOOL grey, const BITMAPINFOHEADER& header, RGBQUAD* palette,
                  BYTE* bits);

// A picked colour becomes the centre, hue ends 60 degrees each way and the
// saturation and lightness ends at 0 and 255; the gains stay.
void PickRangeCentre(RANGESEPARATION& r, COLORREF colour);

// Get Black Plate: turning it on keeps the values and gains and sets a range
// on lightness alone; turning it off gives them back exactly.
class CRangeBlackPlate
{
public:
  BOOL IsOn() const { return m_bOn; }
  void Set(RANGESEPARATION& r, BOOL on);
  // A picked colour (PickRangeCentre), ignored while the plate is on.
  void Pick(RANGESEPARATION& r, COLORREF colour) const
  {
    if (!m_bOn)
      PickRangeCentre(r, colour);
  }

private:
  BOOL m_bOn = FALSE;
  RANGESEPARATION m_saved;
};

// The new layer of an 8- or 24-bit src: white, src's settings, the ramp as
// palette, the centre colour, graded. Esc throws IDS_USER_BREAK and nothing
// is returned, at either depth. nullptr for other depths.
std::unique_ptr<CTiledImage> SeparateRange(CTiledImage& src, const RANGESEPARATION& r);
