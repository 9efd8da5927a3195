/*
 * Renders mark text lines into an indexed ink image and writes it as an ink-channel file. A first
 * pass measures the wrapped lines, since the image size must be known before its rows are filled;
 * a second pass draws them at the offsets measured, so both must use the same font, wrap and gap.
 */
#include "jobs/MarkImage.h"

#include "color/ColorChart.h"
#include "color/TextRasterizer.h"
#include "fileio/ColorChartFile.h"
#include "platform/core/FontRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int MarkFontPixelHeight(double sizeMm, int dpi)
{
  // With 25.4 mm to the inch, 6 mm at 300 dpi gives 70.87, so 71; tiny sizes still give 1.
  return std::max(1, static_cast<int>(std::lround(sizeMm * dpi / 25.4)));
}

bool RenderTextImage(const std::string& path, const std::vector<std::string>& lines,
                     const MARKTEXTSETTINGS& settings, int* widthMm, int* heightMm)
{
  *widthMm = *heightMm = 0;
  if (lines.empty())
    return false;
  CFontRaster font;
  if (!font.Open(MARK_FONT_FAMILY, MarkFontPixelHeight(settings.nFontSize, MARK_IMAGE_DPI)))
    return false;
  CWrapTextRasterizer text;
  text.SelectFont(&font);
  // 30 / 2.54 is the pixels per mm at 300 dpi and must follow MARK_IMAGE_DPI: a wrap of 100 mm
  // becomes 1181 pixels, a gap of 2 mm 24.
  const int wrap = static_cast<int>(std::lround(settings.nWrapWidth * 30 / 2.54));
  const int gap = static_cast<int>(std::lround(settings.nLineGap * 30 / 2.54));
  std::vector<SIZE> sizes;
  int width = 0, height = 0;
  for (const std::string& line : lines)
  {
    const SIZE s = text.MeasureText(line, &font, wrap);
    sizes.push_back(s);
    width = std::max<int>(width, s.cx);
    // The gap is added after the last line too, so the image ends with one.
    height += s.cy + gap;
  }
  if (width <= 0 || height <= 0)
    return false;

  CColorChartImage image;
  image.AllocateTiles(width, height, 8, 1, 0, 0);
  image.m_nDpi = MARK_IMAGE_DPI;
  const std::vector<BYTE> white(static_cast<std::size_t>(width), 255);
  for (int y = 0; y < height; ++y)
    image.WriteRow(white.data(), y);
  const short ids[4] = {1, 2, 3, 4};
  const short black[4] = {0, 0, 0, 100};
  const short none[4] = {0, 0, 0, 0};
  SetInkCombinationEntry(black, ids, 4, &image, 254);
  SetInkCombinationEntry(none, ids, 4, &image, 255);

  int y = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
  {
    const RECT rect{0, y, sizes[i].cx, y + sizes[i].cy};
    text.DrawWrappedText(&image, lines[i], 254, &rect, 0, wrap);
    y += sizes[i].cy + gap;
  }

  CHARTINKTABLE table;
  table.bPresent = TRUE;
  table.aChannels[0] = 4;
  for (int c = 1; c <= 4; ++c)
    table.aChannels[c] = static_cast<BYTE>(c);
  std::memcpy(table.aEntries, image.m_ColorEntries, sizeof table.aEntries);
  ComputeColorTableMaxLevel(&table);
  WriteColorChartFile(path.c_str(), &image, table);
  *widthMm = static_cast<int>(std::lround(width * 25.4 / MARK_IMAGE_DPI));
  *heightMm = static_cast<int>(std::lround(height * 25.4 / MARK_IMAGE_DPI));
  return true;
}
