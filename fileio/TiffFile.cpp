// CImageFile: the TIFF writer and the own strip reader.
//
// The writer produces one fixed little-endian layout (detail/TiffFormat.h):
// a header area with a fixed list of entries, then uncompressed or PackBits
// strips of at most 30720 bytes (a row is never split), then the layer extras
// under the private tag 40001:
//   thumbnail rows and their 20-byte tail (the tag's count covers these two),
//   settings block in trailer order (448 bytes), run list 1, run list 2.
// The header area is written last, once the strip tables are known; the
// whole file goes to a temporary beside the target and is renamed into place.
//
// The reader takes TIFF files of the kind the program writes and simple files
// of other software: one image, uncompressed or PackBits strips, 1, 8 or 24
// bits per pixel, samples together or in three planes. Every strip is read
// at its own offset; anything else is refused, never guessed at.
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"
#include "fileio/detail/TiffFormat.h"
#include "fileio/IccTiffReader.h"
#include "fileio/TiffClientIo.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstring>

using namespace imagefile_detail;
using namespace tiff_detail;

int g_nPlexoTiff = 0;

namespace {

constexpr int kMaxThumbnailSide = 120;
constexpr int kMaxSettingsBlock = 1 << 16;
// Classic TIFF offsets are 32-bit.
constexpr std::int64_t kMaxTiffFile = 0xFFFFFFFFLL;

int ThumbnailRowBytes(int width)
{
  return (width * 3 + 3) / 4 * 4;
}

} // namespace

// The strip reader's view of the object's open file: positioned reads.
class CImageFileTiffSource : public CTiffByteSource
{
public:
  explicit CImageFileTiffSource(CImageFile* file) : m_pFile(file) {}
  UINT ReadAt(std::int64_t offset, void* buffer, UINT count) override
  {
    if (!m_pFile->m_file.IsOpen())
      return 0;
    return m_pFile->ReadAt(offset, buffer, count);
  }
  std::int64_t Size() override { return m_pFile->GetFileSize64(); }

private:
  CImageFile* m_pFile;
};

// --- Writing ----------------------------------------------------------------------

void CImageFile::BeginTiffStream(const char* path, bool zus)
{
  // Only uncompressed and PackBits strips are written; refuse before a file
  // exists.
  if (m_nCompression != 1 && m_nCompression != 32773)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  CloseTiffHandle();
  m_pTiffState.reset();
  TIFFSTATE& st = Tiff();
  TIFFWRITEPLAN& plan = st.plan;
  plan.width = m_nWidth;
  plan.height = m_nHeight;
  plan.bits = m_nBits;
  plan.dpi = m_nDpi;
  plan.compression = m_nCompression;
  plan.palette = m_nBits == 8 ? m_pSavePalette : nullptr;
  plan.zus = zus;
  plan.inkKind = m_nInkKind;
  plan.inkMode = m_nInkMode;
  plan.extras = HasThumbnailToWrite();
  PlanTiffStrips(plan);
  st.zus = zus;
  if (TiffHeaderAreaSize(plan) + plan.rowBytes * plan.height > kMaxTiffFile && plan.compression == 1)
    throw IDS_NOT_SUPPORT_FORMAT; // more than a classic TIFF can address
  // Room for a PackBits row or, for 24-bit rows, the red-green-blue copy.
  st.encode.assign(PackBitsMaxSize(static_cast<std::size_t>(plan.rowBytes)) + static_cast<std::size_t>(plan.rowBytes),
                   0);

  CreateForWrite(path);
  st.nextOffset = TiffHeaderAreaSize(plan);
  Seek(st.nextOffset, CFile::begin);
  m_nRowsLeft = m_nHeight;
  m_nMode = 1;
}

