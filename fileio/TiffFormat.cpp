// The TIFF layout the program writes, the PackBits coder and the strip reader
// core (layout in detail/TiffFormat.h).
#include "fileio/detail/TiffFormat.h"

#include "fileio/detail/ImageFileDetail.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TIFF_SWAP_SSSE3 1
#endif

namespace tiff_detail {

// --- Pixels --------------------------------------------------------------------

namespace {

#ifdef TIFF_SWAP_SSSE3
// 16 pixels (48 bytes) a step: four overlapping 16-byte loads at 12-byte
// steps, each shuffled within its first 12 bytes, merged into three stores.
// All loads of a step come before its stores and reach no further than the
// next step's first byte plus 4, so src may be dst. Returns the pixels done.
__attribute__((target("ssse3"))) std::size_t SwapRedAndBlueSsse3(const BYTE* src, BYTE* dst, std::size_t count)
{
  const __m128i shuffle = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  const __m128i low12 = _mm_setr_epi32(-1, -1, -1, 0);
  const __m128i low4 = _mm_setr_epi32(-1, 0, 0, 0);
  const std::size_t bytes = 3 * count;
  std::size_t i = 0;
  // The last load of a step reads 52 bytes from its start.
  for (; i + 52 <= bytes; i += 48)
  {
    const BYTE* s = src + i;
    __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), shuffle);
    __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), shuffle);
    __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24)), shuffle);
    __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 36)), shuffle);
    __m128i out0 = _mm_or_si128(_mm_and_si128(a, low12), _mm_slli_si128(b, 12));
    __m128i out1 = _mm_unpacklo_epi64(_mm_srli_si128(b, 4), c);
    __m128i out2 = _mm_or_si128(_mm_and_si128(_mm_srli_si128(c, 8), low4), _mm_slli_si128(d, 4));
    BYTE* q = dst + i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), out0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16), out1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 32), out2);
  }
  return i / 3;
}
#endif

} // namespace

void SwapRedAndBlue(const BYTE* src, BYTE* dst, std::size_t count)
{
  std::size_t done = 0;
#ifdef TIFF_SWAP_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3)
    done = SwapRedAndBlueSsse3(src, dst, count);
#endif
  for (std::size_t i = 3 * done; done < count; ++done, i += 3)
  {
    const BYTE red = src[i], blue = src[i + 2];
    dst[i] = blue;
    dst[i + 1] = src[i + 1];
    dst[i + 2] = red;
  }
}

void CTiffByteSource::ReadExactAt(std::int64_t offset, void* buffer, UINT count)
{
  if (ReadAt(offset, buffer, count) != count)
    throw IDS_FILE_BAD_DATA;
}

// --- PackBits ------------------------------------------------------------------

std::size_t PackBitsEncodeRow(const BYTE* src, std::size_t count, BYTE* dst)
{
  BYTE* out = dst;
  BYTE* literalHeader = nullptr; // header byte of the open literal run
  int literalLength = 0;

  auto closeLiteral = [&] {
    if (literalHeader)
    {
      *literalHeader = static_cast<BYTE>(literalLength - 1);
      literalHeader = nullptr;
      literalLength = 0;
    }
  };
  auto addLiteral = [&](BYTE v) {
    if (!literalHeader)
    {
      literalHeader = out++;
      literalLength = 0;
    }
    *out++ = v;
    if (++literalLength == 128)
      closeLiteral();
  };
  // A repeat of r copies of v has ended.
  auto finishRepeat = [&](BYTE v, int r) {
    if (r == 1)
      addLiteral(v);
    else if (r == 2 && literalHeader && literalLength >= 1 && literalLength <= 126)
    {
      addLiteral(v);
      addLiteral(v);
    }
    else if (r >= 2)
    {
      closeLiteral();
      *out++ = static_cast<BYTE>(1 - r);
      *out++ = v;
    }
  };

  BYTE current = 0;
  int repeat = 0;
  for (std::size_t i = 0; i < count; ++i)
  {
    BYTE v = src[i];
    if (repeat > 0 && v == current)
    {
      if (++repeat == 128)
      {
        closeLiteral();
        *out++ = static_cast<BYTE>(-127);
        *out++ = v;
        repeat = 0;
      }
      continue;
    }
    finishRepeat(current, repeat);
    current = v;
    repeat = 1;
  }
  finishRepeat(current, repeat);
  closeLiteral();
  return static_cast<std::size_t>(out - dst);
}

