#include "rip/PackBits.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Eight bytes with the first in the low byte, whatever the host's order.
std::uint64_t LoadLE64(const BYTE* p)
{
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big)
    v = __builtin_bswap64(v);
  return v;
}

// Index of the first zero byte of x, or 8. Borrows only run upwards from a
// zero byte, so the lowest flagged byte is always a true zero.
unsigned FirstZeroByte(std::uint64_t x)
{
  const std::uint64_t z = (x - kOnes) & ~x & kHighBits;
  return z ? static_cast<unsigned>(std::countr_zero(z)) / 8 : 8;
}

} // namespace

// The scans look at eight positions a word while a whole word stays inside
// the row, then byte by byte.
std::size_t PackBitsEncode(const BYTE* source, std::size_t length, BYTE* target)
{
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < length)
  {
    const std::size_t limit = std::min<std::size_t>(length - in, 128);
    if (in + 1 < length && source[in] == source[in + 1])
    {
      const BYTE value = source[in];
      std::size_t count = 2;
      const std::uint64_t pattern = value * kOnes;
      while (count + 8 <= limit)
      {
        // The first byte that differs is the lowest non-zero byte.
        const std::uint64_t differ = LoadLE64(source + in + count) ^ pattern;
        if (differ)
        {
          count += static_cast<unsigned>(std::countr_zero(differ)) / 8;
          break;
        }
        count += 8;
      }
      while (count < limit && source[in + count] == value)
        ++count;
      target[out++] = static_cast<BYTE>(1 - static_cast<int>(count));
      target[out++] = value;
      in += count;
      continue;
    }
    // A literal runs up to 128 bytes and stops where two equal neighbours
    // begin, so that they start a run of their own.
    const std::size_t stop = in + limit;
    std::size_t q = in + 1;
    while (q < stop)
    {
      if (q + 9 <= length)
      {
        const unsigned k = FirstZeroByte(LoadLE64(source + q) ^ LoadLE64(source + q + 1));
        q += k;
        if (k < 8)
          break;
      }
      else
      {
        if (q + 1 < length && source[q] == source[q + 1])
          break;
        ++q;
      }
    }
    const std::size_t literal = std::min(q, stop) - in;
    target[out++] = static_cast<BYTE>(literal - 1);
    std::memmove(target + out, source + in, literal);
    out += literal;
    in += literal;
  }
  return out;
}

std::ptrdiff_t PackBitsDecode(const BYTE* packed, std::size_t packedLength, BYTE* target,
                              std::size_t capacity)
{
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < packedLength)
  {
    const int n = static_cast<signed char>(packed[in++]);
    if (n >= 0)
    {
      const std::size_t literal = static_cast<std::size_t>(n) + 1;
      if (literal > packedLength - in || literal > capacity - out)
        return -1;
      std::memcpy(target + out, packed + in, literal);
      in += literal;
      out += literal;
    }
    else
    {
      const std::size_t count = static_cast<std::size_t>(1 - n);  // -128 gives 129
      if (in >= packedLength || count > capacity - out)
        return -1;
      std::memset(target + out, packed[in++], count);
      out += count;
    }
  }
  return static_cast<std::ptrdiff_t>(out);
}

std::ptrdiff_t PackBitsDecodedLength(const BYTE* packed, std::size_t packedLength, std::size_t capacity)
{
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < packedLength)
  {
    const int n = static_cast<signed char>(packed[in++]);
    const std::size_t count = n >= 0 ? static_cast<std::size_t>(n) + 1 : static_cast<std::size_t>(1 - n);
    const std::size_t used = n >= 0 ? count : 1;
    if (used > packedLength - in || count > capacity - out)
      return -1;
    in += used;
    out += count;
  }
  return static_cast<std::ptrdiff_t>(out);
}

namespace {

#if defined(__x86_64__)
// 32 dots a step: the bytes of each group of eight are reversed, so that the
// sign mask of "byte is 0" has dot 8i in bit 7 of byte i, as the packed row
// wants it; the mask is inverted (a dot is a byte that is not 0). Answers
// how many dots it packed, a multiple of 32.
__attribute__((target("avx2"))) std::size_t PackDotsToBitsAvx2(const BYTE* dots, std::size_t count, BYTE* bits)
{
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,
                                           1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t done = 0;
  for (; done + 32 <= count; done += 32)
  {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dots + done));
    const __m256i empty = _mm256_shuffle_epi8(_mm256_cmpeq_epi8(v, zero), reverse);
    const std::uint32_t set = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(empty));
    std::memcpy(bits + done / 8, &set, sizeof set);
  }
  return done;
}

bool HasAvx2()
{
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

} // namespace

std::size_t PackDotsToBits(const BYTE* dots, std::size_t count, BYTE* bits)
{
  const std::size_t total = count;
#if defined(__x86_64__)
  // The printer's rows are tens of thousands of dots, and every row of every
  // channel is packed on the job's one writer thread.
  if (count >= 32 && HasAvx2())
  {
    const std::size_t done = PackDotsToBitsAvx2(dots, count, bits);
    dots += done;
    bits += done / 8;
    count -= done;
  }
#endif
  // Eight dots at a time, dot k in byte k of the word. Every non-zero byte
  // becomes 1 in its low bit, and one multiply moves the bit of byte k to bit 63 - k:
  // only those products land in the top byte, and no two products share a
  // bit, so nothing carries.
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kGather = 0x8040201008040201ULL;
  const std::size_t whole = count / 8;
  for (std::size_t i = 0; i < whole; ++i)
  {
    const std::uint64_t v = LoadLE64(dots + 8 * i);
    const std::uint64_t set = ((((v & kLow7) + kLow7) | v) & kHighBits) >> 7;
    bits[i] = static_cast<BYTE>((set * kGather) >> 56);
  }
  if (const std::size_t rest = count % 8)
  {
    BYTE b = 0;
    for (std::size_t k = 0; k < rest; ++k)
      b |= static_cast<BYTE>((dots[8 * whole + k] != 0) << (7 - k));
    bits[whole] = b;
  }
  return (total + 7) / 8;
}
