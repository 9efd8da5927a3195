#pragma once
// Halftone colour replace: every pixel whose hue lies within 60 degrees of
// a source hue has that hue's ink taken out, in proportion to how near its
// hue is to the source and how dark it is, and a target hue's ink put in
// with the same weight times a strength f (0..2).
//
// Hues are those of RgbToHsl on the colour with red and blue exchanged, so
// the circle runs blue 0, cyan 60, green 120, yellow 180, red 240, magenta
// 300; 24-bit layers only.
#include "adjust/AdjustMap.h"

struct COLORREPLACESTATE
{
  int nSourceHue = 70;
  int nHueLow = 10;   // source - 60, wrapped into 0..359
  int nHueHigh = 130; // source + 60, wrapped
  int nTargetHue = 70;
  int nBaseRadius = 1; // r0
  int nRadius = 1;     // r, 0..2 r0: f = r / r0
  double Strength() const { return nBaseRadius > 0 ? double(nRadius) / nBaseRadius : 1.0; }
  // A picked colour: the strength back to 1 and, unless the colour is grey,
  // source and target hue to its hue.
  void SetSourceColor(BYTE blue, BYTE green, BYTE red);
};

// hsl of a pixel in the tool's hue convention.
void ReplaceHsl(BYTE blue, BYTE green, BYTE red, int hsl[3]);
// The pixel (B, G, R) of hue a at saturation 255 and lightness i.
void ReplaceHueColour(int hue, int lightness, BYTE bgr[3]);
// a - b folded into -179..180.
int HueDistance(int a, int b);

class CColorReplaceMap : public CAdjustMap
{
public:
  explicit CColorReplaceMap(const COLORREPLACESTATE& s);
  BOOL Handles(AdjustKind kind) const override { return kind == AdjustKind::Pixels24; }
  void MapPixels(BYTE* bgr, int count) const override;
  void MapIndices(BYTE*, int) const override {}
  void MapPalette(RGBQUAD*, int) const override {}

private:
  COLORREPLACESTATE m_s;
  double m_dStrength;
  BYTE m_abSource[256][3]; // source hue by lightness, B, G, R
  BYTE m_abTarget[256][3];
};

// The wheel in frame (left, top, w, h): centre, hue-handle radius R = d - 3
// and disc radius r0 = (d - 11) / 2, d = min(w, h) / 2.
struct WHEELGEOMETRY
{
  POINT ptCentre = {0, 0};
  int nOuterRadius = 0;
  int nBaseRadius = 0;
};
WHEELGEOMETRY ColorWheelGeometry(int left, int top, int w, int h);
// Hue of the wheel point (x, y) around centre, 0..359 clockwise on screen.
int WheelHue(POINT centre, int x, int y);
// The strength handle's radius for a cursor at (x, y): its projection on the
// ray of hue, 0..2 r0.
int WheelStrengthRadius(POINT centre, int hue, int baseRadius, int x, int y);