std::ptrdiff_t PackBitsDecodeRow(const BYTE* src, const BYTE* end, BYTE* dst, std::size_t rowBytes)
{
  const BYTE* p = src;
  std::size_t done = 0;
  while (done < rowBytes)
  {
    if (p >= end)
      return -1;
    int h = *p;
    if (h < 128)
    {
      std::size_t take = std::min<std::size_t>(h + 1, rowBytes - done);
      if (static_cast<std::size_t>(end - p) < take + 1)
        return -1;
      std::memcpy(dst + done, p + 1, take);
      p += 1 + take;
      done += take;
    }
    else if (h > 128)
    {
      if (end - p < 2)
        return -1;
      std::size_t take = std::min<std::size_t>(257 - h, rowBytes - done);
      std::memset(dst + done, p[1], take);
      p += 2;
      done += take;
    }
    else
      ++p;
  }
  return p - src;
}

// --- Writing -------------------------------------------------------------------

namespace {

constexpr WORD kShort = 3;
constexpr WORD kLong = 4;
constexpr WORD kRational = 5;
constexpr WORD kUndefined = 7;

struct ENTRY
{
  WORD tag;
  WORD type;
  std::uint32_t count;
  std::uint32_t value; // SHORT values sit in the low two bytes
};

std::vector<ENTRY> MakeEntries(const TIFFWRITEPLAN& plan)
{
  const int n = TiffEntryCount(plan);
  const std::uint32_t areaEnd = static_cast<std::uint32_t>(TiffHeaderAreaSize(plan));
  const std::uint32_t afterRationals = 30 + 12 * n;
  const std::uint32_t s = static_cast<std::uint32_t>(plan.strips);
  int photometric = plan.bits == 1 ? 0 : plan.bits == 24 ? 2 : plan.palette ? 3 : 1;

  std::vector<ENTRY> e;
  e.push_back({254, kLong, 1, 0});
  e.push_back({256, kLong, 1, static_cast<std::uint32_t>(plan.width)});
  e.push_back({257, kLong, 1, static_cast<std::uint32_t>(plan.height)});
  if (plan.bits == 24)
    e.push_back({258, kShort, 3, afterRationals});
  else
    e.push_back({258, kShort, 1, static_cast<std::uint32_t>(plan.bits)});
  e.push_back({259, kShort, 1, static_cast<std::uint32_t>(plan.compression)});
  e.push_back({262, kShort, 1, static_cast<std::uint32_t>(photometric)});
  e.push_back({273, kLong, s, s == 1 ? plan.stripOffsets.at(0) : areaEnd - 8 * s});
  e.push_back({277, kShort, 1, plan.bits == 24 ? 3u : 1u});
  e.push_back({278, kLong, 1, static_cast<std::uint32_t>(plan.rowsPerStrip)});
  e.push_back({279, kLong, s, s == 1 ? plan.stripCounts.at(0) : areaEnd - 4 * s});
  e.push_back({282, kRational, 1, 14 + 12u * n});
  e.push_back({283, kRational, 1, 22 + 12u * n});
  e.push_back({284, kShort, 1, 1});
  e.push_back({296, kShort, 1, 2});
  e.push_back({317, kShort, 1, 1});
  if (plan.bits == 8 && plan.palette)
    e.push_back({320, kShort, 768, afterRationals});
  if (plan.extras)
    e.push_back({40001, kUndefined, plan.extrasCount, plan.extrasOffset}); // a byte block
  if (plan.zus)
  {
    e.push_back({40016, kLong, 1, static_cast<std::uint32_t>(plan.inkKind)});
    e.push_back({40017, kLong, 1, static_cast<std::uint32_t>(plan.inkMode)});
    e.push_back({40013, kShort, 21, plan.channelListOffset});
    e.push_back({40014, kShort, 21, plan.inkTableOffset});
  }
  return e;
}

} // namespace