void CImageFile::WriteTiffStreamRow(const BYTE* row)
{
  if (!m_pTiffState || m_nMode != 1)
    throw IDS_FILE_BAD_DATA;
  TIFFSTATE& st = *m_pTiffState;
  TIFFWRITEPLAN& plan = st.plan;
  if (st.stripsDone >= plan.strips)
    return; // every row is written; more rows have no place in the file
  const std::size_t rowBytes = static_cast<std::size_t>(plan.rowBytes);
  // The file holds red, green, blue; the caller's row stays as it is.
  auto swapInto = [&](BYTE* dst) {
    const BYTE* s = row;
    for (std::size_t n = rowBytes / 3; n > 0; --n, s += 3, dst += 3)
    {
      BYTE blue = s[0], green = s[1], red = s[2];
      dst[0] = red;
      dst[1] = green;
      dst[2] = blue;
    }
  };
  std::size_t n = rowBytes;
  if (plan.compression == 32773)
  {
    const BYTE* src = row;
    if (plan.bits == 24)
    {
      BYTE* scratch = st.encode.data() + PackBitsMaxSize(rowBytes);
      swapInto(scratch);
      src = scratch;
    }
    n = PackBitsEncodeRow(src, rowBytes, st.encode.data());
    if (st.nextOffset + st.stripBytes + n > kMaxTiffFile)
      throw IDS_NOT_SUPPORT_FORMAT;
    WriteChecked(st.encode.data(), static_cast<UINT>(n));
  }
  else
  {
    if (st.nextOffset + st.stripBytes + n > kMaxTiffFile)
      throw IDS_NOT_SUPPORT_FORMAT;
    BYTE* dst = plan.bits == 24 ? WriteSpace(static_cast<UINT>(n)) : nullptr;
    if (dst)
      swapInto(dst); // straight into the I/O buffer
    else if (plan.bits == 24)
    {
      BYTE* scratch = st.encode.data() + PackBitsMaxSize(rowBytes);
      swapInto(scratch);
      WriteChecked(scratch, static_cast<UINT>(n));
    }
    else
      WriteChecked(row, static_cast<UINT>(n));
  }
  st.stripBytes += static_cast<std::uint32_t>(n);
  ++st.stripRows;
  std::int64_t rowsDone = static_cast<std::int64_t>(st.stripsDone) * plan.rowsPerStrip + st.stripRows;
  if (st.stripRows == plan.rowsPerStrip || rowsDone == plan.height)
  {
    plan.stripOffsets[st.stripsDone] = static_cast<std::uint32_t>(st.nextOffset);
    plan.stripCounts[st.stripsDone] = st.stripBytes;
    st.nextOffset += st.stripBytes;
    ++st.stripsDone;
    st.stripRows = 0;
    st.stripBytes = 0;
  }
}

void CImageFile::EndTiffStream()
{
  if (!m_pTiffState || m_nMode != 1)
    throw IDS_FILE_BAD_DATA;
  TIFFSTATE& st = *m_pTiffState;
  TIFFWRITEPLAN& plan = st.plan;
  // Rows the caller never wrote are blank, so the strip tables stay true.
  if (st.stripsDone < plan.strips)
  {
    std::vector<BYTE> blank(static_cast<std::size_t>(plan.rowBytes), plan.bits == 1 ? 0x00 : 0xFF);
    while (st.stripsDone < plan.strips)
      WriteTiffStreamRow(blank.data());
  }
  FlushBuffer();
  Seek(st.nextOffset, CFile::begin);
  std::int64_t pos = st.nextOffset;

  if (plan.extras)
  {
    // Thumbnail rows and tail, settings block in trailer order, run lists.
    plan.extrasOffset = static_cast<std::uint32_t>(pos);
    plan.extrasCount = static_cast<std::uint32_t>(m_nThumbnailBytes);
    WriteChecked(m_pThumbnail.get(), static_cast<UINT>(m_nThumbnailBytes));
    pos += m_nThumbnailBytes;
    const int kind = st.zus ? IMAGEFILE_ZUS : IMAGEFILE_TIFF;
    WriteSettingsBlock(kind);
    pos += LAYERSETTINGS_SIZE;
    for (int i = 0; i < 2; ++i)
    {
      int n = m_pMaskRuns[i] ? std::max(0, m_LayerSettings.nMaskRuns[i]) : 0;
      for (int k = 0; k < n; ++k)
      {
        BYTE run[12];
        PutLE32(run, static_cast<std::uint32_t>(m_pMaskRuns[i][k].y));
        PutLE32(run + 4, static_cast<std::uint32_t>(m_pMaskRuns[i][k].x1));
        PutLE32(run + 8, static_cast<std::uint32_t>(m_pMaskRuns[i][k].x2));
        WriteChecked(run, 12);
      }
      pos += 12 * static_cast<std::int64_t>(n);
    }
  }
  if (st.zus)
  {
    plan.channelListOffset = static_cast<std::uint32_t>(pos);
    WriteChecked(m_InkChannels, ZUS_CHANNEL_LIST_SIZE);
    pos += ZUS_CHANNEL_LIST_SIZE;
    plan.inkTableOffset = static_cast<std::uint32_t>(pos);
    WriteChecked(m_InkTable, ZUS_INK_TABLE_SIZE);
    pos += ZUS_INK_TABLE_SIZE;
  }
  if (pos > kMaxTiffFile)
    throw IDS_NOT_SUPPORT_FORMAT;

  std::vector<BYTE> area = BuildTiffHeaderArea(plan);
  Seek(0, CFile::begin);
  WriteChecked(area.data(), static_cast<UINT>(area.size()));
  CommitFile();
  m_pTiffState.reset();
  m_nMode = 0;
}

