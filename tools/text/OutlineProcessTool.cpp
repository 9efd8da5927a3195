/*
 * Drives the outline engine from the settings of a dialog and from mouse and keys in the view. Go
 * turns function and range into one mode number; depending on it the work is done at once, a
 * marquee or lasso is pushed, or a paste frame is shown, and the later hooks read the same number
 * to finish the job. The engine reads the layer and the colour words through globals, so these are
 * bound again before a run. Calls that paint pass through a wrapper that sets the layer's modified
 * flag only on success.
 */
#include "tools/text/OutlineProcessTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/SafeSave.h"
#include "platform/core/SystemInfo.h"
#include "tools/selection/BoxSelectTools.h"
#include "tools/selection/LassoTool.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineEntry.h"
#include "tools/text/VecFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

constexpr UINT kVkControl = 17;
constexpr UINT kVkEscape = 27;
constexpr UINT kVkSpace = 32;
constexpr UINT kVkH = 72;
constexpr UINT kVkV = 86;
constexpr UINT kKeyExtended = 0x0100; // the right-hand Control key
constexpr UINT kMkControl = 0x0008;
constexpr int kR2Not = 6;
constexpr int kR2XorPen = 7;
constexpr int kCursorSizeWE = 32644;
constexpr int kCursorSizeNS = 32645;
constexpr UINT kClearAllTools = 745;

} // namespace

// --- COutlineColorList ---------------------------------------------------------------------------

void COutlineColorList::Backup()
{
  // Word 0 is saved with the entries: it holds the count in its low seven bits and the protect
  // flag in 0x80, so it fits a byte like the rest.
  for (int i = 0; i <= OUTLINE_MAX_COLORS; ++i)
    m_abBackup[i] = static_cast<BYTE>(m_anList[i]);
  m_nSavedMode = m_nMode;
}

int COutlineColorList::Add(int index)
{
  const int n = Count();
  // Fullness is tested before the search, so a full list gives -1 even for an index it already
  // holds; 0 means already listed and 1 added.
  if (n + 1 > OUTLINE_MAX_COLORS)
    return -1;
  const int value = index & 0xFF;
  for (int i = 1; i <= n; ++i)
    if (m_anList[i] == value)
      return 0;
  m_anList[n + 1] = index;
  // Replaces the count and keeps the bits above it: 0x83 becomes 0x84.
  m_anList[0] = (m_anList[0] & ~0x7F) | (n + 1);
  return 1;
}

void COutlineColorList::Remove(int index)
{
  const int value = index & 0xFF;
  int n = Count();
  for (int i = 1; i <= n;)
    if (m_anList[i] == value)
    {
      // The rest moves down one slot, so i is not advanced: the next entry now stands at i.
      // Removing 7 from 5, 7, 9 puts 9 in slot 2, clears slot 3 and leaves n = 2.
      std::copy(m_anList + i + 1, m_anList + n + 1, m_anList + i);
      m_anList[n--] = 0;
    }
    else
      ++i;
  m_anList[0] = (m_anList[0] & ~0x7F) | n;
}

BOOL COutlineColorList::RemoveAt(int i)
{
  // i counts from 0 while the entries start at slot 1, so entry i stands at m_anList[i + 1]. For i
  // = 0 of three, slots 2 and 3 move to 1 and 2 and slot 3 is cleared.
  if (i < 0 || i >= Count())
    return FALSE;
  const int n = Count();
  std::copy(m_anList + i + 2, m_anList + n + 1, m_anList + i + 1);
  m_anList[n] = 0;
  m_anList[0] = (m_anList[0] & ~0x7F) | (n - 1);
  return TRUE;
}

void COutlineColorList::Confirm(int mode)
{
  // An empty list cannot handle or protect anything, so it falls back to all colours whatever the
  // dialog chose; the protect bit follows the mode that results, not the argument.
  m_nMode = Count() == 0 ? OUTLINE_COLOR_ALL : mode;
  m_anList[0] = (m_anList[0] & 0x7F) | (m_nMode == OUTLINE_COLOR_PROTECT ? 0x80 : 0);
}

void COutlineColorList::Restore()
{
  m_nMode = m_nSavedMode;
  // Word 0 comes back with the entries, so Count() below already gives the restored number.
  for (int i = 0; i <= OUTLINE_MAX_COLORS; ++i)
    m_anList[i] = m_abBackup[i];
  if (Count() == 0)
    m_nMode = OUTLINE_COLOR_ALL;
}

