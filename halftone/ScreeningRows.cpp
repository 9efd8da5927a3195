// Laying the threshold matrix over image rows: preview rows of an indexed
// design (each pixel becomes the number of its colour set where a dot
// falls) and packed 1-bit film rows.
#include "halftone/Screening.h"

#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace {

long long Mod(long long v, long long m)
{
  const long long r = v % m;
  return r < 0 ? r + m : r;
}

// For every value the 1-based number of the first colour set holding it,
// 0 for none.
void SetNumbers(const SEPRANGE* sets, int setCount, BYTE numbers[256])
{
  std::memset(numbers, 0, 256);
  for (int j = setCount - 1; j >= 0; --j)
    for (int v = std::max(sets[j].first, 0); v < std::min(sets[j].first + sets[j].count, 256); ++v)
      numbers[v] = static_cast<BYTE>(j + 1);
}

// The fit positions: n extra or held matrix steps spread evenly over size
// pixels, closed by an end mark.
int BuildFit(int size, int period, std::vector<int>& positions, int endMark)
{
  positions.clear();
  const int r = size % period;
  if (r == 0)
    return 0;
  const int sign = 2 * r > period ? 1 : -1;
  const int n = sign > 0 ? period - r : r;
  for (int k = 0; k < n; ++k)
    positions.push_back(static_cast<int>(static_cast<long long>(size) * (k + 1) / (n + 1)));
  positions.push_back(endMark);
  return sign;
}

} // namespace

// --- Preview rows ---------------------------------------------------------------------------

void CScreening::SetupRowMapping(int count, int rows, int startRow, int startColumn, int zoom)
{
  m_nCount = std::max(count, 0);
  m_nRows = rows;
  const int w = std::max(m_nMatrixWidth, 1);
  const int h = std::max(m_nMatrixHeight, 1);
  m_nRowPos = Mod(startRow, h);
  m_nStartCol = static_cast<int>(Mod(startColumn, w));
  const int dpiIn = std::max(m_nDpiIn, 1);
  long long den = zoom > 0 ? static_cast<long long>(zoom) * dpiIn : dpiIn;
  long long num = zoom > 0 ? m_nDpiOut : -static_cast<long long>(zoom) * m_nDpiOut;
  const long long g = std::gcd(den, num);
  if (g > 1)
  {
    den /= g;
    num /= g;
  }
  m_nDen = static_cast<int>(den);
  m_nNum = static_cast<int>(num);
  m_dRecordedAngle = m_nMethod == METHOD_SAND ? 0.0 : m_dAngle;
  m_colTable.resize(m_nCount);
  for (int i = 0; i < m_nCount; ++i)
    m_colTable[i] = static_cast<int>(Mod((m_nStartCol + static_cast<long long>(i) * m_nNum) / m_nDen, w));
}

void CScreening::ScreenPreviewRow(BYTE* row, const SEPRANGE* sets, int setCount)
{
  BYTE numbers[256];
  SetNumbers(sets, setCount, numbers);
  const BYTE* cells = &m_matrix[static_cast<size_t>(Mod(m_nRowPos / m_nDen, m_nMatrixHeight)) * m_nMatrixWidth];
  for (int i = 0; i < m_nCount; ++i)
  {
    const BYTE v = row[i];
    row[i] = numbers[v] && m_abLevel[v] + cells[m_colTable[i]] <= INK_BOUND ? numbers[v] : 0;
  }
  m_nRowPos += m_nNum;
}

void CScreening::ScreenPreviewRowRotated(BYTE* row, const SEPRANGE* sets, int setCount)
{
  BYTE numbers[256];
  SetNumbers(sets, setCount, numbers);
  const int py = m_tile.GetPeriodRows();
  const long long p = m_nRowPos / m_nDen;
  int e = static_cast<int>(Mod(p, py));
  int d = static_cast<int>(m_nStartCol / m_nDen - (p / py) * m_tile.GetPeriodShift());
  m_tile.Wrap(d, e);
  auto ink = [&](BYTE v, BYTE threshold, int bound) {
    const int level = m_abLevel[v];
    return level != 255 && numbers[v] && level + threshold <= bound ? numbers[v] : 0;
  };
  if (m_nDen == 1)
  {
    for (int i = 0; i < m_nCount; ++i)
    {
      row[i] = static_cast<BYTE>(ink(row[i], MatrixAt(d, e), INK_BOUND));
      d += m_nNum;
      m_tile.Wrap(d, e);
    }
  }
  else
  {
    long long s = 0;
    for (int i = 0; i < m_nCount; ++i)
    {
      int x = static_cast<int>(d + s / m_nDen);
      int y = e;
      m_tile.Wrap(x, y);
      if (y != e)
      {
        d = x;
        e = y;
        s = 0;
      }
      // Reduced views compare one step more generously.
      row[i] = static_cast<BYTE>(ink(row[i], MatrixAt(x, y), INK_BOUND + 1));
      s += m_nNum;
    }
  }
  m_nRowPos += m_nNum;
}

