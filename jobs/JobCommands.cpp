// CJobLayout: the position, size, turn and mirror commands of the selected
// image or group, and undo and redo.
#include "jobs/JobLayout.h"

#include "jobs/JobLimits.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace {

bool IsPostScriptName(const CPlacedImage* p)
{
  if (!p->m_pszFileName || p->m_pszFileName->size() < 3)
    return false;
  // Three characters with the dot, so "a.PS" matches but "a.eps" does not: its last three are
  // "eps".
  std::string ext = p->m_pszFileName->substr(p->m_pszFileName->size() - 3);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ps";
}

bool IsQuarterTurn(int degrees)
{
  // Adding 360 makes negative turns work: -90 becomes 270, and 270 % 180 is 90, while 180 leaves
  // 0.
  return ((degrees % 360) + 360) % 180 == 90;
}

// Unlinks and frees the record's mark records.
void JobFreeAttachedMarks(CJobLayout& layout, CPlacedImage* p)
{
  for (CPlacedImage** mark : {&p->m_pColorBarMark, &p->m_pHeadTextMark, &p->m_pFootTextMark})
  {
    // Deleted only if it was in the layout's list, and not when the pointer leads back to the
    // record itself, which the caller still uses. The pointer is cleared in either case.
    if (*mark && *mark != p && layout.UnlinkImage(*mark))
    {
      if (layout.m_pSelImage == *mark)
        layout.m_pSelImage = nullptr;
      delete *mark;
    }
    *mark = nullptr;
  }
}

} // namespace

// --- Undo and redo --------------------------------------------------------------------

void CJobLayout::OnUndo()
{
  if (!m_undo.CanUndo())
    return;
  // An undo counts as a change to the job, even if it leads back to the saved state.
  m_bModified = TRUE;
  m_undo.Undo();
}

void CJobLayout::OnRedo()
{
  if (!m_undo.CanRedo())
    return;
  m_bModified = TRUE;
  m_undo.Redo();
}

// --- Single images ----------------------------------------------------------------------

void CJobLayout::SetSelImagePosition(double x, double y)
{
  // The wanted place is limited to the media first, then by the marks, and only then turned into a
  // shift for image and marks alike. A selected group is handled by SetSelGroupPosition, which
  // makes its own undo record.
  CPlacedImage* p = m_pSelImage;
  if (!p)
  {
    if (m_pSelGroup)
      SetSelGroupPosition(x, y);
    return;
  }
  m_pHost->RecordBefore(JOB_UNDO_MOVE);
  m_bModified = TRUE;
  const double right = m_dMediaWidth - m_dRightMargin;
  if (x < m_dLeftMargin)
    x = m_dLeftMargin;
  else if (x + p->m_dWidth > right)
    x = right - p->m_dWidth;
  if (y < 0)
    y = 0;
  // The image's text marks and colour bar go with it, and stay on the roll.
  CPlacedImage* const marks[] = {p->m_pHeadTextMark, p->m_pFootTextMark, p->m_pColorBarMark};
  // With the image at 10 and a mark at 8, a wanted y of 1 would put the mark at -1, so y becomes
  // 10 - 8 = 2 and the mark lands on 0. A pass can only raise y, so marks checked earlier stay on
  // the roll.
  for (const CPlacedImage* m : marks)
    if (m && m->m_dY + (y - p->m_dY) < 0)
      y = p->m_dY - m->m_dY;
  // Taken before the image's own position changes, since the marks need the distance from the old
  // place.
  const double dx = x - p->m_dX, dy = y - p->m_dY;
  for (CPlacedImage* m : marks)
    if (m)
    {
      m->m_dX += dx;
      m->m_dY += dy;
      UpdateViewRect(m);
      if (m->m_dY + m->m_dHeight > GetCanvasLength())
        GrowCanvasTo(m->m_dY + m->m_dHeight);
    }
  p->m_dX = x;
  p->m_dY = y;
  p->m_nViewX = CanvasPosition(p->m_dX, m_nCanvasDpi);
  p->m_nViewY = CanvasPosition(p->m_dY, m_nCanvasDpi);
  m_pHost->UpdatePositionBar();
  // In long long: canvas rectangles of records far down the roll reach INT_MAX.
  const long long bottom = static_cast<long long>(p->m_nViewHeight) + p->m_nViewY - 1;
  if (m_nCanvasHeight < bottom)
  {
    // Ten pixels are added below the image: a canvas of 1000 and an image from 900 with height 200
    // give a bottom of 1099 and a new height of 1109.
    m_nCanvasHeight = static_cast<int>(std::min<long long>(bottom + 10, JOB_MAX_CANVAS_HEIGHT));
    m_pHost->UpdateScrollSizes();
  }
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
}

