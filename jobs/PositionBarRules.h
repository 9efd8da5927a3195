#pragma once
// The values of the small windows around the print-job view that need no
// window: the unit every dialog shows lengths in, the position/size bar's
// Enter, the texts of Image Block Information and the unit of Image Metric.
//
// The program's unit is the low four bits of COstrelApp::m_nUnits: 1 mm,
// 3 inch, anything else centimetres (the layout keeps centimetres).
#include "jobs/JobLayout.h"

#include <string>

// --- Units -----------------------------------------------------------------------
// Values of the dialogs in the program's unit and back: mm x 10, inch / 2.54.
double JobCmToUnit(double cm, int nUnits);
double JobUnitToCm(double value, int nUnits);
// The integer part of (v x 100 + 0.5) x 0.01: two decimals, half up.
double JobRoundHundredths(double v);
// The string id of the unit's name: 61465 "mm", 61467 "inch", else 61466 "cm".
int JobUnitNameId(int nUnits);

// --- Position/size bar ---------------------------------------------------------------
enum class JobBarField
{
  None,
  X0,
  Y0,
  Width,
  Height,
};
struct JOBBARVALUES
{
  double dX0 = 0, dY0 = 0, dWidth = 0, dHeight = 0; // the program's unit
};
// Enter in the bar: the field with the focus applied to the selection. X0 or
// Y0 moves the group (else the image) to both values; Width or Height
// resizes it, the other side following the proportion of its present size
// (a group's bounds without margins, an image's whole-image size) and a
// group's width kept to the group width rule. One undo step; false when
// nothing was applied (focus elsewhere, nothing selected, no size).
bool JobApplyPositionBar(CJobLayout& layout, JobBarField focus, const JOBBARVALUES& values, int nUnits);

// --- Image Block Information -----------------------------------------------------------
struct JOBBLOCKINFO
{
  std::string strInfo;     // the record's file path
  std::string strPosition; // "x0:%.2f   y0:%.2f " and the unit's name
  std::string strSize;     // "%.2f x %.2f " and the unit's name
};
// The texts for the record in the program's unit (mm x 10, inch x 1/2.54).
JOBBLOCKINFO JobBlockInfo(const CPlacedImage& p, int nUnits);

// --- Image Metric ----------------------------------------------------------------------
// The radio the dialog opens with: the unit less 1, centimetres (1) for a
// unit of 0 or less.
int JobMetricRadio(int nUnits);
// m_nUnits once the dialog ended with radio index `radio` chosen (whatever
// closed it): its low four bits radio + 1, the other bits kept.
int JobMetricUnits(int nUnits, int radio);