// --- Film rows ------------------------------------------------------------------------------

void CScreening::SetupFilmMapping(int sourceWidth, int sourceRows, int outWidth, int outHeight, int fit)
{
  m_nCount = std::max(sourceWidth, 0);
  m_nSourceRows = sourceRows;
  m_nOutWidth = std::max(outWidth, 0);
  m_nOutHeight = outHeight;
  m_widthTable.resize(m_nCount);
  int previous = 0;
  for (int i = 0; i < m_nCount; ++i)
  {
    const int g = std::min(static_cast<int>(static_cast<double>(m_nOutWidth) * (i + 1) / m_nCount + 0.5), m_nOutWidth);
    m_widthTable[i] = g - previous;
    previous = g;
  }
  m_nRowPos = 0;
  m_nRowsDone = 0;
  m_nRowFitIndex = 0;
  m_nLastSourceRow = 1;
  m_dRecordedAngle = m_nMethod == METHOD_SAND ? 0.0 : m_dAngle;
  m_nRowFitSign = m_nColFitSign = 0;
  m_rowFit.clear();
  m_colFit.clear();
  if (fit && m_dRecordedAngle == 0.0 && m_nMatrixHeight > 0 && m_nMatrixWidth > 0)
  {
    m_nRowFitSign = BuildFit(outHeight, m_nMatrixHeight, m_rowFit, outHeight + 1);
    m_nColFitSign = BuildFit(m_nOutWidth, m_nMatrixWidth, m_colFit, m_nOutWidth + 100);
  }
}

namespace {

// The film row's source-row step shared by both walks.
int NextSourceRow(int rowsDone, int sourceRows, int outHeight, int& lastSourceRow)
{
  const int value = std::min(
    static_cast<int>(static_cast<double>(rowsDone + 1) * sourceRows / std::max(outHeight, 1) + 0.5), sourceRows);
  if (value > lastSourceRow)
  {
    lastSourceRow = value;
    return 1;
  }
  return 0;
}

} // namespace

namespace {

// Packs one 0/1 byte per film pixel into bits, most significant first.
void PackBits(const BYTE* ink, int count, BYTE* out)
{
  int i = 0;
  for (; i + 8 <= count; i += 8)
  {
    std::uint64_t eight;
    std::memcpy(&eight, ink + i, 8);
    // Byte k of a little-endian word lands on bit 7 - k of the top byte.
    out[i / 8] = static_cast<BYTE>((eight * 0x8040201008040201ULL) >> 56);
  }
  if (i < count)
  {
    BYTE last = 0;
    for (int k = 0; i + k < count; ++k)
      last |= static_cast<BYTE>(ink[i + k] << (7 - k));
    out[i / 8] = last;
  }
}

} // namespace

