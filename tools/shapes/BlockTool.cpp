/*
 * Runs the block tool from pointer and keys to the finished paint. A left press and drag collect
 * bottom-right corners in m_aStamps and draw previews straight onto the view; the layer changes
 * only on release, when Commit hands the stamps to CommitBlocks. Between strokes an XOR outline
 * follows the pointer, and m_bShown tells whether it is on screen. Code that changes position,
 * size, shape or view therefore erases the outline first and shows it afterwards, or has the view
 * repainted. In pick mode a left click collects filter colours from the source layer instead of
 * painting.
 */
#include "tools/shapes/BlockTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "tools/shapes/StatusText.h"

#include <algorithm>
#include <cctype>

namespace
{
const char* const kSection = "Block";
// These equal the Win32 values for XOR and copy pens, the left and right button flags and the
// virtual keys Shift and Space.
constexpr int kXor = 7;
constexpr int kCopy = 13;
constexpr UINT kLeft = 0x0001;
constexpr UINT kRight = 0x0002;
constexpr int kShift = 16;
constexpr int kSpace = 32;
constexpr int kMinSize = 2;

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
  if (prefix.size() > text.size())
    return false;
  // The casts matter for titles with non-ASCII bytes, because tolower is undefined for a negative
  // char. An empty prefix would match every title, so RebuildSources rules it out beforehand.
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}
} // namespace

CBlockTool::CBlockTool()
{
  m_set.m_bFill = GetProfileInt(kSection, "m_bFill", 1) != 0;
  m_set.m_bOutline = GetProfileInt(kSection, "m_bOutline", 0) != 0;
  m_set.m_nSlaveX = static_cast<int>(GetProfileInt(kSection, "Xc", 0));
  m_set.m_nSlaveY = static_cast<int>(GetProfileInt(kSection, "Yc", 0));
  m_set.m_nMasterX = static_cast<int>(GetProfileInt(kSection, "Xm", 0));
  m_set.m_nMasterY = static_cast<int>(GetProfileInt(kSection, "Ym", 0));
  // View and image are set before the sources are listed, and the page is attached last so that it
  // is built over complete settings.
  m_pBlockView = PaintHost().GetActiveView();
  m_pImage = g_paintContext.GetActiveImage(m_pBlockView);
  RebuildSources();
  g_paintContext.SetPenOpacity(100);
  g_paintContext.EnablePenBar(TRUE, FALSE);
  AttachPage(MakeToolPage(BLOCK_PAGE, *this));
}

CBlockTool::~CBlockTool()
{
  // The view's window may have gone before the tool, and then there is nothing left to draw on.
  if (m_pBlockView && PaintHost().IsViewWindow(m_pBlockView))
    EraseOutline();
  // Only the two switches are stored here; SetStartLocation writes the start points as soon as
  // they change.
  WriteProfileInt(kSection, "m_bFill", m_set.m_bFill);
  WriteProfileInt(kSection, "m_bOutline", m_set.m_bOutline);
}

// --- Page --------------------------------------------------------------------------

void CBlockTool::ReadPage()
{
  // Without a page, or with one that lacks this link, the cast gives null and the tool works on
  // with the settings it holds.
  if (auto* link = dynamic_cast<CBlockPageLink*>(GetPage()))
    link->ReadControls();
}

void CBlockTool::ShowPage()
{
  if (auto* link = dynamic_cast<CBlockPageLink*>(GetPage()))
    link->ShowSettings();
}

void CBlockTool::RepaintPage()
{
  if (auto* link = dynamic_cast<CBlockPageLink*>(GetPage()))
    link->Repaint();
}

