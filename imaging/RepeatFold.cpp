/*
 * Finds the base-tile pixel that a repeated layer shows at a given point, and the size of the area
 * its copies cover. FoldIntoTile first asks IsEndlessRepeat: endless repeats are folded by whole
 * tiles plus the drop, at any distance, while the others are checked against DisplayedExtent and
 * then turned back by copy and type. The result goes out through the point passed in; no state is
 * kept.
 */
#include "imaging/RepeatFold.h"

#include "imaging/TiledImage.h"

namespace {

// trunc(v + 0.5), as the view's scroll model rounds.
int Near(double v)
{
  return static_cast<int>(v + 0.5);
}

double Drop(const CTiledImage* img)
{
  return img->m_nDropDen != 0 ? static_cast<double>(img->m_nDropNum) / img->m_nDropDen : 0.0;
}

// Wraps v into 0 .. size - 1 the way the repeat reads it.
int WrapAxis(int v, int size)
{
  // The % operator would keep the minus sign, so whole sizes are added: with size 10, -1 and -11
  // both give 9.
  if (v < 0)
    return v + size * ((size - v - 1) / size);
  if (v >= size)
    return v % size;
  return v;
}

} // namespace

bool IsEndlessRepeat(const CTiledImage* layer)
{
  return layer && layer->m_bRepeat == 1 && (layer->m_nRepeatType == 1 || layer->m_nRepeatType == 2);
}

SIZE DisplayedExtent(const CTiledImage* layer)
{
  if (!layer)
    return {0, 0};
  SIZE s = {layer->m_nWidth, layer->m_nHeight};
  if (layer->m_bRepeat)
  {
    const int t = layer->m_nRepeatType;
    // Types 3 and 4 pass both tests, so only they have a diagonal copy.
    if (t == 3 || t == 4 || (t >= 13 && t <= 20))
      s.cx *= 2;
    if (t >= 3 && t <= 12)
      s.cy *= 2;
  }
  return s;
}

int FoldIntoTile(const CTiledImage* target, POINT* pt)
{
  const int W = target->m_nWidth;
  const int H = target->m_nHeight;
  if (W <= 0 || H <= 0)
    return 0;
  int x = pt->x, y = pt->y;
  const double drop = Drop(target);
  if (IsEndlessRepeat(target) && target->m_nRepeatType == 2)
  {
    // Brick: each copy to the side moves down by the drop.
    if (x < 0)
    {
      // With a 100 x 80 tile and drop 1/2, (-30, 60) has k = 1: x becomes 70, y becomes 100 and
      // wraps to 20. The wrap comes last because the drop can push y out of the tile.
      const int k = (W - x - 1) / W;
      x += k * W;
      y += Near(drop * H * k);
    }
    else if (x >= W)
    {
      const int k = x / W;
      x -= k * W;
      y -= Near(drop * H * k);
    }
    pt->x = x;
    pt->y = WrapAxis(y, H);
    return 1;
  }
  if (IsEndlessRepeat(target))
  {
    // Half-drop: each copy below moves to the side by the drop.
    if (y < 0)
    {
      const int k = (H - y - 1) / H;
      y += k * H;
      x += Near(drop * W * k);
    }
    else if (y >= H)
    {
      const int k = y / H;
      y -= k * H;
      x -= Near(drop * W * k);
    }
    pt->x = WrapAxis(x, W);
    pt->y = y;
    return 1;
  }
  const SIZE ext = DisplayedExtent(target);
  if (x < 0 || y < 0 || x >= ext.cx || y >= ext.cy)
    return 0;
  const int t = target->m_bRepeat ? target->m_nRepeatType : 0;
  if (x < W && y < H)
    return 1;
  if (x < W)
  {
    const int yp = y - H;
    const int ym = 2 * H - 1 - y;
    // Quarter turns swap the axes, so the result can leave a tile that is not square: 100 x 80,
    // type 6, (10, 85) gives (5, 89).
    switch (t)
    {
    case 3: case 9: *pt = {x, ym}; break;
    case 4: case 8: *pt = {ym, x}; break;
    case 5: *pt = {x, yp}; break;
    case 6: *pt = {yp, W - 1 - x}; break;
    case 7: *pt = {W - 1 - x, ym}; break;
    case 10: *pt = {ym, W - 1 - x}; break;
    case 11: *pt = {W - 1 - x, yp}; break;
    default: *pt = {yp, x}; break;
    }
    return 2;
  }
  if (y < H)
  {
    const int xp = x - W;
    const int xm = 2 * W - 1 - x;
    switch (t)
    {
    case 3: case 17: *pt = {xm, y}; break;
    case 4: case 14: *pt = {y, xm}; break;
    case 13: *pt = {xp, y}; break;
    case 15: *pt = {xm, H - 1 - y}; break;
    case 16: *pt = {H - 1 - y, xp}; break;
    case 18: *pt = {y, xp}; break;
    case 19: *pt = {xp, H - 1 - y}; break;
    default: *pt = {H - 1 - y, xm}; break;
    }
    return 3;
  }
  *pt = {2 * W - 1 - x, 2 * H - 1 - y};
  return 4;
}
