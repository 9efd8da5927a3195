#include "rip/PackBits.h"

#include <algorithm>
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
  const std::size_t whole = count / 8;
  for (std::size_t i = 0; i < whole; ++i)
  {
    const BYTE* d = dots + 8 * i;
    bits[i] = static_cast<BYTE>((d[0] != 0) << 7 | (d[1] != 0) << 6 | (d[2] != 0) << 5 |
                                (d[3] != 0) << 4 | (d[4] != 0) << 3 | (d[5] != 0) << 2 |
                                (d[6] != 0) << 1 | (d[7] != 0));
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
