#pragma once
// The Repeat dialog's values and rules (command 20155): what it opens with
// for a single image or a repeat group, what each field does to the others
// when it loses the focus, the drop's numerator and denominator rules, and
// the OK handed to the layout. The dialog keeps only its controls.
#include "platform/core/Types.h"

class CJobLayout;

struct JOBREPEATDLG
{
  double dCountX = 1, dCountY = 1; // repeat counts
  double dWidth = 0, dHeight = 0;  // total size, cm (shown in the program's unit)
  BOOL bVertical = FALSE;          // radio 1119: columns instead of rows
  int nNumerator = 1;              // 0 .. 999
  int nDenominator = 1;            // 1 .. 999
  // Given by the caller: what one count stands for, and the printable width.
  double dImageWidth = 0, dImageHeight = 0;
  double dPrintableWidth = 0;
  BOOL bGroup = FALSE; // laying a repeat group again
};

// The values the dialog opens with for the layout's selection: a single
// image at its own size, or the repeat group's box, counts and drop. FALSE
// when Repeat does not apply to the selection.
BOOL JobRepeatDialogOpen(const CJobLayout& layout, JOBREPEATDLG* d);

// Focus rules; sizes in cm.
// Horizontal count left: width = count x image width (to 0.0001 cm), cut to
// the printable width with the count following.
void JobRepeatCountXLeft(JOBREPEATDLG* d);
// Width left: cut to the printable width; the count follows.
void JobRepeatWidthLeft(JOBREPEATDLG* d);
// Vertical count and height: the same without a limit.
void JobRepeatCountYLeft(JOBREPEATDLG* d);
void JobRepeatHeightLeft(JOBREPEATDLG* d);

// The drop's rules while typing and on leaving the field.
int JobRepeatNumeratorTyped(int numerator, int denominator);
int JobRepeatNumeratorLeft(int numerator, int denominator);
int JobRepeatDenominatorTyped(int numerator, int denominator);
int JobRepeatDenominatorLeft(int numerator, int denominator);
// The range check of the OK: numerator 0 .. 999, denominator 1 .. 999.
constexpr int REPEAT_MAX_TERM = 999;
BOOL JobRepeatTermsValid(const JOBREPEATDLG& d);

// The OK: the repeat laid (one undo step). FALSE asks the window for
// JOB_IMAGE_TOO_SMALL.
BOOL JobApplyRepeat(CJobLayout& layout, const JOBREPEATDLG& d);
