#pragma once
// The pixel points of one traced glyph: room for POINTBUFFER_SIZE points,
// its contours stored one after another, and the point count of every
// contour (as many as the glyph has: CJK glyphs have dozens).
#include "platform/core/Types.h"

#include <vector>

constexpr int POINTBUFFER_SIZE = 20000;

struct PointBuffer
{
  POINT m_aPoints[POINTBUFFER_SIZE];
  int m_nPoints = 0;               // points in use, every contour's
  std::vector<int> m_aCounts;      // points of each contour, in order

  void Clear()
  {
    m_nPoints = 0;
    m_aCounts.clear();
  }
  int ContourCount() const { return static_cast<int>(m_aCounts.size()); }
};
