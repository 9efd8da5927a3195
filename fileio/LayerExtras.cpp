// CImageFile: the layer extras that travel with a saved layer.
//
// Trailer of PCX and BMP files (after the pixel data; in an 8-bit PCX before
// its 769-byte palette), little-endian:
//   run list 1     count1 x 12 bytes {y, first x, last x} or {x, first y, last y}
//   run list 2     count2 x 12 bytes
//   settings block 448 bytes in trailer order (LayerSettings.h); the counts
//                  of the two run lists are in it
//   thumbnail      height rows of width x 3 bytes (blue, green, red), each
//                  padded with zero bytes to a multiple of 4, top row first
//   tail           20 bytes: 0x87651234, width, height, 0, block byte count
// Readers find the tail at the end, accept it when the magic matches and the
// thumbnail's sides are plausible, and walk back from it.
#include "fileio/ImageFile.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxThumbnailSide = 120;
// No writer makes a longer block; a longer one is damage.
constexpr int kMaxSettingsBlock = 1 << 16;

int ThumbnailRowBytes(int width)
{
  return (width * 3 + 3) / 4 * 4;
}

} // namespace

void CImageFile::ClearLayerExtras()
{
  m_LayerSettings = LAYERSETTINGS();
  for (auto& runs : m_pMaskRuns)
    runs.reset();
}

void CImageFile::BuildThumbnail(CTiledImage* image, const RGBQUAD* palette)
{
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  if (!image || !image->m_bTilesAllocated || image->m_nWidth <= 0 || image->m_nHeight <= 0)
    return;
  m_pThumbnail = std::make_unique<BYTE[]>(THUMBNAIL_BUFFER_SIZE);
  std::memset(m_pThumbnail.get(), 0, THUMBNAIL_BUFFER_SIZE);
  m_nThumbnailBytes = 0;
  BYTE* out = m_pThumbnail.get();

  COLORREF ink = image->m_crColor == 0xFFFFFFFF ? RGB(0, 0, 0) : image->m_crColor;
  // Blue, green, red of one stored value: an index (or 0/1 for 1-bit images)
  // or a 24-bit pixel.
  auto put = [&](BYTE* dst, const BYTE* px, int bits) {
    if (bits == 24)
    {
      dst[0] = px[0];
      dst[1] = px[1];
      dst[2] = px[2];
    }
    else if (image->m_nBits == 1)
    {
      if (px[0])
      {
        dst[0] = GetBValue(ink);
        dst[1] = GetGValue(ink);
        dst[2] = GetRValue(ink);
      }
      else
        dst[0] = dst[1] = dst[2] = 255;
    }
    else if (palette)
    {
      dst[0] = palette[px[0]].rgbBlue;
      dst[1] = palette[px[0]].rgbGreen;
      dst[2] = palette[px[0]].rgbRed;
    }
    else
      dst[0] = dst[1] = dst[2] = px[0];
  };

  int cols = 0, rows = 0;
  const IMAGEPREVIEW* p = image->m_pPreview.get();
  if (p && p->width > 0 && p->height > 0 && image->m_nWidth >= 256 && image->m_nHeight >= 256)
  {
    // The preview's samples on a grid of step S / 100 preview pixels; the
    // grid stops where it leaves the preview.
    int s = std::max(p->width, p->height);
    while (rows < THUMBNAIL_SIDE && rows * s / THUMBNAIL_SIDE < p->height)
      ++rows;
    while (cols < THUMBNAIL_SIDE && cols * s / THUMBNAIL_SIDE < p->width)
      ++cols;
    if (rows >= 10 && cols >= 10)
    {
      int bpp = p->nBits / 8;
      int stride = ThumbnailRowBytes(cols);
      for (int k = 0; k < rows; ++k)
      {
        const BYTE* src = p->pBits.data() + static_cast<std::size_t>(k * s / THUMBNAIL_SIDE) * p->stride;
        for (int m = 0; m < cols; ++m)
          put(out + k * stride + 3 * m, src + static_cast<std::size_t>(m * s / THUMBNAIL_SIDE) * bpp, p->nBits);
      }
    }
    else
      rows = cols = 0; // too elongated for its preview: sample the image itself
  }
  if (rows == 0)
  {
    // A fixed 100 x 100 grid over the whole image; sides shorter than 100
    // take every pixel and wrap around.
    std::int64_t w = image->m_nWidth, h = image->m_nHeight;
    std::int64_t s = std::max(w, h);
    rows = cols = THUMBNAIL_SIDE;
    BYTE px[3] = {};
    for (int k = 0; k < rows; ++k)
    {
      int y = static_cast<int>((h >= THUMBNAIL_SIDE ? k * s / THUMBNAIL_SIDE : k) % h);
      for (int m = 0; m < cols; ++m)
      {
        int x = static_cast<int>((w >= THUMBNAIL_SIDE ? m * s / THUMBNAIL_SIDE : m) % w);
        image->ReadRowSpan(px, y, x, 1);
        put(out + k * 300 + 3 * m, px, image->m_nBits);
      }
    }
  }

  int rowBytes = rows * ThumbnailRowBytes(cols);
  BYTE* tail = out + rowBytes;
  PutLE32(tail + 0, THUMBNAIL_MAGIC);
  PutLE32(tail + 4, cols);
  PutLE32(tail + 8, rows);
  PutLE32(tail + 12, 0);
  PutLE32(tail + 16, LAYERSETTINGS_SIZE);
  m_nThumbnailBytes = rowBytes + THUMBNAIL_TAIL_SIZE;
}

