#pragma once
// The per-pixel conversions of the separation passes and previews, written to
// be inlined into their block loops: a reciprocal table stands in for the
// divisions and byte tables for the paint context's CMYK. Each gives exactly
// what its counterpart in imaging/ColorModels gives, for every one of the
// 2^24 colours; the tests walk them all.
#include "imaging/PaintContext.h"
#include "platform/core/Types.h"

#include <algorithm>
#include <array>
#include <cstdint>

// ceil(2^32 / d) for d in 1..255. For n below 2^16, n * entry >> 32 is n / d:
// the rounding up adds less than n * d / 2^32 < 1 / d, which never reaches
// the next multiple. Hue (n <= 255 * 60) and saturation (n <= 255 * 255)
// quotients stay below that bound.
inline constexpr std::array<uint64_t, 256> kSeparationReciprocals = [] {
  std::array<uint64_t, 256> r{};
  for (uint64_t d = 1; d < 256; ++d)
    r[d] = ((uint64_t{1} << 32) + d - 1) / d;
  return r;
}();

// n / d, truncated, for 0 <= n < 2^16 and 1 <= d <= 255.
inline int DivideSmall(int n, int d)
{
  return static_cast<int>((static_cast<uint64_t>(n) * kSeparationReciprocals[d]) >> 32);
}

// The spread of one pixel and its hue, as RgbToHsv and RgbToHsl compute them
// for red r, green g and blue b.
struct PixelSpread
{
  int hue;
  int max;
  int min;
};

// Red beats blue on a tie for the top, green never wins a tie: the hue of a
// colour with two equal top channels depends on it.
inline PixelSpread SpreadOf(int r, int g, int b)
{
  if (r >= b)
  {
    if (g > r) // green on top, red in the middle
      return {60 + DivideSmall((g - r) * 60, g - b), g, b};
    if (g >= b) // red on top, green in the middle (also every grey)
      return {r == b ? 0 : DivideSmall((g - b) * 60, r - b), r, b};
    return {300 + DivideSmall((r - b) * 60, r - g), r, g}; // red, blue, green
  }
  if (g > b) // green on top, blue in the middle
    return {120 + DivideSmall((b - r) * 60, g - r), g, r};
  if (g >= r) // blue on top, green in the middle
    return {180 + DivideSmall((b - g) * 60, b - r), b, r};
  return {240 + DivideSmall((r - g) * 60, b - g), b, g}; // blue, red, green
}

// HSL saturation of a spread, as RgbToHsl.
inline int HslSaturation(int max, int min)
{
  const int d = max - min, sum = max + min;
  return d == 0 ? 0 : DivideSmall(d * 255, sum < 256 ? sum : 510 - sum);
}

// HSV saturation of a spread, as RgbToHsv.
inline int HsvSaturation(int max, int min)
{
  return max == min ? 0 : DivideSmall((max - min) * 255, max);
}

// The CMYK of a stored pixel through a paint context's black generation and
// under-colour removal, by the pixel's largest byte: the black ink comes from
// the smallest complement, which is 255 minus the largest byte.
struct CmykByMax
{
  explicit CmykByMax(const CPaintContext& pc)
  {
    for (int top = 0; top < 256; ++top)
    {
      const int k = pc.m_abBlackGeneration[255 - top];
      lift[top] = pc.m_abUnderColorRemoval[k];
      black[top] = static_cast<BYTE>(255 - k);
    }
  }
  // B, G, R bytes to 255 - C, 255 - M, 255 - Y, 255 - K, as RgbToCmyk.
  void Convert(const BYTE* bgr, BYTE out[4]) const
  {
    const int top = std::max({bgr[0], bgr[1], bgr[2]});
    const int u = lift[top];
    out[0] = static_cast<BYTE>(std::min(255, bgr[2] + u));
    out[1] = static_cast<BYTE>(std::min(255, bgr[1] + u));
    out[2] = static_cast<BYTE>(std::min(255, bgr[0] + u));
    out[3] = black[top];
  }
  BYTE lift[256];  // under-colour removal of the black ink
  BYTE black[256]; // 255 minus the black ink
};

// The Select Color page's HSL of a pixel's B, G, R bytes (SeparationCommon.h):
// the bytes in memory order are the red, green and blue of RgbToHsl.
inline void PageHslFast(const BYTE* bgr, int hsl[3])
{
  const PixelSpread p = SpreadOf(bgr[0], bgr[1], bgr[2]);
  hsl[0] = p.hue;
  hsl[1] = HslSaturation(p.max, p.min);
  hsl[2] = (p.max + p.min) / 2;
}
