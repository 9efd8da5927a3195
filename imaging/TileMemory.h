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
// The file's space is reserved on disc ahead of the writes in 64 MB steps. The
// file is private to the process: created new (never an existing file, link or
// FIFO), readable by its owner only, and removed at shut-down. It may grow to
// gigabytes, so it does not outlive a crash either: a fatal signal removes it
// (the crash reporter calls RemoveSwapFileOnFatalError), and the process holds
// an exclusive flock on it while it is in use, so that a start-up can tell the
// file of a running instance (locked) from one a killed process left behind
// (unlocked): it removes the latter before it makes its own, and the
// configured name stays free for the normal case.
//
// Packed tiles (tiled files, and in memory while TILE_PACKED): byte pairs
// (n, v), each n + 1 bytes of value v. 1-bit and 8-bit tiles run over the
// tile's nBytes from the start; 24-bit tiles over three planes (bytes 0, 3, 6
// ..., then 1, 4, 7 ..., then 2, 5, 8 ...), plane after plane, no pair
// crossing from one plane into the next.
//
// Memory figures are 64-bit: every machine we run on has more than 2 GB.
//
// Threads. Several threads may read and write tiles at once through pins
// (CTilePin): a pinned tile stays in memory at the same address until its
// last pin goes, and eviction takes the next unpinned candidate instead. The
// ring, the totals, the swap block table and the buffer pool are guarded by
// one mutex that is held for bookkeeping only: a tile being read in, unpacked
// or written out is marked busy and the lock is released around its I/O; a
// thread that wants a busy tile waits until it is idle again. Pinning a tile
// that is already in memory takes no lock at all (an atomic pin count), so
// threads working on different tiles do not meet.
//
// A new tile that a writer fills row by row (CTilePin for a whole row) is not
// filled blank first either: it records how many rows from the top hold their
// bytes (nRowsFilled), and each whole-row writer that comes next in line takes
// its row with one atomic step. Anyone else who wants the tile (a reader, a
// writer of part of a row or of a row out of line, an eviction) first has the
// rows not yet written filled blank, under the lock, so stale bytes of an
// earlier tile in a reused buffer are never read, swapped out or kept.
//
// A forked child shares the parent's swap file, whose copies the parent's
// tiles still count as valid: the child writes nothing to it (its evictions of
// changed tiles fail), so it may read tiles, shut the tile memory down or
// exec, but not change tiles that must leave memory.
//
// Buffers of evicted and destroyed tiles are kept in a pool for the next tile
// of the same size, so paging through the swap file, or closing one image and
// opening the next, reuses memory instead of returning it to the system and
// faulting it in again. The pool is sized by the budget: pooled bytes count
// against it, so tiles and pool together never hold more than tiles alone
// could, and pooled buffers are the first to go when room is needed. Init and
// Shutdown give them back.
#include "imaging/TiledImage.h"
#include "platform/core/File.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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
  // Shut-down: the swap file is closed and removed.
  ~CTileMemory();
  CTileMemory(const CTileMemory&) = delete;
  CTileMemory& operator=(const CTileMemory&) = delete;

  // Start-up: physical memory, "SystemSetUp" "FreeMem" and "TmpDisk" from the
  // program's profile, a new empty swap file.
  void Init();
  // The same with the figures given: tests and benchmarks use it to start the
  // manager fresh with a budget and a swap folder of their own. tmpDisk is a
  // folder; the swap file is made there, else in the system temporary folder,
  // else in the user's cache folder, under the program's name or, when that
  // is taken, a unique name beside it.
  //
  // Call it while no other thread uses tiles and no tile has a copy in the
  // swap file (start-up, or once the images of a test are gone): the old swap
  // file is removed. Tiles still in memory stay in the ring and the totals.
  void Init(std::int64_t totalPhys, int freeMemMB, const std::string& tmpDisk);
  // Closes and removes the swap file (only the process that made it removes
  // it: a child made by fork leaves its parent's file alone) and frees the
  // pooled buffers. Same conditions as Init.
  void Shutdown();
  // For a process about to die of a fatal error: removes the program's swap
  // file by a path prepared when it was made, using only calls that are safe
  // in a signal handler. Nothing else is closed or freed. A child made by
  // fork leaves its parent's file alone.
  static void RemoveSwapFileOnFatalError() noexcept;
  // The reserve for "FreeMem" megabytes: at least 20 MB, at most half of
  // physical memory.
  static std::int64_t ComputeReserve(int freeMemMB, std::int64_t totalPhys);
  // A new reserve while the program runs (the memory setup dialog): taken
  // under the lock every reader of it holds, and heeded from the next
  // allocation on.
  void SetReserve(std::int64_t bytes);

  // The paging policy's steps, for one thread at a time (tests, the file
  // writer). Each takes the lock itself.
  //
  // Evicts least recently used tiles until `bytes` more fit the budget; a
  // pinned or busy tile is passed over, the most recently used one is kept.
  void MakeRoom(std::int64_t bytes);
  // Writes the tile to the swap file unless it has a valid copy, and frees its
  // memory. A pinned tile stays: nobody may lose bytes they are using.
  void EvictTile(IMAGETILE* tile);
  // Unpacks the tile's packed pData (nMemBytes long) into dst (nBytes bytes);
  // a stream that does not fill the tile exactly throws IDS_FILE_BAD_DATA.
  static void DecodeTile(const IMAGETILE* tile, BYTE* dst);
  int AllocSwapBlocks(int bytes);
  void FreeSwapBlocks(IMAGETILE* tile);

  // How a fetch treats the tile (see CTiledImage::GetTileData, PeekTileData
  // and CTilePin).
  enum class FetchMode
  {
    pin,  // unpacked, most recently used, pinned for the caller
    use,  // unpacked, most recently used, not pinned
    peek, // as held (maybe packed), place in the ring unchanged, not pinned;
          // null for a tile that has no bytes anywhere
    overwrite, // as pin, for a caller who writes the pixels of every row
               // before anyone reads them (CTileOverwritePin)
    row,       // as pin, for a caller who writes the pixels of one whole row
  };
  // overwrite: a tile that has no bytes anywhere yet skips its blank fill:
  // its pixel bytes hold whatever the buffer held, and only the bytes past
  // the pixels of each row (padding, a 1-bit row's last part byte) are made
  // blank. *skipped (when given) says whether that happened. A tile in
  // memory, in the swap file or in its tiled file comes in as with pin: its
  // bytes must survive a write that stops part way.
  //
  // row: `row` is the tile row the caller writes. A tile that has no bytes
  // anywhere yet comes in with no row filled (bytes past the pixels of each
  // row blank, as for overwrite); the caller's row counts as filled when it
  // is the next one from the top, and otherwise the rows not yet filled are
  // made blank first.
  BYTE* Fetch(IMAGETILE* tile, FetchMode mode, bool* skipped = nullptr, int row = -1);
  // For a caller holding a pin: fills the rows of the tile that no writer has
  // taken yet blank (see CTilePin). Waits for another thread doing the same.
  void FillRows(IMAGETILE* tile);
  // For a whole-row writer holding a pin: takes tile row `row` when it is the
  // next one from the top, or finds it filled already. False when the rows
  // above it are not all filled: FillRows first. Takes no lock.
  static bool TakeRow(IMAGETILE* tile, int row)
  {
    int filled = tile->nRowsFilled.load(std::memory_order_acquire);
    for (;;)
    {
      if (filled >= tile->rows || (filled >= 0 && row < filled))
        return true;
      if (row != filled) // out of line, or being filled right now
        return false;
      if (tile->nRowsFilled.compare_exchange_weak(filled, filled + 1, std::memory_order_acq_rel))
        return true;
    }
  }
  // A tile record going away: out of the ring and the totals, its buffer
  // pooled or freed, its swap blocks released. Waits while the tile is busy.
  void ReleaseTile(IMAGETILE* tile);

  std::int64_t GetMemoryInUse() const;
  // Whether tiles of `bytes` more can be held at all: the memory budget and
  // the free space of the swap file's disc together. Commands that make an
  // image of a size the user chose ask first, so that a size beyond it shows
  // the memory message instead of allocating.
  bool CanHold(std::int64_t bytes) const;
  // CanHold for the pixels of a width x height image of the given depth.
  bool CanHoldImage(std::int64_t width, std::int64_t height, int bits) const;
  const std::string& GetSwapPath() const { return m_strSwapPath; }
  // Counts swap-file writes, so that tests and benchmarks can see the traffic.
  std::int64_t GetSwapWrites() const;
  // Bytes of evicted buffers kept for reuse.
  std::int64_t GetPooledBytes() const;
  // Bytes of the swap file reserved on disc ahead of its writes, from its
  // start (0 where the file system cannot reserve).
  std::int64_t GetSwapReserved() const;

  // Read these only while no other thread uses tiles.
  std::int64_t m_nTotalPhys = 0;
  std::int64_t m_nPackedBytes = 0;
  std::int64_t m_nUnpackedBytes = 0;
  IMAGETILE* m_pLruHead = nullptr;
  int m_nTiles = 0;
  std::int64_t m_nReserve = 0;
  std::vector<SWAPBLOCK> m_aSwapBlocks;
  int m_nSwapBlocksUsed = 0;
  int m_nFirstFreeBlock = 0; // no entry below it is free
  std::string m_strSwapPath;
  CFile m_swapFile;
  CFileException m_swapError;
  const int m_nBlockSize = 0x20000;