void CImageFile::WriteSettingsBlock(int kind)
{
  BYTE block[LAYERSETTINGS_SIZE];
  std::size_t len = kind == IMAGEFILE_ZUF ? LAYERSETTINGS_SHORT_SIZE : LAYERSETTINGS_SIZE;
  WriteLayerSettingsTagged(m_LayerSettings, block, len);
  WriteChecked(block, static_cast<UINT>(len));
}

void CImageFile::ReadSettingsBlock(int kind, int byteCount)
{
  int take = std::min<int>(byteCount, kind == IMAGEFILE_ZUF ? LAYERSETTINGS_SHORT_SIZE : LAYERSETTINGS_SIZE);
  if (take < static_cast<int>(LAYERSETTINGS_SHORT_SIZE))
    throw IDS_FILE_BAD_DATA;
  BYTE block[LAYERSETTINGS_SIZE];
  if (ReadUpTo(block, static_cast<UINT>(take)) != static_cast<UINT>(take))
    throw IDS_FILE_BAD_DATA;
  // The block carries its own mark (n, e, 0 at offset 192): a tail that
  // points anywhere else (pixels, thumbnail rows) is damage, never settings.
  if (block[192] != 0x6E || block[193] != 0x65 || block[194] != 0)
    throw IDS_FILE_BAD_DATA;
  ReadLayerSettingsTagged(block, static_cast<std::size_t>(take), m_LayerSettings);
  // Only as many separated colours as the block holds pairs for: 20 in the
  // short form, up to 50 in the long one.
  int pairs = 20 + (take - static_cast<int>(LAYERSETTINGS_SHORT_SIZE)) / 8;
  LAYERSETTINGS& s = m_LayerSettings;
  if (s.nSepColors < 0)
  {
    s.nSepType = 0;
    s.nSepColors = 0;
  }
  s.nSepColors = std::min(s.nSepColors, pairs);
}

bool CImageFile::HasThumbnailToWrite() const
{
  // Only a thumbnail built for writing ends in its tail.
  return m_pThumbnail && m_nThumbnailBytes >= THUMBNAIL_TAIL_SIZE &&
         GetLE32(m_pThumbnail.get() + m_nThumbnailBytes - THUMBNAIL_TAIL_SIZE) == THUMBNAIL_MAGIC;
}

void CImageFile::WriteLayerExtras(int kind)
{
  if (!HasThumbnailToWrite())
    return;
  for (int i = 0; i < 2; ++i)
  {
    int n = m_pMaskRuns[i] ? std::max(0, m_LayerSettings.nMaskRuns[i]) : 0;
    m_LayerSettings.nMaskRuns[i] = n;
    std::vector<BYTE> bytes(static_cast<std::size_t>(n) * 12);
    for (int k = 0; k < n; ++k)
    {
      const SCANRUN& r = m_pMaskRuns[i][k];
      PutLE32(&bytes[12 * k + 0], static_cast<std::uint32_t>(r.y));
      PutLE32(&bytes[12 * k + 4], static_cast<std::uint32_t>(r.x1));
      PutLE32(&bytes[12 * k + 8], static_cast<std::uint32_t>(r.x2));
    }
    if (n > 0)
      WriteChecked(bytes.data(), static_cast<UINT>(bytes.size()));
  }
  WriteSettingsBlock(kind);
  WriteChecked(m_pThumbnail.get(), static_cast<UINT>(m_nThumbnailBytes));
}

