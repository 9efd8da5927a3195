#pragma once
// The rules behind the Color Combine and Print Color Sample dialogs: ink
// combinations in percent stored as channel bytes, the rows an 8-bit image's
// palette gives, the colour of a row's patch, and the colour-sample settings
// shared by both dialogs (profile section "Color Sample").
#include "platform/core/Types.h"

#include <string>
#include <vector>

struct CPlacedImage;

// Channel bytes of an entry: 1 cyan, 2 magenta, 3 yellow, 4 black, 5 the ink
// "B" (index 0 of these functions is cyan).
constexpr int COMBINE_CHANNELS = 5;
constexpr int COMBINE_MAX_ROWS = 20;

// A percentage rounded to one decimal (half away from zero).
double RoundToTenth(double percent);
// The stored byte of a percentage: the value rounded to one decimal, times
// the double just above 2.55, + 0.5, truncated (10 % is 26, 50 % is 128,
// 33.33 % is 85).
BYTE CombinationByte(double percent);
// The percentage shown for a byte, one decimal: 85 shows 33.3.
double CombinationPercent(BYTE value);

// The palette entries that become rows: from index 0 on, at most 20, stopping
// before the first pure white after index 0.
int PaletteRowCount(const RGBQUAD* palette, int count);

// The patch colour of a row: the entry's cyan, magenta, yellow and black
// mixed for the display, with CMYKB the blue raised by B (at most 255); a
// mix of no ink shows the row's palette colour, or black for a named entry.
COLORREF CombinationPatchColor(const BYTE values[COMBINE_CHANNELS], bool cmykb, bool named, COLORREF palette);

struct COLORSAMPLESETTINGS
{
  bool bPrint = false;
  double dWidth = 3.0, dHeight = 3.0; // cm
  double dDistance = 5.0;
  double dFontSize = 0.6;
  double dGapBlocks = 0.2, dGapBlockFont = 0.2;
  int nPosition = 1; // 0 up, 1 down, 2 left, 3 right
};

// A placed image's own settings when its block width is not 0 (millimetres
// x 0.1, the sample on); otherwise the profile's, with the sample off.
COLORSAMPLESETTINGS LoadColorSampleSettings(const CPlacedImage* placed);
// With the sample on, the six values as "%f" texts and the position into the
// profile; with it off nothing is written. False when a write failed.
bool StoreColorSampleSettings(const COLORSAMPLESETTINGS& s);
