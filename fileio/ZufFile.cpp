// CImageFile: the tiled layer format (.zuf), the one format a layer stays
// bound to (layout in detail/ZufFormat.h).
//
// Loading reads the header, the directory, the tile table and the small
// blocks; tiles are read later, one by one, when the image model needs them.
//
// Saving never changes a byte that the file's current directory uses until
// the new directory is complete: in place (mode 0), changed tiles and the new
// tile table, blocks and directory go to space the current directory does not
// reference (holes left by earlier saves, or past the end); they are made
// durable, and only then is the 92-byte header switched to the new directory
// and made durable in turn. A new file (mode 1) or a copy (mode 2) is written
// to a temporary beside the target and renamed into place. So the file reads
// as the old image or the new one at every instant, whatever fails (a write,
// Esc, the program itself), and the image marks tiles as stored in the file
// only after the switch.
//
// Every count, offset and length taken from a file is checked against the
// file's size (and the buffer it fills) before it is used.
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"
#include "fileio/detail/ZufFormat.h"

#include "imaging/TileMemory.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace imagefile_detail;
using namespace zuf_detail;

namespace {

constexpr int kMaxInterleave = 1 << 16;
constexpr int kMaxTileSide = 1 << 16;
// The largest tile a file may lay out: sixteen times the image model's own
// tiles (about 256 KB at every depth). A tile is one allocation when it is
// touched, stored or never written, so a larger grid would let a small file
// make the image take gigabytes at the first pixel read.
constexpr int kMaxTileBytes = 4 << 20;
constexpr int kMaxPreviewSide = 4096;
constexpr int kMaxThumbnailSide = 120;
constexpr std::int64_t kMaxZufFile = 0xFFFFFFFFLL; // offsets are 32-bit

int ThumbnailRowBytes(int width)
{
  return (width * 3 + 3) / 4 * 4;
}

// The shortest packed form of a tile of bytes unpacked bytes: each plane
// (every planes-th byte) in pairs of at most 256 copies.
std::int64_t LeastPackedTileBytes(std::int64_t bytes, int planes)
{
  std::int64_t least = 0;
  for (int p = 0; p < planes; ++p)
  {
    const std::int64_t count = (bytes - p + planes - 1) / planes;
    least += 2 * ((count + 255) / 256);
  }
  return least;
}

// Removes a temporary file unless it was put in place.
class CTempFileGuard
{
public:
  ~CTempFileGuard()
  {
    if (!m_strPath.empty())
    {
      m_file.Close();
      std::error_code ec;
      std::filesystem::remove(m_strPath, ec);
    }
  }
  CFile m_file;
  std::string m_strPath;
};

} // namespace

// --- Reading ----------------------------------------------------------------------

std::int64_t CImageFile::ReadZufDirectory(std::vector<BYTE>& directory, int& entries)
{
  const std::int64_t size = GetFileSize64();
  BYTE header[ZUF_HEADER_SIZE];
  if (ReadAt(0, header, ZUF_HEADER_SIZE) != ZUF_HEADER_SIZE || GetLE32(header) != ZUF_MAGIC)
    throw IDS_NOT_SUPPORT_FORMAT;
  entries = GetLE32s(header + 4);
  const std::int64_t offset = GetLE32(header + 8);
  // The directory is read whole into the 512 KB I/O buffer: at most 18724
  // entries, all inside the file.
  if (entries < 0 || entries > ZUF_MAX_DIRENTRIES || offset + std::int64_t(entries) * ZUF_DIRENTRY_SIZE > size)
    throw IDS_FILE_BAD_DATA;
  directory.resize(static_cast<std::size_t>(entries) * ZUF_DIRENTRY_SIZE);
  if (entries > 0 && ReadAt(offset, directory.data(), static_cast<UINT>(directory.size())) != directory.size())
    throw IDS_FILE_BAD_DATA;
  return offset;
}

namespace {

// Reads count bytes at offset of the open file, all inside it, or throws
// IDS_FILE_BAD_DATA.
template <typename ReadFn>
std::vector<BYTE> ReadBlock(ReadFn read, std::int64_t fileSize, std::int64_t offset, std::int64_t count)
{
  if (count < 0 || offset < 0 || offset > fileSize || count > fileSize - offset)
    throw IDS_FILE_BAD_DATA;
  std::vector<BYTE> bytes(static_cast<std::size_t>(count));
  if (count > 0 && read(offset, bytes.data(), static_cast<UINT>(count)) != static_cast<UINT>(count))
    throw IDS_FILE_BAD_DATA;
  return bytes;
}

} // namespace