// Lists the other layers of the active view's document as possible textures and finds the chosen
// one again. Without an active image the previous list stays.
void CBlockTool::RebuildSources()
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  CTiledImage* active = g_paintContext.GetActiveImage(view);
  if (!active)
    return;
  m_set.m_bBlendable = active->m_nBits == 24 || active->m_nSepType == 2;
  m_set.m_apSources.clear();
  m_set.m_titles.clear();
  COstrelDoc* doc = host.GetViewDocument(view);
  const int n = doc ? host.GetLayerCount(doc) : 0;
  for (int i = 0; i < n; ++i)
  {
    CTiledImage* layer = host.GetLayer(doc, i);
    // The active layer is the one painted on, so it is not offered as its own source. Layers and
    // titles are pushed together because they share an index.
    if (!layer || layer == active)
      continue;
    m_set.m_apSources.push_back(layer);
    m_set.m_titles.push_back(layer->m_pszTitle);
  }
  // m_nSource counts from 1, with 0 for plain colours. Positions shift when layers come and go, so
  // the choice is looked up by title: with sources Sky and Wood, a stored "wood" gives 2. If
  // nothing matches, the stored title is kept and a later rebuild can find the layer again.
  m_set.m_nSource = 0;
  if (!m_set.m_strSource.empty())
    for (std::size_t k = 0; k < m_set.m_titles.size(); ++k)
      if (StartsWithNoCase(m_set.m_titles[k], m_set.m_strSource))
      {
        m_set.m_nSource = static_cast<int>(k) + 1;
        break;
      }
  RepaintPage();
}

void CBlockTool::ChooseSource(int k)
{
  CTiledImage* active = g_paintContext.GetActiveImage(nullptr);
  if (!active)
    return;
  // Remembered before the source layer is made active, so that EndPickMode can switch back to the
  // layer being painted.
  m_set.m_pPickReturn = active;
  m_set.m_nSource = k >= 1 && k <= static_cast<int>(m_set.m_apSources.size()) ? k : 0;
  if (m_set.m_nSource == 0)
    m_set.m_strSource.clear();
  else
  {
    CTiledImage* layer = m_set.m_apSources[static_cast<std::size_t>(m_set.m_nSource - 1)];
    m_set.m_strSource = m_set.m_titles[static_cast<std::size_t>(m_set.m_nSource - 1)];
    // Only indexed layers have colour indices to filter. Such a source is made active and pick
    // mode begins; a 24-bit source is used as it is.
    if (layer->m_nBits != 24)
    {
      m_set.m_pPickSource = layer;
      g_paintContext.SelectSingleLayerImage(layer);
      m_set.m_bPickMode = TRUE;
    }
  }
  RepaintPage();
}

void CBlockTool::EndPickMode()
{
  // The layer may have been removed while colours were being picked, so it is selected again only
  // if the document still holds it.
  if (m_set.m_pPickReturn && g_paintContext.IsLayerOfActiveDocument(m_set.m_pPickReturn))
    g_paintContext.SelectSingleLayerImage(m_set.m_pPickReturn);
  m_set.m_bPickMode = FALSE;
  RepaintPage();
}

void CBlockTool::AddFilterColor(int index)
{
  std::vector<int>& list = m_set.m_aFilterColors;
  // Keeps the list free of duplicates and within a byte's range, as BuildBlockFilter's 256-entry
  // table expects.
  if (index < 0 || index > 255 || list.size() >= 256 || std::find(list.begin(), list.end(), index) != list.end())
    return;
  list.push_back(index);
  RepaintPage();
}

void CBlockTool::RemoveFilterColorAt(int x, int stripWidth)
{
  std::vector<int>& list = m_set.m_aFilterColors;
  // On a strip 100 pixels wide with four entries, x = 60 gives 243 / 100 = 2 and removes the
  // third.
  const int k = BlockStripHit(x, stripWidth, static_cast<int>(list.size()));
  if (k < 0)
    return;
  list.erase(list.begin() + k);
  RepaintPage();
}

