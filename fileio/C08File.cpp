// CImageFile: C08 files, an 8-bit indexed design format of textile CAD
// systems.
//
// Layout (little-endian; W width and H height, both at most 65535):
//   0      256    header; 32-bit fields: 0 header word, 4 H, 8 W,
//                 108 E + 13340, 112 E + 1024, 116 E (E = end of the pixels)
//   256    22500  preview: 150 rows of 150 palette indices
//   22756  768    palette: 256 x (red, green, blue)
//   23524  1470   middle block
//   24994  W x H  pixel rows, top row first, one index per pixel, no padding
//   E      40988  end block
// The header word names the data offset of the file's variant (table
// below); the words we do not know fall back to E - W x H, which is 24994 in
// the files we write. The three fixed blocks (the header's other fields, the
// middle and the end block) belong to the format's own definition and are
// written zero-filled at their sizes.
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace imagefile_detail;

namespace {

constexpr int kHeaderReadSize = 120; // through the field at 116
constexpr int kPreviewOffset = 256;
constexpr int kPreviewSide = 150;
constexpr int kPaletteOffset = 22756;
constexpr int kMiddleOffset = 23524;
constexpr int kMiddleSize = 1470;
constexpr int kWrittenDataOffset = 24994;
constexpr int kEndSize = 40988;
constexpr std::int32_t kWrittenHeaderWord = 16590;
constexpr std::int64_t kMinFallbackOffset = 0x6000;
constexpr BYTE kPreviewOutside = 241;

// Colours 240..255 of every written palette (red, green, blue).
constexpr BYTE kFixedColors[16][3] = {
  {123, 145, 171}, {0, 0, 0},      {85, 85, 85},   {164, 164, 164}, {205, 205, 205}, {255, 255, 255},
  {238, 30, 24},   {28, 182, 102}, {43, 43, 255},  {255, 255, 0},   {100, 17, 17},   {12, 112, 12},
  {13, 13, 150},   {149, 45, 253}, {149, 45, 253}, {138, 197, 232},
};

struct HEADERVARIANT
{
  std::int32_t word;
  int dataOffset;
};
constexpr HEADERVARIANT kReadVariants[] = {
  {5043, 27510}, {6032, 30888}, {7242, 29724}, {11297, 26096}, {-19717, 28192},
};

// The data offset a header word names; -1 when the readers do not know it.
int ReaderDataOffset(std::int32_t word)
{
  for (const HEADERVARIANT& v : kReadVariants)
    if (v.word == word)
      return v.dataOffset;
  return -1;
}

int WriterDataOffset(std::int32_t word)
{
  return word == kWrittenHeaderWord ? kWrittenDataOffset : ReaderDataOffset(word);
}

} // namespace

// --- Reading ------------------------------------------------------------------------

void CImageFile::ReadC08Header()
{
  BYTE h[kHeaderReadSize];
  Seek(0, CFile::begin);
  if (ReadUpTo(h, kHeaderReadSize) != kHeaderReadSize)
    throw IDS_FILE_BAD_DATA;
  std::int32_t word = GetLE32s(h);
  std::int64_t height = GetLE32(h + 4) & 0xFFFF;
  std::int64_t width = GetLE32(h + 8) & 0xFFFF;
  std::int64_t pixels = width * height;
  std::int64_t offset = ReaderDataOffset(word);
  if (offset < 0)
  {
    std::int64_t end = GetLE32(h + 116);
    if (end > m_nFileSize || end - pixels < kMinFallbackOffset)
      throw IDS_FILE_BAD_DATA;
    offset = end - pixels;
  }
  // Whatever the header says, the pixels must be in the file.
  if (width == 0 || height == 0 || offset + pixels > m_nFileSize)
    throw IDS_FILE_BAD_DATA;
  m_nWidth = static_cast<int>(width);
  m_nHeight = static_cast<int>(height);
  m_nBits = 8;
  m_nDpi = 300;
  m_nPlanes = 1;
  m_nRowBytes = m_nFileRowBytes = m_nWidth;
  m_nDataOffset = offset;
}

void CImageFile::ReadC08Info(const char* path)
{
  OpenForRead(path);
  ReadC08Header();
  Close();
}

void CImageFile::OpenC08ForRead(const char* path)
{
  OpenForRead(path);
  ReadC08Header();
  BYTE pal[768];
  Seek(kPaletteOffset, CFile::begin);
  if (ReadUpTo(pal, sizeof pal) != sizeof pal)
    throw IDS_FILE_BAD_DATA;
  m_pPalette = std::make_unique<RGBQUAD[]>(256);
  for (int i = 0; i < 256; ++i)
    m_pPalette[i] = {pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0};
  Seek(m_nDataOffset, CFile::begin);
  m_nRowsLeft = m_nHeight;
  m_nMode = 2;
}

void CImageFile::ReadC08Row(BYTE* row)
{
  if (ReadUpTo(row, static_cast<UINT>(m_nWidth)) != static_cast<UINT>(m_nWidth))
    throw IDS_FILE_BAD_DATA;
}

