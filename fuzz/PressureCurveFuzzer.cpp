// Fuzz target: the stored tablet pressure curve (CPressureCurve, section
// "PressurePenAdjust" of the program's profile: "ControlPointsCount" and the
// "%5d%5d " point list), which start-up reads before any window exists.
//
// On any profile:
//  - the curve read holds 3 to 10 points, each within the editor's 0..100;
//  - the table traced from it, and the start-up table, hold levels 0..255;
//    the start-up table is the stored curve's when it traces, the default
//    curve's otherwise;
//  - saving the curve and reading it back gives the same points.
#include "fuzz/FuzzSupport.h"

#include "platform/core/Profile.h"
#include "tools/brushes/PressureCurve.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

bool Same(const std::vector<POINT>& a, const std::vector<POINT>& b)
{
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; });
}

bool Levels(const int* table)
{
  for (int i = 0; i < 256; ++i)
    if (table[i] < 0 || table[i] > 255)
      return false;
  return true;
}

} // namespace

ORVO_FUZZ_TARGET(pressure_curve)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("Orvo.ini");
  WriteFile(path, data, size);
  // The profile cache tells files apart by stamp; inputs written in quick
  // succession can share one.
  WritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str());
  SetProfilePath(path);

  CPressureCurve curve;
  curve.LoadControlPoints();
  const std::vector<POINT> points = curve.Points();
  Check(points.size() >= 3 && points.size() <= CPressureCurve::kMaxPoints, "a curve of a size the editor cannot hold");
  for (const POINT& p : points)
    Check(p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100, "a point outside the editor's percent range");

  const int traced = curve.BuildPressureTable();
  Check(traced == 0 || traced == -1, "a result the table build does not document");
  Check(Levels(curve.Table()), "a pressure level outside 0..255");

  int startup[256];
  CPressureCurve::BuildStartupTable(startup);
  Check(Levels(startup), "a start-up level outside 0..255");
  CPressureCurve expected;
  if (traced == 0)
    expected.SetPoints(points.data(), static_cast<int>(points.size()));
  Check(expected.BuildPressureTable() == 0, "the default curve does not trace");
  Check(std::equal(startup, startup + 256, expected.Table()), "the start-up table is neither the stored nor the default curve's");

  curve.SaveControlPoints();
  CPressureCurve back;
  back.LoadControlPoints();
  Check(Same(back.Points(), points), "saved points read back differently");
  return 0;
}
