#pragma once
// The colour adjust data file (.caf), written from a scanned test card and
// read by the image correction and the file dialogs.
//
// The colour adjust lattice: 129 x 129 x 129 nodes, node (i, j, k) standing
// for the scanned colour (2i, 2j, 2k), i on red, j on green, k on blue; entry
// (i x 129 + j) x 129 + k, 4 bytes each: blue, green, red of the colour to
// print, then a flag (0 empty, 1 filled, 2 boundary node, 3 outer band).
//
// The file, 17,177,608 bytes:
//   offset     size       content
//   0          50         magic "caf1.00 Orvo Color Adjust Data File", zero-filled
//   50         256        scanner text, zero-terminated, zero-filled
//   306        256        printer text, zero-terminated, zero-filled
//   562        3533       comment text, zero-terminated, zero-filled
//   4095       1          0
//   4096       8,586,756  first block: the refined lattice
//   8,590,852  8,586,756  second block: the boundary map, same node order; an
//                         entry is either a copy of the node's first-block
//                         entry or a redirect: bytes 0, 1, 2 the k, j, i of
//                         a boundary node, byte 3 the node's earlier flag
// A file is recognised by its first seven bytes, exactly "caf1.00".
#include "platform/core/Types.h"

#include <cstddef>
#include <memory>
#include <string>

constexpr int ADJUST_SIDE = 129;
constexpr int ADJUST_NODES = ADJUST_SIDE * ADJUST_SIDE * ADJUST_SIDE; // 2,146,689
constexpr std::size_t ADJUST_BLOCK_BYTES = 4 * std::size_t(ADJUST_NODES);
constexpr std::size_t CAF_HEADER_BYTES = 4096;
constexpr std::size_t CAF_FILE_BYTES = CAF_HEADER_BYTES + 2 * ADJUST_BLOCK_BYTES; // 17,177,608
constexpr std::size_t CAF_MAGIC_BYTES = 50;
constexpr std::size_t CAF_SCANNER_OFFSET = 50, CAF_PRINTER_OFFSET = 306, CAF_COMMENT_OFFSET = 562;
// The longest texts the fields hold, each before its terminator.
constexpr std::size_t CAF_SCANNER_MAX = 255, CAF_PRINTER_MAX = 255, CAF_COMMENT_MAX = 3532;
inline constexpr char CAF_MAGIC[] = "caf1.00 Orvo Color Adjust Data File";

constexpr std::size_t AdjustNodeIndex(int i, int j, int k)
{
  return (std::size_t(i) * ADJUST_SIDE + std::size_t(j)) * ADJUST_SIDE + std::size_t(k);
}

// The two blocks, zeroed at allocation so that nodes no step writes never
// carry stale memory into a file. Without second only the first is made.
// A failed allocation throws CMemoryException.
class CColorAdjustBlocks
{
public:
  explicit CColorAdjustBlocks(bool second = true);
  BYTE* First() const { return m_pFirst.get(); }
  BYTE* Second() const { return m_pSecond.get(); }

private:
  std::unique_ptr<BYTE[]> m_pFirst, m_pSecond;
};

struct CAFTEXTS
{
  std::string scanner, printer, comment;
};

// The 4096-byte header. Texts longer than their fields are cut to 255, 255
// and 3532 bytes, at a character boundary of their UTF-8, so the terminator
// stays; an empty comment leaves bytes 562..4095 zero.
std::string BuildColorAdjustHeader(const CAFTEXTS& texts);

// Reads the header texts of a file, each bounded by its field: 0 when the
// file is a colour adjust data file, -1 when it cannot be opened (or the name
// is empty), -2 when its first seven bytes are not "caf1.00".
int ReadColorAdjustHeader(const std::string& path, CAFTEXTS* texts);

// Writes header and both blocks safely (a temporary renamed over the file).
// Throws CFileException naming path.
void WriteColorAdjustFile(const std::string& path, const std::string& scanner, const std::string& printer,
                          const std::string& comment, const CColorAdjustBlocks& blocks);

// Reads the first block and, when second is given, the second. The file is
// checked whole before anything is read: one that cannot be opened, is not a
// colour adjust data file (CFileException::invalidFile) or is shorter than
// CAF_FILE_BYTES (CFileException::endOfFile) throws before a block is read,
// so no buffer is ever left part filled by a short file. What was read is
// made safe to follow (BoundColorAdjustData).
void ReadColorAdjustFile(const std::string& path, BYTE* first, BYTE* second);

// Keeps what a crafted file holds inside the lattice: first-block flags keep
// their two stored bits; second-block entries of empty and outer-band nodes
// (the entries read as redirects) have coordinates of at most 128; byte 3 of
// a boundary node's second-block entry, where the correction keeps a depth,
// starts at 0. second may be null.
void BoundColorAdjustData(BYTE* first, BYTE* second);