int CScreening::ScreenFilmRow(const BYTE* source, BYTE* out)
{
  const int w = m_nMatrixWidth;
  const BYTE* cells = &m_matrix[static_cast<size_t>(Mod(m_nRowPos, m_nMatrixHeight)) * w];
  m_inkRow.assign(static_cast<size_t>(m_nOutWidth) + 8, 0);
  BYTE* ink = m_inkRow.data();
  // A cell inks when its threshold is at most the limit of the value; the
  // limit of "no ink" (255) lies below every threshold, so white pixels need
  // no path of their own and the matrix column simply moves on.
  int limit[256];
  for (int v = 0; v < 256; ++v)
    limit[v] = INK_BOUND - m_abLevel[v];
  if (m_nColFitSign == 0 && m_nOutWidth == m_nCount)
  {
    // One film pixel per source pixel: up to the matrix's right edge at a
    // time, without a wrap inside.
    for (int x = 0, c = 0; x < m_nCount;)
    {
      const int n = std::min(m_nCount - x, w - c);
      for (int k = 0; k < n; ++k)
        ink[x + k] = cells[c + k] <= limit[source[x + k]];
      x += n;
      c += n;
      if (c == w)
        c = 0;
    }
  }
  else
  {
    int c = 0;
    int counter = 0;
    int fitIndex = 0;
    for (int i = 0; i < m_nCount; ++i)
    {
      const int cut = limit[source[i]];
      for (int k = 0; k < m_widthTable[i]; ++k)
      {
        ink[counter] = cells[c] <= cut;
        ++c;
        ++counter;
        if (m_nColFitSign != 0 && counter == m_colFit[fitIndex])
        {
          ++fitIndex;
          c += m_nColFitSign;
          c = static_cast<int>(Mod(c, w));
        }
        else if (c == w)
          c = 0;
      }
    }
  }
  PackBits(ink, m_nOutWidth, out);
  ++m_nRowPos;
  ++m_nRowsDone;
  // The end mark stops the index even when more rows come than announced.
  if (m_nRowFitSign != 0 && m_nRowFitIndex + 1 < static_cast<int>(m_rowFit.size()) &&
      m_nRowsDone == m_rowFit[m_nRowFitIndex])
  {
    ++m_nRowFitIndex;
    m_nRowPos += m_nRowFitSign;
  }
  return NextSourceRow(m_nRowsDone, m_nSourceRows, m_nOutHeight, m_nLastSourceRow);
}

int CScreening::ScreenFilmRowRotated(const BYTE* source, BYTE* out)
{
  m_inkRow.assign(static_cast<size_t>(m_nOutWidth) + 8, 0);
  BYTE* ink = m_inkRow.data();
  const int py = m_tile.GetPeriodRows();
  int e = static_cast<int>(Mod(m_nRowPos, py));
  int c = static_cast<int>(-(m_nRowPos / py) * m_tile.GetPeriodShift());
  m_tile.Wrap(c, e);
  if (m_nOutWidth == m_nCount)
  {
    // One film pixel per source pixel: the pixels up to the right end of
    // the tile row at a time. White pixels just move the column, as the
    // wrap of a point moved a long way equals the wrap of its steps.
    int limit[256];
    for (int v = 0; v < 256; ++v)
      limit[v] = INK_BOUND - m_abLevel[v];
    for (int x = 0; x < m_nCount;)
    {
      m_tile.Wrap(c, e);
      const int n = std::min(m_nCount - x, m_tile.Row(e)[CScreenTile::ROW_RIGHT] - c + 1);
      const BYTE* cells = &m_matrix[static_cast<size_t>(e) * m_nMatrixWidth];
      for (int k = 0; k < n; ++k)
        ink[x + k] = cells[c + k] <= limit[source[x + k]];
      x += n;
      c += n;
    }
    PackBits(ink, m_nOutWidth, out);
    ++m_nRowPos;
    ++m_nRowsDone;
    return NextSourceRow(m_nRowsDone, m_nSourceRows, m_nOutHeight, m_nLastSourceRow);
  }
  int counter = 0;
  for (int i = 0; i < m_nCount;)
  {
    const BYTE v = source[i];
    const int level = m_abLevel[v];
    if (level == 255)
    {
      // White runs only move the column; the next wrap brings it back.
      int length = 0;
      for (; i < m_nCount && source[i] == v; ++i)
        length += m_widthTable[i];
      c += length;
      counter += length;
      continue;
    }
    // Each pixel is wrapped before it is read; within one tile row the
    // pixels up to its right end need no wrap.
    const int cutoff = INK_BOUND - level;
    int length = m_widthTable[i];
    while (length > 0)
    {
      m_tile.Wrap(c, e);
      const int n = std::min(length, m_tile.Row(e)[CScreenTile::ROW_RIGHT] - c + 1);
      const BYTE* cells = &m_matrix[static_cast<size_t>(e) * m_nMatrixWidth];
      for (int k = 0; k < n; ++k)
        ink[counter + k] = cells[c + k] <= cutoff;
      counter += n;
      c += n;
      length -= n;
    }
    ++i;
  }
  PackBits(ink, m_nOutWidth, out);
  ++m_nRowPos;
  ++m_nRowsDone;
  return NextSourceRow(m_nRowsDone, m_nSourceRows, m_nOutHeight, m_nLastSourceRow);
}
