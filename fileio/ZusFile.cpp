// CImageFile: the ink-channel TIFF (.zus).
//
// A TIFF of the own writer (TiffFile.cpp) whose pixels stand for inks. After
// the standard entries (and 40001 when extras are written) come, in this
// order and so not sorted by tag:
//   40016 LONG  1   ink kind          40017 LONG  1   ink mode
//   40013 SHORT 21  offset of the 21-byte channel list
//   40014 SHORT 21  offset of the 6400-byte ink table
// After the strips: the extras (when written), the channel list, the ink
// table. Channel list: count (at most 20), then one ink id per channel. Ink
// table: 256 entries of 25 bytes: blue, green, red of the mix, 0, ink count,
// 20 amounts in percent in channel order.
// Pixel forms: direct (kind 3, mode 1) has one percent amount per channel
// and pixel (bits per pixel = 8 x channels); everything else is indexed, the
// palette index selecting an ink table entry.
// Readers also keep three tags of other software: 40015 colour records (256 x
// 584 bytes + 8 for kind 1, 256 x 592 + 8 for kind 2; read only after 40016),
// 40018 a preview (a 32-bit header size n, n header bytes {n, width, height,
// bits, pixel bytes, ...}, then the pixel rows), 40019 257 bytes.
#include "fileio/ImageFile.h"
#include "fileio/InkMix.h"
#include "fileio/TiffClientIo.h"
#include "fileio/detail/ImageFileDetail.h"
#include "fileio/detail/TiffFormat.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstring>

using namespace imagefile_detail;
using namespace tiff_detail;

namespace {

constexpr int kColorRecord = 592;
constexpr int kNarrowColorRecord = 584;
constexpr int kIndexFlags = 257;
// Previews are small pictures for the job view; anything larger is damage.
constexpr int kMaxPreviewHeader = 4096;
constexpr int kMaxPreviewSide = 4096;

// Percent to 0..255: v x 2.55 truncated, computed exactly (100 gives 255).
BYTE PercentToByte(BYTE v)
{
  int x = v * 255 / 100;
  return static_cast<BYTE>(x > 255 ? 255 : x);
}

} // namespace

int CImageFile::GetZusChannels() const
{
  return std::min<int>(m_InkChannels[0], ZUS_MAX_CHANNELS);
}

// --- Writing ----------------------------------------------------------------------

void CImageFile::BeginZusWrite(const char* path)
{
  if (m_nBits != 1 && m_nBits != 8 && m_nBits != 24)
    throw IDS_FILE_BAD_DATA;
  // A 1-bit PackBits file carries the extras only when the option asks.
  bool extrasAllowed = !(m_nBits == 1 && m_nCompression == 32773) ||
                       GetProfileInt("Option", "PlexoTiffPreview", 0) != 0;
  std::unique_ptr<BYTE[]> keptThumbnail;
  int keptBytes = 0;
  if (!extrasAllowed && HasThumbnailToWrite())
  {
    keptThumbnail = std::move(m_pThumbnail);
    keptBytes = m_nThumbnailBytes;
    m_nThumbnailBytes = 0;
  }
  try
  {
    BeginTiffStream(path, true);
  }
  catch (...)
  {
    if (keptThumbnail)
    {
      m_pThumbnail = std::move(keptThumbnail);
      m_nThumbnailBytes = keptBytes;
    }
    throw;
  }
  if (keptThumbnail)
  {
    m_pThumbnail = std::move(keptThumbnail);
    m_nThumbnailBytes = keptBytes;
  }
}

void CImageFile::WriteZusRow(const BYTE* row)
{
  int k = m_nWidth % 8;
  if (m_nBits == 1 && m_nCompression == 32773 && k != 0)
  {
    // The pad bits of the last byte are cleared so that they cannot break
    // runs; the caller's row stays as it is.
    std::size_t bytes = static_cast<std::size_t>(RowBytesOf(m_nWidth, 1));
    BYTE* copy = RowBuffer(bytes + 8);
    if (copy != row)
      std::memcpy(copy, row, bytes);
    copy[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - k));
    WriteTiffStreamRow(copy);
    return;
  }
  WriteTiffStreamRow(row);
}

void CImageFile::EndZusWrite()
{
  EndTiffStream();
}