void CJobLayout::SetSelImageSize(double width, double height)
{
  if (!m_pSelImage)
  {
    if (m_pSelGroup)
      SetSelGroupSize(width, height);
    return;
  }
  // Refuses zero, negative and not-a-number sizes before anything is recorded or ungrouped.
  if (!(width > 0) || !(height > 0))
    return;
  DissolveTileSetGroups();
  m_pHost->RecordBefore(JOB_UNDO_SIZE);
  m_bModified = TRUE;
  ScaleSelected(width, height);
  m_pHost->RecordAfter();
}

// Scaling or turning one tile deletes the other tiles of its set, so these are first taken out of
// their groups. PostScript records are left alone. Afterwards the image is the only selection,
// whatever was selected before.
void CJobLayout::DissolveTileSetGroups()
{
  CPlacedImage* p = m_pSelImage;
  if (!p || !p->m_pTileHead || IsPostScriptName(p))
    return;
  std::vector<CPlacedImage*> mates;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v != p && v->m_pTileHead == p->m_pTileHead)
      mates.push_back(v);
  // OnUngroup works on m_pSelGroup, so each mate is made the selected group in turn. It is
  // repeated while the mate still has a group number, as one call may leave it in an outer group.
  for (CPlacedImage* v : mates)
    while (v->m_nGroup > 0)
    {
      m_pSelImage = nullptr;
      m_pSelGroup = v;
      OnUngroup();
    }
  m_pSelGroup = nullptr;
  m_aSelBlocks.clear();
  m_pSelImage = p;
}

// Deletes the other tiles of the set, placed or removed, and keeps the selected image. Without a
// head there are no mates, and just the selected image's marks go.
void CJobLayout::RemoveTileSetMembers(CPlacedImage* head)
{
  if (!head)
  {
    if (m_pSelImage)
      JobFreeAttachedMarks(*this, m_pSelImage);
    return;
  }
  // Collected first, because a walk along m_pNext can't go on from a deleted record.
  std::vector<CPlacedImage*> members;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v != m_pSelImage && v->m_pTileHead == head)
      members.push_back(v);
  for (CPlacedImage* v : members)
  {
    // The marks of a member go with it.
    JobFreeAttachedMarks(*this, v);
    UnlinkImage(v);
    // The selection must not keep a pointer to the record deleted below.
    if (m_pSelGroup == v)
      m_pSelGroup = nullptr;
    std::erase(m_aSelBlocks, v);
    delete v;
  }
  // link points at the pointer that leads to the current record, so the first one needs no special
  // case. After a removal it already leads to the next record and must not advance.
  for (CPlacedImage** link = &m_pRemovedTiles; *link;)
  {
    CPlacedImage* r = *link;
    if (r->m_pTileHead == head)
    {
      *link = r->m_pNext;
      delete r;
    }
    else
      link = &r->m_pNext;
  }
}

