/*
 * Keeps a parallelogram as three whole-pixel points plus the centre, two half-diagonals and two
 * angles derived from them, and edits it by mouse. Edits of single points refresh the derived
 * values, while turning and scaling change the angles or radii and rebuild the points from those.
 * A drag is a press that records what was grabbed, steps that apply the mouse position, and a
 * release that applies the last step before it disarms. Moves and turns work from the previous
 * step's mouse position, scaling from the absolute one.
 */
#include "tools/text/OutlinePasteFrame.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

namespace
{

constexpr int IDS_READY = 57345; // "For Help, press F1"
constexpr double kDegreesPerRadian = -57.29577951308232; // counter-clockwise on screen positive

// Points computed from doubles: add 0.5 and take the whole part below, so
// that a point left of or above the layer rounds as one inside it does
// (dropping the fraction of -24.5 would give -24 for -25).
int RoundPoint(double v)
{
  return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

double FrameAngle(double ax, double ay, double bx, double by)
{
  const double dx = bx - ax, dy = by - ay;
  // Catches the vertical first, so that the division below never meets a dx of 0. Two equal points
  // end here too and give pi/2, since dy = 0 counts as downwards.
  if (std::fabs(dx) < 1e-8)
    return dy >= 0 ? 1.5707963267948966 : 4.71238898038469;
  const double a = std::atan(dy / dx);
  // atan covers only the right half-plane, so the left one needs pi added: dx = -1, dy = -1 gives
  // pi/4 + pi = 5 pi/4.
  return dx < 0 ? a + std::numbers::pi : a;
}

std::string FrameRotatedText(double degrees)
{
  return CLocaleFormat("Rotated angle: %7.3f", degrees);
}

std::string FrameScaleText(double scale)
{
  return CLocaleFormat("Scale: %7.3f", scale);
}

bool FramePointsFromBounds(int left, int top, int right, int bottom, double scale, POINT points[3])
{
  // In doubles: the bounds of a damaged file may be anything an int holds.
  const double x1 = left + std::round(scale * (static_cast<double>(right) - left));
  const double y2 = top + std::round(scale * (static_cast<double>(bottom) - top));
  // The negated <= refuses NaN as well, so the casts below only see values an int can hold. The
  // scaled corners are tested, not right and bottom: left 10, right 21 and scale 0.5 give x1 = 10
  // + round(5.5) = 16.
  for (double v : {double(left), double(top), x1, y2})
    if (!(std::fabs(v) <= FRAME_MAX_COORD))
      return false;
  points[0] = {left, top};
  points[1] = {static_cast<int>(x1), top};
  points[2] = {left, static_cast<int>(y2)};
  return true;
}

bool COutlinePasteFrame::Setup(int left, int top, int right, int bottom, double scale, int layerWidth,
                               int layerHeight)
{
  POINT p[3];
  if (!FramePointsFromBounds(left, top, right, bottom, scale, p))
    return false;
  std::copy(std::begin(p), std::end(p), m_pt);
  ShiftIntoLayer(layerWidth, layerHeight);
  return true;
}

void COutlinePasteFrame::ShiftIntoLayer(int layerWidth, int layerHeight)
{
  // The remainder keeps the sign of P0, as the division of the machine does:
  // a frame left of or above the layer stays where it is.
  const int dx = layerWidth > 0 ? m_pt[0].x - m_pt[0].x % layerWidth : 0;
  const int dy = layerHeight > 0 ? m_pt[0].y - m_pt[0].y % layerHeight : 0;
  for (POINT& p : m_pt)
    p.x -= dx, p.y -= dy;
  Recompute();
}

void COutlinePasteFrame::Recompute()
{
  // P1 + P2 equals P0 + Q, so this is the middle of both diagonals and the radii are half their
  // lengths. A sheared frame has unequal diagonals, hence two radii and two angles.
  m_dCenterX = (m_pt[1].x + m_pt[2].x) / 2.0;
  m_dCenterY = (m_pt[1].y + m_pt[2].y) / 2.0;
  m_dRadius1 = std::hypot(m_pt[0].x - m_dCenterX, m_pt[0].y - m_dCenterY);
  m_dRadius2 = std::hypot(m_pt[1].x - m_dCenterX, m_pt[1].y - m_dCenterY);
  m_dAngle1 = FrameAngle(m_dCenterX, m_dCenterY, m_pt[0].x, m_pt[0].y);
  m_dAngle2 = FrameAngle(m_dCenterX, m_dCenterY, m_pt[1].x, m_pt[1].y);
}

void COutlinePasteFrame::PointsFromRadii(double r1, double r2)
{
  m_pt[0] = {RoundPoint(m_dCenterX + r1 * std::cos(m_dAngle1)), RoundPoint(m_dCenterY + r1 * std::sin(m_dAngle1))};
  m_pt[1] = {RoundPoint(m_dCenterX + r2 * std::cos(m_dAngle2)), RoundPoint(m_dCenterY + r2 * std::sin(m_dAngle2))};
  // P2 is P1 mirrored through C, not rounded on its own, so C stays their exact midpoint. C is
  // half a whole number, so the cast loses nothing: C = 12.5 and P1 = 20 give P2 = 5.
  m_pt[2] = {static_cast<int>(2 * m_dCenterX - m_pt[1].x), static_cast<int>(2 * m_dCenterY - m_pt[1].y)};
}

void COutlinePasteFrame::Turn(double d)
{
  // The angles add up unrounded and are not read back from the rounded points, so many small steps
  // of a turn do not gather rounding errors.
  m_dAngle1 += d;
  m_dAngle2 += d;
  PointsFromRadii(m_dRadius1, m_dRadius2);
}

double COutlinePasteFrame::ScaleFactor(double mx, double my) const
{
  // A frame shrunk to its centre has no direction to scale along.
  if (m_dRadius1 < 1e-12)
    return 1.0;
  double length;
  // A vertical direction has no usable tangent; there the height difference alone is the
  // projection.
  if (std::fabs(m_dAngle1 - 1.5707963267948966) >= 1e-8 && std::fabs(m_dAngle1 - 4.71238898038469) >= 1e-8)
  {
    const double ex = mx - m_dCenterX, ey = my - m_dCenterY;
    const double h = std::tan(m_dAngle1);
    // g is the signed distance of M from the line through C at angle 1. With C = (0, 0), h = 1 and
    // M = (3, 1), g^2 = 2 and e^2 = 10, so the length is sqrt(8).
    const double g = (m_dCenterY - m_dCenterX * h + (h * mx - my)) / std::sqrt(h * h + 1);
    // e^2 - g^2 is the square of the projection; rounding may take it a
    // hair below 0 on the line through C.
    length = std::sqrt(std::max(0.0, ex * ex + ey * ey - g * g));
  }
  else
    length = std::fabs(my - m_dCenterY);
  return length / m_dRadius1;
}

void COutlinePasteFrame::ShowScaled(double f)
{
  // Since the radii stay, f counts from the size at the press: steps with 1.5 and then 2 show
  // twice the size, not three times.
  PointsFromRadii(f * m_dRadius1, f * m_dRadius2);
}

void COutlinePasteFrame::MoveBy(int dx, int dy)
{
  for (POINT& p : m_pt)
    p.x += dx, p.y += dy;
  m_dCenterX += dx;
  m_dCenterY += dy;
}

void COutlinePasteFrame::MirrorH()
{
  // Q depends on all three points, so it is taken before the swap. (0, 0), (10, 0), (0, 5) become
  // (0, 5), (10, 5), (0, 0): the same area with its corners renamed.
  const POINT q = Q();
  std::swap(m_pt[0], m_pt[2]);
  m_pt[1] = q;
  Recompute();
}

void COutlinePasteFrame::MirrorV()
{
  const POINT q = Q();
  std::swap(m_pt[0], m_pt[1]);
  m_pt[2] = q;
  Recompute();
}

FRAMECLIENT COutlinePasteFrame::Client(const ToClient& toClient) const
{
  FRAMECLIENT c;
  c.p0 = toClient(m_pt[0]);
  c.p1 = toClient(m_pt[1]);
  c.p2 = toClient(m_pt[2]);
  c.q = {c.p1.x + c.p2.x - c.p0.x, c.p1.y + c.p2.y - c.p0.y};
  c.m02 = {(c.p0.x + c.p2.x) / 2, (c.p0.y + c.p2.y) / 2};
  c.m01 = {(c.p0.x + c.p1.x) / 2, (c.p0.y + c.p1.y) / 2};
  return c;
}

BOOL COutlinePasteFrame::InSquare(POINT centre, POINT at)
{
  // Half open: a centre at 100 takes 95 to 104.
  return at.x >= centre.x - FRAME_HANDLE_HALF && at.x < centre.x + FRAME_HANDLE_HALF &&
         at.y >= centre.y - FRAME_HANDLE_HALF && at.y < centre.y + FRAME_HANDLE_HALF;
}

int COutlinePasteFrame::HitHandle(const FRAMECLIENT& c, POINT at, BOOL scale)
{
  if (scale)
    return InSquare(c.p0, at) ? FRAME_HANDLE_SCALE : 0;
  const std::pair<POINT, int> handles[] = {{c.p0, FRAME_HANDLE_P0},
                                           {c.p1, FRAME_HANDLE_P1},
                                           {c.p2, FRAME_HANDLE_P2},
                                           {c.m02, FRAME_HANDLE_EDGE02},
                                           {c.m01, FRAME_HANDLE_EDGE01}};
  for (const auto& [centre, flag] : handles)
    if (InSquare(centre, at))
      return flag;
  return 0;
}

BOOL COutlinePasteFrame::Inside(const FRAMECLIENT& c, POINT at)
{
  // Even-odd test of the pixel's centre: for a frame with axis-parallel
  // sides this is the rectangle test with the right and bottom borders
  // outside, and a turned frame takes the pixels a region of its corners
  // would fill.
  const POINT poly[4] = {c.p0, c.p1, c.q, c.p2};
  const double px = at.x + 0.5, py = at.y + 0.5;
  bool inside = false;
  for (int i = 0, j = 3; i < 4; j = i++)
  {
    const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    // The first test fails for a horizontal edge, so the division by yj - yi is never reached with
    // 0.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
      inside = !inside;
  }
  return inside ? TRUE : FALSE;
}

void COutlinePasteFrame::Press(POINT image, POINT client, const ToClient& toClient, BOOL scale, std::string* status)
{
  status->clear();
  m_ptPress = m_ptStart = image;
  const FRAMECLIENT c = Client(toClient);
  if (scale)
  {
    if (InSquare(c.p0, client))
    {
      m_nHandles |= FRAME_HANDLE_SCALE;
      *status = FrameScaleText(m_dScale);
      return;
    }
  }
  else if (const int handle = HitHandle(c, client, FALSE))
  {
    m_nHandles |= handle;
    return;
  }
  // Reached with scale too when P0 was missed, so the turn at Q and the move work in both modes.
  if (!InSquare(c.q, client))
  {
    if (Inside(c, client))
      m_nMove = 1;
  }
  else
  {
    m_nHandles |= FRAME_HANDLE_TURN;
    *status = FrameRotatedText(0);
  }
}

void COutlinePasteFrame::Apply(POINT m, BOOL ctrl, BOOL release, std::string* status)
{
  const int dx = m.x - m_ptPress.x, dy = m.y - m_ptPress.y;
  if (m_nMove || ctrl)
    MoveBy(dx, dy);
  else if (m_nHandles & FRAME_HANDLE_P0)
  {
    // C, radius 2 and angle 2 rest on P1 and P2 alone and need no update here; Q moves the
    // opposite way.
    m_pt[0].x += dx, m_pt[0].y += dy;
    m_dRadius1 = std::hypot(m_pt[0].x - m_dCenterX, m_pt[0].y - m_dCenterY);
    m_dAngle1 = FrameAngle(m_dCenterX, m_dCenterY, m_pt[0].x, m_pt[0].y);
  }
  else if (m_nHandles & (FRAME_HANDLE_P1 | FRAME_HANDLE_P2 | FRAME_HANDLE_EDGE01 | FRAME_HANDLE_EDGE02))
  {
    // Bit k stands for m_pt[k]: the edge P0-P2 gives 1 | 4 and moves those two, while P1 and Q
    // stay.
    const int moved = (m_nHandles & FRAME_HANDLE_P1)     ? 2
                      : (m_nHandles & FRAME_HANDLE_P2)   ? 4
                      : (m_nHandles & FRAME_HANDLE_EDGE02) ? 1 | 4
                                                         : 1 | 2;
    for (int k = 0; k < 3; ++k)
      if (moved & (1 << k))
        m_pt[k].x += dx, m_pt[k].y += dy;
    Recompute();
  }
  else if (m_nHandles & FRAME_HANDLE_TURN)
  {
    const double now = FrameAngle(m_dCenterX, m_dCenterY, m.x, m.y);
    Turn(now - FrameAngle(m_dCenterX, m_dCenterY, m_ptPress.x, m_ptPress.y));
    *status = FrameRotatedText((now - FrameAngle(m_dCenterX, m_dCenterY, m_ptStart.x, m_ptStart.y)) *
                               kDegreesPerRadian);
  }
  else if (m_nHandles & FRAME_HANDLE_SCALE)
  {
    const double f = ScaleFactor(m.x, m.y);
    if (release)
    {
      // Only the release multiplies the radii and m_dScale; Turn(0) then rebuilds the points from
      // the new radii.
      m_dRadius1 *= f;
      m_dRadius2 *= f;
      Turn(0);
      m_dScale *= f;
    }
    else
    {
      ShowScaled(f);
      *status = FrameScaleText(f * m_dScale);
    }
  }
  m_ptPress = m;
}

void COutlinePasteFrame::Drag(POINT image, BOOL ctrl, std::string* status)
{
  status->clear();
  Apply(image, ctrl, FALSE, status);
}

void COutlinePasteFrame::Release(POINT image, BOOL ctrl, std::string* status)
{
  status->clear();
  Apply(image, ctrl, TRUE, status);
  if (m_nHandles & (FRAME_HANDLE_TURN | FRAME_HANDLE_SCALE))
    *status = LoadString(IDS_READY);
  // Cleared last, because Apply and the status test above still need the flags.
  m_nMove = 0;
  m_nHandles = 0;
}
