/*
 * Copies pixels from one place of a layer to another by dragging a box. The tool is either
 * getting, where a drag from source to target sets m_ptOffset, or painting, where the drag gathers
 * points that Commit turns into copies when the button is released. The mouse handlers share the
 * XOR outline and follow one order: take it off, change the state it is drawn from, put it back.
 * Changing that state first would erase a different shape and leave marks on screen.
 */
#include "tools/brushes/CopyPenTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace
{
constexpr int kXor = 7;
constexpr UINT kLeft = 0x0001, kRight = 0x0002;
constexpr UINT kEsc = 27, kSpace = 32;
} // namespace

CCopyPenTool::CCopyPenTool() : CBoxTool(TRUE, 40, TRUE)
{
  m_nOpacity = AppState().m_nPenOpacity;
  m_pLayer = ActiveLayer();
  AttachNamedPage(COPYPEN_PAGE);
}

CCopyPenTool::~CCopyPenTool() = default;

BOOL CCopyPenTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetStandardCursor(IDC_ARROW);
  return TRUE;
}

bool CCopyPenTool::BlendEnabled(const CTiledImage* layer)
{
  return layer && (layer->m_nBits == 24 || layer->m_nSepType == 2);
}

// Answers false without a view, layer or device context, and the base then leaves its shown flag
// as it was. While getting, the box is still drawn until a press has set the anchor.
bool CCopyPenTool::PaintBox()
{
  if (!m_pView || !m_pLayer)
    return false;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return false;
  auto client = [&](POINT p) {
    POINT c = p;
    host.ViewImageToClient(m_pView, m_pLayer, &p, &c);
    return c;
  };
  if (m_bGetting && m_bHasGetPoint)
  {
    const POINT a = client(m_ptAnchor), b = client(m_ptGet);
    host.DrawDCLine(dc, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y));
  }
  else
  {
    // In this tool m_ptBox is the centre of the box: a width of 40 reaches 20 pixels to either
    // side. The second centre is the source, the position minus the offset.
    const POINT centres[2] = {m_ptBox, {m_ptBox.x - m_ptOffset.x, m_ptBox.y - m_ptOffset.y}};
    // With a zero offset both boxes would coincide, and the second XOR pass would wipe out the
    // first, so just one is drawn.
    for (int k = 0; k < (m_ptOffset.x || m_ptOffset.y ? 2 : 1); ++k)
    {
      const POINT c = centres[k];
      const POINT tl = client({c.x - m_nBoxW / 2, c.y - m_nBoxH / 2}), br = client({c.x + m_nBoxW / 2, c.y + m_nBoxH / 2});
      const POINT m = client(c);
      if (m_bEllipse)
        host.DrawDCEllipse(dc, static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(br.x), static_cast<int>(br.y));
      else
        host.DrawDCRect(dc, static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(br.x), static_cast<int>(br.y));
      host.DrawDCLine(dc, static_cast<int>(tl.x), static_cast<int>(m.y), static_cast<int>(br.x), static_cast<int>(m.y));
      host.DrawDCLine(dc, static_cast<int>(m.x), static_cast<int>(tl.y), static_cast<int>(m.x), static_cast<int>(br.y));
    }
  }
  host.ReleaseViewDC(m_pView, dc);
  return true;
}

void CCopyPenTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode == 2 || (m_pView && view != m_pView))
    return;
  m_pView = view;
  RestoreBox(mode);
}

void CCopyPenTool::OnNotify(int code, int a, int b)
{
  if (code == TOOL_NOTIFY_OPACITY)
  {
    m_nOpacity = AppState().m_nPenOpacity;
    RefreshPage();
    return;
  }
  if (code != TOOL_NOTIFY_FORE_COLOR)
    return;
  CTiledImage* layer = ActiveLayer();
  // On an 8-bit layer -1 stands for no index; cast to BYTE it would enter the list as 255.
  if (!layer || (layer->m_nBits == 8 && b == -1))
    return;
  AddBoxColor(m_colors, {static_cast<BYTE>(b), static_cast<COLORREF>(a)}, layer->m_nBits == 24);
  RefreshPage();
}

void CCopyPenTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pView)
    return;
  // Clearing the view and the layer makes PaintBox refuse to draw, and clearing the points leaves
  // a later release nothing to commit.
  m_pView = nullptr;
  m_pLayer = nullptr;
  m_points.clear();
}

