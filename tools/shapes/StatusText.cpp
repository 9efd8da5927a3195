/*
 * Turns pixel measurements into status strings in the unit and resolution a STATUSUNIT carries.
 * StatusUnitOf takes that pair from the application state and a layer; the text builders then
 * depend on their arguments alone. Each builder picks its wording through LengthUnit and converts
 * through StatusLength, which asks LengthUnit too, so the label and the numbers cannot disagree.
 * Geometry is worked out in pixels first and converted last.
 */
#include "tools/shapes/StatusText.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
// Arguments must match the format exactly, int for %d and double for %f, as nothing converts them
// here. Text beyond 319 characters is cut.
std::string Format(const char* fmt, ...)
{
  char text[320];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// The unit code by its four bits read as a signed number; pixels for
// anything that is not a length unit.
int LengthUnit(const STATUSUNIT& unit)
{
  // Requiring a positive resolution here keeps the divisions in StatusLength from dividing by
  // zero.
  return unit.dDpi > 0 && unit.nUnit >= 1 && unit.nUnit <= 3 ? unit.nUnit : 0;
}
} // namespace

STATUSUNIT StatusUnitOf(const CTiledImage* layer)
{
  STATUSUNIT unit;
  const int bits = AppState().m_nUnits & 0xF;
  // Sign extension of four bits: 15 becomes -1 and so means pixels, while 0x12 masks to 2,
  // centimetres.
  unit.nUnit = bits >= 8 ? bits - 16 : bits;
  unit.dDpi = layer ? layer->m_nDpi : 0;
  return unit;
}

double StatusLength(const STATUSUNIT& unit, double pixels)
{
  switch (LengthUnit(unit))
  {
  case 1: return pixels * 25.4 / unit.dDpi;
  case 2: return pixels * 2.54 / unit.dDpi;
  case 3: return pixels / unit.dDpi;
  default: return pixels;
  }
}

std::string LineStatusText(const STATUSUNIT& unit, double dx, double dy)
{
  // The length is taken from the raw pixels and scaled once: 3 and 4 give 5 before conversion.
  return Format("dx = %6.2f, dy = %6.2f, Len = %6.2f", StatusLength(unit, dx), StatusLength(unit, dy),
                StatusLength(unit, std::sqrt(dx * dx + dy * dy)));
}

std::string BlockStatusText(const STATUSUNIT& unit, POINT p, int w, int h, bool ellipse)
{
  // Integer division drops the half: p.x = 10 with w = 5 gives a left of 5 and a middle of 7.
  const POINT tl{p.x - w, p.y - h};
  const POINT m{(tl.x + p.x) / 2, (tl.y + p.y) / 2};
  const int code = LengthUnit(unit);
  std::string text;
  if (code == 0)
    text = Format("TL(%d,%d), M(%d,%d), BR(%d,%d), w=%d,h=%d pixels", tl.x, tl.y, m.x, m.y, p.x, p.y, w, h);
  else
  {
    // Indexed by code - 1, since pixels were handled above; the tables further down keep an entry
    // 0 for pixels.
    static const char* const kFormats[] = {
        "TL(%.1f,%.1f), M(%.1f,%.1f), BR(%.1f,%.1f), w=%.1f,h=%.1f",
        "TL(%.2f,%.2f), M(%.2f,%.2f), BR(%.2f,%.2f), w=%.2f,h=%.2f",
        "TL(%.3f,%.3f), M(%.3f,%.3f), BR(%.3f,%.3f), w=%.3f,h=%.3f"};
    auto u = [&](int v) { return StatusLength(unit, v); };
    text = Format(kFormats[code - 1], u(tl.x), u(tl.y), u(m.x), u(m.y), u(p.x), u(p.y), u(w), u(h));
  }
  if (!ellipse)
    return text + " ";
  // The semi-axes: half the width and height in the unit.
  static const char* const kRadius[] = {" , r=%.1f", " , r=%.1f", " , r=%.2f", " , r=%.3f"};
  static const char* const kAxes[] = {" , a=%.1f, b=%.1f", " , a=%.1f, b=%.1f", " , a=%.2f, b=%.2f",
                                      " , a=%.3f, b=%.3f"};
  // Multiplying by 0.5 keeps the half pixel, so a width of 5 gives 2.5 even in pixels.
  const double a = StatusLength(unit, w * 0.5), b = StatusLength(unit, h * 0.5);
  return text + (w == h ? Format(kRadius[code], a) : Format(kAxes[code], a, b));
}

std::string EllipseStatusText(const STATUSUNIT& unit, double radians, int w, int h)
{
  const double degrees = radians * 180.0 / M_PI;
  switch (LengthUnit(unit))
  {
  case 1: return Format("Angle=%5.2f, Width=%.1f, Height=%.1f mm", degrees, StatusLength(unit, w), StatusLength(unit, h));
  case 2: return Format("Angle=%5.2f, Width=%.2f, Height=%.2f cm", degrees, StatusLength(unit, w), StatusLength(unit, h));
  case 3:
    return Format("Angle=%5.2f, Width=%.3f, Height=%.3f inch", degrees, StatusLength(unit, w), StatusLength(unit, h));
  default: return Format("Angle=%5.2f, Width=%d, Height=%d pixels", degrees, w, h);
  }
}

std::string RulerStatusText(const STATUSUNIT& unit, POINT s, POINT e)
{
  const double dx = e.x - s.x, dy = e.y - s.y, dl = std::sqrt(dx * dx + dy * dy);
  auto u = [&](double v) { return StatusLength(unit, v); };
  switch (LengthUnit(unit))
  {
  case 1:
    return Format("Start(%.1f, %.1f), End(%.1f, %.1f), dX=%.1f, dY=%.1f, dL=%.1f mm", u(s.x), u(s.y), u(e.x), u(e.y),
                  u(dx), u(dy), u(dl));
  case 2:
    return Format("Start(%.2f, %.2f), End(%.2f, %.2f), dX=%.2f, dY=%.2f, dL=%.2f cm", u(s.x), u(s.y), u(e.x), u(e.y),
                  u(dx), u(dy), u(dl));
  case 3:
    return Format("Start(%.3f, %.3f), End(%.3f, %.3f), dX=%.3f, dY=%.3f, dL=%.3f inch", u(s.x), u(s.y), u(e.x),
                  u(e.y), u(dx), u(dy), u(dl));
  default:
    // Lengths keep a decimal even in pixels, because a diagonal is rarely whole: (0,0) to (1,1)
    // shows 1.4.
    return Format("Start(%0d,%0d), End(%0d,%0d), dX=%.1f, dY=%.1f, dL=%.1f pixels", s.x, s.y, e.x, e.y, dx, dy, dl);
  }
}
