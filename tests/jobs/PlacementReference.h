#pragma once
// The placement scan as its rule reads, row by row: the oracle the layout's
// FindFreePlace (which passes over rows where nothing changes) must agree
// with. Plain boxes, no records.
#include <algorithm>
#include <vector>

struct REFBOX
{
  double left, right, top, bottom; // margin box, cm
};

struct REFPLACE
{
  double x, y; // top left of the box found
  bool found;  // false: no room up to the canvas length
};

inline REFPLACE ReferenceFreePlace(const std::vector<REFBOX>& obstacles, double xs, double boxW, double boxH,
                                   double rightLimit, double length)
{
  if (xs + boxW <= rightLimit)
    for (long long k = 0; static_cast<double>(k) * 0.1 <= length; ++k)
    {
      const double y = static_cast<double>(k) * 0.1;
      double x = xs;
      for (;;)
      {
        const double e = x + boxW;
        bool hit = false;
        for (const REFBOX& v : obstacles)
          if (v.top <= y + boxH && v.bottom >= y && v.left < e && e - v.left > 0.0001 && v.right > x)
          {
            x = v.right;
            hit = true;
          }
        if (!hit)
          return {x, y, true};
        if (!(x + boxW <= rightLimit))
          break;
      }
    }
  return {0, 0, false};
}
