/*
 * Picks a whole scale factor for a resolution and resamples a 1-bit mark by it row by row,
 * narrowing, widening or copying each source row into a fresh buffer.
 */
#include "imaging/MarkScale.h"

#include "imaging/BitOps.h"

#include <algorithm>

int MarkScaleForDpi(int dpi)
{
  // The bounds differ at the edges: 250 and 500 go to the larger scale, while 1000 and 2000 stay
  // with the smaller.
  if (dpi < 250)
    return -4;
  if (dpi < 500)
    return -2;
  if (dpi <= 1000)
    return 1;
  if (dpi <= 2000)
    return 2;
  return 4;
}

std::vector<BYTE> ScaleMarkBits(const BYTE* bits, std::size_t bytes, int w, int h, int s, int& outW, int& outH)
{
  outW = outH = 0;
  // Zero would otherwise reach the divisions by -s below.
  if (s == 0)
    s = 1;
  const int srcStride = (w + 7) / 8;
  if (bits == nullptr || w <= 0 || h <= 0 || bytes < static_cast<std::size_t>(srcStride) * h)
    return {};
  const int sw = s > 0 ? w * s : w / -s;
  const int sh = s > 0 ? h * s : h / -s;
  if (sw <= 0 || sh <= 0)
    return {};
  const int stride = (sw + 7) / 8;
  std::vector<BYTE> out(static_cast<std::size_t>(stride) * sh, 0);
  // The larger of a source row and a widened row, since shrinking starts from the full row: w =
  // 10, s = -4 gives 2 + 8 bytes.
  std::vector<BYTE> work(static_cast<std::size_t>((w * std::max(s, 1) + 7) / 8) + 8);
  const auto table = s > 1 ? BuildBitExpandTable(s) : nullptr;
  for (int y = 0; y < sh; ++y)
  {
    // With s = -4, output row 2 reads source row 8; with s = 2, rows 0 and 1 both read row 0.
    const BYTE* src = bits + static_cast<std::size_t>(s < 0 ? y * -s : y / s) * srcStride;
    BYTE* dst = &out[static_cast<std::size_t>(y) * stride];
    if (s == -2 || s == -4)
    {
      // The row is converted in place, so it is copied first and the caller's bits stay unchanged.
      std::copy_n(src, srcStride, work.begin());
      ShrinkBits(work.data(), work.data(), -s, w);
      CopyBits(dst, work.data(), 0, 0, sw);
    }
    else if (s < 0)
    {
      // Factors the byte-wise narrowing has no table for, a bit at a time.
      for (int x = 0; x < sw; ++x)
        CopyBits(dst, src, x, x * -s, 1);
    }
    else if (s > 1)
    {
      std::copy_n(src, srcStride, work.begin());
      ExpandBits(work.data(), work.data(), w, s, table.get());
      CopyBits(dst, work.data(), 0, 0, sw);
    }
    else
    {
      CopyBits(dst, src, 0, 0, sw);
    }
  }
  // Set only on success, so the early returns leave 0 x 0.
  outW = sw;
  outH = sh;
  return out;
}
