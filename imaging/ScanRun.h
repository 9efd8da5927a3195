#pragma once
// A run of pixels: {y, x1, x2} for a row run, {x, y1, y2} for a column run.
// Stored in files as three 32-bit little-endian integers (12 bytes).
struct SCANRUN
{
  int y;
  int x1;
  int x2;
};

// The sort order of runs: by the first field, then by the second. Returns the
// difference (clamped to int) as a sort callback does.
inline int CompareScanRuns(const SCANRUN* a, const SCANRUN* b)
{
  long long d = a->y != b->y ? static_cast<long long>(a->y) - b->y : static_cast<long long>(a->x1) - b->x1;
  return d > 0x7FFFFFFF ? 0x7FFFFFFF : d < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<int>(d);
}
