/*
 * Moves one band of hues toward another by exchanging ink. SetSourceColor derives the band, the
 * CColorReplaceMap constructor tabulates source and target colours by lightness, and MapPixels
 * weighs a pixel by its place in the band, takes out one table's ink and puts in the other's. The
 * wheel functions convert between dialog coordinates and the hue and radius such a state holds.
 */
#include "adjust/ColorReplace.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

int RoundHalfAway(double v)
{
  return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

} // namespace

void ReplaceHsl(BYTE blue, BYTE green, BYTE red, int hsl[3])
{
  // Red and blue exchanged: the colour's blue goes where RgbToHsl reads red.
  RgbToHsl(COLORREF(blue | green << 8 | red << 16), hsl);
}

void ReplaceHueColour(int hue, int lightness, BYTE bgr[3])
{
  // HslToRgb gives R, G, B of the exchanged colour, which is B, G, R of ours.
  HslToRgb(hue, 255, lightness, bgr);
}

// Expects both hues in 0..359, since one fold each way is applied. (10, 350) gives -340, then 20;
// (350, 10) gives 340, then -20, so the sign tells on which side of b the hue a lies.
int HueDistance(int a, int b)
{
  int d = a - b;
  if (a < b)
    d += 360;
  if (d > 180)
    d -= 360;
  return d;
}

void COLORREPLACESTATE::SetSourceColor(BYTE blue, BYTE green, BYTE red)
{
  nRadius = nBaseRadius;
  int hsl[3];
  ReplaceHsl(blue, green, red, hsl);
  if (hsl[1] <= 0)
    return;
  nSourceHue = nTargetHue = hsl[0];
  nHueLow = hsl[0] - 60 < 0 ? hsl[0] - 60 + 360 : hsl[0] - 60;
  nHueHigh = hsl[0] + 60 >= 360 ? hsl[0] + 60 - 360 : hsl[0] + 60;
}

CColorReplaceMap::CColorReplaceMap(const COLORREPLACESTATE& s) : m_s(s), m_dStrength(s.Strength())
{
  for (int i = 0; i < 256; ++i)
  {
    ReplaceHueColour(s.nSourceHue, i, m_abSource[i]);
    ReplaceHueColour(s.nTargetHue, i, m_abTarget[i]);
  }
}

void CColorReplaceMap::MapPixels(BYTE* bgr, int count) const
{
  for (int p = 0; p < count; ++p, bgr += 3)
  {
    BYTE cmyk[4];
    g_paintContext.RgbToCmyk(bgr[0] | bgr[1] << 8 | DWORD(bgr[2]) << 16, cmyk);
    const int k = 255 - cmyk[3];
    int x1[3];
    // k is added to the three channels here and subtracted again at the end, so the hue test and
    // the ink exchange work without that shared dark part.
    for (int c = 0; c < 3; ++c)
      x1[c] = std::min(255, bgr[c] + k);
    int hsl[3];
    ReplaceHsl(BYTE(x1[0]), BYTE(x1[1]), BYTE(x1[2]), hsl);
    const int h = hsl[0], l = hsl[2];
    if (l >= 254 || hsl[1] <= 1)
      continue;
    if (HueDistance(h, m_s.nHueLow) < 0 || HueDistance(m_s.nHueHigh, h) < 0)
      continue;
    int w;
    if (HueDistance(h, m_s.nHueLow) >= 0 && HueDistance(m_s.nSourceHue, h) >= 0)
    {
      const int u = HueDistance(h, m_s.nHueLow), v = HueDistance(m_s.nSourceHue, h);
      // With source 70 and low limit 10, a hue of 40 at l = 155 has u = v = 30 and w = 100 x 30 /
      // 60 = 50. The weight reaches 0 at the band's edge, so the change fades out there.
      w = u + v > 0 ? (255 - l) * u / (u + v) : 255 - l;
    }
    else
    {
      const int u = HueDistance(h, m_s.nSourceHue), v = HueDistance(m_s.nHueHigh, h);
      if (u < 0 || v < 0)
        continue;
      w = u + v > 0 ? (255 - l) * v / (u + v) : 255 - l;
    }
    const BYTE* src = m_abSource[255 - w];
    // At strength 1 this is 255 - w, so equal source and target hues use matching rows and cancel
    // out unless a channel is clamped. Strength 2 can give values down to -255, hence the clamp to
    // a table index.
    const int n = std::clamp(255 - RoundHalfAway(w * m_dStrength), 0, 255);
    const BYTE* tgt = m_abTarget[n];
    for (int c = 0; c < 3; ++c)
    {
      const int x2 = std::min(255, x1[c] + 255 - src[c]);
      const int x3 = std::max(0, x2 + tgt[c] - 255);
      bgr[c] = BYTE(std::max(0, x3 - k));
    }
  }
}

WHEELGEOMETRY ColorWheelGeometry(int left, int top, int w, int h)
{
  WHEELGEOMETRY g;
  g.ptCentre = POINT{left + w / 2, top + h / 2};
  const int d = std::min(w, h) / 2;
  g.nOuterRadius = d - 3;
  // For d = 80 the radii are 77 and 34, so strength 2 sits at 68, inside the hue handle's circle.
  g.nBaseRadius = (d - 11) / 2;
  return g;
}

int WheelHue(POINT centre, int x, int y)
{
  return (RoundHalfAway(std::atan2(double(y - centre.y), double(x - centre.x)) * 180.0 / kPi) + 360) % 360;
}

int WheelStrengthRadius(POINT centre, int hue, int baseRadius, int x, int y)
{
  const double dx = x - centre.x, dy = y - centre.y;
  const int angle = RoundHalfAway(std::atan2(dy, dx) * 180.0 / kPi);
  // The cosine is periodic, so angle - hue needs no folding. A cursor 40 pixels out and 60 degrees
  // off the ray gives 20; one behind the centre projects to a negative radius and is clamped to 0.
  const int r = RoundHalfAway(std::sqrt(dx * dx + dy * dy) * std::cos((angle - hue) * kPi / 180.0));
  return std::clamp(r, 0, 2 * baseRadius);
}
