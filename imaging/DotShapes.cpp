/*
 * Produces the spans of a round dot row by row: sizes up to DOT_FIXED_MAX come from constant
 * tables, larger ones from a circle equation. GetRoundDotRows tries the table lookup first and
 * computes each row only when that returns null, so callers get the same offset and width arrays
 * either way. Nothing here keeps state between calls.
 */
#include "imaging/DotShapes.h"

#include <cmath>

namespace {

// Rows from the top, offsets from the dot's left column c = x - size div 2.
// The size-3 dot is 1, 3, 3 rows, not 1, 3, 1: keep it, strokes drawn with
// the pen must look as they always have.
constexpr DotRow kDot1[] = {{0, 1}};
constexpr DotRow kDot2[] = {{0, 2}, {0, 2}};
constexpr DotRow kDot3[] = {{1, 1}, {0, 3}, {0, 3}};
constexpr DotRow kDot4[] = {{1, 2}, {0, 4}, {0, 4}, {1, 2}};
constexpr DotRow kDot5[] = {{1, 3}, {0, 5}, {0, 5}, {0, 5}, {1, 3}};
constexpr DotRow kDot6[] = {{2, 2}, {1, 4}, {0, 6}, {0, 6}, {1, 4}, {2, 2}};
constexpr DotRow kDot7[] = {{2, 3}, {1, 5}, {0, 7}, {0, 7}, {0, 7}, {1, 5}, {2, 3}};
constexpr DotRow kDot8[] = {{2, 4}, {1, 6}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {1, 6}, {2, 4}};
constexpr DotRow kDot9[] = {{2, 5}, {1, 7}, {0, 9}, {0, 9}, {0, 9},
                            {0, 9}, {0, 9}, {1, 7}, {2, 5}};
constexpr DotRow kDot10[] = {{3, 4},  {1, 8},  {1, 8},  {0, 10}, {0, 10},
                             {0, 10}, {0, 10}, {1, 8},  {1, 8},  {3, 4}};

// Indexed directly by size, so the null entry only fills slot 0.
constexpr const DotRow* kFixedDots[DOT_FIXED_MAX + 1] = {
    nullptr, kDot1, kDot2, kDot3, kDot4, kDot5, kDot6, kDot7, kDot8, kDot9, kDot10};

} // namespace

const DotRow* GetFixedRoundDot(int size)
{
  if (size < 1 || size > DOT_FIXED_MAX)
    return nullptr;
  return kFixedDots[size];
}

DotRow ComputedRoundDotRow(int size, int row)
{
  const double s = size / 2.0;
  // Distance from the circle's centre to the middle of the row. For size 11, row 0: s = 5.5, dy =
  // -5, inside = 5.25, the offset is 3.709 cut to 3, and the width is 11 - 6 = 5.
  const double dy = row - s + 0.5;
  const double inside = s * s - dy * dy;
  const int offset = static_cast<int>(s - std::sqrt(inside > 0.0 ? inside : 0.0) + 0.5);
  return {offset, size - 2 * offset};
}

int GetRoundDotRows(int size, int* offsets, int* widths)
{
  if (size <= 0)
    return 0;
  if (const DotRow* rows = GetFixedRoundDot(size))
  {
    for (int i = 0; i < size; ++i)
    {
      offsets[i] = rows[i].nOffset;
      widths[i] = rows[i].nWidth;
    }
    return size;
  }
  for (int i = 0; i < size; ++i)
  {
    const DotRow r = ComputedRoundDotRow(size, i);
    offsets[i] = r.nOffset;
    widths[i] = r.nWidth;
  }
  return size;
}
