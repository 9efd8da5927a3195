// CPsdReader (see the header).
//
// File layout (all numbers big-endian):
//   header, 26 bytes: "8BPS", version 1 (2), 6 reserved zero bytes, channels
//     (2), rows (4), columns (4), depth (2), mode (2)
//   colour mode data: length (4), bytes (indexed: 256 red, 256 green, 256 blue)
//   image resources: length (4), blocks of "8BIM", id (2), a name as a
//     length byte and bytes padded to an even total, data size (4), data
//     padded to an even size; 1005 resolution (integer parts of the
//     horizontal and vertical pixels per inch at data offsets 0 and 8), 1046
//     colour count of an indexed image
//   layer and mask information: length (4), skipped
//   image data: compression (2), 0 raw or 1 PackBits; the channels one after
//     the other as rows of columns x depth / 8 bytes; PackBits first lists
//     channels x rows two-byte counts
#include "fileio/PsdReader.h"
#include "fileio/ImageFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The largest side Photoshop files of this version have.
constexpr std::int32_t kMaxSide = 30000;

struct CPsdFailure
{
};

[[noreturn]] void Fail()
{
  throw CPsdFailure{};
}

int Clamp255(double v)
{
  return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

} // namespace

void CPsdReader::Reset()
{
  m_nStep = 1;
  m_nChannels = -1;
  m_nRows = -1;
  m_nColumns = -1;
  m_nDepth = -1;
  m_nMode = -1;
  m_nColorDataLength = -1;
  m_ColorData.clear();
  m_nIndexedCount = -1;
  m_bHasResolution = FALSE;
  m_nHRes = -1;
  m_nVRes = -1;
  m_file.Close();
}

std::uint32_t CPsdReader::ReadBigEndian(const BYTE* bytes, int count)
{
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i)
    v = v << 8 | bytes[i];
  return v;
}

void CPsdReader::ReadBytes(void* buffer, std::size_t count)
{
  if (count > 0xFFFFFFFFu)
    Fail();
  UINT got = m_file.Read(buffer, static_cast<UINT>(count));
  if (got != count)
    Fail();
}

std::uint32_t CPsdReader::ReadValue(int count)
{
  BYTE b[4];
  ReadBytes(b, static_cast<std::size_t>(count));
  return ReadBigEndian(b, count);
}

BOOL CPsdReader::ReadHeader()
{
  try
  {
    BYTE h[26];
    ReadBytes(h, sizeof h);
    if (std::memcmp(h, "8BPS", 4) != 0 || ReadBigEndian(h + 4, 2) != 1)
      return FALSE;
    for (int i = 6; i < 12; ++i)
      if (h[i] != 0)
        return FALSE;
    m_nChannels = static_cast<std::int16_t>(ReadBigEndian(h + 12, 2));
    m_nRows = static_cast<std::int32_t>(ReadBigEndian(h + 14, 4));
    m_nColumns = static_cast<std::int32_t>(ReadBigEndian(h + 18, 4));
    m_nDepth = static_cast<std::int16_t>(ReadBigEndian(h + 22, 2));
    m_nMode = static_cast<std::int16_t>(ReadBigEndian(h + 24, 2));
    // Sizes come from the file: bound them before anything is allocated.
    return m_nChannels >= 1 && m_nChannels <= 56 && m_nRows >= 1 && m_nRows <= kMaxSide && m_nColumns >= 1 &&
           m_nColumns <= kMaxSide;
  }
  catch (...)
  {
    return FALSE;
  }
}

BOOL CPsdReader::ReadColorModeData()
{
  try
  {
    const std::uint32_t length = ReadValue(4);
    if (length > m_nFileSize - m_file.GetPosition())
      return FALSE;
    m_nColorDataLength = static_cast<std::int32_t>(length);
    m_ColorData.assign(length, 254);
    ReadBytes(m_ColorData.data(), length);
    return TRUE;
  }
  catch (...)
  {
    return FALSE;
  }
}

