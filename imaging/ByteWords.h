#pragma once
// Rows scanned eight bytes at a time: a word loaded as it lies in memory, and
// the place in memory order (0 first) of the first and of the last byte that
// is not zero in a non-zero word, such as the difference of two words,
// whatever the machine's byte order.
#include "platform/core/Types.h"

#include <bit>
#include <cstdint>
#include <cstring>

inline std::uint64_t LoadWord(const BYTE* p)
{
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline int FirstSetByte(std::uint64_t d)
{
  if constexpr (std::endian::native == std::endian::little)
    return std::countr_zero(d) / 8;
  else
    return std::countl_zero(d) / 8;
}

inline int LastSetByte(std::uint64_t d)
{
  if constexpr (std::endian::native == std::endian::little)
    return 7 - std::countl_zero(d) / 8;
  else
    return 7 - std::countr_zero(d) / 8;
}
