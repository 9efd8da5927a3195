#pragma once
// CScreenTile: the parallelogram tile of a rotated screen. Its corners R0..R3
// are integer points, R0 on row 0 and R3 on column 0, R0 + (R2 - R1) = R3.
// The threshold matrix is the rectangle around it; a row table says, for
// every matrix row, where the parallelogram starts and ends and where a
// point that leaves it on either side comes back in. Cells of the matrix
// outside the parallelogram are never reached by Wrap.
#include "platform/core/Types.h"

#include <cstddef>
#include <vector>

class CScreenTile
{
public:
  // One record of the row table.
  enum
  {
    ROW_LEFT = 0,
    ROW_LEFT_ROW = 1,
    ROW_RIGHT = 2,
    ROW_RIGHT_ROW = 3,
    ROW_LEFT_BACK_X = 4, // where a point leaving on the left comes back (a right end)
    ROW_LEFT_BACK_Y = 5,
    ROW_RIGHT_BACK_X = 6, // where a point leaving on the right comes back (a left end)
    ROW_RIGHT_BACK_Y = 7,
    ROW_FIELDS = 8
  };

  // The corners of an unrotated w0 x h0 tile, (0,0), (w0-1,0), (w0-1,h0-1),
  // turned by the angle (radians), truncated, and moved along the rows so
  // that R3 lies on column 0.
  static void RotatedCorners(int w0, int h0, double radians, POINT corners[4]);

  // Lays out the tile and its row table from four corners.
  void Setup(const POINT corners[4]);
  void Clear();
  bool IsSet() const { return !m_rows.empty(); }

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetPeriodRows() const { return m_nPy; }
  int GetPeriodShift() const { return m_nPx; }
  const POINT& Corner(int i) const { return m_corners[i]; }
  const int* Row(int y) const { return &m_rows[static_cast<std::size_t>(y) * ROW_FIELDS]; }

  // Brings a point of the endless screen into the parallelogram.
  void Wrap(int& x, int& y) const;

  // Twice the area of the triangle R0 R1 R2 (Heron), truncated first: the
  // cell count the rotated builders aim their levels at.
  int Area() const;

private:
  POINT m_corners[4] = {};
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nPy = 0;
  int m_nPx = 0;
  std::vector<int> m_rows; // ROW_FIELDS ints per matrix row, one row more
};
