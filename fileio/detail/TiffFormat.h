#pragma once
// The TIFF layout the program writes, the PackBits coder, and the strip reader
// core shared by the TIFF and .zus readers. Not part of the library's
// interface; CImageFile (TiffFile.cpp, ZusFile.cpp) drives these.
//
// File written by the own writer (little-endian; n IFD entries, s strips):
//   0        "II", 42, 8 (the IFD offset)
//   8        n, then n entries of 12 bytes, then 0 (no next IFD)
//   14 + 12n XResolution dpi/1, then 22 + 12n YResolution dpi/1
//   30 + 12n 24-bit only: BitsPerSample 8, 8, 8 (6 bytes)
//   ...      8-bit with palette only: ColorMap, 256 red, 256 green, 256 blue,
//            16-bit each (8-bit value x 257)
//   ...      s > 1 only: s strip offsets, then s strip byte counts
//   header area end: the strips, in order, without gaps
//   then     the layer extras (tag 40001), and for .zus the 21-byte channel
//            list and the 6400-byte ink table
// IFD entries, always in this order: 254, 256, 257, 258, 259, 262, 273, 277,
// 278, 279, 282, 283, 284, 296, 317, [320], [40001]; a .zus adds 40016,
// 40017, 40013, 40014.
#include "platform/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct tiff; // libtiff's handle

namespace tiff_detail {

// --- PackBits ------------------------------------------------------------------

// Worst-case encoded size of count bytes (literal runs of 128 bytes and a
// header each, plus a partial run).
inline std::size_t PackBitsMaxSize(std::size_t count)
{
  return count + (count + 127) / 128 + 2;
}

// Encodes one row; runs never cross the row end. A repeat of two equal bytes
// joins an open literal run of 1 to 126 bytes instead of breaking it. dst
// needs PackBitsMaxSize(count) bytes. Returns the bytes written.
std::size_t PackBitsEncodeRow(const BYTE* src, std::size_t count, BYTE* dst);

// count 3-byte pixels from src to dst with their first and third bytes
// swapped (red, green, blue to blue, green, red and back). src and dst are
// the same or do not overlap.
void SwapRedAndBlue(const BYTE* src, BYTE* dst, std::size_t count);

// --- Writing -------------------------------------------------------------------

// What the writer needs to know to lay out the header area. Strip offsets
// and byte counts are filled while the rows are written.
struct TIFFWRITEPLAN
{
  int width = 0;
  int height = 0;
  int bits = 8;               // 1, 8 or 24
  int dpi = 300;
  int compression = 1;        // 1 none, 32773 PackBits
  const RGBQUAD* palette = nullptr; // 8-bit only; nullptr: grey, no ColorMap
  bool extras = false;        // tag 40001 is written
  std::uint32_t extrasOffset = 0;
  std::uint32_t extrasCount = 0; // thumbnail rows bytes + 20
  bool zus = false;           // the four ink entries follow
  std::int32_t inkKind = -1;
  std::int32_t inkMode = 0;
  std::uint32_t channelListOffset = 0;
  std::uint32_t inkTableOffset = 0;