void CCopyPenTool::StartGetting()
{
  // The old outline has to go while m_bGetting and m_bHasGetPoint still describe it, since
  // PaintBox picks line or box from them.
  ShowBox(false);
  m_bHasGetPoint = false;
  m_bGetting = TRUE;
  ShowBox(true);
  RefreshPage();
}

void CCopyPenTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == kEsc || key == kSpace)
    StartGetting();
}

void CCopyPenTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  if (layer != m_pLayer)
  {
    m_pLayer = layer;
    RefreshPage();
  }
  const POINT at = ToLayer(x, y);
  ShowBox(false);
  if (m_bGetting)
  {
    m_ptAnchor = m_ptGet = at;
    m_bHasGetPoint = true;
  }
  else
  {
    m_ptBox = at;
    // The press itself is the first position, so a click without a move still copies one box.
    m_points.assign(1, at);
  }
  ShowBox(true);
  PaintHost().SetViewCapture(m_pView);
}

void CCopyPenTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!m_pView || !m_pLayer)
    return;
  const POINT at = ToLayer(x, y);
  CPaintHost& host = PaintHost();
  ShowBox(false);
  if (flags & kLeft)
  {
    if (m_bGetting)
    {
      m_ptGet = at;
      const double dx = static_cast<double>(at.x - m_ptAnchor.x), dy = static_cast<double>(at.y - m_ptAnchor.y);
      int unit = 0;
      char text[96];
      std::snprintf(text, sizeof text, "dx = %6.2f, dy = %6.2f, Len = %6.2f", CPaintContext::PixelsToUnits(dx, m_pLayer, &unit),
                    CPaintContext::PixelsToUnits(dy, m_pLayer, &unit),
                    CPaintContext::PixelsToUnits(std::hypot(dx, dy), m_pLayer, &unit));
      host.SetStatusText(text);
    }
    else if (!m_points.empty())
    {
      m_ptBox = at;
      // A full list keeps its length: the newest position replaces the last one, so the stroke
      // still ends at the pointer.
      if (static_cast<int>(m_points.size()) < kMaxPoints)
        m_points.push_back(at);
      else
      {
        m_points.back() = at;
        host.Beep(1000, 500);
      }
    }
  }
  else if (flags & kRight)
  {
    // ResizeBox measures from m_ptBox, so that point must move on afterwards. From x 100 to 103 a
    // width of 40 becomes 43; without the update the same 3 pixels would be added again on the
    // next move.
    ResizeBox(at, 3);
    m_ptBox = at;
  }
  else if (!m_bGetting)
    m_ptBox = at;
  ShowBox(true);
}

void CCopyPenTool::OnLButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!m_pView)
    return;
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
  const POINT at = ToLayer(x, y);
  ShowBox(false);
  if (m_bGetting)
  {
    if (!m_bHasGetPoint)
      return;
    const POINT offset = {at.x - m_ptAnchor.x, at.y - m_ptAnchor.y};
    // Drags shorter than 5 pixels are refused: (4, 2) gives 20, while (3, 4) gives 25 and passes.
    // The tool stays in getting mode, so the user can simply drag again.
    if (offset.x * offset.x + offset.y * offset.y < 25)
    {
      m_bHasGetPoint = false;
      host.Beep(1000, 200);
      ShowBox(true);
      return;
    }
    // The offset runs from source to copy. A drag from (10, 10) to (60, 30) stores (50, 20), and
    // painting at (60, 30) then reads around (10, 10).
    m_ptOffset = offset;
    m_bHasGetPoint = false;
    m_bGetting = FALSE;
    RefreshPage();
  }
  else if (!m_points.empty() && m_pLayer)
  {
    Commit(m_pLayer, m_points);
    m_points.clear();
    host.InvalidateView(m_pView, nullptr, FALSE);
  }
  m_ptBox = at;
  ShowBox(true);
}

void CCopyPenTool::OnRButtonDown(UINT, int x, int y)
{
  // Cleared at the press, so that the release toggles the ellipse unless a drag in between resized
  // the box. Moving the box to the pointer below makes that drag start from a difference of zero.
  m_bResized = false;
  CTiledImage* layer = ActiveLayer();
  if (layer != m_pLayer)
  {
    m_pLayer = layer;
    RefreshPage();
  }
  ShowBox(false);
  m_ptBox = ToLayer(x, y);
  ShowBox(true);
}

