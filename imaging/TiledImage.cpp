/*
 * Holds a raster image as a grid of tiles and manages its setup, copying, loading and palette.
 * AllocateTiles sets the geometry, the default palette and the preview; Create, the copy
 * constructor and a file load fill in the rest. Pixel work either pins one tile at a time and
 * marks it after writing, or goes row by row through the read and write calls. Allocating discards
 * tiles, preview and mask runs, so whatever must survive is set afterwards. Errors and a user
 * break leave as exceptions, so callers must expect a half-finished operation unless the method
 * undoes it.
 */
#include "imaging/TiledImage.h"

#include "imaging/TileMemory.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Shared by all images; while it is null, LoadFile throws.
ImageFileLoader g_pImageFileLoader = nullptr;

// Tile size in pixels, used where a caller passes 0.
struct DefaultTileSize
{
  int width;
  int height;
};

// The sizes keep a full tile near a quarter of a megabyte at each depth: 1-bit is 360 bytes by 720
// rows, 259200; 24-bit is 1728 by 144, 248832; 8-bit is 1024 by 256, 262144.
DefaultTileSize DefaultTileSizeFor(int bits)
{
  switch (bits)
  {
  case 1: return {2880, 720};
  case 24: return {576, 144};
  default: return {1024, 256};
  }
}

// Longest preview side in pixels.
constexpr int kPreviewMax = 240;

} // namespace

void SetImageFileLoader(ImageFileLoader loader)
{
  g_pImageFileLoader = loader;
}

CTiledImage::CTiledImage()
{
  AllocateDibBlock();
}

CTiledImage::~CTiledImage()
{
  m_pImageFile.reset();
  FreeTiles();
}

// Header and palette pointers both point into the one block that m_dibBlock owns. Calling this
// again frees the old block, so pointers taken from it earlier become invalid.
void CTiledImage::AllocateDibBlock()
{
  m_dibBlock = std::make_unique<DIBHEADERBLOCK>();
  m_pDibHeader = &m_dibBlock->header;
  m_pPalette = m_dibBlock->palette;
}

// Settings first, then storage, then run lists, pixels and palette. A break during the pixel copy
// leaves through the constructor, so no object results.
CTiledImage::CTiledImage(const CTiledImage& src, BOOL progress)
{
  m_nWidth = src.m_nWidth;
  m_nHeight = src.m_nHeight;
  m_nDpi = src.m_nDpi;
  m_nDropNum = src.m_nDropNum;
  m_nDropDen = src.m_nDropDen;
  m_nRepeatType = src.m_nRepeatType;
  m_nBits = src.m_nBits;
  m_bRepeat = src.m_bRepeat;
  m_nSepType = src.m_nSepType;
  m_nColorMaskMode = src.m_nColorMaskMode;
  m_nProtectCount = src.m_nProtectCount;
  m_nTargetCount = src.m_nTargetCount;
  std::memcpy(m_aProtectColors, src.m_aProtectColors, sizeof m_aProtectColors);
  std::memcpy(m_aTargetColors, src.m_aTargetColors, sizeof m_aTargetColors);
  m_nOpacity = src.m_nOpacity;
  m_nSpare = src.m_nSpare;
  m_crColor = src.m_crColor;
  m_bModified = TRUE;

  AllocateDibBlock();
  // The copy always takes the default tile size and interleave 4, whatever the
  // source file had.
  AllocateTiles(m_nWidth, m_nHeight, m_nBits, 4, 0, 0);
  // After AllocateTiles, which discards run lists: the copy keeps them.
  for (int i = 0; i < 2; ++i)
  {
    m_nMaskRuns[i] = src.m_nMaskRuns[i];
    if (src.m_pMaskRuns[i] && m_nMaskRuns[i] > 0)
    {
      m_pMaskRuns[i] = std::make_unique<SCANRUN[]>(m_nMaskRuns[i]);
      // The list is duplicated, so each image owns its own; a count without a list becomes 0 in
      // the copy.
      std::memcpy(m_pMaskRuns[i].get(), src.m_pMaskRuns[i].get(), sizeof(SCANRUN) * m_nMaskRuns[i]);
    }
    else
      m_nMaskRuns[i] = 0;
  }
  CopyPixelsFrom(&src, progress);

  // The image settings the paint context copies between images.
  m_nSepType = src.m_nSepType;
  m_nSepColors = src.m_nSepColors;
  std::memcpy(m_aSepRange, src.m_aSepRange, sizeof m_aSepRange);
  m_nFileType = src.m_nFileType;
  // Must follow AllocateTiles, which has just put default entries in the palette. 24-bit pixels
  // hold their colour directly and use none.
  if (m_nBits == src.m_nBits && m_nBits != 24)
    std::memcpy(m_pPalette, src.m_pPalette, sizeof(RGBQUAD) * 256);
  FillDibHeader(m_pDibHeader);
}

