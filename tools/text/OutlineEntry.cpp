/*
 * Runs whole outline operations on an engine's layer: a rectangle or a seed-filled region is
 * traced to a vector file, and such a file is read back to repaint the layer. The caller sets
 * m_pImage and m_pColors beforehand, and the tracing calls answer -1 without them. Each trace sets
 * up the engine's mark raster anew and changes the head of the colour list, which is put back
 * before the call returns. Rectangle traces run between a save and a restore through a work file.
 * Seed traces let the fill take the region over as value 319, and a failed trace gives it its
 * former colour again.
 */
#include "tools/text/OutlineEntry.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineRefill.h"
#include "tools/text/OutlineSeedFill.h"
#include "tools/text/OutlineTrace.h"
#include "tools/text/WorkFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Gives the selection flag and the first two words of the colour list back
// however the call ends.
class CEntryGuard
{
public:
  // The flag is copied in the initialiser list, before the body clears it. While the guard lives
  // SelectionRect answers false. The colour list must have at least two words.
  explicit CEntryGuard(COutlineEngine& engine) : m_engine(engine), m_region(AppState().m_bRegionValid)
  {
    AppState().m_bRegionValid = FALSE;
    if (int* colours = engine.m_pColors)
      m_words[0] = colours[0], m_words[1] = colours[1];
  }
  // Reads m_pColors again, so the pointer must still name the same list when the guard ends.
  ~CEntryGuard()
  {
    if (int* colours = m_engine.m_pColors)
      colours[0] = m_words[0], colours[1] = m_words[1];
    AppState().m_bRegionValid = m_region;
  }
  // A copy would write the saved words and flag back a second time, at its own end.
  CEntryGuard(const CEntryGuard&) = delete;
  CEntryGuard& operator=(const CEntryGuard&) = delete;

private:
  COutlineEngine& m_engine;
  BOOL m_region;
  int m_words[2] = {};
};

void Invalidate(COutlineEngine& engine)
{
  if (engine.m_invalidateView)
    engine.m_invalidateView();
}

// The selection's rectangle clipped to the layer, both edges to its size;
// false without a selection.
bool SelectionRect(const CTiledImage& layer, int* left, int* top, int* right, int* bottom)
{
  // When the answer is false the four outputs are untouched, so the box the caller passed in stays
  // in force.
  CAppState& app = AppState();
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return false;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  if (!sel || !sel->m_pSelectionMask)
    return false;
  *left = std::max(0, int(sel->m_rcSelection.left)), *top = std::max(0, int(sel->m_rcSelection.top));
  *right = std::min(int(sel->m_rcSelection.right), layer.m_nWidth);
  *bottom = std::min(int(sel->m_rcSelection.bottom), layer.m_nHeight);
  return true;
}

// After a trace that failed: the pixels of the region a seed fill took over
// get their former colour back. They are the only marked pixels of value 319
// in the box, since the marks were new before the fill.
void GiveRegionBack(COutlineEngine& engine, int former, int left, int top, int right, int bottom)
{
  const int layerWidth = engine.m_pImage->m_nWidth, w = right - left;
  if (w <= 0)
    return;
  std::vector<BYTE> pixels(static_cast<std::size_t>(w)), marks(pixels.size());
  for (int y = top; y < bottom; ++y)
  {
    const std::int64_t offset = OutlinePixelOffset(left, y, layerWidth);
    engine.ImageRead(0, offset, pixels.data(), w);
    engine.m_marks.ReadRowAt(layerWidth, offset, marks.data(), w);
    // Index 63 alone proves nothing, as the layer may use that colour itself; the mark bit tells
    // the region apart. Rows without such a pixel are not written back.
    bool taken = false;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i] == (OUTLINE_MARKED_VALUE & 0xFF) && (marks[i] & OUTLINE_MARK_BIT))
      {
        pixels[i] = static_cast<BYTE>(former);
        // The mark goes with the colour, otherwise the pixel would still read as marked, with its
        // former index.
        marks[i] = 0;
        taken = true;
      }
    if (taken)
    {
      engine.ImageWrite(0, offset, pixels.data(), w);
      engine.m_marks.WriteRowAt(layerWidth, offset, marks.data(), w);
    }
  }
}

} // namespace

int OutlineTraceToFile(COutlineEngine& engine, const char* path, double difference, int omissible,
                       int specialCircle, int specialStep, int angle, double directionDifference, int left, int top,
                       int right, int bottom)
{
  const CTiledImage* layer = engine.m_pImage;
  if (!path || !layer || !engine.m_pColors)
    return -1;
  // An active selection replaces the box passed in.
  SelectionRect(*layer, &left, &top, &right, &bottom);
  // The work file is closed and removed however the call ends.
  COutlineWorkFile work;
  if (!work.Create())
    return -1;
  // Differences below 0.5 count as none: 0.4 becomes 0, 0.5 stays.
  if (difference < 0.5)
    difference = 0;
  // 0 means no list was given. 128 is bit 7 with a count of 0, "every colour but the listed" with
  // nothing listed, so all colours are traced. The original word is kept for the end.
  const int listWord = engine.m_pColors[0];
  if (listWord == 0)
    engine.m_pColors[0] = 128;
  int result = -1;
  if (engine.m_marks.SetRect(left, top, right, bottom))
  {
    // A negative answer means the save failed, and the trace is skipped. Otherwise the value is
    // passed on as the trailer, and the restore runs whether or not the trace succeeded.
    const int trailer = SaveRectToUndoFile(engine, left, top, right, bottom, 5, work);
    if (trailer >= 0)
    {
      result = TraceToVectorFile(engine, path, difference, omissible, specialCircle, specialStep, angle,
                                 directionDifference, OUTLINE_OUTSIDE_CODE, OUTLINE_OUTSIDE_CODE, left, top, right,
                                 bottom, trailer);
      RestoreRectFromUndoFile(engine, left, top, right, bottom, 5, work);
    }
  }
  engine.m_pColors[0] = listWord;
  return result;
}

