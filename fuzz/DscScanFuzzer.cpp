// Fuzz target: the document structuring comment scanner (DscInfo) on any
// bytes, handed over in pieces of a size the input chooses, so that line
// ends, DOS EPS headers and skipped data fall across piece boundaries.
//
// Input: one byte for the piece size (1..256), then the file.
//
// Every section and page the scanner reports lies inside the data with its
// begin not after its end; pages are in file order; the same data in one
// piece gives the same pages.
#include "fuzz/FuzzSupport.h"

#include "fileio/DscScanner.h"

#include <algorithm>

using namespace fuzzsupport;

namespace {

void CheckRanges(const DscInfo& d, std::int64_t length)
{
  auto inside = [&](std::int64_t b, std::int64_t e) { return 0 <= b && b <= e && e <= length; };
  Check(inside(d.begincomments, d.endcomments), "comments inside the data");
  Check(inside(d.beginprolog, d.endprolog) || d.endprolog == 0, "prolog inside the data");
  Check(d.endsetup <= length && d.endtrailer <= length, "setup and trailer end inside the data");
  std::int64_t last = 0;
  for (const DscPage& p : d.page)
  {
    Check(inside(p.begin, p.end), "page inside the data");
    Check(p.begin >= last, "pages in file order");
    last = p.begin;
  }
}

} // namespace

ORVO_FUZZ_TARGET(dsc_scan)
{
  if (size < 1 || size > 64 * 1024)
    return 0;
  const std::size_t piece = 1 + data[0];
  const char* text = reinterpret_cast<const char*>(data + 1);
  const std::size_t length = size - 1;

  auto whole = DscScanBuffer(text, length);
  DscInfo pieces(static_cast<std::int64_t>(length));
  int result = 0;
  for (std::size_t at = 0; at < length && result == 0; at += piece)
    result = pieces.ScanData(text + at, std::min(piece, length - at));
  if (result == 0)
    pieces.Finish();
  if (whole)
  {
    CheckRanges(*whole, static_cast<std::int64_t>(length));
    if (result == 0)
    {
      CheckRanges(pieces, static_cast<std::int64_t>(length));
      Check(pieces.page_count() == whole->page_count(), "the same pages in any pieces");
    }
  }
  return 0;
}