void CImageFile::SaveZus(const char* path, CTiledImage* image, int compression)
{
  PrepareImageSave(image);
  m_nCompression = compression;
  m_nPlanes = 1;
  BeginZusWrite(path);
  std::string caption = MakeSaveCaption(path);
  CTimedProgressCtrl progress(m_nHeight, caption.c_str());
  // A separate buffer: WriteZusRow may use the row buffer for its copy.
  std::vector<BYTE> row(static_cast<std::size_t>(image->GetRowBytes()) + 8);
  for (int y = 0; y < m_nHeight; ++y)
  {
    if (m_nBits == 1)
      image->ReadRowBits(row.data(), y);
    else
      image->ReadRow(row.data(), y);
    WriteZusRow(row.data());
    --m_nRowsLeft;
    StepOrBreak(progress, y + 1);
  }
  EndZusWrite();
  image->m_bModified = FALSE;
}

// --- Reading ----------------------------------------------------------------------

void CImageFile::ReadZusInfo(const char* path)
{
  std::memset(m_InkChannels, 0, sizeof m_InkChannels);
  std::memset(m_InkTable, 0, sizeof m_InkTable);
  m_nInkKind = -1;
  m_nInkMode = 0;
  m_ZusColorRecords.clear();
  m_ZusPreview.clear();
  m_nZusPreviewWidth = m_nZusPreviewHeight = m_nZusPreviewBits = 0;
  m_ZusIndexFlags.clear();

  ReadTiffHeaderInfo(path, true);
  const std::int64_t size = GetFileSize64();
  // Reads count bytes at offset, all inside the file, or throws.
  auto readAt = [&](std::uint32_t offset, void* buffer, std::size_t count) {
    if (offset > size || static_cast<std::int64_t>(count) > size - offset ||
        ReadAt(offset, buffer, static_cast<UINT>(count)) != count)
      throw IDS_FILE_BAD_DATA;
  };

  // Entries apply in file order: a colour-record block counts only after the
  // kind that says how wide its records are.
  for (const TIFFIFDENTRY& e : Tiff().info.entries)
  {
    switch (e.tag)
    {
    case 40013:
      readAt(e.value, m_InkChannels, ZUS_CHANNEL_LIST_SIZE);
      if (m_InkChannels[0] > ZUS_MAX_CHANNELS)
        throw IDS_FILE_BAD_DATA;
      break;
    case 40014: readAt(e.value, m_InkTable, ZUS_INK_TABLE_SIZE); break;
    case 40016: m_nInkKind = static_cast<int>(e.value); break;
    case 40017: m_nInkMode = static_cast<int>(e.value); break;
    case 40015:
    {
      if (m_nInkKind != 1 && m_nInkKind != 2)
        break;
      const int record = m_nInkKind == 1 ? kNarrowColorRecord : kColorRecord;
      std::vector<BYTE> bytes(256 * static_cast<std::size_t>(record) + 8);
      readAt(e.value, bytes.data(), bytes.size());
      // In memory every record has the wide form; narrow ones end in zeros.
      m_ZusColorRecords.assign(256 * static_cast<std::size_t>(kColorRecord) + 8, 0);
      for (int i = 0; i < 256; ++i)
        std::memcpy(&m_ZusColorRecords[static_cast<std::size_t>(i) * kColorRecord],
                    &bytes[static_cast<std::size_t>(i) * record], record);
      std::memcpy(&m_ZusColorRecords[256 * static_cast<std::size_t>(kColorRecord)], &bytes[256 * static_cast<std::size_t>(record)], 8);
      break;
    }
    case 40018:
    {
      BYTE word[4];
      readAt(e.value, word, 4);
      std::int64_t n = GetLE32s(word);
      if (n < 20 || n > kMaxPreviewHeader)
        throw IDS_FILE_BAD_DATA;
      std::vector<BYTE> header(static_cast<std::size_t>(n));
      readAt(e.value + 4, header.data(), header.size());
      int w = GetLE32s(&header[4]), h = GetLE32s(&header[8]), bits = GetLE32s(&header[12]);
      std::int64_t pixelBytes = GetLE32s(&header[16]);
      if (w < 1 || h < 1 || w > kMaxPreviewSide || h > kMaxPreviewSide || (bits != 8 && bits != 24) ||
          pixelBytes != static_cast<std::int64_t>(w) * h * (bits / 8))
        throw IDS_FILE_BAD_DATA;
      m_ZusPreview.resize(static_cast<std::size_t>(pixelBytes));
      readAt(static_cast<std::uint32_t>(e.value + 4 + n), m_ZusPreview.data(), m_ZusPreview.size());
      m_nZusPreviewWidth = w;
      m_nZusPreviewHeight = h;
      m_nZusPreviewBits = bits;
      break;
    }
    case 40019:
      m_ZusIndexFlags.resize(kIndexFlags);
      readAt(e.value, m_ZusIndexFlags.data(), kIndexFlags);
      break;
    default: break;
    }
  }
}