std::string COutlineColorList::Summary(const std::string& all, const std::string& handle,
                                       const std::string& protect) const
{
  if (m_nMode == OUTLINE_COLOR_ALL || Count() == 0)
    return all;
  return CLocaleFormat("%d", Count()) + (m_nMode == OUTLINE_COLOR_HANDLE ? handle : protect);
}

void COutlineColorList::EngineWords(int* words) const
{
  // words must have room for OUTLINE_MAX_COLORS + 1 entries. In the mode for all colours only the
  // copy's word 0 is cleared; the list itself keeps its entries and count.
  std::copy(m_anList, m_anList + OUTLINE_MAX_COLORS + 1, words);
  if (m_nMode == OUTLINE_COLOR_ALL)
    words[0] = 0;
}

// --- COutlineProcessTool ---------------------------------------------------------------------

COutlineProcessTool::COutlineProcessTool()
{
  // The vector file and its undo marker start in the user's own cache
  // folder: the current folder may be one the user cannot write (the
  // program started from a system folder) or share with others.
  m_data.m_strFolder = GetUserCacheFolder();
  // With an error code the query does not throw: a folder that is missing or cannot be examined
  // counts as no directory, and the temporary folder is taken.
  std::error_code ec;
  if (!std::filesystem::is_directory(m_data.m_strFolder, ec))
    m_data.m_strFolder = GetTempFolder();
  // The dialogs (none in engine tests, which drive the tool through its
  // methods) are made first, as the window the tool's state shows in.
  m_pDialog = MakeToolPage("COutlineProcessDlg", *this);
  CAppState& app = AppState();
  // The flag is kept so that Close and the destructor can put it back; while the tool runs,
  // PushSubTool and the key handlers change it freely.
  m_bSavedRegion = app.m_bRegionValid;
  app.m_bRegionValid = FALSE;
  m_pImage = g_paintContext.GetActiveImage(m_pView);
  g_outlineEngine.m_messageSink = [](int id) { PaintHost().ShowMessage(id); };
  g_outlineEngine.m_invalidateView = [this] { PaintHost().InvalidateView(m_pView, nullptr, FALSE); };
  BindEngine();
  ShowMain(TRUE);
}

COutlineProcessTool::~COutlineProcessTool()
{
  // The engine is global and outlives the tool. Its colour pointer leads into this object and one
  // callback holds this, so both must be cleared before the members go.
  g_pOutlineImage = nullptr;
  g_pOutlineColors = nullptr;
  g_outlineEngine.m_messageSink = nullptr;
  g_outlineEngine.m_invalidateView = nullptr;
  AppState().m_bRegionValid = m_bSavedRegion;
  // Dropped before the dialog, so that a Changed() during the dialog's destruction calls nothing.
  m_onChanged = nullptr;
  m_pDialog.reset();
}

void COutlineProcessTool::BindEngine()
{
  g_pOutlineImage = m_pImage;
  // The engine gets a copy of the colour words, so a change to m_colors reaches it only with the
  // next BindEngine.
  m_colors.EngineWords(m_anEngineColors);
  g_pOutlineColors = m_anEngineColors;
}

void COutlineProcessTool::Changed()
{
  if (m_onChanged)
    m_onChanged();
}

void COutlineProcessTool::ShowText(const std::string& text)
{
  m_shownTexts.push_back(text);
  if (m_showText)
    m_showText(text);
}

void COutlineProcessTool::ShowMain(BOOL show)
{
  m_bMainShown = show;
  Changed();
  if (show)
  {
    CPaintHost& host = PaintHost();
    host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
  }
}

void COutlineProcessTool::RefreshSummary()
{
  ShowMain(TRUE);
}

POINT COutlineProcessTool::ToImage(int x, int y) const
{
  const POINT client = {x, y};
  // Starts as the client point, so the result is defined even if the host writes nothing to it.
  POINT image = client;
  PaintHost().ViewClientToImage(m_pView, m_pImage, &client, &image);
  return image;
}

POINT COutlineProcessTool::ToClient(POINT image) const
{
  POINT client = image;
  PaintHost().ViewImageToClient(m_pView, m_pImage, &image, &client);
  return client;
}

BOOL COutlineProcessTool::HasSelection() const
{
  const CAppState& app = AppState();
  // The flag alone proves nothing, as PushSubTool sets it before a region has been drawn; the mask
  // is what shows that there is a selection.
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return FALSE;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  return sel && sel->m_pSelectionMask ? TRUE : FALSE;
}

