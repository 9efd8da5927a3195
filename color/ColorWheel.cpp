#include "color/ColorWheel.h"

#include "imaging/ColorModels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kSilver = RGB(192, 192, 192);

// (L, a, b) tested for the display: the colour, and whether it is displayable
// (white when not).
bool Displayable(double L, double a, double b, COLORREF& colour)
{
  BYTE bgr[3];
  int inGamut = 0;
  LabToBgrChecked(L, a, b, bgr, &inGamut);
  colour = RGB(bgr[2], bgr[1], bgr[0]);
  return inGamut != 0;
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
  m_image.assign(static_cast<std::size_t>(SIZE) * SIZE * 3, 0);
  const double L = m_nLightness, perPixel = static_cast<double>(m_nScale) / m_radius;
  BYTE* out = m_image.data();
  for (int y = 0; y < SIZE; ++y)
  {
    const int dy = m_cy - (m_top + y);
    for (int x = 0; x < SIZE; ++x, out += 3)
    {
      const int dx = m_left + x - m_cx;
      COLORREF colour = kSilver;
      if (Round(std::sqrt(static_cast<double>(dx * dx + dy * dy))) <= m_radius &&
          !Displayable(L, perPixel * dx, perPixel * dy, colour))
      {
        const int h = HueOfOffset(dx, dy);
        colour = hasHue[h] ? hueColour[h] : 0;
      }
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
