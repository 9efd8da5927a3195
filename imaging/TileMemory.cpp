#include "imaging/TileMemory.h"

#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

CTileMemory g_tileMemory;

namespace {

constexpr std::int64_t kMinReserve = 0x1400000; // 20 MB

struct FreeDeleter
{
  void operator()(BYTE* p) const { FreeTileBytes(p); }
};
using TileBuffer = std::unique_ptr<BYTE, FreeDeleter>;

} // namespace

BYTE* AllocTileBytes(std::size_t bytes)
{
  BYTE* p = static_cast<BYTE*>(std::malloc(bytes ? bytes : 1));
  if (!p)
    ThrowMemoryException();
  return p;
}

void FreeTileBytes(BYTE* p)
{
  std::free(p);
}

CTileMemory::CTileMemory() = default;

CTileMemory::~CTileMemory()
{
  // The swap file stays on disk; only the handle is closed.
  m_swapFile.Close();
}

std::int64_t CTileMemory::ComputeReserve(int freeMemMB, std::int64_t totalPhys)
{
  std::int64_t reserve = static_cast<std::int64_t>(freeMemMB) << 20;
  if (reserve < kMinReserve)
    reserve = kMinReserve;
  if (reserve > totalPhys / 2)
    reserve = totalPhys / 2;
  return reserve;
}

void CTileMemory::Init()
{
  int freeMem = static_cast<int>(GetProfileInt("SystemSetUp", "FreeMem", 25));
  std::string tmpDisk = GetProfileString("SystemSetUp", "TmpDisk", GetTempFolder().c_str());
  Init(GetTotalPhysicalMemory(), freeMem, tmpDisk);
}

void CTileMemory::Init(std::int64_t totalPhys, int freeMemMB, const std::string& tmpDisk)
{
  m_nTotalPhys = totalPhys;
  m_nPackedBytes = 0;
  m_nUnpackedBytes = 0;
  m_pLruHead = nullptr;
  m_nTiles = 0;
  m_nReserve = ComputeReserve(freeMemMB, totalPhys);

  // The setting names a folder; accept it with or without the separator.
  std::string folder = tmpDisk;
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  m_swapFile.Close();
  // The configured folder, then the system temporary folder, then the user's
  // own cache folder: the shared temporary folder may hold another user's
  // swap file of the same name. A symbolic link planted at the name is never
  // followed, so emptying the swap file cannot empty somebody else's file.
  const std::string candidates[] = {folder + SWAP_FILE_NAME, GetTempFolder() + SWAP_FILE_NAME,
                                    GetUserCacheFolder() + SWAP_FILE_NAME};
  bool opened = false;
  for (const std::string& path : candidates)
    if (m_swapFile.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::modeNoFollow, &m_swapError))
    {
      m_strSwapPath = path;
      opened = true;
      break;
    }
  if (!opened)
    throw m_swapError;

  m_aSwapBlocks.clear();
  m_aSwapBlocks.reserve(10);
  m_nSwapBlocksUsed = 0;
  m_nSwapWrites = 0;
}

void CTileMemory::LinkAtHead(IMAGETILE* tile)
{
  if (!m_pLruHead)
  {
    tile->pOlder = tile;
    tile->pNewer = tile;
  }
  else
  {
    tile->pOlder = m_pLruHead;
    tile->pNewer = m_pLruHead->pNewer;
    m_pLruHead->pNewer->pOlder = tile;
    m_pLruHead->pNewer = tile;
  }
  m_pLruHead = tile;
}

void CTileMemory::Unlink(IMAGETILE* tile)
{
  if (tile->pOlder == tile)
  {
    m_pLruHead = nullptr;
  }
  else
  {
    tile->pOlder->pNewer = tile->pNewer;
    tile->pNewer->pOlder = tile->pOlder;
    if (m_pLruHead == tile)
      m_pLruHead = tile->pOlder;
  }
  tile->pOlder = nullptr;
  tile->pNewer = nullptr;
}

void CTileMemory::AddToMemory(IMAGETILE* tile)
{
  tile->nFlags |= TILE_IN_MEMORY;
  LinkAtHead(tile);
  (tile->nFlags & TILE_PACKED ? m_nPackedBytes : m_nUnpackedBytes) += tile->nMemBytes;
  ++m_nTiles;
}

void CTileMemory::RemoveFromMemory(IMAGETILE* tile)
{
  Unlink(tile);
  (tile->nFlags & TILE_PACKED ? m_nPackedBytes : m_nUnpackedBytes) -= tile->nMemBytes;
  --m_nTiles;
}