FILE* COutlineProcessTool::OpenUndoFile()
{
  // An empty marker: an open file tells the engine to record an undo step.
  // It replaces whatever stands at its name, a link included, and empties
  // nothing a planted link points to.
  FILE* undo = ReplaceWithNewFile(m_data.UndoPath());
  // The callers give up on null, so no engine call runs without the marker. They also close the
  // file.
  if (!undo)
    ShowText(OUTLINE_UNDO_FILE_TEXT);
  return undo;
}

int COutlineProcessTool::Done(const std::function<int()>& call)
{
  // A call that fails does so before it paints; the undo step it may have
  // begun marked the layer, which is not changed.
  const BOOL modified = m_pImage ? m_pImage->m_bModified : FALSE;
  const int result = call();
  if (m_pImage)
    m_pImage->m_bModified = result == 0 ? TRUE : modified;
  return result;
}

void COutlineProcessTool::PushSubTool(int mode)
{
  // Modes 1 and 5 are range 1 of smoothing and tracing and take the marquee; 2 and 6, range 2,
  // take the lasso.
  if (mode == 1 || mode == 5)
    g_paintContext.PushTool(new CMarqueeTool);
  else
    g_paintContext.PushTool(new CLassoTool);
  AppState().m_bRegionValid = TRUE;
}

// --- Dialog 353 ------------------------------------------------------------------------------

void COutlineProcessTool::Go()
{
  const OUTLINEPROCESSDATA& d = m_data;
  const bool valid = d.m_nFunction >= 0 && d.m_nFunction <= 2 && d.m_nRange >= 0 && d.m_nRange <= 3;
  // Four numbers per function: 0 to 3 smooth, 4 to 7 trace, 8 to 11 paste. Function 1 with range 3
  // gives 7, the trace of the whole layer; settings out of range give the idle mode.
  const int mode = valid ? 4 * d.m_nFunction + d.m_nRange : OUTLINE_MODE_IDLE;
  m_data.m_nMode = mode;
  // Mode 8 has no action, so it stops here, before the dialog is hidden.
  if (mode == 8)
    return;
  ShowMain(FALSE);
  // Assigned on every run, so the flag of an earlier paste does not stay on for a smooth or a
  // trace.
  g_bOutlineNoClip = mode >= 9 && mode <= 11 ? TRUE : FALSE;
  RunGo(mode);
}

void COutlineProcessTool::RunGo(int mode)
{
  CPaintHost& host = PaintHost();
  m_frame.m_dScale = m_data.m_dScaleFactor;
  FILE* undo = OpenUndoFile();
  if (!undo)
    return;
  BindEngine();
  const OUTLINEPROCESSDATA& d = m_data;
  const std::string vecPath = d.VectorPath();
  const int w = m_pImage ? m_pImage->m_nWidth : 0, h = m_pImage ? m_pImage->m_nHeight : 0;
  switch (mode)
  {
  // Nothing is processed yet. The key that ends the marquee or lasso comes back through
  // OnSubToolDone, and Space there opens a marker of its own, so the one opened above is simply
  // closed.
  case 1:
  case 2:
  case 5:
  case 6: PushSubTool(mode); break;
  case 3:
    host.UpdateView(m_pView);
    Done([&] { return SmoothRect(0, 0, w, h, undo); });
    ShowMain(TRUE);
    break;
  case 7:
    // A trace gives the layer back as it was, so it does not go through Done and leaves the
    // modified flag alone.
    TraceFixed(0, 0, w, h);
    ShowMain(TRUE);
    break;
  case 9:
  case 10:
  case 11:
  {
    FILE* vec = std::fopen(vecPath.c_str(), "rb");
    if (!vec)
    {
      host.ShowMessage(IDS_OUTLINE_FILE_NOT_FOUND);
      ShowMain(TRUE);
      break;
    }
    if (mode == 9)
    {
      // Mode 9 only sets up and draws the frame. The dialog stays hidden and m_nMode stays 9, so
      // the mouse and key hooks take over until a double-click or Space pastes; the file is opened
      // afresh then.
      int l = 0, t = 0, r = 0, b = 0;
      // A file cut short or damaged has no bounds to put a frame on.
      if (ReadVectorFileBounds(vec, &l, &t, &r, &b) != 0 || !m_frame.Setup(l, t, r, b, d.m_dScaleFactor, w, h))
      {
        host.ShowMessage(OUTLINE_MSG_DATA_ERROR);
        ShowMain(TRUE);
      }
      else
        DrawFrame();
    }
    else
    {
      // The default puts the file's rectangle on the whole layer, stretching it to fit; mode 11
      // without scaling uses it as it stands.
      int p[6] = {0, 0, w, 0, 0, h}; // P0, P1, P2
      bool paste = true;
      if (mode == 10)
      {
        int coords[6];
        // The callback edits a copy, so a refused dialog leaves the coordinates of the last
        // accepted one in m_anCoords.
        std::copy(std::begin(m_anCoords), std::end(m_anCoords), coords);
        paste = m_runCoordinates && m_runCoordinates(coords);
        if (paste)
        {
          std::copy(std::begin(coords), std::end(coords), m_anCoords);
          const int* c = m_anCoords; // Left, Top, Right, Bottom, Right_u, Up_r
          // The engine wants top-left, top-right, bottom-left, but the dialog lists the
          // bottom-left pair before the top-right one. Input 10, 20, 10, 80, 90, 20 gives P0 (10,
          // 20), P1 (90, 20) and P2 (10, 80).
          const int q[6] = {c[0], c[1], c[4], c[5], c[2], c[3]};
          std::copy(std::begin(q), std::end(q), p);
        }
      }
      else if (d.m_bScale)
      {
        // The scaled corners keep the file's own left and top. Unlike the frame of mode 9 they are
        // not shifted by whole layer sizes.
        int l = 0, t = 0, r = 0, b = 0;
        POINT q[3];
        if (ReadVectorFileBounds(vec, &l, &t, &r, &b) != 0 ||
            !FramePointsFromBounds(l, t, r, b, d.m_dScaleFactor, q))
        {
          host.ShowMessage(OUTLINE_MSG_DATA_ERROR);
          paste = false;
        }
        else
          for (int i = 0; i < 3; ++i)
            p[2 * i] = q[i].x, p[2 * i + 1] = q[i].y;
      }
      if (paste)
      {
        const int result =
            Done([&] { return OutlineRedrawFromFile(g_outlineEngine, vec, p[0], p[1], p[2], p[3], p[4], p[5], undo); });
        // The palette is read from the same open file, so this must come before the fclose, and a
        // failed paste leaves the layer's palette alone.
        if (result == 0 && d.m_bWithPalette)
          TakePalette(vec);
      }
      ShowMain(TRUE);
    }
    std::fclose(vec);
    break;
  }
  default: break;
  }
  std::fclose(undo);
}

