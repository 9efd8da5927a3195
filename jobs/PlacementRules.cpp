/*
 * Holds the arithmetic of the position and output size dialogs for the selected group or image. A
 * start function fills the dialog struct from the layout's centimetres, the typing and unit
 * functions change only that struct, and the OK functions turn it back into centimetres for the
 * layout. The struct's nUnit is a combo index (0 mm, 1 cm, 2 inch), not the program's nUnits, and
 * it has to match the unit of the values beside it at every step.
 */
#include "jobs/PlacementRules.h"

#include "jobs/JobViewGestures.h"
#include "jobs/PositionBarRules.h"

namespace {

// Centimetres per unit of the combo.
double CmPerComboUnit(int unit)
{
  return unit == 0 ? 0.1 : unit == 2 ? 2.54 : 1.0;
}

// The selection's box without margins: the group's bounds or the image's.
bool SelectionBounds(const CJobLayout& layout, JOBBOUNDS* b, bool wholeImage)
{
  // A selected group goes before a selected image, as it does in both OK functions; wholeImage has
  // no effect on it.
  if (CPlacedImage* g = layout.m_pSelGroup)
  {
    layout.GetBlockBounds(g, b, FALSE);
    return true;
  }
  const CPlacedImage* p = layout.m_pSelImage;
  if (!p)
    return false;
  b->left = p->m_dX;
  b->top = p->m_dY;
  // The output size starts from the base size, the position dialog from the record's own width and
  // height; only the right and bottom edges differ.
  b->right = p->m_dX + (wholeImage ? p->m_dBaseWidth : p->m_dWidth);
  b->bottom = p->m_dY + (wholeImage ? p->m_dBaseHeight : p->m_dHeight);
  return true;
}

} // namespace

int JobUnitComboIndex(int nUnits)
{
  // Program units 1, 2, 3 become indices 0, 1, 2; any other value in the low four bits shows as
  // centimetres.
  switch (nUnits & 0xF)
  {
  case 1: return 0;
  case 3: return 2;
  default: return 1;
  }
}

double JobConvertComboUnit(double v, int from, int to)
{
  if (from == to)
    return v;
  // The factors of each pair as the dialogs have them (mm to inch divides
  // by 25.4 rather than multiplying by its inverse).
  if (from == 0)
    return to == 1 ? v * 0.1 : v / 25.4;
  if (from == 1)
    return to == 0 ? v * 10 : v / 2.54;
  // Whatever is neither 0 nor 1 counts as inches here: 10 inches become 25.4 cm or 254 mm.
  return to == 1 ? v * 2.54 : v * 25.4;
}

double JobComboUnitToCm(double v, int unit)
{
  return v * CmPerComboUnit(unit);
}

bool JobPositionDialogStart(const CJobLayout& layout, int nUnits, JOBPOSITIONDLG* dlg)
{
  JOBBOUNDS b;
  if (!SelectionBounds(layout, &b, false))
    return false;
  dlg->nUnit = JobUnitComboIndex(nUnits);
  dlg->dX = JobRoundHundredths(JobCmToUnit(b.left, nUnits));
  dlg->dY = JobRoundHundredths(JobCmToUnit(b.top, nUnits));
  return true;
}

void JobPositionUnitChange(JOBPOSITIONDLG* dlg, int unit)
{
  // Both values are converted before nUnit changes, because the conversion needs the unit they are
  // still in.
  dlg->dX = JobConvertComboUnit(dlg->dX, dlg->nUnit, unit);
  dlg->dY = JobConvertComboUnit(dlg->dY, dlg->nUnit, unit);
  dlg->nUnit = unit;
}

void JobPositionDialogOk(CJobLayout& layout, const JOBPOSITIONDLG& dlg)
{
  const double x = JobComboUnitToCm(dlg.dX, dlg.nUnit), y = JobComboUnitToCm(dlg.dY, dlg.nUnit);
  if (layout.m_pSelGroup)
    layout.SetSelGroupPosition(x, y);
  else
    layout.SetSelImagePosition(x, y);
}