void CCopyPenTool::Commit(CTiledImage* layer, const std::vector<POINT>& points)
{
  const int w = m_nBoxW, h = m_nBoxH;
  const bool blend = BlendEnabled(layer);
  const double a = m_nOpacity * 0.01;
  if (blend)
    m_profile.SetSize(w, h);
  // The soft edge is used just when the profile really has the box's size, as its weights are
  // looked up by box column and row.
  const bool soft = blend && m_bSoft && m_profile.Width() == w && m_profile.Height() == h;
  const int bpp = layer->m_nBits == 24 ? 3 : 1;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  try
  {
    std::vector<int> offsets(static_cast<size_t>(h) + 2, 0);
    if (m_bEllipse)
      CPaintContext::EllipseSpanTable(offsets.data(), w, h);
    std::vector<BYTE> src(static_cast<size_t>(w) * bpp), dst(src.size());
    RECT saved;
    // When the area cannot be saved nothing is painted, because the change could not be undone;
    // the step is closed all the same.
    if (undo.SavePolygonArea(points.data(), static_cast<int>(points.size()), std::max(w, h), &saved) != 0)
    {
      undo.EndStep();
      return;
    }
    // Rows go straight to the layer from top to bottom. With an offset of (0, 10), row 10 of a box
    // therefore reads what its row 0 has just written.
    for (const POINT& p : points)
      for (int r = 0; r < h; ++r)
      {
        // An inset of 5 in a box 40 wide leaves 30 pixels, starting 5 columns in.
        const int inset = m_bEllipse ? offsets[r] : 0;
        int len = w - 2 * inset;
        if (len <= 0)
          continue;
        const int dx0 = static_cast<int>(p.x) - w / 2 + inset, dy = static_cast<int>(p.y) - h / 2 + r;
        int sx = dx0 - static_cast<int>(m_ptOffset.x);
        const int sy = dy - static_cast<int>(m_ptOffset.y);
        const int before = sx;
        layer->GetRowClipped(&sx, sy, &len, src.data());
        if (len <= 0)
          continue;
        // The destination is clipped with the source, then to the repeat's
        // extent: on a repeat it goes on in the copies beside the layer.
        int dx = dx0 + (sx - before);
        const int unclipped = dx;
        layer->ClipRowToRepeat(&dx, dy, &len);
        if (len <= 0)
          continue;
        // src starts at the pixel the source clipping kept. Whatever the repeat clipping then cut
        // from the left must be skipped here, or the copy would shift sideways.
        BYTE* span = &src[static_cast<size_t>(dx - unclipped) * bpp];
        layer->GetRow(dx, dy, len, dst.data(), 0);
        // Back to a column of the box for the weight lookup: with w 40, p.x 100 and dx 85 this is
        // 5.
        const int col0 = dx - (static_cast<int>(p.x) - w / 2);
        for (int i = 0; i < len; ++i)
        {
          BYTE* ps = &span[static_cast<size_t>(i) * bpp];
          // A source pixel missing from a non-empty colour list is replaced by the destination
          // pixel, so writing the whole span leaves that place as it was.
          const BYTE* pd = &dst[static_cast<size_t>(i) * bpp];
          if (!m_colors.empty() && !IsBoxColor(m_colors, ps, bpp == 3))
            std::copy_n(pd, bpp, ps);
          else if (blend)
          {
            // Weight 0 copies at full opacity and 255 not at all. Opacity 50 with weight 51 gives
            // 0.4, so 200 copied over 100 becomes 140.
            const double b = soft ? a * (255 - m_profile.GetWeight(col0 + i, r)) / 255 : a;
            for (int c = 0; c < bpp; ++c)
              ps[c] = static_cast<BYTE>(pd[c] * (1 - b) + ps[c] * b);
          }
        }
        CPaintContext::PutSpanMasked(layer, dx, dy, len, span);
      }
  }
  catch (const std::bad_alloc&)
  {
  }
  // Also reached after memory ran out in the loop, so the opened step is closed and holds what was
  // painted up to then.
  undo.EndStep();
}