int COutlineProcessTool::SmoothRect(int left, int top, int right, int bottom, FILE* undo)
{
  const OUTLINEPROCESSDATA& d = m_data;
  return OutlineProcessRegion(g_outlineEngine, d.VectorPath().c_str(), d.m_dDifference, d.m_nOmissibleCircle,
                              d.m_nSpecialCircle, d.m_nSpecialStep, d.m_nDirectionAngle, d.m_dDirectionDifference,
                              left, top, right, bottom, undo);
}

void COutlineProcessTool::TraceFixed(int left, int top, int right, int bottom)
{
  // The fixed parameters serve the rectangle, lasso and whole-layer traces; only the trace from a
  // seed point uses the values set in the dialog.
  OutlineTraceToFile(g_outlineEngine, m_data.VectorPath().c_str(), OUTLINE_FIXED_DIFFERENCE, OUTLINE_FIXED_OMISSIBLE,
                     OUTLINE_FIXED_SPECIAL_CIRCLE, OUTLINE_FIXED_SPECIAL_STEP, OUTLINE_FIXED_ANGLE,
                     OUTLINE_FIXED_DIRECTION_DIFFERENCE, left, top, right, bottom);
}

void COutlineProcessTool::TakePalette(FILE* vec)
{
  BYTE rgb[OUTLINE_PALETTE_BYTES];
  // The palette panel is redrawn only if both steps return 0; a failed read writes nothing to the
  // layer.
  if (ReadVectorFilePalette(vec, rgb) == 0 && g_outlineEngine.ImageWrite(0, OUTLINE_PALETTE_OFFSET, rgb, sizeof rgb) == 0)
    PaintHost().InvalidatePalettePanel(TRUE);
}

void COutlineProcessTool::Paste(FILE* undo)
{
  const POINT* p = m_frame.m_pt;
  FILE* vec = std::fopen(m_data.VectorPath().c_str(), "rb");
  if (!vec)
  {
    PaintHost().ShowMessage(IDS_OUTLINE_FILE_NOT_FOUND);
    return;
  }
  BindEngine();
  const int result = Done([&] {
    return OutlineRedrawFromFile(g_outlineEngine, vec, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, undo);
  });
  if (result == 0 && m_data.m_bWithPalette)
    TakePalette(vec);
  std::fclose(vec);
  // The view repaints the layer and, over it, the frame, which stays for
  // another paste of the same file.
  PaintHost().InvalidateView(m_pView, nullptr, FALSE);
}