  // Planned by PlanTiffStrips.
  std::int64_t rowBytes = 0;  // (bits x width + 7) / 8, not rounded up
  int rowsPerStrip = 0;
  int strips = 0;
  std::vector<std::uint32_t> stripOffsets;
  std::vector<std::uint32_t> stripCounts;
};

constexpr int TIFF_MAX_STRIP_BYTES = 30720;

// Rows per strip = 30720 / row bytes (at least 1), strips = ceil(height /
// rows per strip). Bits other than 1, 8 and 24 throw IDS_FILE_BAD_DATA.
void PlanTiffStrips(TIFFWRITEPLAN& plan);
int TiffEntryCount(const TIFFWRITEPLAN& plan);
// 12n + 30, + 6 for 24-bit, + 1536 with a palette, + 8s when s > 1: the
// offset of the first strip.
std::int64_t TiffHeaderAreaSize(const TIFFWRITEPLAN& plan);
// The whole header area: header, IFD, resolutions, bits, colour map, strip
// tables. The strip tables must be complete.
std::vector<BYTE> BuildTiffHeaderArea(const TIFFWRITEPLAN& plan);

// --- Reading -------------------------------------------------------------------

// Where the strip reader gets its bytes: positioned reads on one open file.
class CTiffByteSource
{
public:
  virtual ~CTiffByteSource() = default;
  // Up to count bytes at offset; fewer at the end of the file.
  virtual UINT ReadAt(std::int64_t offset, void* buffer, UINT count) = 0;
  // Exactly count bytes at offset, or IDS_FILE_BAD_DATA.
  virtual void ReadExactAt(std::int64_t offset, void* buffer, UINT count);
  virtual std::int64_t Size() = 0;
};

struct TIFFIFDENTRY
{
  WORD tag = 0;
  WORD type = 0;
  std::uint32_t count = 0;
  BYTE raw[4] = {};       // the value field as stored
  std::uint32_t value = 0; // the first value when it fits, else the offset
};

// The header of a TIFF as the own readers take it.
struct TIFFINFO
{
  bool bigEndian = false;
  int width = 0;
  int height = 0;
  int bits = 0;          // bits per pixel: BitsPerSample x samples
  int samples = 1;       // SamplesPerPixel; without that entry, the count of BitsPerSample
  int bitsPerSample = 1; // a file without the entry has one bit a sample
  int bitsCount = 0;     // count of the BitsPerSample entry
  int compression = 1;
  int photometric = -1;  // -1: no tag
  int planar = 1;
  int fillOrder = 1;     // 2: the lowest bit of a byte comes first
  int dpi = 0;
  std::int64_t rowsPerStrip = 0; // 0: no tag (one strip)
  bool tiled = false;
  std::vector<std::uint64_t> stripOffsets;
  std::vector<std::uint64_t> stripCounts;
  bool hasPalette = false;
  int paletteEntries = 0; // 256, or 2 for a two-entry .zus map
  RGBQUAD palette[256] = {};
  bool hasExtras = false;
  std::uint32_t extrasOffset = 0;
  std::uint32_t extrasCount = 0;
  std::vector<TIFFIFDENTRY> entries; // every entry, in file order
};

// Reads the 8-byte header and the first IFD, bounded: at most 127 entries (1537
// bytes), strip tables checked against the file size. zus selects the .zus
// rules ("II" or "MM" only, BitsPerSample count 1 or 3, ColorMap of 768 or 6
// values). Throws IDS_NOT_SUPPORT_FORMAT (short header, bad byte order mark),
// IDS_FILE_BAD_DATA (bad IFD, short reads), IDS_NOT_SUPPORT_COMPRESSION
// (unequal samples, BitsPerSample counts .zus does not take).
void ReadTiffHeader(CTiffByteSource& source, bool zus, TIFFINFO& info);

// How a file's rows are stored: planes (the sample count of a file with
// separate planes, else 1) and the bytes of one stored row of one plane.
struct TIFFROWLAYOUT
{
  int planes = 1;
  int samples = 1;
  int bitsPerSample = 0;
  std::int64_t rowBytes = 0;
};

// The layout that SamplesPerPixel, BitsPerSample (one value, or one per
// sample) and PlanarConfiguration give together. Entries that disagree
// throw IDS_NOT_SUPPORT_COMPRESSION; sides outside 1..2^24 throw
// IDS_FILE_BAD_DATA.
TIFFROWLAYOUT TiffRowLayout(const TIFFINFO& info);
// The layouts the own reader decodes: one sample of 1 or 8 bits, or three
// samples of 8 bits (red, green, blue), together or in three planes.
bool OwnReaderDecodes(const TIFFROWLAYOUT& layout);
// The most bytes one stored byte of a strip can decode to: 1 uncompressed,
// 64 PackBits, 1032 Deflate, 3640 LZW (a code of 9 bits or more stands for
// at most 4096 bytes), 4096 JPEG (a whole stream spends at least one bit on
// every 8 x 8 block of samples, 12-bit samples taking two bytes and
// subsampled colour counted as upsampled), and a generous 65536 for codecs
// without a tight bound (fax codes of blank rows, the old JPEG form whose
// data may lie outside its strips, LZMA, Zstandard).
std::int64_t MaxDecodedBytesPerStoredByte(int compression);

// Reads the values of an entry of SHORT or LONG type (inline or at its offset),
// bounded by maxCount and the file size; other types or a short read throw
// IDS_FILE_BAD_DATA.
std::vector<std::uint64_t> ReadTiffEntryValues(CTiffByteSource& source, const TIFFINFO& info, const TIFFIFDENTRY& e,
                                                std::uint32_t maxCount);

// Decodes one PackBits row from [src, end) into rowBytes bytes: a repeat is
// cut at the row end and a literal run stops at it (the rest of the literal
// stays unread, as libtiff does); header 128 is a no-op. Returns the bytes
// consumed; -1 when the input ends before the row is full.
std::ptrdiff_t PackBitsDecodeRow(const BYTE* src, const BYTE* end, BYTE* dst, std::size_t rowBytes);

// Reads rows strip by strip, every strip at its own offset: uncompressed or
// PackBits. "Rows" are rows of one plane for planar files: plane 0's rows,
// then plane 1's, then plane 2's.
class CTiffRowDecoder
{
public:
  // rowBytes: bytes of one stored row; rows: all rows to read (height, or 3 x
  // height for planar files). Compressions other than 1 and 32773 throw
  // IDS_NOT_SUPPORT_COMPRESSION. Strip tables that do not cover the rows,
  // and strips that lie outside the file or are too short for their rows
  // (all of them uncompressed, two bytes per 128 with PackBits), throw
  // IDS_FILE_BAD_DATA: nothing is sized by a file that cannot hold it.
  void Start(CTiffByteSource* source, const TIFFINFO& info, std::int64_t rowBytes, std::int64_t rows);
  // The next stored row; a strip that ends early or lies outside the file
  // throws IDS_FILE_BAD_DATA.
  void ReadRow(BYTE* dst);
  std::int64_t RowsRead() const { return m_nRow; }
  // Rows of 3-byte pixels are handed out with their first and third bytes
  // swapped (red, green, blue as blue, green, red).
  void SetSwapRedAndBlue(bool swap) { m_bSwapRedAndBlue = swap; }
  // Continues at row (the first row of a plane), for reading the planes of a
  // planar file side by side.
  void SkipRows(std::int64_t rows);
  void Reset();

private:
  // Rows of strip k (the last strip of a plane may hold fewer).
  std::int64_t RowsInStrip(std::int64_t strip) const;
  // Stored bytes of strip k: its byte count, or what the file gives it.
  std::uint64_t StripBytes(std::size_t strip) const;
  void BeginStrip(std::int64_t strip);
  // Makes at least n bytes of the current strip available at m_nPos, or all
  // that is left; returns what is available.
  std::size_t Ensure(std::size_t n);

