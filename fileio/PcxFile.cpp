// CImageFile: PCX files (version 5, run-length encoded) of 1, 8 and 24 bits.
//
// Header, 128 bytes, little-endian:
//   0   1  manufacturer 10          1  1  version 5
//   2   1  encoding 1 (run-length)  3  1  bits per pixel of a plane: 1 or 8
//   4   2  xmin 0    6  2  ymin 0    8  2  xmax = width - 1   10  2  ymax = height - 1
//   12  2  horizontal dpi           14  2  vertical dpi
//   16  48 16-colour palette, zero  64  1  0
//   65  1  planes: 3 for 24-bit images, else 1
//   66  2  bytes per line of one plane: the width for 24-bit images, else
//          (bits x width + 7) / 8, not rounded to an even count
//   68  2  palette info: 1 for an 8-bit image written with a palette, else 2
//   70  58 zero
// Pixel data: rows top to bottom; a 24-bit row is three planes (red, green,
// blue) of bytes-per-line bytes each. Encoding: a byte below 192 is itself; a
// byte of 192 or more holds a count in its low 6 bits and the next byte is
// repeated count times. 1-bit rows are stored inverted (1 is white in the
// file, the layer colour in the image).
// After the pixel data: the layer extras (LayerExtras.cpp), then for 8-bit
// files the palette: the byte 12 and 256 x (red, green, blue). An 8-bit file
// with extras has a second copy of the palette right after the pixel data,
// where some readers look for it.
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstring>

using namespace imagefile_detail;

