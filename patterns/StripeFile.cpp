#include "patterns/StripeFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SafeSave.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

// File layout. All numbers little-endian; int32/uint32 4 bytes, doubles
// 8-byte IEEE 754. Offsets from the start of the file.
//
// Common head (52 bytes), bytes 4..51 the StripeDesignRecord:
//    0  uint32  magic 0x7806036A / B / C (family 0x78060360..0x7806036F)
//    4  int32   height, pixels
//    8  int32   width, pixels
//   12  int32   drop mode: 0 Normal, 1 Hor. Repeat, 2 Ver. Repeat
//   16  int32   drop denominator
//   20  int32   drop numerator
//   24  4       unused (written 0, ignored)
//   28  double  angle, radians, signed
//   36  double  oblique width, pixels; <= 0: no design (the sheet writes -1.0)
//   44  int32   repeat fit: 0 NonRepeat, 1 Horizontal, 2 Vertical, 3 Both
//   48  int32   constant
//
// 0x7806036A ends there.
//
// 0x7806036B continues:
//   52  uint32  N, stripe items (0 when the record holds no design)
//   56  double  offset of the stripes, in the unit
//   64  uint32  resolution, dpi
//   68  int32   unit: 0 Pixel, 1 Inch, 2 mm
//   72  int32   symmetry: 0 None, 1 Sequence, 2 Reverse
//   76  int32   M, image colours
//   80          M entries of 32 bytes:
//                 0 byte border colour, 1..3 unused, 4 int32 border mode
//                 (0 Inner, 1 Middle, 2 Outer), 8 double border width,
//                 16 byte image colour, 17..19 unused, 20 stripe colour
//                 reference, 24 int32 border radius, 28 disc table
//                 reference (20..31 meaningless in a file: written 0,
//                 ignored)
//   80+32M      N doubles, the item widths in the unit  } only when the
//   80+32M+8N   M x N bytes, N palette indices an entry } oblique width > 0
//
// 0x7806036C continues:
//   52  int32   R, rows
//   56  int32   C, columns
//   60  double  offset of the oblique stripes, pixels
//   68  double  first oblique width, pixels
//   76  double  second oblique width, pixels
//   84          R row items, 16 bytes: double width (pixels), byte colour, 7 unused
//   84+16R      C column items, same layout
//   84+16(R+C)  R x C cells, row after row: byte first colour, byte second colour