void CBlockTool::SetStartLocation(int slaveX, int slaveY, int masterX, int masterY)
{
  m_set.m_nSlaveX = slaveX;
  m_set.m_nSlaveY = slaveY;
  m_set.m_nMasterX = masterX;
  m_set.m_nMasterY = masterY;
  WriteProfileInt(kSection, "Xc", slaveX);
  WriteProfileInt(kSection, "Yc", slaveY);
  WriteProfileInt(kSection, "Xm", masterX);
  WriteProfileInt(kSection, "Ym", masterY);
  RepaintPage();
}

// --- Layers and views ----------------------------------------------------------------

void CBlockTool::OnLayerAdded(CTiledImage* image, int)
{
  RebindActiveImage(image);
}

void CBlockTool::OnLayerNotify(CTiledImage* image, int)
{
  RebindActiveImage(image);
}

void CBlockTool::OnActiveLayerChanged(CTiledImage* image)
{
  RebindActiveImage(image);
}

// The image passed in is ignored: the layer an event concerns need not be the active one, so the
// active one is asked for.
void CBlockTool::RebindActiveImage(CTiledImage*)
{
  m_pImage = g_paintContext.GetActiveImage(nullptr);
  RebuildSources();
}

// Mode 0 only clears the flag, since drawing again in XOR would put a stray outline on the
// picture; mode 1 then draws a fresh one.
void CBlockTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (view != m_pBlockView || !m_pBlockView)
    return;
  if (mode == 1 && !m_bShown)
    DrawOutline();
  else if (mode == 0)
    m_bShown = FALSE; // the view composes its layers over it
}

// A second XOR draw over the same pixels restores them, so erasing is one more draw. It works only
// while position, size and shape are still those of the first.
void CBlockTool::EraseOutline()
{
  if (m_bShown)
    DrawOutline();
}

void CBlockTool::ShowOutline()
{
  if (!m_bShown)
    DrawOutline();
}

void CBlockTool::OnNotify(int code, int, int b)
{
  if (m_set.m_bPickMode && code == TOOL_NOTIFY_FORE_COLOR)
    AddFilterColor(b);
}

void CBlockTool::OnViewDestroyed(COstrelView* view)
{
  if (!m_pBlockView || view != m_pBlockView)
    return;
  // The outline is dropped without erasing, as its view is going away. Clearing m_bPressed makes a
  // later button release commit nothing.
  m_pBlockView = nullptr;
  m_pImage = nullptr;
  m_bShown = FALSE;
  m_bPressed = FALSE;
  m_aStamps.clear();
}

void CBlockTool::OnViewActivated(COstrelView* view)
{
  if (view == m_pBlockView)
    return;
  // Has to run while m_pBlockView and m_pImage still name the old view and its layer.
  EraseOutline();
  // DrawBlock can return before drawing and leave the flag set, so it is cleared for the new view
  // in either case.
  m_bShown = FALSE;
  m_pBlockView = view;
  RebindActiveImage(nullptr);
  ShowOutline();
}

// --- Feedback ----------------------------------------------------------------------

