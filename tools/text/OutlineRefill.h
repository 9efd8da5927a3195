#pragma once
// The refill: paints the regions of a finished .VEC file into the engine's
// layer through the affine map of three points. Every step of every record
// becomes edges monotone in y (SORT); the rows are then walked with the
// active edges ordered by x and each span takes the colour code of the
// region it lies in (FILL). Both sides of a chain carry a code, so neither
// closed outlines nor an even-odd rule are needed.
#include "platform/core/Types.h"

#include <cstdio>
#include <vector>

class COutlineEngine;
class CTiledImage;

// One edge: y grows with t over its rows; x(t) = A t^2 + B t + C.
struct OUTLINEEDGE
{
  int codeMinus = 0; // the region on the -x side
  int codePlus = 0;  // the region on the +x side
  int firstRow = 0, lastRow = 0;
  bool linear = true;
  int order = 0; // the edge's place among the edges made
  double y0 = 0, b = 0, a = 0; // y(t) = y0 + 2 b t + a t^2
  double A = 0, B = 0, C = 0;
  double sign = 1; // which root of a quadratic: t = -b/a + sign sqrt(...)
  double x = 0;    // x in the current row
};

// The edges of one mapped quadratic (control at the start for a line): split
// at its y-extremum, none for pieces covering no row centre.
void SegmentToEdges(double x0, double y0, double cx, double cy, double x1, double y1, int leftCode, int rightCode,
                    std::vector<OUTLINEEDGE>& out);
// x of the edge at the centre of row.
double EdgeXAt(const OUTLINEEDGE& e, int row);
// Active-list order: smaller x first; at equal x the edge whose +x code is
// the other's -x code first.
bool EdgeBefore(const OUTLINEEDGE& a, const OUTLINEEDGE& b);

// Which palette indices of a 1- or 8-bit layer the refill may overwrite:
// its target colours in target mode, all but its protected colours in
// protect mode, none in an unknown mode, all on other layers. Decided once
// per refill.
class COutlineProtection
{
public:
  explicit COutlineProtection(const CTiledImage* layer);
  bool AllowsAll() const { return m_bAll; }
  bool Allows(int index) const { return m_allow[index & 0xFF]; }

private:
  bool m_allow[256];
  bool m_bAll = true;
};

// The three points take the file rectangle's top-left, top-right and
// bottom-left corners. 0 or -1; after a fill *x0, *y0, *x1, *y2 hold the box
// of the spans (columns *x0 .. *x1 - 1, rows *y0 .. *y2 - 1), 0, 0, 0, 0
// without edges. Spans are clipped to the layer's columns unless the engine's
// clip flag is off. A span takes only the pixels the layer's protection
// allows and clears the marks of those alone; the pixels the engine took over
// (index 63 marked) are judged by former, their colour before (-1: none were
// taken over, every pixel is judged by its own value).
int RefillFromVectorFile(COutlineEngine& engine, FILE* file, int* x0, int* y0, int* x1, int y1, int x2, int* y2,
                         int former = -1);
