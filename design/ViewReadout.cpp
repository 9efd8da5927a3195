/*
 * Turns a layer pixel and its stored colour into status text, with the low four bits of units
 * picking the length unit and each of the next four bits adding one colour part.
 */
#include "design/ViewReadout.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"

#include <cstdio>

std::string FormatPointerPosition(int units, POINT q, int dpi)
{
  // As a double it keeps fractions: 450 pixels at 300 dpi read 1.500 inch.
  const double d = dpi > 0 ? dpi : 300;
  char text[96];
  switch (units & 0xF)
  {
  case 1:
    std::snprintf(text, sizeof text, "%6.2f x %6.2f mm", q.x * 25.4 / d, q.y * 25.4 / d);
    break;
  case 2:
    std::snprintf(text, sizeof text, "%6.3f x %6.3f Cm", q.x * 2.54 / d, q.y * 2.54 / d);
    break;
  case 3:
    std::snprintf(text, sizeof text, "%6.3f x %6.3f Inch", q.x / d, q.y / d);
    break;
  default:
    std::snprintf(text, sizeof text, "%6d,%6d Pixel", static_cast<int>(q.x), static_cast<int>(q.y));
    break;
  }
  return text;
}

std::string FormatColorReadout(int units, DWORD storedColour)
{
  // The stored colour has red in its third byte; a COLORREF has it in the
  // first, so each consumer gets the order it takes.
  const int red = (storedColour >> 16) & 0xFF;
  const int green = (storedColour >> 8) & 0xFF;
  const int blue = storedColour & 0xFF;
  std::string line;
  char part[96];
  if (units & 0x10)
  {
    // The separator belongs to the part, so a line without the CYMK part ends in a comma and a
    // space.
    std::snprintf(part, sizeof part, "RGB(%5d,%5d,%5d), ", red, green, blue);
    line += part;
  }
  if (units & 0x20)
  {
    int hsl[3];
    RgbToHsl(RGB(red, green, blue), hsl);
    // Indexes 2 and 1 are swapped to follow the label's H, L, S order.
    std::snprintf(part, sizeof part, "HLS(%5d,%5d,%5d), ", hsl[0], hsl[2], hsl[1]);
    line += part;
  }
  if (units & 0x40)
  {
    int hsv[3];
    RgbToHsv(storedColour & 0xFFFFFF, hsv);
    std::snprintf(part, sizeof part, "HSB(%5d,%5d,%5d), ", hsv[0], hsv[1], hsv[2]);
    line += part;
  }
  if (units & 0x80)
  {
    BYTE cmyk[4];
    g_paintContext.RgbToCmyk(storedColour & 0xFFFFFF, cmyk);
    // Each byte is shown inverted, so 255 prints as 0, and indexes 2 and 1 are swapped for the
    // label's order.
    std::snprintf(part, sizeof part, "CYMK(%5d,%5d,%5d,%5d)", 255 - cmyk[0], 255 - cmyk[2], 255 - cmyk[1],
                  255 - cmyk[3]);
    line += part;
  }
  return line;
}
