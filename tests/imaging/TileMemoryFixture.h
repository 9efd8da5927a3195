#pragma once
// Starts the program's tile memory fresh for each test, with a swap file in a
// folder of the test's own and a memory budget the test chooses.
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class TileMemoryTest : public ::testing::Test
{
protected:
  // Plenty of memory: nothing is evicted unless a test shrinks the budget.
  void SetUp() override { StartTileMemory(std::int64_t(8) << 30, 25); }

  // Budget: tiles may hold (totalPhys - reserve) bytes, the reserve being
  // clamped as the profile setting would be.
  void StartTileMemory(std::int64_t totalPhys, int freeMemMB) { g_tileMemory.Init(totalPhys, freeMemMB, m_dir.Path()); }

  // A budget in which `bytes` (below 20 MB) of tiles fit: the reserve, at most
  // half of memory, takes the other half.
  void StartWithTileBudget(std::int64_t bytes) { StartTileMemory(2 * bytes, 20); }

  TempDir m_dir;
};

// Evicting the tile with the swap file on a full disk reports it, and the
// tile stays in memory.
inline void ExpectEvictionReportsAFullDisk(IMAGETILE* t)
{
  try
  {
    g_tileMemory.EvictTile(t);
    FAIL() << "a full disk must be reported";
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
  }
  EXPECT_TRUE(t->nFlags & TILE_IN_MEMORY);
}

// Every byte of the tile's buffer, padding included.
inline std::vector<BYTE> TileBytes(IMAGETILE* t)
{
  CTilePin pin(t);
  return std::vector<BYTE>(pin.Data(), pin.Data() + t->nBytes);
}

// The tiled file a layer is bound to, held in memory. Counts reads, and can be
// cut short to show what a damaged file does.
class CMemoryTiledFile : public CTiledFileBinding
{
public:
  explicit CMemoryTiledFile(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
  void Seek(std::int64_t offset) override { m_pos = offset; }
  UINT Read(void* buffer, UINT count) override
  {
    ++m_nReads;
    std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(count, std::int64_t(m_bytes.size()) - m_pos));
    if (n > 0)
      std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<std::size_t>(n));
    m_pos += n;
    return static_cast<UINT>(n);
  }
  std::string GetFilePath() const override { return "memory.zuf"; }

  std::vector<BYTE> m_bytes;
  std::int64_t m_pos = 0;
  int m_nReads = 0;
};

// A progress display that cancels at a chosen step of a chosen progress object
// (counted from 1 in order of creation).
class CCancellingProgress : public CProgressBackend
{
public:
  CCancellingProgress(int progressNumber, int stepNumber) : m_nCancelProgress(progressNumber), m_nCancelStep(stepNumber)
  {
    m_pOld = SetProgressBackend(this);
  }
  ~CCancellingProgress() override { SetProgressBackend(m_pOld); }
  void Begin(CTimedProgressCtrl*) override
  {
    ++m_nProgress;
    m_nSteps = 0;
  }
  int Step(CTimedProgressCtrl*) override
  {
    ++m_nSteps;
    return m_nProgress == m_nCancelProgress && m_nSteps == m_nCancelStep ? VK_ESCAPE : 0;
  }
  void End(CTimedProgressCtrl*) override {}

private:
  int m_nCancelProgress;
  int m_nCancelStep;
  int m_nProgress = 0;
  int m_nSteps = 0;
  CProgressBackend* m_pOld;
};
