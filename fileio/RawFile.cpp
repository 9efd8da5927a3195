// CImageFile: the raw cache (.zut) of the print pipeline: converters from
// PCX and .zus sources, header and rectangle readers (layout in RawImage.h).
// A converter writes its .zut to a temporary beside the target and renames it
// at the end, so a source that fails half-way leaves no cache file behind.
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"
#include "fileio/detail/RawFileWriter.h"

#include "platform/core/StringIds.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace imagefile_detail;

// --- Converters -------------------------------------------------------------------

void CImageFile::ConvertPcxToRaw(const char* source, const char* rawPath)
{
  // The layer colour first: a 1-bit source shows its set pixels in it.
  ReadPcxInfo(source);
  COLORREF ink = m_LayerSettings.crColor == -1 ? RGB(0, 0, 0) : static_cast<COLORREF>(m_LayerSettings.crColor);
  OpenPcxForRead(source);
  CRawFileWriter out(rawPath);
  RAWHEADER header;
  header.nWidth = m_nWidth;
  header.nHeight = m_nHeight;
  header.nBytesPerPixel = 3;
  header.nKind = RAW_KIND_COLOR;
  out.WriteHeader(header);

  const std::size_t w = static_cast<std::size_t>(m_nWidth);
  std::vector<BYTE> row(std::max<std::size_t>(3 * w, static_cast<std::size_t>(m_nRowBytes)) + 16);
  std::vector<BYTE> rgb(3 * w);
  for (int y = 0; y < m_nHeight; ++y)
  {
    if (m_nBits == 24)
    {
      ReadPcxRow24(row.data()); // blue, green, red
      for (std::size_t i = 0; i < w; ++i)
      {
        rgb[3 * i] = row[3 * i + 2];
        rgb[3 * i + 1] = row[3 * i + 1];
        rgb[3 * i + 2] = row[3 * i];
      }
    }
    else if (m_nBits == 8)
    {
      ReadPcxRow(row.data());
      for (std::size_t i = 0; i < w; ++i)
      {
        BYTE v = row[i];
        // No palette in the file: the grey ramp.
        RGBQUAD q = m_pPalette ? m_pPalette[v] : RGBQUAD{v, v, v, 0};
        rgb[3 * i] = q.rgbRed;
        rgb[3 * i + 1] = q.rgbGreen;
        rgb[3 * i + 2] = q.rgbBlue;
      }
    }
    else
    {
      // Packed bits, 1 for ink: the layer colour on white, as the layer shows.
      ReadPcxRow(row.data());
      for (std::size_t i = 0; i < w; ++i)
      {
        bool set = (row[i >> 3] >> (7 - (i & 7))) & 1;
        rgb[3 * i] = set ? GetRValue(ink) : 255;
        rgb[3 * i + 1] = set ? GetGValue(ink) : 255;
        rgb[3 * i + 2] = set ? GetBValue(ink) : 255;
      }
    }
    --m_nRowsLeft;
    out.Write(rgb.data(), rgb.size());
  }
  ReadPcxExtras();
  out.Commit();
}

void CImageFile::ConvertZusToRaw(const char* source, const char* rawPath, const RawRowsWritten& rowsWritten)
{
  // Everything that could refuse the source (planar files, compressions
  // nothing decodes, pixels without ink amounts) is checked by the open,
  // before the .zut exists.
  OpenZusForRead(source, TRUE);
  const int channels = GetZusChannels();
  if (channels == 0)
    throw IDS_FILE_BAD_DATA;
  if (!IsZusDirect() && m_nBits != 1 && m_nBits != 8)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  CRawFileWriter out(rawPath);
  RAWHEADER header;
  header.nWidth = m_nWidth;
  header.nHeight = m_nHeight;
  header.nBytesPerPixel = channels;
  // The list has room for 16 ids.
  std::memcpy(header.aChannels, m_InkChannels + 1, std::min(channels, 16));
  header.nKind = RAW_KIND_INK;
  out.WriteHeader(header);
  out.SetRowsWritten(rowsWritten, static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(channels));

  const std::size_t w = static_cast<std::size_t>(m_nWidth);
  std::vector<BYTE> row(w * std::max<std::size_t>(channels, 3) + static_cast<std::size_t>(RowBytesOf(m_nWidth, m_nBits)) + 16);
  for (int y = 0; y < m_nHeight; ++y)
  {
    ReadZusInkRow(row.data());
    out.Write(row.data(), w * channels);
  }
  CloseZus();
  out.Commit();
}