namespace {

constexpr int kPcxHeaderSize = 128;
constexpr int kPcxPaletteSize = 769;
constexpr BYTE kPcxPaletteMarker = 12;

// The fewest encoded bytes that decode to n bytes: runs of 63 in two bytes,
// a last single byte in one.
std::int64_t MinEncodedBytes(std::int64_t n)
{
  std::int64_t rest = n % 63;
  return 2 * (n / 63) + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

} // namespace

// --- Writing ----------------------------------------------------------------------

void CImageFile::BeginPcxWrite(const char* path)
{
  if (m_nBits != 1 && m_nBits != 8 && m_nBits != 24)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  // The header's 16-bit fields bound the size.
  if (m_nWidth <= 0 || m_nHeight <= 0 || m_nWidth > 65535 || m_nHeight > 65536)
    throw IDS_NOT_SUPPORT_FORMAT;
  m_nRowBytes = static_cast<int>(RowBytesOf(m_nWidth, m_nBits));
  m_nBytesPerLine = m_nBits == 24 ? m_nWidth : m_nRowBytes;

  BYTE h[kPcxHeaderSize] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = static_cast<BYTE>(m_nBits == 24 ? 8 : m_nBits);
  PutLE16(h + 8, static_cast<std::uint32_t>(m_nWidth - 1));
  PutLE16(h + 10, static_cast<std::uint32_t>(m_nHeight - 1));
  std::uint32_t dpi = static_cast<std::uint32_t>(std::clamp(m_nDpi, 0, 65535));
  PutLE16(h + 12, dpi);
  PutLE16(h + 14, dpi);
  h[65] = static_cast<BYTE>(m_nBits == 24 ? 3 : 1);
  PutLE16(h + 66, static_cast<std::uint32_t>(m_nBytesPerLine));
  PutLE16(h + 68, m_nBits == 8 && m_pSavePalette ? 1 : 2);

  CreateForWrite(path);
  WriteChecked(h, kPcxHeaderSize);
  m_nRowsLeft = m_nHeight;
  m_nMode = 1;
}

void CImageFile::EncodePcx(const BYTE* src, int count, int step, BYTE invert)
{
  if (m_nBufPos != m_nBufFill && !m_bWritePending)
    Seek(0, CFile::current); // drop read-ahead before writing
  BYTE* buf = m_ioBuffer.data();
  const std::size_t cap = m_ioBuffer.size();
  std::size_t fill = m_nBufFill;
  int i = 0;
  while (i < count)
  {
    BYTE v = src[static_cast<std::size_t>(i) * step];
    int run = 1;
    const BYTE* p = src + static_cast<std::size_t>(i + 1) * step;
    int limit = std::min(63, count - i);
    while (run < limit && *p == v)
    {
      ++run;
      p += step;
    }
    if (cap - fill < 2)
    {
      m_nBufFill = fill;
      m_bWritePending = true;
      FlushBuffer();
      fill = 0;
    }
    BYTE out = v ^ invert;
    if (run > 1 || out >= 192)
    {
      buf[fill++] = static_cast<BYTE>(192 + run);
      buf[fill++] = out;
    }
    else
      buf[fill++] = out;
    i += run;
  }
  m_nBufFill = fill;
  m_bWritePending = fill > 0;
}

void CImageFile::WritePcxRow(const BYTE* row)
{
  EncodePcx(row, m_nRowBytes, 1, m_nBits == 1 ? 0xFF : 0);
}

void CImageFile::WritePcxPlane(const BYTE* plane)
{
  EncodePcx(plane, m_nWidth, 3, 0);
}

void CImageFile::EndPcxWrite()
{
  BYTE pal[kPcxPaletteSize];
  if (m_nBits == 8)
  {
    pal[0] = kPcxPaletteMarker;
    for (int i = 0; i < 256; ++i)
    {
      BYTE* e = pal + 1 + 3 * i;
      if (m_pSavePalette)
      {
        e[0] = m_pSavePalette[i].rgbRed;
        e[1] = m_pSavePalette[i].rgbGreen;
        e[2] = m_pSavePalette[i].rgbBlue;
      }
      else
        e[0] = e[1] = e[2] = static_cast<BYTE>(i);
    }
    // Some readers take the palette from right after the pixel data rather
    // than from the end of the file: with extras in between, they get a copy
    // there. Readers that walk back from the end are not affected.
    if (HasThumbnailToWrite())
      WriteChecked(pal, kPcxPaletteSize);
  }
  WriteLayerExtras(IMAGEFILE_PCX);
  if (m_nBits == 8)
    WriteChecked(pal, kPcxPaletteSize);
  CommitFile();
  m_nMode = 0;
}

void CImageFile::SavePcx(const char* path, CTiledImage* image)
{
  PrepareImageSave(image);
  BeginPcxWrite(path);
  std::string caption = MakeSaveCaption(path);
  CTimedProgressCtrl progress(m_nHeight, caption.c_str());
  BYTE* row = RowBuffer(static_cast<std::size_t>(m_nBits == 24 ? 3 * static_cast<std::int64_t>(m_nWidth) : m_nRowBytes) + 8);
  for (int y = 0; y < m_nHeight; ++y)
  {
    if (m_nBits == 1)
    {
      image->ReadRowBits(row, y);
      WritePcxRow(row);
    }
    else if (m_nBits == 8)
    {
      image->ReadRow(row, y);
      WritePcxRow(row);
    }
    else
    {
      image->ReadRow(row, y);
      WritePcxPlane(row + 2);
      WritePcxPlane(row + 1);
      WritePcxPlane(row);
    }
    --m_nRowsLeft;
    StepOrBreak(progress, y + 1);
  }
  EndPcxWrite();
  image->m_bModified = FALSE;
}

// --- Reading ------------------------------------------------------------------------

void CImageFile::ReadPcxHeader(bool headerReader)
{
  BYTE h[kPcxHeaderSize];
  Seek(0, CFile::begin);
  if (ReadUpTo(h, kPcxHeaderSize) != kPcxHeaderSize || h[0] != 10 || h[2] != 1 || (h[3] != 1 && h[3] != 8))
    throw IDS_NOT_SUPPORT_COMPRESSION;
  int width = static_cast<int>(GetLE16(h + 8)) - GetLE16(h + 4) + 1;
  int height = static_cast<int>(GetLE16(h + 10)) - GetLE16(h + 6) + 1;
  if (width <= 0 || height <= 0)
    throw IDS_FILE_BAD_DATA;
  int bits = h[3];
  int planes = h[65];
  int bytesPerLine = GetLE16(h + 66);
  int fileRowBytes = bytesPerLine;
  if (planes == 3)
  {
    // Three planes of 1 bit (8 colours) have no image depth to go to.
    if (bits != 8)
      throw IDS_NOT_SUPPORT_COMPRESSION;
    bits = 24;
    fileRowBytes = 3 * bytesPerLine;
  }
  else if (planes > 1)
  {
    // Other planar layouts (16-colour files) would be misread as one plane.
    throw IDS_NOT_SUPPORT_COMPRESSION;
  }
  int rowBytes = static_cast<int>(RowBytesOf(width, bits));
  if (rowBytes + 10 < fileRowBytes)
    throw headerReader ? IDS_NOT_SUPPORT_COMPRESSION : IDS_FILE_BAD_DATA;
  // A plane line shorter than the pixels it must hold.
  if (bits == 24 ? bytesPerLine < width : bytesPerLine < rowBytes)
    throw IDS_FILE_BAD_DATA;
  // Every row costs at least this many encoded bytes: a shorter file is cut.
  if (kPcxHeaderSize + MinEncodedBytes(fileRowBytes) * height > m_nFileSize)
    throw IDS_FILE_BAD_DATA;

  m_nWidth = width;
  m_nHeight = height;
  m_nBits = bits;
  m_nDpi = GetLE16(h + 12);
  m_nRowBytes = rowBytes;
  m_nFileRowBytes = fileRowBytes;
  m_nBytesPerLine = bytesPerLine;
  m_nPlanes = bits == 24 ? 2 : 1;
  m_nDataOffset = kPcxHeaderSize;

  m_pPalette.reset();
  m_bPcxPalette = false;
  if (bits == 8 && m_nFileSize >= kPcxHeaderSize + kPcxPaletteSize)
  {
    BYTE pal[kPcxPaletteSize];
    Seek(m_nFileSize - kPcxPaletteSize, CFile::begin);
    if (ReadUpTo(pal, kPcxPaletteSize) == kPcxPaletteSize && pal[0] == kPcxPaletteMarker)
    {
      m_pPalette = std::make_unique<RGBQUAD[]>(256);
      for (int i = 0; i < 256; ++i)
        m_pPalette[i] = {pal[3 + 3 * i], pal[2 + 3 * i], pal[1 + 3 * i], 0};
      m_bPcxPalette = true;
    }
  }
}

std::int64_t CImageFile::PcxDataEnd() const
{
  // The pixel data ends at least where the shortest encoding of the rows
  // would; the extras cannot lie before that.
  return kPcxHeaderSize + MinEncodedBytes(m_nFileRowBytes) * m_nHeight;
}

void CImageFile::ReadPcxInfo(const char* path)
{
  ClearLayerExtras();
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  OpenForRead(path);
  ReadPcxHeader(true);
  std::int64_t tailEnd = m_bPcxPalette ? m_nFileSize - kPcxPaletteSize : m_nFileSize;
  ReadTrailerExtras(IMAGEFILE_PCX, tailEnd, PcxDataEnd(), 10, false, true);
}

void CImageFile::OpenPcxForRead(const char* path)
{
  ClearLayerExtras();
  OpenForRead(path);
  ReadPcxHeader(false);
  Seek(kPcxHeaderSize, CFile::begin);
  m_decodeBuffer.assign(static_cast<std::size_t>(m_nFileRowBytes), 0);
  m_nRowsLeft = m_nHeight;
  m_nMode = 2;
}

void CImageFile::DecodePcxRow()
{
  BYTE* dst = m_decodeBuffer.data();
  const int n = m_nFileRowBytes;
  int i = 0;
  while (i < n)
  {
    if (m_nBufPos == m_nBufFill && !FillReadBuffer())
      throw IDS_FILE_BAD_DATA; // the data ends inside a row
    BYTE b = m_ioBuffer[m_nBufPos++];
    if (b < 192)
    {
      dst[i++] = b;
      continue;
    }
    if (m_nBufPos == m_nBufFill && !FillReadBuffer())
      throw IDS_FILE_BAD_DATA;
    BYTE v = m_ioBuffer[m_nBufPos++];
    // A run past the row's end is cut there.
    int count = std::min(b & 63, n - i);
    std::memset(dst + i, v, static_cast<std::size_t>(count));
    i += count;
  }
}

void CImageFile::ReadPcxRow(BYTE* row)
{
  DecodePcxRow();
  const BYTE* src = m_decodeBuffer.data();
  if (m_nBits == 1)
  {
    for (int i = 0; i < m_nRowBytes; ++i)
      row[i] = static_cast<BYTE>(~src[i]);
  }
  else
    std::memcpy(row, src, static_cast<std::size_t>(m_nRowBytes));
}

void CImageFile::ReadPcxRow24(BYTE* row)
{
  DecodePcxRow();
  const BYTE* red = m_decodeBuffer.data();
  const BYTE* green = red + m_nBytesPerLine;
  const BYTE* blue = green + m_nBytesPerLine;
  for (int x = 0; x < m_nWidth; ++x)
  {
    row[3 * x] = blue[x];
    row[3 * x + 1] = green[x];
    row[3 * x + 2] = red[x];
  }
}

void CImageFile::ReadPcxExtras()
{
  std::int64_t tailEnd = m_bPcxPalette ? m_nFileSize - kPcxPaletteSize : m_nFileSize;
  // After a whole read the rows are known to end where the reading stopped.
  std::int64_t dataEnd = std::max(PcxDataEnd(), m_nMode == 2 && m_nRowsLeft == 0 ? Tell() : std::int64_t(0));
  ReadTrailerExtras(IMAGEFILE_PCX, tailEnd, dataEnd, 10, true, false);
  Close();
}

void CImageFile::LoadPcx(const char* path, CTiledImage* image)
{
  LOADCODEC codec;
  codec.readHeader = [this](const char* p) {
    OpenPcxForRead(p);
    return m_nBits;
  };
  codec.decodeRow = [this](BYTE* row) {
    if (m_nBits == 24)
      ReadPcxRow24(row);
    else
      ReadPcxRow(row);
    --m_nRowsLeft;
  };
  codec.finish = [this] { ReadPcxExtras(); };
  LoadImage(path, image, codec);
}