void CImageFile::BeginTiffWrite(const char* path)
{
  BeginTiffStream(path, false);
}

void CImageFile::WriteTiffRow(const BYTE* row)
{
  WriteTiffStreamRow(row);
  if (m_nRowsLeft > 0)
    --m_nRowsLeft;
}

void CImageFile::EndTiffWrite()
{
  EndTiffStream();
}

void CImageFile::SaveTiff(const char* path, CTiledImage* image, int compression)
{
  PrepareImageSave(image);
  m_nCompression = compression;
  m_nPlanes = 1;
  BeginTiffWrite(path);
  std::string caption = MakeSaveCaption(path);
  CTimedProgressCtrl progress(m_nHeight, caption.c_str());
  BYTE* row = RowBuffer(static_cast<std::size_t>(image->GetRowBytes()) + 8);
  for (int y = 0; y < m_nHeight; ++y)
  {
    if (m_nBits == 1)
      image->ReadRowBits(row, y);
    else
      image->ReadRow(row, y);
    WriteTiffRow(row);
    StepOrBreak(progress, y + 1);
  }
  EndTiffWrite();
  image->m_bModified = FALSE;
}

// --- Reading ----------------------------------------------------------------------

void CImageFile::ReadTaggedExtras(int kind, int minSide)
{
  const TIFFINFO& info = Tiff().info;
  const std::int64_t size = GetFileSize64();
  const std::int64_t offset = info.extrasOffset, count = info.extrasCount;
  // The tag is private: other software may use the number for something
  // else. Only a tail that is there and says so makes the file carry extras.
  if (count < THUMBNAIL_TAIL_SIZE || offset + count > size)
    return;
  BYTE tail[THUMBNAIL_TAIL_SIZE];
  if (ReadAt(offset + count - THUMBNAIL_TAIL_SIZE, tail, THUMBNAIL_TAIL_SIZE) != THUMBNAIL_TAIL_SIZE)
    throw IDS_FILE_BAD_DATA;
  int width = GetLE32s(tail + 4), height = GetLE32s(tail + 8);
  if (GetLE32(tail) != THUMBNAIL_MAGIC || width < minSide || width > kMaxThumbnailSide || height < minSide ||
      height > kMaxThumbnailSide)
    return; // no extras
  // A tail that says extras are there must be right about where they are.
  std::int64_t rowBytes = static_cast<std::int64_t>(height) * ThumbnailRowBytes(width);
  int blockBytes = GetLE32s(tail + 16);
  if (count != rowBytes + THUMBNAIL_TAIL_SIZE || blockBytes < static_cast<int>(LAYERSETTINGS_SHORT_SIZE) ||
      blockBytes > kMaxSettingsBlock || offset + count + blockBytes > size)
    throw IDS_FILE_BAD_DATA;
  Seek(offset + count, CFile::begin);
  ReadSettingsBlock(kind, blockBytes);

  std::int64_t runsStart = offset + count + blockBytes;
  std::int64_t counts[2];
  for (int i = 0; i < 2; ++i)
  {
    counts[i] = std::max(0, m_LayerSettings.nMaskRuns[i]);
    m_LayerSettings.nMaskRuns[i] = static_cast<int>(counts[i]);
  }
  // Counts come from the file: the runs must be in it before anything is
  // allocated for them.
  if (runsStart + 12 * (counts[0] + counts[1]) > size)
    throw IDS_FILE_BAD_DATA;
  Seek(runsStart, CFile::begin);
  for (int i = 0; i < 2; ++i)
  {
    m_pMaskRuns[i].reset();
    if (counts[i] == 0)
      continue;
    std::vector<BYTE> bytes(static_cast<std::size_t>(counts[i]) * 12);
    ReadChecked(bytes.data(), static_cast<UINT>(bytes.size()));
    auto runs = std::make_unique<SCANRUN[]>(static_cast<std::size_t>(counts[i]));
    for (std::int64_t k = 0; k < counts[i]; ++k)
      runs[k] = {GetLE32s(&bytes[12 * k]), GetLE32s(&bytes[12 * k + 4]), GetLE32s(&bytes[12 * k + 8])};
    m_pMaskRuns[i] = std::move(runs);
  }

  // For a dialog to draw: width and height, then the rows.
  m_pThumbnail = std::make_unique<BYTE[]>(static_cast<std::size_t>(rowBytes) + 8);
  PutLE32(m_pThumbnail.get(), static_cast<std::uint32_t>(width));
  PutLE32(m_pThumbnail.get() + 4, static_cast<std::uint32_t>(height));
  UINT got = ReadAt(offset, m_pThumbnail.get() + 8, static_cast<UINT>(rowBytes));
  m_nThumbnailBytes = got == rowBytes ? static_cast<int>(rowBytes) + 8 : 0;
}