bool CImageFile::ReadZufExtrasEntry(const ZUFDIRENTRY& e, std::int64_t size)
{
  auto read = [this](std::int64_t offset, void* buffer, UINT count) { return ReadAt(offset, buffer, count); };
  switch (e.tag)
  {
    case ZUF_TAG_PALETTE:
    {
      std::vector<BYTE> bytes = ReadBlock(read, size, e.offset, 1024);
      m_pPalette = std::make_unique<RGBQUAD[]>(256);
      for (int k = 0; k < 256; ++k)
        m_pPalette[k] = {bytes[4 * k], bytes[4 * k + 1], bytes[4 * k + 2], 0};
      break;
    }
    case ZUF_TAG_SETTINGS:
    {
      // The whole block must be in the file; never more than the settings
      // hold is read, whatever the count says.
      if (e.count < 0 || std::int64_t(e.offset) + e.count > size)
        throw IDS_FILE_BAD_DATA;
      std::vector<BYTE> bytes = ReadBlock(read, size, e.offset, std::min<std::int64_t>(e.count, LAYERSETTINGS_SIZE));
      ReadLayerSettingsDirect(bytes.data(), bytes.size(), m_LayerSettings);
      break;
    }
    case ZUF_TAG_RUNS1:
    case ZUF_TAG_RUNS2:
    {
      int k = e.tag - ZUF_TAG_RUNS1;
      if (e.count != m_LayerSettings.nMaskRuns[k] || e.count < 0)
        throw IDS_FILE_BAD_DATA;
      std::vector<BYTE> bytes = ReadBlock(read, size, e.offset, 12 * std::int64_t(e.count));
      m_pMaskRuns[k].reset();
      if (e.count > 0)
      {
        m_pMaskRuns[k] = std::make_unique<SCANRUN[]>(e.count);
        for (int r = 0; r < e.count; ++r)
          m_pMaskRuns[k][r] = {GetLE32s(&bytes[12 * r]), GetLE32s(&bytes[12 * r + 4]), GetLE32s(&bytes[12 * r + 8])};
      }
      break;
    }
  default: return false;
  }
  return true;
}

void CImageFile::ReadZufInfo(const char* path)
{
  ClearLayerExtras();
  m_pPalette.reset();
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  OpenForRead(path);
  const std::int64_t size = GetFileSize64();
  auto read = [this](std::int64_t offset, void* buffer, UINT count) { return ReadAt(offset, buffer, count); };
  std::vector<BYTE> directory;
  int entries = 0;
  ReadZufDirectory(directory, entries);
  for (int i = 0; i < entries; ++i)
  {
    ZUFDIRENTRY e = DecodeDirEntry(&directory[static_cast<std::size_t>(i) * ZUF_DIRENTRY_SIZE]);
    switch (e.tag)
    {
    case ZUF_TAG_IMAGE:
      m_nWidth = e.values[0];
      m_nHeight = e.values[1];
      m_nBits = e.values[2];
      m_nDpi = ClampDpi(e.values[3]);
      break;
    case ZUF_TAG_THUMBNAIL:
    {
      int w = e.values[0], h = e.values[1];
      if (w < 1 || h < 1 || w > kMaxThumbnailSide || h > kMaxThumbnailSide ||
          e.count != h * ThumbnailRowBytes(w) + THUMBNAIL_TAIL_SIZE)
        throw IDS_FILE_BAD_DATA;
      std::int64_t rows = e.count - THUMBNAIL_TAIL_SIZE;
      std::vector<BYTE> bytes = ReadBlock(read, size, e.offset, rows);
      // For a dialog to draw: width and height, then the rows.
      m_pThumbnail = std::make_unique<BYTE[]>(static_cast<std::size_t>(rows) + 8);
      PutLE32(m_pThumbnail.get(), static_cast<std::uint32_t>(w));
      PutLE32(m_pThumbnail.get() + 4, static_cast<std::uint32_t>(h));
      std::memcpy(m_pThumbnail.get() + 8, bytes.data(), bytes.size());
      m_nThumbnailBytes = static_cast<int>(rows) + 8;
      break;
    }
    default: ReadZufExtrasEntry(e, size); break;
    }
  }
  Close();
}