void COutlineProcessTool::OnPasteClicked()
{
  m_data.m_nFunction = OUTLINE_FUNCTION_PASTE;
  if (m_data.m_nRange == OUTLINE_RANGE_POINT || m_data.m_nRange == OUTLINE_RANGE_FREE)
    m_data.m_nRange = OUTLINE_RANGE_RECTANGLE;
  Changed();
}

void COutlineProcessTool::OnColorsClicked()
{
  ShowMain(FALSE);
  // Taken before any picking, so that Cancel can undo all edits made while the list is open. The
  // mode set below turns double-clicks in the view into edits of that list.
  m_colors.Backup();
  m_bGetColorShown = TRUE;
  m_data.m_nMode = OUTLINE_MODE_PICK_COLOR;
  Changed();
}

void COutlineProcessTool::Close()
{
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
  m_bMainShown = FALSE;
  m_bGetColorShown = FALSE;
  Changed();
  // The destructor writes the same saved value again, so the flag ends up the same whether or not
  // Close was called first.
  AppState().m_bRegionValid = m_bSavedRegion;
  host.PostToolCommand(kClearAllTools);
}

// --- Dialog 351 ------------------------------------------------------------------------------

void COutlineProcessTool::OnGetColorOK(int mode)
{
  // Confirm has to come before BindEngine, which copies the list: in the other order the engine
  // would keep the words from before the choice.
  m_colors.Confirm(mode);
  m_bGetColorShown = FALSE;
  BindEngine();
  RefreshSummary();
}

void COutlineProcessTool::OnGetColorCancel()
{
  m_colors.Restore();
  m_bGetColorShown = FALSE;
  BindEngine();
  RefreshSummary();
}

void COutlineProcessTool::OnStripClicked(int i)
{
  if (m_colors.RemoveAt(i))
    Changed();
}

// --- Hooks -----------------------------------------------------------------------------------

void COutlineProcessTool::OnActiveLayerChanged(CTiledImage* image)
{
  m_pImage = image;
  // Only the layer pointer changes, so the colour words need no new copy. image may be null, and
  // then the frame is left where it is.
  g_pOutlineImage = image;
  if (m_data.m_nMode == 9 && image)
    m_frame.ShiftIntoLayer(image->m_nWidth, image->m_nHeight);
}

void COutlineProcessTool::OnViewDraw(int mode, COstrelView*, CDC*)
{
  // A repaint has wiped the inverted lines, so the flag must drop before the frame is drawn again;
  // otherwise DrawFrame would take its erase path and put the old lines back.
  if (mode == 0)
    m_bPreviewShown = FALSE; // the view shows the layers again
  else if (mode == 1 && m_data.m_nMode == 9)
    DrawFrame();
  else if (mode == 2 && m_data.m_nMode == 9)
    // A scroll moves the drawn frame with the picture: all of it is drawn
    // anew instead.
    PaintHost().InvalidateView(m_pView, nullptr, FALSE);
}

