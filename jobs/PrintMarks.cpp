/*
 * Produces the head and foot texts that stand above and below a job's images, and keeps them in
 * step with the settings. A mark is itself an entry in the layout's image list: its text is
 * rendered to a temporary file, loaded back as an image, and pointed at by the image it belongs
 * to. MakeTextMarks builds the marks and passes on to PlaceTextMarks, which makes room on the
 * canvas and ends in SettleWithMarks. The group-moving steps act on the layout's selection, so the
 * selection is swapped for the image at hand and put back afterwards.
 */
#include "jobs/PrintMarks.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "jobs/JobLayout.h"
#include "jobs/JobLimits.h"
#include "jobs/JobSettings.h"
#include "jobs/MarkImage.h"
#include "jobs/MarkText.h"
#include "jobs/PrintInterfaceRules.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Shared by the stored defaults and an open layout, so both map the job settings to mark settings
// in the same way.
PRINTMARKSETTINGS PrintMarkSettingsOf(const JOBSETTINGS& s)
{
  PRINTMARKSETTINGS m;
  m.bPrint = s.bPrintMarksDefault;
  m.strHeadText = s.strHeadText;
  m.strFootText = s.strFootText;
  m.dDistance = s.dMarkDistance;
  m.dFontSize = s.dMarkFontSize;
  m.dLineGap = s.dMarkLineGap;
  return m;
}

} // namespace

PRINTMARKSETTINGS ReadPrintMarkDefaults()
{
  return PrintMarkSettingsOf(ReadJobSettings());
}

void WritePrintMarkDefaults(const PRINTMARKSETTINGS& m)
{
  // These key names and the section must match what the reading side looks up. The three lengths
  // are stored as text with six decimals, so 0.6 is written with the digits 600000 after the
  // separator.
  WriteProfileInt("PrintMarkSet", "Print", m.bPrint ? 1 : 0);
  WriteProfileString("PrintMarkSet", "MarkHeadText", m.strHeadText.c_str());
  WriteProfileString("PrintMarkSet", "MarkFootText", m.strFootText.c_str());
  WriteProfileString("PrintMarkSet", "DisToImage", CLocaleFormat("%lf", m.dDistance).c_str());
  WriteProfileString("PrintMarkSet", "GapFont", CLocaleFormat("%lf", m.dLineGap).c_str());
  WriteProfileString("PrintMarkSet", "FontSize", CLocaleFormat("%lf", m.dFontSize).c_str());
}

// Ties the temporary file's life to the name: when the last holder of the shared name lets go, the
// deleter removes the file and then frees the string.
SharedName MarkFileName(const std::string& path)
{
  return SharedName(new std::string(path), [](std::string* name) {
    std::remove(name->c_str());
    delete name;
  });
}

namespace {

// Rounds to the nearest whole number, halves away from zero; it turns tenths of a centimetre into
// the renderer's integer settings.
int Rnd(double v)
{
  return static_cast<int>(std::lround(v));
}

} // namespace

void CJobLayout::SetMarkTexts(const std::string& head, const std::string& foot)
{
  // The field masks are taken from the shortened texts, so a field cut off by the limit does not
  // count when staleness is tested later. Setting the texts anywhere else would leave the masks
  // behind.
  m_szHeadText = head.substr(0, MARK_TEXT_LIMIT);
  m_szFootText = foot.substr(0, MARK_TEXT_LIMIT);
  m_nHeadTextFields = MarkTextFields(m_szHeadText);
  m_nFootTextFields = MarkTextFields(m_szFootText);
}

PRINTMARKSETTINGS CJobLayout::GetPrintMarkSettings() const
{
  return PrintMarkSettingsOf(CurrentSettings());
}

// Gathers what the text fields and the line wrapping need to know about an image. A grouped image
// reports the size of its whole group, so its mark's text wraps at the group's width.
MARKTEXTSOURCE CJobLayout::MarkSource(const CPlacedImage* p) const
{
  MARKTEXTSOURCE s;
  if (p->m_pszFileName)
    s.strPath = *p->m_pszFileName;
  s.dWidth = p->m_dWidth;
  s.dHeight = p->m_dHeight;
  if (p->m_nGroup > 0)
  {
    const JOBBOUNDS b = GetGroupExtent(p);
    s.dWidth = b.right - b.left;
    s.dHeight = b.bottom - b.top;
  }
  s.nUnit = JobUnit(AppState().m_nUnits);
  return s;
}

