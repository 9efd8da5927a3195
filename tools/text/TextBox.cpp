/*
 * Keeps a rotatable rectangle as centre, turn, width and height, and derives from these its handle
 * points, first exact and then rounded to pixels. Hit testing and key mapping are free functions
 * without state; the class methods change the box. A drag needs TakeSnapshot first, since
 * DragHandle measures from the snapshot centre and the size passed in, not from the previous mouse
 * step. Resizing, rotating and turning end in UpdateBoxPoints, while Move shifts the finished
 * points directly.
 */
#include "tools/text/TextBox.h"

#include "imaging/PathRaster.h"

#include <cmath>

namespace {

constexpr double kEighth = M_PI / 4.0;
constexpr double kEighthsPerRadian = 1.2732395447351628; // 4 / pi
constexpr double kHalfEighth = 0.39269908169872414;     // pi / 8
constexpr std::size_t kFaceNameField = 32;               // bytes, with the terminator

DPOINT Plus(DPOINT a, double s, double x, double y) { return {a.x + s * x, a.y + s * y}; }
DPOINT Mid(DPOINT a, DPOINT b) { return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

BOOL InSquare(POINT p, POINT m)
{
  // The square is half-open: with a reach of 6 it covers 12 pixels, from m - 6 up to and including
  // m + 5.
  return p.x >= m.x - TEXT_HIT_REACH && p.x < m.x + TEXT_HIT_REACH && p.y >= m.y - TEXT_HIT_REACH &&
         p.y < m.y + TEXT_HIT_REACH;
}

// Alternate (even-odd) fill of the polygon through points 1..8.
BOOL InBox(const POINT (&c)[TEXT_BOX_POINTS], POINT m)
{
  BOOL inside = FALSE;
  for (int i = 1, j = 8; i <= 8; j = i++)
  {
    const double yi = c[i].y, yj = c[j].y;
    // True only when the edge crosses the mouse's row, so horizontal edges are skipped and the
    // division by yj - yi never sees zero.
    if ((yi > m.y) != (yj > m.y))
    {
      const double x = c[i].x + (m.y - yi) * (c[j].x - c[i].x) / (yj - yi);
      if (m.x < x)
        inside = !inside;
    }
  }
  return inside;
}

} // namespace

int TextSizingCursor(POINT centre, POINT handle)
{
  double t = std::atan2(double(handle.y - centre.y), double(handle.x - centre.x)) * 180.0 / M_PI;
  if (t < 0.0)
    t += 360.0;
  // Adding 22.5 centres each 45-degree sector on its direction: 45 gives 67.5 / 45, case 1, while
  // 350 gives 8 and lands in default together with 0 and 180.
  switch (int((t + 22.5) / 45.0))
  {
  case 1:
  case 5:
    return IDC_TEXT_SIZENWSE;
  case 2:
  case 6:
    return IDC_TEXT_SIZENS;
  case 3:
  case 7:
    return IDC_TEXT_SIZENESW;
  default:
    return IDC_TEXT_SIZEWE;
  }
}

TEXTHIT TextHitTest(const POINT (&client)[TEXT_BOX_POINTS], const POINT* shapeHandle, POINT m)
{
  // The order settles overlaps: on a tiny box the lowest-numbered resize handle wins, then the
  // rotation handle.
  for (int k = 1; k <= 8; ++k)
    if (InSquare(client[k], m))
      return {k, TextSizingCursor(client[0], client[k])};
  if (InSquare(client[TEXT_HIT_ROTATE], m))
    return {TEXT_HIT_ROTATE, IDC_TEXT_ROTATE};
  // The shape handle is tested last but overrides both inside and outside, so it can be grabbed
  // even where it lies beyond the box.
  TEXTHIT r = InBox(client, m) ? TEXTHIT{TEXT_HIT_INSIDE, IDC_TEXT_MOVE} : TEXTHIT{};
  if (shapeHandle && InSquare(*shapeHandle, m))
    r = {TEXT_HIT_SHAPE, IDC_TEXT_SHAPE};
  return r;
}

double TextNextEighth(double a)
{
  if (a < 0.0)
    a += 2.0 * M_PI;
  // The small slack keeps a turn that is a multiple of 45 degrees but came
  // back from the wrap a hair below it from stepping onto itself.
  int v = int(std::floor(a * kEighthsPerRadian + 1e-9)) + 1;
  // v runs from 1 to 8 for a turn within one circle; 5 to 8 wrap to -3 to 0. A turn of pi gives 5,
  // hence -135 degrees.
  if (v > 4)
    v -= 8;
  return v * kEighth;
}

double TextSnapEighth(double a)
{
  if (a < 0.0)
    a += 2.0 * M_PI;
  int v = int(a * kEighthsPerRadian);
  // An exact half stays at the lower multiple. 350 degrees gives v = 7 with 35 left over, so it
  // becomes 8, a full 2 pi rather than 0.
  if (a - v * kEighth > kHalfEighth)
    ++v;
  return v * kEighth;
}

std::string TextFitFaceName(const std::string& name)
{
  return name.size() < kFaceNameField ? name : std::string("Arial");
}

TEXTKEY TextKeyAction(UINT key)
{
  switch (key)
  {
  case ' ':
    return TEXTKEY::Commit;
  case 'C':
  case 'c':
    return TEXTKEY::Respace;
  case 'D':
  case 'd':
    return TEXTKEY::Draw;
  case 'R':
  case 'r':
    return TEXTKEY::Turn;
  case 'S':
  case 's':
    return TEXTKEY::Reshape;
  case 'T':
  case 't':
    return TEXTKEY::Refont;
  default:
    return TEXTKEY::Ignore;
  }
}

void CTextBox::Round()
{
  for (int i = 0; i < TEXT_BOX_POINTS; ++i)
    m_aPixels[i] = {CPathRaster::RoundPixel(m_aPoints[i].x), CPathRaster::RoundPixel(m_aPoints[i].y)};
}

void CTextBox::UpdateBoxPoints(CTextShape* shape)
{
  const DPOINT c = m_box.C;
  const double a = m_box.A, hw = m_box.W / 2.0, hh = m_box.H / 2.0;
  const double r = std::sqrt(hw * hw + hh * hh), d = std::atan2(hh, hw);
  const double ux = std::cos(a), uy = std::sin(a);
  DPOINT* p = m_aPoints;
  p[0] = c;
  p[1] = Plus(c, hw, ux, uy);
  p[2] = Plus(c, r, std::cos(a + d), std::sin(a + d));
  p[3] = Plus(c, hh, std::cos(a + M_PI / 2.0), std::sin(a + M_PI / 2.0));
  p[8] = Plus(c, r, std::cos(a - d), std::sin(a - d));
  // Mirrors points 1, 2, 3 and 8 through the centre to get 5, 6, 7 and 4, so those four must be
  // set before the loop.
  for (int k = 1; k <= 4; ++k)
  {
    const DPOINT& o = p[k == 4 ? 8 : k];
    p[k + 4 == 8 ? 4 : k + 4] = {2.0 * c.x - o.x, 2.0 * c.y - o.y};
  }
  p[9] = Plus(c, hw + TEXT_ROTATE_REACH, ux, uy);
  Round();
  if (shape)
    shape->SetShapeHandle(m_box);
}

void CTextBox::Reset(POINT centre, CTextShape* shape)
{
  // Only m_box changes here; the points and pixels stay as they were until UpdateBoxPoints runs.
  m_box = TEXTBOX{};
  m_box.C = {double(centre.x), double(centre.y)};
  if (shape)
    shape->SetShapeDefaults();
}

void CTextBox::Move(POINT delta, CTextShape* shape)
{
  for (DPOINT& p : m_aPoints)
    p = {p.x + delta.x, p.y + delta.y};
  m_box.C = m_aPoints[0];
  Round();
  if (shape)
    shape->m_ptHandle = {shape->m_ptHandle.x + delta.x, shape->m_ptHandle.y + delta.y};
}

void CTextBox::DragHandle(int hit, DPOINT q, double W0, double H0, BOOL shift, CTextShape* shape)
{
  const DPOINT s = m_ptSnapshot;
  const double a = m_box.A, hw0 = W0 / 2.0, hh0 = H0 / 2.0, d0 = std::atan2(hh0, hw0);
  const double l = std::hypot(q.x - s.x, q.y - s.y);
  const double ux = std::cos(a), uy = std::sin(a), nx = std::cos(a + M_PI / 2.0), ny = std::sin(a + M_PI / 2.0);
  // Point 4 lies opposite 8 and 8 opposite 4.
  const auto opposite = [](int k) { return k <= 4 ? (k == 4 ? 8 : k + 4) : (k == 8 ? 4 : k - 4); };
  double w = W0, h = H0;
  DPOINT grabbed = m_box.C;
  switch (hit)
  {
  case 1:
  case 5:
    // The opposite edge stays hw0 behind the snapshot centre. With W0 = 100 and l = 80 the width
    // is 130, and the new centre lies 15 along the axis.
    w = l + hw0;
    grabbed = Plus(s, hit == 1 ? l : -l, ux, uy);
    break;
  case 3:
  case 7:
    h = l + hh0;
    grabbed = Plus(s, hit == 3 ? l : -l, nx, ny);
    break;
  case 2:
  case 4:
  case 6:
  case 8:
  {
    // Growing along the old diagonal keeps the proportions: 80 x 60 with l = 75 gives 100 x 75.
    w = hw0 + l * std::cos(d0);
    h = hh0 + l * std::sin(d0);
    const double dir = hit == 2 ? a + d0 : hit == 8 ? a - d0 : hit == 6 ? a + d0 + M_PI : a - d0 + M_PI;
    grabbed = Plus(s, l, std::cos(dir), std::sin(dir));
    break;
  }
  case TEXT_HIT_ROTATE:
  {
    double t = std::atan2(q.y - s.y, q.x - s.x);
    if (shift)
      t = TextSnapEighth(t);
    m_box.A = t;
    break;
  }
  default:
    return;
  }
  // The opposite point is read before UpdateBoxPoints overwrites it; a rotation leaves the centre
  // alone.
  if (hit != TEXT_HIT_ROTATE)
    m_box.C = Mid(grabbed, m_aPoints[opposite(hit)]);
  m_box.W = w;
  m_box.H = h;
  UpdateBoxPoints(shape);
}

void CTextBox::TurnNext(CTextShape* shape)
{
  m_box.A = TextNextEighth(m_box.A);
  UpdateBoxPoints(shape);
}

void CTextBox::ApplyFactors(double baseWidth, double baseHeight, double* widthFactor, double* heightFactor) const
{
  if (baseWidth > 0.0)
    *widthFactor = m_box.W / baseWidth;
  if (baseHeight > 0.0)
    *heightFactor = m_box.H / baseHeight;
}
