#pragma once
// CColorWheel: the CIELAB hue/chroma plane at one lightness as a 352-pixel
// disc, clipped to the colours the display shows. Each paint searches the
// gamut boundary of every hue and scales the disc so that the widest
// displayable chroma touches the rim; between the boundary and the rim a hue
// shows its boundary colour. A click inside the disc picks a colour. The
// window (color/gui/ColorWheelWnd) draws the image and the outline.
//
// Hues are whole degrees 0..359, counter-clockwise from +a, with offsets
// counted upwards from the centre; the angle constants rest on pi taken as
// 3.141593, so hues and radians match the stored colour data.
#include "platform/core/Types.h"

#include <vector>

class CColorWheel
{
public:
  static constexpr int SIZE = 352;
  static constexpr int MAX_BOUNDARY = 799;
  static constexpr double kDegrees = 57.29577319531843;
  static constexpr double kRadians = 0.017453294444444444;

  // Half away from zero.
  static int Round(double v);
  // The hue of a window offset (dy upwards).
  static int HueOfOffset(int dx, int dy);
  // The hue of (a, b), as reported with a pick.
  static int HueOfAb(double a, double b);

  // The geometry for a client rectangle's top-left corner.
  void SetClientOrigin(int left, int top);
  // Recomputes the boundary and the 352 x 352 image (blue, green, red bytes,
  // rows from the top) at m_nLightness.
  void Paint();
  // A click at window (x, y): false outside the disc; otherwise the picked
  // values are set.
  bool PickColor(int x, int y);
  bool InsideDisc(int x, int y) const;
  // The outline is black above L 70, white otherwise.
  bool OutlineBlack() const { return m_nLightness > 70; }

  int m_nLightness = 65;
  int m_nScale = 128; // the chroma at the rim
  int m_left = 2, m_top = 6, m_right = 2 + SIZE, m_bottom = 6 + SIZE;
  int m_cx = 178, m_cy = 182, m_radius = 176;
  double m_dPickedA = 0, m_dPickedB = 0;
  int m_nPickedChroma = 0;
  COLORREF m_pickedColor = 0;
  int m_nPickedHue = 0;
  int m_nBoundary = 0;
  POINT m_aBoundary[MAX_BOUNDARY] = {};
  int m_anBoundaryHue[MAX_BOUNDARY] = {};
  COLORREF m_aBoundaryColor[MAX_BOUNDARY] = {};
  std::vector<BYTE> m_image; // SIZE x SIZE x 3

private:
  // The hue of every pixel of the image, -1 outside the disc, for the
  // geometry (left, top, centre, radius) it was made for.
  std::vector<short> m_anPixelHue;
  int m_anHueGeometry[5] = {};
  void FindBoundary();
};