int OutlineProcessRegion(COutlineEngine& engine, const char* path, double difference, int omissible,
                         int specialCircle, int specialStep, int angle, double directionDifference, int left,
                         int top, int right, int bottom, FILE* undoFile)
{
  const CTiledImage* layer = engine.m_pImage;
  // Nothing is made before the checks, so an early end leaves nothing behind.
  if (!path || !layer || !engine.m_pColors)
    return -1;
  SelectionRect(*layer, &left, &top, &right, &bottom);
  COutlineWorkFile work;
  // Both can fail, so they come before the colour list is touched; this return has nothing to put
  // back.
  if (!work.Create() || !engine.m_marks.SetRect(left, top, right, bottom))
    return -1;
  if (difference < 0.5)
    difference = 0;
  const int listWord = engine.m_pColors[0];
  if (listWord == 0)
    engine.m_pColors[0] = 128;
  const int w = layer->m_nWidth, h = layer->m_nHeight;
  // The saved box is one pixel larger on each side, but kept inside the layer.
  if (undoFile)
    SaveRefillUndo(engine, 1, 255, std::max(left - 1, 0), std::max(top - 1, 0), std::min(right + 1, w),
                   std::min(bottom + 1, h));
  // Judged by the caller's own word, not by the 128 put in its place. 130 has a count of 2 and is
  // listed; 128 and 0 are not.
  const bool listed = (listWord & 0x7F) != 0;
  int result = -1;
  const int trailer = SaveRectToUndoFile(engine, left, top, right, bottom, 5, work);
  if (trailer >= 0)
  {
    result = TraceToVectorFile(engine, path, difference, omissible, specialCircle, specialStep, angle,
                               directionDifference, OUTLINE_OUTSIDE_CODE, listed ? OUTLINE_MARKED_VALUE : 0xC1FE,
                               left, top, right, bottom, trailer);
    RestoreRectFromUndoFile(engine, left, top, right, bottom, 5, work);
  }
  // The refill starts only after the restore above, so it paints over the saved pixels put back,
  // not over what the trace left.
  if (result == 0)
  {
    FILE* file = std::fopen(path, "rb");
    if (!file)
    {
      engine.Message(OUTLINE_MSG_CANNOT_OPEN);
      result = -1;
    }
    else
    {
      // The refill takes three corners: top left, top right and bottom left. Four of the values go
      // by pointer, so copies keep the original box for the gap stage.
      int x0 = left, y0 = top, x1 = right, y2 = bottom;
      result = RefillFromVectorFile(engine, file, &x0, &y0, &x1, top, left, &y2);
      std::fclose(file);
    }
  }
  // Put back before the gap stage, which therefore runs with the caller's own list.
  engine.m_pColors[0] = listWord;
  if (listed && FinishRefillGaps(engine, left, top, right, bottom) != 0)
    return -1;
  Invalidate(engine);
  return result;
}

