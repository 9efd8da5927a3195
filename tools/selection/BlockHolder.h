#pragma once
// CBlockHolder: the owner of the pixel-cache record of one operation on one
// image, so that an operation leaving by an exception (Esc, memory, a file
// error while a bound layer reads its tiles) frees the window block and the
// record; the normal path frees them with Free or at the end of its scope.
//
// The window is a rectangle of the image read row by row with ReadRowSpan:
// a join first maps a band of result rows to source positions, then loads
// the rectangle those positions cover once and samples it without a tile
// lookup or a bounds test per pixel.
#include "imaging/TiledImage.h"

#include <cstddef>
#include <memory>

class CBlockHolder
{
public:
  CBlockHolder() = default;
  ~CBlockHolder() { Free(); }
  CBlockHolder(const CBlockHolder&) = delete;
  CBlockHolder& operator=(const CBlockHolder&) = delete;

  // Reads columns x0 .. x1 - 1 of rows y0 .. y1 - 1 of image (not empty;
  // any part may lie outside the image and reads 255 in every byte) into
  // the window, owned from here on. The block grows as needed and keeps its
  // size for the next load. Returns the window block.
  BYTE* Load(CTiledImage* image, int x0, int y0, int x1, int y1);
  // Frees the block the record points to, then the record; afterwards owned
  // is 0 and record null in every case.
  void Free();

  // The bytes of pixel (x, y), inside the loaded rectangle. A few bytes
  // after the last pixel may be read (not used) by wide loads.
  const BYTE* At(int x, int y) const
  {
    return record->pBits + static_cast<std::ptrdiff_t>(y - record->top) * record->stride +
           static_cast<std::ptrdiff_t>(x - record->left) * m_nBpp;
  }
  std::ptrdiff_t Stride() const { return record->stride; }

  BOOL owned = FALSE;
  std::unique_ptr<PIXELCACHE> record;

private:
  int m_nBpp = 1;
  std::size_t m_nCapacity = 0;
};
