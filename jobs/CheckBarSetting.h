#pragma once
// The CheckBar Setting dialog's values (command 20078): what it shows in the
// program's unit, the range check of its OK and what the OK does to the
// layout. The dialog keeps only its controls.
#include "platform/core/Types.h"

class CJobLayout;

// The values as the dialog shows them: width and distance in the dialog's
// unit (cm for unit 2, inch for 3, mm otherwise), the side 0 none .. 3 both.
struct CHECKBARSETTING
{
  int nColor = 100;
  double dWidth = 0;
  double dDistance = 0;
  int nPos = 0;
};

// The dialog's length unit for COstrelApp::m_nUnits: 2 cm, 3 inch, else 1 mm.
int JobCheckBarUnit(int nUnits);
// The layout's values shown in that unit.
CHECKBARSETTING JobCheckBarDialogOpen(const CJobLayout& layout, int nUnits);
// Millimetres of a value shown in the unit (cm x 10, inch x 25.4).
double JobCheckBarToMm(double shown, int nUnits);

// Which field the OK refuses, in the order the dialog checks them, or
// CHECKBAR_OK. The colour takes 0 .. 100; width and distance 0 .. the
// largest a job file carries, in millimetres (a negative or enormous bar
// would make a job that does not open again).
enum CheckBarField
{
  CHECKBAR_OK = 0,
  CHECKBAR_COLOR,
  CHECKBAR_WIDTH,
  CHECKBAR_DISTANCE
};
CheckBarField JobCheckBarRefusal(const CHECKBARSETTING& shown, int nUnits);

// The OK: colour, width and distance (mm) and the side into the layout's
// working and print copies, the media margins taken again from the
// profile's defaults (leftCm, rightCm) and widened for the bar. The job is
// changed; no undo step (the bar is a job setting, not a record).
void JobApplyCheckBarSetting(CJobLayout& layout, const CHECKBARSETTING& mm, double leftCm, double rightCm);
// The profile's media margins ("PrintSetting" "MediaLeftMargin" and
// "MediaRightMargin", default 1, in the unit of "MetricFlag") in cm.
void JobProfileMediaMargins(double* leftCm, double* rightCm);