void CImageFile::LoadZuf(const char* path, CTiledImage* image)
{
  image->FreeTiles();
  ClearLayerExtras();
  m_pPalette.reset();
  // Read and write: the layer stays bound and is saved in place.
  OpenHandle(path, CFile::modeReadWrite);
  const std::int64_t size = GetFileSize64();
  auto read = [this](std::int64_t offset, void* buffer, UINT count) { return ReadAt(offset, buffer, count); };
  std::vector<BYTE> directory;
  int entries = 0;
  ReadZufDirectory(directory, entries);

  int interleave = 1; // files without a 40008 entry
  bool haveImage = false;
  for (int i = 0; i < entries; ++i)
  {
    ZUFDIRENTRY e = DecodeDirEntry(&directory[static_cast<std::size_t>(i) * ZUF_DIRENTRY_SIZE]);
    switch (e.tag)
    {
    case ZUF_TAG_IMAGE:
      if (e.values[2] != 1 && e.values[2] != 8 && e.values[2] != 24)
        throw IDS_NOT_SUPPORT_COMPRESSION;
      if (e.values[0] <= 0 || e.values[1] <= 0 || e.values[0] > kMaxSide || e.values[1] > kMaxSide)
        throw IDS_FILE_BAD_DATA;
      m_nWidth = e.values[0];
      m_nHeight = e.values[1];
      m_nBits = e.values[2];
      m_nDpi = e.values[3];
      haveImage = true;
      break;
    case ZUF_TAG_INTERLEAVE:
      if (e.values[0] < 1 || e.values[0] > kMaxInterleave)
        throw IDS_FILE_BAD_DATA;
      interleave = e.values[0];
      break;
    case ZUF_TAG_TILES:
    {
      const int tileWidth = e.values[2], tileHeight = e.values[3];
      if (!haveImage || tileWidth < 1 || tileHeight < 1 || tileWidth > kMaxTileSide || tileHeight > kMaxTileSide)
        throw IDS_FILE_BAD_DATA;
      const std::int64_t perRow = ZufTilesPerRow(m_nWidth, tileWidth);
      const std::int64_t rows = ZufTileRows(m_nHeight, interleave, tileHeight);
      // The table must describe exactly the grid the size gives, and be in
      // the file, before anything is allocated for it.
      if (e.count != perRow * rows || e.values[0] != perRow || e.values[1] != rows)
        throw IDS_FILE_BAD_DATA;
      std::vector<BYTE> table = ReadBlock(read, size, e.offset, std::int64_t(e.count) * ZUF_TILEREC_SIZE);
      image->AllocateTiles(m_nWidth, m_nHeight, m_nBits, interleave, tileWidth, tileHeight);
      // The first tile is the largest: the full tile width (or the image's)
      // and the most rows a tile of the grid holds.
      if (image->GetTileCount() != e.count || image->GetTile(0)->nBytes > kMaxTileBytes)
        throw IDS_FILE_BAD_DATA;
      for (int k = 0; k < e.count; ++k)
      {
        ZUFTILEREC r = DecodeTileRec(&table[static_cast<std::size_t>(k) * ZUF_TILEREC_SIZE]);
        // Unused records leave the tile never written.
        if (r.present == 0 || r.length <= 0 || r.slot < r.length)
          continue;
        IMAGETILE* t = image->GetTile(k);
        // A used record must point at bytes of the file that can be the tile:
        // exactly the tile unpacked, or a packed stream no longer than one
        // pair per byte (plus a partial pair per 24-bit plane) and no shorter
        // than one pair per 256 bytes of each plane.
        std::int64_t maxLen = r.packed ? 2 * std::int64_t(t->nBytes) + 6 : t->nBytes;
        std::int64_t minLen = r.packed ? LeastPackedTileBytes(t->nBytes, m_nBits == 24 ? 3 : 1) : t->nBytes;
        if (r.offset < static_cast<std::uint32_t>(ZUF_HEADER_SIZE) || std::int64_t(r.offset) + r.length > size ||
            r.length > maxLen || r.length < minLen || (!r.packed && r.length != t->nBytes))
          throw IDS_FILE_BAD_DATA;
        t->nFileOffset = r.offset;
        t->nFileLen = r.length;
        t->nFileSlot = r.slot;
        t->nFlags |= TILE_IN_FILE;
        if (r.packed)
          t->nFlags |= TILE_FILE_PACKED;
      }
      break;
    }
    case ZUF_TAG_PREVIEW:
    {
      if (!image->m_pPreview)
        break;
      IMAGEPREVIEW& p = *image->m_pPreview;
      int w = e.values[0], h = e.values[1], bits = e.values[2] == 1 ? 8 : e.values[2];
      if (bits != p.nBits)
        break; // a preview of another depth is of no use
      if (w == p.width && h == p.height)
      {
        if (std::int64_t(e.count) != static_cast<std::int64_t>(p.pBits.size()))
          throw IDS_FILE_BAD_DATA;
        p.pBits = ReadBlock(read, size, e.offset, e.count);
        break;
      }
      // The stored preview replaces the computed one.
      if (w < 1 || h < 1 || w > kMaxPreviewSide || h > kMaxPreviewSide)
        throw IDS_FILE_BAD_DATA;
      int stride = (w * bits + 31) / 32 * 4;
      if (std::int64_t(e.count) != std::int64_t(stride) * h)
        throw IDS_FILE_BAD_DATA;
      std::vector<BYTE> bytes = ReadBlock(read, size, e.offset, e.count);
      p.width = w;
      p.height = h;
      p.stride = stride;
      p.pBits = std::move(bytes);
      break;
    }
    default: ReadZufExtrasEntry(e, size); break; // 40001 and tags of other writers are skipped
    }
  }
  if (!image->m_bTilesAllocated)
    throw IDS_FILE_BAD_DATA; // no tile table
  m_nMode = 0;
  FinishImageLoad(image, true);
}

