/*
 * Counts colours at a reduced precision and picks a small palette from them. A user clears the
 * histogram, feeds it pixels through CountColor, then calls SortByCount, ClusterColors and
 * RestorePalette in that order. The histogram, the colour list and the palette under construction
 * all hold values of the level in m_nLevel, so the level must not change between the first count
 * and RestorePalette. The palette memory belongs to the user, who points m_pPalette at it before
 * the clustering.
 */
#include "fileio/PaletteQuantizer.h"

#include "imaging/ColorModels.h"

#include <algorithm>
#include <cstdlib>

namespace {

// No row adds up to more than 15 bits, so every key is below 32768, the size of m_Histogram.
constexpr int kLevelBits[10][3] = {{6, 5, 4}, {5, 6, 4}, {5, 5, 5}, {5, 5, 4}, {5, 4, 4},
                                   {4, 5, 4}, {4, 4, 4}, {4, 4, 3}, {4, 3, 3}, {3, 3, 3}};

} // namespace

CPaletteQuantizer::CPaletteQuantizer() : m_Histogram(32768, 0)
{
  // Both users reseed the program's shared generator when they are made.
  std::srand(6929);
  // One more than MAX_COLORS, because CountColor adds a colour before it reports that there are
  // too many.
  m_ColorList.reserve(MAX_COLORS + 1);
}

void CPaletteQuantizer::LevelBits(int level, int bits[3])
{
  const int* b = kLevelBits[std::clamp(level, 1, 10) - 1];
  bits[0] = b[0];
  bits[1] = b[1];
  bits[2] = b[2];
}

int CPaletteQuantizer::KeyBits(int level)
{
  int bits[3];
  LevelBits(level, bits);
  return bits[0] + bits[1] + bits[2];
}

int CPaletteQuantizer::Key(int level, BYTE blue, BYTE green, BYTE red)
{
  int bits[3];
  LevelBits(level, bits);
  // At level 3, red 255, green 128 and blue 8 keep 31, 16 and 1, and the key is 31 x 1024 + 16 x
  // 32 + 1 = 32257.
  return (red >> (8 - bits[0])) << (bits[1] + bits[2]) | (green >> (8 - bits[1])) << bits[2] | blue >> (8 - bits[2]);
}

void CPaletteQuantizer::ClearHistogram()
{
  std::fill(m_Histogram.begin(), m_Histogram.end(), 0);
  m_ColorList.clear();
}

bool CPaletteQuantizer::CountColor(BYTE blue, BYTE green, BYTE red)
{
  const int key = Key(m_nLevel, blue, green, red);
  std::uint16_t& n = m_Histogram[static_cast<std::size_t>(key)];
  // A zero count is what marks a colour as new to the list, so the histogram and the list have to
  // be cleared together.
  if (n == 0)
  {
    int bits[3];
    LevelBits(m_nLevel, bits);
    m_ColorList.push_back({key, static_cast<BYTE>(blue >> (8 - bits[2])), static_cast<BYTE>(green >> (8 - bits[1])),
                           static_cast<BYTE>(red >> (8 - bits[0]))});
  }
  // The count stops at 65535: wrapping to 0 would put the colour into the list a second time.
  if (n < 65535)
    ++n;
  return static_cast<int>(m_ColorList.size()) <= MAX_COLORS;
}

void CPaletteQuantizer::SortByCount()
{
  std::stable_sort(m_ColorList.begin(), m_ColorList.end(),
                   [this](const COLORENTRY& a, const COLORENTRY& b) { return Count(a) > Count(b); });
}

int CPaletteQuantizer::Nearest(int blue, int green, int red, int* distance) const
{
  // Larger than any distance between two byte colours (3 x 255 x 255 = 195075), so the first entry
  // replaces it. An empty palette returns it unchanged.
  int best = 1 << 24, index = 0;
  for (int i = 0; i < m_nPaletteLen; ++i)
  {
    const int db = blue - m_pPalette[i].rgbBlue, dg = green - m_pPalette[i].rgbGreen, dr = red - m_pPalette[i].rgbRed;
    const int d = db * db + dg * dg + dr * dr;
    if (d < best)
    {
      best = d;
      index = i;
    }
  }
  *distance = best;
  return index;
}

int CPaletteQuantizer::Distance(const COLORENTRY& a, const RGBQUAD& b)
{
  const int db = a.blue - b.rgbBlue, dg = a.green - b.rgbGreen, dr = a.red - b.rgbRed;
  return db * db + dg * dg + dr * dr;
}