void CBlockTool::DrawBlock(int x, int y, int w, int h, int rop)
{
  if (!m_pImage || !m_pBlockView)
    return;
  CPaintHost& host = PaintHost();
  const CAppState& app = AppState();
  // x and y are the block's bottom-right corner in image pixels, so the top-left one lies w and h
  // before it.
  POINT tl = {x - w, y - h}, br = {x, y}, c0 = {0, 0}, c1 = {0, 0};
  host.ViewImageToClient(m_pBlockView, m_pImage, &tl, &c0);
  host.ViewImageToClient(m_pBlockView, m_pImage, &br, &c1);
  int o = 0;
  if (m_set.m_bOutline && app.m_nPenWidth > 1)
  {
    const int zoom = host.GetViewZoom(m_pBlockView);
    // A positive zoom multiplies the pen width and a negative one divides it: width 6 gives 18 at
    // zoom 3 and 3 at zoom -2. The inset never falls below 1, so the inner outline stays apart
    // from the outer one.
    o = std::max(1, zoom > 0 ? app.m_nPenWidth * zoom : -(app.m_nPenWidth / zoom));
  }
  // The outline on screen goes with the inset it was drawn with, even when
  // the pen width changed meanwhile.
  if (rop != kCopy)
  {
    if (m_bShown)
      o = m_nShownInset;
    else
      m_nShownInset = o;
  }
  int l = static_cast<int>(c0.x), t = static_cast<int>(c0.y), r = static_cast<int>(c1.x), b = static_cast<int>(c1.y);
  if (rop == kCopy)
  {
    // The solid preview of a stamp goes to the screen only and leaves m_bShown alone.
    CDC* dc = host.GetViewDC(m_pBlockView, kCopy, app.m_crForeColor);
    if (!dc)
      return;
    host.SelectDCBrush(dc, app.m_crForeColor);
    if (o > 0)
    {
      // A wide pen is centred on its path, so moving each edge in by half the width keeps the
      // border inside the block.
      l += o / 2, t += o / 2, r -= o / 2, b -= o / 2;
      host.SelectDCPen(dc, DC_PEN_SOLID, o, app.m_crBackColor);
    }
    else
      host.SelectDCPen(dc, DC_PEN_SOLID, 1, app.m_crForeColor);
    if (m_set.m_bEllipse)
      host.DrawDCEllipse(dc, l, t, r, b);
    else
      host.DrawDCRect(dc, l, t, r, b);
    host.ReleaseViewDC(m_pBlockView, dc);
    return;
  }
  CDC* dc = host.GetViewDC(m_pBlockView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  const auto shape = [&](int sl, int st, int sr, int sb, bool cross) {
    if (m_set.m_bEllipse)
    {
      // Two arcs, from the top-left to the bottom-right corner and back, close the ellipse without
      // a brush touching its inside.
      host.DrawDCArc(dc, sl, st, sr, sb, sl, st, sr, sb);
      host.DrawDCArc(dc, sl, st, sr, sb, sr, sb, sl, st);
      if (cross)
      {
        const int cx = (sl + sr) / 2, cy = (st + sb) / 2;
        // GDI lines leave out their end point, so running from -5 to +6 makes both arms of the
        // cross five pixels long.
        g_paintContext.MoveTo(cx - 5, cy, dc);
        g_paintContext.LineTo(cx + 6, cy, dc);
        g_paintContext.MoveTo(cx, cy - 5, dc);
        g_paintContext.LineTo(cx, cy + 6, dc);
      }
      return;
    }
    // As each line omits its last pixel, every corner is drawn once; drawn twice, it would cancel
    // itself in XOR.
    g_paintContext.MoveTo(sl, st, dc);
    g_paintContext.LineTo(sr, st, dc);
    g_paintContext.LineTo(sr, sb, dc);
    g_paintContext.LineTo(sl, sb, dc);
    g_paintContext.LineTo(sl, st, dc);
  };
  shape(l, t, r, b, true);
  if (o > 0)
    shape(l + o, t + o, r - o, b - o, true);
  host.ReleaseViewDC(m_pBlockView, dc);
  // Reached only after real drawing, which keeps the flag in step with the screen.
  m_bShown = !m_bShown;
}

void CBlockTool::ToggleEllipse()
{
  // The flag may flip only after this, because the erase has to retrace the old shape.
  EraseOutline();
  m_set.m_bEllipse = !m_set.m_bEllipse;
  ShowPage();
  ShowOutline();
}

// --- Mouse and keys ------------------------------------------------------------------

POINT CBlockTool::ImagePoint(int x, int y) const
{
  const POINT client = {x, y};
  POINT image = {x, y};
  PaintHost().ViewClientToImage(m_pBlockView, m_pImage, &client, &image);
  return image;
}

void CBlockTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  if (m_set.m_bPickMode || !m_pImage)
    return;
  if (flags & kLeft)
  {
    host.SetViewWaitCursorFlag(m_pView, TRUE);
    // An outlined block is not dragged into a chain, which matches CommitBlocks drawing the ring
    // for the first stamp alone.
    if (!m_bPressed || m_set.m_bOutline)
      return;
    const POINT p = ImagePoint(x, y);
    DrawBlock(static_cast<int>(p.x), static_cast<int>(p.y), m_nBlockWidth, m_nBlockHeight, kCopy);
    m_aStamps.push_back(p);
    if (static_cast<int>(m_aStamps.size()) >= BLOCK_MAX_STAMPS)
    {
      m_aStamps.resize(BLOCK_MAX_STAMPS - 1);
      host.Beep(1000, 500);
    }
    m_ptBlock = p;
    return;
  }
  if (flags & kRight)
  {
    EraseOutline();
    const POINT p = ImagePoint(x, y);
    // The size grows by the pointer's movement since the last event: 30 wide, moving from x = 100
    // to 108 gives 38, moving back to 60 would give -10 and is held at 2. Corner and size change
    // together, so the top-left corner stays put until the minimum is reached.
    m_nBlockWidth = std::max(kMinSize, m_nBlockWidth + static_cast<int>(p.x - m_ptBlock.x));
    m_nBlockHeight = std::max(kMinSize, m_nBlockHeight + static_cast<int>(p.y - m_ptBlock.y));
    m_ptBlock = p;
    ShowOutline();
    // Tells OnRButtonUp that this was a resize and not a click.
    m_bRightDragged = TRUE;
    return;
  }
  EraseOutline();
  m_ptBlock = ImagePoint(x, y);
  ShowOutline();
}