// --- Writing ----------------------------------------------------------------------

void CImageFile::ZufWriteAt(CFile& file, std::int64_t offset, const void* data, std::size_t count)
{
  if (offset + static_cast<std::int64_t>(count) > kMaxZufFile)
    throw IDS_NOT_SUPPORT_FORMAT; // beyond what 32-bit offsets reach
  try
  {
    if (&file == &m_file)
      Seek(offset, CFile::begin); // also drops read-ahead of the bound file
    else
      file.Seek(offset, CFile::begin);
    file.Write(data, static_cast<UINT>(count));
  }
  catch (CFileException& e)
  {
    e.m_strFileName = Zuf().errorPath;
    throw;
  }
  int writes = ++Zuf().writes;
  if (ZufWriteHook hook = GetZufWriteHook())
    hook(Zuf().errorPath, writes);
}

std::vector<BYTE> CImageFile::BuildZufTail(std::int64_t offset, CTiledImage* image, int* entries,
                                           std::int64_t* directoryOffset)
{
  std::vector<BYTE> tail;
  std::vector<ZUFDIRENTRY> dir;
  auto here = [&] { return static_cast<std::uint32_t>(offset + static_cast<std::int64_t>(tail.size())); };
  auto append = [&](const BYTE* p, std::size_t n) { tail.insert(tail.end(), p, p + n); };

  ZUFDIRENTRY e;
  e = {};
  e.tag = ZUF_TAG_IMAGE;
  e.values[0] = image->m_nWidth;
  e.values[1] = image->m_nHeight;
  e.values[2] = image->m_nBits;
  e.values[3] = image->m_nDpi;
  dir.push_back(e);
  e = {};
  e.tag = ZUF_TAG_INTERLEAVE;
  e.values[0] = image->m_nInterleave;
  dir.push_back(e);

  const std::vector<ZUFTILEREC>& tiles = Zuf().tiles;
  e = {};
  e.tag = ZUF_TAG_TILES;
  e.count = static_cast<std::int32_t>(tiles.size());
  e.offset = here();
  e.values[0] = image->m_nTilesX;
  e.values[1] = image->m_nTileRows;
  e.values[2] = image->m_nTileWidth;
  e.values[3] = image->m_nTileHeight;
  dir.push_back(e);
  for (const ZUFTILEREC& r : tiles)
  {
    BYTE rec[ZUF_TILEREC_SIZE];
    EncodeTileRec(r, rec);
    append(rec, ZUF_TILEREC_SIZE);
  }

  if (HasThumbnailToWrite())
  {
    const BYTE* t = m_pThumbnail.get() + m_nThumbnailBytes - THUMBNAIL_TAIL_SIZE;
    e = {};
    e.tag = ZUF_TAG_THUMBNAIL;
    e.count = m_nThumbnailBytes;
    e.offset = here();
    e.values[0] = GetLE32s(t + 4);
    e.values[1] = GetLE32s(t + 8);
    dir.push_back(e);
    append(m_pThumbnail.get(), static_cast<std::size_t>(m_nThumbnailBytes));
  }

  BYTE settings[LAYERSETTINGS_SIZE];
  WriteLayerSettingsDirect(m_LayerSettings, settings);
  e = {};
  e.tag = ZUF_TAG_SETTINGS;
  e.count = LAYERSETTINGS_SIZE;
  e.offset = here();
  dir.push_back(e);
  append(settings, LAYERSETTINGS_SIZE);

  for (int i = 0; i < 2; ++i)
  {
    int n = m_pMaskRuns[i] ? std::max(0, m_LayerSettings.nMaskRuns[i]) : 0;
    if (n == 0)
      continue;
    e = {};
    e.tag = ZUF_TAG_RUNS1 + i;
    e.count = n;
    e.offset = here();
    e.values[0] = 12;
    dir.push_back(e);
    for (int k = 0; k < n; ++k)
    {
      BYTE run[12];
      PutLE32(run, static_cast<std::uint32_t>(m_pMaskRuns[i][k].y));
      PutLE32(run + 4, static_cast<std::uint32_t>(m_pMaskRuns[i][k].x1));
      PutLE32(run + 8, static_cast<std::uint32_t>(m_pMaskRuns[i][k].x2));
      append(run, 12);
    }
  }

  if (image->m_nBits == 8 && m_pSavePalette)
  {
    e = {};
    e.tag = ZUF_TAG_PALETTE;
    e.count = 256;
    e.offset = here();
    dir.push_back(e);
    for (int k = 0; k < 256; ++k)
    {
      BYTE q[4] = {m_pSavePalette[k].rgbBlue, m_pSavePalette[k].rgbGreen, m_pSavePalette[k].rgbRed, 0};
      append(q, 4);
    }
  }

  if (image->m_pPreview && !image->m_pPreview->pBits.empty())
  {
    const IMAGEPREVIEW& p = *image->m_pPreview;
    e = {};
    e.tag = ZUF_TAG_PREVIEW;
    e.count = static_cast<std::int32_t>(p.pBits.size());
    e.offset = here();
    e.values[0] = p.width;
    e.values[1] = p.height;
    e.values[2] = p.nBits;
    dir.push_back(e);
    append(p.pBits.data(), p.pBits.size());
  }

  *directoryOffset = here();
  for (const ZUFDIRENTRY& d : dir)
  {
    BYTE bytes[ZUF_DIRENTRY_SIZE];
    EncodeDirEntry(d, bytes);
    append(bytes, ZUF_DIRENTRY_SIZE);
  }
  *entries = static_cast<int>(dir.size());
  return tail;
}

