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

// Both passes as above, the column pass done as the row pass of the
// transposed picture in scratch, which holds (2h + 7) / 8 x 2w bytes: the
// same result, read a byte at a time in both passes.
void SmoothBitsWithScratch(BYTE* buffer, BYTE* scratch, int w, int h);

// Both passes, rows first.
inline void SmoothBits(BYTE* buffer, int w, int h)
{
  CBitSmoothRows(buffer, w, h).Run();
  CBitSmoothColumns(buffer, w, h).Run();
}