void CImageFile::OpenZusForRead(const char* path, BOOL rowsOnly)
{
  ReadZusInfo(path);
  (void)rowsOnly;
  // What the rows cannot be turned into is refused now, before any caller
  // creates a file of its own. Row sizes come from the samples and their
  // bits together.
  TIFFSTATE& st = Tiff();
  const TIFFROWLAYOUT layout = TiffRowLayout(st.info);
  if (layout.planes > 1)
    throw IDS_NOT_SUPPORT_FORMAT;
  if (IsZusDirect())
  {
    if (GetZusChannels() == 0 || m_nBits != 8 * GetZusChannels())
      throw IDS_FILE_BAD_DATA;
  }
  else if (!OwnReaderDecodes(layout))
    throw IDS_NOT_SUPPORT_COMPRESSION;

  if (m_nCompression == 1 || m_nCompression == 32773)
  {
    StartTiffRows(layout);
    return;
  }
  // Other compressions: libtiff decodes strip by strip over this object.
  if (!TIFFIsCODECConfigured(static_cast<uint16_t>(m_nCompression)))
    throw IDS_NOT_SUPPORT_COMPRESSION;
  st.pTiff = TiffOpenImageFile(this, "rb");
  if (!st.pTiff)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  uint32_t rowsPerStrip = 0;
  if (TIFFIsTiled(st.pTiff) || !TIFFGetFieldDefaulted(st.pTiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) ||
      rowsPerStrip == 0)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  st.rowsPerStrip = std::min<std::int64_t>(rowsPerStrip, m_nHeight);
  // Rows as the image has them; libtiff must see the same row.
  st.rowBytes = layout.rowBytes;
  if (static_cast<std::int64_t>(TIFFScanlineSize64(st.pTiff)) != st.rowBytes)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  // Every strip the rows need lies in the file and decodes to no more than
  // its stored bytes can stand for: the strip buffer is sized by the file,
  // never by what a header claims.
  const std::int64_t strips = (m_nHeight + st.rowsPerStrip - 1) / st.rowsPerStrip;
  if (static_cast<std::int64_t>(TIFFNumberOfStrips(st.pTiff)) < strips)
    throw IDS_FILE_BAD_DATA;
  for (std::int64_t k = 0; k < strips; ++k)
  {
    const std::uint64_t rows = static_cast<std::uint64_t>(std::min(st.rowsPerStrip, m_nHeight - k * st.rowsPerStrip));
    if (!TiffStrileCanHold(st.pTiff, static_cast<uint32_t>(k), rows * static_cast<std::uint64_t>(st.rowBytes)))
      throw IDS_FILE_BAD_DATA;
  }
  st.stripBuffer.resize(static_cast<std::size_t>(st.rowsPerStrip * st.rowBytes));
  st.stripIndex = -1;
  st.rowsRead = 0;
  st.raw.assign(static_cast<std::size_t>(st.rowBytes) + 16, 0);
  m_nRowsLeft = m_nHeight;
  m_nMode = 2;
}

void CImageFile::ReadZusRow(BYTE* row)
{
  if (!m_pTiffState || m_nMode != 2)
    throw IDS_FILE_BAD_DATA;
  TIFFSTATE& st = *m_pTiffState;
  if (!st.pTiff)
  {
    st.decoders[0].ReadRow(row);
    return;
  }
  if (st.rowsRead >= m_nHeight)
    throw IDS_FILE_BAD_DATA;
  std::int64_t strip = st.rowsRead / st.rowsPerStrip;
  if (strip != st.stripIndex)
  {
    // The strip's rows, all of them: a strip that decodes to less is cut.
    const std::int64_t bytes = std::min(st.rowsPerStrip, m_nHeight - strip * st.rowsPerStrip) * st.rowBytes;
    tmsize_t got = TIFFReadEncodedStrip(st.pTiff, static_cast<uint32_t>(strip), st.stripBuffer.data(),
                                        static_cast<tmsize_t>(bytes));
    if (got < 0)
      throw IDS_NOT_SUPPORT_COMPRESSION;
    if (got != bytes)
      throw IDS_FILE_BAD_DATA;
    st.stripIndex = strip;
  }
  std::memcpy(row, st.stripBuffer.data() + (st.rowsRead % st.rowsPerStrip) * st.rowBytes, static_cast<std::size_t>(st.rowBytes));
  ++st.rowsRead;
}

