#include "imaging/TileMemory.h"

#include "imaging/TileArena.h"

#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CTileMemory g_tileMemory;

namespace {

constexpr std::int64_t kMinReserve = 0x1400000; // 20 MB
// Unique swap-file names tried in one folder before giving up on it.
constexpr int kUniqueNameTries = 64;
// Hex digits of a unique swap-file name's suffix.
constexpr std::size_t kUniqueDigits = 8;

// The swap file's name without and with its extension.
std::string SwapStem()
{
  const std::string name = SWAP_FILE_NAME;
  return name.substr(0, name.rfind('.'));
}

std::string SwapExt()
{
  const std::string name = SWAP_FILE_NAME;
  return name.substr(name.rfind('.'));
}

// The configured name, or a unique name beside it ("<stem>-<8 hex digits><ext>").
bool IsSwapFileName(const std::string& name)
{
  if (name == SWAP_FILE_NAME)
    return true;
  const std::string prefix = SwapStem() + "-", ext = SwapExt();
  if (name.size() != prefix.size() + kUniqueDigits + ext.size() || !name.starts_with(prefix) || !name.ends_with(ext))
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     name.end() - static_cast<std::ptrdiff_t>(ext.size()),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool SameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the swap file at path when no process holds its lock: the process
// that made it crashed or was killed. Only our own private regular files are
// looked at; anything else at the name (another user's file, a link, a FIFO)
// is neither opened nor touched.
void RemoveIfStale(const std::string& path)
{
  struct stat named;
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid() ||
      (named.st_mode & 077) != 0)
    return;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat opened;
  // Holding the lock, we are the only one who may remove the file, so the
  // name still leads to it when we do.
  if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named))
    ::unlink(path.c_str());
  ::close(fd);
}

void RemoveStaleSwapFiles(const std::string& folder)
{
  std::error_code ec;
  std::vector<std::string> found;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsSwapFileName(it->path().filename().string()))
      found.push_back(it->path().string());
  for (const std::string& path : found)
    RemoveIfStale(path);
}

// The swap file of this process for the fatal path, prepared while it is
// made: the handler may neither allocate nor lock. The owner is 0 while the
// path is being changed.
std::atomic<pid_t> g_fatalSwapOwner{0};
char g_szFatalSwapPath[4096];
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

bool IsReady(const IMAGETILE* tile)
{
  return (tile->nPinState.load(std::memory_order_acquire) & TILE_PIN_READY) != 0;
}

// Whether the kernel hands out transparent huge pages to the regions that ask
// for them (TileArena.cpp): "always" or "madvise", not "never".
bool HugePagesOffered()
{
  static const bool offered = [] {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f)
      return false;
    char text[128] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    const std::string_view mode(text, n);
    return mode.find("[always]") != std::string_view::npos || mode.find("[madvise]") != std::string_view::npos;
  }();
  return offered;
}

// nRowsFilled of a tile every row of which holds its bytes, and of one whose
// rows are being filled blank (under the lock).
constexpr int kAllRowsFilled = 0x7FFFFFFF;
constexpr int kFillingRows = -1;

// Tiles come and go in least-recently-used order, so the kernel copies
// between the swap file and tile memory nobody has touched for a long time.
// On virtual machines that shadow the page tables, copying straight from
// cold 4 KB pages made every transfer of a new swap file cost three to four
// times a plain one of the same size (measured: 2 GB written in 3.1 s
// against 0.4 s through a reused buffer), so such tiles go by way of a
// buffer each thread reuses, whose extra copy runs over warm memory. Big
// tiles live in the arena's huge pages, where the kernel's copy needs few
// page-table walks and the extra copy only costs: they go straight (the
// first pass of a 2.7 GB design through a 1 GB budget, 3.0 -> 2.2 times a
// plain write and read).
bool TransfersDirectly(std::int64_t bytes)
{
  return bytes >= static_cast<std::int64_t>(CTileArena::kMinArenaBytes) && HugePagesOffered();
}

BYTE* StagingBuffer(std::int64_t bytes)
{
  thread_local std::vector<BYTE> staging;
  if (staging.size() < static_cast<std::size_t>(bytes))
    staging.resize(static_cast<std::size_t>(bytes));
  return staging.data();
}

