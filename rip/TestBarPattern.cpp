/*
 * Builds a halftoned tint once and hands it out row by row. Build must come before GetNextRow, and
 * all instances share one unlocked read position.
 */
#include "rip/TestBarPattern.h"

#include "halftone/ErrorDiffusion.h"
#include "platform/core/Exceptions.h"

#include <climits>
#include <new>

namespace {

// The program-wide read position of the pattern.
int g_nBarBlock = 0;
int g_nBarRow = 0;

} // namespace

void CTestBarPattern::Build(int stripWidth, BYTE tint)
{
  g_nBarBlock = 0;
  g_nBarRow = 0;
  m_pattern.clear();
  m_pattern.shrink_to_fit();
  m_nTint = tint;
  m_nStripWidth = stripWidth;
  if (stripWidth < 1)
    return;
  // Keeps rowWidth below within an int.
  if (stripWidth > INT_MAX / BLOCK_ROWS)
    ThrowMemoryException();

  const int rowWidth = BLOCK_ROWS * stripWidth;
  std::vector<BYTE> pattern;
  try
  {
    pattern.assign(static_cast<std::size_t>(stripWidth) * PATTERN_ROWS, tint);
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
  CErrorDiffusion ed;
  if (!m_strParameterFile.empty())
    ed.SetParameterFile(m_strParameterFile);
  ed.Init(rowWidth, nullptr);
  ed.HalftoneRows(pattern.data(), rowWidth, rowWidth, BLOCKS, 0);
  // Stored only after diffusion succeeds, so a throw leaves no pattern.
  m_pattern = std::move(pattern);
}

const BYTE* CTestBarPattern::GetNextRow()
{
  if (m_pattern.empty())
    throw CMessageException(NOT_BUILT);
  // Counting up before reading skips row 0 of block 0. After row 90 comes row 0 of the next block,
  // and block 30 leads back to 1.
  if (++g_nBarRow == BLOCK_ROWS - 1)
  {
    g_nBarRow = 0;
    g_nBarBlock = g_nBarBlock % (BLOCKS - 1) + 1;
  }
  return m_pattern.data() + static_cast<std::size_t>(BLOCK_ROWS * g_nBarBlock + g_nBarRow) * m_nStripWidth;
}

int CTestBarPattern::GetReadBlock()
{
  return g_nBarBlock;
}

int CTestBarPattern::GetReadRow()
{
  return g_nBarRow;
}