void CImageFile::ReadZusInkRow(BYTE* row)
{
  TIFFSTATE& st = Tiff();
  const int channels = GetZusChannels();
  const std::size_t w = static_cast<std::size_t>(m_nWidth);
  if (IsZusDirect())
  {
    ReadZusRow(row);
    for (std::size_t i = 0; i < w * channels; ++i)
      row[i] = PercentToByte(row[i]);
    return;
  }
  if (m_nBits != 1 && m_nBits != 8)
    throw IDS_NOT_SUPPORT_COMPRESSION; // colour pixels have no ink amounts
  BYTE* raw = st.raw.data();
  ReadZusRow(raw);
  // Each pixel becomes the amounts of its ink table entry.
  for (std::size_t i = 0; i < w; ++i)
  {
    int index = m_nBits == 8 ? raw[i] : (raw[i >> 3] >> (7 - (i & 7))) & 1;
    const BYTE* entry = m_InkTable + index * ZUS_INK_ENTRY_SIZE;
    for (int c = 0; c < channels; ++c)
      row[i * channels + c] = PercentToByte(entry[5 + c]);
  }
}

void CImageFile::ReadZusRgbRow(BYTE* row)
{
  TIFFSTATE& st = Tiff();
  const std::size_t w = static_cast<std::size_t>(m_nWidth);
  if (!IsZusDirect())
  {
    ReadZusRow(row);
    if (m_nBits == 24)
      for (std::size_t i = 0; i < w; ++i)
        std::swap(row[3 * i], row[3 * i + 2]);
    return;
  }
  // The output row is separate from the stored one: 3 bytes out per pixel,
  // channel-count bytes in.
  const int channels = GetZusChannels();
  BYTE* raw = st.raw.data();
  ReadZusRow(raw);
  short values[ZUS_MAX_CHANNELS] = {};
  short ids[ZUS_MAX_CHANNELS] = {};
  for (int c = 0; c < channels; ++c)
    ids[c] = m_InkChannels[1 + c];
  const int count = std::max(channels, 4);
  for (std::size_t i = 0; i < w; ++i)
  {
    for (int c = 0; c < channels; ++c)
      values[c] = raw[i * channels + c];
    MixInkColorsForDisplay(row + 3 * i, values, ids, count);
  }
}

void CImageFile::CloseZus()
{
  Close();
  m_pTiffState.reset();
}

void CImageFile::LoadZus(const char* path, CTiledImage* image)
{
  // Rows arrive as the image holds them: packed bits, indices, or blue,
  // green, red (also the mixes of direct files, which make 24-bit images).
  int imageBits = 0;
  LOADCODEC codec;
  codec.readHeader = [this, &imageBits](const char* p) {
    OpenZusForRead(p);
    imageBits = IsZusDirect() ? 24 : m_nBits;
    return imageBits;
  };
  codec.loadWithoutRows = [this](CTiledImage* img) {
    if (!IsReducedLoad() || m_ZusPreview.empty())
      return false;
    // The stored preview stands for the file in the job view and dialogs.
    ReportReducedLoad(1);
    img->AllocateTiles(m_nZusPreviewWidth, m_nZusPreviewHeight, m_nZusPreviewBits, 4, 0, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(m_nZusPreviewWidth) * (m_nZusPreviewBits / 8);
    for (int y = 0; y < m_nZusPreviewHeight; ++y)
      img->WriteRow(m_ZusPreview.data() + y * rowBytes, y);
    m_nBits = m_nZusPreviewBits;
    CloseZus();
    return true;
  };
  codec.decodeRow = [this](BYTE* row) { ReadZusRgbRow(row); };
  codec.finish = [this, &imageBits] {
    m_nBits = imageBits;
    CloseZus();
  };
  LoadImage(path, image, codec);
}
