// CImageFile: uncompressed Windows bitmaps of 1, 8 and 24 bits.
//
// File as written, little-endian:
//   0   2   "BM"
//   2   4   file size: stride x height + info size + 14 (the extras not counted)
//   6   4   0
//   10  4   offset of the pixels: info size + 14
//   14  40  info header: size 40, width, height (positive: rows bottom first),
//           planes 1, bits, compression 0, image size 0, horizontal and
//           vertical pixels per metre, colours used 0, colours important 0
//   54      colour table: none for 24-bit; 1-bit: white, then the layer colour
//           (black when none); 8-bit: 256 entries (blue, green, red, 0)
//   14 + info size: rows, last image row first, each in a stride of
//           (bits x width + 31) / 32 x 4 bytes
//   then    the layer extras (LayerExtras.cpp)
// Info size = 40 + colour table: 40 (24-bit), 48 (1-bit), 1064 (8-bit).
//
// Readers take the colour table from where the info header's own size field
// puts it (longer headers of 108 and 124 bytes are common), the pixels from
// the offset field, and read files stored top row first (negative height).
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstring>
#include <optional>

using namespace imagefile_detail;

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
// The longest info header we know (version 5) is 124 bytes; anything far
// beyond is damage.
constexpr std::uint32_t kMaxInfoHeaderSize = 4096;

} // namespace

// --- Writing ----------------------------------------------------------------------

int CImageFile::FillBitmapInfo(BITMAPINFOHEADER* header, RGBQUAD* palette) const
{
  std::memset(header, 0, sizeof *header);
  header->biSize = kInfoHeaderSize;
  header->biWidth = m_nWidth;
  header->biHeight = m_nHeight;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(m_nBits);
  header->biCompression = BI_RGB;
  header->biXPelsPerMeter = header->biYPelsPerMeter = DpiToPelsPerMeter(m_nDpi);
  if (m_nBits == 1)
  {
    COLORREF c = static_cast<COLORREF>(m_LayerSettings.crColor);
    if (c == 0xFFFFFFFF)
      c = RGB(0, 0, 0);
    palette[0] = {255, 255, 255, 0};
    palette[1] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
    return kInfoHeaderSize + 8;
  }
  if (m_nBits == 8)
  {
    for (int i = 0; i < 256; ++i)
      palette[i] = m_pSavePalette ? RGBQUAD{m_pSavePalette[i].rgbBlue, m_pSavePalette[i].rgbGreen,
                                            m_pSavePalette[i].rgbRed, 0}
                                  : RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return kInfoHeaderSize + 1024;
  }
  return kInfoHeaderSize;
}

void CImageFile::BeginBmpWrite(const char* path)
{
  if (m_nBits != 1 && m_nBits != 8 && m_nBits != 24)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  if (m_nWidth <= 0 || m_nHeight <= 0 || m_nWidth > kMaxSide || m_nHeight > kMaxSide)
    throw IDS_NOT_SUPPORT_FORMAT;
  BITMAPINFOHEADER info;
  RGBQUAD palette[256];
  int infoSize = FillBitmapInfo(&info, palette);
  m_nRowBytes = static_cast<int>(RowBytesOf(m_nWidth, m_nBits));
  m_nFileRowBytes = static_cast<int>(StrideOf(m_nWidth, m_nBits));

  std::vector<BYTE> h(static_cast<std::size_t>(kFileHeaderSize + infoSize), 0);
  BYTE* p = h.data();
  p[0] = 'B';
  p[1] = 'M';
  // 32-bit field: wraps for files beyond 4 GB, which readers do not use.
  PutLE32(p + 2, static_cast<std::uint32_t>(static_cast<std::int64_t>(m_nFileRowBytes) * m_nHeight + infoSize +
                                            kFileHeaderSize));
  PutLE32(p + 10, static_cast<std::uint32_t>(infoSize + kFileHeaderSize));
  BYTE* ih = p + kFileHeaderSize;
  PutLE32(ih + 0, info.biSize);
  PutLE32(ih + 4, static_cast<std::uint32_t>(info.biWidth));
  PutLE32(ih + 8, static_cast<std::uint32_t>(info.biHeight));
  PutLE16(ih + 12, info.biPlanes);
  PutLE16(ih + 14, info.biBitCount);
  PutLE32(ih + 16, info.biCompression);
  PutLE32(ih + 20, info.biSizeImage);
  PutLE32(ih + 24, static_cast<std::uint32_t>(info.biXPelsPerMeter));
  PutLE32(ih + 28, static_cast<std::uint32_t>(info.biYPelsPerMeter));
  PutLE32(ih + 32, info.biClrUsed);
  PutLE32(ih + 36, info.biClrImportant);
  for (int i = 0; i < (infoSize - kInfoHeaderSize) / 4; ++i)
  {
    BYTE* e = ih + kInfoHeaderSize + 4 * i;
    e[0] = palette[i].rgbBlue;
    e[1] = palette[i].rgbGreen;
    e[2] = palette[i].rgbRed;
    e[3] = 0;
  }

  CreateForWrite(path);
  WriteChecked(h.data(), static_cast<UINT>(h.size()));
  m_nRowsLeft = m_nHeight;
  m_nMode = 1;
}

