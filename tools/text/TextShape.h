#pragma once
// The text shapes: a warp of the plane of the text that bends a line of text
// into one of 13 shapes (shape 0 leaves it straight), the shape's parameter
// and the handle that sets it.
//
// The warp works in text units, the font's design units: x along the text
// from 0 at the start of the first character (after the letter spacing and
// the pen position), y upwards from the baseline; the text fills
// 0 <= x <= Wt, 0 <= y <= Ht (Wt the extent of the whole text, Ht the em).
//
// The handle lives in image pixels: the text box has its centre C, its turn
// A (radians) and its size W x H; in the box's own frame u runs along the
// text from C and v across it, positive towards the box's lower edge when A
// is 0 (image y runs downwards).
#include "imaging/PathRaster.h"
#include "platform/core/Types.h"

// (px, py) turned about (cx, cy) by a (radians; counter-clockwise with y
// upwards, clockwise on screen).
DPOINT RotatePoint(double a, double cx, double cy, double px, double py);

// The text box in image pixels.
struct TEXTBOX
{
  DPOINT C = {0.0, 0.0}; // centre
  double A = 0.0;        // turn
  double W = 0.0;        // size
  double H = 0.0;
};

constexpr int TEXT_SHAPE_COUNT = 14; // shapes 0..13
// The largest arc of shapes 8 and 9: 165 degrees.
constexpr double TEXT_SHAPE_MAX_ARC = 2.8797932657906435;

class CTextShape
{
public:
  int m_nShape = 0;
  double m_dP1 = 0.0; // shapes 1 and 2: the narrowing; shape 5: its band width (a fraction of Wt)
  double m_dP2 = 0.0; // every other shape
  POINT m_ptHandle = {0, 0}; // the handle's image point

  // The parameters' defaults for the current shape (Draw).
  void SetShapeDefaults();
  // Another shape: its parameters start from 0, then take their defaults.
  void ChangeShape(int shape);
  // The warped point; shapes outside 1..13 leave it unchanged.
  DPOINT WarpPoint(double x, double y, double Wt, double Ht) const;

  // Places the handle for the box from the parameter (shape 0: it stays).
  void SetShapeHandle(const TEXTBOX& box);
  // Sets the parameter from q (the mouse plus the drag offset, image
  // pixels), clamped to the shape's range, and places the handle again.
  void DragShapeHandle(const TEXTBOX& box, DPOINT q);
};
