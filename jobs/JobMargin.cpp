// CJobLayout: the image margins of the selected image.
#include "jobs/JobLayout.h"

#include "jobs/JobLimits.h"

#include <cmath>

void CJobLayout::SetSelImageMargins(double left, double right, double top, double bottom)
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  // A margin that is no number would make every overlap test false and let
  // the image sit on top of others.
  for (double v : {left, right, top, bottom})
    if (!std::isfinite(v))
      return;
  m_pHost->RecordBefore(JOB_UNDO_IMAGE_MARGIN);
  m_bModified = TRUE;
  // Zero and negative margins are taken (a negative one lets neighbours come
  // closer); the size is kept to what a job file carries.
  p->m_dMarginLeft = JobClampLength(left, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  p->m_dMarginRight = JobClampLength(right, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  p->m_dMarginTop = JobClampLength(top, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  p->m_dMarginBottom = JobClampLength(bottom, -JOB_MAX_MARGIN, JOB_MAX_MARGIN);
  const auto marks = AttachBlockMarks(p);
  if (p->m_nGroup > 0)
  {
    // The image and its marks settle as one.
    CPlacedImage* const selGroup = m_pSelGroup;
    m_pSelGroup = p;
    PlaceSelGroupFree();
    m_pSelGroup = selGroup;
  }
  else if (NeedsNewPlace(p))
  {
    FindFreePlace(&p->m_dX, &p->m_dY, p, nullptr);
    p->m_nViewX = CanvasPosition(p->m_dX, m_nCanvasDpi);
    p->m_nViewY = CanvasPosition(p->m_dY, m_nCanvasDpi);
  }
  DetachBlockMarks(marks);
  m_pHost->InvalidateLayout();
  m_pHost->UpdatePositionBar();
  m_pHost->RecordAfter();
}
