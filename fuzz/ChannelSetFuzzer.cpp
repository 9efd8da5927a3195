// Fuzz target: the printer channel set's reader of a .clr file
// (CChannelSetFile::ReadColorFile), which reads any printer's file as it
// stands.
//
// A file taken has at most eight channels of at most 20 steps, the None
// record after the last; the file written in the order read, and in reverse
// with the first channel fed by none, reads back with the same channels, and
// writing what was read back gives the same bytes.
#include "fuzz/FuzzSupport.h"

#include "color/ChannelSetFile.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CheckRecords(const CChannelSetFile& file)
{
  Check(file.m_nCount >= 0 && file.m_nCount <= CChannelSetFile::MAX_CHANNELS, "a channel count the lists cannot show");
  for (int c = 0; c < file.m_nCount; ++c)
    Check(file.m_records[c].steps >= 0 && file.m_records[c].steps <= CHANNELSETRECORD::MAX_STEPS,
          "a step count the record cannot hold");
  const CHANNELSETRECORD& none = file.m_records[file.m_nCount];
  Check(none.name == "N" && none.steps == 0 && none.limit == 0.0, "no None record after the last channel");
}

} // namespace

ORVO_FUZZ_TARGET(channel_set)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("set.clr");
  static const std::string out = PrivatePath("out.clr");
  WriteFile(path, data, size);

  CChannelSetFile file;
  if (file.ReadColorFile(path) == 0)
    return 0;
  CheckRecords(file);
  // Names and flags that hold blanks or nothing do not come back as one
  // token each; the reader never gives such tokens.
  const std::vector<std::string> items = file.ItemTexts();
  Check(static_cast<int>(items.size()) == file.m_nCount, "not one list item per channel");

  std::vector<int> order, reversed;
  for (int c = 0; c < file.m_nCount; ++c)
  {
    order.push_back(c);
    reversed.push_back(c == 0 ? CChannelSetFile::NONE : file.m_nCount - 1 - c);
  }
  for (const std::vector<int>* sources : {&order, &reversed})
  {
    if (file.WriteColorFile(out, *sources) != 0)
      continue; // a path that cannot be written is the only refusal
    CChannelSetFile back;
    Check(back.ReadColorFile(out) == 1, "a written file does not read back");
    CheckRecords(back);
    Check(back.m_nCount == file.m_nCount && back.m_nVersion == 3, "the channel count or version changed");
    for (int k = 0; k < file.m_nCount; ++k)
    {
      const int s = (*sources)[static_cast<std::size_t>(k)];
      const CHANNELSETRECORD& want = s == CChannelSetFile::NONE ? file.m_records[file.m_nCount] : file.m_records[s];
      Check(back.m_records[k].name == want.name && back.m_records[k].steps == want.steps,
            "a channel written is not the channel chosen");
    }
    Check(back.WriteColorFile(out, order) == 0 && ReadAll(out) == back.Format(order), "writing failed");
    CChannelSetFile again;
    Check(again.ReadColorFile(out) == 1 && again.Format(order) == ReadAll(out), "writing what was read changes the file");
  }
  return 0;
}
