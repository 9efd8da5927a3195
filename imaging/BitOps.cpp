#include "imaging/BitOps.h"

#include <cstring>

namespace {

inline int GetBit(const BYTE* p, int k)
{
  return (p[k >> 3] >> (7 - (k & 7))) & 1;
}

inline void PutBit(BYTE* p, int k, int v)
{
  BYTE mask = static_cast<BYTE>(0x80 >> (k & 7));
  if (v)
    p[k >> 3] |= mask;
  else
    p[k >> 3] &= static_cast<BYTE>(~mask);
}

} // namespace

void CopyBits(BYTE* dst, const BYTE* src, int dstBit, int srcBit, int n)
{
  if (n <= 0)
    return;
  if (dstBit == srcBit)
  {
    // Same alignment: edge bits one by one, the middle as whole bytes.
    int k = 0;
    while (k < n && ((dstBit + k) & 7) != 0)
    {
      PutBit(dst, dstBit + k, GetBit(src, srcBit + k));
      ++k;
    }
    int bytes = (n - k) / 8;
    if (bytes > 0)
    {
      std::memmove(dst + ((dstBit + k) >> 3), src + ((srcBit + k) >> 3), bytes);
      k += bytes * 8;
    }
    for (; k < n; ++k)
      PutBit(dst, dstBit + k, GetBit(src, srcBit + k));
    return;
  }
  // Different alignment: assemble each destination byte from two source bytes.
  int k = 0;
  while (k < n && ((dstBit + k) & 7) != 0)
  {
    PutBit(dst, dstBit + k, GetBit(src, srcBit + k));
    ++k;
  }
  int shift = (srcBit + k) & 7;
  for (; n - k >= 8; k += 8)
  {
    const BYTE* s = src + ((srcBit + k) >> 3);
    // The second source byte is read only when bits of it are needed.
    BYTE v = static_cast<BYTE>(s[0] << shift);
    if (shift)
      v |= static_cast<BYTE>(s[1] >> (8 - shift));
    dst[(dstBit + k) >> 3] = v;
  }
  for (; k < n; ++k)
    PutBit(dst, dstBit + k, GetBit(src, srcBit + k));
}

void PackBytesToBits(BYTE* dst, const BYTE* src, int dstBit, int n)
{
  int k = 0;
  while (k < n && ((dstBit + k) & 7) != 0)
  {
    PutBit(dst, dstBit + k, src[k] != 0);
    ++k;
  }
  for (; n - k >= 8; k += 8)
  {
    const BYTE* s = src + k;
    dst[(dstBit + k) >> 3] = static_cast<BYTE>((s[0] != 0) << 7 | (s[1] != 0) << 6 | (s[2] != 0) << 5 | (s[3] != 0) << 4 |
                                               (s[4] != 0) << 3 | (s[5] != 0) << 2 | (s[6] != 0) << 1 | (s[7] != 0));
  }
  for (; k < n; ++k)
    PutBit(dst, dstBit + k, src[k] != 0);
}

void UnpackBitsToBytes(BYTE* dst, const BYTE* src, int srcBit, int n)
{
  for (int k = 0; k < n; ++k)
    dst[k] = static_cast<BYTE>(GetBit(src, srcBit + k));
}