bool CImageFile::ReadTrailerExtras(int kind, std::int64_t tailEnd, std::int64_t dataEnd, int minSide, bool readRuns,
                                   bool readThumbnail)
{
  if (tailEnd - THUMBNAIL_TAIL_SIZE < dataEnd)
    return false;
  BYTE tail[THUMBNAIL_TAIL_SIZE];
  Seek(tailEnd - THUMBNAIL_TAIL_SIZE, CFile::begin);
  if (ReadUpTo(tail, THUMBNAIL_TAIL_SIZE) != THUMBNAIL_TAIL_SIZE)
    return false;
  int width = GetLE32s(tail + 4);
  int height = GetLE32s(tail + 8);
  if (GetLE32(tail) != THUMBNAIL_MAGIC || width < minSide || width > kMaxThumbnailSide || height < minSide ||
      height > kMaxThumbnailSide)
    return false;

  // A tail that says extras are there must be right about where they are.
  int blockBytes = GetLE32s(tail + 16);
  if (blockBytes < static_cast<int>(LAYERSETTINGS_SHORT_SIZE) || blockBytes > kMaxSettingsBlock)
    throw IDS_FILE_BAD_DATA;
  std::int64_t rowBytes = static_cast<std::int64_t>(height) * ThumbnailRowBytes(width);
  std::int64_t settingsStart = tailEnd - THUMBNAIL_TAIL_SIZE - rowBytes - blockBytes;
  if (settingsStart < dataEnd)
    throw IDS_FILE_BAD_DATA;
  Seek(settingsStart, CFile::begin);
  ReadSettingsBlock(kind, blockBytes);

  // Counts of 0 or less mean no list.
  std::int64_t counts[2];
  for (int i = 0; i < 2; ++i)
  {
    counts[i] = std::max(0, m_LayerSettings.nMaskRuns[i]);
    m_LayerSettings.nMaskRuns[i] = static_cast<int>(counts[i]);
  }
  std::int64_t runsStart = settingsStart - (counts[0] + counts[1]) * 12;
  if (runsStart < dataEnd)
    throw IDS_FILE_BAD_DATA;
  if (readRuns)
  {
    Seek(runsStart, CFile::begin);
    for (int i = 0; i < 2; ++i)
    {
      m_pMaskRuns[i].reset();
      if (counts[i] == 0)
        continue;
      std::vector<BYTE> bytes(static_cast<std::size_t>(counts[i]) * 12);
      if (ReadUpTo(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        throw IDS_FILE_BAD_DATA;
      auto runs = std::make_unique<SCANRUN[]>(static_cast<std::size_t>(counts[i]));
      for (std::int64_t k = 0; k < counts[i]; ++k)
        runs[k] = {GetLE32s(&bytes[12 * k]), GetLE32s(&bytes[12 * k + 4]), GetLE32s(&bytes[12 * k + 8])};
      m_pMaskRuns[i] = std::move(runs);
    }
  }

  if (readThumbnail)
  {
    // For a dialog to draw: width and height, then the rows.
    m_pThumbnail = std::make_unique<BYTE[]>(static_cast<std::size_t>(rowBytes) + 8);
    PutLE32(m_pThumbnail.get(), static_cast<std::uint32_t>(width));
    PutLE32(m_pThumbnail.get() + 4, static_cast<std::uint32_t>(height));
    Seek(tailEnd - THUMBNAIL_TAIL_SIZE - rowBytes, CFile::begin);
    UINT got = ReadUpTo(m_pThumbnail.get() + 8, static_cast<UINT>(rowBytes));
    m_nThumbnailBytes = got == rowBytes ? static_cast<int>(rowBytes) + 8 : 0;
  }
  return true;
}
