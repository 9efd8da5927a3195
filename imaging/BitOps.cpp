#include "imaging/BitOps.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

// The top `count` bits of a byte (count 0..8).
inline unsigned TopMask(int count)
{
  return (0xFF00u >> count) & 0xFFu;
}

// Bits pos .. pos + count - 1 of p (count 1..8), left-aligned in a byte. The
// second byte is read only when the bits run into it, so a field that ends in
// the last byte of a buffer never reads past it.
inline unsigned LoadBits(const BYTE* p, std::size_t pos, int count)
{
  const BYTE* b = p + (pos >> 3);
  unsigned sh = static_cast<unsigned>(pos & 7);
  unsigned v = static_cast<unsigned>(b[0]) << sh;
  if (sh + count > 8)
    v |= b[1] >> (8 - sh);
  return v & TopMask(count);
}

inline int GetBit(const BYTE* p, std::size_t k)
{
  return (p[k >> 3] >> (7 - (k & 7))) & 1;
}

// Moves an offset of 8 or more into the pointer. False for a negative offset,
// which names no bit of the caller's buffer.
template <class P>
inline bool NormaliseOffset(P*& p, int& bit)
{
  if (bit < 0)
    return false;
  p += bit >> 3;
  bit &= 7;
  return true;
}

enum class BitOp
{
  Copy,
  And,
  Or,
  Xor,
};

// v holds the source bits at the places of the field (mask), zeros elsewhere.
template <BitOp op>
inline void Apply(BYTE& d, unsigned v, unsigned mask)
{
  if constexpr (op == BitOp::Copy)
    d = static_cast<BYTE>((d & ~mask) | v);
  else if constexpr (op == BitOp::And)
    d = static_cast<BYTE>(d & (v | ~mask));
  else if constexpr (op == BitOp::Or)
    d = static_cast<BYTE>(d | v);
  else
    d = static_cast<BYTE>(d ^ v);
}

// dst field op= src field, one destination byte per step: the masked first
// byte, whole bytes assembled from two source bytes, the masked last byte.
// Runs forwards, so a destination field that starts at or before its source
// field may overlap it.
template <BitOp op>
void CombineBits(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n)
{
  if (n <= 0 || !NormaliseOffset(dst, dstBit) || !NormaliseOffset(src, srcBit))
    return;
  int first = std::min(8 - dstBit, n);
  Apply<op>(*dst, LoadBits(src, srcBit, first) >> dstBit, TopMask(first) >> dstBit);
  ++dst;
  int left = n - first;
  if (left == 0)
    return;
  std::size_t pos = static_cast<std::size_t>(srcBit) + first;
  src += pos >> 3;
  const unsigned sh = static_cast<unsigned>(pos & 7);
  const int bytes = left >> 3;
  if (sh == 0)
  {
    if constexpr (op == BitOp::Copy)
      std::memmove(dst, src, static_cast<std::size_t>(bytes));
    else
      for (int i = 0; i < bytes; ++i)
        Apply<op>(dst[i], src[i], 0xFF);
  }
  else
  {
    // Both source bytes of a whole destination byte hold field bits.
    for (int i = 0; i < bytes; ++i)
      Apply<op>(dst[i], ((static_cast<unsigned>(src[i]) << sh) | (src[i + 1] >> (8 - sh))) & 0xFF, 0xFF);
  }
  dst += bytes;
  src += bytes;
  left &= 7;
  if (left > 0)
    Apply<op>(*dst, LoadBits(src, sh, left), TopMask(left));
}

// Sets or clears bits pos .. pos + n - 1 of p.
void FillBits(BYTE* p, std::size_t pos, std::size_t n, bool set)
{
  if (n == 0)
    return;
  p += pos >> 3;
  int b = static_cast<int>(pos & 7);
  int first = static_cast<int>(std::min<std::size_t>(8 - b, n));
  unsigned mask = TopMask(first) >> b;
  *p = static_cast<BYTE>(set ? *p | mask : *p & ~mask);
  ++p;
  n -= first;
  std::memset(p, set ? 0xFF : 0x00, n >> 3);
  p += n >> 3;
  n &= 7;
  if (n > 0)
  {
    mask = TopMask(static_cast<int>(n));
    *p = static_cast<BYTE>(set ? *p | mask : *p & ~mask);
  }
}