private:
  using Lock = std::unique_lock<std::mutex>;

  // Evicted buffers of one size.
  struct POOLBIN
  {
    std::int64_t size;
    std::vector<BYTE*> buffers;
  };

  int BlocksFor(std::int64_t bytes) const { return static_cast<int>((bytes + m_nBlockSize - 1) / m_nBlockSize); }
  bool OpenSwapFileIn(const std::string& folder);
  // Reserves the swap file's space up to at least `end` bytes, in large steps.
  void GrowSwapFile(std::int64_t end);
  // Makes a new swap file at path, locked; false with m_swapError filled when
  // the path is taken or cannot be made.
  bool CreateSwapFile(const std::string& path);

  // All below run with m_mutex held (some release it around I/O and take it
  // again before they return).
  void LinkAtHead(IMAGETILE* tile);
  void Unlink(IMAGETILE* tile);
  // Accounts a tile that just got pData: totals, tile count, the ring, and
  // lets threads pin it without the lock when it is unpacked.
  void AddToMemory(IMAGETILE* tile);
  // Takes a tile out of the ring and the totals (its data stays with the caller).
  void RemoveFromMemory(IMAGETILE* tile);
  // Makes room for `bytes` more, counting a pooled buffer of reuseSize bytes
  // (0: none wanted) as already held.
  void MakeRoomLocked(Lock& lock, std::int64_t bytes, std::int64_t reuseSize);
  // The least recently used tile nobody pins or uses, claimed so that no pin
  // can reach it; null when there is none. Tiles pinned since the last pass
  // get a second chance at the head of the ring.
  IMAGETILE* ClaimVictim();
  // Evicts a tile claimed by ClaimVictim (or an unpinned one claimed by the caller).
  void EvictClaimed(Lock& lock, IMAGETILE* tile);
  // Brings a tile that is not in memory in, from the swap file, its tiled file
  // or as blank bytes (only past the pixels of each row when skipBlank);
  // packed copies stay packed. Answers whether the blank fill was skipped.
  bool LoadTile(Lock& lock, IMAGETILE* tile, FetchMode mode);
  // Fills the rows no writer has taken blank; the tile is in memory, unpacked,
  // and pinned or claimed by the caller.
  void FillRowsLocked(IMAGETILE* tile);
  // Replaces a packed tile in memory by its unpacked bytes.
  void UnpackTile(Lock& lock, IMAGETILE* tile);
  // For a busy tile: makes room for `grow` more bytes, takes a buffer of
  // `size` bytes (pooled when poolable) and runs fill(buffer) without the
  // lock. Returns with the lock held and the buffer for the caller to hand to
  // the tile; on failure the buffer goes back, the tile is idle again and the
  // failure goes on.
  template <class Fill>
  BYTE* FillOutsideLock(Lock& lock, IMAGETILE* tile, std::int64_t size, std::int64_t grow, bool poolable, Fill fill);
  // Marks the tile idle again and wakes threads waiting for it.
  void EndBusy(IMAGETILE* tile);
  void FreeSwapBlocksLocked(IMAGETILE* tile);
  int AllocSwapBlocksLocked(int bytes);

  BYTE* TakePooled(std::int64_t size);
  bool PoolHolds(std::int64_t size) const;
  // Keeps an unpacked tile's buffer for reuse while the pool has room, else frees it.
  void ReleaseBuffer(BYTE* p, std::int64_t size, bool poolable);
  // Frees one pooled buffer, preferring any size but keepSize.
  void DropPooled(std::int64_t keepSize);
  void FreePool();

  mutable std::mutex m_mutex;
  std::condition_variable m_idle; // a busy tile became idle
  std::int64_t m_nSwapWrites = 0;
  std::int64_t m_nPendingBytes = 0;  // room promised to reads in flight
  std::int64_t m_nEvictingBytes = 0; // bytes of tiles being written out
  std::vector<POOLBIN> m_aPool;
  std::int64_t m_nPoolBytes = 0;
  int m_nSwapOwner = 0; // process that made the swap file
  int m_nSwapLock = -1; // descriptor holding the swap file's flock (read-write)
  std::atomic<std::int64_t> m_nSwapReserved{0}; // see GrowSwapFile
};