  CTiffByteSource* m_pSource = nullptr;
  int m_nCompression = 1;
  std::int64_t m_nRowBytes = 0;
  std::int64_t m_nRows = 0;
  std::int64_t m_nPlaneHeight = 0;
  std::int64_t m_nRowsPerStrip = 0;
  std::vector<std::uint64_t> m_offsets;
  std::vector<std::uint64_t> m_counts;
  std::int64_t m_nFileSize = 0;
  std::int64_t m_nRow = 0;
  bool m_bSwapRedAndBlue = false;

  // The window of the current strip: bytes [m_nWinStart, m_nWinStart + fill)
  // of the file; m_nStripEnd bounds reads.
  std::vector<BYTE> m_window;
  std::size_t m_nPos = 0;
  std::size_t m_nFill = 0;
  std::int64_t m_nNextRead = 0;
  std::int64_t m_nStripEnd = 0;
};

// What a CImageFile keeps between the calls of a TIFF or .zus stream.
struct TIFFSTATE
{
  TIFFSTATE() = default;
  ~TIFFSTATE(); // closes pTiff
  TIFFSTATE(const TIFFSTATE&) = delete;
  TIFFSTATE& operator=(const TIFFSTATE&) = delete;

  // Writing.
  TIFFWRITEPLAN plan;
  bool zus = false;
  int stripsDone = 0;         // strips closed so far
  int stripRows = 0;          // rows in it so far
  std::uint32_t stripBytes = 0;
  std::int64_t nextOffset = 0; // where the next strip starts
  std::vector<BYTE> encode;   // one encoded (or colour-swapped) row

  // Reading.
  TIFFINFO info;
  std::unique_ptr<CTiffByteSource> source;
  CTiffRowDecoder decoders[3]; // one per plane of a planar file
  std::int64_t rowBytes = 0;  // bytes of a stored row (of one plane)
  std::int64_t planeRows = 0; // rows read of the planar stream
  // Rows decoded by libtiff: 1-bit fax-coded (CCITT) files.
  ::tiff* pTiff = nullptr;
  std::int64_t rowsPerStrip = 0;
  std::vector<BYTE> stripBuffer;
  std::int64_t stripIndex = -1;
  std::int64_t rowsRead = 0;
  std::vector<BYTE> raw; // a stored row before conversion
};

} // namespace tiff_detail
