/*
 * Builds a layer-sized inverse of a selection mask, and shrinks a mask in place to the part that
 * holds selected pixels. Both go through the image one row at a time with a single row buffer, and
 * turn layer coordinates into mask coordinates by way of the placement rectangle.
 */
#include "imaging/SelectionMask.h"

#include "imaging/TiledImage.h"

#include <algorithm>
#include <vector>

std::unique_ptr<CTiledImage> InvertSelectionMask(CTiledImage* mask, RECT rect, int width, int height)
{
  auto inverse = std::make_unique<CTiledImage>();
  inverse->Create(width, height, 8, 0);
  if (!mask)
    return inverse;
  // The old mask counts only where it lies on the layer and where it exists.
  const int left = std::max<int>({rect.left, 0}), top = std::max<int>({rect.top, 0});
  // The mask's own width bounds the copy as well as rect.right, so a rect larger than its mask
  // never leads to reads past the mask.
  const int right = std::min<int>({rect.right, width, rect.left + mask->m_nWidth});
  const int bottom = std::min<int>({rect.bottom, height, rect.top + mask->m_nHeight});
  if (left >= right || top >= bottom)
    return inverse;
  std::vector<BYTE> row(static_cast<std::size_t>(right - left));
  for (int y = top; y < bottom; ++y)
  {
    // With rect.left = -5, left is 0 and reading starts at mask column 5.
    mask->ReadRowSpan(row.data(), y - rect.top, left - rect.left, right - left);
    for (BYTE& b : row)
      b = b == 0 ? 255 : 0;
    inverse->WriteRowSpan(row.data(), y, left, right - left);
  }
  return inverse;
}

void CropMaskToSelection(CTiledImage* mask, RECT* rect)
{
  if (!mask || !rect)
    return;
  const int w = mask->m_nWidth, h = mask->m_nHeight;
  // The box starts inside out, so the first row found sets every side; boxRight still -1 means
  // nothing was found.
  int boxLeft = w, boxRight = -1, boxTop = h, boxBottom = -1;
  std::vector<BYTE> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y)
  {
    mask->ReadRow(row.data(), y);
    auto first = std::find_if(row.begin(), row.end(), [](BYTE b) { return b != 255; });
    if (first == row.end())
      continue;
    auto last = std::find_if(row.rbegin(), row.rend(), [](BYTE b) { return b != 255; });
    boxLeft = std::min(boxLeft, static_cast<int>(first - row.begin()));
    // In a row of 10 whose last such byte is at index 6, rend() - last is 7, giving 6.
    boxRight = std::max(boxRight, static_cast<int>(row.rend() - last) - 1);
    boxTop = std::min(boxTop, y);
    boxBottom = y;
  }
  if (boxRight < 0)
    return;
  ++boxRight;
  ++boxBottom;
  const int boxWidth = boxRight - boxLeft, boxHeight = boxBottom - boxTop;
  if (boxWidth != w || boxHeight != h)
  {
    // The box goes through a copy: the mask is laid out anew at its size.
    CTiledImage box;
    box.Create(boxWidth, boxHeight, 8, 0xFF);
    for (int y = 0; y < boxHeight; ++y)
    {
      mask->ReadRowSpan(row.data(), boxTop + y, boxLeft, boxWidth);
      box.WriteRowSpan(row.data(), y, 0, boxWidth);
    }
    mask->Create(boxWidth, boxHeight, 8, 0xFF);
    for (int y = 0; y < boxHeight; ++y)
    {
      box.ReadRow(row.data(), y);
      mask->WriteRow(row.data(), y);
    }
  }
  // Both corners count from the old top left: left 100 with columns 3 to 6 gives 103 and 107.
  const LONG oldLeft = rect->left, oldTop = rect->top;
  *rect = {oldLeft + boxLeft, oldTop + boxTop, oldLeft + boxRight, oldTop + boxBottom};
}
