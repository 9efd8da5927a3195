#include "color/ColorWheel.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kSilver = RGB(192, 192, 192);

// The display limits of a linear channel as LabToBgrChecked judges them
// (its encoded value within half a byte step of 0..1): below kLow or above
// kHigh a channel is surely outside, within 0..1 surely inside. The margins
// of a millionth lie far beyond the rounding of the encoding, so only values
// within them go to LabToBgrChecked itself.
const double kLow = -(0.5 / 255.0) / 12.92 * (1 + 1e-6);
const double kHigh = std::pow((1 + 0.5 / 255.0 + 0.055) / 1.055, 2.4) * (1 + 1e-6);

// (L, a, b) tested for the display, with the answer and colour of
// LabToBgrChecked (white when not displayable) at a third of its work: the
// linear values are made once, judged without the encoding where the
// judgement is plain, and encoded as LabToBgr does.
bool Displayable(double L, double a, double b, COLORREF& colour)
{
  const double lab[3] = {L, a, b};
  double linear[3];
  g_paintContext.LabToLinearRgb(linear, lab);
  bool plain = true;
  for (double v : linear)
  {
    if (v < kLow || v > kHigh)
    {
      colour = RGB(255, 255, 255);
      return false;
    }
    plain = plain && v >= 0 && v <= 1;
  }
  if (!plain)
  {
    BYTE bgr[3];
    int inGamut = 0;
    LabToBgrChecked(L, a, b, bgr, &inGamut);
    colour = RGB(bgr[2], bgr[1], bgr[0]);
    return inGamut != 0;
  }
  // LabToBgr's bytes from the same linear values.
  colour = RGB(static_cast<int>(g_paintContext.LinearToSrgb(linear[0]) * 255),
               static_cast<int>(g_paintContext.LinearToSrgb(linear[1]) * 255),
               static_cast<int>(g_paintContext.LinearToSrgb(linear[2]) * 255));
  return true;
}

} // namespace

int CColorWheel::Round(double v)
{
  return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5);
}

int CColorWheel::HueOfOffset(int dx, int dy)
{
  if (dx == 0)
    return dy > 0 ? 90 : dy < 0 ? 270 : 0;
  if (dy == 0)
    return dx > 0 ? 0 : 180;
  const int h0 = Round(std::atan(static_cast<double>(dy) / dx) * kDegrees);
  if (dx < 0)
    return h0 + 180;
  if (dy < 0)
    return h0 + 360 == 360 ? 0 : h0 + 360;
  return h0;
}

int CColorWheel::HueOfAb(double a, double b)
{
  if (b >= 0)
  {
    if (a >= 0)
      return b == 0 ? 0 : a == 0 ? 90 : Round(std::atan(b / a) * kDegrees);
    return b == 0 ? 180 : Round(std::atan(b / a) * kDegrees + 180);
  }
  if (a == 0)
    return 270;
  if (a < 0)
    return Round(std::atan(b / a) * kDegrees + 180);
  const int h = Round(std::atan(b / a) * kDegrees + 360);
  return h == 360 ? 0 : h;
}

void CColorWheel::SetClientOrigin(int left, int top)
{
  m_left = left + 2;
  m_top = top + 6;
  m_right = m_left + SIZE;
  m_bottom = m_top + SIZE;
  m_cx = Round((m_left + m_right) * 0.5);
  m_cy = Round((m_top + m_bottom) * 0.5);
  m_radius = Round((m_right - m_left) * 0.5);
}

void CColorWheel::FindBoundary()
{
  const double L = m_nLightness;
  const int R = m_radius;
  int widest = 0;
  double X[MAX_BOUNDARY], Y[MAX_BOUNDARY];
  m_nBoundary = 0;
  for (int h = 0; h < 360; ++h)
  {
    const double t = h * kRadians, c = std::cos(t), s = std::sin(t);
    COLORREF colour = 0;
    if (Displayable(L, 128 * c, 128 * s, colour))
      continue;
    // Scanned from the rim inward: along some hues near black and near
    // white the displayable chromas have gaps, so the first displayable
    // radius from outside is not found by halving.
    int r = R - 1;
    for (; r > 0; --r)
      if (Displayable(L, 128.0 * r * c / R, 128.0 * r * s / R, colour))
        break;
    if (r == 0)
      Displayable(L, 0, 0, colour);
    widest = std::max(widest, r * 128 / R);
    if (m_nBoundary < MAX_BOUNDARY)
    {
      X[m_nBoundary] = r * c + m_cx;
      Y[m_nBoundary] = m_cy - r * s;
      m_anBoundaryHue[m_nBoundary] = h;
      m_aBoundaryColor[m_nBoundary] = colour;
      ++m_nBoundary;
    }
  }
  // The rim stands for the widest displayable chroma. Where no chroma is
  // displayable at all (L near 0 or 100) there is nothing to widen: the disc
  // then shows the one neutral colour.
  const double widen = widest > 0 ? 128.0 / widest : 1.0;
  for (int i = 0; i < m_nBoundary; ++i)
    m_aBoundary[i] = {Round(m_cx + (X[i] - m_cx) * widen), Round(m_cy - (m_cy - Y[i]) * widen)};
  m_nScale = widest;
}

