/*
 * Repeats the pixels of one masking colour at a fixed spacing and, on request, fills the areas
 * between the resulting lines from the layer's edges. RunMaskingCoverage first scans for copies
 * that would land outside and asks about them, then opens one undo step, copies, and fills.
 * CMaskingMatch is the shared test and writer for stored pixels, and the fill uses the copied
 * lines as its boundary, so it has to come last. The tool around it keeps the colour, taken from a
 * click or a colour notice, and hands it to the run on OK.
 */
#include "adjust/MaskingCoverage.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/RegionFill.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace
{
// Compares pixels in their stored form, so no palette lookup is needed: B, G, R for three bytes a
// pixel, else the index alone.
class CMaskingMatch
{
public:
  CMaskingMatch(const CTiledImage& image, const MASKINGCOLOR& colour) : m_nBpp(image.GetBytesPerPixel())
  {
    if (m_nBpp == 3)
    {
      m_bytes[0] = GetBValue(colour.cr);
      m_bytes[1] = GetGValue(colour.cr);
      m_bytes[2] = GetRValue(colour.cr);
    }
    else
    {
      // An index the layer cannot hold matches nothing.
      m_bValid = colour.nIndex >= 0 && colour.nIndex <= (image.m_nBits == 1 ? 1 : 255);
      // The cast alone would turn -1 into 255 and 300 into 44; m_bValid keeps such values from
      // matching those real indices.
      m_bytes[0] = static_cast<BYTE>(colour.nIndex);
    }
  }
  bool operator()(const BYTE* p) const
  {
    if (!m_bValid || p[0] != m_bytes[0])
      return false;
    return m_nBpp == 1 || (p[1] == m_bytes[1] && p[2] == m_bytes[2]);
  }
  // Called only after the same object matched a pixel, so the bytes are valid for the layer.
  void Put(BYTE* p) const { std::copy_n(m_bytes, m_nBpp, p); }
  int m_nBpp;

private:
  BYTE m_bytes[3] = {};
  bool m_bValid = true;
};

// Ends the undo step on every way out of the scope, exceptions included. It must be created right
// after BeginStep.
class CStepCloser
{
public:
  explicit CStepCloser(CUndoManager& undo) : m_undo(undo) {}
  ~CStepCloser() { m_undo.EndStep(); }
  CStepCloser(const CStepCloser&) = delete;
  CStepCloser& operator=(const CStepCloser&) = delete;

private:
  CUndoManager& m_undo;
};

// Floods from (x, y) up to pixels of the masking colour and paints what was reached in that same
// colour. The area is traced completely into runs before painting starts, so the painting cannot
// disturb the trace.
void FillArea(CTiledImage* image, const MASKINGCOLOR& colour, int x, int y)
{
  // Protected colours take no part in the fill.
  const CColorMaskOff maskOff(*image);
  // The tracer and FillSpan take a 24-bit colour in different forms: TracerColorValue's result
  // here, the plain COLORREF below. Indices are the same for both.
  const DWORD boundary = image->m_nBits == 24 ? TracerColorValue(colour.cr) : static_cast<DWORD>(colour.nIndex);
  CRegionTracer tracer;
  RECT box = {0, 0, 0, 0};
  const int result = tracer.TraceToBoundary(&box, image, x, y, &boundary, 1);
  if ((result != TRACE_COMPLETE && result != TRACE_INCOMPLETE) || tracer.GetRunCount() == 0)
    return;
  // The traced box is saved before the first span is painted; if that fails, the area stays
  // unpainted.
  if (AppState().m_undo.SaveRectLTRB(box.left, box.top, box.right, box.bottom) != 0)
    return;
  const int paint = image->m_nBits == 24 ? static_cast<int>(colour.cr) : colour.nIndex;
  const int runs = tracer.GetRunCount();
  CTimedProgressCtrl progress(runs, nullptr);
  for (int i = 0; i < runs; ++i)
  {
    const SCANRUN& run = tracer.m_pRunStart[i];
    // x2 is exclusive: a run from 3 to 8 paints the 5 pixels 3 to 7.
    g_paintContext.FillSpan(image, paint, run.x1, run.y, run.x2 - run.x1);
    if (progress.Step(i + 1) == VK_ESCAPE)
      break;
  }
}

// Fills from the edge pixels the lines run between: the top and bottom rows
// for Horizontal lines, the left and right columns for Vertical ones. An
// edge pixel of the masking colour passes its line over, far end included.
void AutoFill(CTiledImage* image, int direction, const MASKINGCOLOR& colour, const CMaskingMatch& match)
{
  const int W = image->m_nWidth, H = image->m_nHeight;
  const int count = direction == 0 ? W : H;
  BYTE pixel[3] = {};
  // Reads the layer anew at each call, because the fills change edge pixels during the loop.
  auto isMasking = [&](int x, int y) {
    image->GetRow(x, y, 1, pixel, 0xFFFFFF);
    return match(pixel);
  };
  for (int i = 0; i < count; ++i)
  {
    const POINT near = direction == 0 ? POINT{i, 0} : POINT{0, i};
    const POINT far = direction == 0 ? POINT{i, H - 1} : POINT{W - 1, i};
    // A filled area has taken the masking colour, so the edge pixels it covered are skipped here
    // and the area is not traced again from each of them.
    if (isMasking(near.x, near.y))
      continue;
    FillArea(image, colour, near.x, near.y);
    // Tested only after the near fill, which may have run through to the far end already.
    if (!isMasking(far.x, far.y))
      FillArea(image, colour, far.x, far.y);
  }
}
} // namespace