namespace {

class CWriter
{
public:
  void U32(std::uint32_t v)
  {
    for (int k = 0; k < 4; ++k)
      m_bytes.push_back(static_cast<BYTE>(v >> (8 * k)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double v)
  {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k)
      m_bytes.push_back(static_cast<BYTE>(bits >> (8 * k)));
  }
  void Byte(BYTE v) { m_bytes.push_back(v); }
  void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
  std::vector<BYTE> Take() { return std::move(m_bytes); }

private:
  std::vector<BYTE> m_bytes;
};

// Reads fields in order; every read past the end fails and sticks.
class CReader
{
public:
  CReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
  bool Has(size_t n) const { return m_ok && m_size - m_pos >= n; }
  size_t Left() const { return m_size - m_pos; }
  bool Ok() const { return m_ok; }
  void Fail() { m_ok = false; }
  std::uint32_t U32()
  {
    if (!Take(4))
      return 0;
    const BYTE* p = m_data + m_pos - 4;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64()
  {
    if (!Take(8))
      return 0;
    const BYTE* p = m_data + m_pos - 8;
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
      bits = bits << 8 | p[k];
    const double v = std::bit_cast<double>(bits);
    if (!std::isfinite(v))
      m_ok = false;
    return v;
  }
  BYTE Byte()
  {
    if (!Take(1))
      return 0;
    return m_data[m_pos - 1];
  }
  void Skip(size_t n) { Take(n); }

private:
  bool Take(size_t n)
  {
    if (!Has(n))
    {
      m_ok = false;
      return false;
    }
    m_pos += n;
    return true;
  }
  const BYTE* m_data;
  size_t m_size;
  size_t m_pos = 0;
  bool m_ok = true;
};

void WriteHead(CWriter& w, std::uint32_t magic, const StripeDesignRecord& r)
{
  w.U32(magic);
  w.I32(r.nHeight);
  w.I32(r.nWidth);
  w.I32(r.nDropMode);
  w.I32(r.nDropDen);
  w.I32(r.nDropNum);
  w.Zeros(4);
  w.F64(r.dAngle);
  w.F64(r.dObliqueWidth);
  w.I32(r.nRepeatFit);
  w.I32(r.nConstant);
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The record after the magic, with the bounds every reader applies.
bool ReadRecord(CReader& in, StripeDesignRecord* r)
{
  r->nHeight = in.I32();
  r->nWidth = in.I32();
  r->nDropMode = in.I32();
  r->nDropDen = in.I32();
  r->nDropNum = in.I32();
  in.Skip(4);
  r->dAngle = in.F64();
  r->dObliqueWidth = in.F64();
  r->nRepeatFit = in.I32();
  r->nConstant = in.I32();
  return in.Ok() && r->nHeight > 0 && r->nWidth > 0 && InRange(r->nDropMode, 0, 2) && InRange(r->nRepeatFit, 0, 3) &&
         (r->dObliqueWidth <= 0 || r->dObliqueWidth >= 0.5);
}

bool ReadItems(CReader& in, size_t count, std::vector<StripeItem>* items)
{
  items->resize(count);
  for (StripeItem& item : *items)
  {
    item.dWidth = in.F64();
    item.nColor = in.Byte();
    in.Skip(7);
    if (!(item.dWidth >= 0))
      return false;
  }
  return in.Ok();
}

void WriteItems(CWriter& w, const std::vector<StripeItem>& items)
{
  for (const StripeItem& item : items)
  {
    w.F64(item.dWidth);
    w.Byte(item.nColor);
    w.Zeros(7);
  }
}

bool SaveBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
  // A temporary of a new, unforeseeable name, made exclusively: a link planted
  // beside the design cannot take its bytes or its name.
  try
  {
    SaveFileSafely(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  catch (const CFileException&)
  {
    return false;
  }
  return true;
}

// At most limit bytes of the file; false when it cannot be opened or read,
// or is no regular file (a FIFO would block the read).
bool LoadBytes(const std::string& path, size_t limit, std::vector<BYTE>* bytes)
{
  std::FILE* in = OpenRegularFile(path);
  if (!in)
    return false;
  const long end = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
  if (end < 0 || std::fseek(in, 0, SEEK_SET) != 0)
  {
    std::fclose(in);
    return false;
  }
  bytes->resize(std::min(limit, static_cast<size_t>(end)));
  const size_t got = std::fread(bytes->data(), 1, bytes->size(), in);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  bytes->resize(got);
  return !failed;
}

// The largest file of each member that the readers accept.
constexpr size_t kMaxStripeFile = STP_STRIPE_HEAD_SIZE + STP_COLOR_ENTRY_SIZE * STP_MAX_COLORS +
                                  (8 + STP_MAX_COLORS) * size_t{STP_MAX_ITEMS};
constexpr size_t kMaxCheckFile =
  STP_CHECK_HEAD_SIZE + 16 * 2 * size_t{STP_MAX_ITEMS} + 2 * size_t{STP_MAX_ITEMS} * STP_MAX_ITEMS;

} // namespace

bool IsStripeFileMagic(std::uint32_t magic)
{
  return (magic & ~std::uint32_t{0xF}) == 0x78060360;
}

std::vector<BYTE> WriteDesignRecordBytes(const StripeDesignRecord& record)
{
  CWriter w;
  WriteHead(w, STP_MAGIC_DESIGN, record);
  return w.Take();
}

std::vector<BYTE> WriteStripeBorderBytes(const StripeBorderDesign& d)
{
  const bool design = d.record.dObliqueWidth > 0;
  const size_t n = design ? d.widths.size() : 0;
  CWriter w;
  WriteHead(w, STP_MAGIC_STRIPE, d.record);
  w.U32(static_cast<std::uint32_t>(n));
  w.F64(d.dOffset);
  w.U32(d.nResolution);
  w.I32(d.nUnit);
  w.I32(d.nSymmetry);
  w.I32(static_cast<std::int32_t>(d.entries.size()));
  for (const STRIPECOLORENTRY& e : d.entries)
  {
    w.Byte(e.nBorderColor);
    w.Zeros(3);
    w.I32(e.nBorderMode);
    w.F64(e.dBorderWidth);
    w.Byte(e.nImageColor);
    w.Zeros(15);
  }
  if (design)
  {
    for (double width : d.widths)
      w.F64(width);
    for (size_t k = 0; k < d.entries.size() * n; ++k)
      w.Byte(k < d.colours.size() ? d.colours[k] : 0);
  }
  return w.Take();
}

std::vector<BYTE> WriteCheckBytes(const CheckDesign& d)
{
  CWriter w;
  WriteHead(w, STP_MAGIC_CHECK, d.record);
  w.I32(static_cast<std::int32_t>(d.rows.size()));
  w.I32(static_cast<std::int32_t>(d.columns.size()));
  w.F64(d.dOffset);
  w.F64(d.dObliqueWidth1);
  w.F64(d.dObliqueWidth2);
  WriteItems(w, d.rows);
  WriteItems(w, d.columns);
  for (size_t k = 0; k < d.rows.size() * d.columns.size(); ++k)
  {
    const CheckCell cell = k < d.cells.size() ? d.cells[k] : CheckCell{};
    w.Byte(cell.nFirst);
    w.Byte(cell.nSecond);
  }
  return w.Take();
}

bool ReadDesignRecordBytes(const BYTE* data, std::size_t size, StripeDesignRecord* record)
{
  CReader in(data, size);
  if (!IsStripeFileMagic(in.U32()))
    return false;
  StripeDesignRecord r;
  if (!ReadRecord(in, &r))
    return false;
  *record = r;
  return true;
}

bool ReadStripeBorderBytes(const BYTE* data, std::size_t size, StripeBorderDesign* design)
{
  CReader in(data, size);
  StripeBorderDesign d;
  d.nMagic = in.U32();
  if (!in.Ok() || !IsStripeFileMagic(d.nMagic) || !ReadRecord(in, &d.record))
    return false;
  d.bHasBody = d.nMagic == STP_MAGIC_STRIPE;
  if (d.bHasBody)
  {
    const std::uint32_t n = in.U32();
    d.dOffset = in.F64();
    d.nResolution = in.U32();
    d.nUnit = in.I32();
    d.nSymmetry = in.I32();
    const std::int32_t m = in.I32();
    const bool hasDesign = d.record.dObliqueWidth > 0;
    if (!in.Ok() || !InRange(d.nUnit, 0, 2) || !InRange(d.nSymmetry, 0, 2) || m < 0 || m > STP_MAX_COLORS)
      return false;
    if (n != 0 && !(hasDesign && n >= 2 && n <= STP_MAX_ITEMS))
      return false;
    // Counts come from the file: the data they announce must be there
    // before anything is allocated for it.
    const size_t items = hasDesign ? n : 0;
    if (in.Left() < STP_COLOR_ENTRY_SIZE * static_cast<size_t>(m) + (8 + static_cast<size_t>(m)) * items)
      return false;
    d.entries.resize(static_cast<size_t>(m));
    for (STRIPECOLORENTRY& e : d.entries)
    {
      e.nBorderColor = in.Byte();
      in.Skip(3);
      e.nBorderMode = in.I32();
      e.dBorderWidth = in.F64();
      e.nImageColor = in.Byte();
      in.Skip(15);
      if (!InRange(e.nBorderMode, 0, 2) || !(e.dBorderWidth >= 0))
        return false;
    }
    d.widths.resize(items);
    for (double& width : d.widths)
    {
      width = in.F64();
      if (!(width >= 0))
        return false;
    }
    d.colours.resize(static_cast<size_t>(m) * items);
    for (BYTE& c : d.colours)
      c = in.Byte();
    if (!in.Ok())
      return false;
  }
  *design = std::move(d);
  return true;
}

bool ReadCheckBytes(const BYTE* data, std::size_t size, CheckDesign* design)
{
  CReader in(data, size);
  if (in.U32() != STP_MAGIC_CHECK)
    return false;
  CheckDesign d;
  if (!ReadRecord(in, &d.record))
    return false;
  const std::int32_t r = in.I32();
  const std::int32_t c = in.I32();
  d.dOffset = in.F64();
  d.dObliqueWidth1 = in.F64();
  d.dObliqueWidth2 = in.F64();
  const auto maxItems = static_cast<std::int32_t>(STP_MAX_ITEMS);
  if (!in.Ok() || !InRange(r, 1, maxItems) || !InRange(c, 1, maxItems))
    return false;
  const size_t rows = static_cast<size_t>(r), columns = static_cast<size_t>(c);
  if (in.Left() < 16 * (rows + columns) + 2 * rows * columns)
    return false;
  if (!ReadItems(in, rows, &d.rows) || !ReadItems(in, columns, &d.columns))
    return false;
  d.cells.resize(rows * columns);
  for (CheckCell& cell : d.cells)
  {
    cell.nFirst = in.Byte();
    cell.nSecond = in.Byte();
  }
  if (!in.Ok())
    return false;
  *design = std::move(d);
  return true;
}

bool SaveDesignRecordFile(const std::string& path, const StripeDesignRecord& record)
{
  return SaveBytes(path, WriteDesignRecordBytes(record));
}

bool SaveStripeBorderFile(const std::string& path, const StripeBorderDesign& design)
{
  return SaveBytes(path, WriteStripeBorderBytes(design));
}

bool SaveCheckFile(const std::string& path, const CheckDesign& design)
{
  return SaveBytes(path, WriteCheckBytes(design));
}

bool LoadDesignRecordFile(const std::string& path, StripeDesignRecord* record)
{
  std::vector<BYTE> bytes;
  return LoadBytes(path, STP_HEAD_SIZE, &bytes) && ReadDesignRecordBytes(bytes.data(), bytes.size(), record);
}

bool LoadStripeBorderFile(const std::string& path, StripeBorderDesign* design)
{
  std::vector<BYTE> bytes;
  return LoadBytes(path, kMaxStripeFile, &bytes) && ReadStripeBorderBytes(bytes.data(), bytes.size(), design);
}

bool LoadCheckFile(const std::string& path, CheckDesign* design)
{
  std::vector<BYTE> bytes;
  return LoadBytes(path, kMaxCheckFile, &bytes) && ReadCheckBytes(bytes.data(), bytes.size(), design);
}