void WriteSwap(CFile& file, const BYTE* data, std::int64_t bytes, std::int64_t offset)
{
  if (TransfersDirectly(bytes))
  {
    file.WriteAt(data, static_cast<UINT>(bytes), offset);
    return;
  }
  BYTE* staging = StagingBuffer(bytes);
  std::memcpy(staging, data, static_cast<std::size_t>(bytes));
  file.WriteAt(staging, static_cast<UINT>(bytes), offset);
}

// The swap file grows ahead of its writes in steps of this many bytes.
constexpr std::int64_t kSwapGrowStep = 0x4000000; // 64 MB

// Swaps a tile in: the bytes of its copy at offset of the swap file into dst,
// the tile's new buffer.
void SwapInTile(CFile& file, BYTE* dst, std::int64_t bytes, std::int64_t offset)
{
  if (TransfersDirectly(bytes))
  {
    file.ReadExactAt(dst, static_cast<UINT>(bytes), offset);
    return;
  }
  BYTE* staging = StagingBuffer(bytes);
  file.ReadExactAt(staging, static_cast<UINT>(bytes), offset);
  std::memcpy(dst, staging, static_cast<std::size_t>(bytes));
}

} // namespace

namespace {

// Never destroyed: the tile memory's own destructor still gives buffers back.
CTileArena& TileArena()
{
  static CTileArena* arena = new CTileArena;
  return *arena;
}

} // namespace

BYTE* AllocTileBytes(std::size_t bytes)
{
  BYTE* p = bytes >= CTileArena::kMinArenaBytes ? TileArena().Alloc(bytes)
                                                : static_cast<BYTE*>(std::malloc(bytes ? bytes : 1));
  if (!p)
    ThrowMemoryException();
  return p;
}

void FreeTileBytes(BYTE* p)
{
  if (!TileArena().Free(p))
    std::free(p);
}

CTileMemory::CTileMemory() = default;