void PlanTiffStrips(TIFFWRITEPLAN& plan)
{
  if (plan.bits != 1 && plan.bits != 8 && plan.bits != 24)
    throw IDS_FILE_BAD_DATA;
  if (plan.width <= 0 || plan.height <= 0 || plan.width > imagefile_detail::kMaxSide ||
      plan.height > imagefile_detail::kMaxSide)
    throw IDS_FILE_BAD_DATA;
  plan.rowBytes = imagefile_detail::RowBytesOf(plan.width, plan.bits);
  // As the layout states it, also for images of fewer rows: the last strip
  // holds the rows that are left.
  plan.rowsPerStrip = static_cast<int>(std::max<std::int64_t>(1, TIFF_MAX_STRIP_BYTES / plan.rowBytes));
  plan.strips = (plan.height + plan.rowsPerStrip - 1) / plan.rowsPerStrip;
  plan.stripOffsets.assign(plan.strips, 0);
  plan.stripCounts.assign(plan.strips, 0);
}

int TiffEntryCount(const TIFFWRITEPLAN& plan)
{
  int n = 15;
  if (plan.bits == 8 && plan.palette)
    ++n;
  if (plan.extras)
    ++n;
  if (plan.zus)
    n += 4;
  return n;
}

std::int64_t TiffHeaderAreaSize(const TIFFWRITEPLAN& plan)
{
  std::int64_t size = 12 * TiffEntryCount(plan) + 30;
  if (plan.bits == 24)
    size += 6;
  if (plan.bits == 8 && plan.palette)
    size += 1536;
  if (plan.strips > 1)
    size += 8 * static_cast<std::int64_t>(plan.strips);
  return size;
}

std::vector<BYTE> BuildTiffHeaderArea(const TIFFWRITEPLAN& plan)
{
  const int n = TiffEntryCount(plan);
  std::vector<BYTE> area(static_cast<std::size_t>(TiffHeaderAreaSize(plan)), 0);
  BYTE* p = area.data();
  p[0] = 'I';
  p[1] = 'I';
  PutLE16(p + 2, 42);
  PutLE32(p + 4, 8);
  PutLE16(p + 8, static_cast<std::uint32_t>(n));
  std::vector<ENTRY> entries = MakeEntries(plan);
  for (int i = 0; i < n; ++i)
  {
    BYTE* q = p + 10 + 12 * i;
    const ENTRY& e = entries[i];
    PutLE16(q, e.tag);
    PutLE16(q + 2, e.type);
    PutLE32(q + 4, e.count);
    if (e.type == kShort && e.count == 1)
      PutLE16(q + 8, e.value);
    else
      PutLE32(q + 8, e.value);
  }
  // 10 + 12n: no next IFD (already zero).
  std::size_t pos = 14 + 12 * static_cast<std::size_t>(n);
  for (int i = 0; i < 2; ++i, pos += 8)
  {
    PutLE32(p + pos, static_cast<std::uint32_t>(plan.dpi));
    PutLE32(p + pos + 4, 1);
  }
  if (plan.bits == 24)
  {
    for (int i = 0; i < 3; ++i)
      PutLE16(p + pos + 2 * i, 8);
    pos += 6;
  }
  if (plan.bits == 8 && plan.palette)
  {
    for (int i = 0; i < 256; ++i)
    {
      PutLE16(p + pos + 2 * i, plan.palette[i].rgbRed * 257u);
      PutLE16(p + pos + 512 + 2 * i, plan.palette[i].rgbGreen * 257u);
      PutLE16(p + pos + 1024 + 2 * i, plan.palette[i].rgbBlue * 257u);
    }
    pos += 1536;
  }
  if (plan.strips > 1)
  {
    for (int i = 0; i < plan.strips; ++i)
    {
      PutLE32(p + pos + 4 * i, plan.stripOffsets[i]);
      PutLE32(p + pos + 4 * (plan.strips + i), plan.stripCounts[i]);
    }
  }
  return area;
}