BOOL CPsdReader::ReadImageResources()
{
  try
  {
    const std::int64_t length = ReadValue(4);
    if (length > m_nFileSize - m_file.GetPosition())
      return FALSE;
    std::int64_t consumed = 0;
    while (consumed < length)
    {
      BYTE sig[4];
      ReadBytes(sig, 4);
      consumed += 4;
      if (std::memcmp(sig, "8BIM", 4) != 0)
        continue; // scanned in steps of 4 until a block starts
      const int id = static_cast<int>(ReadValue(2));
      const std::uint32_t nameLength = ReadValue(1);
      // The name and its length byte take an even count.
      const std::uint32_t namePad = nameLength + ((nameLength + 1) % 2);
      m_file.Seek(namePad, CFile::current);
      const std::uint32_t size = ReadValue(4);
      const std::uint32_t padded = size + (size & 1);
      consumed += 2 + 1 + namePad + 4 + padded;
      if (consumed > length)
        return FALSE;
      std::uint32_t used = 0;
      if (id == 1005 && size >= 16)
      {
        BYTE r[16];
        ReadBytes(r, 16);
        m_nHRes = static_cast<std::int16_t>(ReadBigEndian(r, 2));
        m_nVRes = static_cast<std::int16_t>(ReadBigEndian(r + 8, 2));
        m_bHasResolution = TRUE;
        used = 16;
      }
      else if (id == 1046 && size >= 2)
      {
        m_nIndexedCount = static_cast<std::int16_t>(ReadValue(2));
        used = 2;
      }
      m_file.Seek(padded - used, CFile::current);
    }
    return consumed == length && m_file.GetPosition() <= m_nFileSize;
  }
  catch (...)
  {
    return FALSE;
  }
}

BOOL CPsdReader::SkipLayerAndMask()
{
  try
  {
    const std::int64_t length = ReadValue(4);
    if (length > m_nFileSize - m_file.GetPosition())
      return FALSE;
    m_file.Seek(length, CFile::current);
    return TRUE;
  }
  catch (...)
  {
    return FALSE;
  }
}

int CPsdReader::ChannelsUsed() const
{
  int need = 0;
  switch (m_nMode)
  {
  case 1:
  case 2:
  case 8: need = 1; break;
  case 3:
  case 9: need = 3; break;
  case 4: need = 4; break;
  case 7: return m_nChannels >= 4 ? 4 : m_nChannels >= 3 ? 3 : 0;
  default: return 0;
  }
  return m_nChannels >= need ? need : 0;
}

void CPsdReader::AllocateImage(int width, int height, CTiledImage* image)
{
  if (m_bJobImageLoad)
    m_nStep = CImageFile::ComputeLoadScale(width, height, 24);
  image->AllocateTiles(std::max(1, width / m_nStep), std::max(1, height / m_nStep), 24, 4, 0, 0);
}

void CPsdReader::CmykToRgb(double c, double m, double y, double k, int rgb[3])
{
  const double ink[3] = {c, m, y};
  for (int i = 0; i < 3; ++i)
    rgb[i] = static_cast<int>((1.0 - (k + (1.0 - k) * ink[i])) * 255.0);
}

void CPsdReader::XyzToRgb(double X, double Y, double Z, int rgb[3])
{
  const double x = X * 0.01, y = Y * 0.01, z = Z * 0.01;
  double c[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                 0.0557 * x - 0.2040 * y + 1.0570 * z};
  for (int i = 0; i < 3; ++i)
  {
    double v = c[i] > 0.0031308 ? 1.055 * std::pow(c[i], 1 / 2.4) - 0.055 : 12.92 * c[i];
    rgb[i] = static_cast<int>(v * 256);
  }
}

void CPsdReader::LabToRgb(int L, int a, int b, int rgb[3])
{
  const double fy = (L + 16) / 116.0, fx = fy + a * 0.002, fz = fy - b * 0.005;
  auto f = [](double t) { return t * t * t > 0.008856 ? t * t * t : (t - 16.0 / 116.0) / 7.787; };
  XyzToRgb(f(fx) * 95.047, f(fy) * 100.0, f(fz) * 108.883, rgb);
}