CTileMemory::~CTileMemory()
{
  Shutdown();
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

void CTileMemory::SetReserve(std::int64_t bytes)
{
  Lock lock(m_mutex);
  m_nReserve = bytes;
}

void CTileMemory::Init()
{
  int freeMem = static_cast<int>(GetProfileInt("SystemSetUp", "FreeMem", 25));
  std::string tmpDisk = GetProfileString("SystemSetUp", "TmpDisk", GetTempFolder().c_str());
  Init(GetTotalPhysicalMemory(), freeMem, tmpDisk);
}

void CTileMemory::Init(std::int64_t totalPhys, int freeMemMB, const std::string& tmpDisk)
{
  Shutdown();
  Lock lock(m_mutex);
  m_nTotalPhys = totalPhys;
  m_nReserve = ComputeReserve(freeMemMB, totalPhys);

  // The setting names a folder; accept it with or without the separator.
  std::string folder = tmpDisk;
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  // The configured folder, then the system temporary folder, then the user's
  // own cache folder (when the folders cannot be written in).
  bool opened = OpenSwapFileIn(folder) || OpenSwapFileIn(GetTempFolder()) || OpenSwapFileIn(GetUserCacheFolder());
  if (!opened)
    throw m_swapError;
  m_nSwapOwner = GetCurrentProcessId();
  if (m_strSwapPath.size() < sizeof g_szFatalSwapPath)
  {
    std::memcpy(g_szFatalSwapPath, m_strSwapPath.c_str(), m_strSwapPath.size() + 1);
    g_fatalSwapOwner.store(::getpid(), std::memory_order_release);
  }

  m_aSwapBlocks.clear();
  m_nSwapBlocksUsed = 0;
  m_nFirstFreeBlock = 0;
  m_nSwapWrites = 0;
  m_nSwapReserved.store(0, std::memory_order_relaxed);
}

// The swap file holds the pixels of every open design, so nobody else may see
// or supply it: it is always a new file of our own. An existing entry at the
// name (another instance's swap file, a file, link or FIFO planted by another
// user) is never opened; the swap file then takes a unique name beside it.
// Swap files that killed processes left in the folder go first.
bool CTileMemory::OpenSwapFileIn(const std::string& folder)
{
  RemoveStaleSwapFiles(folder);
  if (CreateSwapFile(folder + SWAP_FILE_NAME))
    return true;
  if (m_swapError.m_lOsError != EEXIST)
    return false;
  std::random_device seed;
  std::mt19937 random(seed());
  for (int i = 0; i < kUniqueNameTries; ++i)
  {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%0*x", static_cast<int>(kUniqueDigits), static_cast<unsigned>(random()));
    if (CreateSwapFile(folder + SwapStem() + suffix + SwapExt()))
      return true;
    if (m_swapError.m_lOsError != EEXIST)
      return false;
  }
  return false;
}

bool CTileMemory::CreateSwapFile(const std::string& path)
{
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
  {
    m_swapError = CFileException(CFileException::ErrnoToCause(errno), path, errno);
    return false;
  }
  // Another start-up may have found the file between its creation and the
  // lock, taken it for stale and removed it: then the name is not ours any
  // more, and counts as taken. Once locked, nobody else removes it. A folder
  // whose file system has no locks is used unlocked.
  struct stat mine, named;
  bool lost = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  lost = lost || ::fstat(fd, &mine) != 0 || ::lstat(path.c_str(), &named) != 0 || !SameFile(mine, named);
  if (lost)
  {
    ::close(fd);
    m_swapError = CFileException(CFileException::ErrnoToCause(EEXIST), path, EEXIST);
    return false;
  }
  if (!m_swapFile.Open(path, CFile::modeReadWrite | CFile::modeNoFollow, &m_swapError))
  {
    ::unlink(path.c_str());
    ::close(fd);
    return false;
  }
  m_nSwapLock = fd;
  m_strSwapPath = path;
  return true;
}

void CTileMemory::Shutdown()
{
  Lock lock(m_mutex);
  g_fatalSwapOwner.store(0, std::memory_order_release);
  m_swapFile.Close();
  if (m_nSwapLock >= 0)
  {
    // A child made by fork holds its parent's swap file too: only the
    // process that made the file removes it, and only while the name leads
    // to it.
    struct stat mine, named;
    if (m_nSwapOwner == GetCurrentProcessId() && ::fstat(m_nSwapLock, &mine) == 0 &&
        ::lstat(m_strSwapPath.c_str(), &named) == 0 && SameFile(mine, named))
      ::unlink(m_strSwapPath.c_str());
    ::close(m_nSwapLock);
    m_nSwapLock = -1;
  }
  FreePool();
  m_aSwapBlocks.clear();
  m_nSwapBlocksUsed = 0;
  m_nFirstFreeBlock = 0;
  m_nSwapReserved.store(0, std::memory_order_relaxed);
}

void CTileMemory::RemoveSwapFileOnFatalError() noexcept
{
  pid_t owner = g_fatalSwapOwner.load(std::memory_order_acquire);
  if (owner != 0 && owner == ::getpid())
    ::unlink(g_szFatalSwapPath);
}

std::int64_t CTileMemory::GetMemoryInUse() const
{
  Lock lock(m_mutex);
  return m_nPackedBytes + m_nUnpackedBytes;
}

bool CTileMemory::CanHold(std::int64_t bytes) const
{
  std::int64_t budget;
  std::string swap;
  {
    Lock lock(m_mutex);
    budget = std::max<std::int64_t>(m_nTotalPhys - m_nReserve, 0);
    swap = m_strSwapPath;
  }
  std::int64_t disc = 0;
  if (!swap.empty())
  {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(std::filesystem::path(swap).parent_path(), error);
    if (!error)
      disc = static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, INT64_MAX / 2));
  }
  return bytes >= 0 && bytes <= budget + disc;
}

bool CTileMemory::CanHoldImage(std::int64_t width, std::int64_t height, int bits) const
{
  if (width < 0 || height < 0)
    return false;
  // Whole bytes a row; a size whose product does not fit 64 bits cannot be held.
  const std::int64_t row = (width * (bits <= 1 ? 1 : bits <= 8 ? 8 : 24) + 7) / 8;
  if (height != 0 && row > INT64_MAX / height)
    return false;
  return CanHold(row * height);
}

std::int64_t CTileMemory::GetSwapWrites() const
{
  Lock lock(m_mutex);
  return m_nSwapWrites;
}

std::int64_t CTileMemory::GetPooledBytes() const
{
  Lock lock(m_mutex);
  return m_nPoolBytes;
}

// The ring.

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
  // A tile just brought in counts as used: its caller is about to use it, and
  // without the mark the next pass would take it before older tiles that were
  // pinned since.
  tile->nPinState.fetch_or(TILE_PIN_USED | (tile->nFlags & TILE_PACKED ? 0 : TILE_PIN_READY), std::memory_order_release);
}

