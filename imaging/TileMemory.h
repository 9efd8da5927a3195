#pragma once
// CTileMemory: the single owner of the memory tiles occupy. Every tile that
// holds data in memory is in one ring ordered by last use; before a tile takes
// memory, the least recently used tiles are evicted until the tiles in memory,
// the new request and the reserve fit into physical memory. An evicted tile
// goes to the swap file unless an unchanged copy already exists there or in
// the layer's own tiled file.
//
// Swap file: block b lies at byte b x 131072; a tile occupies
// ceil(size / 131072) consecutive blocks from its nSwapBlock and keeps them
// until it is destroyed, so a changed tile is written into the same place.
//
// Packed tiles (tiled files, and in memory while TILE_PACKED): byte pairs
// (n, v), each n + 1 bytes of value v. 1-bit and 8-bit tiles run over the
// tile's nBytes from the start; 24-bit tiles over three planes (bytes 0, 3, 6
// ..., then 1, 4, 7 ..., then 2, 5, 8 ...), plane after plane, no pair
// crossing from one plane into the next.
//
// Memory figures are 64-bit: every machine we run on has more than 2 GB.
// Used by the user-interface thread only; no lock.
#include "imaging/TiledImage.h"
#include "platform/core/File.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* SWAP_FILE_NAME = "_@dezeruredavev.tmp";

class CTileMemory
{
public:
  struct SWAPBLOCK
  {
    BOOL used;
    int bytes; // size of the tile that reserved the block
  };

  CTileMemory();
  ~CTileMemory();
  CTileMemory(const CTileMemory&) = delete;
  CTileMemory& operator=(const CTileMemory&) = delete;

  // Start-up: physical memory, "SystemSetUp" "FreeMem" and "TmpDisk" from the
  // program's profile, a new empty swap file.
  void Init();
  // The same with the figures given: tests use it to start the manager fresh
  // with a small budget and a swap folder of their own. tmpDisk is a folder.
  void Init(std::int64_t totalPhys, int freeMemMB, const std::string& tmpDisk);
  // The reserve for "FreeMem" megabytes: at least 20 MB, at most half of
  // physical memory.
  static std::int64_t ComputeReserve(int freeMemMB, std::int64_t totalPhys);

  void MakeRoom(std::int64_t bytes);
  void EvictTile(IMAGETILE* tile);
  void SwapInTile(IMAGETILE* tile);
  void UnpackTile(IMAGETILE* tile);
  // Unpacks the tile's packed pData (nMemBytes long) into dst (nBytes bytes);
  // a stream that does not fill the tile exactly throws IDS_FILE_BAD_DATA.
  static void DecodeTile(const IMAGETILE* tile, BYTE* dst);
  int AllocSwapBlocks(int bytes);
  void FreeSwapBlocks(IMAGETILE* tile);

  // The ring. The head is the most recently used tile; head->pNewer the least.
  void LinkAtHead(IMAGETILE* tile);
  void Unlink(IMAGETILE* tile);
  // Accounts a tile that just got pData: totals, tile count and the ring.
  void AddToMemory(IMAGETILE* tile);
  // Takes a tile out of the ring and the totals (its data stays with the caller).
  void RemoveFromMemory(IMAGETILE* tile);

  std::int64_t GetMemoryInUse() const { return m_nPackedBytes + m_nUnpackedBytes; }
  const std::string& GetSwapPath() const { return m_strSwapPath; }
  // Counts swap-file writes, so that tests and benchmarks can see the traffic.
  std::int64_t GetSwapWrites() const { return m_nSwapWrites; }

  std::int64_t m_nTotalPhys = 0;
  std::int64_t m_nPackedBytes = 0;
  std::int64_t m_nUnpackedBytes = 0;
  IMAGETILE* m_pLruHead = nullptr;
  int m_nTiles = 0;
  std::int64_t m_nReserve = 0;
  std::vector<SWAPBLOCK> m_aSwapBlocks;
  int m_nSwapBlocksUsed = 0;
  std::string m_strSwapPath;
  CFile m_swapFile;
  CFileException m_swapError;
  const int m_nBlockSize = 0x20000;

private:
  int BlocksFor(std::int64_t bytes) const { return static_cast<int>((bytes + m_nBlockSize - 1) / m_nBlockSize); }
  std::int64_t m_nSwapWrites = 0;
};

// The program's one tile memory.
extern CTileMemory g_tileMemory;

// Tile buffers: malloc-backed, CMemoryException when the allocation fails.
BYTE* AllocTileBytes(std::size_t bytes);
void FreeTileBytes(BYTE* p);
