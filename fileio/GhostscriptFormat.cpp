// Display device formats: requested words, bitmap descriptions, palettes
// and row conversion.
#include "fileio/GhostscriptFormat.h"

// Translates between a requested screen depth and the display device's format words, and turns the
// device's rows into bitmap data. A depth of 1, 4, 8 or 24 is chosen first and becomes the
// requested format word; the format held in a DisplayImage then decides its bit count and palette
// size, the colour of each palette index, and whether a row can be copied as it is or is rewritten
// as blue, green, red bytes. No state is kept between calls, so these functions agree only because
// they test the same format bits.
int DisplayDepth(int setting, int screenDepth)
{
  int depth = setting == 0 ? screenDepth : setting;
  if (depth > 8)
    return 24;
  if (depth == 8)
    return 8;
  if (depth < 4)
    return 1;
  return 4;
}

unsigned RequestedDisplayFormat(int depth, bool bottomFirst)
{
  const unsigned order = DISPLAY_LITTLE | (bottomFirst ? DISPLAY_BOTTOM_FIRST : 0);
  switch (depth)
  {
  case 1: return order | DISPLAY_D1 | DISPLAY_NATIVE;
  case 4: // the 16-colour screen asks for the 8-bit palette as well
  case 8: return order | DISPLAY_D8 | DISPLAY_NATIVE;
  default: return order | DISPLAY_D8 | DISPLAY_RGB;
  }
}

// Stores bits and paletteSize only on success; a refused format returns -15 and leaves both fields
// as they were.
int GsSetupBitmapInfo(DisplayImage* image)
{
  const unsigned model = image->format & DISPLAY_COLOR_MASK;
  const unsigned depth = image->format & DISPLAY_DEPTH_BITS;
  int bits = 0, palette = 0;
  switch (model)
  {
  // The 96 entries at 8 bits are 64 colours followed by 32 greys, the split GsPaletteColor uses.
  // Big-endian 16-bit pixels are described as 24 bits because their rows have to be converted.
  case DISPLAY_NATIVE:
    if (depth == DISPLAY_D1)
      bits = 1, palette = 2;
    else if (depth == DISPLAY_D4)
      bits = 4, palette = 16;
    else if (depth == DISPLAY_D8)
      bits = 8, palette = 96;
    else if (depth == DISPLAY_D16)
      bits = (image->format & DISPLAY_LITTLE) ? 16 : 24;
    else
      return -15;
    break;
  case DISPLAY_GRAY:
    if (depth == DISPLAY_D1)
      bits = 1, palette = 2;
    else if (depth == DISPLAY_D4)
      bits = 4, palette = 16;
    else if (depth == DISPLAY_D8)
      bits = 8, palette = 256;
    else
      return -15;
    break;
  case DISPLAY_RGB:
    if (depth != DISPLAY_D8)
      return -15;
    bits = 24;
    break;
  case DISPLAY_CMYK: bits = 24; break;
  default: return -15;
  }
  image->bits = bits;
  image->paletteSize = palette;
  return 0;
}

void GsPaletteColor(unsigned format, int index, BYTE* red, BYTE* green, BYTE* blue)
{
  int r = 0, g = 0, b = 0;
  const unsigned depth = format & DISPLAY_DEPTH_BITS;
  if ((format & DISPLAY_COLOR_MASK) == DISPLAY_NATIVE)
  {
    if (depth == DISPLAY_D1)
      r = g = b = index == 0 ? 255 : 0;
    else if (depth == DISPLAY_D4)
    {
      int c = (index & 8) ? 255 : 128;
      r = (index & 4) ? c : 0;
      g = (index & 2) ? c : 0;
      b = (index & 1) ? c : 0;
    }
    else if (depth == DISPLAY_D8)
    {
      if (index < 64)
      {
        // Two bits per channel, red highest, scaled by 85 so that 3 reaches 255: index 27 (binary
        // 01 10 11) gives 85, 170, 255.
        r = ((index >> 4) & 3) * 85;
        g = ((index >> 2) & 3) * 85;
        b = (index & 3) * 85;
      }
      else
      {
        // The mask keeps k in 0..31, so an index past 95 repeats the greys. Copying the top bits
        // into the low ones spans the full range: k = 16 gives 132 and k = 31 gives 255.
        int k = (index - 64) & 31;
        r = g = b = (k << 3) | (k >> 2);
      }
    }
  }
  else if ((format & DISPLAY_COLOR_MASK) == DISPLAY_GRAY)
  {
    if (depth == DISPLAY_D1)
      r = g = b = index == 0 ? 0 : 255;
    else if (depth == DISPLAY_D4)
      r = g = b = (index & 15) * 17;
    else
      r = g = b = index & 255;
  }
  *red = static_cast<BYTE>(r);
  *green = static_cast<BYTE>(g);
  *blue = static_cast<BYTE>(b);
}

