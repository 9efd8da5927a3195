/*
 * Builds one palette for one or two 8-bit images and notes in each image's own palette where every
 * old entry goes. Merge drives the work: BuildPalette fills a local array through m_pPalette,
 * SortByHue reorders it, and MapEntries then searches the sorted result. BuildPalette first tries
 * the exact colours, and otherwise counts the pixels at coarser and coarser levels until the
 * colour list is short enough to cluster. Pixels are read here but not rewritten.
 */
#include "fileio/PaletteMerger.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <new>

void CPaletteMerger::Merge(CTiledImage* image1, CTiledImage* image2, int wanted, RGBQUAD palette[256])
{
  if (!image1 || image1->m_nBits != 8 || (image2 && image2->m_nBits != 8) || !palette)
    return;
  m_nWanted = std::clamp(wanted, 1, 256);
  // The new palette is built aside, so a failure leaves every palette as it was.
  RGBQUAD built[256];
  m_pPalette = built;
  try
  {
    BuildPalette(image1, image2);
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
  SortByHue(built, m_nPaletteLen);
  std::copy(built, built + 256, palette);
  // MapEntries searches through m_pPalette, so it must point at the sorted colours: an index found
  // before the sort would name another colour.
  m_pPalette = palette;
  MapEntries(image1->m_pPalette);
  if (image2)
    MapEntries(image2->m_pPalette);
}

void CPaletteMerger::MapEntries(RGBQUAD* entries) const
{
  for (int e = 0; e < 256; ++e)
  {
    int distance;
    entries[e].rgbReserved =
      static_cast<BYTE>(Nearest(entries[e].rgbBlue, entries[e].rgbGreen, entries[e].rgbRed, &distance));
  }
}

// Writes to m_pPalette only once the colours are known to fit. Equal colours count once: 200
// colours in one image and 100 in the other, 60 of them shared, make 240 and fit into 256.
bool CPaletteMerger::TakeExactColors(CTiledImage* const images[2], CTimedProgressCtrl& progress)
{
  // The colours the pixels use are those of the palette entries they name:
  // a flag per entry and image is all the counting needed.
  std::vector<COLORREF> colours;
  for (int i = 0; i < 2; ++i)
  {
    CTiledImage* img = images[i];
    if (!img)
      continue;
    bool used[256] = {};
    std::vector<BYTE> row(static_cast<std::size_t>(img->m_nWidth));
    for (int y = 0; y < img->m_nHeight; ++y)
    {
      // Each image has 25 of the 100 steps: row 50 of 100 in the second gives 12 + 25 = 37.
      StepOrBreak(progress, static_cast<int>(static_cast<std::int64_t>(y) * 25 / img->m_nHeight + i * 25));
      img->ReadRow(row.data(), y);
      for (BYTE index : row)
        used[index] = true;
    }
    for (int e = 0; e < 256; ++e)
    {
      const RGBQUAD& q = img->m_pPalette[e];
      const COLORREF c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      if (used[e] && std::find(colours.begin(), colours.end(), c) == colours.end())
        colours.push_back(c);
    }
  }
  if (static_cast<int>(colours.size()) > m_nWanted)
    return false;
  std::fill(reinterpret_cast<BYTE*>(m_pPalette), reinterpret_cast<BYTE*>(m_pPalette + 256), 255);
  m_nPaletteLen = static_cast<int>(colours.size());
  for (int k = 0; k < m_nPaletteLen; ++k)
    m_pPalette[k] = RGBQUAD{GetBValue(colours[k]), GetGValue(colours[k]), GetRValue(colours[k]), 0};
  return true;
}

void CPaletteMerger::BuildPalette(CTiledImage* image1, CTiledImage* image2)
{
  CTimedProgressCtrl progress(100, "Making Palette ");
  CTiledImage* images[2] = {image1, image2};
  // As many colours as wanted or fewer are kept as they are; only more are
  // reduced, through the quantised levels.
  if (TakeExactColors(images, progress))
    return;
  for (;;)
  {
    // Keys of another level stand for other colours, so counts cannot be carried over and both
    // images are read again.
    ClearHistogram();
    bool fits = true;
    for (CTiledImage* img : images)
    {
      if (!img || !fits)
        continue;
      std::vector<BYTE> row(static_cast<std::size_t>(img->m_nWidth));
      for (int y = 0; y < img->m_nHeight && fits; ++y)
      {
        StepOrBreak(progress, static_cast<int>(static_cast<std::int64_t>(y) * 50 / img->m_nHeight));
        img->ReadRow(row.data(), y);
        for (BYTE index : row)
        {
          const RGBQUAD& q = img->m_pPalette[index];
          if (!(fits = CountColor(q.rgbBlue, q.rgbGreen, q.rgbRed)))
            break;
        }
      }
    }
    // Level 10 keeps 9 bits, at most 512 colours, so the list fits there at the latest.
    if (fits || m_nLevel >= 10)
      break;
    ++m_nLevel;
  }
  // The clustering picks palette colours from the front of the list, hence the sort by count
  // before it.
  SortByCount();
  std::fill(reinterpret_cast<BYTE*>(m_pPalette), reinterpret_cast<BYTE*>(m_pPalette + 256), 255);
  ClusterColors(static_cast<int>(m_ColorList.size()), &progress);
  RestorePalette();
}