void CTileMemory::RemoveFromMemory(IMAGETILE* tile)
{
  Unlink(tile);
  (tile->nFlags & TILE_PACKED ? m_nPackedBytes : m_nUnpackedBytes) -= tile->nMemBytes;
  --m_nTiles;
  // Nobody pins the tile (the caller made sure), and without READY nobody can.
  tile->nPinState.store(0, std::memory_order_relaxed);
}

void CTileMemory::EndBusy(IMAGETILE* tile)
{
  tile->bBusy = false;
  m_idle.notify_all();
}

// The buffer pool.

bool CTileMemory::PoolHolds(std::int64_t size) const
{
  for (const POOLBIN& bin : m_aPool)
    if (bin.size == size)
      return !bin.buffers.empty();
  return false;
}

BYTE* CTileMemory::TakePooled(std::int64_t size)
{
  for (POOLBIN& bin : m_aPool)
    if (bin.size == size && !bin.buffers.empty())
    {
      BYTE* p = bin.buffers.back();
      bin.buffers.pop_back();
      m_nPoolBytes -= size;
      return p;
    }
  return nullptr;
}

void CTileMemory::ReleaseBuffer(BYTE* p, std::int64_t size, bool poolable)
{
  if (!p)
    return;
  // The pool never holds more than the budget.
  if (poolable && m_nPoolBytes + size <= m_nTotalPhys - m_nReserve)
  {
    auto bin = std::find_if(m_aPool.begin(), m_aPool.end(), [&](const POOLBIN& b) { return b.size == size; });
    if (bin == m_aPool.end())
    {
      m_aPool.push_back({size, {}});
      bin = m_aPool.end() - 1;
    }
    bin->buffers.push_back(p);
    m_nPoolBytes += size;
    return;
  }
  FreeTileBytes(p);
}

void CTileMemory::DropPooled(std::int64_t keepSize)
{
  POOLBIN* victim = nullptr;
  for (POOLBIN& bin : m_aPool)
  {
    std::size_t keep = bin.size == keepSize ? 1 : 0;
    if (bin.buffers.size() > keep)
    {
      victim = &bin;
      if (!keep)
        break;
    }
  }
  if (!victim)
    return;
  FreeTileBytes(victim->buffers.back());
  victim->buffers.pop_back();
  m_nPoolBytes -= victim->size;
}

void CTileMemory::FreePool()
{
  for (POOLBIN& bin : m_aPool)
    for (BYTE* p : bin.buffers)
      FreeTileBytes(p);
  m_aPool.clear();
  m_nPoolBytes = 0;
}

// Making room.

void CTileMemory::MakeRoom(std::int64_t bytes)
{
  Lock lock(m_mutex);
  MakeRoomLocked(lock, bytes, 0);
}

void CTileMemory::MakeRoomLocked(Lock& lock, std::int64_t bytes, std::int64_t reuseSize)
{
  for (;;)
  {
    // A pooled buffer of the size wanted is taken instead of new memory.
    const std::int64_t reusable = reuseSize > 0 && PoolHolds(reuseSize) ? reuseSize : 0;
    const std::int64_t held =
      m_nPackedBytes + m_nUnpackedBytes + m_nPendingBytes - m_nEvictingBytes + m_nPoolBytes - reusable;
    if (held + bytes + m_nReserve < m_nTotalPhys)
      return;
    if (m_nPoolBytes > reusable)
    {
      DropPooled(reuseSize);
      continue;
    }
    if (m_nTiles <= 1)
      return;
    IMAGETILE* victim = ClaimVictim();
    if (!victim)
      return; // everything else is pinned or busy: the allocation goes ahead
    EvictClaimed(lock, victim);
  }
}

IMAGETILE* CTileMemory::ClaimVictim()
{
  // Walk from the least recently used end towards the head. Pins taken
  // without the lock do not reorder the ring; they mark the tile used, and a
  // used tile moves to the head instead of going. Two rounds clear every mark.
  IMAGETILE* tile = m_pLruHead->pNewer;
  for (int steps = 2 * m_nTiles + 1; steps > 0 && tile != m_pLruHead; --steps)
  {
    IMAGETILE* next = tile->pNewer;
    if (!tile->bBusy)
    {
      std::uint32_t s = tile->nPinState.load(std::memory_order_acquire);
      if (s & TILE_PIN_COUNT)
      {
        // Pinned: in use right now.
      }
      else if (s & TILE_PIN_USED)
      {
        tile->nPinState.fetch_and(~TILE_PIN_USED, std::memory_order_relaxed);
        Unlink(tile);
        LinkAtHead(tile);
      }
      else if (tile->nPinState.compare_exchange_strong(s, s & ~TILE_PIN_READY, std::memory_order_acq_rel))
        return tile; // no pin can reach it now
    }
    tile = next;
  }
  return nullptr;
}