// Lays out the tile grid without touching pixel data. Rows are interleaved: with interleave 4,
// tile row 0 holds image rows 0, 4, 8 and so on, and tile row 1 holds 1, 5, 9. A tile width or
// height of 0 picks the default for the depth.
void CTiledImage::AllocateTiles(int width, int height, int bits, int interleave, int tileWidth, int tileHeight)
{
  // Runs before the checks, so a call that throws leaves the image with no tiles, whatever it held
  // before.
  FreeTiles();
  if (width <= 0 || height <= 0 || interleave <= 0 || tileWidth < 0 || tileHeight < 0 ||
      (bits != 1 && bits != 8 && bits != 24))
    throw IDS_FILE_BAD_DATA;
  m_nWidth = width;
  m_nHeight = height;
  m_nBits = static_cast<WORD>(bits);
  m_nInterleave = interleave;

  DefaultTileSize def = DefaultTileSizeFor(bits);
  m_nTileWidth = tileWidth ? tileWidth : def.width;
  m_nTileHeight = tileHeight ? tileHeight : def.height;

  // Rows are padded to 4 bytes: 100 pixels at 1 bit give 131 / 32 = 4 words, 16 bytes. The 64-bit
  // product keeps wide 24-bit images from overflowing.
  m_nRowStride = static_cast<int>(((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4);
  m_nTilesX = (width + m_nTileWidth - 1) / m_nTileWidth;
  std::int64_t band = static_cast<std::int64_t>(interleave) * m_nTileHeight;
  std::int64_t full = height / interleave / m_nTileHeight;
  std::int64_t rest = height % band;
  // Each full band gives one tile row per interleave step, and a partial band gives only as many
  // as it has rows. Height 10, interleave 4, tile height 2: the band is 8, one is full and 2 rows
  // remain, so 4 + 2 = 6 tile rows.
  m_nTileRows = static_cast<int>(interleave * full + std::min<std::int64_t>(rest, interleave));

  std::int64_t tileStride = ((static_cast<std::int64_t>(bits) * m_nTileWidth + 31) / 32) * 4;
  // A tile's bytes must fit the 32-bit sizes of the tile record and the swap
  // block table; tile sizes come from files, so check them.
  if (tileStride * m_nTileHeight > 0x7FFFFFFF - 0x20000)
    throw IDS_FILE_BAD_DATA;

  m_pTiles = std::make_unique<IMAGETILE[]>(static_cast<std::size_t>(m_nTilesX) * m_nTileRows);
  for (int i = 0; i < m_nTileRows; ++i)
  {
    // First image row of the tile row: its place within the band plus the start of the band. In
    // the same example tile row 5 starts at 1 + 4 * 1 * 2 = 9.
    int y = static_cast<int>((i % interleave) + static_cast<std::int64_t>(interleave) * (i / interleave) * m_nTileHeight);
    // A tile cut off by the bottom edge counts just the rows that exist, rounding up. With height
    // 10 and interleave 4, the tile at y 3 has (10 + 4 - 3 - 1) / 4 = 2 rows, 3 and 7.
    int rows = height < y + band ? static_cast<int>((static_cast<std::int64_t>(height) + interleave - y - 1) / interleave)
                                 : m_nTileHeight;
    for (int k = 0; k < m_nTilesX; ++k)
    {
      IMAGETILE& t = m_pTiles[static_cast<std::size_t>(i) * m_nTilesX + k];
      t.x = k * m_nTileWidth;
      t.y = y;
      t.width = std::min(m_nTileWidth, width - t.x);
      t.rows = rows;
      // Each tile has its own stride, so the last column can be narrower in memory too: a 24-bit
      // image 600 wide has tiles of 576 and 24 pixels with strides 1728 and 72. Step through a
      // tile by t.stride, not by the full tile width.
      t.stride = static_cast<int>(((static_cast<std::int64_t>(bits) * t.width + 31) / 32) * 4);
      t.nBytes = t.stride * t.rows;
      t.pImage = this;
    }
  }

  if (bits == 1)
  {
    // 0xFFFFFFFF stands for no colour set and gives black. Index 0 is white and index 1 the image
    // colour.
    COLORREF c = m_crColor == 0xFFFFFFFF ? RGB(0, 0, 0) : m_crColor;
    m_pPalette[0] = {255, 255, 255, 0};
    m_pPalette[1] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  else if (bits == 8)
  {
    for (int i = 0; i < 256; ++i)
      m_pPalette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  }

  m_bTilesAllocated = TRUE;
  auto preview = std::make_unique<IMAGEPREVIEW>();
  // Fits the longer side to kPreviewMax and keeps the proportions: 3000 by 2000 becomes 240 by
  // 160. Smaller images keep their size.
  if (width < height)
  {
    preview->height = std::min(height, kPreviewMax);
    preview->width = static_cast<int>(static_cast<std::int64_t>(width) * preview->height / height);
  }
  else if (width < kPreviewMax)
  {
    preview->width = width;
    preview->height = height;
  }
  else
  {
    preview->width = kPreviewMax;
    preview->height = static_cast<int>(static_cast<std::int64_t>(height) * kPreviewMax / width);
  }
  // A very long, thin image rounds to 0: 5000 by 10 gives 10 * 240 / 5000 = 0, raised to 1.
  preview->width = std::max(preview->width, 1);
  preview->height = std::max(preview->height, 1);
  // 1-bit images get a preview of one byte per pixel.
  preview->nBits = bits == 1 ? 8 : bits;
  preview->stride = ((preview->width * preview->nBits + 31) / 32) * 4;
  preview->pBits.assign(static_cast<std::size_t>(preview->stride) * preview->height, GetBlankByte());
  m_pPreview = std::move(preview);
}

// Also drops the mask runs, so a caller that wants to keep them must restore them after
// AllocateTiles.
void CTiledImage::FreeTiles()
{
  for (int i = 0; i < 2; ++i)
  {
    m_pMaskRuns[i].reset();
    m_nMaskRuns[i] = 0;
  }
  m_pTiles.reset();
  m_pPreview.reset();
  m_bTilesAllocated = FALSE;
}

// Makes a new image filled with one value. Sizes of 0 or less become 1000.
void CTiledImage::Create(int width, int height, WORD bits, DWORD fill)
{
  if (width <= 0)
    width = 1000;
  if (height <= 0)
    height = 1000;
  // Rounds up to a supported depth: 4 becomes 8, 16 becomes 24.
  int depth = bits <= 1 ? 1 : bits <= 8 ? 8 : 24;
  AllocateTiles(width, height, depth, 4, 0, 0);

  // Fresh tiles are taken to hold the blank value already, 0 at 1 bit and 0xFF bytes otherwise, so
  // a blank fill skips pinning every tile.
  bool blank = (depth == 1 && fill == 0) || (depth == 8 && (fill & 0xFF) == 0xFF) ||
               (depth == 24 && (fill & 0xFFFFFF) == 0xFFFFFF);
  if (!blank)
  {
    // The pixel value as stored: one byte, or blue, green, red.
    BYTE px[3];
    int bpp = depth == 24 ? 3 : 1;
    if (depth == 1)
      px[0] = 0xFF;
    else if (depth == 8)
      px[0] = static_cast<BYTE>(fill);
    else
    {
      px[0] = GetBValue(fill);
      px[1] = GetGValue(fill);
      px[2] = GetRValue(fill);
    }
    // When all stored bytes are equal, as with 0x808080, one memset fills the tile, padding
    // included. Red, 0x0000FF, is stored as 0, 0, 255 and must go pixel by pixel.
    bool uniform = bpp == 1 || (px[0] == px[1] && px[1] == px[2]);
    for (int i = 0, n = GetTileCount(); i < n; ++i)
    {
      IMAGETILE* t = GetTile(i);
      CTilePin pin(t);
      BYTE* data = pin.Data();
      if (uniform)
        std::memset(data, px[0], t->nBytes);
      else
        for (int r = 0; r < t->rows; ++r)
        {
          BYTE* row = data + static_cast<std::size_t>(r) * t->stride;
          for (int c = 0; c < t->width; ++c)
            std::memcpy(row + 3 * c, px, 3);
        }
      MarkTileWritten(t);
    }
    // The preview shows what the image holds: one index (1 for a set 1-bit
    // pixel) or the three stored bytes per pixel.
    IMAGEPREVIEW& p = *m_pPreview;
    BYTE value = depth == 1 ? 1 : px[0];
    for (int j = 0; j < p.height; ++j)
    {
      BYTE* row = p.pBits.data() + static_cast<std::size_t>(j) * p.stride;
      for (int i = 0; i < p.width; ++i)
      {
        if (bpp == 1)
          row[i] = value;
        else
          std::memcpy(row + 3 * i, px, 3);
      }
    }
  }

  // Replaces the palette AllocateTiles set for 1-bit images: here index 0 is black and index 1
  // white.
  if (depth == 1)
  {
    m_pPalette[0] = {0, 0, 0, 0};
    m_pPalette[1] = {255, 255, 255, 0};
  }
  else if (depth == 8)
  {
    for (int i = 0; i < 256; ++i)
      m_pPalette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    m_nSepType = 2;
    m_nSepColors = 1;
    // First index 0 and 255 entries, so the range covers 0 to 254 and leaves index 255 outside it.
    m_aSepRange[0] = {0, 255};
  }
  FillDibHeader(m_pDibHeader);
}

// Fills every field but biWidth and biHeight, which are not written here.
void CTiledImage::FillDibHeader(BITMAPINFOHEADER* hdr) const
{
  hdr->biSize = 40;
  hdr->biPlanes = 1;
  hdr->biBitCount = m_nBits;
  hdr->biCompression = BI_RGB;
  hdr->biSizeImage = 0;
  // Dots per inch to dots per metre, rounded: 300 gives 11811.
  LONG ppm = static_cast<LONG>(m_nDpi * 39.37007874015748 + 0.5);
  hdr->biXPelsPerMeter = ppm;
  hdr->biYPelsPerMeter = ppm;
  hdr->biClrUsed = 0;
  hdr->biClrImportant = 0;
}

// Releases the previous file first, even if the load then fails.
void CTiledImage::LoadFile(const char* path)
{
  m_pImageFile.reset();
  if (!g_pImageFileLoader)
    throw IDS_FILE_TYPE_ERROR;
  std::unique_ptr<CTiledFileBinding> binding;
  int type = g_pImageFileLoader(path, this, &binding);
  // Only the tiled format keeps its file: its tiles are read on demand.
  if (type == 5)
    m_pImageFile = std::move(binding);
  m_nFileType = type;
  // Runs last because the loader may have set separation values taken from the file.
  ValidateSeparation(this);
}

// Bytes of a row without padding, unlike m_nRowStride: 100 pixels at 1 bit need 13 bytes here and
// 16 there.
int CTiledImage::GetRowBytes() const
{
  switch (m_nBits)
  {
  case 1: return (m_nWidth + 7) / 8;
  case 24: return 3 * m_nWidth;
  default: return m_nWidth;
  }
}

// Number of palette entries, not bytes.
int CTiledImage::GetPaletteSize() const
{
  return m_nBits == 1 ? 2 : m_nBits == 8 ? 256 : 0;
}

void CTiledImage::GetLayerSettings(LAYERSETTINGS& s) const
{
  s = LAYERSETTINGS();
  s.crColor = static_cast<int>(m_crColor);
  s.nSepType = m_nSepType;
  s.nSepColors = m_nSepColors;
  for (int i = 0; i < 50; ++i)
  {
    s.aSepRange[i][0] = m_aSepRange[i].first;
    s.aSepRange[i][1] = m_aSepRange[i].count;
  }
  s.nDropNum = m_nDropNum;
  s.nDropDen = m_nDropDen;
  s.nRepeatType = m_nRepeatType;
  s.nMaskRuns[0] = m_nMaskRuns[0];
  s.nMaskRuns[1] = m_nMaskRuns[1];
}

void CTiledImage::SetLayerSettings(const LAYERSETTINGS& s)
{
  m_crColor = static_cast<COLORREF>(s.crColor);
  m_nSepType = s.nSepType;
  m_nSepColors = s.nSepColors;
  for (int i = 0; i < 50; ++i)
    m_aSepRange[i] = {s.aSepRange[i][0], s.aSepRange[i][1]};
  m_nDropNum = s.nDropNum;
  m_nDropDen = s.nDropDen;
  m_nRepeatType = s.nRepeatType;
  // The run counts say how many records the file holds; the file reader
  // allocates and fills the lists.
}

// Switches separation off unless the image is 8-bit and its ranges are in bounds and do not
// overlap. Ranges need not cover all 256 indices, and an empty range is accepted.
void ValidateSeparation(CTiledImage* image)
{
  if (!image)
    return;
  bool valid = image->m_nBits == 8 && image->m_nSepType >= 1 && image->m_nSepType <= 3 &&
               image->m_nSepColors >= 0 && image->m_nSepColors <= 20;
  bool covered[256] = {};
  for (int i = 0; valid && i < image->m_nSepColors; ++i)
  {
    const SEPRANGE& r = image->m_aSepRange[i];
    // First and count are bounded before their sum matters. First 250 with count 6 ends at 255 and
    // passes; count 7 would end at 256 and is refused.
    if (r.first < 0 || r.first > 255 || r.count < 0 || r.count > 256 || r.first + r.count - 1 > 255)
    {
      valid = false;
      break;
    }
    for (int k = r.first; k < r.first + r.count; ++k)
    {
      if (covered[k])
      {
        valid = false;
        break;
      }
      covered[k] = true;
    }
  }
  if (!valid)
  {
    image->m_nSepType = 0;
    image->m_nSepColors = 0;
  }
}

// Orders by falling count. It compares instead of subtracting, since a 64-bit difference may not
// fit the int result.
int ComparePaletteCount(const void* a, const void* b)
{
  std::int64_t ca = static_cast<const PALETTECOUNT*>(a)->count;
  std::int64_t cb = static_cast<const PALETTECOUNT*>(b)->count;
  return ca > cb ? -1 : ca < cb ? 1 : 0;
}

// Moves the most used colours of first to last to the front of that range and rewrites the pixels
// to match; entries outside it stay put. Returns the first position in the range whose count is 0,
// last + 1 if there is none, or -1 for a bad range or depth.
int CTiledImage::SortPaletteByUsage(int first, int last)
{
  if (last < first || m_nBits != 8 || first < 0 || last > 255)
    return -1;
  int nTiles = GetTileCount();

  PALETTECOUNT counts[256];
  for (int i = 0; i < 256; ++i)
    counts[i] = {0, i};
  {
    // Esc here only stops the counting: the sort goes on with what was counted.
    CTimedProgressCtrl progress(nTiles, " ");
    for (int i = 0; i < nTiles; ++i)
    {
      if (progress.Step(i) == VK_ESCAPE)
        break;
      IMAGETILE* t = GetTile(i);
      CTilePin pin(t);
      const BYTE* data = pin.Data();
      for (int r = 0; r < t->rows; ++r)
      {
        const BYTE* row = data + static_cast<std::size_t>(r) * t->stride;
        for (int c = 0; c < t->width; ++c)
          ++counts[row[c]].count;
      }
    }
  }
  // Stable, so equally used colours keep their order. Counts 5, 0, 9 for indices 0 to 2 sort to 2,
  // 0, 1: map sends 2 to 0, 0 to 1 and 1 to 2, and the result is 2.
  std::stable_sort(counts + first, counts + last + 1,
                   [](const PALETTECOUNT& a, const PALETTECOUNT& b) { return ComparePaletteCount(&a, &b) < 0; });

  // New entry p is the old entry of the index now at p; the reserved byte of
  // old entry i then carries i's new position, the map callers translate by.
  RGBQUAD oldPalette[256];
  std::memcpy(oldPalette, m_pPalette, sizeof oldPalette);
  BYTE map[256];
  BYTE unmap[256];
  for (int p = 0; p < 256; ++p)
  {
    m_pPalette[p] = oldPalette[counts[p].index];
    map[counts[p].index] = static_cast<BYTE>(p);
    unmap[p] = static_cast<BYTE>(counts[p].index);
  }
  for (int i = 0; i < 256; ++i)
    m_pPalette[i].rgbReserved = map[i];

  // Rewrite every pixel tile by tile. Esc puts back the tiles already done and
  // the old palette, so an abort never leaves the image half-mapped.
  int done = 0;
  try
  {
    CTimedProgressCtrl progress(m_nHeight, " ");
    for (; done < nTiles; ++done)
    {
      IMAGETILE* t = GetTile(done);
      // Steps before the tile is changed, so on a break exactly the tiles below done are
      // rewritten. The row is capped because interleaving can overshoot: y 3 with 2 rows of step 4
      // gives 11 in an image 10 high.
      StepOrBreak(progress, std::min(m_nHeight, t->y + t->rows * m_nInterleave));
      CTilePin pin(t);
      BYTE* data = pin.Data();
      for (int r = 0; r < t->rows; ++r)
      {
        BYTE* row = data + static_cast<std::size_t>(r) * t->stride;
        for (int c = 0; c < t->width; ++c)
          row[c] = map[row[c]];
      }
      MarkTileWritten(t);
    }
  }
  catch (int)
  {
    // map is a permutation, so unmap restores each index exactly. The preview needs no undoing, as
    // it is remapped only after the last tile.
    for (int i = 0; i < done; ++i)
    {
      IMAGETILE* t = GetTile(i);
      CTilePin pin(t);
      BYTE* data = pin.Data();
      for (int r = 0; r < t->rows; ++r)
      {
        BYTE* row = data + static_cast<std::size_t>(r) * t->stride;
        for (int c = 0; c < t->width; ++c)
          row[c] = unmap[row[c]];
      }
    }
    std::memcpy(m_pPalette, oldPalette, sizeof oldPalette);
    throw;
  }
  for (BYTE& b : m_pPreview->pBits)
    b = map[b];
  m_bModified = TRUE;

  for (int p = first; p <= last; ++p)
    if (counts[p].count == 0)
      return p;
  return last + 1;
}

// Goes by whole rows, not tiles, because the two images may differ in tile size and interleave.
// Size and depth must match, which is checked before anything is written; a break leaves the rows
// copied so far in place.
void CTiledImage::CopyPixelsFrom(const CTiledImage* src, BOOL progress)
{
  if (src->m_nWidth != m_nWidth || src->m_nHeight != m_nHeight || src->m_nBits != m_nBits)
    throw IDS_FILE_BAD_DATA;
  // Reading fetches tiles, which reorders the source's place in the LRU ring
  // but changes nothing the caller can see.
  CTiledImage* source = const_cast<CTiledImage*>(src);
  std::vector<BYTE> row(static_cast<std::size_t>(GetRowBytes()));
  std::unique_ptr<CTimedProgressCtrl> bar;
  if (progress)
    bar = std::make_unique<CTimedProgressCtrl>(m_nHeight, " ");
  for (int y = 0; y < m_nHeight; ++y)
  {
    if (bar)
      StepOrBreak(*bar, y);
    if (m_nBits == 1)
    {
      source->ReadRowBits(row.data(), y);
      WriteRowBits(row.data(), y);
    }
    else
    {
      source->ReadRow(row.data(), y);
      WriteRow(row.data(), y);
    }
  }
}
