// Fuzz target: RIP files (CRipFile::Open for reading, ReadRow), which
// RIP-file printing, the job dialog and the RIP File Info dialog open from
// wherever the user points them.
//
// Whatever the file holds, a file that opens has a header the format can
// hold (at most 32 channels, a length table of channels x rows entries, a
// preview of its declared size), every row it hands out is R bytes long and
// reads the same in file order and out of it, and the statistics count it.
// Rows read whole are written to a new file, which reads back the same.
#include "fuzz/FuzzSupport.h"

#include "rip/RipFile.h"
#include "rip/RipStatistics.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(rip_file)
{
  if (size > kMaxImageInput)
    return 0;
  static const std::string path = PrivatePath("input.rip");
  static const std::string copy = PrivatePath("copy.rip");
  WriteFile(path, data, size);

  CRipFile rip;
  bool opened = false;
  Check(Accepts([&] { opened = rip.Open(path) != FALSE; }, {}), "the reader threw on a file it should refuse");
  if (!opened)
  {
    Check(!rip.IsOpen() && rip.GetHeader() == nullptr, "a refused file left something open");
    return 0;
  }
  const CRipFileHeader& h = *rip.GetHeader();
  Check(h.m_nChannels >= 0 && h.m_nChannels <= RIP_MAX_CHANNELS, "more channels than the header holds");
  Check(h.m_pRowLengths.size() == static_cast<std::size_t>(h.m_nChannels) * static_cast<std::size_t>(h.m_nRows),
        "a length table of another size than declared");
  Check(h.m_pPreview.size() ==
          static_cast<std::size_t>(h.m_nPreviewWidth) * static_cast<std::size_t>(h.m_nPreviewHeight) * 3,
        "a preview of another size than declared");
  TouchAll(h.m_pPreview.data(), h.m_pPreview.size());
  const std::size_t rowBytes = rip.GetRowBytes();
  Check(static_cast<std::int64_t>(rowBytes) == h.RowBytes(), "a row size that is not the header's");

  // Every row in file order; those read whole are kept for the copy.
  std::vector<std::vector<BYTE>> rows;
  bool whole = true;
  for (int r = 0; r < h.m_nRows; ++r)
    for (int c = 0; c < h.m_nChannels; ++c)
    {
      const BYTE* row = rip.ReadRow(r, c);
      if (!row)
      {
        whole = false;
        continue;
      }
      TouchAll(row, rowBytes);
      rows.emplace_back(row, row + rowBytes);
    }
  // Backwards: the last row again and the first one.
  if (whole && !rows.empty())
  {
    const BYTE* last = rip.ReadRow(h.m_nRows - 1, h.m_nChannels - 1);
    Check(last && std::memcmp(last, rows.back().data(), rowBytes) == 0, "the last row reads differently again");
    const BYTE* first = rip.ReadRow(0, 0);
    Check(first && std::memcmp(first, rows.front().data(), rowBytes) == 0, "the first row reads differently again");
  }

  CRipFileStats stats;
  Check(stats.Load(path) != FALSE, "the statistics cannot open a file the reader opened");
  Check(stats.Count() == (whole ? 1 : 0), "the statistics count a file with a damaged row, or refuse a sound one");
  std::uint64_t dots = 0;
  for (int i = 0; i < stats.m_nInks; ++i)
    dots += stats.m_nDots[i];
  Check(dots <= static_cast<std::uint64_t>(h.m_nWidth) * static_cast<std::uint64_t>(h.m_nRows) * RIP_MAX_CHANNELS,
        "more dots than the printed area has");

  if (!whole)
    return 0;
  auto header = std::make_unique<CRipFileHeader>(h);
  CRipFile writer;
  Check(Accepts([&] { Check(writer.Open(copy, std::move(header)) != FALSE, "a header read cannot be written"); }, {}),
        "a header read cannot be written");
  for (const auto& row : rows)
    writer.WriteRow(row.data());
  writer.FinishWrite();
  CRipFile again;
  Check(again.Open(copy) != FALSE, "a file written from one read does not read back");
  std::size_t i = 0;
  for (int r = 0; r < h.m_nRows; ++r)
    for (int c = 0; c < h.m_nChannels; ++c, ++i)
    {
      const BYTE* row = again.ReadRow(r, c);
      Check(row && std::memcmp(row, rows[i].data(), rowBytes) == 0, "a row written reads back differently");
    }
  return 0;
}
