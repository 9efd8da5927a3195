// Rounding of lengths and coordinates to whole pixels.
#pragma once

#include <cmath>
#include <limits>

// Rounds half away from zero (2.5 to 3, -2.5 to -3), as the dialogs round
// lengths to pixels; values past the int range give its ends.
inline int RoundHalfAway(double value)
{
  const double r = std::round(value); // std::round rounds halves away from zero
  if (!(r > std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  if (r > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

// Division rounded towards minus infinity (-1 / 4 is -1), as view and repeat
// coordinates need it for points left of or above the origin.
inline int FloorDiv(int a, int n)
{
  int q = a / n;
  if ((a % n != 0) && ((a < 0) != (n < 0)))
    --q;
  return q;
}
