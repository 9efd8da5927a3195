#pragma once
// STRIPEPARAM: a stripe or check design as the stripe design sheet produces
// it and as the Block and Boundary commands build it from an image. The
// stripe and check tools take it at construction; the stripe design files
// start with it (48 bytes, written field by field by the stripe subsystem,
// never by dumping this struct).

struct STRIPEPARAM
{
  int nHeight = 0; // of the design, pixels
  int nWidth = 0;
  // 0 none; 1 each row of tiles shifted sideways by nDropNum / nDropDen of
  // the width; 2 each column of tiles shifted down by that part of the height.
  int nDropMode = 0;
  int nDropDen = 0;
  int nDropNum = 0;
  double dAngle = 0.0; // of the oblique stripes, radians from the horizontal, signed
  // Period of the stripes measured across them, pixels; 0 or less: the
  // record holds no stripes (the image commands write -1.0).
  double dObliqueWidth = 0.0;
  int nRepeatFit = 0; // 0 none, 1 horizontal, 2 vertical, 3 both
  int nConstant = 0;  // non-zero: stripe crossings along the tile edges are whole pixels
};