tiff_detail::TIFFSTATE::~TIFFSTATE()
{
  if (pTiff)
    TIFFClose(pTiff);
}

void CImageFile::ReadTiffHeaderInfo(const char* path, bool zus)
{
  ClearLayerExtras();
  m_pPalette.reset();
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  m_bInvert = FALSE;
  OpenForRead(path);
  m_pTiffState.reset();
  TIFFSTATE& st = Tiff();
  CImageFileTiffSource source(this);
  ReadTiffHeader(source, zus, st.info);
  const TIFFINFO& info = st.info;
  m_nWidth = info.width;
  m_nHeight = info.height;
  m_nBits = info.bits;
  m_nCompression = info.compression;
  // White-is-zero inverts every depth but 1 bit (where it is the program's
  // own convention); black-is-zero inverts 1-bit rows only.
  m_bInvert = (info.photometric == 0 && info.bits != 1) || (info.photometric == 1 && info.bits == 1);
  m_nDataOffset = info.stripOffsets.empty() ? 0 : static_cast<std::int64_t>(info.stripOffsets[0]);
  m_nDpi = ClampDpi(info.dpi);
  // Separate planes matter only when there is more than one sample.
  m_nPlanes = info.planar == 2 && info.samples > 1 ? 3 : 1;
  if (info.hasPalette)
  {
    m_pPalette = std::make_unique<RGBQUAD[]>(256);
    std::memset(m_pPalette.get(), 0, 256 * sizeof(RGBQUAD));
    std::copy(info.palette, info.palette + info.paletteEntries, m_pPalette.get());
  }
  if (info.hasExtras)
    ReadTaggedExtras(zus ? IMAGEFILE_ZUS : IMAGEFILE_TIFF, zus ? 1 : 10);
}

void CImageFile::ReadTiffInfo(const char* path)
{
  ReadTiffHeaderInfo(path, false);
}

void CImageFile::StartTiffRows(const TIFFROWLAYOUT& layout)
{
  TIFFSTATE& st = Tiff();
  const TIFFINFO& info = st.info;
  if (info.tiled)
    throw IDS_NOT_SUPPORT_FORMAT;
  // One plane, or the three of a file whose samples are stored apart.
  if (layout.planes != 1 && layout.planes != 3)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  const std::int64_t planes = layout.planes;
  st.rowBytes = layout.rowBytes;
  if (!st.source)
    st.source = std::make_unique<CImageFileTiffSource>(this);
  // Planar rows are read plane by plane into three decoders, one per plane,
  // so that a whole row is at hand without holding the planes in memory.
  for (std::int64_t p = 0; p < planes; ++p)
  {
    st.decoders[p].Start(st.source.get(), info, st.rowBytes, planes * m_nHeight);
    st.decoders[p].SkipRows(p * m_nHeight);
  }
  st.planeRows = 0;
  st.raw.assign(static_cast<std::size_t>(st.rowBytes * planes) + 16, 0);
  m_nRowsLeft = m_nHeight;
  m_nMode = 2;
}