// Copies bits from .. from + n - 1 of row to to .. to + n - 1 with to > from,
// from the last destination byte backwards so the overlap is read before it
// is overwritten.
void MoveBitsRight(BYTE* row, std::size_t from, std::size_t to, std::size_t n)
{
  const std::size_t d = to - from;
  std::size_t end = to + n;
  while (end > to)
  {
    std::size_t chunk = std::max(to, ((end - 1) >> 3) << 3);
    int cnt = static_cast<int>(end - chunk);
    int b = static_cast<int>(chunk & 7);
    unsigned v = LoadBits(row, chunk - d, cnt) >> b;
    unsigned mask = TopMask(cnt) >> b;
    BYTE& t = row[chunk >> 3];
    t = static_cast<BYTE>((t & ~mask) | v);
    end = chunk;
  }
}

// Even-numbered bits of a byte (positions 0, 2, 4, 6 from the top), packed
// into its low four bits; and positions 0 and 4 into its low two bits.
constexpr std::array<BYTE, 256> MakeShrinkTable(int factor)
{
  std::array<BYTE, 256> t{};
  for (int v = 0; v < 256; ++v)
  {
    int out = 0;
    for (int k = 0; k < 8; k += factor)
      out = (out << 1) | ((v >> (7 - k)) & 1);
    t[v] = static_cast<BYTE>(out);
  }
  return t;
}
constexpr std::array<BYTE, 256> kShrink2 = MakeShrinkTable(2);
constexpr std::array<BYTE, 256> kShrink4 = MakeShrinkTable(4);

} // namespace

void CopyBits(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n)
{
  CombineBits<BitOp::Copy>(dst, src, dstBit, srcBit, n);
}

void AndBits(BYTE* dst, const BYTE* src, int dstBit, int n)
{
  CombineBits<BitOp::And>(dst, src, dstBit, 0, n);
}

void OrBits(BYTE* dst, const BYTE* src, int dstBit, int n)
{
  CombineBits<BitOp::Or>(dst, src, dstBit, 0, n);
}

void OrBitsAt(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n)
{
  CombineBits<BitOp::Or>(dst, src, dstBit, srcBit, n);
}

void XorBitsAt(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n)
{
  CombineBits<BitOp::Xor>(dst, src, dstBit, srcBit, n);
}

void AndBitsAt(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n)
{
  CombineBits<BitOp::And>(dst, src, dstBit, srcBit, n);
}

void SetBits(BYTE* dst, int bit, int n)
{
  if (n > 0 && bit >= 0)
    FillBits(dst, static_cast<std::size_t>(bit), static_cast<std::size_t>(n), true);
}

void ClearBits(BYTE* dst, int bit, int n)
{
  if (n > 0 && bit >= 0)
    FillBits(dst, static_cast<std::size_t>(bit), static_cast<std::size_t>(n), false);
}

void PackBytesToBits(BYTE* dst, const BYTE* src, int dstBit, int n)
{
  if (n <= 0 || !NormaliseOffset(dst, dstBit))
    return;
  // The first and last byte of the field a bit at a time, the rest whole.
  int k = 0;
  for (; k < n && dstBit + k < 8; ++k)
  {
    BYTE mask = static_cast<BYTE>(0x80 >> (dstBit + k));
    dst[0] = static_cast<BYTE>(src[k] ? dst[0] | mask : dst[0] & ~mask);
  }
  BYTE* d = dst + (dstBit + k) / 8;
  for (; n - k >= 8; k += 8, ++d)
  {
    const BYTE* s = src + k;
    *d = static_cast<BYTE>((s[0] != 0) << 7 | (s[1] != 0) << 6 | (s[2] != 0) << 5 | (s[3] != 0) << 4 |
                           (s[4] != 0) << 3 | (s[5] != 0) << 2 | (s[6] != 0) << 1 | (s[7] != 0));
  }
  for (int i = 0; k < n; ++k, ++i)
  {
    BYTE mask = static_cast<BYTE>(0x80 >> i);
    *d = static_cast<BYTE>(src[k] ? *d | mask : *d & ~mask);
  }
}