namespace {

// Renders the mark of `kind` of p into path and loads it into m; false when
// the text makes no image.
bool LoadTextMarkImage(const CJobLayout& layout, const CPlacedImage* p, const std::string& path, int kind,
                       CPlacedImage* m)
{
  const MARKTEXTSOURCE source = layout.MarkSource(p);
  // Kind 1 is the head text; any other kind takes the foot text.
  const std::string expanded =
      ExpandMarkText(source, kind == 1 ? layout.m_szHeadText : layout.m_szFootText, m);
  MARKTEXTSETTINGS settings;
  // Settings are in centimetres and the renderer gets tenths of them: a font size of 0.6 becomes
  // 6, and a source 12.5 wide wraps at 125.
  settings.nFontSize = Rnd(layout.m_dMarkFontSize * 10);
  settings.nLineGap = Rnd(layout.m_dMarkLineGap * 10);
  settings.nWrapWidth = Rnd(source.dWidth * 10);
  int widthMm = 0, heightMm = 0;
  if (!RenderTextImage(path, SplitMarkLines(expanded), settings, &widthMm, &heightMm))
    return false;
  auto image = std::make_shared<CTiledImage>();
  const JOBIMAGELOAD load = LoadJobImage(path, image.get());
  m->m_pImage = image;
  m->m_pRotatedImage.reset();
  // An image that carries no resolution falls back to the default one, which also keeps the
  // divisions below away from zero.
  m->m_dResolution = image->m_nDpi > 0 ? image->m_nDpi : MARK_IMAGE_DPI;
  m->m_nImageLeft = m->m_nSrcLeft = 0;
  m->m_nImageTop = m->m_nSrcTop = 0;
  // Right and bottom are inclusive pixel positions, hence the minus one: 600 pixels run from 0 to
  // 599.
  m->m_nImageRight = m->m_nSrcRight = load.nSourceWidth - 1;
  m->m_nImageBottom = m->m_nSrcBottom = load.nSourceHeight - 1;
  // Pixels to centimetres through the resolution: 600 pixels at 300 dpi give 600 * 2.54 / 300 =
  // 5.08 cm.
  m->m_dWidth = m->m_dBaseWidth = load.nSourceWidth * 2.54 / m->m_dResolution;
  m->m_dHeight = m->m_dBaseHeight = load.nSourceHeight * 2.54 / m->m_dResolution;
  return true;
}


} // namespace

void MirrorMarkInPlace(CPlacedImage* m)
{
  if (!m->m_pImage)
    return;
  // At 90 or 270 degrees the picture lies on its side, so the flag passed here tells the mirroring
  // which way it is turned.
  g_paintContext.MirrorImage(m->m_pImage.get(), m->m_nImageAngle == 90 || m->m_nImageAngle == 270);
  // The source range is reflected within the image, and the old left is kept because it is
  // overwritten first. With a right edge of 99, a range of 10 to 39 becomes 60 to 89; a range
  // covering the whole image stays as it is.
  const int left = m->m_nSrcLeft;
  m->m_nSrcLeft = m->m_nImageRight - m->m_nSrcRight;
  m->m_nSrcRight = m->m_nImageRight - left;
}

