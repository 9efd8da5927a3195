#include "tools/text/TextShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// An angle brought into [0, 2 pi).
double Norm(double a)
{
  a = std::fmod(a, kTwoPi);
  return a < 0.0 ? a + kTwoPi : a;
}

// How far apart two directions are, at most pi.
double Apart(double a, double b)
{
  const double d = Norm(a - b);
  return std::min(d, kTwoPi - d);
}

// A box-frame offset (u, v) as an image point.
DPOINT FromBox(const TEXTBOX& box, double u, double v)
{
  return RotatePoint(box.A, box.C.x, box.C.y, box.C.x + u, box.C.y + v);
}

// The line a handle moves along, and how its free coordinate m (u on a
// horizontal line, v on a vertical one) gives the parameter:
// p = (base + sign m) / size, within [lo, hi].
struct HANDLELINE
{
  bool horizontal; // v = at, u free; else u = at, v free
  double at;
  double base;
  double sign;
  double size;
  double lo, hi;
  bool p1; // sets p1, else p2

  double Param(double m) const { return (base + sign * m) / size; }
  double Free(double p) const { return (p * size - base) * sign; }
  DPOINT Point(double m) const { return horizontal ? DPOINT{m, at} : DPOINT{at, m}; }
};

bool LineOf(int shape, const TEXTBOX& box, HANDLELINE* line)
{
  const double hw = box.W / 2.0, hh = box.H / 2.0;
  switch (shape)
  {
  case 1:
    *line = {true, -(hh + 10.0), hw, 1.0, box.W, 0.0, 0.5, true};
    return true;
  case 2:
    *line = {true, hh + 10.0, hw, 1.0, box.W, 0.0, 0.5, true};
    return true;
  case 3:
  case 12:
    *line = {false, -(hw + 10.0), hh, 1.0, box.H, 0.0, 1.0, false};
    return true;
  case 5:
  case 6:
  case 10:
    *line = {false, -(hw + 10.0), hh, 1.0, box.H, 0.0, 0.5, false};
    return true;
  case 4:
  case 13:
    *line = {false, -(hw + 10.0), hh, -1.0, box.H, 0.0, 1.0, false};
    return true;
  case 7:
    *line = {false, -(hw + 10.0), hh, -1.0, box.H, 0.0, 0.5, false};
    return true;
  case 11:
    *line = {false, hw + 10.0, hh, -1.0, box.H, 0.0, 0.5, false};
    return true;
  default:
    return false;
  }
}

} // namespace

DPOINT RotatePoint(double a, double cx, double cy, double px, double py)
{
  const double c = std::cos(a), s = std::sin(a);
  return {cx + (px - cx) * c - (py - cy) * s, cy + (py - cy) * c + (px - cx) * s};
}

void CTextShape::SetShapeDefaults()
{
  switch (m_nShape)
  {
  case 1:
  case 2:
    m_dP1 = 0.25;
    break;
  case 5:
    // The bevelled bands need a width of their own: a quarter of the text
    // at each end, as wide as the other shapes' default parameter.
    m_dP1 = 0.25;
    m_dP2 = 0.25;
    break;
  case 6:
  case 7:
  case 10:
  case 11:
    m_dP2 = 0.25;
    break;
  case 3:
  case 4:
  case 8:
  case 9:
  case 12:
  case 13:
    m_dP2 = 0.5;
    break;
  default:
    break;
  }
}

void CTextShape::ChangeShape(int shape)
{
  m_nShape = shape;
  if (shape != 0)
    m_dP1 = m_dP2 = 0.0;
  SetShapeDefaults();
}

