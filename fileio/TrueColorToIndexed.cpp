/*
 * Reduces a 24-bit image to palette indices in two stages: a palette is built, then rows are
 * mapped to it one at a time. Convert runs the stages in order and points m_pPalette at the
 * target's own palette, so the builders, the sort and the dithering all write straight into the
 * target. Both mappers share m_Lookup, keyed at the m_nLevel that the adaptive histogram may have
 * raised, so the palette must be built before either runs.
 */
#include "fileio/TrueColorToIndexed.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <new>
#include <optional>

void CTrueColorToIndexed::Convert(CTiledImage* source, CTiledImage* target)
{
  // A missing image, wrong depth or size mismatch returns silently with the target untouched.
  if (!source || !target || source->m_nBits != 24 || target->m_nBits != 8 ||
      source->m_nWidth != target->m_nWidth || source->m_nHeight != target->m_nHeight)
    return;
  try
  {
    m_pPalette = target->m_pPalette;
    if (m_nPaletteType == 1)
    {
      m_nWanted = 256;
      BuildStandardPalette();
    }
    else
    {
      m_nWanted = std::clamp(m_nColors, 1, 256);
      BuildAdaptivePalette(source);
    }
    // Sorting moves entries, so it has to come before any index is written to the target or
    // cached.
    SortByHue(m_pPalette, m_nPaletteLen);
    if (m_bDither)
      MapDithered(source, target);
    else
      MapNearest(source, target);
  }
  catch (const std::bad_alloc&)
  {
    // Only a failed allocation is translated here; a user break passes through, leaving the rows
    // written so far in the target.
    ThrowMemoryException();
  }
}

void CTrueColorToIndexed::BuildStandardPalette()
{
  // The index packs blue in its top two bits, then three bits each of green and red, and each
  // level maps to the middle of its range. Index 200 gives blue 3 * 64 + 32 = 224, green 1 * 32 +
  // 16 = 48 and red 16.
  for (int i = 0; i < 256; ++i)
    m_pPalette[i] = {static_cast<BYTE>((i / 64) * 64 + 32), static_cast<BYTE>(((i / 8) % 8) * 32 + 16),
                     static_cast<BYTE>((i % 8) * 32 + 16), 0};
  m_nPaletteLen = 256;
}

