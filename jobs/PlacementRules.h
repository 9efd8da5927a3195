#pragma once
// The values of the Position, Output Size and Duplicate dialogs of the
// print-job view, without a window: what they open with, the unit combo's
// conversions, Constrain Proportion, the ranges their fields accept and what
// OK hands to the layout.
//
// The unit combo of Position and Output Size lists "Millimeter",
// "Centimeter", "Inch" (index 0, 1, 2).
#include "jobs/JobLayout.h"

// The combo index of the program's unit (COstrelApp::m_nUnits): 0 for mm,
// 2 for inch, 1 otherwise.
int JobUnitComboIndex(int nUnits);
// v in combo unit `from` as combo unit `to` (mm to cm x 0.1, mm to inch
// / 25.4, cm to mm x 10, cm to inch / 2.54, inch to cm x 2.54, inch to mm
// x 25.4).
double JobConvertComboUnit(double v, int from, int to);
// v in combo unit `unit` as centimetres.
double JobComboUnitToCm(double v, int unit);

// --- Position ------------------------------------------------------------------------
struct JOBPOSITIONDLG
{
  double dX = 0, dY = 0; // H and V, in nUnit
  int nUnit = 1;
};
// The selected image's position (a group's bounds without margins, left and
// top) in the program's unit, rounded to two decimals; false without a
// selection.
bool JobPositionDialogStart(const CJobLayout& layout, int nUnits, JOBPOSITIONDLG* dlg);
// The combo changed to `unit`: both values converted.
void JobPositionUnitChange(JOBPOSITIONDLG* dlg, int unit);
// OK: the values in centimetres to the group or the image, one undo step.
void JobPositionDialogOk(CJobLayout& layout, const JOBPOSITIONDLG& dlg);

// --- Output Size ---------------------------------------------------------------------
struct JOBOUTPUTSIZEDLG
{
  double dWidth = 0, dHeight = 0;         // in nUnit
  double dOrigWidth = 0, dOrigHeight = 0; // the size at opening, in the unit it opened with
  BOOL bConstrain = TRUE;
  int nUnit = 1;
};
// The smallest width or height the fields take: a size of 0 or less would
// divide by zero in every proportion after it.
constexpr double JOB_MIN_OUTPUT_SIZE = 0.01;
// The largest, in centimetres (as any length of a job file).
constexpr double JOB_MAX_OUTPUT_SIZE_CM = 1e7;
// The selected image's whole-image size (a group's bounds without margins)
// in the program's unit; the fields show it rounded to two decimals. False
// without a selection.
bool JobOutputSizeStart(const CJobLayout& layout, int nUnits, JOBOUTPUTSIZEDLG* dlg);
// Typing with Constrain Proportion on: the other side from the size at
// opening's proportion.
void JobOutputSizeWidthTyped(JOBOUTPUTSIZEDLG* dlg, double width);
void JobOutputSizeHeightTyped(JOBOUTPUTSIZEDLG* dlg, double height);
// The combo changed to `unit`: width and height converted, the size at
// opening kept.
void JobOutputSizeUnitChange(JOBOUTPUTSIZEDLG* dlg, int unit);
// OK with a group selected: a width beyond what the group width rule lets
// the group take across the printable width is cut to it (the height
// following with Constrain Proportion). Nothing for an image.
void JobOutputSizeLimitGroup(const CJobLayout& layout, JOBOUTPUTSIZEDLG* dlg);
// OK: the size in centimetres to the group or the image, one undo step.
void JobOutputSizeOk(CJobLayout& layout, const JOBOUTPUTSIZEDLG& dlg);

// --- Duplicate ---------------------------------------------------------------------------
// Whether Duplicate Tile may be ticked: the selected image is a tile of a set.
bool JobCanDuplicateTile(const CJobLayout& layout);