void CBlockTool::OnLButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (m_set.m_bPickMode)
  {
    CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
    if (!layer || layer->m_nBits == 24)
      return;
    const POINT client = {x, y};
    POINT p = {0, 0};
    g_paintContext.ClientToImage(&client, &p);
    DWORD v = 0;
    if (layer->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y), &v) < 0)
      return;
    // Takes the same path as a foreground colour notification, so clicks and colour changes fill
    // the filter alike.
    OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, static_cast<int>(v & 0xFF));
    return;
  }
  if (m_pBlockView && m_pBlockView != host.GetActiveView())
    host.SetViewWaitCursorFlag(m_pBlockView, TRUE);
  if (m_pBlockView != host.GetActiveView())
  {
    // The press may come in another view than the one holding the outline, which is erased there
    // before the pointer is replaced.
    EraseOutline();
    m_bShown = FALSE;
    m_pBlockView = host.GetActiveView();
  }
  CTiledImage* active = g_paintContext.GetActiveImage(m_pBlockView);
  // Without a visible active layer no stroke begins: m_bPressed stays false, and move and release
  // then do nothing.
  if (!active || !host.CheckActiveLayerVisible(m_pBlockView))
    return;
  m_pImage = active;
  ReadPage();
  // The outline must be gone before the solid preview is drawn. XORed over changed pixels later,
  // it would leave marks instead of vanishing.
  EraseOutline();
  const POINT p = ImagePoint(x, y);
  DrawBlock(static_cast<int>(p.x), static_cast<int>(p.y), m_nBlockWidth, m_nBlockHeight, kCopy);
  m_aStamps.assign(1, p);
  m_ptBlock = p;
  m_bPressed = TRUE;
  // With the capture, a release outside the view still arrives and ends the stroke.
  host.SetViewCapture(m_pBlockView);
}

void CBlockTool::OnLButtonUp(UINT, int x, int y)
{
  if (m_set.m_bPickMode || !m_bPressed)
    return;
  m_bPressed = FALSE;
  CPaintHost& host = PaintHost();
  host.ReleaseViewCapture(m_pBlockView);
  Commit();
  // Cleared only after Commit, which reads the stamps. The outline hidden at the press then
  // returns at the release point.
  m_aStamps.clear();
  m_ptBlock = ImagePoint(x, y);
  ShowOutline();
}