// Returns FALSE when the layer cannot be worked on or the user declines, in both cases before
// anything is changed. For vertical lines the spacing is added to x, otherwise to y; a negative
// spacing copies left or up.
BOOL RunMaskingCoverage(CTiledImage* image, const MASKINGSETTINGS& settings, const MASKINGCOLOR& colour,
                        const MaskingBox& box)
{
  if (!image || (image->m_nBits != 1 && image->m_nBits != 8 && image->m_nBits != 24))
    return FALSE;
  const int W = image->m_nWidth, H = image->m_nHeight;
  if (W <= 0 || H <= 0)
    return FALSE;
  const CMaskingMatch match(*image, colour);
  const int bpp = match.m_nBpp;
  const int s = settings.nSpacing;
  const bool vertical = settings.nDirection == 1;
  std::vector<BYTE> row(static_cast<std::size_t>(W) * bpp), other(row.size());

  // Check pass: where the copies land.
  long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
  bool outside = false;
  {
    CTimedProgressCtrl progress(H, nullptr);
    for (int y = 0; y < H; ++y)
    {
      progress.Step(y);
      image->GetRow(0, y, W, row.data(), 0xFFFFFF);
      for (int x = 0; x < W; ++x)
      {
        if (!match(&row[static_cast<std::size_t>(x) * bpp]))
          continue;
        // The sum is made in 64 bits, as a large spacing could overflow an int. With W = 100 and a
        // spacing of 10, a vertical line at x = 95 lands at 105, which sets outside and makes
        // right 106.
        const long long tx = vertical ? static_cast<long long>(x) + s : x;
        const long long ty = vertical ? y : static_cast<long long>(y) + s;
        left = std::min(left, tx);
        right = std::max(right, tx + 1);
        top = std::min(top, ty);
        bottom = std::max(bottom, ty + 1);
        outside = outside || tx < 0 || tx >= W || ty < 0 || ty >= H;
      }
    }
  }
  // Asked before the undo step is opened, so declining leaves no empty step behind.
  if (outside && box(IDS_MASKING_OUT_OF_RANGE, TRUE) != IDYES)
    return FALSE;

  CUndoManager& undo = AppState().m_undo;
  // The copies and the saves made by FillArea fall into this one step, so a single Undo takes back
  // the whole run.
  undo.BeginStep(TRUE);
  CStepCloser closer(undo);
  auto clampInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  // The box covers at least the whole layer. Without a matching pixel the start values drop out of
  // the min and max, leaving 0, 0, W, H.
  undo.SaveRectLTRB(clampInt(std::min(left, 0LL)), clampInt(std::min(top, 0LL)),
                    clampInt(std::max(right, static_cast<long long>(W))),
                    clampInt(std::max(bottom, static_cast<long long>(H))));

  // Copy pass; copies are taken from rows not yet written, so a copy is
  // never copied again.
  if (s != 0)
  {
    CTimedProgressCtrl progress(H, nullptr);
    for (int i = 0; i < H; ++i)
    {
      progress.Step(i);
      // Rows are walked against the direction of copying. With H = 100 and a spacing of 10 the
      // walk starts at row 99, so row 15 has served as a source before row 5 is copied onto it.
      // Vertical lines stay within their row, so the order does not matter.
      const int y = vertical || s < 0 ? i : H - 1 - i;
      image->GetRow(0, y, W, row.data(), 0xFFFFFF);
      if (vertical)
      {
        // Matches are read from row and written to other; in a single buffer a line at 5 would be
        // copied to 15, then from there to 25 and on.
        other = row;
        bool changed = false;
        for (int x = 0; x < W; ++x)
        {
          const long long tx = static_cast<long long>(x) + s;
          if (tx < 0 || tx >= W || !match(&row[static_cast<std::size_t>(x) * bpp]))
            continue;
          match.Put(&other[static_cast<std::size_t>(tx) * bpp]);
          changed = true;
        }
        if (changed)
          image->PutRow(0, y, W, other.data());
        continue;
      }
      const long long ty = static_cast<long long>(y) + s;
      if (ty < 0 || ty >= H)
        continue;
      bool read = false;
      for (int x = 0; x < W; ++x)
      {
        if (!match(&row[static_cast<std::size_t>(x) * bpp]))
          continue;
        // The target row is fetched at the first match only, so rows without the masking colour
        // cost no write. Its other pixels are kept.
        if (!read)
        {
          image->GetRow(0, static_cast<int>(ty), W, other.data(), 0xFFFFFF);
          read = true;
        }
        match.Put(&other[static_cast<std::size_t>(x) * bpp]);
      }
      if (read)
        image->PutRow(0, static_cast<int>(ty), W, other.data());
    }
  }

  if (settings.bAutoMask)
  {
    // Once a copy fell outside, the fill is left out and the user is told so.
    if (outside)
      box(IDS_MASKING_NO_AUTO_MASK, FALSE);
    else
      AutoFill(image, settings.nDirection, colour, match);
  }
  return TRUE;
}

