#include "tools/text/OutlinePolylines.h"

#include <utility>

void COutlinePolylines::Begin(Flush flush)
{
  m_flush = std::move(flush);
  m_points.clear();
  m_counts.clear();
  m_bWhole = true;
}

void COutlinePolylines::Line(int x1, int y1, int x2, int y2)
{
  if (x1 == x2 && y1 == y2)
    return;
  // Each line of a polyline leaves out its last point, so a line that goes
  // on from the previous one's end draws the same pixels inside it.
  bool goesOn = !m_counts.empty() && m_points.back().x == x1 && m_points.back().y == y1;
  if (m_points.size() >= m_nBatchPoints)
  {
    Send(m_flush);
    m_points.clear();
    m_counts.clear();
    m_bWhole = false;
    goesOn = false;
  }
  if (!goesOn)
  {
    m_points.push_back({x1, y1});
    m_counts.push_back(1);
  }
  m_points.push_back({x2, y2});
  ++m_counts.back();
}

void COutlinePolylines::End()
{
  Send(m_flush);
  m_flush = nullptr;
  if (!m_bWhole)
  {
    m_points.clear();
    m_counts.clear();
  }
}

void COutlinePolylines::SendAgain(const Flush& flush) const
{
  if (Held())
    Send(flush);
}

void COutlinePolylines::Send(const Flush& flush) const
{
  if (!m_counts.empty() && flush)
    flush(m_points.data(), m_counts.data(), static_cast<int>(m_counts.size()));
}
