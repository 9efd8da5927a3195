/*
 * Measures the labels, lays out the bar, paints it and writes it with its own colour table. The
 * labels come first, because the tallest one sets the cell length from which the patches per line,
 * the number of lines and the bar's size follow. Patch i is painted with pixel value i, so the
 * source palette is renumbered from 0, while text and paper keep their own indices. Amounts are
 * read by an ink's place in the source block but listed and stored by ascending ink id, so labels
 * and saved channels agree.
 */
#include "jobs/InkLabelBar.h"

#include "color/ColorChart.h"
#include "color/InkDefineTable.h"
#include "color/TextRasterizer.h"
#include "fileio/ColorChartFile.h"
#include "jobs/MarkImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/FontRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

int Rnd(double v)
{
  return static_cast<int>(std::lround(v));
}

// Millimetres to 300-dpi pixels, rounded.
int Px(double mm)
{
  // One millimetre is 30 / 2.54 = 11.81 pixels: 30 mm gives 354.33, so 354, and 2 mm gives 23.62,
  // so 24.
  return Rnd(mm * 30 / 2.54);
}

// The channels of a block paired with their place in it, by ascending id.
std::vector<std::pair<int, int>> ChannelsById(const BYTE* channels)
{
  // channels[0] is the count and the ids follow it. The block {3, 4, 1, 2} gives (1, 1), (2, 2),
  // (4, 0), so the amount of ink 1 is at entry[5 + 1].
  std::vector<std::pair<int, int>> ids;
  const int n = std::min<int>(channels[0], CHART_MAX_INKS);
  for (int c = 0; c < n; ++c)
    ids.emplace_back(channels[1 + c], c);
  std::stable_sort(ids.begin(), ids.end());
  return ids;
}

} // namespace

std::string InkName(int id)
{
  if (const CInkDefineTable* table = GetInkMixTable())
    if (const char* name = table->FindInkName(id))
      return name;
  static const char* const cmyk[] = {"C", "M", "Y", "K"};
  if (id >= 1 && id <= 4)
    return cmyk[id - 1];
  return CLocaleFormat("%d", id);
}

std::string InkComposition(const BYTE* entry, const BYTE* channels)
{
  std::string text;
  for (const auto& [id, place] : ChannelsById(channels))
    text += CLocaleFormat("%s%d", InkName(id).c_str(), static_cast<int>(entry[5 + place]));
  return text;
}

std::string InkBarLabel(int i, const BYTE* entry, const BYTE* channels, BOOL numbered)
{
  const std::string composition = InkComposition(entry, channels);
  return numbered ? CLocaleFormat("[%02d] %s", i, composition.c_str()) : composition;
}

int InkBarPerLine(int k, int cellLength, int gap, int barLength)
{
  int m = std::max(k, 1);
  // The last patch needs no gap after it. With 30 mm patches, a 2 mm gap and a 1000 mm bar, 32
  // patches take 1022 mm and 31 take 990, so 40 patches get 31 on a line.
  while (m > 1 && m * (cellLength + gap) - gap > barLength)
    --m;
  return m;
}

std::vector<int> InkImageUsedColors(const BYTE* colorTable)
{
  std::vector<int> used;
  for (int c = 0; c < CHART_TEXT_INDEX; ++c)
    if (colorTable[c * CHART_ENTRY_SIZE + 4] > 0)
      used.push_back(c);
  return used;
}