void CImageFile::OpenTiffForRead(const char* path, BOOL rowsOnly)
{
  ReadTiffHeaderInfo(path, false);
  // What the row reader cannot decode is refused now, before a caller writes
  // anything of its own. Planes and row sizes come from the samples and
  // their bits together, never from their sum alone.
  const TIFFINFO& info = Tiff().info;
  const TIFFROWLAYOUT layout = TiffRowLayout(info);
  // 1-bit films coded as fax (CCITT Group 3 or 4, as scanners and other
  // programs write them, and as the print job imports them) are decoded
  // row by row by libtiff.
  if (layout.samples == 1 && layout.bitsPerSample == 1 && layout.planes == 1 && !info.tiled &&
      (m_nCompression == 2 || m_nCompression == 3 || m_nCompression == 4))
  {
    TIFFSTATE& st = Tiff();
    st.pTiff = TiffOpenReadOnly(path, "r");
    if (!st.pTiff || TIFFScanlineSize(st.pTiff) != layout.rowBytes)
      throw IDS_FILE_BAD_DATA;
    st.rowBytes = layout.rowBytes;
    st.rowsRead = 0;
    m_nRowsLeft = m_nHeight;
    m_nMode = 2;
    return;
  }
  if (!OwnReaderDecodes(layout))
    throw IDS_NOT_SUPPORT_COMPRESSION;
  // The row reader takes the highest bit of a byte first; reversed bytes
  // would come out as a mirrored picture.
  if (info.fillOrder == 2)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  if (m_nCompression != 1 && m_nCompression != 32773)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  if (m_nBits == 24 && info.photometric != -1 && info.photometric != 2)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  (void)rowsOnly;
  StartTiffRows(layout);
  // Interleaved colour rows are handed out as blue, green, red.
  Tiff().decoders[0].SetSwapRedAndBlue(layout.planes == 1 && m_nBits == 24);
}

void CImageFile::ReadTiffRow(BYTE* row)
{
  if (!m_pTiffState || m_nMode != 2)
    throw IDS_FILE_BAD_DATA;
  TIFFSTATE& st = *m_pTiffState;
  const std::size_t w = static_cast<std::size_t>(m_nWidth);
  if (st.pTiff)
  {
    if (st.rowsRead >= m_nHeight || TIFFReadScanline(st.pTiff, row, static_cast<std::uint32_t>(st.rowsRead), 0) < 0)
      throw IDS_FILE_BAD_DATA;
    ++st.rowsRead;
    if (m_bInvert)
      for (std::int64_t i = 0; i < st.rowBytes; ++i)
        row[i] = static_cast<BYTE>(~row[i]);
  }
  else if (m_nPlanes == 3)
  {
    BYTE* planes = st.raw.data();
    for (int p = 0; p < 3; ++p)
      st.decoders[p].ReadRow(planes + p * w);
    for (std::size_t i = 0; i < w; ++i)
    {
      row[3 * i] = planes[2 * w + i];     // blue
      row[3 * i + 1] = planes[w + i];     // green
      row[3 * i + 2] = planes[i];         // red
    }
  }
  else
  {
    // 24-bit rows come from the decoder as blue, green, red.
    st.decoders[0].ReadRow(row);
    if (m_nBits == 1 && m_bInvert)
      for (std::int64_t i = 0; i < st.rowBytes; ++i)
        row[i] = static_cast<BYTE>(~row[i]);
  }
  if (m_nRowsLeft > 0)
    --m_nRowsLeft;
}

void CImageFile::ReadTiffPlaneRow(BYTE* destination)
{
  if (!m_pTiffState || m_nMode != 2 || m_nPlanes != 3)
    throw IDS_FILE_BAD_DATA;
  TIFFSTATE& st = *m_pTiffState;
  // The planar stream in file order: plane 0's rows, then plane 1's, then
  // plane 2's.
  BYTE* plane = st.raw.data();
  st.decoders[0].ReadRow(plane);
  ++st.planeRows;
  for (int i = 0; i < m_nWidth; ++i)
    destination[3 * static_cast<std::size_t>(i)] = plane[i];
}