void CImageFile::WriteBmpRow(const BYTE* row)
{
  static const BYTE zeros[4] = {};
  WriteChecked(row, static_cast<UINT>(m_nRowBytes));
  if (m_nFileRowBytes > m_nRowBytes)
    WriteChecked(zeros, static_cast<UINT>(m_nFileRowBytes - m_nRowBytes));
}

void CImageFile::EndBmpWrite()
{
  WriteLayerExtras(IMAGEFILE_BMP);
  CommitFile();
  m_nMode = 0;
}

void CImageFile::SaveBmp(const char* path, CTiledImage* image)
{
  PrepareImageSave(image);
  BeginBmpWrite(path);
  std::string caption = MakeSaveCaption(path);
  std::optional<CTimedProgressCtrl> progress;
  if (m_bShowProgress)
    progress.emplace(m_nHeight, caption.c_str());
  BYTE* row = RowBuffer(static_cast<std::size_t>(m_nRowBytes) + 8);
  for (int y = m_nHeight - 1; y >= 0; --y)
  {
    if (m_nBits == 1)
      image->ReadRowBits(row, y);
    else
      image->ReadRow(row, y);
    WriteBmpRow(row);
    --m_nRowsLeft;
    if (progress)
      StepOrBreak(*progress, m_nHeight - y);
  }
  EndBmpWrite();
  image->m_bModified = FALSE;
}

// --- Reading ------------------------------------------------------------------------