// The program's one tile memory.
extern CTileMemory g_tileMemory;

// A pin: fetches a tile's unpacked bytes and keeps them in memory, at the
// same address, for as long as the pin lives. Any thread may pin any tile;
// several pins of one tile may coexist. While pinned, the tile is never
// evicted, unpacked or moved, so Data() stays valid and the bytes are the
// tile's. Writers of the bytes call CTiledImage::MarkTileWritten while the
// pin lives; writers of different rows of one tile do not disturb each other,
// writers of the same pixels must agree among themselves. The tile's image
// must outlive the pin.
class CTilePin
{
public:
  CTilePin() = default;
  explicit CTilePin(IMAGETILE* tile) : m_pTile(tile)
  {
    m_pData = TryPinResident(tile) ? tile->pData : g_tileMemory.Fetch(tile, CTileMemory::FetchMode::pin);
    if (tile->nRowsFilled.load(std::memory_order_acquire) < tile->rows)
      g_tileMemory.FillRows(tile);
  }
  // A pin for a writer of every pixel of tile row `row` (a whole image row
  // within this tile): a new tile that is being written row by row from the
  // top skips its blank fill (see FetchMode::row). The row's pixels must all
  // be written while the pin lives; the other rows are the tile's as usual.
  CTilePin(IMAGETILE* tile, int row) : m_pTile(tile)
  {
    if (!TryPinResident(tile))
      m_pData = g_tileMemory.Fetch(tile, CTileMemory::FetchMode::row, nullptr, row);
    else
    {
      if (!CTileMemory::TakeRow(tile, row))
        g_tileMemory.FillRows(tile);
      m_pData = tile->pData;
    }
  }
  ~CTilePin() { Release(); }
  CTilePin(CTilePin&& other) noexcept : m_pTile(other.m_pTile), m_pData(other.m_pData)
  {
    other.m_pTile = nullptr;
    other.m_pData = nullptr;
  }
  CTilePin& operator=(CTilePin&& other) noexcept
  {
    if (this != &other)
    {
      Release();
      m_pTile = other.m_pTile;
      m_pData = other.m_pData;
      other.m_pTile = nullptr;
      other.m_pData = nullptr;
    }
    return *this;
  }
  CTilePin(const CTilePin&) = delete;
  CTilePin& operator=(const CTilePin&) = delete;

