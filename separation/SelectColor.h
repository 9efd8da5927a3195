#pragma once
// The Select Color separation: a hue, saturation and lightness window in the
// page's hue scale (SeparationCommon.h), the live preview that mattes out what
// lies outside it, and New Layer, which turns what lies inside into an 8-bit
// ramp or colour-block layer.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <memory>

struct SelectColorRanges
{
  // The hue range may lie below 0 or above 359 so that it can wrap.
  int hueLow = -180, hueHigh = 179;
  int satLow = 0, satHigh = 255;
  int lightLow = 0, lightHigh = 255;

  // h in 0..359; a hue above the window is tried one turn lower, one below
  // it one turn higher, so -30..30 takes 330..359 and 0..30.
  bool Contains(int h, int s, int l) const;
  bool ContainsBytes(const BYTE* bgr) const;
};

// What replaces a matted pixel.
constexpr BYTE kMatteWhite = 255;
constexpr BYTE kMatteBlack = 0;
constexpr BYTE kMatteQuickMask = 127;

struct SelectColorPreview
{
  SelectColorRanges ranges;
  BYTE matte = kMatteWhite;
  BOOL invert = FALSE;     // "Invert", or "Right Side" in half-screen mode
  BOOL halfScreen = FALSE; // one half of each row shows the other half matted
};

// Rewrites a 24- or 8-bit display buffer (palette in info->bmiColors); other
// depths stay as they are.
void RenderSelectColorPreview(const SelectColorPreview& preview, BITMAPINFO* info, BYTE* bits);

// The quick-mask fade of one byte: about 77 % towards white.
inline BYTE QuickMaskByte(BYTE v)
{
  return static_cast<BYTE>(v + (255 - v) * 196 / 255);
}

// Darkest and whitest palette entries by distance to black or white; ties
// go to the lowest index.
int DarkestPaletteIndex(const RGBQUAD* palette, int count);
int WhitestPaletteIndex(const RGBQUAD* palette, int count);

// The ramp of New Layer: entry j from the colour at lightness L0 (j = 0) to
// white (j = 255), in B, G, R of a palette entry; inv maps a lightness to
// the ramp entry that holds it.
struct SelectColorRamp
{
  int hue = 0, sat = 0, light0 = 0;
  RGBQUAD palette[256];
  BYTE inverse[256];
  COLORREF layerColour = 0;
};
SelectColorRamp BuildSelectColorRamp(const SelectColorRanges& ranges);

// New Layer from src: a white 8-bit layer of src's size and settings whose
// pixels inside the ranges hold the ramp entry of their lightness (or 1 in
// colour-block mode); pure white never enters. Sources of other depths than
// 8 and 24 give an all-white layer. Esc in the progress throws
// IDS_USER_BREAK and nothing is returned.
std::unique_ptr<CTiledImage> SeparateSelectColor(CTiledImage& src, const SelectColorRanges& ranges, BOOL colorBlock);
