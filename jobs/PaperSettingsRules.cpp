/*
 * Reads the paper defaults from the profile into the display unit and writes them back in that
 * unit. Reading turns the stored MetricFlag into one factor, which ReadLength applies to every
 * length before cutting it to two decimals. Writing converts nothing: it stores the lengths as
 * they stand beside the flag of the display unit, so the caller has to pass the nUnits the values
 * were read or edited in.
 */
#include "jobs/PaperSettingsRules.h"

#include "jobs/JobText.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"

#include <cmath>
#include <string>

namespace {

constexpr char kSection[] = "PrintSetting";

// 1 mm, 2 cm, 3 inch: how a stored flag is read.
int StoredUnit(int metricFlag)
{
  return metricFlag == 1 || metricFlag == 2 ? metricFlag : 3;
}

double ReadLength(const char* key, const char* defaultText, double factor)
{
  double v = 0;
  // Text that does not parse gives way to the default, which is taken in the stored unit like any
  // stored value: with MetricFlag 2, "164" means 164 cm and shows as 1640 in mm.
  if (!ParseJobDouble(GetProfileString(kSection, key, defaultText), &v))
    ParseJobDouble(defaultText, &v);
  return PaperTruncate(v * factor);
}

void WriteLength(const char* key, double v)
{
  WriteProfileString(kSection, key, CLocaleFormat("%lf", v).c_str());
}

} // namespace

int PaperDisplayUnit(int nUnits)
{
  // Only the low four bits name the unit; higher bits of nUnits are ignored.
  const int unit = nUnits & 0xF;
  return unit == 1 || unit == 3 ? unit : 2;
}

double PaperUnitFactor(int metricFlag, int displayUnit)
{
  // Both ends are brought to 1, 2 or 3 first, so the cases below cover each pair: 254 mm shown in
  // inches is 254 x 0.03937007874015748, about 10.
  const int from = StoredUnit(metricFlag);
  const int to = PaperDisplayUnit(displayUnit);
  if (from == to)
    return 1.0;
  if (from == 1)
    return to == 2 ? 0.1 : 0.03937007874015748;
  if (from == 2)
    return to == 1 ? 10 : 0.39370078740157477;
  return to == 1 ? 25.4 : 2.54;
}

double PaperTruncate(double v)
{
  // Through long long: a length as large as the profile may hold still
  // truncates instead of overflowing an int.
  const double scaled = v * 100;
  // A double outside long long's range, or one that is not finite, has no defined conversion, so
  // such a value is returned untouched.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
    return v;
  // A stored 0.29 is 28.999999999999996 hundredths in doubles: a value that
  // close to a whole number is that number, or every OK would take a
  // hundredth off.
  const double whole = std::round(scaled);
  if (std::fabs(scaled - whole) < 1e-6)
    return whole * 0.01;
  // The cast cuts toward zero: 1.239 gives 123.9, then 123, then 1.23, and -1.239 gives -1.23.
  return static_cast<double>(static_cast<long long>(scaled)) * 0.01;
}

PAPERSETTINGS ReadPaperSettings(int nUnits)
{
  // Read ahead of the lengths because their common factor depends on it; a profile without the key
  // counts as centimetres.
  const int flag = static_cast<int>(GetProfileInt(kSection, "MetricFlag", 2));
  const double f = PaperUnitFactor(flag, nUnits);
  PAPERSETTINGS s;
  s.dMediaWidth = ReadLength("MediaWidth", "164", f);
  s.dLeftMargin = ReadLength("MediaLeftMargin", "1", f);
  s.dRightMargin = ReadLength("MediaRightMargin", "1", f);
  s.dOverlap = ReadLength("AutoTileOverlap", "5", f);
  s.nTestBarColor = static_cast<int>(GetProfileInt(kSection, "TestBarColor", 100));
  s.dTestBarWidth = ReadLength("TestBarWidth", "8", f);
  s.nTestBarPos = static_cast<int>(GetProfileInt(kSection, "TestBarPos", 0));
  s.dTestBarDis = ReadLength("TestBarDis", "8", f);
  s.bMirror = static_cast<BOOL>(GetProfileInt(kSection, "Mirror", 0));
  s.dImageLeft = ReadLength("ImageLeftMargin", "0", f);
  s.dImageRight = ReadLength("ImageRightMargin", "0", f);
  s.dImageTop = ReadLength("ImageTopMargin", "0", f);
  s.dImageBottom = ReadLength("ImageBottomMargin", "0", f);
  return s;
}

bool PaperWidthTooLarge(double width, int nUnits)
{
  const int unit = PaperDisplayUnit(nUnits);
  // Compared in millimetres whatever the unit: 450 cm is exactly 4500 and still passes, 177.17
  // inches is about 4500.1 and does not.
  const double mm = unit == 1 ? width : unit == 2 ? width * 10 : width * 25.4;
  return mm > 4500;
}

void WritePaperSettings(const PAPERSETTINGS& s, int nUnits)
{
  WriteProfileInt(kSection, "MetricFlag", PaperDisplayUnit(nUnits));
  WriteLength("MediaWidth", s.dMediaWidth);
  WriteLength("MediaLeftMargin", s.dLeftMargin);
  WriteLength("MediaRightMargin", s.dRightMargin);
  WriteLength("AutoTileOverlap", s.dOverlap);
  WriteProfileInt(kSection, "TestBarColor", s.nTestBarColor);
  WriteLength("TestBarWidth", s.dTestBarWidth);
  WriteLength("TestBarDis", s.dTestBarDis);
  WriteProfileInt(kSection, "TestBarPos", s.nTestBarPos);
  WriteProfileInt(kSection, "Mirror", s.bMirror ? 1 : 0);
  WriteLength("ImageLeftMargin", s.dImageLeft);
  WriteLength("ImageRightMargin", s.dImageRight);
  WriteLength("ImageTopMargin", s.dImageTop);
  WriteLength("ImageBottomMargin", s.dImageBottom);
}
