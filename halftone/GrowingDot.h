#pragma once
// CGrowingDot: one dot of a threshold screen. A dot has a centre in the tile
// and a list of pixel offsets in the order in which it grows; the screen
// builders let their dots take turns, one offset each, and a matrix cell
// that a dot reaches first receives the level being built.
#include "platform/core/Types.h"

#include <cstddef>
#include <memory>

struct DOTOFFSET
{
  int dx;
  int dy;
};

class CGrowingDot
{
public:
  // Lattice dots never run into their quota; sand grains set their size.
  static constexpr int UNLIMITED_QUOTA = 268435455;

  CGrowingDot() = default;
  CGrowingDot(const CGrowingDot&) = delete;
  CGrowingDot& operator=(const CGrowingDot&) = delete;

  // The offset lists. Each sets m_nCount and m_pOffsets only.
  //
  // The sand grain: every (dx, dy) with dx^2 + dy^2 <= (n + 1)^2 (n raised to
  // 5), nearest first; the 21 points with dx^2 + dy^2 <= 5 come in a fixed
  // order so that small grains have the same shape on every machine.
  void BuildSandDisc(int n);
  // The same disc, nearest first to a centre lying (fx, fy) off the integer
  // centre.
  void BuildDisc(int n, double fx, double fy);
  // An ellipse with its long axis (4b/3) along the rows and short axis b.
  void BuildEllipse(int b);
  // An ellipse of short axis a and long axis 4a/3 along the direction
  // (1, tan(angle)), nearest first to the point (fx, fy) off the centre
  // measured along and across that direction.
  void BuildRotatedEllipse(int a, double fx, double fy, double angle);

  // True while the dot may take another offset.
  bool CanGrow() const { return m_nTaken < m_nQuota && m_nNext < m_nCount; }
  // The next offset; advances next and taken.
  const DOTOFFSET& Take()
  {
    ++m_nTaken;
    return m_pOffsets[m_nNext++];
  }
  void Restart()
  {
    m_nTaken = 0;
    m_nNext = 0;
  }

  int m_nQuota = UNLIMITED_QUOTA;
  int m_nTaken = 0;
  int m_nCount = 0;
  int m_nNext = 0;
  std::unique_ptr<DOTOFFSET[]> m_pOffsets;
  int m_nCx = 0;
  int m_nCy = 0;
};

// The growth by levels of a threshold tile. Every dot takes one offset per
// turn; a cell still holding the unset mark receives the level.
class CDotGrowth
{
public:
  CDotGrowth(BYTE* matrix, int width, CGrowingDot* dots, int count, BYTE unset)
    : m_matrix(matrix), m_nWidth(width), m_pDots(dots), m_nDots(count), m_nUnset(unset)
  {
  }

  void SetFirstDot(int i) { m_nDot = i; }
  void RestartFilled() { m_nFilled = 0; }
  int ShortLevels() const { return m_nShort; }

  // Fills cells with the level until target cells are filled in this
  // phase. When every dot has used up its offsets first, the level ends
  // short (the remaining cells keep the unset mark) and is counted: the loop
  // always ends.
  template <class Wrap, class Accept>
  void Level(int level, long long target, Wrap wrap, Accept accept)
  {
    int idle = 0;
    while (m_nFilled < target)
    {
      CGrowingDot& dot = m_pDots[m_nDot];
      m_nDot = (m_nDot + 1) % m_nDots;
      if (!dot.CanGrow())
      {
        if (++idle >= m_nDots)
        {
          ++m_nShort;
          return;
        }
        continue;
      }
      idle = 0;
      const DOTOFFSET& o = dot.Take();
      if (!accept(o))
        continue;
      int x = dot.m_nCx + o.dx;
      int y = dot.m_nCy + o.dy;
      wrap(x, y);
      BYTE& cell = m_matrix[static_cast<std::size_t>(y) * m_nWidth + x];
      if (cell == m_nUnset)
      {
        cell = static_cast<BYTE>(level);
        ++m_nFilled;
      }
    }
  }

private:
  BYTE* m_matrix;
  int m_nWidth;
  CGrowingDot* m_pDots;
  int m_nDots;
  BYTE m_nUnset;
  int m_nDot = 0;
  long long m_nFilled = 0;
  int m_nShort = 0;
};
