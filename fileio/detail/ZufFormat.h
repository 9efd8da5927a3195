#pragma once
// The tiled layer format (.zuf): records and the space bookkeeping of saves.
// Not part of the library's interface; CImageFile (ZufFile.cpp) drives it.
//
// Little-endian 32-bit integers, offsets from the start of the file.
//   ZUFHEADER, 92 bytes at 0: magic 0x08866679, directory entry count,
//     directory offset, 80 zero bytes.
//   ZUFDIRENTRY, 28 bytes: tag, count, offset, four values by tag:
//     40002 image        0 0 | width, height, bits, dpi
//     40008 interleave   0 0 | interleave, 0, 0, 0
//     40003 tile table   tiles, offset | tiles per tile row, tile rows,
//                        tile width, rows per tile
//     40001 thumbnail    pixels + 20, offset | width, height, 0, 0
//     40004 settings     448, offset (record order)
//     40005/40006 runs   runs, offset | 12, 0, 0, 0
//     320 palette        256, offset (blue, green, red, 0 each)
//     40007 preview      bytes, offset | width, height, bits, 0
//   ZUFTILEREC, 36 bytes per tile in tile order: present, stored length,
//     slot, packed, offset, 4 x 0.
// A file as written: header; tiles; tile table; thumbnail; settings; run
// lists; palette; preview; directory.
#include "platform/core/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zuf_detail {

constexpr std::uint32_t ZUF_MAGIC = 0x08866679;
constexpr int ZUF_HEADER_SIZE = 92;
constexpr int ZUF_DIRENTRY_SIZE = 28;
constexpr int ZUF_TILEREC_SIZE = 36;
// The directory is read whole into the 512 KB I/O buffer.
constexpr int ZUF_MAX_DIRENTRIES = 524288 / ZUF_DIRENTRY_SIZE;

constexpr int ZUF_TAG_THUMBNAIL = 40001;
constexpr int ZUF_TAG_IMAGE = 40002;
constexpr int ZUF_TAG_TILES = 40003;
constexpr int ZUF_TAG_SETTINGS = 40004;
constexpr int ZUF_TAG_RUNS1 = 40005;
constexpr int ZUF_TAG_RUNS2 = 40006;
constexpr int ZUF_TAG_PREVIEW = 40007;
constexpr int ZUF_TAG_INTERLEAVE = 40008;
constexpr int ZUF_TAG_PALETTE = 320;

// Offsets are unsigned: a layer file may reach 4 GB.
struct ZUFDIRENTRY
{
  std::int32_t tag = 0;
  std::int32_t count = 0;
  std::uint32_t offset = 0;
  std::int32_t values[4] = {};
};

struct ZUFTILEREC
{
  std::int32_t present = 0;
  std::int32_t length = 0;
  std::int32_t slot = 0;
  std::int32_t packed = 0;
  std::uint32_t offset = 0;
};

void EncodeZufHeader(int entries, std::uint32_t directoryOffset, BYTE out[ZUF_HEADER_SIZE]);
void EncodeDirEntry(const ZUFDIRENTRY& e, BYTE out[ZUF_DIRENTRY_SIZE]);
ZUFDIRENTRY DecodeDirEntry(const BYTE in[ZUF_DIRENTRY_SIZE]);
void EncodeTileRec(const ZUFTILEREC& r, BYTE out[ZUF_TILEREC_SIZE]);
ZUFTILEREC DecodeTileRec(const BYTE in[ZUF_TILEREC_SIZE]);

// Tiles per tile row and tile rows of the grid (the image model's rule):
// ceil(W / TW) and D x floor(H / (D x TH)) + min(H mod (D x TH), D).
std::int64_t ZufTilesPerRow(std::int64_t width, std::int64_t tileWidth);
std::int64_t ZufTileRows(std::int64_t height, std::int64_t interleave, std::int64_t tileHeight);

// Byte ranges [begin, end) of a file.
struct EXTENT
{
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

// The space of a tiled file during a save: what the file's current directory
// references (header, tile slots, tile table, blocks, directory) is taken;
// everything else, up to the end of the file and beyond, is free. New bytes
// are placed only into free space, so the file stays exactly as readable as
// before until the header is switched to the new directory.
class CZufSpace
{
public:
  // Marks [begin, begin + length) as taken; empty or negative ranges are ignored.
  void Take(std::int64_t begin, std::int64_t length);
  // The lowest free offset at or after 92 with length bytes free; marks it taken.
  std::int64_t Allocate(std::int64_t length);
  // The end of the last taken range (at least the header's end).
  std::int64_t End() const;
  void Clear() { m_taken.clear(); }

private:
  void Normalize() const;
  mutable std::vector<EXTENT> m_taken; // sorted and merged by Normalize
  mutable bool m_bSorted = true;
};

// What a CImageFile keeps during a save: the new tile table.
struct ZUFSTATE
{
  std::vector<ZUFTILEREC> tiles;
  int writes = 0; // writes that reached the file in this save
  std::string errorPath; // the file failures name
};

// A failure injected into the writes of a tiled-file save, for tests: called
// after each write that reached the file, with the number of writes so far;
// it may throw to stand for a failing disk or a killed program.
using ZufWriteHook = void (*)(const std::string& path, int writes);
ZufWriteHook SetZufWriteHook(ZufWriteHook hook);
ZufWriteHook GetZufWriteHook();

} // namespace zuf_detail