void CImageFile::WriteZufTail(CFile& file, std::int64_t offset, CTiledImage* image)
{
  int entries = 0;
  std::int64_t directoryOffset = 0;
  std::vector<BYTE> tail = BuildZufTail(offset, image, &entries, &directoryOffset);
  ZufWriteAt(file, offset, tail.data(), tail.size());
  // Everything the new header will point at is on the disk before the header
  // is; then the header itself.
  file.Flush();
  BYTE header[ZUF_HEADER_SIZE];
  EncodeZufHeader(entries, static_cast<std::uint32_t>(directoryOffset), header);
  ZufWriteAt(file, 0, header, ZUF_HEADER_SIZE);
  file.Flush();
}

void CImageFile::WriteZufDirectory(std::int64_t endOffset, CTiledImage* image)
{
  WriteZufTail(m_file, endOffset, image);
}

void CImageFile::CollectZufSpace(CZufSpace& space, CTiledImage* image)
{
  space.Take(0, ZUF_HEADER_SIZE);
  const std::int64_t size = GetFileSize64();
  try
  {
    std::vector<BYTE> directory;
    int entries = 0;
    std::int64_t dirOffset = ReadZufDirectory(directory, entries);
    space.Take(dirOffset, std::int64_t(entries) * ZUF_DIRENTRY_SIZE);
    for (int i = 0; i < entries; ++i)
    {
      ZUFDIRENTRY e = DecodeDirEntry(&directory[static_cast<std::size_t>(i) * ZUF_DIRENTRY_SIZE]);
      if (e.offset == 0 || e.count <= 0)
        continue;
      std::int64_t bytes = e.count;
      switch (e.tag)
      {
      case ZUF_TAG_TILES: bytes = std::int64_t(e.count) * ZUF_TILEREC_SIZE; break;
      case ZUF_TAG_RUNS1:
      case ZUF_TAG_RUNS2: bytes = std::int64_t(e.count) * 12; break;
      case ZUF_TAG_PALETTE: bytes = 1024; break;
      default: break;
      }
      space.Take(e.offset, bytes);
      if (e.tag != ZUF_TAG_TILES)
        continue;
      // Every stored tile of the current table, used by a reader or not.
      std::vector<BYTE> table = ReadBlock([this](std::int64_t o, void* b, UINT n) { return ReadAt(o, b, n); }, size,
                                          e.offset, bytes);
      for (int k = 0; k < e.count; ++k)
      {
        ZUFTILEREC r = DecodeTileRec(&table[static_cast<std::size_t>(k) * ZUF_TILEREC_SIZE]);
        // Nothing lies beyond the end of the file to be kept; a slot that
        // claims more only wastes space.
        if (r.present != 0 && r.offset != 0)
          space.Take(r.offset, std::max<std::int64_t>(r.length, std::min<std::int64_t>(r.slot, size - r.offset)));
      }
    }
  }
  catch (...)
  {
    // A directory that cannot be read: keep every byte there is, append only.
    space.Take(0, size);
  }
  // And whatever the image still points at.
  for (int i = 0, n = image->GetTileCount(); i < n; ++i)
  {
    const IMAGETILE* t = image->GetTile(i);
    if (t->nFileOffset != 0)
      space.Take(t->nFileOffset, std::max({t->nFileLen, t->nFileSlot, 0}));
  }
}