void CColorWheel::Paint()
{
  m_nScale = 128;
  FindBoundary();
  // The first boundary entry of each hue.
  COLORREF hueColour[360];
  bool hasHue[360] = {};
  for (int i = m_nBoundary - 1; i >= 0; --i)
  {
    hasHue[m_anBoundaryHue[i]] = true;
    hueColour[m_anBoundaryHue[i]] = m_aBoundaryColor[i];
  }
  const int geometry[] = {m_left, m_top, m_cx, m_cy, m_radius};
  if (!std::equal(std::begin(geometry), std::end(geometry), m_anHueGeometry) || m_anPixelHue.empty())
  {
    // Which pixels lie in the disc, and their hues, change only with the
    // geometry: worked out once rather than on every paint.
    m_anPixelHue.resize(static_cast<std::size_t>(SIZE) * SIZE);
    short* hue = m_anPixelHue.data();
    for (int y = 0; y < SIZE; ++y)
    {
      const int dy = m_cy - (m_top + y);
      for (int x = 0; x < SIZE; ++x, ++hue)
      {
        const int dx = m_left + x - m_cx;
        *hue = Round(std::sqrt(static_cast<double>(dx * dx + dy * dy))) <= m_radius
                 ? static_cast<short>(HueOfOffset(dx, dy))
                 : static_cast<short>(-1);
      }
    }
    std::copy(std::begin(geometry), std::end(geometry), m_anHueGeometry);
  }
  m_image.assign(static_cast<std::size_t>(SIZE) * SIZE * 3, 0);
  const double L = m_nLightness, perPixel = static_cast<double>(m_nScale) / m_radius;
  BYTE* out = m_image.data();
  const short* hue = m_anPixelHue.data();
  for (int y = 0; y < SIZE; ++y)
  {
    const int dy = m_cy - (m_top + y);
    for (int x = 0; x < SIZE; ++x, out += 3, ++hue)
    {
      const int dx = m_left + x - m_cx;
      COLORREF colour = kSilver;
      if (*hue >= 0 && !Displayable(L, perPixel * dx, perPixel * dy, colour))
        colour = hasHue[*hue] ? hueColour[*hue] : 0;
      out[0] = GetBValue(colour);
      out[1] = GetGValue(colour);
      out[2] = GetRValue(colour);
    }
  }
}

bool CColorWheel::InsideDisc(int x, int y) const
{
  const int dx = x - m_cx, dy = m_cy - y;
  return Round(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy)) <= m_radius;
}

bool CColorWheel::PickColor(int x, int y)
{
  if (!InsideDisc(x, y))
    return false;
  const int dx = x - m_cx, dy = m_cy - y;
  const double L = m_nLightness, perPixel = static_cast<double>(m_nScale) / m_radius;
  const double a = perPixel * dx, b = perPixel * dy;
  m_dPickedA = a;
  m_dPickedB = b;
  COLORREF colour = 0;
  if (!Displayable(L, a, b, colour))
  {
    // The nearest displayable colour of the same hue towards the centre; the
    // picked a and b stay those of the click.
    const double t = HueOfOffset(dx, dy) * kRadians;
    const int d = Round(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    colour = RGB(255, 255, 255);
    for (int r = d - 1; r >= 0; --r)
    {
      COLORREF c = 0;
      if (Displayable(L, perPixel * r * std::cos(t), perPixel * r * std::sin(t), c))
      {
        colour = c;
        break;
      }
    }
  }
  m_pickedColor = colour;
  m_nPickedChroma = Round(std::sqrt(a * a + b * b));
  m_nPickedHue = HueOfAb(a, b);
  return true;
}
