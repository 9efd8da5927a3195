#pragma once
// The region seed fill of the outline engine: the 8-connected pixels of the
// seed's 9-bit value (index plus mark bit) take a new value, rows read and
// written through the engine's hooks and its mark raster.
#include "platform/core/Types.h"

class COutlineEngine;

// Fills the region of (x, y) inside left..right-1 by top..bottom-1 with the
// 9-bit newValue: the index takes its low byte and the pixel's whole mark byte
// its bit 8 (which also clears the traced-edge bits). 1 with the rectangle
// replaced by the box of the filled pixels and *oldIndex by the seed's former
// index; 0 without change when the rectangle is empty or reaches outside the
// layer, or the seed lies outside it.
int SeedFillValue(COutlineEngine& engine, int x, int y, int* left, int* top, int* right, int* bottom, int newValue,
                  int* oldIndex);
// SeedFillValue with the marked value 319 over the whole layer; the box is
// grown by one pixel on each side within the layer. Always 1: a seed outside
// the layer gives the whole layer and *oldIndex -1, so callers must check the
// seed first.
int SeedFillImage(COutlineEngine& engine, int x, int y, int* left, int* top, int* right, int* bottom, int* oldIndex);
// Stage FINE over left..right-1 by top..bottom-1 after a refill: each patch of
// marked pixels (value 319) the refill left takes the colour of an untraced
// neighbour of its first run (right, left, then above and below along the
// run; never from outside the rectangle); a patch enclosed by traced colours
// and 63 stays marked. 0, or -1 after "No enough memory".
int FinishRefillGaps(COutlineEngine& engine, int left, int top, int right, int bottom);
