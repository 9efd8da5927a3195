#pragma once
// The film geometry's two roundings: whole pixels half up, and millimetres
// shown to two decimals.

#include <cmath>

inline int RoundHalfUp(double v)
{
  return static_cast<int>(std::floor(v + 0.5));
}

inline double Round2(double v)
{
  return std::floor(v * 100.0 + 0.5) / 100.0;
}
