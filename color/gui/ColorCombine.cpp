/*
 * Holds the arithmetic and settings behind colour combinations: ink percentages to bytes and back,
 * the colour of a patch, the usable length of a palette, and the colour sample bar's settings. The
 * settings come from a placed image that has a bar, otherwise from the "Color Sample" profile
 * section, to which they are also stored.
 */
#include "color/gui/ColorCombine.h"

#include "imaging/PaintContext.h"
#include "jobs/PlacedImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char kSection[] = "Color Sample";

double ProfileDouble(const char* key, const char* fallback)
{
  return CLocaleStrtod(GetProfileString(kSection, key, fallback).c_str());
}

bool WriteDouble(const char* key, double value)
{
  return WriteProfileString(kSection, key, CLocaleFormat("%f", value).c_str()) != FALSE;
}

} // namespace

// Rounds halves away from zero, since the cast cuts toward zero: 12.34 gives 123.9, cut to 123, so
// 12.3; -12.36 gives -124.1, so -12.4.
double RoundToTenth(double percent)
{
  const double tenths = percent * 10;
  return static_cast<double>(static_cast<long long>(tenths >= 0 ? tenths + 0.5 : tenths - 0.5)) / 10;
}

// Out-of-range percentages are clamped first, then 0 to 100 is spread over 0 to 255: 50 gives 128.
BYTE CombinationByte(double percent)
{
  const double v = RoundToTenth(std::clamp(percent, 0.0, 100.0)) * 2.5500000000000003 + 0.5;
  return static_cast<BYTE>(std::min(v, 255.0));
}

// Yields whole tenths. 128 gives 502.46, cut to 502, so 50.2: a percentage sent through
// CombinationByte need not come back unchanged.
double CombinationPercent(BYTE value)
{
  return static_cast<int>(value * 1000 / 255.0 + 0.5) * 0.1;
}

// The first pure white entry ends the palette, except in row 0, which counts even when white.
int PaletteRowCount(const RGBQUAD* palette, int count)
{
  int rows = 0;
  for (; rows < std::min(count, COMBINE_MAX_ROWS); ++rows)
  {
    const RGBQUAD& c = palette[rows];
    if (rows > 0 && c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255)
      break;
  }
  return rows;
}

COLORREF CombinationPatchColor(const BYTE values[COMBINE_CHANNELS], bool cmykb, bool named, COLORREF palette)
{
  // Cyan in the low byte, black in the high one.
  const DWORD cmyk = static_cast<DWORD>(values[3]) << 24 | static_cast<DWORD>(values[2]) << 16 |
                     static_cast<DWORD>(values[1]) << 8 | values[0];
  BYTE bgr[3];
  g_paintContext.CmykToBgr(cmyk, bgr);
  if (cmykb)
    bgr[0] = static_cast<BYTE>(std::min(255, bgr[0] + values[4]));
  // Tested after the fifth channel has raised blue, so that ink can itself turn a patch white.
  // White is replaced by black for a named patch, otherwise by the palette colour.
  if (bgr[0] == 255 && bgr[1] == 255 && bgr[2] == 255)
    return named ? RGB(0, 0, 0) : palette;
  return RGB(bgr[2], bgr[1], bgr[0]);
}

COLORSAMPLESETTINGS LoadColorSampleSettings(const CPlacedImage* placed)
{
  COLORSAMPLESETTINGS s;
  // A patch width of 0 means the image has no bar. Sizes are held in tenths, so 30 becomes 3.0;
  // the distance is taken unscaled.
  if (placed && placed->m_nBarPatchWidth != 0)
  {
    s.bPrint = true;
    s.dWidth = placed->m_nBarPatchWidth * 0.1;
    s.dHeight = placed->m_nBarPatchHeight * 0.1;
    s.dDistance = placed->m_dBarDistance;
    s.dFontSize = placed->m_nBarFontSize * 0.1;
    s.dGapBlocks = placed->m_nBarPatchGap * 0.1;
    s.dGapBlockFont = placed->m_nBarTextGap * 0.1;
    s.nPosition = placed->m_nBarPosition;
    return s;
  }
  s.dWidth = ProfileDouble("Width", "3.0");
  s.dHeight = ProfileDouble("Height", "3.0");
  s.dDistance = ProfileDouble("DisToImage", "5.0");
  s.dFontSize = ProfileDouble("FontSize", "0.6");
  s.dGapBlocks = ProfileDouble("GapBlocks", "0.2");
  s.dGapBlockFont = ProfileDouble("GapBlockFont", "0.2");
  s.nPosition = static_cast<int>(GetProfileInt(kSection, "Position", 1));
  return s;
}

bool StoreColorSampleSettings(const COLORSAMPLESETTINGS& s)
{
  // With printing off nothing is written, and that counts as success.
  if (!s.bPrint)
    return true;
  // Stops at the first failed write; keys written before it keep their new values.
  return WriteDouble("Width", s.dWidth) && WriteDouble("Height", s.dHeight) &&
         WriteDouble("DisToImage", s.dDistance) && WriteDouble("FontSize", s.dFontSize) &&
         WriteDouble("GapBlocks", s.dGapBlocks) && WriteDouble("GapBlockFont", s.dGapBlockFont) &&
         WriteProfileInt(kSection, "Position", s.nPosition);
}
