#pragma once
// Fixed-width little-endian fields of file formats, written and read byte by
// byte so that no struct layout or host byte order reaches a file.
#include "platform/core/Types.h"

#include <cstdint>

inline void PutLE16(BYTE* p, std::uint32_t v)
{
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

inline void PutLE32(BYTE* p, std::uint32_t v)
{
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

inline std::uint16_t GetLE16(const BYTE* p)
{
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetLE32(const BYTE* p)
{
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t GetLE32s(const BYTE* p)
{
  return static_cast<std::int32_t>(GetLE32(p));
}
