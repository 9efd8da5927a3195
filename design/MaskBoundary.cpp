/*
 * Collects the border pixels of a selection mask as points in the caller's coordinates. Each mask
 * row is first reduced to one flag per pixel, and a window of three such rows slides down the
 * mask, so that a pixel can be compared with its four neighbours. Points come out row by row, left
 * to right, until the mask ends or the limit is reached.
 */
#include "design/MaskBoundary.h"

#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstring>

namespace {

// One byte per pixel: 1 when selected. Wider pixels count as selected only
// when all their bytes are 0.
void ReadSelectedRow(CTiledImage* mask, int y, int width, std::vector<BYTE>& raw, std::vector<BYTE>& out)
{
  const int bpp = mask->GetBytesPerPixel();
  mask->ReadRowSpan(raw.data(), y, 0, width);
  for (int x = 0; x < width; ++x)
  {
    const BYTE* p = raw.data() + static_cast<std::size_t>(x) * bpp;
    bool selected = true;
    for (int b = 0; b < bpp; ++b)
      selected = selected && p[b] == 0;
    out[static_cast<std::size_t>(x)] = selected ? 1 : 0;
  }
}

} // namespace

int TraceMaskBoundary(CTiledImage* mask, int left, int top, int right, int bottom, std::vector<POINT>& outline,
                      int* count)
{
  *count = 0;
  if (!mask || !mask->m_bTilesAllocated)
    return -1;
  const int width = std::min(mask->m_nWidth, right - left);
  const int height = std::min(mask->m_nHeight, bottom - top);
  if (width <= 0 || height <= 0)
    return -1;

  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<BYTE> raw(w * mask->GetBytesPerPixel());
  // Three rows of selection flags: above, current, below.
  std::vector<BYTE> rows[3] = {std::vector<BYTE>(w), std::vector<BYTE>(w), std::vector<BYTE>(w)};
  std::vector<BYTE>* above = &rows[0];
  std::vector<BYTE>* cur = &rows[1];
  std::vector<BYTE>* below = &rows[2];
  ReadSelectedRow(mask, 0, width, raw, *cur);

  CTimedProgressCtrl progress(height, nullptr);
  int found = 0;
  for (int y = 0; y < height && found < MAX_OUTLINE_POINTS; ++y)
  {
    StepOrBreak(progress, y + 1);
    if (y + 1 < height)
      ReadSelectedRow(mask, y + 1, width, raw, *below);
    const bool edgeRow = y == 0 || y == height - 1;
    for (int x = 0; x < width && found < MAX_OUTLINE_POINTS; ++x)
    {
      const std::size_t i = static_cast<std::size_t>(x);
      if (!(*cur)[i])
        continue;
      // The edge tests come first because || stops at the first true one: i - 1 is not read at x
      // == 0, nor i + 1 at width - 1, nor the rows above and below where there is no such row.
      const bool boundary = edgeRow || x == 0 || x == width - 1 || !(*cur)[i - 1] || !(*cur)[i + 1] ||
                            !(*above)[i] || !(*below)[i];
      if (!boundary)
        continue;
      if (static_cast<std::size_t>(found) >= outline.size())
        outline.resize(static_cast<std::size_t>(found) + 1);
      outline[static_cast<std::size_t>(found)] = POINT{left + x, top + y};
      ++found;
    }
    // After row 4, above holds row 4 and cur row 5; below gets the buffer of row 3, which the next
    // pass overwrites with row 6.
    std::swap(above, cur);
    std::swap(cur, below);
  }
  *count = found;
  return found == 0 ? -1 : 0;
}
