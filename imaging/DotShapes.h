#pragma once
// Shapes of the round brush dot, shared by the paint context's dot painter and
// the path rasterizer so that both stamp the same pixels.
//
// A dot of size n covers n rows starting at y - n div 2; each row is a span
// given as (offset, width), the offset counted from column x - n div 2.
// Sizes 1..10 are fixed, hand-tuned shapes (size 1 is the single pixel at the
// centre); sizes from 11 up are computed from a circle of diameter n.

// Largest size with a fixed shape; larger dots are computed.
constexpr int DOT_FIXED_MAX = 10;

// Writes the rows of the round dot of the given size into offsets[] and
// widths[] (room for size rows, at least 1) and returns the row count: size
// for size >= 1, 0 for size <= 0. Size 1 gives one row (0, 1).
int GetRoundDotRows(int size, int* offsets, int* widths);

// Fixed shapes only: the rows of a dot of size 1..10 (nullptr otherwise).
// Each entry is {offset, width}; the table has `size` entries.
struct DotRow
{
  int nOffset;
  int nWidth;
};
const DotRow* GetFixedRoundDot(int size);

// One row of a computed round dot (size >= 11): offset and width of row i
// (0 <= i < size) of a circle of diameter size.
DotRow ComputedRoundDotRow(int size, int row);
