#pragma once
// CBlockHolder: the owner of the pixel-cache record of one operation on one
// image, so that an operation leaving by an exception (Esc, memory, a file
// error while a bound layer reads its tiles) frees the window block and the
// record; the normal path frees them with Free or at the end of its scope.
//
// The window is a ring of row pieces: row y of the image sits in slot
// y mod height, holding width pixels from a column chosen when the row was
// read (centred on the pixel asked for). A vertical strip of a turned or
// scaled picture reads each source row once while it passes, where a
// rectangular window moved to every miss would read its whole area again.
#include "imaging/TiledImage.h"

#include <cstring>
#include <memory>
#include <vector>

class CBlockHolder
{
public:
  CBlockHolder() = default;
  ~CBlockHolder() { Free(); }
  CBlockHolder(const CBlockHolder&) = delete;
  CBlockHolder& operator=(const CBlockHolder&) = delete;

  // A window of width pixels across and (rounded up to a power of two)
  // height rows on image; owned from here on. Returns the window block.
  BYTE* Attach(CTiledImage* image, int width, int height);
  // Frees the block the record points to, then the record; afterwards owned
  // is 0 and record null in every case.
  void Free();

  // Copies the bytes of pixel (x, y) (1 or 3) to out; FALSE (out untouched)
  // outside the image.
  BOOL Read(int x, int y, BYTE* out)
  {
    if (x < 0 || y < 0 || x >= m_nImageWidth || y >= m_nImageHeight)
      return FALSE;
    SLOT& s = m_slots[static_cast<std::size_t>(y) & m_nMask];
    if (s.y != y || x < s.left || x >= s.left + m_nWidth)
      Load(s, x, y);
    const BYTE* p = record->pBits + (static_cast<std::size_t>(y) & m_nMask) * record->stride +
                    static_cast<std::size_t>(x - s.left) * m_nBpp;
    out[0] = p[0];
    if (m_nBpp == 3)
    {
      out[1] = p[1];
      out[2] = p[2];
    }
    return TRUE;
  }

  // Pixels x and x + 1 of row y into out (two pixels' bytes), each
  // reading 255 in every byte outside the image.
  void ReadPair(int x, int y, BYTE* out)
  {
    if (x >= 0 && x + 1 < m_nImageWidth && y >= 0 && y < m_nImageHeight)
    {
      SLOT& s = m_slots[static_cast<std::size_t>(y) & m_nMask];
      if (s.y != y || x < s.left || x + 1 >= s.left + m_nWidth)
        Load(s, x, y);
      const BYTE* p = record->pBits + (static_cast<std::size_t>(y) & m_nMask) * record->stride +
                      static_cast<std::size_t>(x - s.left) * m_nBpp;
      if (m_nBpp == 3)
        std::memcpy(out, p, 6);
      else
      {
        out[0] = p[0];
        out[1] = p[1];
      }
      return;
    }
    for (int k = 0; k < 2; ++k)
      if (!Read(x + k, y, out + k * m_nBpp))
        for (int i = 0; i < m_nBpp; ++i)
          out[k * m_nBpp + i] = 255;
  }

  BOOL owned = FALSE;
  std::unique_ptr<PIXELCACHE> record;

private:
  struct SLOT
  {
    int y = -1;
    int left = 0;
  };
  void Load(SLOT& s, int x, int y);
  CTiledImage* m_pImage = nullptr;
  std::vector<SLOT> m_slots;
  std::size_t m_nMask = 0;
  int m_nWidth = 1, m_nBpp = 1, m_nImageWidth = 0, m_nImageHeight = 0;
};
