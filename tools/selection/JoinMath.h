#pragma once
// Rounding for the joins' pixel loops: the results of std::ceil and trunc,
// and nearly those of RoundHalfAway, for values well inside the int range,
// without a call into the maths library per pixel. Callers bound their
// values first.

// Half away from zero (2.5 to 3, -2.5 to -3). Adding the half rounds once
// more, so a value a fraction of a unit in the last place below a half
// (0.49999999999999994) goes up where RoundHalfAway keeps it down; the
// joins' vector paths round the same way, so every path gives the same
// pixels.
inline int JoinRound(double v) { return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v); }

// The smallest integer not below v.
inline int JoinCeil(double v)
{
  const int t = static_cast<int>(v); // towards zero
  return t < v ? t + 1 : t;
}

// Far beyond any picture: positions past this are outside every image.
constexpr double JOIN_FAR = 1e9;