CMaskingCoverageTool::CMaskingCoverageTool()
{
  m_box = [](int id, BOOL question) {
    // Cancel is folded into No, so the run only has to test for IDYES.
    if (question)
      return PaintHost().AskYesNoCancel(id) == IDYES ? IDYES : IDNO;
    PaintHost().ShowMessage(id);
    return IDOK;
  };
  m_pDialog = MakeToolPage("CMaskingCoverageDlg", *this);
}

CMaskingCoverageTool::~CMaskingCoverageTool()
{
  // The hook goes first, so nothing can call into the dialog while it is being destroyed.
  m_refreshDialog = nullptr;
  m_pDialog.reset();
}

void CMaskingCoverageTool::SetColor(COLORREF cr, int index)
{
  m_color.cr = cr;
  m_color.nIndex = index;
  m_nState |= 1;
  if (m_refreshDialog)
    m_refreshDialog();
}

void CMaskingCoverageTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  const POINT client = {x, y};
  POINT at = client;
  if (!layer || g_paintContext.ClientToImage(&client, &at) < 0)
    return;
  DWORD v = 0;
  if (layer->GetPixel(at.x, at.y, &v) < 0)
    return;
  if (layer->m_nBits == 24)
  {
    // Index -1 marks a colour without a palette entry; on an indexed layer it matches nothing.
    SetColor(v, -1);
    return;
  }
  const RGBQUAD& e = layer->m_pPalette[v & 0xFF];
  SetColor(RGB(e.rgbRed, e.rgbGreen, e.rgbBlue), static_cast<int>(v & 0xFF));
}

void CMaskingCoverageTool::OnNotify(int code, int a, int b)
{
  if (code == TOOL_NOTIFY_FORE_COLOR)
    SetColor(static_cast<COLORREF>(a), b);
}

// Gives the index only if the active layer can hold it: index 7 picked on an 8-bit layer becomes
// -1 on a 1-bit one. For a 24-bit layer the limit is -1, so no index passes.
int CMaskingCoverageTool::ShownIndex() const
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return -1;
  const int top = layer->m_nBits == 1 ? 1 : layer->m_nBits == 8 ? 255 : -1;
  return m_color.nIndex >= 0 && m_color.nIndex <= top ? m_color.nIndex : -1;
}

void CMaskingCoverageTool::OnOK(const MASKINGSETTINGS& settings)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  try
  {
    RunMaskingCoverage(layer, settings, m_color, m_box);
  }
  catch (...)
  {
    // The undo step holds the layer as it was; Undo takes back what was done.
    ReportCaughtException();
  }
  CPaintHost& host = PaintHost();
  // Repainted after a failure as well, since part of the copies or fills may already be in the
  // layer.
  host.InvalidateView(host.GetActiveView(), nullptr, FALSE);
}

void CMaskingCoverageTool::OnCancel()
{
  PaintHost().PostToolCommand(745);
}
