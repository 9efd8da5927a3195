/*
 * Fills the layout defaults from profile strings and turns centimetres into canvas pixels. Lengths
 * go through ParseJobDouble and, except for the print-mark ones, are scaled by the one factor
 * MetricFlag selects. The geometry functions keep no state and bound their results before
 * converting to int, because converting a double beyond int is undefined.
 */
#include "jobs/JobSettings.h"

#include "jobs/CheckBar.h"
#include "jobs/JobText.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>

double MetricFlagFactor(int metricFlag)
{
  return metricFlag == 1 ? 0.1 : metricFlag == 2 ? 1.0 : 2.54;
}

double ProfileLength(const std::string& text, double factor, double fallback)
{
  double value = 0;
  if (!ParseJobDouble(text, &value))
    return fallback;
  return value * factor;
}

namespace {

double ReadLength(const char* key, const char* defaultText, double factor)
{
  double fallback = 0;
  ParseJobDouble(defaultText, &fallback);
  // The default text is in the profile's unit as well, so it is scaled here; ProfileLength returns
  // its fallback untouched.
  return ProfileLength(GetProfileString("PrintSetting", key, defaultText), factor, fallback * factor);
}

double ReadMarkLength(const char* key, const char* defaultText)
{
  double fallback = 0;
  ParseJobDouble(defaultText, &fallback);
  return ProfileLength(GetProfileString("PrintMarkSet", key, defaultText), 1.0, fallback);
}

std::string ReadMarkText(const char* key)
{
  std::string text = GetProfileString("PrintMarkSet", key, "");
  if (text.size() > JOB_MARK_TEXT_MAX)
    text.resize(JOB_MARK_TEXT_MAX);
  return text;
}

} // namespace

JOBSETTINGS ReadJobSettings()
{
  JOBSETTINGS s;
  const double f = MetricFlagFactor(static_cast<int>(GetProfileInt("PrintSetting", "MetricFlag", 2)));
  s.dMediaWidth = ReadLength("MediaWidth", "164", f);
  s.dLeftMargin = ReadLength("MediaLeftMargin", "1", f);
  s.dRightMargin = ReadLength("MediaRightMargin", "1", f);
  s.dAutoTileOverlap = ReadLength("AutoTileOverlap", "5", f);
  s.nTestBarColor = static_cast<int>(GetProfileInt("PrintSetting", "TestBarColor", 100));
  // With MetricFlag 2 a stored 8 means 8 cm and becomes 80 mm.
  s.dTestBarWidth = ReadLength("TestBarWidth", "8", f) * 10;
  s.dTestBarDis = ReadLength("TestBarDis", "8", f) * 10;
  s.nTestBarPos = static_cast<int>(GetProfileInt("PrintSetting", "TestBarPos", 0));
  s.bMirror = static_cast<BOOL>(GetProfileInt("PrintSetting", "Mirror", 0));
  s.dImageMarginLeft = ReadLength("ImageLeftMargin", "0", f);
  s.dImageMarginRight = ReadLength("ImageRightMargin", "0", f);
  s.dImageMarginTop = ReadLength("ImageTopMargin", "0", f);
  s.dImageMarginBottom = ReadLength("ImageBottomMargin", "0", f);

  // Takes both margins and all three bar values, so it has to follow their reads.
  JobWidenMarginsForTestBar(s.dTestBarWidth, s.dTestBarDis, s.nTestBarPos, &s.dLeftMargin, &s.dRightMargin);

  s.bPrintMarksDefault = GetProfileInt("PrintMarkSet", "Print", 0) != 0;
  s.strHeadText = ReadMarkText("MarkHeadText");
  s.strFootText = ReadMarkText("MarkFootText");
  s.dMarkFontSize = ReadMarkLength("FontSize", "0.6");
  s.dMarkLineGap = ReadMarkLength("GapFont", "0.2");
  s.dMarkDistance = ReadMarkLength("DisToImage", "2");
  return s;
}

CANVASGEOMETRY ComputeCanvasGeometry(int screenWidth, double mediaWidthCm)
{
  // The negated test also catches NaN, which compares false with everything.
  if (!(mediaWidthCm > 0) || !std::isfinite(mediaWidthCm))
    mediaWidthCm = 164.0;
  CANVASGEOMETRY g;
  // A 1920 pixel screen and 164 cm give 26.02, so 26 dpi, width 1679 and height 3357: the height
  // is rounded on its own and need not be exactly twice the width.
  const double dpi = std::floor(screenWidth * 17.78 / (mediaWidthCm * 8.0) + 0.5);
  g.nDpi = dpi < 1 ? 1 : dpi > 100000 ? 100000 : static_cast<int>(dpi);
  auto round = [](double v) { return static_cast<int>(std::min(std::floor(v + 0.5), 2147483647.0)); };
  g.nWidth = round(g.nDpi * mediaWidthCm * 0.39370078740157477);
  g.nHeight = round(g.nDpi * mediaWidthCm * 0.7874015748031495);
  return g;
}

namespace {

int ClampToInt(double v)
{
  // NaN fails this test too and becomes the lowest int.
  if (!(v > -2147483648.0))
    return -2147483647 - 1;
  if (!(v < 2147483647.0))
    return 2147483647;
  return static_cast<int>(v);
}

} // namespace

int CanvasLength(double cm, int dpi)
{
  double px = cm * dpi / 2.54;
  return ClampToInt(px < 0 ? -std::floor(-px + 0.5) : std::floor(px + 0.5));
}

int CanvasPosition(double cm, int dpi)
{
  // The conversion cuts towards zero, so negative values differ from CanvasLength: -1.2 pixels
  // gives 0 here and -1 there.
  return ClampToInt(cm * dpi / 2.54 + 0.5);
}