namespace {

// Leaves the tile set with the whole image as its source.
void TakeWholeImage(CPlacedImage* p)
{
  // Called after RemoveTileSetMembers, which still needs m_pTileHead to find the mates.
  p->m_pRotatedImage.reset();
  p->m_nSrcLeft = p->m_nImageLeft;
  p->m_nSrcRight = p->m_nImageRight;
  p->m_nSrcTop = p->m_nImageTop;
  p->m_nSrcBottom = p->m_nImageBottom;
  // The head may be one of the records just deleted, so the pointer can't stay.
  p->m_pTileHead = nullptr;
}

} // namespace

// Gives the selected image a new full size. A tile becomes the whole image again and loses its
// mates, while a full-page set is scaled page by page instead. The undo record is left to the
// caller.
void CJobLayout::ScaleSelected(double width, double height)
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  if (IsFullPageSet(p))
  {
    ScalePageSet(width, height);
    return;
  }
  RemoveTileSetMembers(p->m_pTileHead);
  TakeWholeImage(p);
  // The crop size keeps its share of the image and needs the old base size, so it comes before the
  // new one is stored. A crop 5 wide in a base of 20 becomes 10 when the base becomes 40.
  if (p->IsCropped())
  {
    if (p->m_dBaseWidth > 0)
      p->m_dCropWidth = p->m_dCropWidth * width / p->m_dBaseWidth;
    if (p->m_dBaseHeight > 0)
      p->m_dCropHeight = height * p->m_dCropHeight / p->m_dBaseHeight;
  }
  p->m_dBaseWidth = p->m_dWidth = width;
  p->m_dBaseHeight = p->m_dHeight = height;
  UpdateViewRect(p);
  // A PostScript page is rendered to fit its size, so resolution and pixel extent follow from the
  // new one. Right and bottom are inclusive, hence the - 1.
  if (IsPostScriptName(p))
  {
    double dpi = 0;
    int q = 0, r = 0;
    ComputePsRenderSize(p, &dpi, &q, &r);
    p->m_dResolution = dpi;
    p->m_nSrcRight = p->m_nImageRight = q - 1;
    p->m_nSrcBottom = p->m_nImageBottom = r - 1;
  }
  // TakeWholeImage dropped the separately turned copy, so the shown angle must be the display
  // image's again.
  p->m_nAngle = p->m_nImageAngle;
  FitToPrintableWidth(p);
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

void CJobLayout::ScalePageSet(double width, double height)
{
  CPlacedImage* p = m_pSelImage;
  if (!p || !(width > 0) || !(height > 0))
    return;
  const double printable = GetPrintableWidth();
  // Too wide a page shrinks in proportion: 200 x 300 with 100 printable becomes 100 x 150. The
  // height comes first because it needs the width as asked.
  if (width > printable)
  {
    height = printable * height / width;
    width = printable;
  }
  // Carries just the size, so that one resolution and pixel extent are computed for all pages.
  CPlacedImage sized;
  sized.m_dWidth = width;
  sized.m_dHeight = height;
  double dpi = 0;
  int q = 0, r = 0;
  ComputePsRenderSize(&sized, &dpi, &q, &r);
  std::vector<CPlacedImage*> pages;
  // Gathered before the loop below, which unlinks and relinks records and so changes the list
  // under a walk.
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_pTileHead == p->m_pTileHead)
      pages.push_back(v);
  for (CPlacedImage* v : pages)
  {
    // Out of the list first, since RelinkAtFreePlace pushes the record in again.
    UnlinkImage(v);
    v->m_pRotatedImage.reset();
    v->m_nAngle = v->m_nImageAngle;
    v->m_dBaseWidth = v->m_dWidth = width;
    v->m_dBaseHeight = v->m_dHeight = height;
    v->m_dResolution = dpi;
    v->m_nSrcLeft = v->m_nImageLeft = 0;
    v->m_nSrcTop = v->m_nImageTop = 0;
    v->m_nSrcRight = v->m_nImageRight = q - 1;
    v->m_nSrcBottom = v->m_nImageBottom = r - 1;
    RelinkAtFreePlace(v);
  }
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

