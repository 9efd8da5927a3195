/*
 * Writes a stripe design record as text, either as three separate texts or as one result line.
 * Both forms scale the record's pixel lengths by one factor per unit, turn its angle from radians
 * into degrees, and share the helpers for drop, repeat and constant. Words come from the string
 * table and numbers go through CLocaleFormat.
 */
#include "patterns/DesignTexts.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr int IDS_NORMAL = 57371;
constexpr int IDS_HOR = 57372;
constexpr int IDS_VER = 57373;
constexpr int IDS_HOR_REPEAT = 147;
constexpr int IDS_VER_REPEAT = 148;
constexpr int IDS_BOTH_REPEAT = 149;
constexpr int IDS_CONSTANT = 150;
constexpr int IDS_DEGREE = 151;

// Units per pixel.
double UnitPerPixel(int nUnit, double dResolution)
{
  // The resolution is used as a divisor unchecked, so for inch and mm it must not be 0.
  switch (nUnit)
  {
  case 1:
    return 1.0 / dResolution;
  case 2:
    return 25.4 / dResolution;
  default:
    return 1.0;
  }
}

std::string DropText(const StripeDesignRecord& r)
{
  // Any mode other than 0 and 1 is worded as vertical.
  if (r.nDropMode == 0)
    return LoadString(IDS_NORMAL);
  return LoadString(r.nDropMode == 1 ? IDS_HOR : IDS_VER) + CLocaleFormat(" %d:%d", r.nDropNum, r.nDropDen);
}

std::string RepeatText(int nRepeatFit)
{
  switch (nRepeatFit)
  {
  case 1:
    return LoadString(IDS_HOR_REPEAT);
  case 2:
    return LoadString(IDS_VER_REPEAT);
  case 3:
    return LoadString(IDS_BOTH_REPEAT);
  default:
    return std::string();
  }
}

std::string ConstantText(const StripeDesignRecord& r)
{
  return r.nConstant ? LoadString(IDS_CONSTANT) : std::string();
}

} // namespace

DESIGNDATATEXTS FormatDesignData(const StripeDesignRecord& r, int nUnit, double dResolution)
{
  DESIGNDATATEXTS texts;
  // Written as a negation so that a NaN width also gives empty texts.
  if (!(r.dObliqueWidth > 0))
    return texts;
  const double x = UnitPerPixel(nUnit, dResolution);
  const double w = r.nWidth * x, h = r.nHeight * x;
  // Finer decimals for the larger unit: 1000 pixels at 300 dpi read 3.33 in inches, 84.7 in mm and
  // 1000 in pixels.
  switch (nUnit)
  {
  case 1:
    texts.strImage = CLocaleFormat("%.2f x %.2f, ", w, h);
    break;
  case 2:
    texts.strImage = CLocaleFormat("%.1f x %.1f, ", w, h);
    break;
  default:
    texts.strImage = CLocaleFormat("%.0f x %.0f, ", w, h);
    break;
  }
  texts.strImage += DropText(r);
  texts.strStripe = CLocaleFormat("%.2f", r.dObliqueWidth * x) + ConstantText(r);
  // The loaded string is itself the format, so it must take exactly one double; the compiler
  // cannot check that, hence the silenced warnings.
  const std::string degree = LoadString(IDS_DEGREE);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  texts.strAngle = CLocaleFormat(degree.c_str(), r.dAngle * kRadToDeg);
#pragma GCC diagnostic pop
  texts.strAngle += RepeatText(r.nRepeatFit);
  return texts;
}

std::string FormatResultLine(const StripeDesignRecord& r, int nUnit, double dResolution)
{
  // Unlike FormatDesignData, there is no test for an empty record here: a width of -1 would be
  // printed as a number.
  const double x = UnitPerPixel(nUnit, dResolution);
  const double w = r.nWidth * x, h = r.nHeight * x;
  std::string line;
  switch (nUnit)
  {
  case 1:
    line = CLocaleFormat("%.2fx%.2f,", w, h);
    break;
  case 2:
    line = CLocaleFormat("%.1fx%.1f,", w, h);
    break;
  default:
    line = CLocaleFormat("%.0fx%.0f, ", w, h);
    break;
  }
  line += DropText(r);
  line += "; ";
  line += CLocaleFormat("%.2f, %.1f", r.dObliqueWidth * x, r.dAngle * kRadToDeg);
  line += ConstantText(r);
  line += RepeatText(r.nRepeatFit);
  return line;
}
