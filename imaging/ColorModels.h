#pragma once
// Colour models: conversions between RGB and HSV, HSL, grey, CMYK and CIE Lab.
// The integer models truncate exactly as the colour controls and the status
// readout show them, so values round-trip the way users see them.
//
// Two byte orders occur; each function names the one it takes:
//  - stored-pixel order: DWORD 0x00RRGGBB, blue in the low byte (the B, G, R
//    bytes of a 24-bit pixel);
//  - COLORREF order: 0x00BBGGRR, red in the low byte.
//
// CMYK and Lab use the tables of the paint context (PaintContext.h).
#include "platform/core/Types.h"

// The hue value that marks an undefined hue (grey) for HsvToRgb and HslToRgb.
constexpr int HUE_UNDEFINED = 0x7FFF;

// hsv = hue 0..359, saturation 0..255, value 0..255.
void RgbToHsv(DWORD storedPixel, int hsv[3]);
// out = B, G, R.
void HsvToRgb(int h, int s, int v, BYTE out[3]);
// (max + min) div 2 of the three low bytes (either order).
int GetLightness(DWORD colour);
// hsl = hue 0..359, saturation 0..255, lightness 0..255.
void RgbToHsl(COLORREF colour, int hsl[3]);
// out = R, G, B.
void HslToRgb(int h, int s, int l, BYTE out[3]);
// 0.30 R + 0.59 G + 0.11 B rounded (low bytes used); every grey conversion of
// the program uses it.
int RgbToGray(int r, int g, int b);

// The CMYK tables: under-colour removal entry i = i * ucr / 100 rounded; black
// generation 0 below the black start (percent), then a ramp reaching 255 at
// 255; all 0 when disabled. The separation colour filter keeps its own pair.
void BuildBlackGenerationTables(BYTE blackGeneration[256], BYTE underColorRemoval[256], int blackStart, BOOL enable,
                                int ucr);

// Encoded sRGB 0..1 to linear light.
double SrgbToLinear(double x);

// Lab to display bytes through g_paintContext: out = B, G, R.
void LabToBgr(double L, double a, double b, BYTE* out);
// As LabToBgr when the colour is displayable (*inGamut = 1); otherwise white
// and *inGamut = 0.
void LabToBgrChecked(double L, double a, double b, BYTE* out, int* inGamut);