void CImageFile::ReadBmpHeader(bool headerReader)
{
  BYTE fh[kFileHeaderSize];
  Seek(0, CFile::begin);
  if (ReadUpTo(fh, kFileHeaderSize) != kFileHeaderSize || fh[0] != 'B' || fh[1] != 'M')
    throw headerReader ? IDS_FILE_BAD_DATA : IDS_NOT_SUPPORT_FORMAT;
  std::int64_t pixelOffset = GetLE32(fh + 10);

  BYTE ih[kInfoHeaderSize];
  if (ReadUpTo(ih, kInfoHeaderSize) != kInfoHeaderSize)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  std::uint32_t infoSize = GetLE32(ih);
  // The 12-byte header of the oldest bitmaps has 16-bit fields and 3-byte
  // colours: another layout, not read.
  if (infoSize < kInfoHeaderSize)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  if (infoSize > kMaxInfoHeaderSize)
    throw IDS_FILE_BAD_DATA;
  std::int64_t width = GetLE32s(ih + 4);
  std::int64_t height = GetLE32s(ih + 8);
  int bits = GetLE16(ih + 14);
  std::uint32_t compression = GetLE32(ih + 16);
  std::int32_t pelsPerMeter = GetLE32s(ih + 24);
  std::uint32_t colorsUsed = GetLE32(ih + 32);
  if (compression != BI_RGB || (bits != 1 && bits != 8 && bits != 24))
    throw IDS_NOT_SUPPORT_COMPRESSION;
  m_bTopDown = height < 0;
  height = height < 0 ? -height : height;
  if (width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    throw IDS_FILE_BAD_DATA;

  std::int64_t stride = StrideOf(width, bits);
  // The pixel rows must be in the file.
  if (pixelOffset < kFileHeaderSize + kInfoHeaderSize || pixelOffset + stride * height > m_nFileSize)
    throw IDS_FILE_BAD_DATA;

  // Colour table: the entries the header says it uses (all when 0), cleared
  // first so that unused entries are black.
  m_pPalette.reset();
  if (bits != 24)
  {
    std::uint32_t maxEntries = bits == 1 ? 2 : 256;
    std::uint32_t entries = colorsUsed == 0 || colorsUsed > maxEntries ? maxEntries : colorsUsed;
    BYTE table[1024] = {};
    Seek(kFileHeaderSize + static_cast<std::int64_t>(infoSize), CFile::begin);
    if (ReadUpTo(table, 4 * entries) != 4 * entries)
      throw IDS_FILE_BAD_DATA;
    m_pPalette = std::make_unique<RGBQUAD[]>(256);
    std::memset(m_pPalette.get(), 0, 256 * sizeof(RGBQUAD));
    for (std::uint32_t i = 0; i < entries; ++i)
      m_pPalette[i] = {table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
  }

  m_nWidth = static_cast<int>(width);
  m_nHeight = static_cast<int>(height);
  m_nBits = bits;
  m_nPlanes = 1;
  m_nDpi = PelsPerMeterToDpi(pelsPerMeter);
  m_nRowBytes = static_cast<int>(RowBytesOf(width, bits));
  m_nFileRowBytes = static_cast<int>(stride);
  m_nDataOffset = pixelOffset;
  // The file's bit 1 is the light colour: rows are inverted so that set
  // pixels stay the dark ones.
  m_bInvert = FALSE;
  if (bits == 1)
  {
    const RGBQUAD& a = m_pPalette[0];
    const RGBQUAD& b = m_pPalette[1];
    m_bInvert = a.rgbRed < b.rgbRed && a.rgbGreen < b.rgbGreen && a.rgbBlue < b.rgbBlue;
  }
}

void CImageFile::ReadBmpInfo(const char* path)
{
  ClearLayerExtras();
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  OpenForRead(path);
  ReadBmpHeader(true);
  ReadTrailerExtras(IMAGEFILE_BMP, m_nFileSize,
                    m_nDataOffset + static_cast<std::int64_t>(m_nFileRowBytes) * m_nHeight, 10, false, true);
  Close();
}

void CImageFile::OpenBmpForRead(const char* path)
{
  ClearLayerExtras();
  OpenForRead(path);
  ReadBmpHeader(false);
  Seek(m_nDataOffset, CFile::begin);
  m_nNextFileRow = 0;
  m_nRowsLeft = m_nHeight;
  m_nMode = 2;
}

void CImageFile::ReadBmpRow(BYTE* row)
{
  if (m_nNextFileRow >= m_nHeight)
    throw IDS_FILE_BAD_DATA;
  BYTE* stride = RowBuffer(static_cast<std::size_t>(m_nFileRowBytes));
  // Rows come last image row first; a top-down file has that row at its end.
  UINT got = m_bTopDown ? ReadAt(m_nDataOffset + static_cast<std::int64_t>(m_nHeight - 1 - m_nNextFileRow) *
                                                     m_nFileRowBytes,
                                 stride, static_cast<UINT>(m_nFileRowBytes))
                        : ReadUpTo(stride, static_cast<UINT>(m_nFileRowBytes));
  if (got != static_cast<UINT>(m_nFileRowBytes))
    throw IDS_FILE_BAD_DATA;
  ++m_nNextFileRow;
  if (m_nBits == 1 && m_bInvert)
    for (int i = 0; i < m_nRowBytes; ++i)
      row[i] = static_cast<BYTE>(~stride[i]);
  else if (row != stride)
    std::memcpy(row, stride, static_cast<std::size_t>(m_nRowBytes));
}

void CImageFile::ReadBmpExtras()
{
  ReadTrailerExtras(IMAGEFILE_BMP, m_nFileSize,
                    m_nDataOffset + static_cast<std::int64_t>(m_nFileRowBytes) * m_nHeight, 10, true, false);
  Close();
}

void CImageFile::LoadBmp(const char* path, CTiledImage* image)
{
  LOADCODEC codec;
  codec.readHeader = [this](const char* p) {
    OpenBmpForRead(p);
    return m_nBits;
  };
  codec.decodeRow = [this](BYTE* row) {
    ReadBmpRow(row);
    --m_nRowsLeft;
  };
  codec.finish = [this] { ReadBmpExtras(); };
  // ReadBmpRow hands out the last image row first.
  codec.bottomUp = true;
  LoadImage(path, image, codec);
}

void CImageFile::SeekBmpPixel(int row, int column)
{
  std::int64_t fileRow = m_bTopDown ? row : m_nHeight - 1 - static_cast<std::int64_t>(row);
  Seek(m_nDataOffset + fileRow * m_nFileRowBytes + static_cast<std::int64_t>(column) * m_nBits / 8, CFile::begin);
}

std::vector<BYTE> CImageFile::ReadBmpRect(const char* path, int x0, int y0, int x1, int y1)
{
  OpenBmpForRead(path);
  std::vector<BYTE> out;
  if (x1 < x0 || y1 < y0)
  {
    Close();
    return out;
  }
  std::int64_t w = static_cast<std::int64_t>(x1) - x0 + 1;
  std::int64_t h = static_cast<std::int64_t>(y1) - y0 + 1;
  if (w * h > (std::int64_t(1) << 31) / 3)
    ThrowMemoryException();
  // What lies outside the image stays white.
  out.assign(static_cast<std::size_t>(w * h * 3), 0xFF);
  int cx0 = std::max(x0, 0), cx1 = std::min(x1, m_nWidth - 1);
  int cy0 = std::max(y0, 0), cy1 = std::min(y1, m_nHeight - 1);
  if (cx0 <= cx1 && cy0 <= cy1)
  {
    std::int64_t first = static_cast<std::int64_t>(cx0) * m_nBits / 8;
    std::int64_t last = static_cast<std::int64_t>(cx1) * m_nBits / 8 + (m_nBits == 24 ? 3 : 1);
    std::vector<BYTE> bytes(static_cast<std::size_t>(last - first));
    const RGBQUAD* table = m_pPalette.get();
    for (int y = cy0; y <= cy1; ++y)
    {
      std::int64_t fileRow = m_bTopDown ? y : m_nHeight - 1 - static_cast<std::int64_t>(y);
      if (ReadAt(m_nDataOffset + fileRow * m_nFileRowBytes + first, bytes.data(), static_cast<UINT>(bytes.size())) !=
          bytes.size())
        throw IDS_FILE_BAD_DATA;
      BYTE* dst = out.data() + ((static_cast<std::size_t>(y - y0) * w) + (cx0 - x0)) * 3;
      for (int x = cx0; x <= cx1; ++x, dst += 3)
      {
        if (m_nBits == 24)
        {
          const BYTE* px = bytes.data() + 3 * static_cast<std::size_t>(x - cx0);
          dst[0] = px[2];
          dst[1] = px[1];
          dst[2] = px[0];
          continue;
        }
        int index = m_nBits == 8 ? bytes[static_cast<std::size_t>(x - cx0)]
                                 : (bytes[static_cast<std::size_t>(x / 8 - cx0 / 8)] & (0x80 >> (x % 8))) != 0;
        dst[0] = table[index].rgbRed;
        dst[1] = table[index].rgbGreen;
        dst[2] = table[index].rgbBlue;
      }
    }
  }
  ReadBmpExtras();
  return out;
}
