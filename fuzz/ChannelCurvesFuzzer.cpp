// Fuzz target: the channel curve file (.cha, CChannelCurves::LoadCurves),
// which the printer's colour settings read from the path its settings name.
//
// A file read whole leaves five curves of 1 to 16 points; each samples into a
// table of outputs within 0..2550; saving and reading back gives the same
// curves.
#include "fuzz/FuzzSupport.h"

#include "color/ChannelCurves.h"

#include <string>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(channel_curves)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("curves.cha");
  WriteFile(path, data, size);

  CChannelCurves curves;
  const int result = curves.SetCurveFile(path, "FuzzPrinter");
  Check(result == 0 || result == -2, "a result the reader does not document");
  if (result != 0)
    return 0;
  for (int i = 0; i < CChannelCurves::CURVE_COUNT; ++i)
  {
    Check(curves.m_anPointCount[i] >= 1 && curves.m_anPointCount[i] <= CChannelCurves::MAX_POINTS,
          "a point count the curve cannot store");
    Check(curves.SampleStoredCurve(i) == 0 && curves.m_pCurveTable, "a curve that does not sample");
    for (int v = 0; v <= CChannelCurves::TABLE_MAX; ++v)
      Check(curves.m_pCurveTable[v] >= 0 && curves.m_pCurveTable[v] <= CChannelCurves::TABLE_MAX,
            "a sampled output outside 0..2550");
  }

  const std::string saved = PrivatePath("saved.cha");
  Check(curves.SaveCurves(saved) == 0, "the curves read could not be saved");
  CChannelCurves back;
  Check(back.SetCurveFile(saved, "FuzzPrinter") == 0, "saved curves do not read back");
  for (int i = 0; i < CChannelCurves::CURVE_COUNT; ++i)
  {
    Check(back.m_anPointCount[i] == curves.m_anPointCount[i], "a point count changed by saving");
    for (int k = 0; k < back.m_anPointCount[i]; ++k)
      Check(back.m_aCurves[i][k].x == curves.m_aCurves[i][k].x && back.m_aCurves[i][k].y == curves.m_aCurves[i][k].y,
            "a point changed by saving");
  }
  return 0;
}
