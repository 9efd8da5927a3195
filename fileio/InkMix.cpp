// The ink mixer used for display until the colour subsystem installs its own.
#include "fileio/InkMix.h"

#include <cmath>

namespace {
InkMixFunction g_pInkMixer = nullptr;
} // namespace

InkMixFunction SetInkMixFunction(InkMixFunction mixer)
{
  InkMixFunction old = g_pInkMixer;
  g_pInkMixer = mixer;
  return old;
}

void MixInkColorsForDisplay(BYTE out[3], const short* values, const short* ids, int count)
{
  (g_pInkMixer ? g_pInkMixer : MixInkColorsPlain)(out, values, ids, count);
}

void MixInkColorsPlain(BYTE out[3], const short* values, const short* ids, int count)
{
  // Ink bytes of the CMYK part: 255 - value x 2.55, truncated, computed
  // exactly (255 = no ink, 0 = full ink at 100).
  int t[4];
  for (int i = 0; i < 4; ++i)
  {
    int v = i < count ? values[i] : 0;
    t[i] = 255 - v * 255 / 100;
    t[i] = t[i] < 0 ? 0 : t[i] > 255 ? 255 : t[i];
  }
  BYTE c[3] = {static_cast<BYTE>(t[2] * t[3] / 255), static_cast<BYTE>(t[1] * t[3] / 255),
               static_cast<BYTE>(t[0] * t[3] / 255)};
  double total = 0, cmyk = 0;
  for (int i = 0; i < count; ++i)
  {
    total += values[i];
    if (i < 4)
      cmyk += values[i];
  }
  if (count <= 4 || std::fabs(total) < 0.0001)
  {
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    return;
  }
  // Darkness of the CMYK part weighted by its share; unknown extra inks are
  // white, so they add no darkness.
  for (int k = 0; k < 3; ++k)
  {
    int dark = static_cast<int>((255 - c[k]) * cmyk / total);
    dark = dark < 0 ? 0 : dark > 255 ? 255 : dark;
    out[k] = static_cast<BYTE>(255 - dark);
  }
  (void)ids;
}
