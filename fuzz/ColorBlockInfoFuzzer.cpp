// Fuzz target: the colour-block information file (.CCI,
// CColorBlockInfoFile::Load), options, pages and blocks, with the chart
// pages generated (at most 4 M pixels an image here) and handed to a writer
// that checks them instead of saving.
//
// Whatever the file holds, a chart is an 8-bit image of at least one pixel
// whose colour entries hold at most 20 inks, the saved channel list has at
// most 20 channels, and every generated file lies in the folder named after
// the input.
#include "fuzz/FuzzSupport.h"

#include "color/ColorBlockInfo.h"
#include "color/ColorChart.h"
#include "platform/core/StringIds.h"

#include <string>

using namespace fuzzsupport;

namespace {

void CheckChart(const char* path, CTiledImage* image, const CHARTINKTABLE& table)
{
  Check(image && image->m_nBits == 8 && image->m_nWidth >= 1 && image->m_nHeight >= 1, "a chart that is no image");
  Check(table.aChannels[0] <= CHART_MAX_INKS, "more channels than a chart holds");
  for (int i = 0; i < 256; ++i)
    Check(table.aEntries[i * CHART_ENTRY_SIZE + 4] <= CHART_MAX_INKS, "a colour entry of more than 20 inks");
  const std::string name(path);
  Check(name.rfind(PrivatePath("chart/"), 0) == 0 && name.find("/", PrivatePath("chart/").size()) == std::string::npos,
        "a chart outside the file's folder");
}

constexpr int kRefusals[] = {IDS_FILE_BAD_DATA};

} // namespace

ORVO_FUZZ_TARGET(color_block_info)
{
  if (size > kMaxTextInput)
    return 0;
  static const bool ready = (StartTileMemory(), SetColorChartWriter(&CheckChart), true);
  (void)ready;
  static const std::string path = PrivatePath("chart.cci");
  WriteFile(path, data, size);

  CColorBlockInfoFile reader;
  reader.m_nMaxImagePixels = 4 << 20;
  Accepts([&] { reader.Load(path); }, kRefusals);
  return 0;
}
