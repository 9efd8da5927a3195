/*
 * Holds the arithmetic behind the Repeat dialog, apart from its controls. One function fills the
 * values from the layout's selection, small rules then keep count, size and drop consistent as
 * fields are edited, and the last step turns them into a layout call. Sizes are in centimetres
 * throughout, and the drop is a fraction that must pass the range check before it is applied.
 */
#include "jobs/RepeatDialogRules.h"

#include "jobs/JobLayout.h"

#include <cmath>

namespace {

double TenThousandths(double v)
{
  return std::floor(v * 10000 + 0.5) / 10000;
}

// A missing size gives a count of 0 instead of a division by zero.
double Ratio(double a, double b)
{
  return b > 0 ? a / b : 0;
}

} // namespace

BOOL JobRepeatDialogOpen(const CJobLayout& layout, JOBREPEATDLG* d)
{
  *d = JOBREPEATDLG{};
  d->dPrintableWidth = layout.GetPrintableWidth();
  if (const CPlacedImage* s = layout.m_pSelImage)
  {
    if (!layout.CanRepeat())
      return FALSE;
    // A single image starts from its base size, with both counts left at the default of 1.
    d->dImageWidth = s->m_dBaseWidth;
    d->dImageHeight = s->m_dBaseHeight;
    d->dWidth = TenThousandths(d->dImageWidth);
    d->dHeight = TenThousandths(d->dImageHeight);
    return TRUE;
  }
  if (!layout.IsRepeatTileWhole())
    return FALSE;
  double width = 0, height = 0;
  const CPlacedImage* n = layout.FindRepeatSource(&width, &height);
  if (!n)
    return FALSE;
  JOBBOUNDS b;
  layout.GetBlockBounds(layout.m_pSelGroup, &b, FALSE);
  d->bGroup = TRUE;
  d->dWidth = width;
  d->dHeight = height;
  d->dImageWidth = n->m_dWidth;
  d->dImageHeight = n->m_dHeight;
  // Counts come from the block's box divided by one image: a block 10 wide of images 2.5 wide
  // gives 4. They need not be whole.
  d->dCountX = Ratio(b.right - b.left, n->m_dWidth);
  d->dCountY = Ratio(b.bottom - b.top, n->m_dHeight);
  const JOBREPEATDROP drop = layout.FindRepeatDrop(n);
  d->bVertical = !drop.bHorizontal;
  d->nNumerator = drop.nNumerator;
  d->nDenominator = drop.nDenominator;
  return TRUE;
}

void JobRepeatCountXLeft(JOBREPEATDLG* d)
{
  d->dWidth = TenThousandths(d->dCountX * d->dImageWidth);
  // With an image 30 wide and 120 printable, a count of 5 asks for 150; the width is cut to 120
  // and the count drops to 4.
  if (d->dWidth > d->dPrintableWidth)
  {
    d->dWidth = d->dPrintableWidth;
    d->dCountX = Ratio(d->dPrintableWidth, d->dImageWidth);
  }
}

void JobRepeatWidthLeft(JOBREPEATDLG* d)
{
  if (d->dWidth > d->dPrintableWidth)
    d->dWidth = d->dPrintableWidth;
  d->dCountX = Ratio(d->dWidth, d->dImageWidth);
}

void JobRepeatCountYLeft(JOBREPEATDLG* d)
{
  d->dHeight = TenThousandths(d->dCountY * d->dImageHeight);
}

void JobRepeatHeightLeft(JOBREPEATDLG* d)
{
  d->dCountY = Ratio(d->dHeight, d->dImageHeight);
}

int JobRepeatNumeratorTyped(int numerator, int denominator)
{
  return numerator > denominator ? denominator - 1 : numerator;
}

int JobRepeatNumeratorLeft(int numerator, int denominator)
{
  return numerator > denominator ? denominator : numerator;
}

// While typing, a denominator of 0 is let through if the numerator is 0 too; leaving the field
// raises it to at least 1.
int JobRepeatDenominatorTyped(int numerator, int denominator)
{
  return denominator < numerator ? numerator : denominator;
}

int JobRepeatDenominatorLeft(int numerator, int denominator)
{
  if (denominator < 1)
    denominator = 1;
  return denominator < numerator ? numerator : denominator;
}

BOOL JobRepeatTermsValid(const JOBREPEATDLG& d)
{
  return d.nNumerator >= 0 && d.nNumerator <= REPEAT_MAX_TERM && d.nDenominator >= 1 &&
         d.nDenominator <= REPEAT_MAX_TERM;
}

BOOL JobApplyRepeat(CJobLayout& layout, const JOBREPEATDLG& d)
{
  // The cast keeps the fraction: 1 over 2 gives 0.5, not 0. The denominator is not tested here, so
  // JobRepeatTermsValid has to hold beforehand.
  const double drop = static_cast<double>(d.nNumerator) / d.nDenominator;
  if (d.bGroup)
    return layout.RepeatSelGroup(d.dWidth, d.dHeight, drop, !d.bVertical);
  return layout.OnRepeat(d.dWidth, d.dHeight, drop, !d.bVertical);
}