void COutlineProcessTool::DrawFrame()
{
  CPaintHost& host = PaintHost();
  const COLORREF rubber = host.GetRubberBandColor();
  // Everything below is drawn by inversion, so a second call with the same frame erases the first.
  // Code that changes the frame calls this before and after the change, or has the whole view
  // repainted.
  const FRAMECLIENT c = m_frame.Client([this](POINT p) { return ToClient(p); });
  if (CDC* dc = host.GetViewDC(m_pView, kR2Not, rubber))
  {
    const POINT outline[] = {c.p0, c.p1, c.q, c.p2, c.p0};
    g_paintContext.MoveTo(outline[0].x, outline[0].y, dc);
    for (int i = 1; i < 5; ++i)
      g_paintContext.LineTo(outline[i].x, outline[i].y, dc);
    const int k = FRAME_HANDLE_HALF;
    const POINT square[] = {{c.q.x - k, c.q.y - k}, {c.q.x + k, c.q.y - k}, {c.q.x + k, c.q.y + k},
                            {c.q.x - k, c.q.y + k}, {c.q.x - k, c.q.y - k}};
    g_paintContext.MoveTo(square[0].x, square[0].y, dc);
    for (int i = 1; i < 5; ++i)
      g_paintContext.LineTo(square[i].x, square[i].y, dc);
    const POINT handles[] = {c.p0, c.p1, c.p2, c.m02, c.m01};
    // With scaling on, only the handle at P0 is drawn, as it is the only one HitHandle then
    // accepts. The open square at Q stays in both cases, since the turn works in both.
    const int count = m_data.m_bScale ? 1 : 5;
    for (int i = 0; i < count; ++i)
      for (int y = -k; y <= k; ++y)
      {
        g_paintContext.MoveTo(handles[i].x - k, handles[i].y + y, dc);
        g_paintContext.LineTo(handles[i].x + k, handles[i].y + y, dc);
      }
    host.ReleaseViewDC(m_pView, dc);
  }
  if (!m_data.m_bDisplayOutline)
    return;
  // The returned function holds dc, which is good only until ReleaseViewDC. m_previewLines drops
  // it in End, so only the points are kept between calls.
  const auto toView = [&host](CDC* dc) {
    return [&host, dc](const POINT* points, const int* counts, int count) {
      host.DrawDCPolylines(dc, points, counts, count);
    };
  };
  // Erasing, as every step of a drag does before it draws anew: the lines
  // on screen are held, so they go again from memory, not from the file.
  if (m_bPreviewShown && m_previewLines.Held())
  {
    if (CDC* dc = host.GetViewDC(m_pView, kR2XorPen, rubber))
    {
      m_previewLines.SendAgain(toView(dc));
      host.ReleaseViewDC(m_pView, dc);
      m_bPreviewShown = FALSE;
    }
    return;
  }
  // A vector file gone since the frame was set up leaves the frame alone:
  // the paste reports it once, where a box per redraw of a drag would not do.
  // Outlines it drew before cannot be drawn again to erase them, so the view
  // repaints.
  FILE* vec = std::fopen(m_data.VectorPath().c_str(), "rb");
  if (!vec)
  {
    if (m_bPreviewShown)
      host.InvalidateView(m_pView, nullptr, FALSE);
    m_bPreviewShown = FALSE;
    return;
  }
  if (CDC* dc = host.GetViewDC(m_pView, kR2XorPen, rubber))
  {
    // This also erases a drawing too large for one batch, which is not held: the same lines are
    // made again from the file and cancel out. That works only while the frame is still the one
    // they were drawn with.
    m_previewLines.Begin(toView(dc));
    DrawVectorFile(vec, c.p0.x, c.p0.y, c.p1.x, c.p1.y, c.p2.x, c.p2.y, 1,
                   [this](int x1, int y1, int x2, int y2) { m_previewLines.Line(x1, y1, x2, y2); });
    m_previewLines.End();
    host.ReleaseViewDC(m_pView, dc);
    // The same XOR pass either draws or erases, so the flag flips instead of being set.
    m_bPreviewShown = !m_bPreviewShown;
  }
  std::fclose(vec);
}

void COutlineProcessTool::OnLButtonDblClk(UINT, int x, int y)
{
  const POINT p = ToImage(x, y);
  const int mode = m_data.m_nMode;
  // A rectangle of the tool's own is never drawn: traced as it stands it
  // would be empty, and an empty rectangle without a selection would empty
  // the vector file before the engine refused it.
  RECT rc = m_rcRect;
  if (mode == 5)
  {
    // Put in order first, then clipped: (300, 10, -5, 50) on a layer of 200 by 100 becomes (-5,
    // 10, 300, 50) and then (0, 10, 200, 50).
    if (rc.left > rc.right)
      std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom)
      std::swap(rc.top, rc.bottom);
    const int w = m_pImage ? m_pImage->m_nWidth : 0, h = m_pImage ? m_pImage->m_nHeight : 0;
    rc = {std::max<LONG>(rc.left, 0), std::max<LONG>(rc.top, 0), std::min<LONG>(rc.right, w),
          std::min<LONG>(rc.bottom, h)};
    // With a selection the engine takes the selection's rectangle, so an empty one is let through.
    if ((rc.right <= rc.left || rc.bottom <= rc.top) && !HasSelection())
      return;
  }
  FILE* undo = OpenUndoFile();
  if (!undo)
    return;
  BindEngine();
  const OUTLINEPROCESSDATA& d = m_data;
  const std::string vecPath = d.VectorPath();
  switch (mode)
  {
  // The dialog stays hidden and the mode stays 0, so each further double-click smooths another
  // region until Esc.
  case 0:
    Done([&] {
      return OutlineProcessSelection(g_outlineEngine, vecPath.c_str(), d.m_dDifference, d.m_nOmissibleCircle,
                                     d.m_nSpecialCircle, d.m_nSpecialStep, d.m_nDirectionAngle,
                                     d.m_dDirectionDifference, p.x, p.y, undo);
    });
    break;
  case 4:
    OutlineTraceRegion(g_outlineEngine, vecPath.c_str(), d.m_dDifference, d.m_nOmissibleCircle, d.m_nSpecialCircle,
                       d.m_nSpecialStep, d.m_nDirectionAngle, d.m_dDirectionDifference, p.x, p.y);
    ShowMain(TRUE);
    break;
  case 5:
    TraceFixed(rc.left, rc.top, rc.right, rc.bottom);
    ShowMain(TRUE);
    break;
  case 9: Paste(undo); break;
  case OUTLINE_MODE_PICK_COLOR:
    if (m_pImage && (m_colors.m_nMode == OUTLINE_COLOR_HANDLE || m_colors.m_nMode == OUTLINE_COLOR_PROTECT))
    {
      DWORD index = 0;
      if (m_pImage->GetPixel(p.x, p.y, &index) == 0)
      {
        // Only a full list beeps; an index already listed changes nothing and stays silent.
        if (m_colors.Add(static_cast<int>(index)) < 0)
          PaintHost().Beep(20000, 500);
        Changed();
      }
    }
    break;
  default: break;
  }
  std::fclose(undo);
}

