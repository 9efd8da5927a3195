/*
 * Counts the dots and run lengths in a RIP file's one-bit rows and formats the totals as text.
 * Load clears the counters and opens the file, Count walks each row of each channel through
 * CountRow, and BuildReport then lays out the run tallies. The dot and ink volume formatters are
 * static and use only their arguments.
 */
#include "rip/RipStatistics.h"

#include "color/ColorDataText.h"

#include <algorithm>

CRipFileStats::CRipFileStats()
{
  Reset();
}

CRipFileStats::~CRipFileStats() = default;

void CRipFileStats::Reset()
{
  m_nBuckets = kBuckets;
  m_nInks = 0;
  m_dArea = 0;
  for (int i = 0; i < kMaxInks; ++i)
  {
    m_strInkName[i].clear();
    m_nDots[i] = 0;
    for (int v = 0; v < 2; ++v)
      std::fill(std::begin(m_nRuns[v][i]), std::end(m_nRuns[v][i]), 0);
  }
}

BOOL CRipFileStats::Load(const std::string& path)
{
  m_strFileName = path;
  Reset();
  return m_RipFile.Open(path);
}

int CRipFileStats::Count()
{
  if (!m_RipFile.IsOpen())
    return 0;
  const CRipFileHeader& h = *m_RipFile.GetHeader();
  m_nInks = std::min(h.m_nChannels, kMaxInks);
  // Millimetres times millimetres to square metres: 1000 by 2000 gives 2.
  m_dArea = h.m_dWidth * h.m_dHeight * 0.000001;
  for (int i = 0; i < m_nInks; ++i)
    m_strInkName[i] = h.m_strChannel[i];
  if (m_pProgress)
    m_pProgress->SetRange(0, h.m_nRows);
  for (int r = 0; r < h.m_nRows; ++r)
  {
    for (int c = 0; c < h.m_nChannels; ++c)
    {
      const BYTE* row = m_RipFile.ReadRow(r, c);
      if (!row)
      {
        Reset();
        if (m_pProgress)
          m_pProgress->SetPos(0);
        return 0;
      }
      CountRow(row, c, h.m_nLeft, h.m_nWidth);
    }
    if (m_pProgress)
      m_pProgress->SetPos(r);
  }
  if (m_pProgress)
    m_pProgress->SetPos(0);
  return 1;
}

// The printed dots of a row are the width dots after the left margin. A run
// ends where a dot of the other value starts one; the run that reaches the
// end of the row is not tallied.
void CRipFileStats::CountRow(const BYTE* row, int ink, int left, int width)
{
  if (width <= 0)
    return;
  // The leftmost dot is a byte's highest bit: dot 10 is in byte 1, shifted down by 5.
  auto dotAt = [row](std::int64_t p) { return (row[p >> 3] >> (7 - (p & 7))) & 1; };
  std::uint64_t dots = 0;
  // The run starts with the first dot's own value and length 0. The loop counts that dot first, so
  // length is at least 1 whenever a run is tallied.
  int value = dotAt(left);
  std::int64_t length = 0;
  std::int64_t p = left;
  const std::int64_t end = static_cast<std::int64_t>(left) + width;
  while (p < end)
  {
    // Whole bytes that only lengthen the current run.
    if ((p & 7) == 0 && end - p >= 8)
    {
      const BYTE b = row[p >> 3];
      // A byte mixing both values, or one shared with either margin, goes dot by dot below.
      if (b == (value ? 0xFF : 0x00))
      {
        length += 8;
        dots += value ? 8 : 0;
        p += 8;
        continue;
      }
    }
    const int dot = dotAt(p);
    dots += static_cast<std::uint64_t>(dot);
    if (dot == value)
      ++length;
    else
    {
      // A run of 3 lands in index 2, a run of 25 in index 9. Dots 0 0 1 1 1 0 tally a blank run of
      // 2 and an ink run of 3.
      ++m_nRuns[value][ink][std::min<std::int64_t>(length, kBuckets) - 1];
      value = dot;
      length = 1;
    }
    ++p;
  }
  m_nDots[ink] += dots;
}

std::string CRipFileStats::BuildReport() const
{
  // Counters are written in full: a wide job's short runs pass 2^31.
  std::string text = "Ripfile Name: " + m_strFileName + "\r\n";
  auto number = [&text](std::uint64_t n) {
    std::string s = std::to_string(n);
    // Pads to eight characters; longer numbers just widen the column.
    if (s.size() < 8)
      s.insert(0, 8 - s.size(), ' ');
    text += s + ":\t";
  };
  text += "[InkName]:\t";
  for (int k = 1; k <= kBuckets; ++k)
    number(static_cast<std::uint64_t>(k));
  text += "\r\n";
  for (int i = 0; i < m_nInks; ++i)
    for (int v = 0; v < 2; ++v)
    {
      text += "[" + m_strInkName[i] + "]" + (v ? "1" : "0") + ":\t\t";
      for (int k = 0; k < kBuckets; ++k)
        number(m_nRuns[v][i][k]);
      text += "\r\n";
    }
  return text;
}

BOOL CRipFileStats::SaveReport(const std::string& path) const
{
  return colortext::ReplaceFile(path, BuildReport()) ? TRUE : FALSE;
}

std::string CRipFileStats::FormatDotCount(std::uint64_t dots)
{
  // Whole-number division sets the limits: 11,000,000 shows as 11.00 MDot, 10,500,000 as 10500.00
  // KDot and 10,999 still as plain dots.
  if (dots / 1000000 >= 11)
    return colortext::FormatFixed(static_cast<double>(dots) * 0.000001, 8, 2) + " MDot";
  if (dots / 1000 >= 11)
    return colortext::FormatFixed(static_cast<double>(dots) * 0.001, 8, 2) + " KDot";
  return std::to_string(dots) + " Dot";
}

// One millilitre is 1,000,000,000 picolitres: 2,000,000,000 dots of 10 picolitres over 4 square
// metres give 5.0000ml.
std::string CRipFileStats::FormatInkVolume(std::uint64_t dots, int dropSize, double area)
{
  // A job without area puts no ink on any square metre.
  const double ml = area > 0 ? static_cast<double>(dots) * dropSize / (area * 1000000000.0) : 0.0;
  return colortext::FormatFixed(ml, 9, 4) + "ml";
}
