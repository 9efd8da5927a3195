#pragma once
// The outline preview as polylines: a .VEC file gives hundreds of thousands
// of short lines a redraw, most of them starting where the last one ended.
// COutlinePolylines joins such runs into polylines and hands them on in
// batches, so the view's DC takes its clip, image and pen once a batch
// instead of once a line. A drawing that fits one batch stays held after it
// went on, so that an XOR preview can be erased from memory.
#include "platform/core/Types.h"

#include <cstddef>
#include <functional>
#include <vector>

class COutlinePolylines
{
public:
  // Takes count polylines, counts[i] points each, one after another in
  // points; every count is 2 or more.
  using Flush = std::function<void(const POINT* points, const int* counts, int count)>;

  // batchPoints: about how many points are gathered before they go on.
  explicit COutlinePolylines(std::size_t batchPoints = 1 << 14) : m_nBatchPoints(batchPoints) {}

  // Starts a drawing whose batches go to flush.
  void Begin(Flush flush);
  // The line from (x1, y1) to (x2, y2) as a DC draws it, its last point left
  // out: a line of no length draws nothing and is left out too.
  void Line(int x1, int y1, int x2, int y2);
  // Hands on what is gathered; the drawing is over.
  void End();
  // The last drawing went on in one batch and is held whole.
  bool Held() const { return m_bWhole && !m_counts.empty(); }
  // Hands the drawing held on again.
  void SendAgain(const Flush& flush) const;

private:
  void Send(const Flush& flush) const;

  std::size_t m_nBatchPoints;
  Flush m_flush;
  bool m_bWhole = false;
  std::vector<POINT> m_points;
  std::vector<int> m_counts;
};