namespace {

// The record's display image turned on by degrees: one another record of
// its file already shows at the new angle, else a turned copy. The old
// image is never changed in place (the undo history may hold it).
void TurnDisplayImage(CJobLayout& layout, CPlacedImage* p, int degrees)
{
  // The caller must have set m_nImageAngle to the new angle already, as that is the angle a shared
  // image has to match. A result of 0 means one was found.
  if (layout.ShareImage(p) == 0 || !p->m_pImage)
    return;
  p->m_pImage = CJobLayout::RotateImage(p->m_pImage.get(), degrees);
}

} // namespace

// A selected group goes before a selected image. An image is turned either with all pages of its
// full-page set or alone, and then its tile set is dissolved first.
void CJobLayout::OnRotate(int degrees)
{
  if (m_pSelGroup)
  {
    m_pHost->RecordBefore(degrees == 90 ? JOB_UNDO_GROUP_ROTATE90
                          : degrees == 180 ? JOB_UNDO_GROUP_ROTATE180
                                           : JOB_UNDO_GROUP_ROTATE270);
    m_bModified = TRUE;
    RotateSelGroup(degrees);
    m_pHost->RecordAfter();
    return;
  }
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  const BOOL pages = IsFullPageSet(p);
  // After a quarter turn the height becomes the width, so a page higher than the printable width
  // is left as it is, with no undo record.
  if (pages && degrees != 180 && p->m_dHeight > GetPrintableWidth())
    return;
  if (!pages)
    DissolveTileSetGroups();
  m_pHost->RecordBefore(JOB_UNDO_ROTATE);
  m_bModified = TRUE;
  if (pages)
    RotatePageSet(degrees);
  else
    RotateSelected(degrees);
  m_pHost->RecordAfter();
}

void CJobLayout::RotateSelected(int degrees)
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  RemoveTileSetMembers(p->m_pTileHead);
  TakeWholeImage(p);
  // Set before the display image is turned, which relies on the new angle. From 270, a turn by 180
  // gives 450 % 360 = 90.
  p->m_nImageAngle = p->m_nAngle = (p->m_nImageAngle + degrees) % 360;
  TurnDisplayImage(*this, p, degrees);
  if (IsQuarterTurn(degrees))
  {
    std::swap(p->m_dBaseWidth, p->m_dBaseHeight);
    if (p->IsCropped())
      std::swap(p->m_dCropWidth, p->m_dCropHeight);
  }
  // The base size is already swapped here, so a quarter turn reaches the shown size through it,
  // and a tile gets the size of the whole image.
  p->m_dWidth = p->m_dBaseWidth;
  p->m_dHeight = p->m_dBaseHeight;
  UpdateViewRect(p);
  // A turned image may now be wider than the media allows.
  FitToPrintableWidth(p);
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

void CJobLayout::RotatePageSet(int degrees)
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  // A page without a set is turned by itself.
  std::vector<CPlacedImage*> pages;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v == p || (p->m_pTileHead && v->m_pTileHead == p->m_pTileHead))
      pages.push_back(v);
  for (CPlacedImage* v : pages)
  {
    UnlinkImage(v);
    v->m_pRotatedImage.reset();
    v->m_nImageAngle = v->m_nAngle = (v->m_nImageAngle + degrees) % 360;
    TurnDisplayImage(*this, v, degrees);
    if (IsQuarterTurn(degrees))
      std::swap(v->m_dBaseWidth, v->m_dBaseHeight);
    v->m_dWidth = v->m_dBaseWidth;
    v->m_dHeight = v->m_dBaseHeight;
    RelinkAtFreePlace(v);
  }
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

void CJobLayout::OnRotatePart()
{
  // The part's height becomes its width, so it has to fit the printable width.
  CPlacedImage* p = m_pSelImage;
  if (!p || p->m_dHeight > GetPrintableWidth())
    return;
  m_pHost->RecordBefore(JOB_UNDO_ROTATE_PART);
  m_bModified = TRUE;
  RotateSelectedPart();
  m_pHost->RecordAfter();
}