// --- Readers ----------------------------------------------------------------------

void CImageFile::OpenRawForRead(const char* path)
{
  OpenForRead(path);
  BYTE bytes[RAW_HEADER_SIZE];
  if (ReadUpTo(bytes, RAW_HEADER_SIZE) != RAW_HEADER_SIZE)
    throw IDS_NOT_SUPPORT_FORMAT;
  DecodeRawHeader(bytes, m_RawHeader);
  // The pixels the header describes must all be in the file: every band and
  // rectangle read is sized by these sides.
  const std::int64_t pixelBytes =
    std::int64_t(m_RawHeader.nWidth) * m_RawHeader.nHeight * m_RawHeader.nBytesPerPixel;
  if (pixelBytes > m_nFileSize - RAW_HEADER_SIZE)
    throw IDS_FILE_BAD_DATA;
  m_nWidth = m_RawHeader.nWidth;
  m_nHeight = m_RawHeader.nHeight;
  m_nMode = 2;
}

void CImageFile::ReadRawInfo(const char* path)
{
  OpenRawForRead(path);
  Close();
}

void CImageFile::SeekRawPixel(int row, int column)
{
  std::int64_t offset = RAW_HEADER_SIZE + (static_cast<std::int64_t>(row) * m_RawHeader.nWidth + column) *
                                            m_RawHeader.nBytesPerPixel;
  Seek(offset, CFile::begin);
}

std::unique_ptr<BYTE[]> CImageFile::ReadRawRect(const char* path, int x0, int y0, int x1, int y1)
{
  OpenRawForRead(path);
  const std::int64_t w = std::int64_t(x1) - x0 + 1, h = std::int64_t(y1) - y0 + 1;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    throw IDS_FILE_BAD_DATA;
  const std::int64_t bpp = m_RawHeader.nBytesPerPixel;
  std::unique_ptr<BYTE[]> pixels(new BYTE[static_cast<std::size_t>(w * h * bpp)]());
  // Rows are reached by one seek each; what lies outside the image stays
  // zero.
  const std::int64_t cx0 = std::max<std::int64_t>(x0, 0), cx1 = std::min<std::int64_t>(x1, m_RawHeader.nWidth - 1);
  if (cx0 <= cx1)
  {
    const UINT span = static_cast<UINT>((cx1 - cx0 + 1) * bpp);
    for (std::int64_t i = 0; i < h; ++i)
    {
      std::int64_t y = y0 + i;
      if (y < 0 || y >= m_RawHeader.nHeight)
        continue;
      SeekRawPixel(static_cast<int>(y), static_cast<int>(cx0));
      ReadUpTo(pixels.get() + (i * w + (cx0 - x0)) * bpp, span);
    }
  }
  Close();
  return pixels;
}

std::unique_ptr<CRawImage> CImageFile::ReadRect(const char* path, int x0, int y0, int x1, int y1)
{
  auto image = std::make_unique<CRawImage>();
  int type = GetFileType(path);
  if (type == IMAGEFILE_ZUT)
  {
    std::unique_ptr<BYTE[]> pixels = ReadRawRect(path, x0, y0, x1, y1);
    image->Attach(x1 - x0 + 1, y1 - y0 + 1, m_RawHeader.nBytesPerPixel, nullptr, RAW_HEADER_SIZE, m_RawHeader.nKind,
                  std::move(pixels));
    return image;
  }
  if (type == IMAGEFILE_BMP)
  {
    std::vector<BYTE> rgb = ReadBmpRect(path, x0, y0, x1, y1);
    std::unique_ptr<BYTE[]> pixels(new BYTE[rgb.size() + 1]);
    if (!rgb.empty()) // an empty rectangle reads no bytes
      std::memcpy(pixels.get(), rgb.data(), rgb.size());
    int w = std::max(0, x1 - x0 + 1), h = std::max(0, y1 - y0 + 1);
    image->Attach(w, h, 3, nullptr, RAW_HEADER_SIZE, RAW_KIND_COLOR, std::move(pixels));
    return image;
  }
  throw IDS_FILE_TYPE_ERROR;
}
