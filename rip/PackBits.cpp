#include "rip/PackBits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

std::size_t PackBitsEncode(const BYTE* source, std::size_t length, BYTE* target)
{
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < length)
  {
    if (in + 1 < length && source[in] == source[in + 1])
    {
      const BYTE value = source[in];
      const std::size_t limit = std::min<std::size_t>(length - in, 128);
      std::size_t count = 2;
      while (count < limit && source[in + count] == value)
        ++count;
      target[out++] = static_cast<BYTE>(1 - static_cast<int>(count));
      target[out++] = value;
      in += count;
      continue;
    }
    // A literal runs up to 128 bytes and stops where two equal neighbours
    // begin, so that they start a run of their own.
    const std::size_t limit = std::min<std::size_t>(length - in, 128);
    std::size_t literal = 1;
    while (literal < limit &&
           !(in + literal + 1 < length && source[in + literal] == source[in + literal + 1]))
      ++literal;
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

std::size_t PackDotsToBits(const BYTE* dots, std::size_t count, BYTE* bits)
{
  // Eight dots at a time: read them with the first dot highest, turn every
  // non-zero byte into its top bit, and gather the eight top bits with one
  // multiply (each lands on its own bit of the top byte; no two products
  // overlap, so nothing carries).
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kGather = 0x0002040810204081ULL;
  const std::size_t whole = count / 8;
  for (std::size_t i = 0; i < whole; ++i)
  {
    const BYTE* d = dots + 8 * i;
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k)
      v |= static_cast<std::uint64_t>(d[k]) << (56 - 8 * k);
    const std::uint64_t set = (((v & kLow7) + kLow7) | v) & kHigh;
    // Dot k sits at bit 63 - 8k and lands on bit 63 - k.
    bits[i] = static_cast<BYTE>((set * kGather) >> 56);
  }
  if (const std::size_t rest = count % 8)
  {
    BYTE b = 0;
    for (std::size_t k = 0; k < rest; ++k)
      b |= static_cast<BYTE>((dots[8 * whole + k] != 0) << (7 - k));
    bits[whole] = b;
  }
  return (count + 7) / 8;
}
