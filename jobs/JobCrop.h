#pragma once
// Where a record's frame and printed part lie inside its whole image, in
// centimetres of the whole-image frame, whatever the record's turn and
// mirror. Tiling, repeat and crop cut records by these.
#include "jobs/PlacedImage.h"

// Where the record's frame (its image box) starts inside the whole image of
// a cropped record; (0, 0) for a record that was never cropped.
void GetCropOffset(const CPlacedImage* p, double* x, double* y);
// Where the printed part starts inside the whole-image frame (the crop
// fields of a cropped record, else its image box at its base size).
void GetPrintedPartOffset(const CPlacedImage* p, double* x, double* y);
// Prints the box x1..x2 by y1..y2 (cm of the whole-image frame): sets the
// source pixels and the printed width and height. The frame and base size
// stay as they are.
void SetPrintedPart(CPlacedImage* p, double x1, double x2, double y1, double y2);
// Gives target source's printed part: its source pixels and printed size.
void CopyPrintedPart(const CPlacedImage& source, CPlacedImage* target);
