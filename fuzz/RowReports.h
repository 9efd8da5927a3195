// Checks what a raw cache converter reports of the rows it has on disk, as
// the print source cache reads a band while the conversion still runs: the
// count only grows, never passes the image's height, and the file being
// written holds at least those rows when the report comes. A conversion
// that succeeded has reported every row.
#pragma once

#include "fuzz/FuzzSupport.h"

#include "fileio/RawImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fuzzsupport {

class RowReports
{
public:
  RawRowsWritten Listener()
  {
    return [this](const std::string& writingPath, int rows) {
      std::error_code ec;
      const std::uintmax_t bytes = std::filesystem::file_size(writingPath, ec);
      m_seen.emplace_back(rows, ec ? 0 : bytes);
    };
  }

  void CheckAgainst(std::uintmax_t rowBytes, int height, bool succeeded) const
  {
    int last = 0;
    for (const auto& [rows, bytes] : m_seen)
    {
      Check(rows > last, "the rows reported on disk went back or stood still");
      Check(rows <= height, "more rows reported on disk than the image has");
      Check(bytes >= RAW_HEADER_SIZE + std::uintmax_t(rows) * rowBytes,
            "rows reported before they were in the file");
      last = rows;
    }
    if (succeeded && rowBytes > 0)
      Check(last == height, "a conversion that succeeded did not report its last rows");
  }

private:
  std::vector<std::pair<int, std::uintmax_t>> m_seen;
};

} // namespace fuzzsupport