int OutlineProcessSelection(COutlineEngine& engine, const char* path, double difference, int omissible,
                            int specialCircle, int specialStep, int angle, double directionDifference, int seedX,
                            int seedY, FILE* undoFile)
{
  // Comes first so that every return below restores the selection flag and the two list words
  // overwritten for the trace.
  CEntryGuard guard(engine);
  const CTiledImage* layer = engine.m_pImage;
  if (!path || !layer || !engine.m_pColors || seedX < 0 || seedY < 0 || seedX >= layer->m_nWidth ||
      seedY >= layer->m_nHeight)
    return -1;
  if (difference < 0.5)
    difference = 0;
  const int w = layer->m_nWidth, h = layer->m_nHeight;
  // Covers the whole layer plus one extra column and row, because the extent of the region is not
  // known until the fill has run.
  if (!engine.m_marks.SetRect(0, 0, w + 1, h + 1))
    return -1;
  int left = 0, top = 0, right = 0, bottom = 0, former = 0;
  SeedFillImage(engine, seedX, seedY, &left, &top, &right, &bottom, &former);
  // Cuts the raster down to the region's box and keeps the marks the fill has set.
  engine.m_marks.Crop(left, top, right, bottom);
  if (undoFile)
    SaveRefillUndo(engine, 1, former, std::max(left - 5, 0), std::max(top - 5, 0), std::min(right + 5, w),
                   std::min(bottom + 5, h));
  Invalidate(engine);
  // A list of one entry, 319, limits the trace to the region just taken over. The guard puts the
  // caller's words back.
  engine.m_pColors[0] = 1, engine.m_pColors[1] = OUTLINE_MARKED_VALUE;
  int fl = left, ft = top, fr = right, fb = bottom;
  int result = TraceToVectorFile(engine, path, difference, omissible, specialCircle, specialStep, angle,
                                 directionDifference, former, OUTLINE_MARKED_VALUE, left, top, right, bottom,
                                 OUTLINE_NO_FREE_INDEX);
  if (result != 0)
  {
    // The trace stopped; the region is given back below.
  }
  else if (FILE* file = std::fopen(path, "rb"); !file)
  {
    engine.Message(OUTLINE_MSG_CANNOT_OPEN);
    result = -1;
  }
  else
  {
    int x0 = left, y0 = top, x1 = right, y2 = bottom;
    result = RefillFromVectorFile(engine, file, &x0, &y0, &x1, top, left, &y2, former);
    // The refill may reach beyond the region, so the finishing box is the union of both: a region
    // from 10 to 20 and a refill from 8 to 19 give 8 to 20. An empty refill box is ignored.
    if (result == 0 && x1 > x0 && y2 > y0)
      fl = std::min(fl, x0), ft = std::min(ft, y0), fr = std::max(fr, x1), fb = std::max(fb, y2);
    std::fclose(file);
  }
  // Nothing smoothed (the trace or the refill stopped), or a colour the
  // spans may not overwrite: the region keeps its own colour where it still
  // holds the marker rather than taking a neighbour's in the finishing stage.
  if (result != 0 || (former >= 0 && !COutlineProtection(engine.m_pImage).Allows(former)))
    GiveRegionBack(engine, former, left, top, right, bottom);
  // Here the vector file is only a step on the way, so it is deleted on success and failure alike,
  // after it has been closed.
  std::remove(path);
  fl = std::max(fl, 0), ft = std::max(ft, 0), fr = std::min(fr, w), fb = std::min(fb, h);
  if (FinishRefillGaps(engine, fl, ft, fr, fb) != 0)
    result = -1;
  Invalidate(engine);
  return result;
}

int OutlineRedrawFromFile(COutlineEngine& engine, FILE* file, int x0, int y0, int x1, int y1, int x2, int y2,
                          FILE* undoFile)
{
  CEntryGuard guard(engine);
  if (!file)
    return -1;
  if (undoFile)
  {
    // The three points span a parallelogram and the fourth corner follows from them: (0,0), (10,4)
    // and (-3,20) give (7,24). The undo box encloses all four, with 6 pixels to spare.
    const int xs[] = {x0, x1, x2, x1 + x2 - x0}, ys[] = {y0, y1, y2, y1 + y2 - y0};
    const auto [xl, xr] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [yt, yb] = std::minmax_element(std::begin(ys), std::end(ys));
    SaveRefillUndo(engine, 1, 255, *xl - 6, *yt - 6, *xr + 6, *yb + 6);
  }
  // The file stays open and remains the caller's to close.
  if (RefillFromVectorFile(engine, file, &x0, &y0, &x1, y1, x2, &y2) != 0)
    return -1;
  Invalidate(engine);
  return 0;
}

int OutlineTraceRegion(COutlineEngine& engine, const char* path, double difference, int omissible,
                       int specialCircle, int specialStep, int angle, double directionDifference, int seedX,
                       int seedY)
{
  CEntryGuard guard(engine);
  const CTiledImage* layer = engine.m_pImage;
  // A seed outside the layer has no region: nothing is traced or recorded.
  if (!path || !layer || !engine.m_pColors || seedX < 0 || seedY < 0 || seedX >= layer->m_nWidth ||
      seedY >= layer->m_nHeight)
    return -1;
  if (difference < 0.5)
    difference = 0;
  // As in OutlineProcessSelection, the marks cover the full layer first and are cropped once the
  // fill has found the box.
  if (!engine.m_marks.SetRect(0, 0, layer->m_nWidth + 1, layer->m_nHeight + 1))
    return -1;
  int left = 0, top = 0, right = 0, bottom = 0, former = 0;
  SeedFillImage(engine, seedX, seedY, &left, &top, &right, &bottom, &former);
  engine.m_marks.Crop(left, top, right, bottom);
  Invalidate(engine);
  engine.m_pColors[0] = 1, engine.m_pColors[1] = OUTLINE_MARKED_VALUE;
  // Both colour arguments are the former colour, since this call does not refill and the region
  // has to end up as it was.
  const int result = TraceToVectorFile(engine, path, difference, omissible, specialCircle, specialStep, angle,
                                       directionDifference, former, former, left, top, right, bottom,
                                       OUTLINE_NO_FREE_INDEX);
  // The trace paints the region back row by row; one that stopped leaves
  // the rest of it taken over.
  if (result != 0)
    GiveRegionBack(engine, former, left, top, right, bottom);
  // The view was repainted with the region taken over; this second repaint shows it in its own
  // colour again.
  Invalidate(engine);
  return result;
}