// --- Reading -------------------------------------------------------------------

namespace {

constexpr std::size_t kIfdBytes = 1537; // 127 entries at most
constexpr std::uint32_t kMaxStrips = 1u << 24;

std::uint16_t Get16(const BYTE* p, bool be)
{
  return be ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : GetLE16(p);
}

std::uint32_t Get32(const BYTE* p, bool be)
{
  return be ? (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
                (static_cast<std::uint32_t>(p[2]) << 8) | p[3]
            : GetLE32(p);
}

// Bytes of one value of a TIFF type; 0 for types the readers do not know.
int TypeSize(int type)
{
  switch (type)
  {
  case 1: case 2: case 6: case 7: return 1;
  case 3: case 8: return 2;
  case 4: case 9: case 11: return 4;
  case 5: case 10: case 12: return 8;
  default: return 0;
  }
}

bool FitsInline(const TIFFIFDENTRY& e)
{
  int size = TypeSize(e.type);
  return size != 0 && static_cast<std::uint64_t>(size) * e.count <= 4;
}

// Reads exactly count bytes at offset, or throws IDS_FILE_BAD_DATA.
void ReadExactAt(CTiffByteSource& source, std::uint64_t offset, void* buffer, std::size_t count)
{
  std::int64_t size = source.Size();
  if (offset > static_cast<std::uint64_t>(size) || count > static_cast<std::uint64_t>(size) - offset ||
      source.ReadAt(static_cast<std::int64_t>(offset), buffer, static_cast<UINT>(count)) != count)
    throw IDS_FILE_BAD_DATA;
}

} // namespace

std::vector<std::uint64_t> ReadTiffEntryValues(CTiffByteSource& source, const TIFFINFO& info, const TIFFIFDENTRY& e,
                                                std::uint32_t maxCount)
{
  if ((e.type != 3 && e.type != 4) || e.count == 0 || e.count > maxCount)
    throw IDS_FILE_BAD_DATA;
  int size = TypeSize(e.type);
  std::vector<BYTE> bytes;
  const BYTE* p = e.raw;
  if (!FitsInline(e))
  {
    bytes.resize(static_cast<std::size_t>(size) * e.count);
    ReadExactAt(source, e.value, bytes.data(), bytes.size());
    p = bytes.data();
  }
  std::vector<std::uint64_t> values(e.count);
  for (std::uint32_t i = 0; i < e.count; ++i)
    values[i] = size == 2 ? Get16(p + 2 * i, info.bigEndian) : Get32(p + 4 * i, info.bigEndian);
  return values;
}

void ReadTiffHeader(CTiffByteSource& source, bool zus, TIFFINFO& info)
{
  info = TIFFINFO();
  BYTE header[8];
  if (source.ReadAt(0, header, 8) != 8)
    throw IDS_NOT_SUPPORT_FORMAT;
  if (header[0] == 'I' && header[1] == 'I')
    info.bigEndian = false;
  else if (header[0] == 'M' && header[1] == 'M')
    info.bigEndian = true;
  else if (zus)
    throw IDS_NOT_SUPPORT_FORMAT;
  else
    info.bigEndian = true; // the TIFF reader takes any other mark as big-endian
  const bool be = info.bigEndian;

  std::uint32_t ifdOffset = Get32(header + 4, be);
  BYTE ifd[kIfdBytes];
  std::size_t got = 0;
  if (ifdOffset < static_cast<std::uint64_t>(source.Size()))
    got = source.ReadAt(ifdOffset, ifd, kIfdBytes);
  if (got < 2)
    throw IDS_FILE_BAD_DATA;
  std::size_t count = Get16(ifd, be);
  if (count < 4 || got < count * 12 + 2)
    throw IDS_FILE_BAD_DATA;

  info.entries.resize(count);
  for (std::size_t i = 0; i < count; ++i)
  {
    const BYTE* q = ifd + 2 + 12 * i;
    TIFFIFDENTRY& e = info.entries[i];
    e.tag = Get16(q, be);
    e.type = Get16(q + 2, be);
    e.count = Get32(q + 4, be);
    std::memcpy(e.raw, q + 8, 4);
    if (!FitsInline(e))
      e.value = Get32(q + 8, be); // an offset
    else if (TypeSize(e.type) == 2)
      e.value = Get16(q + 8, be);
    else if (TypeSize(e.type) == 1)
      e.value = q[8];
    else
      e.value = Get32(q + 8, be);
  }

  int samplesEntry = 0; // SamplesPerPixel; 0 when the file has none
  for (const TIFFIFDENTRY& e : info.entries)
  {
    switch (e.tag)
    {
    case 256: info.width = static_cast<int>(std::min<std::uint32_t>(e.value, 0x7FFFFFFF)); break;
    case 257: info.height = static_cast<int>(std::min<std::uint32_t>(e.value, 0x7FFFFFFF)); break;
    case 258:
    {
      info.bitsCount = static_cast<int>(std::min<std::uint32_t>(e.count, 0xFFFF));
      if (e.count == 1)
      {
        info.bitsPerSample = static_cast<int>(std::min<std::uint32_t>(e.value, 0xFFFF));
        break;
      }
      if (zus && e.count != 3)
        throw IDS_NOT_SUPPORT_COMPRESSION;
      // Every sample must have the same depth.
      std::vector<std::uint64_t> v = ReadTiffEntryValues(source, info, e, 16);
      for (std::uint64_t x : v)
        if (x != v[0])
          throw IDS_NOT_SUPPORT_COMPRESSION;
      info.bitsPerSample = static_cast<int>(v[0]);
      break;
    }
    case 259: info.compression = static_cast<int>(e.value & 0xFFFF); break;
    case 262: info.photometric = static_cast<int>(e.value & 0xFFFF); break;
    case 266: info.fillOrder = static_cast<int>(e.value & 0xFFFF); break;
    case 273: info.stripOffsets = ReadTiffEntryValues(source, info, e, kMaxStrips); break;
    case 277: samplesEntry = static_cast<int>(e.value & 0xFFFF); break;
    case 278: info.rowsPerStrip = e.value; break;
    case 279: info.stripCounts = ReadTiffEntryValues(source, info, e, kMaxStrips); break;
    case 282:
    {
      if (e.type != 5)
        break;
      BYTE r[8];
      ReadExactAt(source, e.value, r, 8);
      std::uint32_t num = Get32(r, be), den = Get32(r + 4, be);
      if (den != 0)
        info.dpi = static_cast<int>(std::min<std::uint32_t>(num / den, 0x7FFFFFFF));
      break;
    }
    case 284: info.planar = static_cast<int>(e.value & 0xFFFF); break;
    case 320:
    {
      if (e.count != 768 && !(zus && e.count == 6))
        break;
      const int entries = static_cast<int>(e.count / 3);
      std::vector<BYTE> bytes(2 * static_cast<std::size_t>(e.count));
      ReadExactAt(source, e.value, bytes.data(), bytes.size());
      // Our own maps hold value x 257; maps of value x 256 (other software)
      // have every low byte zero and carry the colour in the high byte.
      bool lowAllZero = true;
      for (std::uint32_t i = 0; i < e.count; ++i)
        if ((Get16(&bytes[2 * i], be) & 0xFF) != 0)
          lowAllZero = false;
      auto component = [&](int i) {
        std::uint16_t v = Get16(&bytes[2 * static_cast<std::size_t>(i)], be);
        return static_cast<BYTE>(lowAllZero ? v >> 8 : v & 0xFF);
      };
      for (int i = 0; i < entries; ++i)
        info.palette[i] = {component(2 * entries + i), component(entries + i), component(i), 0};
      info.hasPalette = true;
      info.paletteEntries = entries;
      break;
    }
    case 322: case 323: case 324: case 325: info.tiled = true; break;
    case 40001:
      info.hasExtras = true;
      info.extrasOffset = e.value;
      info.extrasCount = e.count;
      break;
    default: break;
    }
  }
  // Without a SamplesPerPixel entry, one BitsPerSample value per sample
  // says how many there are. Bits per pixel are the samples' sum.
  info.samples = samplesEntry > 0 ? samplesEntry : std::max(1, info.bitsCount);
  info.bits = static_cast<int>(std::min<std::int64_t>(std::int64_t(info.samples) * info.bitsPerSample, 0x7FFFFFFF));
}

TIFFROWLAYOUT TiffRowLayout(const TIFFINFO& info)
{
  // BitsPerSample holds one value for every sample or one per sample; more
  // than 32 samples or bits per sample is no image any reader here decodes.
  if (info.samples < 1 || info.samples > 32 || info.bitsPerSample < 1 || info.bitsPerSample > 32 ||
      (info.bitsCount > 1 && info.bitsCount != info.samples))
    throw IDS_NOT_SUPPORT_COMPRESSION;
  if (info.width <= 0 || info.height <= 0 || info.width > imagefile_detail::kMaxSide ||
      info.height > imagefile_detail::kMaxSide)
    throw IDS_FILE_BAD_DATA;
  TIFFROWLAYOUT layout;
  layout.samples = info.samples;
  layout.bitsPerSample = info.bitsPerSample;
  // Separate planes hold one sample each; with one sample there is one plane.
  layout.planes = info.planar == 2 ? info.samples : 1;
  layout.rowBytes = imagefile_detail::RowBytesOf(info.width, info.bitsPerSample * (layout.planes > 1 ? 1 : info.samples));
  return layout;
}

bool OwnReaderDecodes(const TIFFROWLAYOUT& layout)
{
  if (layout.planes != 1 && layout.planes != 3)
    return false;
  return layout.bitsPerSample == 8 ? layout.samples == 1 || layout.samples == 3
                                   : layout.bitsPerSample == 1 && layout.samples == 1;
}

std::int64_t MaxDecodedBytesPerStoredByte(int compression)
{
  switch (compression)
  {
  case 1: return 1;
  case 32773: return 64;
  case 8:
  case 32946: return 1032;
  case 5: return 4096 * 8 / 9;
  case 7: return 4096;
  default: return 1 << 16;
  }
}

// --- Row decoding -----------------------------------------------------------------

namespace {
constexpr std::size_t kWindowBytes = 524288;
// Rows of at least this many bytes are read without the window.
constexpr std::size_t kDirectRowBytes = 16384;
} // namespace

void CTiffRowDecoder::Reset()
{
  m_pSource = nullptr;
  m_offsets.clear();
  m_counts.clear();
  std::vector<BYTE>().swap(m_window);
  m_nRow = m_nRows = 0;
  m_nPos = m_nFill = 0;
  m_bSwapRedAndBlue = false;
}

void CTiffRowDecoder::Start(CTiffByteSource* source, const TIFFINFO& info, std::int64_t rowBytes, std::int64_t rows)
{
  Reset();
  if (info.compression != 1 && info.compression != 32773)
    throw IDS_NOT_SUPPORT_COMPRESSION;
  if (info.height <= 0 || rowBytes <= 0 || rows <= 0 || rows % info.height != 0)
    throw IDS_FILE_BAD_DATA;
  m_pSource = source;
  m_nCompression = info.compression;
  m_nRowBytes = rowBytes;
  m_nRows = rows;
  m_nPlaneHeight = info.height;
  m_nFileSize = source->Size();
  // No tag (or the "all rows" value) means one strip per plane.
  m_nRowsPerStrip = info.rowsPerStrip <= 0 || info.rowsPerStrip > info.height ? info.height : info.rowsPerStrip;
  std::int64_t planes = rows / info.height;
  std::int64_t perPlane = (info.height + m_nRowsPerStrip - 1) / m_nRowsPerStrip;
  std::size_t needed = static_cast<std::size_t>(planes * perPlane);
  if (info.stripOffsets.size() < needed || (!info.stripCounts.empty() && info.stripCounts.size() < needed))
    throw IDS_FILE_BAD_DATA;
  m_offsets.assign(info.stripOffsets.begin(), info.stripOffsets.begin() + needed);
  if (!info.stripCounts.empty())
    m_counts.assign(info.stripCounts.begin(), info.stripCounts.begin() + needed);
  // Every strip must lie in the file and be long enough for its rows, so
  // that no caller sizes anything by rows the file cannot hold. PackBits
  // stands for at most 128 bytes per two stored ones.
  const std::int64_t leastRowBytes = m_nCompression == 1 ? m_nRowBytes : 2 * ((m_nRowBytes + 127) / 128);
  for (std::size_t k = 0; k < needed; ++k)
  {
    std::uint64_t offset = m_offsets[k];
    std::uint64_t count = StripBytes(k);
    if (offset > static_cast<std::uint64_t>(m_nFileSize) || count > static_cast<std::uint64_t>(m_nFileSize) - offset ||
        count < static_cast<std::uint64_t>(RowsInStrip(static_cast<std::int64_t>(k)) * leastRowBytes))
      throw IDS_FILE_BAD_DATA;
  }
  m_window.resize(std::max<std::size_t>(kWindowBytes, 4096));
}

std::int64_t CTiffRowDecoder::RowsInStrip(std::int64_t strip) const
{
  std::int64_t perPlane = (m_nPlaneHeight + m_nRowsPerStrip - 1) / m_nRowsPerStrip;
  std::int64_t first = (strip % perPlane) * m_nRowsPerStrip;
  return std::min(m_nRowsPerStrip, m_nPlaneHeight - first);
}

std::uint64_t CTiffRowDecoder::StripBytes(std::size_t strip) const
{
  if (!m_counts.empty())
    return m_counts[strip];
  // Without byte counts: the rows of an uncompressed strip, or the rest of
  // the file.
  if (m_nCompression == 1)
    return static_cast<std::uint64_t>(RowsInStrip(static_cast<std::int64_t>(strip)) * m_nRowBytes);
  std::uint64_t offset = m_offsets[strip];
  return offset <= static_cast<std::uint64_t>(m_nFileSize) ? m_nFileSize - offset : 0;
}

void CTiffRowDecoder::SkipRows(std::int64_t rows)
{
  if (rows < 0 || rows > m_nRows || (m_nPlaneHeight > 0 && rows % m_nPlaneHeight != 0))
    throw IDS_FILE_BAD_DATA;
  m_nRow = rows;
}

void CTiffRowDecoder::BeginStrip(std::int64_t strip)
{
  std::uint64_t offset = m_offsets[static_cast<std::size_t>(strip)];
  std::uint64_t count = StripBytes(static_cast<std::size_t>(strip));
  // Checked by Start; the file may have shrunk since.
  if (offset > static_cast<std::uint64_t>(m_nFileSize) || count > static_cast<std::uint64_t>(m_nFileSize) - offset)
    throw IDS_FILE_BAD_DATA;
  m_nNextRead = static_cast<std::int64_t>(offset);
  m_nStripEnd = static_cast<std::int64_t>(offset + count);
  m_nPos = m_nFill = 0;
}

std::size_t CTiffRowDecoder::Ensure(std::size_t n)
{
  std::size_t have = m_nFill - m_nPos;
  if (have >= n)
    return have;
  if (m_nPos > 0)
  {
    std::memmove(m_window.data(), m_window.data() + m_nPos, have);
    m_nPos = 0;
    m_nFill = have;
  }
  std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(m_window.size() - m_nFill), m_nStripEnd - m_nNextRead);
  if (want > 0)
  {
    UINT got = m_pSource->ReadAt(m_nNextRead, m_window.data() + m_nFill, static_cast<UINT>(want));
    m_nNextRead += got;
    m_nFill += got;
    if (got < want)
      m_nStripEnd = m_nNextRead; // the file ended under us
  }
  return m_nFill - m_nPos;
}