// With 256 colours wanted, the three phases may fill the palette up to 204, 230 and 256 colours.
// Each phase keeps what the one before it took and goes on from the position and radius where that
// one ended.
void CPaletteQuantizer::ClusterColors(int count, CTimedProgressCtrl* progress)
{
  const int n = std::min<int>(count, static_cast<int>(m_ColorList.size()));
  const int wanted = std::clamp(m_nWanted, 1, 256);
  std::int64_t total = 0;
  for (int i = 0; i < n; ++i)
    total += Count(m_ColorList[static_cast<std::size_t>(i)]);
  // Also keeps the division by total in step away from zero.
  if (n == 0 || total == 0)
  {
    m_nPaletteLen = 0;
    return;
  }
  // 0 free; 1, 2, 3 taken by a pass of that phase (undone when the phase
  // tries again); -1 taken for good.
  std::vector<int> taken(static_cast<std::size_t>(n), 0);
  std::int64_t covered = 0;
  auto entry = [&](int i) -> const COLORENTRY& { return m_ColorList[static_cast<std::size_t>(i)]; };
  auto asColour = [](const COLORENTRY& e) { return RGBQUAD{e.blue, e.green, e.red, 0}; };
  // The farthest two quantised colours can be apart: a pass at this radius
  // covers everything, so every phase ends.
  const int maxRadius = 3 * 63 * 63;
  // One pass from position start with radius r: returns the position where
  // it ended (n when the list ran out first).
  auto pass = [&](int start, int r, int limit, int phase, bool overflow) {
    for (int j = start; j < n; ++j)
    {
      if (taken[static_cast<std::size_t>(j)])
        continue;
      if (m_nPaletteLen >= limit)
      {
        // The length is only a signal here: no entry is written past limit, so 256 entries are
        // room enough.
        if (overflow)
          m_nPaletteLen = limit + 1; // one colour too many: try a wider radius
        return j;
      }
      m_pPalette[m_nPaletteLen++] = asColour(entry(j));
      taken[static_cast<std::size_t>(j)] = phase;
      covered += Count(entry(j));
      for (int k = j + 1; k < n; ++k)
        if (!taken[static_cast<std::size_t>(k)] && Distance(entry(k), m_pPalette[m_nPaletteLen - 1]) <= r)
        {
          taken[static_cast<std::size_t>(k)] = phase;
          covered += Count(entry(k));
        }
      // Everything before the returned position is taken by now, which lets the next phase start
      // there.
      if (!overflow && m_nPaletteLen >= limit)
        return j;
    }
    return n;
  };
  auto step = [&] {
    if (progress)
      StepOrBreak(*progress, static_cast<int>(covered * 50 / total + 50));
  };
  auto keep = [&](int phase) {
    for (int& t : taken)
      if (t == phase)
        t = -1;
  };
  auto undo = [&](int phase) {
    for (int& t : taken)
      if (t == phase)
        t = 0;
  };

  // Phase 1. A limit of 0 colours (N below 2) could never cover anything:
  // every phase may take at least one colour.
  const int limit1 = std::max(1, wanted * 80 / 100);
  const std::int64_t target1 = total * 85 / 100;
  int r = 0, s2 = 0;
  // Each try starts from nothing with the squared radius one larger, so the smallest radius that
  // reaches the target is used.
  for (;; ++r)
  {
    std::fill(taken.begin(), taken.end(), 0);
    m_nPaletteLen = 0;
    covered = 0;
    s2 = pass(0, r, limit1, 1, false);
    step();
    if (covered >= target1 || r >= maxRadius)
      break;
  }
  keep(1);
  const int r1 = r;
  int length = m_nPaletteLen;
  std::int64_t base = covered;

  // Phases 2 and 3: from where the last phase ended, with its palette.
  auto phase = [&](int number, int limit, std::int64_t target, int rStart, int start, bool overflow, int* rEnd,
                   int* sEnd) {
    int rr = rStart, end = start, lastRadius = rStart;
    bool ran = false;
    // A phase whose goal holds on entry does not run, and hands its start position and radius on
    // unchanged.
    while (!(m_nPaletteLen <= limit && covered >= target) && rr <= maxRadius + 1)
    {
      undo(number);
      // A wider radius first lets the colours of earlier phases take in more of the list. Those
      // entries stay taken for good and count into base, as the radius does not shrink again. At
      // rStart this matching has been done already.
      if (rr > rStart)
        for (int j = start; j < n; ++j)
        {
          if (taken[static_cast<std::size_t>(j)])
            continue;
          for (int i = 0; i < length; ++i)
            if (Distance(entry(j), m_pPalette[i]) <= rr)
            {
              taken[static_cast<std::size_t>(j)] = -1;
              base += Count(entry(j));
              break;
            }
        }
      m_nPaletteLen = length;
      covered = base;
      end = pass(start, rr, limit, number, overflow);
      lastRadius = rr;
      ran = true;
      step();
      ++rr;
    }
    keep(number);
    *rEnd = ran ? lastRadius : rStart;
    *sEnd = ran ? end : start;
    length = m_nPaletteLen;
    base = covered;
  };
  int r2 = r1, s3 = s2, r3 = 0, s4 = 0;
  phase(2, std::max(1, wanted * 90 / 100), total * 95 / 100, r1, s2, false, &r2, &s3);
  phase(3, wanted, total, r2, s3, true, &r3, &s4);
  // Takes back the one colute too many that an overflowing pass may have left in the length.
  m_nPaletteLen = std::min(m_nPaletteLen, wanted);
}

// Must run once, after the clustering: a second run would treat full bytes as kept bits. With 5
// bits, 31 becomes 31 x 8 + 4 = 252 and 0 becomes 4.
void CPaletteQuantizer::RestorePalette()
{
  int bits[3];
  LevelBits(m_nLevel, bits);
  for (int i = 0; i < m_nPaletteLen; ++i)
  {
    RGBQUAD& q = m_pPalette[i];
    q.rgbRed = Restore(q.rgbRed, bits[0]);
    q.rgbGreen = Restore(q.rgbGreen, bits[1]);
    q.rgbBlue = Restore(q.rgbBlue, bits[2]);
    q.rgbReserved = 0;
  }
}

void CPaletteQuantizer::SortByHue(RGBQUAD* palette, int count)
{
  auto hue = [](const RGBQUAD& q) {
    int hsv[3];
    // Blue goes into the low byte, the reverse of a COLORREF. The reserved byte is left out, so it
    // cannot affect the order.
    RgbToHsv(DWORD(q.rgbBlue) | DWORD(q.rgbGreen) << 8 | DWORD(q.rgbRed) << 16, hsv);
    return hsv[0];
  };
  std::stable_sort(palette, palette + count, [&](const RGBQUAD& a, const RGBQUAD& b) { return hue(a) < hue(b); });
}