// Turns one tile without its set: m_nAngle moves on, while m_nImageAngle and the display image
// stay. While the two angles differ the record needs a turned copy, shared from another record or
// made from its own images; once they agree again, as after four turns, the copy is dropped.
void CJobLayout::RotateSelectedPart()
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  std::swap(p->m_dWidth, p->m_dHeight);
  std::swap(p->m_nViewWidth, p->m_nViewHeight);
  p->m_nAngle = (p->m_nAngle + 90) % 360;
  if (p->m_nAngle == p->m_nImageAngle)
    p->m_pRotatedImage.reset();
  else if (ShareRotatedImage(p) != 0)
    TurnRotatedImage90(p);
  PlaceFreeIfNeeded(p);
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

// Changes just the angles and the display image. Sizes, position, undo record and redraw are left
// to the caller.
void CJobLayout::TurnSelectedImage(int degrees)
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  p->m_nImageAngle = p->m_nAngle = (p->m_nImageAngle + degrees) % 360;
  TurnDisplayImage(*this, p, degrees);
}

void CJobLayout::OnMirror()
{
  if (!m_pSelImage && !m_pSelGroup)
    return;
  // m_pSelImage is looked at only without a selected group, and the check above makes sure that it
  // is set then.
  const BOOL alone = !m_pSelGroup && IsFullPageSet(m_pSelImage);
  m_pHost->RecordBefore(JOB_UNDO_MIRROR);
  m_bModified = TRUE;
  if (m_pSelGroup)
    MirrorSelGroup();
  else if (alone)
    MirrorSelImageAlone();
  else
    MirrorSelImage();
  m_pHost->RecordAfter();
}

void CJobLayout::MirrorSelImageAlone()
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  m_bModified = TRUE;
  // Flipped before the images are shared, because the search for a matching record goes by the new
  // state.
  p->m_bMirror = !p->m_bMirror;
  // A page's images in the new mirror state: shared from a record that shows
  // them, else mirrored copies.
  if (p->m_pImage && ShareImage(p) != 0)
    p->m_pImage = MirrorCopy(p->m_pImage.get(), p->m_nImageAngle == 90 || p->m_nImageAngle == 270);
  if (p->m_pRotatedImage && ShareRotatedImage(p) != 0)
    p->m_pRotatedImage = MirrorCopy(p->m_pRotatedImage.get(), p->m_nAngle == 90 || p->m_nAngle == 270);
  m_pHost->InvalidateLayout();
}

void CJobLayout::MirrorSelGroup()
{
  if (!m_pSelGroup)
    return;
  const int group = m_pSelGroup->m_nGroup;
  std::vector<CPlacedImage*> members;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == group && !v->IsMark())
      members.push_back(v);
  // A tile set mirrors as a whole once: two of its tiles in the group must
  // not mirror it twice.
  std::set<const CPlacedImage*> sets;
  // MirrorSelImage works on m_pSelImage, so each member is selected in turn; the group stays the
  // selection and m_pSelImage is cleared at the end.
  for (CPlacedImage* v : members)
  {
    if (v->m_pTileHead && !sets.insert(v->m_pTileHead).second)
      continue;
    m_pSelImage = v;
    MirrorSelImage();
  }
  m_pSelImage = nullptr;
}

void CJobLayout::PlaceFreeIfNeeded(CPlacedImage* p)
{
  if (!NeedsNewPlace(p))
    return;
  FindFreePlace(&p->m_dX, &p->m_dY, p, nullptr);
  UpdateViewRect(p);
}

// Expects a record that is not in the list. Its canvas rectangle is brought up to date before the
// search, since the size has just changed.
void CJobLayout::RelinkAtFreePlace(CPlacedImage* p)
{
  UpdateViewRect(p);
  PushImage(p);
  PlaceFreeIfNeeded(p);
}

