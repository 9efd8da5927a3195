#pragma once
// The job defaults that Page Setup ("Print Paper Set") edits in the profile's
// section "PrintSetting", in the program's display unit, without a window.
// Lengths are stored as "%lf" text in the unit MetricFlag names (1 mm, 2 cm,
// any other value inch); the dialog shows them in the display unit,
// truncated to two decimals, and writes them back in it.
#include "platform/core/Types.h"

struct PAPERSETTINGS
{
  double dMediaWidth = 0, dLeftMargin = 0, dRightMargin = 0, dOverlap = 0;
  int nTestBarColor = 100; // percent
  double dTestBarWidth = 0;
  int nTestBarPos = 0; // "none", "Left", "Right", "Both"
  double dTestBarDis = 0;
  BOOL bMirror = FALSE;
  double dImageLeft = 0, dImageRight = 0, dImageTop = 0, dImageBottom = 0;
};

// The unit the dialog shows and stores: 1 mm, 3 inch, else 2 cm (a display
// unit of pixels shows centimetres, and stores them as centimetres).
int PaperDisplayUnit(int nUnits);
// Factor from the stored unit (MetricFlag) to the display unit.
double PaperUnitFactor(int metricFlag, int displayUnit);
// (int)(v x 100) x 0.01: two decimals, truncated.
double PaperTruncate(double v);
// The profile's values in the display unit (nUnits: m_nUnits).
PAPERSETTINGS ReadPaperSettings(int nUnits);
// The media width in the display unit is above 4500 mm.
bool PaperWidthTooLarge(double width, int nUnits);
constexpr const char* PAPER_WIDTH_TOO_LARGE = "Width of paper is too large,Width<=45m";
// Writes every key with MetricFlag = the display unit.
void WritePaperSettings(const PAPERSETTINGS& s, int nUnits);
