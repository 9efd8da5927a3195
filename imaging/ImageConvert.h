#pragma once
// Whole-image operations of the paint context (declared in PaintContext.h):
// depth conversion of 1-bit and 24-bit images to 8-bit, conversion of an
// indexed image to grey, inversion, mirroring and resampling of an image or a
// pixel buffer. Every grey value is RgbToGray's (ColorModels.h).
#include "imaging/PaintContext.h"

// Flags of CPaintContext::ScaleImage and CPaintContext::ScaleBuffer.
constexpr int SCALE_PROGRESS = 1;    // step a progress window ("Zoom") once per destination row
constexpr int SCALE_INTERPOLATE = 2; // three-point interpolation instead of the nearest pixel

// One byte of the three-point interpolation between a source pixel, its right
// neighbour and the pixel below, at fractional offsets fx and fy.
inline BYTE InterpolateThreePoint(BYTE self, BYTE right, BYTE below, double fx, double fy)
{
  return static_cast<BYTE>(static_cast<int>(self * (2.0 - fx - fy) / 2.0 + right * fx / 2.0 + below * fy / 2.0));
}