void CTileMemory::EvictClaimed(Lock& lock, IMAGETILE* tile)
{
  if (!(tile->nFlags & (TILE_IN_FILE | TILE_IN_SWAP)))
  {
    // A forked child's swap file is its parent's, whose tiles still take
    // their copies there as valid: a write would change the parent's design.
    if (m_nSwapOwner != GetCurrentProcessId())
      ThrowFileException(CFileException::accessDenied, m_strSwapPath);
    bool newBlocks = false;
    // A tile keeps its blocks, but one whose size changed since it reserved
    // them (a packed tile evicted later unpacked, or the reverse) would either
    // overrun its neighbours or be read back at the wrong length: it moves.
    if (tile->nSwapBlock >= 0 && m_aSwapBlocks[tile->nSwapBlock].bytes != tile->nMemBytes)
      FreeSwapBlocksLocked(tile);
    if (tile->nSwapBlock < 0)
    {
      tile->nSwapBlock = AllocSwapBlocksLocked(tile->nMemBytes);
      newBlocks = true;
    }
    // A tile written in part row by row goes out whole: its other rows blank.
    FillRowsLocked(tile);
    // The write happens without the lock: other threads go on with other
    // tiles, and those who want this one wait until it is idle.
    tile->bBusy = true;
    const BYTE* data = tile->pData;
    const std::int64_t bytes = tile->nMemBytes;
    const std::int64_t offset = static_cast<std::int64_t>(tile->nSwapBlock) * m_nBlockSize;
    m_nEvictingBytes += bytes;
    lock.unlock();
    try
    {
      GrowSwapFile(offset + bytes);
      WriteSwap(m_swapFile, data, bytes, offset);
    }
    catch (...)
    {
      // The tile stays in memory and in the ring; blocks it took just now go back.
      lock.lock();
      m_nEvictingBytes -= bytes;
      if (newBlocks)
        FreeSwapBlocksLocked(tile);
      if (!(tile->nFlags & TILE_PACKED))
        tile->nPinState.fetch_or(TILE_PIN_READY, std::memory_order_release);
      EndBusy(tile);
      throw;
    }
    lock.lock();
    m_nEvictingBytes -= bytes;
    ++m_nSwapWrites;
    tile->nFlags |= TILE_IN_SWAP;
    if (tile->nFlags & TILE_PACKED)
      tile->nFlags |= TILE_SWAP_PACKED;
    else
      tile->nFlags &= ~TILE_SWAP_PACKED;
    EndBusy(tile);
  }
  RemoveFromMemory(tile);
  ReleaseBuffer(tile->pData, tile->nMemBytes, !(tile->nFlags & TILE_PACKED));
  tile->pData = nullptr;
  tile->nMemBytes = 0;
  tile->nPackedLen = 0;
  tile->nFlags &= ~(TILE_IN_MEMORY | TILE_PACKED);
}

void CTileMemory::EvictTile(IMAGETILE* tile)
{
  Lock lock(m_mutex);
  m_idle.wait(lock, [&] { return !tile->bBusy; });
  if (!(tile->nFlags & TILE_IN_MEMORY))
    return;
  std::uint32_t s = tile->nPinState.load(std::memory_order_acquire);
  if ((s & TILE_PIN_COUNT) ||
      !tile->nPinState.compare_exchange_strong(s, s & ~TILE_PIN_READY, std::memory_order_acq_rel))
    return;
  EvictClaimed(lock, tile);
}

// Bringing tiles in.

