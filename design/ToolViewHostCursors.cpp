// The tool cursors of the selection tools, the seed colour picker, the
// boxes of the ellipse and text tools and the mirror page's colour strip, drawn
// here as 32 x 32 pictures: black strokes with a white rim, so that they show
// on dark and light designs alike.
#include "design/ToolViewHost.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {

constexpr int kSize = 32;

enum class Badge
{
  none,
  add,
  subtract,
  intersect
};

// Strokes every path twice: a 3-pixel white rim, then the 1-pixel black line.
void Stroke(QPainter& p, const QPainterPath& path)
{
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPath(path);
  p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPath(path);
}

// The combine mode in the lower right corner: +, - or x.
void DrawBadge(QPainter& p, Badge badge)
{
  if (badge == Badge::none)
    return;
  QPainterPath path;
  const int cx = 25, cy = 25, r = 3;
  if (badge == Badge::intersect)
  {
    path.moveTo(cx - r, cy - r);
    path.lineTo(cx + r, cy + r);
    path.moveTo(cx + r, cy - r);
    path.lineTo(cx - r, cy + r);
  }
  else
  {
    path.moveTo(cx - r, cy);
    path.lineTo(cx + r, cy);
    if (badge == Badge::add)
    {
      path.moveTo(cx, cy - r);
      path.lineTo(cx, cy + r);
    }
  }
  Stroke(p, path);
}

// A cross hair with an open centre; the hot spot is the centre pixel.
void DrawCrossHair(QPainter& p)
{
  QPainterPath path;
  const int c = 12;
  path.moveTo(c, 2);
  path.lineTo(c, c - 3);
  path.moveTo(c, c + 3);
  path.lineTo(c, 22);
  path.moveTo(2, c);
  path.lineTo(c - 3, c);
  path.moveTo(c + 3, c);
  path.lineTo(22, c);
  Stroke(p, path);
}

// A wand from the lower right up to a sparkle whose centre is the hot spot.
void DrawWand(QPainter& p)
{
  QPainterPath path;
  path.moveTo(8, 8);
  path.lineTo(19, 19);
  path.moveTo(4, 1); // the sparkle: four rays around (4, 4)
  path.lineTo(4, 2);
  path.moveTo(4, 6);
  path.lineTo(4, 7);
  path.moveTo(1, 4);
  path.lineTo(2, 4);
  path.moveTo(6, 4);
  path.lineTo(7, 4);
  Stroke(p, path);
  p.setPen(Qt::black);
  p.drawPoint(4, 4);
}

// Four arrows from the centre: the selection follows the drag.
void DrawMove(QPainter& p)
{
  QPainterPath path;
  const int c = 15, r = 11, h = 3;
  path.moveTo(c - r, c);
  path.lineTo(c + r, c);
  path.moveTo(c, c - r);
  path.lineTo(c, c + r);
  for (int s : {-1, 1})
  {
    path.moveTo(c + s * (r - h), c - h); // the horizontal heads
    path.lineTo(c + s * r, c);
    path.lineTo(c + s * (r - h), c + h);
    path.moveTo(c - h, c + s * (r - h)); // the vertical heads
    path.lineTo(c, c + s * r);
    path.lineTo(c + h, c + s * (r - h));
  }
  Stroke(p, path);
}

// A pipette whose tip, in the lower left corner, is the hot spot.
void DrawPipette(QPainter& p)
{
  QPainterPath path;
  path.moveTo(1, 30); // the tip
  path.lineTo(3, 24);
  path.lineTo(16, 11);
  path.lineTo(20, 15);
  path.lineTo(7, 28);
  path.closeSubpath();
  path.moveTo(14, 9); // the collar and the bulb
  path.lineTo(22, 17);
  path.moveTo(18, 13);
  path.lineTo(24, 7);
  path.lineTo(27, 6);
  path.lineTo(27, 4);
  path.lineTo(25, 4);
  path.lineTo(24, 7);
  Stroke(p, path);
}

// The move arrows around a small box: the box follows the drag.
void DrawMoveBox(QPainter& p)
{
  DrawMove(p);
  QPainterPath path;
  path.addRect(12, 12, 6, 6);
  Stroke(p, path);
}

// Three quarters of a circle ending in an arrow head: the box turns about
// its centre, the hot spot.
void DrawRotate(QPainter& p)
{
  QPainterPath path;
  const QRectF ring(5, 5, 20, 20);
  path.arcMoveTo(ring, 90);
  path.arcTo(ring, 90, 270);
  path.moveTo(25, 10); // the head at the end of the arc (0 degrees)
  path.lineTo(25, 15);
  path.lineTo(29, 11);
  Stroke(p, path);
  p.setPen(Qt::black);
  p.drawPoint(15, 15);
}

// A cross hair through a small ring: the shape handle is grabbed.
void DrawRing(QPainter& p)
{
  DrawCrossHair(p);
  QPainterPath path;
  path.addEllipse(QPointF(12, 12), 5, 5);
  Stroke(p, path);
}

// An arrow: with the minus badge, a click takes the cell under it away.
void DrawArrow(QPainter& p)
{
  QPainterPath path;
  path.moveTo(1, 1);
  path.lineTo(1, 18);
  path.lineTo(5, 14);
  path.lineTo(8, 21);
  path.lineTo(11, 20);
  path.lineTo(8, 13);
  path.lineTo(13, 13);
  path.closeSubpath();
  Stroke(p, path);
}

struct CURSORART
{
  void (*draw)(QPainter&);
  Badge badge;
  int hotX, hotY;
};

bool ArtOf(int id, CURSORART* art)
{
  switch (id)
  {
  case TOOL_CURSOR_PICK: *art = {DrawPipette, Badge::none, 1, 30}; return true;
  case 205: *art = {DrawCrossHair, Badge::none, 12, 12}; return true;
  case 216: *art = {DrawCrossHair, Badge::add, 12, 12}; return true;
  case 217: *art = {DrawCrossHair, Badge::subtract, 12, 12}; return true;
  case 219: *art = {DrawCrossHair, Badge::intersect, 12, 12}; return true;
  case 218: *art = {DrawMove, Badge::none, 15, 15}; return true;
  case 213: *art = {DrawWand, Badge::none, 4, 4}; return true;
  case 214: *art = {DrawWand, Badge::add, 4, 4}; return true;
  case 215: *art = {DrawWand, Badge::subtract, 4, 4}; return true;
  case 221: *art = {DrawWand, Badge::intersect, 4, 4}; return true;
  case 206: *art = {DrawMoveBox, Badge::none, 15, 15}; return true;
  case 222: *art = {DrawRotate, Badge::none, 15, 15}; return true;
  case 134: *art = {DrawRing, Badge::none, 12, 12}; return true;
  case 332: *art = {DrawArrow, Badge::subtract, 1, 1}; return true;
  default: return false;
  }
}

} // namespace

QCursor ToolCursor(int id)
{
  static std::map<int, QCursor> made;
  if (auto it = made.find(id); it != made.end())
    return it->second;
  CURSORART art;
  if (!ArtOf(id, &art))
    return QCursor(Qt::CrossCursor);
  QPixmap picture(kSize, kSize);
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    art.draw(p);
    DrawBadge(p, art.badge);
  }
  return made.emplace(id, QCursor(picture, art.hotX, art.hotY)).first->second;
}