// --- Groups -----------------------------------------------------------------------------

void CJobLayout::MoveSelGroup(double dx, double dy, BOOL updateBar)
{
  if (!m_pSelGroup)
    return;
  const int group = m_pSelGroup->m_nGroup;
  // Goes by group number alone, so marks that AttachBlockMarks has numbered move along.
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == group)
    {
      v->m_dX += dx;
      v->m_dY += dy;
      // Computed from the new position and not shifted in pixels, so that rounding doesn't add up
      // over many moves.
      v->m_nViewX = CanvasLength(v->m_dX, m_nCanvasDpi);
      v->m_nViewY = CanvasLength(v->m_dY, m_nCanvasDpi);
    }
  if (updateBar)
    m_pHost->UpdatePositionBar();
}

void CJobLayout::SetSelGroupPosition(double x, double y)
{
  if (!m_pSelGroup)
    return;
  JOBBOUNDS b;
  GetBlockBounds(m_pSelGroup, &b, FALSE);
  m_pHost->RecordBefore(JOB_UNDO_MOVE);
  m_bModified = TRUE;
  const double right = m_dMediaWidth - m_dRightMargin;
  const double w = b.right - b.left;
  if (x < m_dLeftMargin)
    x = m_dLeftMargin;
  else if (x + w > right)
    x = right - w;
  if (y < 0)
    y = 0;
  // The limits apply to the group's bounds, and the members move by the difference: a left edge
  // going from 10 to 25 shifts each by 15.
  MoveSelGroup(x - b.left, y - b.top, TRUE);
  const int h = CanvasLength(y + (b.bottom - b.top), m_nCanvasDpi);
  if (m_nCanvasHeight < h - 1)
  {
    // Limited before the 9 is added, so the sum stays within JOB_MAX_CANVAS_HEIGHT.
    m_nCanvasHeight = std::min(h, JOB_MAX_CANVAS_HEIGHT - 9) + 9;
    m_pHost->UpdateScrollSizes();
  }
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
}

void CJobLayout::SetSelGroupSize(double width, double height)
{
  if (!m_pSelGroup)
    return;
  JOBBOUNDS b;
  GetBlockBounds(m_pSelGroup, &b, FALSE);
  // An empty extent is refused too, because the factors below divide by it.
  if (!(width > 0) || !(height > 0) || !(b.right > b.left) || !(b.bottom > b.top))
    return;
  m_pHost->RecordBefore(JOB_UNDO_GROUP_SIZE);
  m_bModified = TRUE;
  // Old and new origin are the same, so the top left corner stays. A group 20 wide set to 30 gets
  // the factor 1.5.
  ScaleSelGroupAndPlace(b.left, b.top, b.left, b.top, width / (b.right - b.left), height / (b.bottom - b.top));
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
}

// Maps the point (x0, y0) to (nx0, ny0) and scales sizes, crops and distances from it. With x0 and
// nx0 at 10 and sx 2, a member at 15 goes to 2 * 5 + 10 = 20. Searching for a free place is left
// to ScaleSelGroupAndPlace.
void CJobLayout::ScaleSelGroup(double x0, double y0, double nx0, double ny0, double sx, double sy)
{
  if (!m_pSelGroup)
    return;
  const int group = m_pSelGroup->m_nGroup;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
  {
    if (v->m_nGroup != group)
      continue;
    if (v->IsCropped())
    {
      v->m_dCropWidth *= sx;
      v->m_dCropHeight *= sy;
    }
    v->m_dBaseWidth *= sx;
    v->m_dWidth *= sx;
    v->m_dBaseHeight *= sy;
    v->m_dHeight *= sy;
    v->m_dX = sx * (v->m_dX - x0) + nx0;
    v->m_dY = sy * (v->m_dY - y0) + ny0;
    UpdateViewRect(v);
  }
}

