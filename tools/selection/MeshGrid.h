#pragma once
// The grid of the mesh stretch and its apply step. The grid has
// xCells + 3 points per row and yCells + 3 per column: the outer ring lies
// on the outer rectangle (the rectangle grown by one cell on every side and
// clamped into the repeat extent) and never moves; the points inside it
// start on the rectangle's regular grid and are dragged by the user. Apply
// resamples every cell whose four points moved back onto the regular grid.
#include "platform/core/Types.h"

#include <vector>

class CTiledImage;

struct MESHGRID
{
  int nXCells = 0, nYCells = 0; // cells across and down the rectangle
  int nCols = 0, nRows = 0;     // points per row and per column
  double dCellWidth = 0, dCellHeight = 0;
  POINT topLeft = {0, 0}, bottomRight = {0, 0};
  POINT outerTopLeft = {0, 0}, outerBottomRight = {0, 0};
  BOOL bClampedRight = FALSE, bClampedBottom = FALSE;
  std::vector<POINT> points; // nCols x nRows, row by row

  POINT& At(int col, int row) { return points[static_cast<std::size_t>(row) * nCols + col]; }
  const POINT& At(int col, int row) const { return points[static_cast<std::size_t>(row) * nCols + col]; }
  BOOL IsDraggable(int col, int row) const { return col >= 1 && col <= nCols - 2 && row >= 1 && row <= nRows - 2; }
  // The eight neighbours of a point in the order PointInNeighbourPolygon
  // takes them.
  void Neighbours(int col, int row, POINT* out) const;
  // Destination edges of the cells: xs[j] .. xs[j + 1] is column j.
  std::vector<int> ColumnEdges() const;
  std::vector<int> RowEdges() const;
};

// Lays the grid over the ordered, clamped rectangle (tl, br) with the
// given cell counts. FALSE (grid untouched) when a cell would be narrower
// or lower than one pixel. The clamp flags are cleared first and set by
// the clamp of the outer rectangle.
BOOL LayMeshGrid(const CTiledImage& image, POINT tl, POINT br, int xCells, int yCells, MESHGRID& grid);

// Apply: pass one resamples the changed cells into a result buffer (started
// as a copy of the outer rectangle), the 8-bit clean-up runs over it, one
// undo step saves the outer rectangle (a column or row more where it was cut
// at the end of the extent), pass two writes the changed cells and repeats
// the last column and row where cut. Two progress windows; Esc in pass one
// writes nothing and records no step, Esc in pass two keeps the cells written
// and the step. Returns FALSE when nothing was written (Esc in pass one, or a
// layer neither 8- nor 24-bit); Esc is thrown on as IDS_USER_BREAK after the
// clean exit of the pass. Pass one runs its bands of cells on threads, the
// calling thread among them (threads 0: one per 256 K changed pixels, up to
// eight in all; 1: the calling thread alone); on a layer without a repeat
// pass two writes groups of bands on as many threads, once the progress has
// passed a group. The bytes are the same at any count.
BOOL ApplyMeshGrid(CTiledImage& image, const MESHGRID& grid, const char* caption1, const char* caption2,
                   int threads = 0);