// Makes the marks of one image anew, dropping the ones it has. A null pointer or an image that is
// itself a mark is ignored, so marks never get marks of their own.
void CJobLayout::MakeTextMarks(CPlacedImage* p)
{
  if (!p || p->IsMark())
    return;
  // Cleared before any work, so MakePendingMarks does not pick this image up again.
  p->m_bTextMarksToMake = FALSE;
  if (p->m_pHeadTextMark || p->m_pFootTextMark)
    DeleteTextMarks(p);
  for (int kind : {1, 2})
  {
    if ((kind == 1 ? m_szHeadText : m_szFootText).empty())
      continue;
    std::string path;
    if (!MakeTempFileName(&path, TRUE))
    {
      m_pHost->ReportFailure(std::make_exception_ptr(std::runtime_error(MARK_TEMP_FILE_FAILED)));
      return;
    }
    // Taken before rendering, so that leaving the loop early also removes the temporary file.
    SharedName name = MarkFileName(path);
    auto m = std::make_unique<CPlacedImage>();
    if (!LoadTextMarkImage(*this, p, path, kind, m.get()))
      continue; // nothing to print: the name's file goes with it
    // Runs after the load, and the assignments below follow it so that a mark ends up without
    // margins, group or print marks of its own.
    InitPlacedImage(m.get());
    m->m_dMarginLeft = m->m_dMarginRight = m->m_dMarginTop = m->m_dMarginBottom = 0;
    m->m_bPrintMarks = FALSE;
    m->m_pszFileName = name;
    m->m_pFile = OpenSharedFile(path);
    m->m_pTileHead = nullptr;
    m->m_nColorMode = 0;
    m->m_nGroup = 0;
    m->m_bIsTextMark = TRUE;
    m->m_nTextMarkKind = kind;
    if (p->m_bMirror)
    {
      m->m_bMirror = TRUE;
      MirrorMarkInPlace(m.get());
    }
    (kind == 1 ? p->m_pHeadTextMark : p->m_pFootTextMark) = m.get();
    // The list takes over ownership here; the image's own pointer to the mark, set just above,
    // does not own it.
    PushImage(m.release());
  }
  PlaceTextMarks(p);
}

void CJobLayout::DeleteTextMarks(CPlacedImage* p)
{
  for (CPlacedImage** mark : {&p->m_pHeadTextMark, &p->m_pFootTextMark})
  {
    // A mark is freed only once it has been taken out of the list, and a selection pointing at it
    // is cleared first. The image's pointer is reset in either case.
    if (*mark && UnlinkImage(*mark))
    {
      if (m_pSelImage == *mark)
        m_pSelImage = nullptr;
      delete *mark;
    }
    *mark = nullptr;
  }
}

void CJobLayout::PlaceTextMarks(CPlacedImage* p)
{
  CPlacedImage* head = p->m_pHeadTextMark;
  CPlacedImage* foot = p->m_pFootTextMark;
  if (!head && !foot)
    return;
  const double d = m_dMarkDistance;
  // A repeat group is measured as one block, so its marks stand above and below the whole group.
  // It is a function because the box must be read again after the image has moved.
  auto reference = [&] {
    if (p->m_bRepeatCopy && p->m_nGroup > 0)
      return GetGroupExtent(p);
    return JOBBOUNDS{p->m_dX, p->m_dX + p->m_dWidth, p->m_dY, p->m_dY + p->m_dHeight};
  };
  JOBBOUNDS r = reference();
  if (head)
  {
    head->m_dX = r.left;
    // With the image's top at 1, a distance of 2 and a mark 0.6 high, the head mark would start at
    // -1.6. It is then set to 0 and the image moves down by 1.6 to 2.6, which is mark height plus
    // distance.
    head->m_dY = r.top - d - head->m_dHeight;
    if (head->m_dY < 0 && m_bKeepPlaces)
      head->m_dY = 0; // a job being opened: the image stays where it was saved
    else if (head->m_dY < 0)
    {
      // No room above: the image (or its repeat group) makes room.
      const double down = -head->m_dY;
      head->m_dY = 0;
      if (p->m_bRepeatCopy && p->m_nGroup > 0)
      {
        // MoveSelGroup works on the selection, so this group poses as the selected one and the
        // user's selection is restored right after.
        CPlacedImage* selImage = m_pSelImage;
        CPlacedImage* selGroup = m_pSelGroup;
        m_pSelImage = nullptr;
        m_pSelGroup = p;
        MoveSelGroup(0, down, FALSE);
        m_pSelImage = selImage;
        m_pSelGroup = selGroup;
      }
      else
        p->m_dY = head->m_dHeight + d;
      // The foot mark below and the canvas length both depend on the moved position.
      r = reference();
      if (r.bottom > GetCanvasLength())
        GrowCanvasTo(r.bottom);
    }
  }
  if (foot)
  {
    foot->m_dX = r.left;
    foot->m_dY = r.bottom + d;
    if (foot->m_dY + foot->m_dHeight > GetCanvasLength())
      GrowCanvasTo(foot->m_dY + foot->m_dHeight);
  }
  SettleWithMarks(p);
}

