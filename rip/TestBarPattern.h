#pragma once
// CTestBarPattern: the halftoned tint the print job's test bars are made of.
// The pattern is strip-width x 2852 bytes, one byte per dot (1 dot, 0 none),
// read as 2852 rows of strip-width bytes. It is diffused as 31 rows of 92
// strip widths, so consecutive pattern rows are neighbouring pieces of one
// diffused row and the bars show a smooth dot field rather than a repeated
// tile.
//
// GetNextRow walks blocks of 92 rows: rows 1..90 of block 0 after a build,
// then rows 0..90 of blocks 1..30 over and over; row 91 of every block is
// never used. The read position is one program-wide pair of
// counters, reset by every build and advanced by the print job's reader
// thread only.
#include "platform/core/Types.h"

#include <string>
#include <vector>

class CTestBarPattern
{
public:
  static constexpr int BLOCK_ROWS = 92;
  static constexpr int BLOCKS = 31;
  static constexpr int PATTERN_ROWS = BLOCK_ROWS * BLOCKS; // 2852
  static constexpr char NOT_BUILT[] = "halftonedbuffer have not been initialed!";

  // The selector file the diffusion reads; empty means the program's own.
  void SetParameterFile(const std::string& path) { m_strParameterFile = path; }

  // Builds the pattern of strip width w (dots, at least 1) and tint t (the
  // byte value every dot position starts from: 255 all dots, 0 none), and
  // resets the read position. A width below 1 leaves no pattern. Throws what
  // CErrorDiffusion::Init throws and CMemoryException; the old pattern is
  // gone either way.
  void Build(int stripWidth, BYTE tint);
  // The next pattern row (strip-width bytes, valid until the next Build).
  // Throws CMessageException(NOT_BUILT) without a pattern.
  const BYTE* GetNextRow();

  bool IsBuilt() const { return !m_pattern.empty(); }
  int GetStripWidth() const { return m_nStripWidth; }
  BYTE GetTint() const { return m_nTint; }
  const std::vector<BYTE>& GetPattern() const { return m_pattern; }

  // The program-wide read position: block 0..30, row 0..90.
  static int GetReadBlock();
  static int GetReadRow();

private:
  std::vector<BYTE> m_pattern;
  BYTE m_nTint = 0;
  int m_nStripWidth = 1;
  std::string m_strParameterFile;
};