void COutlineProcessTool::OnRButtonDblClk(UINT, int x, int y)
{
  if (m_data.m_nMode != OUTLINE_MODE_PICK_COLOR || !m_pImage ||
      (m_colors.m_nMode != OUTLINE_COLOR_HANDLE && m_colors.m_nMode != OUTLINE_COLOR_PROTECT))
    return;
  const POINT p = ToImage(x, y);
  DWORD index = 0;
  if (m_pImage->GetPixel(p.x, p.y, &index) == 0)
  {
    m_colors.Remove(static_cast<int>(index));
    Changed();
  }
}

void COutlineProcessTool::OnLButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  // Capture is taken in all modes, since OnMouseMove and OnLButtonUp act only while the view has
  // it.
  host.SetViewCapture(m_pView);
  if (m_data.m_nMode != 9)
    return;
  std::string status;
  m_frame.Press(ToImage(x, y), POINT{x, y}, [this](POINT p) { return ToClient(p); }, m_data.m_bScale, &status);
  if (!status.empty())
    host.SetStatusText(status.c_str());
}

void COutlineProcessTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  const BOOL ctrl = (flags & kMkControl) ? TRUE : FALSE;
  // With nothing grabbed, Ctrl alone still moves the frame, even after a press outside it, because
  // Press records the mouse position in any case.
  if (m_data.m_nMode != 9 || !host.HasViewCapture(m_pView) || (!m_frame.Dragging() && !ctrl))
    return;
  std::string status;
  // Erases at the old place; the second call draws at the new one.
  DrawFrame();
  m_frame.Drag(ToImage(x, y), ctrl, &status);
  DrawFrame();
  if (!status.empty())
    host.SetStatusText(status.c_str());
}

void COutlineProcessTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  // Released before the mode test, because OnLButtonDown captured whatever the mode was.
  host.ReleaseViewCapture(m_pView);
  if (m_data.m_nMode != 9)
    return;
  const BOOL ctrl = (flags & kMkControl) ? TRUE : FALSE;
  std::string status;
  DrawFrame();
  m_frame.Release(ToImage(x, y), ctrl, &status);
  DrawFrame();
  if (!status.empty())
    host.SetStatusText(status.c_str());
}

void COutlineProcessTool::OnRButtonDown(UINT, int, int)
{
  // A right press works as Esc, except while colours are picked: there a right double-click
  // removes a colour, and it begins with a right press.
  if (!m_bGetColorShown)
    OnKeyDown(kVkEscape, 1, 0);
}