// Finds the final place for an image together with its marks, then refreshes their view
// rectangles. While places are being kept, only the rectangles are refreshed and nothing moves.
void CJobLayout::SettleWithMarks(CPlacedImage* p)
{
  if (m_bKeepPlaces)
  {
    for (CPlacedImage* v : {p, p->m_pHeadTextMark, p->m_pFootTextMark, p->m_pColorBarMark})
      if (v)
        UpdateViewRect(v);
    return;
  }
  CPlacedImage* selImage = m_pSelImage;
  CPlacedImage* selGroup = m_pSelGroup;
  // The marks join the block before it is placed, so that they travel with the image, and leave it
  // again before the selection is restored.
  const auto marks = AttachBlockMarks(p);
  m_pSelImage = nullptr;
  m_pSelGroup = p;
  PlaceSelGroupFree();
  DetachBlockMarks(marks);
  m_pSelImage = selImage;
  m_pSelGroup = selGroup;
  for (CPlacedImage* v : {p, p->m_pHeadTextMark, p->m_pFootTextMark, p->m_pColorBarMark})
    if (v)
      UpdateViewRect(v);
}

// A single selected image wins over a group, and a group counts only when it is a repeat group.
// Null means the command does not apply.
CPlacedImage* CJobLayout::PrintMarksTarget() const
{
  if (m_pSelImage)
    return m_pSelImage;
  if (m_pSelGroup && m_pSelGroup->m_bRepeatCopy)
    return m_pSelGroup;
  return nullptr;
}

BOOL CJobLayout::CanPrintMarks() const
{
  return PrintMarksTarget() != nullptr;
}

void CJobLayout::OnPrintMarks()
{
  CPlacedImage* r = PrintMarksTarget();
  if (!r)
    return;
  m_bModified = TRUE;
  // The state before must be recorded ahead of the flag change, and the state after only once the
  // marks have been made or deleted, so that one step covers both.
  m_pHost->RecordBefore(JOB_UNDO_PRINT_MARKS);
  r->m_bPrintMarks = !r->m_bPrintMarks;
  if (r->m_bPrintMarks)
    MakeTextMarks(r);
  else if (r->m_pHeadTextMark || r->m_pFootTextMark)
    DeleteTextMarks(r);
  m_pHost->RecordAfter();
  m_pHost->InvalidateLayout();
}

int CJobLayout::ApplyPrintMarkSettings(const PRINTMARKSETTINGS& s)
{
  // The starting code comes from the old and the new switch alone. The tests below only raise it
  // while marks were on and stay on: a new distance makes it MOVED, and a new text or font makes
  // it REDRAWN, which outranks MOVED because remaking also places.
  int c = m_bPrintMarksDefault ? (s.bPrint ? PRINT_MARKS_UNCHANGED : PRINT_MARKS_OFF)
                               : (s.bPrint ? PRINT_MARKS_ON : PRINT_MARKS_STILL_OFF);
  m_bPrintMarksDefault = s.bPrint;
  if (s.dDistance != m_dMarkDistance)
  {
    m_dMarkDistance = s.dDistance;
    if (c == PRINT_MARKS_UNCHANGED)
      c = PRINT_MARKS_MOVED;
  }
  bool redraw = false;
  // Compared after cutting to the limit, so a change beyond the stored length does not cause a
  // redraw.
  if (s.strHeadText.substr(0, MARK_TEXT_LIMIT) != m_szHeadText ||
      s.strFootText.substr(0, MARK_TEXT_LIMIT) != m_szFootText)
  {
    SetMarkTexts(s.strHeadText, s.strFootText);
    redraw = true;
  }
  if (s.dFontSize != m_dMarkFontSize || s.dLineGap != m_dMarkLineGap)
  {
    m_dMarkFontSize = s.dFontSize;
    m_dMarkLineGap = s.dLineGap;
    redraw = true;
  }
  if (redraw && (c == PRINT_MARKS_UNCHANGED || c == PRINT_MARKS_MOVED))
    c = PRINT_MARKS_REDRAWN;

  // Collected up front because making and deleting marks changes the very list being walked.
  std::vector<CPlacedImage*> images;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (!v->IsMark())
      images.push_back(v);
  switch (c)
  {
  case PRINT_MARKS_OFF:
    for (CPlacedImage* v : images)
      DeleteTextMarks(v);
    break;
  case PRINT_MARKS_MOVED:
    for (CPlacedImage* v : images)
      PlaceTextMarks(v);
    break;
  case PRINT_MARKS_REDRAWN:
  case PRINT_MARKS_ON:
    // All old marks go before the first new one is made, so none of them is still in the list
    // while new ones are placed.
    for (CPlacedImage* v : images)
      DeleteTextMarks(v);
    for (CPlacedImage* v : images)
      if (!v->m_pTileHead && v->m_bPrintMarks)
        MakeTextMarks(v);
    break;
  default:
    // Nothing on the page changes for these codes, so the undo history stays. The new values have
    // already been stored above.
    return c;
  }
  m_undo.Clear();
  m_pHost->InvalidateLayout();
  return c;
}