void CPsdReader::ConvertRow(const BYTE* const* channelRows, CTiledImage* image, int outputRow)
{
  if (outputRow >= image->m_nHeight)
    return;
  const int bytes = m_nDepth / 8;
  // The largest sample value: paper white of CMYK and L 100 of Lab.
  const double top = bytes == 2 ? 65535.0 : 255.0;
  auto sample = [&](int c, int x) { return ReadBigEndian(channelRows[c] + static_cast<std::size_t>(x) * bytes, bytes); };
  const int used = ChannelsUsed();
  for (int x = 0; x < m_nColumns; ++x)
  {
    int rgb[3] = {255, 255, 255};
    switch (m_nMode)
    {
    case 1:
    case 8: rgb[0] = rgb[1] = rgb[2] = static_cast<int>(sample(0, x) >> (8 * (bytes - 1))); break;
    case 2:
    {
      const std::uint32_t i = sample(0, x) >> (8 * (bytes - 1));
      rgb[0] = m_ColorData[i];
      rgb[1] = m_ColorData[256 + i];
      rgb[2] = m_ColorData[512 + i];
      break;
    }
    case 3:
      for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<int>(sample(c, x) >> (8 * (bytes - 1)));
      break;
    case 4:
    case 7:
    {
      double ink[4] = {0, 0, 0, 0};
      for (int c = 0; c < used; ++c)
        ink[c] = 1.0 - sample(c, x) / top;
      CmykToRgb(ink[0], ink[1], ink[2], ink[3], rgb);
      break;
    }
    case 9:
    {
      const double unit = bytes == 2 ? 256.0 : 1.0;
      const int L = static_cast<int>(sample(0, x) * 100.0 / top);
      const int a = static_cast<int>(sample(1, x) / unit - 128);
      const int b = static_cast<int>(sample(2, x) / unit - 128);
      LabToRgb(L, a, b, rgb);
      break;
    }
    default: break;
    }
    BYTE* p = &m_row[static_cast<std::size_t>(x) * 3];
    p[0] = static_cast<BYTE>(Clamp255(rgb[2]));
    p[1] = static_cast<BYTE>(Clamp255(rgb[1]));
    p[2] = static_cast<BYTE>(Clamp255(rgb[0]));
  }
  image->WriteRowStrided(m_row.data(), outputRow, m_nStep);
}

int CPsdReader::ReadRawData(CTiledImage* image, BOOL showProgress)
{
  const int used = ChannelsUsed();
  const std::int64_t rowBytes = static_cast<std::int64_t>(m_nColumns) * (m_nDepth / 8);
  const std::int64_t plane = rowBytes * m_nRows;
  const std::int64_t start = m_file.GetPosition();
  // Data shorter than the header promises is damage, not blank rows.
  if (start + plane * used > m_nFileSize)
    Fail();
  std::optional<CTimedProgressCtrl> progress;
  if (showProgress)
    progress.emplace(m_nRows, "Reading");
  std::vector<BYTE> rows(static_cast<std::size_t>(rowBytes * used));
  std::vector<const BYTE*> pointers(static_cast<std::size_t>(used));
  for (int c = 0; c < used; ++c)
    pointers[static_cast<std::size_t>(c)] = rows.data() + rowBytes * c;
  int out = 0;
  for (std::int64_t y = 0; y < m_nRows && out < image->m_nHeight; y += m_nStep, ++out)
  {
    for (int c = 0; c < used; ++c)
    {
      m_file.Seek(start + c * plane + y * rowBytes, CFile::begin);
      ReadBytes(rows.data() + rowBytes * c, static_cast<std::size_t>(rowBytes));
    }
    ConvertRow(pointers.data(), image, out);
    if (progress)
      StepOrBreak(*progress, static_cast<int>(y) + 1);
  }
  return 0;
}

int CPsdReader::ReadRleData(CTiledImage* image, BOOL showProgress)
{
  const int used = ChannelsUsed();
  const int bytes = m_nDepth / 8;
  const std::size_t rowBytes = static_cast<std::size_t>(m_nColumns) * bytes;
  const int keptRows = image->m_nHeight;
  // Skip the byte counts of every channel's rows.
  m_file.Seek(static_cast<std::int64_t>(m_nChannels) * m_nRows * 2, CFile::current);
  if (m_file.GetPosition() > m_nFileSize)
    Fail();
  // Every row decoded takes at least two bytes per 128 of its samples (a
  // repeat stands for 128 copies at most): data shorter than that for the
  // rows of the channels read is damage, found before the kept rows'
  // buffer is sized by the header.
  const std::int64_t leastRowBytes = 2 * ((static_cast<std::int64_t>(rowBytes) + 127) / 128);
  if (m_nFileSize - m_file.GetPosition() < leastRowBytes * m_nRows * used)
    Fail();
  std::vector<BYTE> planes(rowBytes * keptRows * used);
  std::vector<BYTE> row(rowBytes);
  std::optional<CTimedProgressCtrl> progress;
  if (showProgress)
    progress.emplace(keptRows * used, "Reading");
  int steps = 0;
  // Compressed bytes are read through a buffer of their own.
  std::vector<BYTE> in(1 << 16);
  std::size_t inPos = 0, inFill = 0;
  auto next = [&]() -> BYTE {
    if (inPos == inFill)
    {
      inFill = m_file.Read(in.data(), static_cast<UINT>(in.size()));
      inPos = 0;
      if (inFill == 0)
        Fail(); // the file ends inside the data
    }
    return in[inPos++];
  };
  for (int c = 0; c < used; ++c)
    for (int y = 0; y < m_nRows; ++y)
    {
      // Every row is decoded (16-bit rows as two bytes a sample); kept rows
      // are stored.
      std::size_t n = 0;
      while (n < rowBytes)
      {
        const int control = static_cast<signed char>(next());
        if (control == -128)
          continue;
        if (control < 0)
        {
          const std::size_t count = static_cast<std::size_t>(1 - control);
          const BYTE v = next();
          for (std::size_t k = 0; k < count && n < rowBytes; ++k)
            row[n++] = v;
        }
        else
          for (int k = 0; k <= control; ++k)
          {
            const BYTE v = next();
            if (n < rowBytes)
              row[n++] = v;
          }
      }
      if (y % m_nStep == 0 && y / m_nStep < keptRows)
      {
        std::copy(row.begin(), row.end(), planes.begin() + static_cast<std::ptrdiff_t>((c * keptRows + y / m_nStep) * rowBytes));
        if (progress)
          StepOrBreak(*progress, ++steps);
      }
    }
  std::vector<const BYTE*> pointers(static_cast<std::size_t>(used));
  const std::string caption = LoadString(IDS_LOADING);
  std::optional<CTimedProgressCtrl> converting;
  if (showProgress)
    converting.emplace(keptRows, caption.c_str());
  for (int out = 0; out < keptRows; ++out)
  {
    for (int c = 0; c < used; ++c)
      pointers[static_cast<std::size_t>(c)] = planes.data() + (c * keptRows + out) * rowBytes;
    ConvertRow(pointers.data(), image, out);
    if (converting)
      StepOrBreak(*converting, out + 1);
  }
  return 0;
}