BYTE* CTileMemory::Fetch(IMAGETILE* tile, FetchMode mode, bool* skipped, int row)
{
  Lock lock(m_mutex);
  bool skippedBlank = false;
  for (;;)
  {
    m_idle.wait(lock, [&] { return !tile->bBusy; });
    if (IsReady(tile))
    {
      if (skipped)
        *skipped = skippedBlank;
      // Unpacked in memory. READY only goes away under the lock, so the pin
      // taken here cannot race an eviction.
      if (mode == FetchMode::pin || mode == FetchMode::overwrite || mode == FetchMode::row)
        tile->nPinState.fetch_add(1, std::memory_order_relaxed);
      if (mode != FetchMode::row || !TakeRow(tile, row))
        FillRowsLocked(tile);
      if (mode != FetchMode::peek)
      {
        Unlink(tile);
        LinkAtHead(tile);
      }
      return tile->pData;
    }
    if (tile->nFlags & TILE_IN_MEMORY)
    {
      // Packed in memory.
      if (mode == FetchMode::peek)
        return tile->pData;
      UnpackTile(lock, tile);
      continue;
    }
    if (mode == FetchMode::peek && !(tile->nFlags & (TILE_IN_SWAP | TILE_IN_FILE)))
      return nullptr;
    skippedBlank = LoadTile(lock, tile, mode);
  }
}

template <class Fill>
BYTE* CTileMemory::FillOutsideLock(Lock& lock, IMAGETILE* tile, std::int64_t size, std::int64_t grow, bool poolable,
                                   Fill fill)
{
  BYTE* buffer = nullptr;
  bool pending = false;
  try
  {
    MakeRoomLocked(lock, grow, poolable ? size : 0);
    if (poolable)
      buffer = TakePooled(size);
    m_nPendingBytes += grow;
    pending = true;
    lock.unlock();
    if (!buffer)
      buffer = AllocTileBytes(static_cast<std::size_t>(size));
    fill(buffer);
    lock.lock();
  }
  catch (...)
  {
    if (!lock.owns_lock())
      lock.lock();
    if (pending)
      m_nPendingBytes -= grow;
    ReleaseBuffer(buffer, size, poolable);
    EndBusy(tile);
    throw;
  }
  m_nPendingBytes -= grow;
  return buffer;
}

bool CTileMemory::LoadTile(Lock& lock, IMAGETILE* tile, FetchMode mode)
{
  enum
  {
    fromSwap,
    fromFile,
    blank
  } source;
  std::int64_t size;
  bool packed;
  if (tile->nFlags & TILE_IN_SWAP)
  {
    source = fromSwap;
    // A block beyond the table belongs to a swap file replaced since.
    if (tile->nSwapBlock < 0 || tile->nSwapBlock >= m_nSwapBlocksUsed)
      ThrowFileException(CFileException::endOfFile, m_strSwapPath);
    size = m_aSwapBlocks[tile->nSwapBlock].bytes;
    packed = (tile->nFlags & TILE_SWAP_PACKED) != 0;
  }
  else if (tile->nFlags & TILE_IN_FILE)
  {
    source = fromFile;
    if (!tile->pImage || !tile->pImage->m_pImageFile)
      ThrowFileException(CFileException::invalidFile,
                         tile->pImage ? tile->pImage->m_pszDir + tile->pImage->m_pszTitle : std::string());
    packed = (tile->nFlags & TILE_FILE_PACKED) != 0;
    // Lengths come from the file: an unpacked copy is exactly the tile, and a
    // packed one spends at least one byte per pair, at most one pair per byte
    // (plus one partial pair per 24-bit plane).
    std::int64_t maxLen = packed ? 2 * static_cast<std::int64_t>(tile->nBytes) + 6 : tile->nBytes;
    if (tile->nFileLen <= 0 || tile->nFileLen > maxLen || (!packed && tile->nFileLen != tile->nBytes) ||
        tile->nFileOffset < 0)
      throw IDS_FILE_BAD_DATA;
    size = tile->nFileLen;
  }
  else
  {
    source = blank;
    size = tile->nBytes;
    packed = false;
  }
  const BYTE blankByte = tile->pImage ? tile->pImage->GetBlankByte() : 0xFF;
  // Bytes of each row that hold only pixels, which an overwriting writer
  // replaces; the rest of the row is made blank as in any new tile.
  const std::size_t pixelBytes =
    tile->pImage ? static_cast<std::size_t>(tile->width) * tile->pImage->m_nBits / 8 : 0;
  const bool skipBlank =
    (mode == FetchMode::overwrite || mode == FetchMode::row) && source == blank && pixelBytes > 0;

  tile->bBusy = true;
  const std::int64_t offset = static_cast<std::int64_t>(tile->nSwapBlock) * m_nBlockSize;
  BYTE* buffer = FillOutsideLock(lock, tile, size, size, !packed, [&](BYTE* dst) {
    switch (source)
    {
    case fromSwap:
      // A short read means the swap file was cut behind our back: never hand
      // out a tile of garbage.
      SwapInTile(m_swapFile, dst, size, offset);
      break;
    case fromFile: tile->pImage->ReadTileFromFile(tile, dst); break;
    case blank:
      if (!skipBlank)
        std::memset(dst, blankByte, static_cast<std::size_t>(size));
      else if (pixelBytes < static_cast<std::size_t>(tile->stride))
        for (int r = 0; r < tile->rows; ++r)
          std::memset(dst + static_cast<std::size_t>(r) * tile->stride + pixelBytes, blankByte,
                      tile->stride - pixelBytes);
      break;
    }
  });
  tile->pData = buffer;
  tile->nMemBytes = static_cast<int>(size);
  // Published with the tile by AddToMemory.
  tile->nRowsFilled.store(skipBlank && mode == FetchMode::row ? 0 : kAllRowsFilled, std::memory_order_relaxed);
  if (source == blank)
    tile->nFlags = 0; // never written, no copy anywhere
  if (packed)
  {
    tile->nFlags |= TILE_PACKED;
    tile->nPackedLen = static_cast<int>(size);
  }
  else
  {
    tile->nFlags &= ~TILE_PACKED;
    tile->nPackedLen = 0;
  }
  AddToMemory(tile);
  EndBusy(tile);
  return skipBlank;
}