bool RenderInkLabelBar(const std::string& path, INKLABELBAR* bar, const BYTE* colorTable,
                       const std::vector<int>& used, const BYTE* channels)
{
  // Patch i uses palette index i, so the count must stay below the text's index or a patch would
  // replace the text's entry.
  const int k = static_cast<int>(std::min<std::size_t>(used.size(), CHART_TEXT_INDEX));
  if (k == 0)
    return false;
  CFontRaster font;
  if (!font.Open(MARK_FONT_FAMILY, MarkFontPixelHeight(bar->nFontSize, INK_BAR_DPI)))
    return false;
  CWrapTextRasterizer text;
  text.SelectFont(&font);
  const auto ids = ChannelsById(channels);
  std::string breaks;
  // Each first letter goes in once, so that a long label can wrap at the ink names.
  for (const auto& [id, place] : ids)
    if (const std::string name = InkName(id); !name.empty() && breaks.find(name[0]) == std::string::npos)
      breaks += name[0];
  text.SetBreakChars(breaks.c_str(), static_cast<int>(breaks.size()));

  const int patchPx = Px(bar->nPatchWidth);
  std::vector<std::string> labels;
  int labelPx = 0;
  for (int i = 0; i < k; ++i)
  {
    labels.push_back(InkBarLabel(i + 1, colorTable + used[static_cast<std::size_t>(i)] * CHART_ENTRY_SIZE, channels,
                                 bar->bNumbered));
    // The tallest label counts for all patches, which keeps the lines of the bar evenly spaced.
    labelPx = std::max<int>(labelPx, text.MeasureText(labels.back(), &font, patchPx).cy);
  }
  const int cell = bar->nPatchHeight + bar->nTextGap + Rnd(labelPx * 25.4 / INK_BAR_DPI);
  const int d = bar->nPatchWidth, e = bar->nPatchGap;
  if (!bar->bVertical)
  {
    bar->nPerLine = InkBarPerLine(k, d, e, bar->nBarLength);
    bar->nLines = (k + bar->nPerLine - 1) / bar->nPerLine;
    bar->nBarWidth = bar->nPerLine * (d + e) - e;
    bar->nBarHeight = bar->nLines * (cell + e) - e;
  }
  else
  {
    bar->nPerLine = InkBarPerLine(k, cell, e, bar->nBarLength);
    bar->nLines = (k + bar->nPerLine - 1) / bar->nPerLine;
    bar->nBarHeight = bar->nPerLine * (cell + e) - e;
    bar->nBarWidth = bar->nLines * (d + e) - e;
  }
  // Cut down, not rounded, while the patch positions below are sums of rounded steps. Ten 30 mm
  // patches with 2 mm gaps make 318 mm, so 3755 pixels, but the last patch ends at 9 * 378 + 354 =
  // 3756; patches and label boxes are therefore clipped to the image.
  const int width = static_cast<int>(bar->nBarWidth * 30 / 2.54);
  const int height = static_cast<int>(bar->nBarHeight * 30 / 2.54);
  if (width <= 0 || height <= 0)
    return false;

  CColorChartImage image;
  image.AllocateTiles(width, height, 8, 1, 0, 0);
  image.m_nDpi = INK_BAR_DPI;
  const std::vector<BYTE> white(static_cast<std::size_t>(width), 255);
  for (int y = 0; y < height; ++y)
    image.WriteRow(white.data(), y);
  const int n = std::min<int>(channels[0], CHART_MAX_INKS);
  std::vector<short> sortedIds, black(static_cast<std::size_t>(n), 0), none(static_cast<std::size_t>(n), 0);
  for (const auto& [id, place] : ids)
    sortedIds.push_back(static_cast<short>(id));
  if (n >= 4)
    black[3] = 100;
  SetInkCombinationEntry(black.data(), sortedIds.data(), n, &image, CHART_TEXT_INDEX);
  SetInkCombinationEntry(none.data(), sortedIds.data(), n, &image, CHART_PAPER_INDEX);
  // Set after the two calls above, so that text shows black and paper white whatever display
  // colours the ink amounts gave.
  image.m_pPalette[CHART_TEXT_INDEX] = RGBQUAD{0, 0, 0, 0};
  image.m_pPalette[CHART_PAPER_INDEX] = RGBQUAD{255, 255, 255, 0};

  const int patchH = Px(bar->nPatchHeight);
  const int stepX = patchPx + Px(e);
  const int stepY = Px(cell) + Px(e);
  for (int i = 0; i < k; ++i)
  {
    const BYTE* entry = colorTable + used[static_cast<std::size_t>(i)] * CHART_ENTRY_SIZE;
    std::vector<short> amounts;
    // The same order as sortedIds, because SetInkCombinationEntry gets the two arrays as pairs.
    for (const auto& [id, place] : ids)
      amounts.push_back(entry[5 + place]);
    SetInkCombinationEntry(amounts.data(), sortedIds.data(), n, &image, i);
    const int line = i / bar->nPerLine, at = i % bar->nPerLine;
    const int x = bar->bVertical ? line * stepX : at * stepX;
    const int y = bar->bVertical ? at * stepY : line * stepY;
    const std::vector<BYTE> patch(static_cast<std::size_t>(std::max(0, std::min(patchPx, width - x))),
                                  static_cast<BYTE>(i));
    for (int r = y; r < std::min(y + patchH, height) && !patch.empty(); ++r)
      image.WriteRowSpan(patch.data(), r, x, static_cast<int>(patch.size()));
    const int top = y + patchH + Px(bar->nTextGap);
    const RECT box{x, top, std::min(x + patchPx, width), std::min(top + labelPx, height)};
    if (box.right > box.left && box.bottom > box.top)
      text.DrawWrappedText(&image, labels[static_cast<std::size_t>(i)], CHART_TEXT_INDEX, &box, 0, patchPx);
  }

  CHARTINKTABLE table;
  table.bPresent = TRUE;
  table.aChannels[0] = static_cast<BYTE>(n);
  for (int c = 0; c < n; ++c)
    table.aChannels[1 + c] = static_cast<BYTE>(sortedIds[static_cast<std::size_t>(c)]);
  // Copied once the patches, text and paper have their entries; a later change to the image's
  // entries would not reach the file's table.
  std::memcpy(table.aEntries, image.m_ColorEntries, sizeof table.aEntries);
  ComputeColorTableMaxLevel(&table);
  WriteColorChartFile(path.c_str(), &image, table);
  return true;
}