void CTileMemory::MakeRoom(std::int64_t bytes)
{
  if (!m_pLruHead || m_pLruHead->pNewer == m_pLruHead)
    return;
  IMAGETILE* candidate = m_pLruHead->pNewer;
  while (m_nPackedBytes + m_nUnpackedBytes + bytes + m_nReserve >= m_nTotalPhys)
  {
    IMAGETILE* next = candidate->pNewer;
    EvictTile(candidate);
    if (next == m_pLruHead)
      break;
    candidate = next;
  }
}

void CTileMemory::EvictTile(IMAGETILE* tile)
{
  if (!(tile->nFlags & (TILE_IN_FILE | TILE_IN_SWAP)))
  {
    bool newBlocks = false;
    // A tile keeps its blocks, but one whose size changed since it reserved
    // them (a packed tile evicted later unpacked, or the reverse) would either
    // overrun its neighbours or be read back at the wrong length: it moves.
    if (tile->nSwapBlock >= 0 && m_aSwapBlocks[tile->nSwapBlock].bytes != tile->nMemBytes)
      FreeSwapBlocks(tile);
    if (tile->nSwapBlock < 0)
    {
      tile->nSwapBlock = AllocSwapBlocks(tile->nMemBytes);
      newBlocks = true;
    }
    try
    {
      m_swapFile.Seek(static_cast<std::int64_t>(tile->nSwapBlock) * m_nBlockSize, CFile::begin);
      m_swapFile.Write(tile->pData, static_cast<UINT>(tile->nMemBytes));
    }
    catch (...)
    {
      // The tile stays in memory and in the ring; blocks it took just now go back.
      if (newBlocks)
        FreeSwapBlocks(tile);
      throw;
    }
    ++m_nSwapWrites;
    tile->nFlags |= TILE_IN_SWAP;
    if (tile->nFlags & TILE_PACKED)
      tile->nFlags |= TILE_SWAP_PACKED;
    else
      tile->nFlags &= ~TILE_SWAP_PACKED;
  }
  RemoveFromMemory(tile);
  FreeTileBytes(tile->pData);
  tile->pData = nullptr;
  tile->nMemBytes = 0;
  tile->nPackedLen = 0;
  tile->nFlags &= ~(TILE_IN_MEMORY | TILE_PACKED);
}

void CTileMemory::SwapInTile(IMAGETILE* tile)
{
  int size = m_aSwapBlocks[tile->nSwapBlock].bytes;
  MakeRoom(size);
  TileBuffer buffer(AllocTileBytes(size));
  m_swapFile.Seek(static_cast<std::int64_t>(tile->nSwapBlock) * m_nBlockSize, CFile::begin);
  // A short read means the swap file was cut behind our back: never hand out
  // a tile of garbage.
  m_swapFile.ReadExact(buffer.get(), static_cast<UINT>(size));
  tile->pData = buffer.release();
  tile->nMemBytes = size;
  if (tile->nFlags & TILE_SWAP_PACKED)
  {
    tile->nFlags |= TILE_PACKED;
    tile->nPackedLen = size;
  }
  else
  {
    tile->nFlags &= ~TILE_PACKED;
    tile->nPackedLen = 0;
  }
  AddToMemory(tile);
}

void CTileMemory::DecodeTile(const IMAGETILE* tile, BYTE* dst)
{
  const BYTE* src = tile->pData;
  const BYTE* srcEnd = src + tile->nMemBytes;
  int planes = tile->pImage && tile->pImage->m_nBits == 24 ? 3 : 1;
  for (int plane = 0; plane < planes; ++plane)
  {
    // Positions plane, plane + planes, ... below nBytes.
    int count = (tile->nBytes - plane + planes - 1) / planes;
    BYTE* out = dst + plane;
    int done = 0;
    while (done < count)
    {
      if (srcEnd - src < 2)
        throw IDS_FILE_BAD_DATA;
      int n = src[0] + 1;
      BYTE v = src[1];
      src += 2;
      if (n > count - done)
        throw IDS_FILE_BAD_DATA;
      if (planes == 1)
      {
        std::memset(out, v, n);
        out += n;
      }
      else
      {
        for (int i = 0; i < n; ++i, out += 3)
          *out = v;
      }
      done += n;
    }
  }
}

void CTileMemory::UnpackTile(IMAGETILE* tile)
{
  Unlink(tile);
  LinkAtHead(tile);
  MakeRoom(static_cast<std::int64_t>(tile->nBytes) - tile->nMemBytes);
  TileBuffer buffer(AllocTileBytes(tile->nBytes));
  DecodeTile(tile, buffer.get());
  FreeTileBytes(tile->pData);
  tile->pData = buffer.release();
  m_nPackedBytes -= tile->nMemBytes;
  tile->nMemBytes = tile->nBytes;
  m_nUnpackedBytes += tile->nBytes;
  tile->nFlags &= ~TILE_PACKED;
}