void CTiffRowDecoder::ReadRow(BYTE* dst)
{
  if (!m_pSource || m_nRow >= m_nRows)
    throw IDS_FILE_BAD_DATA;
  ++m_nRow;
  std::int64_t k = m_nRow - 1;
  // Plane p holds rows [p x H, (p + 1) x H); the strips of each plane follow
  // the previous plane's.
  std::int64_t h = m_nPlaneHeight;
  std::int64_t plane = k / h, r = k % h;
  std::int64_t perPlane = (h + m_nRowsPerStrip - 1) / m_nRowsPerStrip;
  if (r % m_nRowsPerStrip == 0)
    BeginStrip(plane * perPlane + r / m_nRowsPerStrip);

  const std::size_t rowBytes = static_cast<std::size_t>(m_nRowBytes);
  std::size_t done = 0;
  if (m_nCompression == 1)
  {
    // Rows that change on the way come into the window (which stays in
    // the cache) and go to the caller's memory in one pass with their
    // change: a row read straight into fresh memory would have to be read
    // back from main memory.
    if (m_bSwapRedAndBlue && rowBytes <= m_window.size())
    {
      if (Ensure(rowBytes) < rowBytes)
        throw IDS_FILE_BAD_DATA;
      SwapRedAndBlue(m_window.data() + m_nPos, dst, rowBytes / 3);
      m_nPos += rowBytes;
      return;
    }
    // Other long rows go straight from the file into the caller's memory,
    // one read a row and no copy; shorter ones come through the window,
    // which reads many of them at once.
    if (!m_bSwapRedAndBlue && rowBytes >= kDirectRowBytes && m_nPos == m_nFill)
    {
      if (m_nStripEnd - m_nNextRead < m_nRowBytes)
        throw IDS_FILE_BAD_DATA;
      m_pSource->ReadExactAt(m_nNextRead, dst, static_cast<UINT>(rowBytes));
      m_nNextRead += m_nRowBytes;
      return;
    }
    while (done < rowBytes)
    {
      std::size_t have = Ensure(std::min(rowBytes - done, m_window.size()));
      if (have == 0)
        throw IDS_FILE_BAD_DATA;
      std::size_t take = std::min(have, rowBytes - done);
      std::memcpy(dst + done, m_window.data() + m_nPos, take);
      m_nPos += take;
      done += take;
    }
    if (m_bSwapRedAndBlue)
      SwapRedAndBlue(dst, dst, rowBytes / 3);
    return;
  }
  while (done < rowBytes)
  {
    if (Ensure(1) < 1)
      throw IDS_FILE_BAD_DATA;
    int header = m_window[m_nPos];
    if (header < 128)
    {
      std::size_t take = std::min<std::size_t>(header + 1, rowBytes - done);
      if (Ensure(take + 1) < take + 1)
        throw IDS_FILE_BAD_DATA;
      std::memcpy(dst + done, m_window.data() + m_nPos + 1, take);
      m_nPos += take + 1;
      done += take;
    }
    else if (header > 128)
    {
      if (Ensure(2) < 2)
        throw IDS_FILE_BAD_DATA;
      std::size_t take = std::min<std::size_t>(257 - header, rowBytes - done);
      std::memset(dst + done, m_window[m_nPos + 1], take);
      m_nPos += 2;
      done += take;
    }
    else
      ++m_nPos;
  }
  if (m_bSwapRedAndBlue)
    SwapRedAndBlue(dst, dst, rowBytes / 3);
}

} // namespace tiff_detail
