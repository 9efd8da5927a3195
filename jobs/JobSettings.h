#pragma once
// The print-job layout settings a new job view starts from (profile section
// "PrintSetting", with the print-mark defaults of "PrintMarkSet"), and the
// canvas geometry of a job: the canvas stands for the media roll at a
// resolution that makes the media width fill seven eighths of the screen.
//
// Lengths are centimetres, the test-bar width and distance millimetres. The
// profile keeps the lengths in the unit "MetricFlag" names: 1 millimetres,
// 2 centimetres, any other value inches. The screen width is passed in, so
// the geometry of a job never depends on the machine that computes it unless
// the caller asks the screen.
#include "platform/core/Types.h"

#include <string>

struct JOBSETTINGS
{
  double dMediaWidth = 164;
  double dLeftMargin = 1;
  double dRightMargin = 1;
  double dAutoTileOverlap = 5;
  int nTestBarColor = 100;    // percent
  double dTestBarWidth = 80;  // mm
  double dTestBarDis = 80;    // mm
  int nTestBarPos = 0;        // 0 none, 1 left, 2 right, 3 both sides
  BOOL bMirror = FALSE;
  double dImageMarginLeft = 0;
  double dImageMarginRight = 0;
  double dImageMarginTop = 0;
  double dImageMarginBottom = 0;

  // Print-mark defaults.
  BOOL bPrintMarksDefault = FALSE;
  std::string strHeadText; // at most 4095 characters
  std::string strFootText;
  double dMarkDistance = 2;
  double dMarkFontSize = 0.6;
  double dMarkLineGap = 0.2;
};

// Factor from the profile's unit to centimetres: 0.1 for MetricFlag 1, 1.0
// for 2, 2.54 for any other value.
double MetricFlagFactor(int metricFlag);

// A profile length: the text read like "%lf" times factor; a text that is no
// number gives fallback (already in centimetres).
double ProfileLength(const std::string& text, double factor, double fallback);

// Reads "PrintSetting" and "PrintMarkSet" from the program's profile. After
// reading, a media margin on a side with the test bar is widened to hold six
// bar widths and the distance (0.6 x width + 0.1 x distance, mm to cm).
JOBSETTINGS ReadJobSettings();

// The longest head or foot text a job keeps.
constexpr std::size_t JOB_MARK_TEXT_MAX = 4095;

struct CANVASGEOMETRY
{
  int nDpi = 0;    // canvas pixels per inch
  int nWidth = 0;  // canvas pixels across the media
  int nHeight = 0; // twice the width
};

// R = cxFullScreen x 17.78 / (W x 8), width = R x W / 2.54, height twice
// that, each rounded half away from zero. A media width that is not above 0
// counts as 164 cm, and R is at least 1 dpi, so nothing divides by zero.
CANVASGEOMETRY ComputeCanvasGeometry(int screenWidth, double mediaWidthCm);

// Canvas pixels of a length in centimetres, rounded half away from zero
// (sizes), and the position rule (int)(cm x dpi / 2.54 + 0.5).
int CanvasLength(double cm, int dpi);
int CanvasPosition(double cm, int dpi);