// Makes the marks and colour bars that images are flagged for, with every image held where it is.
void CJobLayout::MakePendingMarks()
{
  // The records stand where the job was saved, their marks' room included:
  // the marks are made beside them without moving anything.
  struct KeepPlaces
  {
    bool& flag;
    bool old;
    // Restores the earlier value on every way out, exceptions included.
    ~KeepPlaces() { flag = old; }
  } keep{m_bKeepPlaces, std::exchange(m_bKeepPlaces, true)};
  std::vector<CPlacedImage*> pending;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_bTextMarksToMake && !v->IsMark())
      pending.push_back(v);
  for (CPlacedImage* v : pending)
    MakeTextMarks(v);
  pending.clear();
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_bColorBarToMake && !v->IsMark())
      pending.push_back(v);
  for (CPlacedImage* v : pending)
    MakeColorBar(v);
  // Loading a mark's image lets the window paint the job without it: the
  // marks are drawn once they all stand.
  m_pHost->InvalidateLayout();
}

// Redraws one mark if the fields in its text are out of date, and returns TRUE only if a new
// picture was loaded.
BOOL CJobLayout::RefreshTextMarkIfStale(CPlacedImage* m)
{
  // Every redraw asks every mark: a mark fresh for the fields of its own
  // text needs no search for its image. Held against both texts' fields, a
  // foot mark without a time would count as stale at every redraw of a head
  // text with one, and every such mark would walk the whole list.
  const int fields = m->m_nTextMarkKind == 1   ? m_nHeadTextFields
                     : m->m_nTextMarkKind == 2 ? m_nFootTextFields
                                               : m_nHeadTextFields | m_nFootTextFields;
  if (!IsTextMarkStale(m, fields))
    return FALSE;
  for (CPlacedImage* p = m_pImages; p; p = p->m_pNext)
  {
    const int kind = p->m_pHeadTextMark == m ? 1 : p->m_pFootTextMark == m ? 2 : 0;
    if (!kind)
      continue;
    // For a mark of unknown kind the first test used both texts' fields; now that its owner shows
    // the kind, it is tested again against its own text.
    if (!IsTextMarkStale(m, kind == 1 ? m_nHeadTextFields : m_nFootTextFields) || !m->m_pszFileName)
      return FALSE;
    const std::string path = *m->m_pszFileName;
    // The file is let go before the renderer writes to the same path, and opened again once the
    // new picture is there.
    m->m_pFile.reset();
    if (!LoadTextMarkImage(*this, p, path, kind, m))
      return FALSE;
    m->m_pFile = OpenSharedFile(path);
    // The fresh picture is unmirrored, so a mirrored image's mark has to be turned again.
    if (p->m_bMirror)
      MirrorMarkInPlace(m);
    UpdateViewRect(m);
    return TRUE;
  }
  return FALSE;
}