bool GsIsDirectCopy(unsigned format)
{
  const unsigned model = format & DISPLAY_COLOR_MASK;
  const unsigned depth = format & DISPLAY_DEPTH_BITS;
  if (model == DISPLAY_NATIVE || model == DISPLAY_GRAY)
    return depth == DISPLAY_D1 || depth == DISPLAY_D4 || depth == DISPLAY_D8;
  return model == DISPLAY_RGB && depth == DISPLAY_D8 && (format & DISPLAY_LITTLE) && !(format & DISPLAY_ALPHA_BITS);
}

// Writes exactly three bytes per pixel without row padding, so destination needs room for 3 x
// width bytes. A format matching none of the branches leaves it untouched.
void GsConvertRowTo24(const DisplayImage& image, BYTE* destination, const BYTE* source)
{
  const unsigned format = image.format;
  const unsigned model = format & DISPLAY_COLOR_MASK;
  const unsigned depth = format & DISPLAY_DEPTH_BITS;
  const bool little = (format & DISPLAY_LITTLE) != 0;
  BYTE* d = destination;
  const BYTE* s = source;
  if (model == DISPLAY_NATIVE && depth == DISPLAY_D16)
  {
    for (int x = 0; x < image.width; ++x, s += 2)
    {
      unsigned w = little ? (s[0] | (s[1] << 8)) : ((s[0] << 8) | s[1]);
      unsigned b5 = w & 0x1F, g, r5;
      if (format & DISPLAY_565)
      {
        unsigned g6 = (w >> 5) & 0x3F;
        // Six bits widen to eight by repeating the top two, so 63 becomes 255 rather than 252.
        g = (g6 << 2) | (g6 >> 4);
        r5 = (w >> 11) & 0x1F;
      }
      else
      {
        unsigned g5 = (w >> 5) & 0x1F;
        g = (g5 << 3) | (g5 >> 2);
        r5 = (w >> 10) & 0x1F;
      }
      *d++ = static_cast<BYTE>((b5 << 3) | (b5 >> 2));
      *d++ = static_cast<BYTE>(g);
      *d++ = static_cast<BYTE>((r5 << 3) | (r5 >> 2));
    }
  }
  else if (model == DISPLAY_RGB && depth == DISPLAY_D8)
  {
    const bool leading = (format & (DISPLAY_ALPHA_FIRST_BIT | DISPLAY_UNUSED_FIRST_BIT)) != 0;
    const bool trailing = (format & (DISPLAY_ALPHA_LAST_BIT | DISPLAY_UNUSED_LAST_BIT)) != 0;
    for (int x = 0; x < image.width; ++x)
    {
      if (leading)
        ++s;
      // Little-endian pixels already arrive as blue, green, red; the others are reversed.
      if (little)
      {
        *d++ = s[0];
        *d++ = s[1];
        *d++ = s[2];
      }
      else
      {
        *d++ = s[2];
        *d++ = s[1];
        *d++ = s[0];
      }
      s += 3;
      if (trailing)
        ++s;
    }
  }
  else if (model == DISPLAY_CMYK && depth == DISPLAY_D8)
  {
    const unsigned shown = image.separations;
    for (int x = 0; x < image.width; ++x, s += 4)
    {
      // A separation switched off counts as zero ink. Full yellow alone gives blue 0, green 255,
      // red 255.
      int c = (shown & 8) ? s[0] : 0;
      int m = (shown & 4) ? s[1] : 0;
      int y = (shown & 2) ? s[2] : 0;
      int k = (shown & 1) ? s[3] : 0;
      *d++ = static_cast<BYTE>((255 - y) * (255 - k) / 255);
      *d++ = static_cast<BYTE>((255 - m) * (255 - k) / 255);
      *d++ = static_cast<BYTE>((255 - c) * (255 - k) / 255);
    }
  }
}
