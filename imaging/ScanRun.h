#pragma once
// A run of pixels: {y, x1, x2} for a row run, {x, y1, y2} for a column run.
// Stored in files as three 32-bit little-endian integers (12 bytes).
struct SCANRUN
{
  int y;
  int x1;
  int x2;
};