void CTileMemory::FillRows(IMAGETILE* tile)
{
  Lock lock(m_mutex);
  FillRowsLocked(tile);
}

// Whole-row writers take rows without the lock, so the rows are claimed first
// (marked as being filled, which sends every such writer to this lock), then
// filled, then released as all filled. Rows taken before stay the writers'.
void CTileMemory::FillRowsLocked(IMAGETILE* tile)
{
  int filled = tile->nRowsFilled.load(std::memory_order_acquire);
  while (filled >= 0 && filled < tile->rows)
  {
    if (!tile->nRowsFilled.compare_exchange_weak(filled, kFillingRows, std::memory_order_acq_rel))
      continue;
    const BYTE blankByte = tile->pImage ? tile->pImage->GetBlankByte() : 0xFF;
    std::memset(tile->pData + static_cast<std::size_t>(filled) * tile->stride, blankByte,
                static_cast<std::size_t>(tile->rows - filled) * tile->stride);
    tile->nRowsFilled.store(kAllRowsFilled, std::memory_order_release);
    return;
  }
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

void CTileMemory::UnpackTile(Lock& lock, IMAGETILE* tile)
{
  tile->bBusy = true;
  Unlink(tile);
  LinkAtHead(tile);
  const std::int64_t grow = static_cast<std::int64_t>(tile->nBytes) - tile->nMemBytes;
  BYTE* buffer = FillOutsideLock(lock, tile, tile->nBytes, grow, true, [&](BYTE* dst) { DecodeTile(tile, dst); });
  FreeTileBytes(tile->pData);
  tile->pData = buffer;
  m_nPackedBytes -= tile->nMemBytes;
  tile->nMemBytes = tile->nBytes;
  m_nUnpackedBytes += tile->nBytes;
  tile->nFlags &= ~TILE_PACKED; // nPackedLen keeps the packed length
  tile->nPinState.fetch_or(TILE_PIN_READY, std::memory_order_release);
  EndBusy(tile);
}

// Swap blocks.

// A swap file that grows write by write makes the file system find room and
// record an extent for every tile (the first pass over a big design writes
// thousands), and tiles with gaps between their blocks leave it in as many
// pieces. Reserving the space ahead in large steps does that work once per
// step. Only an optimisation: where the file system cannot reserve, the
// writes grow the file as before, and a full disc shows in the write itself.
// Runs without the lock; threads racing to grow reserve overlapping ranges,
// which is harmless.
void CTileMemory::GrowSwapFile(std::int64_t end)
{
  std::int64_t reserved = m_nSwapReserved.load(std::memory_order_relaxed);
  if (end <= reserved || m_nSwapLock < 0)
    return;
  const std::int64_t target = (end + kSwapGrowStep - 1) / kSwapGrowStep * kSwapGrowStep;
  if (::fallocate(m_nSwapLock, FALLOC_FL_KEEP_SIZE, reserved, target - reserved) != 0)
    return;
  while (reserved < target &&
         !m_nSwapReserved.compare_exchange_weak(reserved, target, std::memory_order_relaxed))
  {
  }
}

std::int64_t CTileMemory::GetSwapReserved() const
{
  return m_nSwapReserved.load(std::memory_order_relaxed);
}

int CTileMemory::AllocSwapBlocks(int bytes)
{
  Lock lock(m_mutex);
  return AllocSwapBlocksLocked(bytes);
}

int CTileMemory::AllocSwapBlocksLocked(int bytes)
{
  int k = std::max(1, BlocksFor(bytes));
  // First fit; every entry below m_nFirstFreeBlock is taken, so the scan
  // starts there instead of walking the whole table for each new tile.
  int s = m_nFirstFreeBlock;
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
    m_aSwapBlocks.push_back({FALSE, bytes});
    ++m_nSwapBlocksUsed;
  }
  for (int i = 0; i < k; ++i)
    m_aSwapBlocks[s + i] = {TRUE, bytes};
  if (s == m_nFirstFreeBlock)
    m_nFirstFreeBlock = s + k;
  return s;
}

