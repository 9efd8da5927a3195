/*
 * Remembers how a point in a repeat copy was mapped to the base tile, so that runs and points of
 * the tile can be moved out to that same copy. MapPoint has to run first: it stores a transform
 * code, and for types 1 and 2 offsets, which both unmap methods then apply in place.
 */
#include "imaging/RepeatMapper.h"

#include "imaging/TiledImage.h"

int CRepeatMapper::MapPoint(CTiledImage* image, int* x, int* y)
{
  const int X = *x, Y = *y;
  const int W = image->m_nWidth, H = image->m_nHeight;
  int result = image->MapRepeat(x, y);
  // The code and offsets of an earlier call stay in force here.
  if (result == 4)
    return result;
  if (X >= 0 && X < W && Y >= 0 && Y < H)
  {
    m_nTransform = 0;
    return result;
  }
  int type = image->m_nRepeatType;
  if (type == 1 || type == 2)
  {
    m_nTransform = 1;
    // The offsets hold for this one copy: if x 250 was mapped to 50, m_dx is 200.
    m_dx = X - *x;
    m_dy = Y - *y;
  }
  else if (type == 3 || type == 4)
  {
    bool right = X >= W, below = Y >= H;
    if (right && below)
      m_nTransform = 18;
    else if (below)
      m_nTransform = type == 3 ? 6 : 5;
    else
      m_nTransform = type == 3 ? 14 : 11;
  }
  else
    m_nTransform = type - 3; // types 5..20 are codes 2..17 in order
  return result;
}

// Gives the same positions as UnmapPoints, provided that for the quarter-turn codes (3, 5, 7, 9,
// 11, 13, 15, 17) a run's y holds a tile column and x1, x2 hold tile rows; that is why each shares
// a case with an unturned code. Code 3 with W = 100, H = 80 turns {5, 10, 20} into {85, 89, 79}:
// mirroring reverses the ends and they are not put back in order.
void CRepeatMapper::UnmapRuns(CTiledImage* image, SCANRUN* runs, int count) const
{
  const int W = image->m_nWidth, H = image->m_nHeight;
  for (int i = 0; i < count; ++i)
  {
    SCANRUN& r = runs[i];
    const int a = r.y, b1 = r.x1, b2 = r.x2;
    switch (m_nTransform)
    {
    case 1: r = {a + m_dy, b1 + m_dx, b2 + m_dx}; break;
    case 2:
    case 9: r = {a + H, b1, b2}; break;
    case 3:
    case 8: r = {a + H, W - 1 - b1, W - 1 - b2}; break;
    case 4:
    case 7: r = {2 * H - 1 - a, W - 1 - b1, W - 1 - b2}; break;
    case 5:
    case 6: r = {2 * H - 1 - a, b1, b2}; break;
    case 10:
    case 15: r = {a, b1 + W, b2 + W}; break;
    case 11:
    case 14: r = {a, 2 * W - 1 - b1, 2 * W - 1 - b2}; break;
    case 12:
    case 17: r = {H - 1 - a, 2 * W - 1 - b1, 2 * W - 1 - b2}; break;
    case 13:
    case 16: r = {H - 1 - a, b1 + W, b2 + W}; break;
    case 18: r = {2 * H - 1 - a, 2 * W - 1 - b1, 2 * W - 1 - b2}; break;
    default: break;
    }
  }
}

void CRepeatMapper::UnmapPoints(CTiledImage* image, POINT* points, int count) const
{
  const int W = image->m_nWidth, H = image->m_nHeight;
  for (int i = 0; i < count; ++i)
  {
    const int x = points[i].x, y = points[i].y;
    POINT& p = points[i];
    // Each case inverts the fold into the tile; code 0, a point already in the base tile, falls to
    // default and changes nothing.
    switch (m_nTransform)
    {
    case 1: p = {x + m_dx, y + m_dy}; break;
    case 2: p = {x, y + H}; break;
    case 3: p = {W - 1 - y, x + H}; break;
    case 4: p = {W - 1 - x, 2 * H - 1 - y}; break;
    case 5: p = {y, 2 * H - 1 - x}; break;
    case 6: p = {x, 2 * H - 1 - y}; break;
    case 7: p = {W - 1 - y, 2 * H - 1 - x}; break;
    case 8: p = {W - 1 - x, y + H}; break;
    case 9: p = {y, x + H}; break;
    case 10: p = {x + W, y}; break;
    case 11: p = {2 * W - 1 - y, x}; break;
    case 12: p = {2 * W - 1 - x, H - 1 - y}; break;
    case 13: p = {W + y, H - 1 - x}; break;
    case 14: p = {2 * W - 1 - x, y}; break;
    case 15: p = {W + y, x}; break;
    case 16: p = {x + W, H - 1 - y}; break;
    case 17: p = {2 * W - 1 - y, H - 1 - x}; break;
    case 18: p = {2 * W - 1 - x, 2 * H - 1 - y}; break;
    default: break;
    }
  }
}