void CImageFile::LoadC08(const char* path, CTiledImage* image)
{
  LOADCODEC codec;
  codec.readHeader = [this](const char* p) {
    OpenC08ForRead(p);
    return 8;
  };
  codec.decodeRow = [this](BYTE* row) {
    ReadC08Row(row);
    --m_nRowsLeft;
  };
  codec.finish = [this] {
    Close();
    m_nDpi = 300;
  };
  // Always the whole file; the format carries no layer settings, so the
  // image keeps its own.
  codec.reducible = false;
  codec.applySettings = false;
  LoadImage(path, image, codec);
}

// --- Writing ----------------------------------------------------------------------

// The format holds palette indices only; saving another depth is refused
// with this message rather than reported as done.
const char* const kOnlyEightBits = "Only support 8 bits Image";

void CImageFile::BeginC08Write(const char* path)
{
  if (m_nBits != 8)
    throw CMessageException(kOnlyEightBits);
  if (m_nWidth <= 0 || m_nHeight <= 0 || m_nWidth > 65535 || m_nHeight > 65535)
    throw IDS_NOT_SUPPORT_FORMAT;
  CreateForWrite(path, true);

  std::vector<BYTE> head(static_cast<std::size_t>(kWrittenDataOffset), 0);
  PutLE32(&head[0], static_cast<std::uint32_t>(kWrittenHeaderWord));
  PutLE32(&head[4], static_cast<std::uint32_t>(m_nHeight));
  PutLE32(&head[8], static_cast<std::uint32_t>(m_nWidth));
  // The palette of the file only: the layer's own entries 240..255 stay as
  // they are.
  BYTE* pal = &head[kPaletteOffset];
  for (int i = 0; i < 240; ++i)
  {
    if (m_pSavePalette)
    {
      pal[3 * i] = m_pSavePalette[i].rgbRed;
      pal[3 * i + 1] = m_pSavePalette[i].rgbGreen;
      pal[3 * i + 2] = m_pSavePalette[i].rgbBlue;
    }
    else
      pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<BYTE>(i);
  }
  for (int i = 0; i < 16; ++i)
    std::memcpy(pal + 3 * (240 + i), kFixedColors[i], 3);
  // The preview (256 ..) and the middle block (23524 .., 1470 bytes) stay
  // zero until the preview is written.
  static_assert(kMiddleOffset + kMiddleSize == kWrittenDataOffset);
  static_assert(kPaletteOffset + 768 == kMiddleOffset);
  WriteChecked(head.data(), static_cast<UINT>(head.size()));
  m_nRowBytes = m_nWidth;
  m_nRowsLeft = m_nHeight;
  m_nMode = 1;
}

void CImageFile::WriteC08Row(const BYTE* row)
{
  WriteChecked(row, static_cast<UINT>(m_nWidth));
}

void CImageFile::EndC08Write()
{
  std::vector<BYTE> end(kEndSize, 0);
  WriteChecked(end.data(), kEndSize);
  std::int64_t e = WriterDataOffset(kWrittenHeaderWord) + static_cast<std::int64_t>(m_nWidth) * m_nHeight;
  BYTE fields[12];
  PutLE32(fields + 0, static_cast<std::uint32_t>(e + 13340));
  PutLE32(fields + 4, static_cast<std::uint32_t>(e + 1024));
  PutLE32(fields + 8, static_cast<std::uint32_t>(e));
  Seek(108, CFile::begin);
  WriteChecked(fields, sizeof fields);
  CommitFile();
  m_nMode = 0;
}

void CImageFile::SaveC08(const char* path, CTiledImage* image)
{
  // Refused before any file is touched: the format holds palette indices only.
  if (!image || image->m_nBits != 8)
    throw CMessageException(kOnlyEightBits);
  PrepareImageSave(image);
  BeginC08Write(path);

  // Preview: 150 x 150 samples at step d = max(W, H) / 150 (at least 1),
  // index 241 outside the image.
  double d = std::max(1.0, std::max(m_nWidth, m_nHeight) / static_cast<double>(kPreviewSide));
  std::vector<BYTE> preview(static_cast<std::size_t>(kPreviewSide) * kPreviewSide, kPreviewOutside);
  BYTE* row = RowBuffer(static_cast<std::size_t>(m_nWidth));
  for (int i = 0; i < kPreviewSide; ++i)
  {
    std::int64_t y = static_cast<std::int64_t>(std::floor(i * d + 0.5));
    if (y >= m_nHeight)
      continue;
    image->ReadRow(row, static_cast<int>(y));
    for (int j = 0; j < kPreviewSide; ++j)
    {
      std::int64_t x = static_cast<std::int64_t>(std::floor(j * d + 0.5));
      if (x < m_nWidth)
        preview[static_cast<std::size_t>(i) * kPreviewSide + j] = row[x];
    }
  }
  Seek(kPreviewOffset, CFile::begin);
  WriteChecked(preview.data(), static_cast<UINT>(preview.size()));

  Seek(WriterDataOffset(kWrittenHeaderWord), CFile::begin);
  std::string caption = MakeSaveCaption(path);
  CTimedProgressCtrl progress(m_nHeight, caption.c_str());
  for (int y = 0; y < m_nHeight; ++y)
  {
    image->ReadRow(row, y);
    WriteC08Row(row);
    --m_nRowsLeft;
    StepOrBreak(progress, y + 1);
  }
  EndC08Write();
  image->m_bModified = FALSE;
}
