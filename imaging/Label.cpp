/*
 * Measures a line of text, or draws it and turns it a quarter into packed 1-bit rows, with a new
 * CFontRaster on each call. Both functions zero the extent first and set it only on success, so a
 * FALSE return leaves 0 x 0. CException and std::bad_alloc become FALSE; other exceptions pass
 * through.
 */
#include "imaging/Label.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FontRaster.h"

#include <new>

namespace {

constexpr const char* kLabelFont = "Arial";
constexpr int kLabelCellHeight = 200;

} // namespace

BOOL MeasureLabel(const std::string& text, int* height, int* width)
{
  *height = 0;
  *width = 0;
  if (text.empty())
    return TRUE;
  try
  {
    CFontRaster font;
    if (!font.Open(kLabelFont, kLabelCellHeight))
      return FALSE;
    SIZE extent = font.MeasureText(text);
    *height = extent.cy;
    *width = extent.cx;
    return TRUE;
  }
  catch (const CException&)
  {
    return FALSE;
  }
  catch (const std::bad_alloc&)
  {
    return FALSE;
  }
}

BOOL RenderLabelRotated(const std::string& text, std::vector<BYTE>* bits, int* height, int* width)
{
  // The swap also frees the old buffer, which clear() would keep.
  std::vector<BYTE>().swap(*bits);
  *height = 0;
  *width = 0;
  if (text.empty())
    return TRUE;
  try
  {
    CFontRaster font;
    TEXTBITMAP line;
    if (!font.Open(kLabelFont, kLabelCellHeight) || !font.RenderText(text, 1, &line))
      return FALSE;
    // The line fills its extent exactly, so drawing it centred in a bitmap of
    // that extent is drawing it at the origin.
    const int h = line.height;
    const int w = line.width;
    const std::size_t rowBytes = (static_cast<std::size_t>(h) + 7) / 8;
    std::vector<BYTE> turned(rowBytes * w, 0);
    for (int y = 0; y < h; ++y)
    {
      // Bottom text row first: with h = 10, y = 9 gives j = 0, mask 0x80 in byte 0, and y = 0
      // gives j = 9, mask 0x40 in byte 1.
      const int j = h - 1 - y;
      const BYTE bit = static_cast<BYTE>(0x80 >> (j & 7));
      for (int c = 0; c < w; ++c)
        if (line.IsInk(c, y))
          turned[c * rowBytes + j / 8] |= bit;
    }
    bits->swap(turned);
    *height = h;
    *width = w;
    return TRUE;
  }
  catch (const CException&)
  {
    return FALSE;
  }
  catch (const std::bad_alloc&)
  {
    return FALSE;
  }
}