DPOINT CTextShape::WarpPoint(double x, double y, double Wt, double Ht) const
{
  const double hW = Wt / 2.0, hH = Ht / 2.0;
  const double A = Ht * m_dP2;
  switch (m_nShape)
  {
  case 1:
  case 2:
  {
    const double theta = std::atan2(Wt * m_dP1, Ht);
    const double t = theta * (m_nShape == 1 ? y : Ht - y);
    if (x < hW)
      return {t + x * (hW - t) / hW, y};
    if (x > hW)
      return {Wt - t - (Wt - x) * (hW - t) / hW, y};
    return {x, y};
  }
  case 3:
  {
    const double theta = std::atan2(A, hW);
    if (x < hW)
      return {x, y * (theta * x + Ht - A) / Ht};
    if (x > hW)
      return {x, y * (theta * (Wt - x) + Ht - A) / Ht};
    return {x, y};
  }
  case 4:
  {
    const double theta = std::atan2(A, hW);
    if (x < hW)
      return {x, y * (theta * x + Ht - A) / Ht + A - theta * x};
    if (x > hW)
      return {x, y * (theta * (Wt - x) + Ht - A) / Ht + theta * (x - Wt + hW)};
    return {x, y};
  }
  case 5:
  {
    const double w = Wt * m_dP1;
    const double theta = std::atan2(A, w);
    if (x < w)
      return {x, y * (hH - A + theta * x) / hH + A - theta * x};
    if (x > Wt - w)
    {
      const double e = x - Wt;
      return {x, y * (hH - A - theta * e) / hH + theta * (e + w)};
    }
    return {x, y};
  }
  case 6:
    return {x, A / Wt * x + y * (Ht - A) / Ht};
  case 7:
    return {x, A + y * (Ht - A) / Ht - A / Wt * x};
  case 8:
  case 9:
  {
    const double phi = m_dP2 / 2.0;
    const double cot = std::cos(phi) / std::sin(phi);
    const double X = std::atan2(hW - x, hW * cot);
    if (m_nShape == 8)
    {
      const DPOINT p = RotatePoint(phi, 0.0, 0.0, 0.0, y);
      return RotatePoint(X - phi, hW, -hW * cot, p.x, p.y);
    }
    const DPOINT p = RotatePoint(-phi, 0.0, Ht, 0.0, y);
    return RotatePoint(phi - X, hW, hH + hW / std::sin(phi), p.x, p.y);
  }
  case 10:
  case 11:
  {
    const double t = std::atan2(A, Wt) * x;
    if (m_nShape == 10)
      return {x, y * (hH - A + t) / hH + A - t};
    return {x, y * (hH - t) / hH + t};
  }
  case 12:
  case 13:
  {
    const double s = A / hW, k = (Ht - A) / Ht;
    const double rise = s * std::min(x, Wt - x);
    return {x, m_nShape == 12 ? k * y + rise : A + k * y - rise};
  }
  default:
    return {x, y};
  }
}

void CTextShape::SetShapeHandle(const TEXTBOX& box)
{
  const double hw = box.W / 2.0, hh = box.H / 2.0;
  double u = 0.0, v = 0.0;
  HANDLELINE line;
  if (m_nShape == 8 || m_nShape == 9)
  {
    const double phi = m_dP2 / 2.0;
    const double rise = hw / std::sin(phi) * (1.0 - std::cos(phi));
    v = m_nShape == 8 ? -(hh + rise) : hh + rise;
  }
  else if (LineOf(m_nShape, box, &line))
  {
    const DPOINT at = line.Point(line.Free(line.p1 ? m_dP1 : m_dP2));
    u = at.x;
    v = at.y;
  }
  else
    return;
  const DPOINT p = FromBox(box, u, v);
  m_ptHandle = {CPathRaster::RoundPixel(p.x), CPathRaster::RoundPixel(p.y)};
}

void CTextShape::DragShapeHandle(const TEXTBOX& box, DPOINT q)
{
  const double hw = box.W / 2.0, hh = box.H / 2.0;
  // q in the box's frame.
  const DPOINT local = RotatePoint(-box.A, box.C.x, box.C.y, q.x, q.y);
  const double uq = local.x - box.C.x, vq = local.y - box.C.y;
  HANDLELINE line;
  if (m_nShape == 8 || m_nShape == 9)
  {
    // Along the handle's axis (up the box for the arch, down for the bowl).
    const double d = std::fabs(vq);
    m_dP2 = d <= hh ? 0.1 : d < hh + hw ? 4.0 * std::atan((d - hh) / hw) : TEXT_SHAPE_MAX_ARC;
  }
  else if (LineOf(m_nShape, box, &line))
  {
    // The ray from C through q meets the line between the range's two ends
    // exactly when its direction lies between theirs (they are less than pi
    // apart, both on the line's side); outside, the nearer end wins.
    const auto direction = [&](double m) {
      const DPOINT p = line.Point(m);
      const DPOINT image = FromBox(box, p.x, p.y);
      return Norm(std::atan2(image.y - box.C.y, image.x - box.C.x));
    };
    const double toLo = direction(line.Free(line.lo)), toHi = direction(line.Free(line.hi));
    const double mouse = Norm(std::atan2(q.y - box.C.y, q.x - box.C.x));
    double from = toLo, width = Norm(toHi - toLo);
    if (width > kPi)
    {
      from = toHi;
      width = kTwoPi - width;
    }
    const double across = line.horizontal ? vq : uq;
    double p;
    if (Norm(mouse - from) <= width && across != 0.0)
    {
      const double m = line.horizontal ? uq * line.at / vq : vq * line.at / uq;
      p = std::clamp(line.Param(m), line.lo, line.hi);
    }
    else
      p = Apart(mouse, toLo) <= Apart(mouse, toHi) ? line.lo : line.hi;
    (line.p1 ? m_dP1 : m_dP2) = p;
  }
  else
    return;
  SetShapeHandle(box);
}