void CImageFile::ReadTiffRaster(const char* path, std::unique_ptr<BYTE[]>* bits, std::unique_ptr<RGBQUAD[]>* palette,
                                int* width, int* height, int* bitsPerPixel, int* dpi)
{
  OpenTiffForRead(path, TRUE);
  const std::int64_t rowBytes = RowBytesOf(m_nWidth, m_nBits);
  std::unique_ptr<BYTE[]> buffer(new BYTE[static_cast<std::size_t>(rowBytes * m_nHeight)]);
  for (int y = 0; y < m_nHeight; ++y)
    ReadTiffRow(buffer.get() + static_cast<std::size_t>(y) * rowBytes);
  std::unique_ptr<RGBQUAD[]> pal;
  if (m_nBits == 8)
  {
    pal = std::make_unique<RGBQUAD[]>(256);
    for (int i = 0; i < 256; ++i)
    {
      BYTE v = static_cast<BYTE>(m_bInvert ? 255 - i : i);
      pal[i] = m_pPalette ? m_pPalette[i] : RGBQUAD{v, v, v, 0};
    }
  }
  else if (m_nBits == 1)
  {
    // Rows are delivered with 1 for black.
    pal = std::make_unique<RGBQUAD[]>(2);
    pal[0] = {255, 255, 255, 0};
    pal[1] = {0, 0, 0, 0};
  }
  FinishRead();
  *bits = std::move(buffer);
  *palette = std::move(pal);
  *width = m_nWidth;
  *height = m_nHeight;
  *bitsPerPixel = m_nBits;
  *dpi = m_nDpi;
}

void CImageFile::LoadTiff(const char* path, CTiledImage* image)
{
  LOADCODEC codec;
  codec.readHeader = [this](const char* p) {
    OpenTiffForRead(p, FALSE);
    // An 8-bit white-is-zero file without a palette shows through a
    // reversed ramp.
    if (m_nBits == 8 && !m_pPalette && m_bInvert)
    {
      m_pPalette = std::make_unique<RGBQUAD[]>(256);
      for (int i = 0; i < 256; ++i)
        m_pPalette[i] = {BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
    }
    return m_nBits;
  };
  codec.decodeRow = [this](BYTE* row) { ReadTiffRow(row); };
  codec.finish = [this] { FinishRead(); };
  LoadImage(path, image, codec);
}

// --- The colour-managed whole-image load -----------------------------------------

void CImageFile::ReadTiffExtrasOnly(const char* path)
{
  ClearLayerExtras();
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  OpenForRead(path);
  m_pTiffState.reset();
  TIFFSTATE& st = Tiff();
  CImageFileTiffSource source(this);
  bool understood = true;
  try
  {
    ReadTiffHeader(source, false, st.info);
  }
  catch (int)
  {
    understood = false; // not a layout of the own reader: no extras to take
  }
  if (understood && st.info.hasExtras)
    ReadTaggedExtras(IMAGEFILE_TIFF, 10);
  Close();
  m_pTiffState.reset();
}

bool CImageFile::IsOwnIndexedTiff(const char* path)
{
  bool own = false;
  try
  {
    ReadTiffHeaderInfo(path, false);
    const TIFFINFO& info = Tiff().info;
    own = (m_nBits == 1 || m_nBits == 8) && !info.tiled && (m_nCompression == 1 || m_nCompression == 32773) &&
          info.fillOrder != 2 && OwnReaderDecodes(TiffRowLayout(info));
  }
  catch (int)
  {
    own = false; // not a file of the own reader's kind
  }
  Close();
  m_pTiffState.reset();
  return own;
}

void CImageFile::LoadTiffColorManaged(const char* path, CTiledImage* image)
{
  // 1- and 8-bit files the own reader decodes stay layers of their depth:
  // converting a saved indexed or 1-bit design to 24 bits on opening would
  // lose its palette indices.
  if (IsOwnIndexedTiff(path))
  {
    LoadTiff(path, image);
    return;
  }
  TakeLoadOptions();
  int fullWidth = 0, fullHeight = 0;
  int step = 1;
  {
    CIccTiffReader reader;
    reader.m_bShowProgress = m_bShowProgress;
    reader.m_bJobImageLoad = m_LoadOptions.bJobImageLoad;
    reader.m_bThumbnailLoad = m_LoadOptions.bPreviewLoad;
    reader.LoadImage(path, image, &fullWidth, &fullHeight);
    step = reader.m_nStep;
    m_dImportWidth = reader.m_dImportWidth;
    m_dImportHeight = reader.m_dImportHeight;
  }
  m_nWidth = fullWidth;
  m_nHeight = fullHeight;
  if (IsReducedLoad())
    ReportReducedLoad(step);
  // The reader settled the resolution (72 outside 10..10000) and the depth.
  const int dpi = image->m_nDpi;
  // The file's own layer extras, which the program writes into its TIFFs.
  ReadTiffExtrasOnly(path);
  m_nWidth = fullWidth;
  m_nHeight = fullHeight;
  m_nBits = 24;
  m_nDpi = dpi;
  FinishImageLoad(image, true);
}
