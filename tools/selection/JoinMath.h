#pragma once
// Rounding for the joins' pixel loops: the same results as RoundHalfAway,
// std::ceil and trunc for values well inside the int range, without a call
// into the maths library per pixel. Callers bound their values first.

// Half away from zero (2.5 to 3, -2.5 to -3).
inline int JoinRound(double v) { return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v); }

// The smallest integer not below v.
inline int JoinCeil(double v)
{
  const int t = static_cast<int>(v); // towards zero
  return t < v ? t + 1 : t;
}

// Far beyond any picture: positions past this are outside every image.
constexpr double JOIN_FAR = 1e9;