void UnpackBitsToBytes(BYTE* dst, const BYTE* src, int srcBit, int n)
{
  if (n <= 0 || !NormaliseOffset(src, srcBit))
    return;
  int k = 0;
  for (; k < n && srcBit + k < 8; ++k)
    dst[k] = static_cast<BYTE>((src[0] >> (7 - srcBit - k)) & 1);
  const BYTE* s = src + (srcBit + k) / 8;
  for (; n - k >= 8; k += 8, ++s)
  {
    unsigned v = *s;
    BYTE* d = dst + k;
    d[0] = static_cast<BYTE>(v >> 7);
    d[1] = static_cast<BYTE>((v >> 6) & 1);
    d[2] = static_cast<BYTE>((v >> 5) & 1);
    d[3] = static_cast<BYTE>((v >> 4) & 1);
    d[4] = static_cast<BYTE>((v >> 3) & 1);
    d[5] = static_cast<BYTE>((v >> 2) & 1);
    d[6] = static_cast<BYTE>((v >> 1) & 1);
    d[7] = static_cast<BYTE>(v & 1);
  }
  for (int i = 0; k < n; ++k, ++i)
    dst[k] = static_cast<BYTE>((*s >> (7 - i)) & 1);
}

std::unique_ptr<BYTE[]> BuildBitExpandTable(int factor)
{
  if (factor < 1)
    return nullptr;
  auto table = std::make_unique<BYTE[]>(static_cast<std::size_t>(factor) * 256);
  for (int v = 0; v < 256; ++v)
  {
    BYTE* entry = table.get() + static_cast<std::size_t>(v) * factor;
    // Bit k of v fills bits k x factor .. (k + 1) x factor - 1 of the entry.
    for (int k = 0; k < 8; ++k)
      if ((v >> (7 - k)) & 1)
        FillBits(entry, static_cast<std::size_t>(k) * factor, static_cast<std::size_t>(factor), true);
  }
  return table;
}

void ExpandBits(BYTE* dst, const BYTE* src, int nbits, int factor, const BYTE* table)
{
  if (nbits <= 0 || factor < 1 || !table)
    return;
  const std::size_t inBytes = (static_cast<std::size_t>(nbits) + 7) / 8;
  const std::size_t outBytes = (static_cast<std::size_t>(nbits) * factor + 7) / 8;
  // Source byte i widens to destination bytes i x factor .. (i + 1) x factor - 1,
  // which lie at or after it: going backwards reads each byte before any
  // write reaches it.
  for (std::size_t i = inBytes; i-- > 0;)
  {
    unsigned v = src[i];
    std::size_t at = i * factor;
    if (factor == 2 && i + 1 < inBytes)
    {
      std::memcpy(dst + at, table + static_cast<std::size_t>(v) * 2, 2); // the common doubling, a fixed-size copy
      continue;
    }
    std::size_t len = static_cast<std::size_t>(factor);
    if (i == inBytes - 1)
    {
      v &= TopMask(nbits - static_cast<int>(i) * 8);
      len = outBytes - at;
    }
    std::memcpy(dst + at, table + static_cast<std::size_t>(v) * factor, len);
  }
}

void ShrinkBits(BYTE* dst, const BYTE* src, int factor, int nbits)
{
  if (nbits <= 0 || (factor != 2 && factor != 4))
    return;
  const std::size_t inBytes = (static_cast<std::size_t>(nbits) + 7) / 8;
  const std::size_t outBits = (static_cast<std::size_t>(nbits) + factor - 1) / factor;
  const std::size_t outBytes = (outBits + 7) / 8;
  const BYTE* table = factor == 2 ? kShrink2.data() : kShrink4.data();
  const int part = 8 / factor; // output bits from one input byte
  // Output byte j comes from input bytes j x factor ..., at or after it, so
  // working forwards lets dst be src.
  for (std::size_t j = 0; j < outBytes; ++j)
  {
    unsigned out = 0;
    for (int q = 0; q < factor; ++q)
    {
      std::size_t i = j * factor + q;
      unsigned picked = i < inBytes ? table[src[i]] : 0;
      out |= picked << (8 - part * (q + 1));
    }
    if (j == outBytes - 1 && (outBits & 7))
      out &= TopMask(static_cast<int>(outBits & 7));
    dst[j] = static_cast<BYTE>(out);
  }
}

std::unique_ptr<BYTE[]> BuildBitReverseTable()
{
  auto table = std::make_unique<BYTE[]>(256);
  for (int v = 0; v < 256; ++v)
  {
    int r = 0;
    for (int k = 0; k < 8; ++k)
      r |= ((v >> k) & 1) << (7 - k);
    table[v] = static_cast<BYTE>(r);
  }
  return table;
}