BLOCKSOURCE CBlockTool::Source(const CTiledImage& target) const
{
  BLOCKSOURCE s;
  s.bBlendable = target.m_nBits == 24 || target.m_nSepType == 2;
  s.nOpacity = AppState().m_nPenOpacity;
  const int k = m_set.m_nSource;
  if (k >= 1 && k <= static_cast<int>(m_set.m_apSources.size()))
  {
    s.pLayer = m_set.m_apSources[static_cast<std::size_t>(k - 1)];
    // A source deleted since the list was built counts as the colours, as a
    // chosen layer the rebuilt list no longer holds does.
    if (!g_paintContext.IsLayerOfActiveDocument(s.pLayer))
      s.pLayer = nullptr;
  }
  BuildBlockFilter(m_set.m_nFilterMode, m_set.m_aFilterColors, s.abPass);
  if (m_set.m_bStartValid)
  {
    // The offset maps the master point on the target to the slave point on the source. Slave (50,
    // 20) and master (10, 5) give (40, 15), so target pixel (10, 5) shows source pixel (50, 20).
    s.dx = m_set.m_nSlaveX - m_set.m_nMasterX;
    s.dy = m_set.m_nSlaveY - m_set.m_nMasterY;
  }
  return s;
}

void CBlockTool::Commit()
{
  CPaintHost& host = PaintHost();
  // The active layer is asked for again, and its depth decides in Source whether the opacity
  // applies.
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer || m_aStamps.empty())
    return;
  BLOCKSHAPE shape;
  shape.w = m_nBlockWidth;
  shape.h = m_nBlockHeight;
  shape.bEllipse = m_set.m_bEllipse;
  shape.bFill = m_set.m_bFill;
  shape.bOutline = m_set.m_bOutline;
  shape.nPen = AppState().m_nPenWidth;
  CommitBlocks(m_aStamps.data(), static_cast<int>(m_aStamps.size()), shape, *layer, Source(*layer));
  // The repaint replaces the previews with the layer's real pixels, including opacity and texture,
  // which the previews do not show.
  host.InvalidateView(host.GetActiveView(), nullptr, FALSE);
}

void CBlockTool::OnRButtonDown(UINT, int x, int y)
{
  if (m_set.m_bPickMode || !m_pImage)
    return;
  EraseOutline();
  m_ptBlock = ImagePoint(x, y);
  ShowOutline();
  // Starts each right press as a click; a move with the button held turns it into a resize.
  m_bRightDragged = FALSE;
}

void CBlockTool::OnRButtonUp(UINT, int, int)
{
  if (m_set.m_bPickMode || !m_pImage || m_bRightDragged)
    return;
  ToggleEllipse();
}

void CBlockTool::OnRButtonDblClk(UINT, int, int)
{
  if (m_set.m_bPickMode)
    return;
  // Makes the block square by its width. Instead of an erase, the whole view is repainted, and
  // OnViewDraw drops the old outline and draws the new one.
  m_nBlockHeight = m_nBlockWidth;
  PaintHost().InvalidateView(m_pBlockView, nullptr, FALSE);
}

void CBlockTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == kShift && !m_set.m_bPickMode)
  {
    m_nBlockHeight = m_nBlockWidth;
    PaintHost().InvalidateView(m_pBlockView, nullptr, FALSE);
  }
  else if (key == kSpace)
    ToggleEllipse();
}

BOOL CBlockTool::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
  CPaintHost& host = PaintHost();
  if (m_set.m_bPickMode)
  {
    host.SetResourceCursor(BLOCK_PICK_CURSOR);
    return TRUE;
  }
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (layer && m_pBlockView)
  {
    // The status text is refreshed here from the pointer's current position, then the base class
    // chooses the cursor.
    const POINT client = host.GetViewCursorPos(m_pBlockView);
    POINT p = client;
    g_paintContext.ClientToImage(&client, &p);
    host.SetStatusText(BlockStatusText(StatusUnitOf(layer), p, m_nBlockWidth, m_nBlockHeight, m_set.m_bEllipse).c_str());
  }
  return CPaintTool::OnSetCursor(wnd, hitTest, message);
}