int CTileMemory::AllocSwapBlocks(int bytes)
{
  int k = std::max(1, BlocksFor(bytes));
  int s = 0;
  for (;;)
  {
    int i = 0;
    while (i < k && s + i < m_nSwapBlocksUsed && !m_aSwapBlocks[s + i].used)
      ++i;
    if (i == k || s + i >= m_nSwapBlocksUsed)
      break;
    s += i + 1;
  }
  while (m_nSwapBlocksUsed < s + k)
  {
    if (m_aSwapBlocks.size() == m_aSwapBlocks.capacity())
      m_aSwapBlocks.reserve(m_aSwapBlocks.size() + 10);
    m_aSwapBlocks.push_back({FALSE, bytes});
    ++m_nSwapBlocksUsed;
  }
  for (int i = 0; i < k; ++i)
    m_aSwapBlocks[s + i] = {TRUE, bytes};
  return s;
}

void CTileMemory::FreeSwapBlocks(IMAGETILE* tile)
{
  if (tile->nSwapBlock >= 0)
  {
    int k = std::max(1, BlocksFor(m_aSwapBlocks[tile->nSwapBlock].bytes));
    for (int i = 0; i < k && tile->nSwapBlock + i < m_nSwapBlocksUsed; ++i)
      m_aSwapBlocks[tile->nSwapBlock + i].used = FALSE;
  }
  tile->nSwapBlock = -1;
  tile->nFlags &= ~TILE_IN_SWAP;
}

IMAGETILE::~IMAGETILE()
{
  if (nFlags & TILE_IN_MEMORY)
    g_tileMemory.RemoveFromMemory(this);
  FreeTileBytes(pData);
  pData = nullptr;
  g_tileMemory.FreeSwapBlocks(this);
}

// The image side of paging: how a tile's bytes come into memory.

BYTE* CTiledImage::GetTileData(IMAGETILE* tile)
{
  if (tile->nFlags & TILE_IN_MEMORY)
  {
    g_tileMemory.Unlink(tile);
    g_tileMemory.LinkAtHead(tile);
  }
  else if (tile->nFlags & TILE_IN_SWAP)
    g_tileMemory.SwapInTile(tile);
  else if (tile->nFlags & TILE_IN_FILE)
    ReadTileFromFile(tile);
  else
  {
    // Never written and no copy anywhere: blank bytes.
    g_tileMemory.MakeRoom(tile->nBytes);
    BYTE* data = AllocTileBytes(tile->nBytes);
    std::memset(data, GetBlankByte(), tile->nBytes);
    tile->pData = data;
    tile->nMemBytes = tile->nBytes;
    tile->nFlags = 0;
    g_tileMemory.AddToMemory(tile);
  }
  if (tile->nFlags & TILE_PACKED)
    g_tileMemory.UnpackTile(tile);
  return tile->pData;
}

BYTE* CTiledImage::PeekTileData(IMAGETILE* tile)
{
  if (tile->nFlags & TILE_IN_MEMORY)
    return tile->pData;
  if (tile->nFlags & TILE_IN_SWAP)
    g_tileMemory.SwapInTile(tile);
  else if (tile->nFlags & TILE_IN_FILE)
    ReadTileFromFile(tile);
  else
    return nullptr;
  return tile->pData;
}

void CTiledImage::ReadTileFromFile(IMAGETILE* tile)
{
  if (!m_pImageFile)
    ThrowFileException(CFileException::invalidFile, m_pszDir + m_pszTitle);
  // Lengths come from the file: an unpacked copy is exactly the tile, and a
  // packed one spends at least one byte per pair, at most one pair per byte
  // (plus one partial pair per 24-bit plane).
  bool packed = (tile->nFlags & TILE_FILE_PACKED) != 0;
  std::int64_t maxLen = packed ? 2 * static_cast<std::int64_t>(tile->nBytes) + 6 : tile->nBytes;
  if (tile->nFileLen <= 0 || tile->nFileLen > maxLen || (!packed && tile->nFileLen != tile->nBytes) ||
      tile->nFileOffset < 0)
    throw IDS_FILE_BAD_DATA;

  g_tileMemory.MakeRoom(tile->nFileLen);
  TileBuffer buffer(AllocTileBytes(tile->nFileLen));
  m_pImageFile->Seek(tile->nFileOffset);
  if (m_pImageFile->Read(buffer.get(), static_cast<UINT>(tile->nFileLen)) != static_cast<UINT>(tile->nFileLen))
    ThrowFileException(CFileException::endOfFile, m_pImageFile->GetFilePath());
  tile->pData = buffer.release();
  tile->nMemBytes = tile->nFileLen;
  if (packed)
  {
    tile->nFlags |= TILE_PACKED;
    tile->nPackedLen = tile->nFileLen;
  }
  else
  {
    tile->nFlags &= ~TILE_PACKED;
    tile->nPackedLen = 0;
  }
  g_tileMemory.AddToMemory(tile);
}
