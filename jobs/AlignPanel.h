#pragma once
// The Align and Interval panel (dialog 429) without a window: whether it acts
// (a print-job view with a selected block), which of its gap edits it
// enables, and its interval buttons with the gaps they keep in the profile
// (section "ImagesAlign", millimetres whatever the program's unit).
#include "platform/core/Types.h"

class CJobLayout;

struct JOBALIGNPANELSTATE
{
  bool bActive = false;         // buttons in their selection looks
  bool bHorizontalGap = false;  // edit 1609
  bool bVerticalGap = false;    // edit 1610
};
// layout: the active print-job view's, or null.
JOBALIGNPANELSTATE JobAlignPanelState(const CJobLayout* layout);

// "Input a positive number please"
constexpr int IDS_INPUT_POSITIVE = 61471;
// The gaps of the profile ("HorDis", "VerDis", default 1.0 mm).
double JobAlignStoredGap(bool vertical);
void JobAlignStoreGap(bool vertical, double gapMm);

enum class JobIntervalResult
{
  Idle,     // no view or no selected block: nothing happens
  Negative, // a gap below 0 is refused
  Done
};
// HDis: the blocks spread gapMm apart (at most what fits); *gapMm becomes
// the gap used, to 0.01 mm, and is stored. When the blocks do not fit side
// by side nothing moves and the typed gap stays.
JobIntervalResult JobAlignHorizontalInterval(CJobLayout* layout, double* gapMm);
// VDis: the blocks stacked gapMm apart; the gap is stored as typed.
JobIntervalResult JobAlignVerticalInterval(CJobLayout* layout, double gapMm);