void CImageFile::SaveZuf(const char* path, CTiledImage* image, int mode)
{
  if (mode < 0 || mode > 2)
    throw IDS_FILE_TYPE_ERROR;
  const bool bound = image && image->m_pImageFile.get() == this;
  if (mode == 0 && (!bound || !IsOpen()))
    ThrowFileException(CFileException::invalidFile, path ? path : "");
  PrepareImageSave(image);
  const int tileCount = image->GetTileCount();
  ZUFSTATE& st = Zuf();
  st.tiles.assign(static_cast<std::size_t>(tileCount), ZUFTILEREC());
  st.writes = 0;

  CZufSpace space;
  CTempFileGuard temp;
  std::string target;
  CFile* file = &m_file;
  std::int64_t next = ZUF_HEADER_SIZE; // modes 1 and 2: tiles one after another
  if (mode == 0)
  {
    st.errorPath = m_strPath.empty() ? std::string(path) : m_strPath;
    CollectZufSpace(space, image);
  }
  else
  {
    st.errorPath = path;
    target = ResolveWriteTarget(path);
    temp.m_strPath = PrepareTempFor(target);
    CFileException error;
    if (!temp.m_file.Open(temp.m_strPath, CFile::modeReadWrite | CFile::modeCreateExclusive, &error))
    {
      temp.m_strPath.clear();
      error.m_strFileName = path;
      throw error;
    }
    file = &temp.m_file;
  }

  std::string caption = MakeSaveCaption(path);
  CTimedProgressCtrl progress(tileCount, caption.c_str());
  std::vector<int> written; // tiles whose new copy waits for the switch
  for (int i = 0; i < tileCount; ++i)
  {
    IMAGETILE* t = image->GetTile(i);
    ZUFTILEREC& rec = st.tiles[static_cast<std::size_t>(i)];
    auto keepRecord = [&] {
      rec.present = 1;
      rec.length = t->nFileLen;
      rec.slot = t->nFileSlot ? t->nFileSlot : std::max(t->nBytes, t->nFileLen);
      rec.packed = (t->nFlags & TILE_FILE_PACKED) ? 1 : 0;
      rec.offset = static_cast<std::uint32_t>(t->nFileOffset);
    };
    if (mode == 0 && (t->nFlags & TILE_IN_FILE) && t->nFileOffset != 0)
    {
      keepRecord(); // its copy in the file is current
      StepOrBreak(progress, i + 1);
      continue;
    }
    // The bytes as they are held: memory, swap or the old file, packed or not.
    const BYTE* data = image->PeekTileData(t);
    if (!data)
    {
      if (mode == 0 && t->nFileOffset != 0)
        keepRecord();
      StepOrBreak(progress, i + 1);
      continue;
    }
    const bool packed = (t->nFlags & TILE_PACKED) != 0;
    const int length = packed ? t->nMemBytes : t->nBytes;
    // A slot takes the tile unpacked, so any later form of it fits.
    const int slot = std::max(t->nBytes, length);
    std::int64_t offset;
    if (mode == 0)
      offset = space.Allocate(slot);
    else
    {
      offset = next;
      next += slot;
    }
    ZufWriteAt(*file, offset, data, static_cast<std::size_t>(length));
    rec.present = 1;
    rec.length = length;
    rec.slot = slot;
    rec.packed = packed ? 1 : 0;
    rec.offset = static_cast<std::uint32_t>(offset);
    written.push_back(i);
    StepOrBreak(progress, i + 1);
  }

  // Tile table, blocks and directory, then the header that switches to them.
  if (mode == 0)
  {
    int entries = 0;
    std::int64_t dirOffset = 0;
    std::int64_t tailBytes = static_cast<std::int64_t>(BuildZufTail(0, image, &entries, &dirOffset).size());
    WriteZufTail(m_file, space.Allocate(tailBytes), image);
  }
  else
    WriteZufTail(*file, next, image);

  if (mode != 0)
  {
    // The copy is complete and durable: put it in place.
    temp.m_file.Close();
    std::string done = temp.m_strPath;
    temp.m_strPath.clear();
    ReplaceWithTemp(done, target, path);
    if (mode == 1 && bound)
    {
      // The layer now reads its tiles from the new file.
      OpenHandle(path, CFile::modeReadWrite);
      for (int i = 0; i < tileCount; ++i)
      {
        IMAGETILE* t = image->GetTile(i);
        t->nFlags &= ~(TILE_IN_FILE | TILE_FILE_PACKED);
        t->nFileOffset = 0;
        t->nFileLen = 0;
        t->nFileSlot = 0;
      }
    }
  }

  // Only now does memory say that tiles are in the file.
  if (mode == 0 || (mode == 1 && bound))
  {
    for (int i : written)
    {
      IMAGETILE* t = image->GetTile(i);
      const ZUFTILEREC& rec = st.tiles[static_cast<std::size_t>(i)];
      t->nFileOffset = rec.offset;
      t->nFileLen = rec.length;
      t->nFileSlot = rec.slot;
      t->nFlags |= TILE_IN_FILE;
      if (rec.packed)
        t->nFlags |= TILE_FILE_PACKED;
      else
        t->nFlags &= ~TILE_FILE_PACKED;
    }
    if (mode == 0)
    {
      for (int i = 0; i < tileCount; ++i)
      {
        IMAGETILE* t = image->GetTile(i);
        if (t->nFileOffset != 0 && t->nFileSlot == 0)
          t->nFileSlot = st.tiles[static_cast<std::size_t>(i)].slot;
      }
      // What the new directory does not use at the end of the file goes.
      CZufSpace used;
      for (const ZUFTILEREC& r : st.tiles)
        if (r.present)
          used.Take(r.offset, std::max(r.length, r.slot));
      std::int64_t tailEnd = 0;
      {
        std::vector<BYTE> directory;
        int entries = 0;
        try
        {
          std::int64_t dirOffset = ReadZufDirectory(directory, entries);
          tailEnd = dirOffset + std::int64_t(entries) * ZUF_DIRENTRY_SIZE;
        }
        catch (...)
        {
          tailEnd = GetFileSize64();
        }
      }
      std::int64_t end = std::max(used.End(), tailEnd);
      try
      {
        if (GetFileSize64() > end)
          m_file.SetLength(end);
      }
      catch (...)
      {
        // The save is complete; a longer file only carries unused bytes.
      }
    }
    image->m_bModified = FALSE;
  }
  m_pZufState.reset();
  FreeBuffers();
}