void CJobLayout::ScaleSelGroupAndPlace(double x0, double y0, double nx0, double ny0, double sx, double sy)
{
  ScaleSelGroup(x0, y0, nx0, ny0, sx, sy);
  PlaceSelGroupFree();
}

// Finds a place for the group as a whole and moves all members by the same distance, so their
// arrangement stays. The position bar is updated either way.
void CJobLayout::PlaceSelGroupFree()
{
  if (!m_pSelGroup)
    return;
  if (NeedsNewPlace(m_pSelGroup))
  {
    JOBBOUNDS b;
    GetBlockBounds(m_pSelGroup, &b, FALSE);
    double x = 0, y = 0;
    FindFreePlace(&x, &y, m_pSelGroup, nullptr);
    MoveSelGroup(x - b.left, y - b.top, TRUE);
  }
  else
    m_pHost->UpdatePositionBar();
}

void CJobLayout::RotateSelGroup(int degrees)
{
  if (!m_pSelGroup)
    return;
  // The bounds are taken once, before any member moves, as all new positions refer to the old box.
  JOBBOUNDS b;
  GetBlockBounds(m_pSelGroup, &b, FALSE);
  const int group = m_pSelGroup->m_nGroup;
  std::vector<CPlacedImage*> members;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == group)
      members.push_back(v);
  for (CPlacedImage* v : members)
  {
    // The old values are copied because the swap below changes the size the formulas need. In a
    // box of 30 x 20 at 0, 0, a member at 5, 2 of size 10 x 4 goes to 15, 14 for 180 degrees, 14,
    // 5 for 90 and 2, 15 for 270. The box's top left corner stays.
    const double x = v->m_dX, y = v->m_dY, w = v->m_dWidth, h = v->m_dHeight;
    if (degrees == 180)
    {
      v->m_dX = b.left + b.right - w - x;
      v->m_dY = b.top + b.bottom - h - y;
    }
    else
    {
      std::swap(v->m_dWidth, v->m_dHeight);
      if (v->IsCropped())
        std::swap(v->m_dCropWidth, v->m_dCropHeight);
      if (degrees == 90)
      {
        v->m_dX = b.left + (b.bottom - y - h);
        v->m_dY = b.top + (x - b.left);
      }
      else
      {
        v->m_dX = b.left + (y - b.top);
        v->m_dY = b.top + (b.right - x - w);
      }
    }
    const int oldImageAngle = v->m_nImageAngle;
    v->m_nAngle = (v->m_nAngle + degrees) % 360;
    if (v->m_pTileHead)
    {
      // A tile keeps its display image (its set shares it) and turns its copy.
      if (v->m_nAngle == v->m_nImageAngle)
        v->m_pRotatedImage.reset();
      else if (ShareRotatedImage(v) != 0)
      {
        // The copy stands at the old shown angle. Without one the display image does, so turning
        // either by degrees gives the new angle.
        const CTiledImage* from = v->m_pRotatedImage ? v->m_pRotatedImage.get() : v->m_pImage.get();
        if (from)
          v->m_pRotatedImage = RotateImage(from, degrees);
      }
    }
    else
    {
      // The display image must catch up with any earlier turn of the part alone. With the image at
      // 0 and the part at 90, a turn by 90 gives 180, so the image turns by 180 and the base size
      // isn't swapped.
      const int turn = (v->m_nAngle - oldImageAngle + 360) % 360;
      if (IsQuarterTurn(turn))
        std::swap(v->m_dBaseWidth, v->m_dBaseHeight);
      v->m_nImageAngle = v->m_nAngle;
      v->m_pRotatedImage.reset();
      TurnDisplayImage(*this, v, turn);
    }
    UpdateViewRect(v);
  }
  // Only now do all members have their new places, so the group can be checked as a whole.
  PlaceSelGroupFree();
  m_pHost->InvalidateLayout();
}