void CTrueColorToIndexed::BuildAdaptivePalette(CTiledImage* source)
{
  CTimedProgressCtrl progress(100, "Making Palette ");
  const int w = source->m_nWidth, h = source->m_nHeight;
  std::vector<BYTE> row(static_cast<std::size_t>(w) * 3);
  for (;;)
  {
    ClearHistogram();
    bool fits = true;
    for (int y = 0; y < h && fits; ++y)
    {
      // Counting fills the first half of the 100-step bar: row 200 of 400 shows 25. A coarser
      // recount starts again from 0.
      StepOrBreak(progress, static_cast<int>(static_cast<std::int64_t>(y) * 50 / h));
      source->ReadRow(row.data(), y);
      for (int x = 0; x < w && fits; ++x)
        fits = CountColor(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
    // At level 10 the loop ends even if the colours did not fit.
    if (fits || m_nLevel >= 10)
      break;
    ++m_nLevel; // too many colours: count again, coarser
  }
  SortByCount();
  std::fill(reinterpret_cast<BYTE*>(m_pPalette), reinterpret_cast<BYTE*>(m_pPalette + 256), 255);
  ClusterColors(static_cast<int>(m_ColorList.size()), &progress);
  RestorePalette();
}

void CTrueColorToIndexed::MapNearest(CTiledImage* source, CTiledImage* target)
{
  m_Lookup.assign(std::size_t(1) << KeyBits(m_nLevel), 0);
  CTimedProgressCtrl progress(source->m_nHeight, "Generating  ");
  const int w = source->m_nWidth;
  std::vector<BYTE> row(static_cast<std::size_t>(w) * 3), out(static_cast<std::size_t>(w));
  for (int y = 0; y < source->m_nHeight; ++y)
  {
    StepOrBreak(progress, y);
    source->ReadRow(row.data(), y);
    for (int x = 0; x < w; ++x)
    {
      const BYTE* p = &row[3 * static_cast<std::size_t>(x)];
      BYTE& cached = m_Lookup[static_cast<std::size_t>(Key(m_nLevel, p[0], p[1], p[2]))];
      // The first colour seen with a key decides the index for every colour sharing it. Since 0
      // also means empty, keys that map to entry 0 are searched again each time, which costs time
      // but not correctness.
      if (!cached)
      {
        int d;
        cached = static_cast<BYTE>(Nearest(p[0], p[1], p[2], &d));
      }
      out[static_cast<std::size_t>(x)] = cached;
    }
    target->WriteRow(out.data(), y);
  }
}

// Burkes error diffusion along serpentine rows. Error rows of width + 4
// entries (two spare on each side; pixel x uses entry x + 2): the row being
// mapped takes what the row before left it, while the shares for the next
// row collect in a second buffer, so no pixel of this row takes a share meant
// for the row below. The next two pixels of the row take theirs as carries.
void CTrueColorToIndexed::MapDithered(CTiledImage* source, CTiledImage* target)
{
  const int w = source->m_nWidth;
  std::vector<int> errors((static_cast<std::size_t>(w) + 4) * 3, 0), below(errors.size(), 0);
  m_Lookup.assign(std::size_t(1) << KeyBits(m_nLevel), 0);
  CTimedProgressCtrl progress(source->m_nHeight, "Dithering ");
  std::vector<BYTE> row(static_cast<std::size_t>(w) * 3), out(static_cast<std::size_t>(w));
  for (int y = 0; y < source->m_nHeight; ++y)
  {
    StepOrBreak(progress, y);
    source->ReadRow(row.data(), y);
    const int dir = y % 2 == 0 ? 1 : -1;
    int next[3] = {0, 0, 0}, after[3] = {0, 0, 0};
    for (int i = 0; i < w; ++i)
    {
      const int x = dir > 0 ? i : w - 1 - i;
      int* e = &errors[(static_cast<std::size_t>(x) + 2) * 3];
      int v[3];
      for (int c = 0; c < 3; ++c)
      {
        // Clamping keeps the corrected value valid as a BYTE for the key and for a new palette
        // entry.
        v[c] = std::clamp(row[3 * static_cast<std::size_t>(x) + c] + e[c] + next[c], 0, 255);
        e[c] = 0;
        next[c] = after[c];
        after[c] = 0;
      }
      BYTE& cached = m_Lookup[static_cast<std::size_t>(Key(m_nLevel, BYTE(v[0]), BYTE(v[1]), BYTE(v[2])))];
      int index = cached;
      if (!cached)
      {
        int d;
        index = Nearest(v[0], v[1], v[2], &d);
        // Entries added here follow the sorted ones. The standard palette already has all 256, so
        // it never grows.
        if (d >= 100 && m_nPaletteLen < m_nWanted)
        {
          // A colour far from every entry becomes one while there is room.
          index = m_nPaletteLen++;
          m_pPalette[index] = {BYTE(v[0]), BYTE(v[1]), BYTE(v[2]), 0};
        }
        cached = static_cast<BYTE>(index);
      }
      out[static_cast<std::size_t>(x)] = static_cast<BYTE>(index);
      const BYTE pal[3] = {m_pPalette[index].rgbBlue, m_pPalette[index].rgbGreen, m_pPalette[index].rgbRed};
      for (int c = 0; c < 3; ++c)
      {
        const int err = v[c] - pal[c];
        next[c] += err / 4;
        after[c] += err / 8;
        // An error of 40 sends 10 and 5 along the row and 2, 5, 10, 5, 2 below; integer division
        // drops the last 1. The shares are symmetric, so they suit both row directions.
        const int shares[5] = {err / 16, err / 8, err / 4, err / 8, err / 16};
        for (int k = -2; k <= 2; ++k)
          if (x + k >= 0 && x + k < w)
            below[(static_cast<std::size_t>(x + k) + 2) * 3 + c] += shares[k + 2];
      }
    }
    errors.swap(below);
    std::fill(below.begin(), below.end(), 0);
    target->WriteRow(out.data(), y);
  }
}
