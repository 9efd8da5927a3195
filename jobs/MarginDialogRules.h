#pragma once
// The Image Margin dialog's values (command 20162): the selected image's four
// margins in the program's unit, and the range check of its OK. The dialog
// keeps only its controls; the layout's SetSelImageMargins does the work.
#include "jobs/PositionBarRules.h"
#include "platform/core/Types.h"

struct CPlacedImage;

// Lengths go between cm and the program's unit with JobCmToUnit and
// JobUnitToCm, its unit text is JobUnitNameId (jobs/PositionBarRules.h).

// Left, right, top, bottom, in the dialog's order of checking.
struct JOBMARGINS
{
  double aValue[4] = {0, 0, 0, 0};
};
JOBMARGINS JobMarginDialogOpen(const CPlacedImage* p, int nUnits);
// The largest margin the dialog takes, in cm: what a job file carries.
double JobMarginDialogMax();
// The index of the first value outside 0 .. JobMarginDialogMax() once in cm
// (a negative margin makes the margin box smaller than its image, so prints
// could overlap), or -1 when all are taken; *cm gets the values in cm.
int JobMarginDialogOk(const JOBMARGINS& shown, int nUnits, JOBMARGINS* cm);