void CTileMemory::FreeSwapBlocks(IMAGETILE* tile)
{
  Lock lock(m_mutex);
  FreeSwapBlocksLocked(tile);
}

void CTileMemory::FreeSwapBlocksLocked(IMAGETILE* tile)
{
  // A block beyond the table belongs to a swap file that was replaced since.
  if (tile->nSwapBlock >= 0 && tile->nSwapBlock < m_nSwapBlocksUsed)
  {
    int k = std::max(1, BlocksFor(m_aSwapBlocks[tile->nSwapBlock].bytes));
    for (int i = 0; i < k && tile->nSwapBlock + i < m_nSwapBlocksUsed; ++i)
      m_aSwapBlocks[tile->nSwapBlock + i].used = FALSE;
    m_nFirstFreeBlock = std::min(m_nFirstFreeBlock, tile->nSwapBlock);
  }
  tile->nSwapBlock = -1;
  tile->nFlags &= ~TILE_IN_SWAP;
}

void CTileMemory::ReleaseTile(IMAGETILE* tile)
{
  Lock lock(m_mutex);
  m_idle.wait(lock, [&] { return !tile->bBusy; });
  assert(!(tile->nPinState.load(std::memory_order_relaxed) & TILE_PIN_COUNT) && "a pinned tile is destroyed");
  if (tile->nFlags & TILE_IN_MEMORY)
    RemoveFromMemory(tile);
  ReleaseBuffer(tile->pData, tile->nMemBytes, !(tile->nFlags & TILE_PACKED) && tile->nMemBytes == tile->nBytes);
  tile->pData = nullptr;
  tile->nMemBytes = 0;
  FreeSwapBlocksLocked(tile);
}

CTileOverwritePin::~CTileOverwritePin()
{
  if (!m_pTile)
    return;
  if (m_bUnfilled)
    std::memset(m_pData, m_pTile->pImage ? m_pTile->pImage->GetBlankByte() : 0xFF,
                static_cast<std::size_t>(m_pTile->nBytes));
  m_pTile->nPinState.fetch_sub(1, std::memory_order_release);
}

IMAGETILE::~IMAGETILE()
{
  g_tileMemory.ReleaseTile(this);
}

// The image side of paging: how a tile's bytes come into memory.

BYTE* CTiledImage::GetTileData(IMAGETILE* tile)
{
  return g_tileMemory.Fetch(tile, CTileMemory::FetchMode::use);
}

BYTE* CTiledImage::PeekTileData(IMAGETILE* tile)
{
  return g_tileMemory.Fetch(tile, CTileMemory::FetchMode::peek);
}

void CTiledImage::ReadTileFromFile(IMAGETILE* tile, BYTE* dst)
{
  std::lock_guard<std::mutex> lock(m_fileReadLock);
  m_pImageFile->Seek(tile->nFileOffset);
  if (m_pImageFile->Read(dst, static_cast<UINT>(tile->nFileLen)) != static_cast<UINT>(tile->nFileLen))
    ThrowFileException(CFileException::endOfFile, m_pImageFile->GetFilePath());
}
