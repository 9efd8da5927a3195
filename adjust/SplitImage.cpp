/*
 * Cuts a layer into two new images and draws the XOR line that shows where the cut would fall.
 * Mouse moves shift the line and a right click turns it, while the space bar runs Split, which
 * reads the cursor afresh instead of using m_x and m_y. SplitLayer only reads the layer; its parts
 * go to the installed sink, which puts them into the document. A second XOR draw at the same place
 * erases the line, so m_bGuideShown must match the screen before position or direction changes.
 */
#include "adjust/SplitImage.h"

#include "adjust/SpaceTools.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/TimedProgress.h"

#include <utility>
#include <vector>

namespace
{

constexpr int kXor = 7;

// A local static is built on the first call, so a sink can be installed at any point of start-up.
// It begins empty, which Split checks for.
SplitPartsSink& Sink()
{
  static SplitPartsSink sink;
  return sink;
}

std::unique_ptr<CTiledImage> MakePart(CTiledImage* layer, int width, int height)
{
  auto part = std::make_unique<CTiledImage>();
  part->Create(width, height, layer->m_nBits, 0xFFFFFF);
  CPaintContext::CopyImageSettings(part.get(), layer);
  return part;
}

} // namespace

POINT LayerPixelUnderCursor(COstrelView* view, CTiledImage* layer)
{
  CPaintHost& host = PaintHost();
  const POINT client = host.GetViewCursorPos(view);
  POINT c{0, 0};
  host.ViewClientToImage(view, layer, &client, &c);
  return c;
}

SplitPartsSink SetSplitPartsSink(SplitPartsSink sink)
{
  return std::exchange(Sink(), std::move(sink));
}

// With H = 100 and g = 30, rows 0..29 go to a, and row 30 becomes row 0 of the 70 rows of b. A
// break thrown midway destroys both half-filled parts.
SPLITPARTS SplitLayer(CTiledImage* layer, int g, BOOL horizontal)
{
  SPLITPARTS parts;
  if (!layer)
    return parts;
  const int W = layer->m_nWidth, H = layer->m_nHeight;
  if (g < 1 || g >= (horizontal ? H : W))
    return parts;
  SPLITPARTS made;
  made.a = horizontal ? MakePart(layer, W, g) : MakePart(layer, g, H);
  made.b = horizontal ? MakePart(layer, W, H - g) : MakePart(layer, W - g, H);
  std::vector<BYTE> row(static_cast<std::size_t>(W) * layer->GetBytesPerPixel() + 16);
  CTimedProgressCtrl progress(H, nullptr);
  if (horizontal)
  {
    for (int y = 0; y < H; ++y)
    {
      StepOrBreak(progress, y);
      layer->ReadRowSpan(row.data(), y, 0, W);
      if (y < g)
        made.a->WriteRowSpan(row.data(), y, 0, W);
      else
        made.b->WriteRowSpan(row.data(), y - g, 0, W);
    }
    return made;
  }
  // A byte offset, not a pixel one: g = 10 at 3 bytes per pixel starts b at byte 30.
  const std::size_t offset = static_cast<std::size_t>(g) * layer->GetBytesPerPixel();
  // Each row is read once and its two ends go to the two parts. Rows of the
  // image itself are their own pixels whatever the repeat, so they move
  // without its mapping.
  for (int y = 0; y < H; ++y)
  {
    StepOrBreak(progress, y);
    layer->ReadRowSpan(row.data(), y, 0, W);
    made.a->WriteRowSpan(row.data(), y, 0, g);
    made.b->WriteRowSpan(row.data() + offset, y, 0, W - g);
  }
  return made;
}

CSplitImageTool::~CSplitImageTool()
{
  if (m_bGuideShown)
    DrawGuide();
}

// Toggles the line, so the same call draws and erases. The early returns leave m_bGuideShown as it
// was, because nothing was drawn.
void CSplitImageTool::DrawGuide()
{
  CPaintHost& host = PaintHost();
  if (!m_pView || !host.IsViewWindow(m_pView))
    return;
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  host.SelectDCPen(dc, DC_PEN_SOLID, 1, host.GetRubberBandColor());
  RECT rc{0, 0, 0, 0};
  host.GetViewClientRect(m_pView, &rc);
  if (m_bHorizontal)
    host.DrawDCLine(dc, rc.left, m_y, rc.right, m_y);
  else
    host.DrawDCLine(dc, m_x, rc.top, m_x, rc.bottom);
  host.ReleaseViewDC(m_pView, dc);
  m_bGuideShown = !m_bGuideShown;
}

void CSplitImageTool::OnMouseMove(UINT, int x, int y)
{
  if (m_bGuideShown)
    DrawGuide();
  m_x = x;
  m_y = y;
  DrawGuide();
}

void CSplitImageTool::OnRButtonDown(UINT, int x, int y)
{
  if (m_bGuideShown)
    DrawGuide();
  m_x = x;
  m_y = y;
  m_bHorizontal = !m_bHorizontal;
  OnSetCursor(nullptr, 0, 0);
  DrawGuide();
}

BOOL CSplitImageTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetResourceCursor(m_bHorizontal ? 315 : 316);
  return TRUE;
}

// Mode 1 relies on mode 0 having cleared the flag; over a line still on screen the XOR would erase
// it. m_x stays -1 until the first mouse event, so no line appears before that.
void CSplitImageTool::OnViewDraw(int mode, COstrelView*, CDC*)
{
  if (mode == 0)
    m_bGuideShown = FALSE; // the repaint wipes the screen
  else if (mode == 1 && m_x >= 0)
    DrawGuide();
  else if (mode == 2)
    PaintHost().InvalidateView(PaintHost().GetActiveView(), nullptr, TRUE);
}

void CSplitImageTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == VK_SPACE_BAR)
    Split();
}

BOOL CSplitImageTool::Split()
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  if (!layer || !doc)
    return FALSE;
  const POINT c = LayerPixelUnderCursor(m_pView, layer);
  if (c.x < 0 || c.y < 0 || c.x >= layer->m_nWidth || c.y >= layer->m_nHeight)
    return FALSE;
  SPLITPARTS parts;
  try
  {
    parts = SplitLayer(layer, m_bHorizontal ? c.y : c.x, m_bHorizontal);
  }
  catch (...)
  {
    ReportCaughtException();
    return FALSE;
  }
  // A cursor on the first row or column passes the bounds test above but gives g = 0, for which
  // SplitLayer returns null parts.
  if (!parts.a || !Sink())
    return FALSE;
  COstrelView* view = PaintHost().GetActiveView();
  // The sink may replace the active layer, so the layer pointer must not be used after this call.
  Sink()(view, std::move(parts));
  PaintHost().InvalidateView(view, nullptr, TRUE);
  return TRUE;
}