void OrMirroredBits(BYTE* dst, int dstBit, const BYTE* src, int nbits, const BYTE* reverse)
{
  if (nbits <= 0 || !reverse || !NormaliseOffset(dst, dstBit))
    return;
  // The mirrored field is a stream: the source bytes from the last back to
  // the first, each reversed. It starts with pad bits that lay after the
  // field in the last source byte; they are masked off, so the caller's bits
  // there (or what an in-place append has already put there) never leak in.
  const std::ptrdiff_t nb = (static_cast<std::ptrdiff_t>(nbits) + 7) / 8;
  const int pad = static_cast<int>(nb * 8 - nbits);
  auto streamByte = [&](std::ptrdiff_t r) -> unsigned {
    if (r < 0 || r >= nb)
      return 0;
    unsigned v = reverse[src[nb - 1 - r]];
    return r == 0 ? v & (0xFFu >> pad) : v;
  };
  const std::ptrdiff_t outBytes = (static_cast<std::ptrdiff_t>(dstBit) + nbits + 7) / 8;
  const bool overwriteFirst = dstBit == 0 && nbits % 8 == 0;
  // Stream bit pad - dstBit lands on bit 0 of dst[0]; a negative start means
  // the stream's first bits fall before the field and read as 0.
  const std::ptrdiff_t start = pad - dstBit;
  for (std::ptrdiff_t q = 0; q < outBytes; ++q)
  {
    std::ptrdiff_t p = start + 8 * q;
    std::ptrdiff_t r = p >= 0 ? p / 8 : -1;
    unsigned sh = static_cast<unsigned>(p - 8 * r);
    unsigned v = sh ? ((streamByte(r) << sh) | (streamByte(r + 1) >> (8 - sh))) & 0xFF : streamByte(r);
    if (q == 0 && !overwriteFirst)
      dst[0] = static_cast<BYTE>(dst[0] | v);
    else
      dst[q] = static_cast<BYTE>(v);
  }
}

void AppendMirroredBits(BYTE* row, int nbits, const BYTE* reverse)
{
  if (nbits <= 0)
    return;
  // The destination field starts in the source's last byte at the earliest,
  // and OrMirroredBits reads every source byte before writing over it.
  OrMirroredBits(row + nbits / 8, nbits % 8, row, nbits, reverse);
}

void RemoveBitsAtBytes(BYTE* row, int nbits, const int* positions, int count)
{
  if (!row || !positions || nbits <= 0 || count <= 0 || count > nbits)
    return;
  // Bit of the row as passed in that the k-th removal takes: earlier removals
  // all lie before it, so it stood k bits further on.
  auto removed = [&](int k) -> std::int64_t {
    return 8 * static_cast<std::int64_t>(std::max(positions[k] - 1, positions[0])) + k;
  };
  if (positions[0] < 0)
    return;
  for (int k = 1; k < count; ++k)
    if (positions[k] < positions[k - 1])
      return;
  if (removed(count - 1) >= nbits)
    return;
  // The bits between removal k and k + 1 move k + 1 places towards the start.
  for (int k = 0; k < count; ++k)
  {
    std::int64_t at = removed(k);
    std::int64_t next = k + 1 < count ? removed(k + 1) : nbits;
    int len = static_cast<int>(next - at - 1);
    std::int64_t from = at + 1;
    std::int64_t to = at - k;
    if (len > 0)
      CopyBits(row + (to >> 3), row + (from >> 3), static_cast<int>(to & 7), static_cast<int>(from & 7), len);
  }
  FillBits(row, static_cast<std::size_t>(nbits - count), static_cast<std::size_t>(count), false);
}

void DuplicateBitsAtBytes(BYTE* row, int nbits, const int* positions, int count)
{
  if (!row || !positions || nbits <= 0 || count <= 0 || count > INT_MAX - nbits)
    return;
  if (positions[0] < 0)
    return;
  for (int k = 1; k < count; ++k)
    if (positions[k] < positions[k - 1])
      return;
  if (8 * static_cast<std::int64_t>(positions[count - 1]) >= nbits)
    return;
  // From the end: the bits after duplicated bit k move k + 1 places on, and
  // the bit itself lands k places on with its copy right behind it. Every
  // write lies after every bit still to be read.
  for (int k = count - 1; k >= 0; --k)
  {
    std::size_t at = 8 * static_cast<std::size_t>(positions[k]);
    std::size_t next = k + 1 < count ? 8 * static_cast<std::size_t>(positions[k + 1]) : static_cast<std::size_t>(nbits);
    if (next > at + 1)
      MoveBitsRight(row, at + 1, at + 1 + k + 1, next - at - 1);
    FillBits(row, at + k, 2, GetBit(row, at) != 0);
  }
}