bool JobOutputSizeStart(const CJobLayout& layout, int nUnits, JOBOUTPUTSIZEDLG* dlg)
{
  JOBBOUNDS b;
  if (!SelectionBounds(layout, &b, true))
    return false;
  dlg->nUnit = JobUnitComboIndex(nUnits);
  // The original size stays unrounded: the constrained proportion is computed from it, and rounded
  // numbers would skew the ratio of a small image.
  dlg->dOrigWidth = JobCmToUnit(b.right - b.left, nUnits);
  dlg->dOrigHeight = JobCmToUnit(b.bottom - b.top, nUnits);
  dlg->dWidth = JobRoundHundredths(dlg->dOrigWidth);
  dlg->dHeight = JobRoundHundredths(dlg->dOrigHeight);
  dlg->bConstrain = TRUE;
  return true;
}

void JobOutputSizeWidthTyped(JOBOUTPUTSIZEDLG* dlg, double width)
{
  dlg->dWidth = width;
  // The height follows from the size at opening, not from the last height shown, so repeated
  // typing adds up no error: 20 x 10 with 30 typed gives 10 x 30 / 20 = 15. A zero original width
  // leaves the height alone instead of dividing by it.
  if (dlg->bConstrain && dlg->dOrigWidth != 0)
    dlg->dHeight = dlg->dOrigHeight * width / dlg->dOrigWidth;
}

void JobOutputSizeHeightTyped(JOBOUTPUTSIZEDLG* dlg, double height)
{
  dlg->dHeight = height;
  if (dlg->bConstrain && dlg->dOrigHeight != 0)
    dlg->dWidth = dlg->dOrigWidth * height / dlg->dOrigHeight;
}

void JobOutputSizeUnitChange(JOBOUTPUTSIZEDLG* dlg, int unit)
{
  // Only the shown size is converted; the original size keeps its opening unit, since it serves
  // just as a ratio.
  dlg->dWidth = JobConvertComboUnit(dlg->dWidth, dlg->nUnit, unit);
  dlg->dHeight = JobConvertComboUnit(dlg->dHeight, dlg->nUnit, unit);
  dlg->nUnit = unit;
}

void JobOutputSizeLimitGroup(const CJobLayout& layout, JOBOUTPUTSIZEDLG* dlg)
{
  // A single image is not limited here; its size stays as typed.
  if (!layout.m_pSelGroup)
    return;
  const double limitCm = JobGroupAllowedWidth(layout, layout.GetPrintableWidth());
  // The allowed width comes in centimetres, combo index 1, and is compared in the dialog's unit:
  // 100 cm is a limit of 1000 when the dialog shows mm.
  const double limit = JobConvertComboUnit(limitCm, 1, dlg->nUnit);
  if (dlg->dWidth > limit)
  {
    dlg->dWidth = limit;
    // The proportion of the size at opening, which is in the unit the
    // dialog opened with: a ratio, so any unit serves.
    if (dlg->bConstrain && dlg->dOrigWidth != 0)
      dlg->dHeight = dlg->dOrigHeight * limit / dlg->dOrigWidth;
  }
}

void JobOutputSizeOk(CJobLayout& layout, const JOBOUTPUTSIZEDLG& dlg)
{
  // The layout takes centimetres, so a size shown as 254 mm is handed over as 25.4.
  const double w = JobComboUnitToCm(dlg.dWidth, dlg.nUnit), h = JobComboUnitToCm(dlg.dHeight, dlg.nUnit);
  if (layout.m_pSelGroup)
    layout.SetSelGroupSize(w, h);
  else
    layout.SetSelImageSize(w, h);
}

bool JobCanDuplicateTile(const CJobLayout& layout)
{
  // m_pTileHead is null for an image that is not tiled, so only a selected tile qualifies.
  return layout.m_pSelImage && layout.m_pSelImage->m_pTileHead;
}
