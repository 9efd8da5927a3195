// Fuzz target: the tie arrangement's method file reader
// (CTieMethodList::ReadMethodFile) over any text as a .tie file.
//
// A file without the format mark leaves the list as it was; a read list
// holds at most 20 methods, sorted by colour number, each above 0 and once,
// with finite angles in -180..180. What was read writes out and reads back to
// the same list, and reading stops early however large "MethodCount" is.
#include "fuzz/FuzzSupport.h"

#include "patterns/TieMethod.h"

#include <cmath>
#include <cstdio>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(tie_method)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("methods.tie");
  static const std::string copy = PrivatePath("again.tie");
  WriteFile(path, data, size);

  CTieMethodList list;
  list.Insert({44, 10, 1, 2, 3, 4});
  const std::vector<TieLayoutMethod> before = list.Methods();
  if (!list.ReadMethodFile(path))
  {
    Check(list.Methods() == before, "a refused file changed the list");
    return 0;
  }
  Check(list.GetCount() <= TIE_MAX_METHODS, "more than 20 methods");
  for (int k = 0; k < list.GetCount(); ++k)
  {
    const TieLayoutMethod& m = list[k];
    Check(m.nColorNo > 0, "a colour number below 1");
    Check(k == 0 || list[k - 1].nColorNo < m.nColorNo, "methods out of order or twice");
    Check(std::isfinite(m.dAngle) && m.dAngle >= -180.0 && m.dAngle <= 180.0, "an angle out of range");
  }
  std::remove(copy.c_str());
  Check(list.WriteMethodFile(copy) == TRUE, "a read list does not write");
  CTieMethodList again;
  Check(again.ReadMethodFile(copy) == TRUE, "a written file does not read");
  Check(again.GetCount() == list.GetCount(), "a written file reads back another count");
  for (int k = 0; k < list.GetCount(); ++k)
  {
    const TieLayoutMethod& a = again[k];
    const TieLayoutMethod& b = list[k];
    Check(a.nColorNo == b.nColorNo && a.nFromX == b.nFromX && a.nFromY == b.nFromY && a.nToX == b.nToX &&
            a.nToY == b.nToY,
          "a written method reads back otherwise");
    // Six decimals are written.
    Check(std::fabs(a.dAngle - b.dAngle) <= 1e-6 || std::fabs(std::fabs(a.dAngle - b.dAngle) - 360.0) <= 1e-6,
          "a written angle reads back otherwise");
  }
  return 0;
}
