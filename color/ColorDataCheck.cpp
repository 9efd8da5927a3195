/*
 * Judges colour data by two separate tests: whether the steps hold a Lab other than 0 0 0, and
 * whether the level conversion turns some input into at least one halftone level. MarkedChannels
 * decides which channels count. JudgeColorFileInk builds its own CColorData from the head of the
 * file, so the result does not depend on the current printer.
 */
#include "color/ColorDataCheck.h"

#include "color/ColorDataText.h"

#include <algorithm>
#include <memory>

namespace {

constexpr double kLevels = 2550.0; // the halftoner's levels of full ink

} // namespace

std::vector<int> MarkedChannels(const CColorData& data, const std::vector<std::string>* texts)
{
  const int count = data.GetChannelCount();
  std::vector<int> marked;
  for (int c = 0; c < count; ++c)
  {
    bool used = false;
    if (texts)
    {
      // The used mark is the second of a channel's three texts, at 6 for channel 0. Only a
      // lower-case "y" counts.
      const std::size_t at = static_cast<std::size_t>(4 * (c + 1) + 2);
      used = at < texts->size() && (*texts)[at] == "y";
    }
    else if (data.m_pPrinter && c < data.m_pPrinter->GetChannelCount())
      used = data.m_pPrinter->m_anInkUsed[c] != 0;
    if (used)
      marked.push_back(c);
  }
  if (marked.empty())
    for (int c = 0; c < count; ++c)
      marked.push_back(c);
  return marked;
}

bool ChannelMeasured(const INKCHANNEL& channel)
{
  const int steps = std::clamp(channel.nSteps, 0, INKCHANNEL::MAX_STEPS);
  for (int k = 0; k < steps; ++k)
    if (channel.dLab[k][0] != 0.0 || channel.dLab[k][1] != 0.0 || channel.dLab[k][2] != 0.0)
      return true;
  return false;
}

std::vector<int> UnmeasuredChannels(const CColorData& data, const std::vector<std::string>* texts)
{
  std::vector<int> unmeasured;
  for (int c : MarkedChannels(data, texts))
    if (!ChannelMeasured(data.m_aChannels[static_cast<std::size_t>(c)]))
      unmeasured.push_back(c);
  return unmeasured;
}

bool ChannelGivesInk(const CColorData& data, int channel)
{
  if (channel < 0 || channel >= data.GetChannelCount())
    return false;
  // Input 0 asks for no ink and is skipped. A channel that stays below 1 / 2550, about 0.04 % ink,
  // counts as giving none.
  for (int j = 1; j < 256; ++j)
    if (data.LevelToInk(channel, j / 255.0) * kLevels >= 1.0)
      return true;
  return false;
}

ColorFileInk JudgeColorFileInk(const std::string& path, int densitySelector)
{
  std::string text;
  if (colortext::ReadWholeFile(path, text) != 0)
    return ColorFileInk::Unread;
  colortext::CTokenReader in(text);
  std::string_view printer;
  int count = 0;
  if (!colortext::ReadColorFileHead(in, printer, count) || count < 1 || count > CPrinterInks::MAX_CHANNELS)
    return ColorFileInk::Unread;

  // The data as a print on that printer reads them.
  CColorData data;
  // The file's own name and count go into the printer object, so the readers' comparison with the
  // current printer holds.
  data.m_pPrinter = std::make_unique<CPrinterInks>(std::string(printer), count);
  data.m_aChannels.assign(static_cast<std::size_t>(count), INKCHANNEL{});
  std::vector<std::string> texts;
  // The first read is for the texts. The second leaves the data with the paper rule of Load, which
  // differs for a very dark paper white.
  if (data.LoadWithNames(path, nullptr, &texts) != 0 || data.Load(path) != 0)
    return ColorFileInk::Unread;
  data.m_nDensitySelector = densitySelector == 1 ? 1 : 0;
  for (int c : MarkedChannels(data, &texts))
    if (ChannelGivesInk(data, c))
      return ColorFileInk::Gives;
  return ColorFileInk::None;
}
