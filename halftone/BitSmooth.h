#pragma once
// Edge smoothing of a 1-bit film enlarged two times: every film pixel is a
// 2 x 2 block, and where the edge between two block rows (or block columns)
// makes a one-block step, a ramp of single pixels is added in the half-row
// (half-column) beside the step, half as long as the run beside it and at
// most 15 pixels. The passes only set pixels; a ramp never completes a block,
// so running a pass again adds nothing.
//
// The buffer: 2w x 2h pixels, rows of (2w + 7) / 8 bytes, most significant
// bit first, 1 = black; w and h are the sizes before enlargement. Block (i, y)
// covers pixel columns 2i, 2i + 1 and rows 2y, 2y + 1 and is black when all
// four pixels are set. The caller runs the row pass first, then the column
// pass on the same buffer.
#include "platform/core/Types.h"

#include <cstddef>
#include <memory>
#include <vector>

// One object per pass, on the caller's stack; Run does the pass in place.
class CBitSmoothRows
{
public:
  CBitSmoothRows(BYTE* buffer, int w, int h) : m_pBuffer(buffer), m_nWidth(w), m_nHeight(h) {}
  void Run();

private:
  BYTE* m_pBuffer;
  int m_nWidth;
  int m_nHeight;
};

// The transpose of the row pass: pairs of neighbouring block columns walked
// from top to bottom, ramps filled in pixel columns 2i + 1 and 2i + 2.
class CBitSmoothColumns
{
public:
  CBitSmoothColumns(BYTE* buffer, int w, int h) : m_pBuffer(buffer), m_nWidth(w), m_nHeight(h) {}
  void Run();

private:
  BYTE* m_pBuffer;
  int m_nWidth;
  int m_nHeight;
};

// The copies of the picture's rows the banded passes walk, kept by a caller
// that smooths many pictures, so that they are not allocated (and their
// pages cleared by the system) for each.
class CSmoothBuffers
{
public:
  // Band k's copy, at least `bytes` long, its contents left as they were.
  BYTE* Get(int k, std::size_t bytes);

private:
  std::vector<std::unique_ptr<BYTE[]>> m_rows;
  std::vector<std::size_t> m_sizes;
};

// How SmoothBitsWithScratch shares its passes out to threads.
struct SMOOTHTHREADS
{
  CSmoothBuffers* buffers = nullptr; // null: allocated for the call
  int threads = 0;            // the calling one included; 0: one per usable processor, up to 8
  int bandLines = 0;          // block lines a band, at least 2; 0: a few bands a thread
  bool redoEveryBand = false; // walk every band again after the one above it (tests)
  // The pixels the caller keeps: columns keepLeft .. keepRight - 1 of rows
  // keepTop .. keepBottom - 1 (its own part of a bigger picture). A pass on
  // one band skips the walks that draw nowhere there; pixels outside it are
  // left partly smoothed.
  int keepLeft = 0, keepTop = 0, keepRight = 1 << 30, keepBottom = 1 << 30;
};

// Both passes as above, the column pass done as the row pass of the
// transposed picture in scratch, which holds (2h + 7) / 8 x 2w bytes: the
// same result, read a byte at a time in both passes. Each pass walks bands
// of block lines on several threads; a band whose first rows the band
// above changed in a way its walk would read is walked again after it.
// Answers the number of bands walked again.
int SmoothBitsWithScratch(BYTE* buffer, BYTE* scratch, int w, int h, const SMOOTHTHREADS& how = {});

// Both passes, rows first.
inline void SmoothBits(BYTE* buffer, int w, int h)
{
  CBitSmoothRows(buffer, w, h).Run();
  CBitSmoothColumns(buffer, w, h).Run();
}