int CPsdReader::ReadImageData(CTiledImage* image, BOOL showProgress)
{
  const int compression = static_cast<int>(ReadValue(2));
  if (compression == 2)
    return -10;
  if (compression == 3)
    return -11;
  if (compression != 0 && compression != 1)
    return -12;
  image->m_nDpi = 96;
  if (m_bHasResolution)
    image->m_nDpi = m_nHRes;
  if (m_nDepth == 1)
    return -7;
  if (m_nDepth != 8 && m_nDepth != 16)
    return -8;
  // A mode whose channels the file does not have, or an indexed file
  // without its table, cannot be read.
  if (ChannelsUsed() == 0 || (m_nMode == 2 && (m_ColorData.size() != 768 || m_nDepth != 8)))
    return -8;
  AllocateImage(m_nColumns, m_nRows, image);
  m_row.assign(static_cast<std::size_t>(m_nColumns) * 3 + 16, 255);
  return compression == 0 ? ReadRawData(image, showProgress) : ReadRleData(image, showProgress);
}

int CPsdReader::Load(const char* path, CTiledImage* image, int* width, int* height, BOOL showProgress)
{
  CFileException error;
  if (!m_file.Open(path, CFile::modeRead, &error))
    throw CMessageException("Open File Failed!");
  m_nFileSize = m_file.GetLength();
  if (!ReadHeader())
    throw CMessageException("Failed in Read Header!");
  if (width)
    *width = m_nColumns;
  if (height)
    *height = m_nRows;
  if (!ReadColorModeData())
    throw CMessageException("Failed in Read ColourModeData!");
  if (!ReadImageResources())
    throw CMessageException("Failed in Read ImageResource!");
  if (!SkipLayerAndMask())
    throw CMessageException("Failed in Read LayerAndMaskInfo!");
  try
  {
    if (m_file.GetPosition() >= m_nFileSize || ReadImageData(image, showProgress) != 0)
      throw CMessageException("Failed in Read ImageData!");
  }
  catch (int)
  {
    throw; // Esc and the program's own ids pass unchanged
  }
  catch (const CMessageException&)
  {
    throw;
  }
  catch (const CMemoryException&)
  {
    throw;
  }
  catch (...)
  {
    throw CMessageException("Failed in Read ImageData!");
  }
  m_file.Close();
  return 0;
}

// --- The image file object's Photoshop load ----------------------------------------

void CImageFile::LoadPsd(const char* path, CTiledImage* image)
{
  image->FreeTiles();
  TakeLoadOptions();
  ClearLayerExtras();
  m_pPalette.reset();
  CPsdReader reader;
  reader.m_bJobImageLoad = m_LoadOptions.bJobImageLoad;
  int width = 0, height = 0;
  reader.Load(path, image, &width, &height, m_LoadOptions.bJobImageLoad || m_bShowProgress);
  m_nWidth = width;
  m_nHeight = height;
  if (m_LoadOptions.bJobImageLoad)
    ReportReducedLoad(reader.m_nStep);
  m_nBits = 24;
  m_nDpi = image->m_nDpi;
  FinishImageLoad(image, true);
}