BOOL COutlineProcessTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  const POINT client = host.GetViewCursorPos(m_pView);
  const POINT m = ToImage(client.x, client.y);
  int cursor = IDC_ARROW;
  switch (m_data.m_nMode)
  {
  case 0:
  case 4: cursor = OUTLINE_CURSOR_POINT; break;
  case 1:
  case 5:
  {
    const RECT& r = m_rcRect;
    // The edge is hit within one layer pixel either way: bottom = 50 takes y from 49 to 51. Edges
    // are tested before the inside, which they overlap.
    if (m.x > r.left && m.x < r.right && std::abs(m.y - r.bottom) <= 1)
      cursor = kCursorSizeNS;
    else if (m.y > r.top && m.y < r.bottom && std::abs(m.x - r.right) <= 1)
      cursor = kCursorSizeWE;
    else if ((m.x >= r.left && m.x < r.right && m.y >= r.top && m.y < r.bottom) || m_bLeftCtrl)
      cursor = OUTLINE_CURSOR_MOVE;
    else
      cursor = OUTLINE_CURSOR_BOX;
    break;
  }
  case 9:
  {
    const FRAMECLIENT c = m_frame.Client([this](POINT p) { return ToClient(p); });
    // The armed turn flag keeps this cursor while the mouse swings away from Q's square during a
    // turn.
    if (COutlinePasteFrame::InSquare(c.q, client) || (m_frame.m_nHandles & FRAME_HANDLE_TURN))
      cursor = OUTLINE_CURSOR_TURN;
    else if (COutlinePasteFrame::HitHandle(c, client, m_data.m_bScale))
      cursor = OUTLINE_CURSOR_HANDLE;
    else if (COutlinePasteFrame::Inside(c, client) || m_bLeftCtrl)
      cursor = OUTLINE_CURSOR_MOVE;
    break;
  }
  case OUTLINE_MODE_PICK_COLOR:
    if (m_colors.m_nMode == OUTLINE_COLOR_HANDLE || m_colors.m_nMode == OUTLINE_COLOR_PROTECT)
      cursor = OUTLINE_CURSOR_PICK;
    break;
  default: break;
  }
  if (cursor == IDC_ARROW || cursor == kCursorSizeNS || cursor == kCursorSizeWE)
    host.SetStandardCursor(cursor);
  else
    host.SetResourceCursor(cursor);
  return TRUE;
}

void COutlineProcessTool::OnKeyDown(UINT key, UINT, UINT flags)
{
  CPaintHost& host = PaintHost();
  const int mode = m_data.m_nMode;
  switch (key)
  {
  case kVkControl:
    // The key messages say which Control key it is; the key state does not.
    if (!(flags & kKeyExtended))
      m_bLeftCtrl = TRUE;
    OnSetCursor(nullptr, 0, 0);
    break;
  case kVkEscape:
    // In the idle mode the other hooks find no case of theirs, so clicks and moves do nothing
    // until the dialog sets a mode again.
    m_data.m_nMode = OUTLINE_MODE_IDLE;
    ShowMain(TRUE);
    AppState().m_bRegionValid = FALSE;
    break;
  case kVkSpace:
  {
    const bool region = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    // Without a selection the engine would get an empty rectangle, which it
    // refuses only after Get Image has emptied the vector file.
    if (region && !HasSelection())
      break;
    // Pasting a frame needs no selection, so mode 9 alone passes without one.
    if (!region && mode != 9)
      break;
    FILE* undo = OpenUndoFile();
    if (!undo)
      break;
    BindEngine();
    // (0, 0, 0, 0): the engine takes the selection's rectangle.
    if (mode == 1 || mode == 2)
      Done([&] { return SmoothRect(0, 0, 0, 0, undo); });
    else if (mode == 5 || mode == 6)
    {
      TraceFixed(0, 0, 0, 0);
      ShowMain(TRUE);
    }
    else
      Paste(undo);
    std::fclose(undo);
    break;
  }
  case kVkH:
  case kVkV:
    if (mode != 9)
      break;
    if (key == kVkH)
      m_frame.MirrorH();
    else
      m_frame.MirrorV();
    // The frame was changed without being erased first, so the view is repainted instead, which
    // also removes the old inverted lines.
    host.InvalidateView(m_pView, nullptr, FALSE);
    host.UpdateView(m_pView);
    break;
  default: break;
  }
}

void COutlineProcessTool::OnKeyUp(UINT key, UINT, UINT flags)
{
  if (key != kVkControl)
    return;
  if (!(flags & kKeyExtended))
    m_bLeftCtrl = FALSE;
  // Asked for at once, since letting go of the key sends no mouse move that would refresh the
  // cursor.
  OnSetCursor(nullptr, 0, 0);
}

void COutlineProcessTool::OnSubToolDone(int key)
{
  // The marquee and the lasso hand over the key that ended them: Space
  // processes the region just selected, Esc returns to the dialog.
  if (key != 0)
    OnKeyDown(static_cast<UINT>(key), 1, 0);
  if (key == static_cast<int>(kVkEscape))
    return;
  // Read only now, because OnKeyDown above may have changed it. Smoothing pushes a new selection
  // tool, so region after region can be done until Esc; a trace is made once and drops the region
  // flag.
  const int mode = m_data.m_nMode;
  if (mode == 1 || mode == 2)
    PushSubTool(mode);
  else if (mode == 5 || mode == 6)
    AppState().m_bRegionValid = FALSE;
}

void RegisterOutlineProcessTool()
{
  RegisterToolFactory(20033, "COutlineProcessTool", MakeToolFactory<COutlineProcessTool>());
}