  BYTE* Data() const { return m_pData; }
  IMAGETILE* Tile() const { return m_pTile; }
  // Unpins now; the pin holds nothing afterwards.
  void Release()
  {
    if (m_pTile)
      m_pTile->nPinState.fetch_sub(1, std::memory_order_release);
    m_pTile = nullptr;
    m_pData = nullptr;
  }

private:
  // The lock-free pin of a tile whose unpacked bytes are in memory.
  static bool TryPinResident(IMAGETILE* tile)
  {
    std::uint32_t s = tile->nPinState.load(std::memory_order_relaxed);
    while (s & TILE_PIN_READY)
      if (tile->nPinState.compare_exchange_weak(s, (s + 1) | TILE_PIN_USED, std::memory_order_acquire,
                                                std::memory_order_relaxed))
        return true;
    return false;
  }

  IMAGETILE* m_pTile = nullptr;
  BYTE* m_pData = nullptr;
};

// A pin for a writer about to replace every pixel of a tile (a new image
// filled tile by tile): a tile that has no bytes anywhere yet is not filled
// blank first (see FetchMode::overwrite). The writer calls Written() once
// every row's pixels are written; a pin released before that (a write that
// stopped part way) fills the tile blank, so no stale bytes of an earlier
// tile are ever read back. Until then nobody else may read the tile.
class CTileOverwritePin
{
public:
  explicit CTileOverwritePin(IMAGETILE* tile) : m_pTile(tile)
  {
    m_pData = g_tileMemory.Fetch(tile, CTileMemory::FetchMode::overwrite, &m_bUnfilled);
  }
  ~CTileOverwritePin();
  CTileOverwritePin(const CTileOverwritePin&) = delete;
  CTileOverwritePin& operator=(const CTileOverwritePin&) = delete;

  BYTE* Data() const { return m_pData; }
  IMAGETILE* Tile() const { return m_pTile; }
  // Every pixel of the tile is written: the pin may go.
  void Written() { m_bUnfilled = false; }

private:
  IMAGETILE* m_pTile;
  BYTE* m_pData = nullptr;
  bool m_bUnfilled = false;
};

// Tile buffers: big ones from the tile arena (TileArena.h), small ones from
// malloc; CMemoryException when the allocation fails.
BYTE* AllocTileBytes(std::size_t bytes);
void FreeTileBytes(BYTE* p);

// Owns a buffer of AllocTileBytes. Large scratch buffers (a warp's source
// windows, the film's smoothing blocks) come from there: fresh memory mapped
// one small page at a time costs more than the work on it on some machines,
// and the arena maps huge pages and keeps an empty region for the next use.
struct TILEBYTESFREE
{
  void operator()(BYTE* p) const { FreeTileBytes(p); }
};
using ArenaBuffer = std::unique_ptr<BYTE[], TILEBYTESFREE>;
