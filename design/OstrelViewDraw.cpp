// COstrelView: painting. The composition itself is ViewCompose.cpp; here
// the view paints its result, the margins and the overlays.
#include "design/OstrelView.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WaitCursor.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"
#include "design/OstrelDoc.h"
#include "design/ViewCompose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Rounds half away from zero.
int RoundAway(double v)
{
  // The cast drops the fraction toward zero, so the half is added with the sign of the value: 2.5
  // becomes 3, -2.5 becomes -3 and -2.4 becomes -2.
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// A value of image pixels in the display unit (1 mm, 2 cm, 3 inch, else
// pixels).
double ToUnit(double v, int unit, int dpi)
{
  // A layer without a usable resolution is measured as 300 dpi, which also keeps the divisions
  // below from dividing by zero. At 300 dpi, 300 pixels are 25.4 mm, 2.54 cm or 1 inch.
  const double d = dpi > 0 ? dpi : 300;
  switch (unit)
  {
  case 1: return v / d * 25.4;
  case 2: return v / d * 2.54;
  case 3: return v / d;
  default: return v;
  }
}

// The scale of the rulers and the grid: image pixels per client pixel and
// the image point at the client origin, in the display unit.
struct RULERSCALE
{
  // Must be tested before upp is used: an invalid scale leaves upp at 0, and the callers divide by
  // it.
  bool bValid = false;
  double upp = 0;
  double X0 = 0;
  double Y0 = 0;
};

} // namespace

bool COstrelView::RipPreviewOn() const
{
  // Includes the test that a screener is installed, which is why RunRipPreview can call it without
  // asking again.
  return g_paintContext.m_bRipPreview && g_paintContext.m_pPreviewScreening && GetRipPreviewScreener();
}

// The order decides what lies on top: the tool's first pass, then the composed picture with the
// tool preview and the screen pattern already in its buffer, then grid, rulers and the tool's
// second pass, and last the hair cross.
void COstrelView::OnDraw(CDC* pDC)
{
  CProgramState* app = ProgramState();
  COstrelDoc* doc = GetDocument();
  if (!app || !doc)
    return;
  m_bInitialPending = false;
  RefreshCaption();
  // A view that has no visible layer chosen yet starts with the first one.
  if (doc->m_nLayerCount > 0 && m_visibleLayers.empty())
    m_visibleLayers.push_back(0);
  RECT area;
  // A result of 1 means an empty clip region. DrawGrid and DrawRulers take an empty area as the
  // whole client area.
  if (pDC->GetClipBox(&area) == 1)
    area = {0, 0, 0, 0};
  // The scroll bars cover the rest of the widget.
  RECT client;
  GetClientRect(&client);
  area.right = std::min(area.right, client.right);
  area.bottom = std::min(area.bottom, client.bottom);
  RunCommand([&] {
    // Held by a pointer outside the if, so that the wait cursor lasts until the drawing is
    // finished.
    std::unique_ptr<CWaitCursor> wait;
    if (m_bWaitCursorOnDraw)
      wait = std::make_unique<CWaitCursor>();
    // The cross is drawn with XOR: this pass takes the one on the screen away, and the pass at the
    // end puts it back. Every way out of the lambda needs both, or parts outside the repainted
    // area would lose their cross.
    if (app->m_bHairCross && g_bHairCrossShown)
      DrawHairCross(g_ptLastMouse);
    CPaintTool* tool = g_paintContext.m_pTool;
    if (tool)
      tool->OnViewDraw(0, this, pDC);
    RECT vis;
    CTiledImage* single = nullptr;
    // Shared by both ways out, so grid, rulers and the tool's second pass also appear when there
    // is no picture.
    auto overlays = [&] {
      if (app->m_bShowGrid)
        DrawGrid(pDC, area);
      if (app->m_bShowRuler)
      {
        DrawRulers(pDC, area);
        DrawRulerMarks(pDC, m_ptMouse.x, m_ptMouse.y);
      }
      // Read again from the context, since the tool that was current at the start may have ended
      // in one of the earlier hooks.
      if (CPaintTool* t = g_paintContext.m_pTool)
        t->OnViewDraw(1, this, pDC);
    };
    // After -1 vis may never have been set, so nothing below that uses it or the display buffer
    // may run.
    if (ComposeLayers(pDC, &vis, &single) == -1)
    {
      if (app->m_bHairCross && g_bHairCrossShown)
        DrawHairCross(g_ptLastMouse);
      overlays();
      return;
    }
    BITMAPINFOHEADER& header = app->m_bmiDisplay.bmiHeader;
    auto* info = reinterpret_cast<BITMAPINFO*>(&app->m_bmiDisplay);
    // The tool works on the screen buffer before it is sent to the device, so what it leaves there
    // shows in the same repaint.
    if (CPaintTool* t = g_paintContext.m_pTool)
      t->RenderPreview(this, single, info, app->m_pScreenBuf, vis.left, vis.top, vis.right, vis.bottom);
    // The screener is given an 8-bit stride, so a 24-bit composition must not get there.
    if (RipPreviewOn() && header.biBitCount == 8)
      RunRipPreview(&header, app->m_bmiDisplay.bmiColors, app->m_pScreenBuf);
    pDC->SetDIBitsToDevice(vis.left, vis.top, header.biWidth, header.biHeight, 0, 0, 0, header.biHeight,
                           app->m_pScreenBuf, info, DIB_RGB_COLORS);
    overlays();
    if (app->m_bHairCross && g_bHairCrossShown)
      DrawHairCross(g_ptLastMouse);
  });
  Workbench().DrawBuildStamp();
  // What the view shows the Navigator shows too: pixels a command changed,
  // a layer that changed size in place.
  if (app->m_pActiveView == this)
    Workbench().RefreshNavigator();
}

int COstrelView::ComposeLayers(CDC* pDC, RECT* vis, CTiledImage** single)
{
  CProgramState* app = ProgramState();
  COstrelDoc* doc = GetDocument();
  if (!app || !doc || doc->m_nLayerCount == 0 || !doc->GetActiveLayer() || m_visibleLayers.empty())
    return -1;
  COMPOSEINPUT in;
  in.geo = GetGeometry();
  if (RipPreviewOn())
  {
    // The screen pattern depends on the whole visible area.
    pDC->SelectClipRect(nullptr);
    in.area = {0, 0, in.geo.cx, in.geo.cy};
    update();
  }
  else
  {
    pDC->GetClipBox(&in.area);
    in.area.right = std::min(in.area.right, static_cast<LONG>(in.geo.cx));
    in.area.bottom = std::min(in.area.bottom, static_cast<LONG>(in.geo.cy));
  }
  in.layers = &doc->m_aLayers;
  in.nActive = doc->GetActiveLayerIndex();
  in.visible.assign(m_visibleLayers.begin(), m_visibleLayers.end());
  in.nLayerMode = doc->m_nLayerMode;
  COMPOSEOUTPUT out;
  // The leading colons pick the free function; without them the member of the same name would be
  // found.
  const int result =
    ::ComposeLayers(in, &app->m_bmiDisplay.bmiHeader, app->m_bmiDisplay.bmiColors, *app, &out);
  // The margins are painted whatever the result is; empty ones are skipped.
  for (int i = 0; i < out.nMargins; ++i)
  {
    const RECT& m = out.margins[i];
    if (m.right > m.left && m.bottom > m.top)
      pDC->FillSolidRect(m.left, m.top, m.right - m.left, m.bottom - m.top, VIEW_MARGIN_COLOR);
  }
  *vis = out.vis;
  *single = out.single;
  return result;
}

void COstrelView::RunRipPreview(BITMAPINFOHEADER* header, RGBQUAD* colors, BYTE* bits)
{
  CTiledImage* img = GetActiveLayer();
  if (!img)
    return;
  BYTE transfer[256];
  BuildRipPreviewColors(img, colors, transfer);
  GetRipPreviewScreener()(g_paintContext.m_pPreviewScreening, img, transfer, bits, header->biWidth,
                          header->biHeight, DibStride(header->biWidth, 8), m_nZoom);
}

// --- Rulers and grid ------------------------------------------------------------------------

namespace {

// upp and origin from the client corners, or invalid when the view shows
// no span.
RULERSCALE RulerScale(const COstrelView* view, CTiledImage* active, int cw, int ch, int unit)
{
  // The corners go to image pixels and back again. The second trip gives the client positions that
  // belong to those whole image pixels, so both spans describe the same stretch even when a corner
  // falls inside a pixel.
  RULERSCALE s;
  POINT p, q, c0, c1;
  view->ClientToImage(0, 0, &p, active);
  view->ImageToClient(p.x, p.y, &c0, active);
  view->ClientToImage(cw, ch, &q, active);
  view->ImageToClient(q.x, q.y, &c1, active);
  // Both corners on one client column would make the division below divide by zero.
  if (c1.x == c0.x)
    return s;
  // The horizontal span sets the scale for both axes. If 800 client pixels show 200 image pixels,
  // upp is 0.25 in pixels, or about 0.021 mm at 300 dpi.
  s.upp = ToUnit(static_cast<double>(q.x - p.x) / (c1.x - c0.x), unit, active->m_nDpi);
  s.X0 = ToUnit(p.x, unit, active->m_nDpi);
  s.Y0 = ToUnit(p.y, unit, active->m_nDpi);
  s.bValid = true;
  return s;
}

} // namespace

void COstrelView::DrawRulers(CDC* pDC, RECT area)
{
  CTiledImage* active = GetActiveLayer();
  CProgramState* app = ProgramState();
  if (!active || !app)
    return;
  const int s = m_nRulerSize;
  RECT client;
  GetClientRect(&client);
  const int CW = client.right, CH = client.bottom;
  if (area.right <= area.left || area.bottom <= area.top)
    area = client;
  // A repaint that touches neither ruler strip ends here, before any measuring.
  const bool meetsTop = area.left < CW && area.right > 0 && area.top < s && area.bottom > 0;
  const bool meetsLeft = area.left < s && area.right > 0 && area.top < CH && area.bottom > 0;
  if (!meetsTop && !meetsLeft)
    return;
  // The unit is in the low four bits of m_nUnits; ToUnit would treat a value with higher bits set
  // as pixels.
  const RULERSCALE sc = RulerScale(this, active, CW, CH, app->m_nUnits & 0xF);
  // Written as a negated comparison so that a NaN is turned away as well as zero and negative
  // scales.
  if (!sc.bValid || !(sc.upp > 0))
    return;
  static const double steps[] = {1,     2,     5,      10,     20,     50,      100,     200,     500,     1000,
                                 2000,  5000,  10000,  20000,  50000,  100000,  200000,  500000,  1000000, 2000000};
  // The labelled step is the first table value wider than 64 client pixels, and 5000000 when none
  // is. With upp 0.25 the limit is 16, so the step is 20 units, or 80 client pixels.
  double step = 5000000;
  for (double v : steps)
    if (v > 64 * sc.upp)
    {
      step = v;
      break;
    }
  // A step from the table is always at least 64 client pixels wide, so 0 can only come from the
  // fallback step at an extreme scale.
  const int n = static_cast<int>(step / sc.upp);
  if (n == 0)
    return;
  // Takes the finest division whose ticks are at least 5 client pixels apart. A step of 80 pixels
  // gives 10 parts of 8 pixels; the coarser 5 and 2 are reached only with the fallback step.
  const int m = n / 10 >= 5 ? 10 : n / 5 >= 5 ? 5 : 2;
  pDC->Rectangle(0, 0, CW, s);
  pDC->Rectangle(0, 0, s, CH);
  CFont font;
  // The size is in tenths of a point, so this is 6 point.
  font.CreatePointFont(60, "Small Fonts");
  CFont* oldFont = pDC->SelectObject(&font);
  const int lineHeight = std::max(pDC->GetTextExtent("0").cy, 1);

  auto drawAxis = [&](bool vertical) {
    const double origin = vertical ? sc.Y0 : sc.X0;
    const int length = vertical ? CH : CW;
    // The two extra steps cover the partial ones at both ends: 800 pixels at upp 0.25 and step 20
    // give 10 + 2 = 12.
    const int count = static_cast<int>(length * sc.upp / step + 2.0);
    // The last multiple of the step at or before the origin. For origin 37.5 and step 20 it is 20,
    // and with upp 0.25 p0 is -70, so the first label begins left of the view. floor keeps this
    // right for negative origins: -5 gives -20.
    const double start = static_cast<int>(std::floor(origin / step) * step);
    const int p0 = RoundAway((start - origin) / sc.upp);
    auto tick = [&](int at, int from, int to) {
      if (vertical)
      {
        pDC->MoveTo(from, at);
        pDC->LineTo(to, at);
      }
      else
      {
        pDC->MoveTo(at, from);
        pDC->LineTo(at, to);
      }
    };
    for (int k = 0; k < count; ++k)
    {
      const double offset = k * step;
      const int at = RoundAway(offset / sc.upp + p0);
      char label[32];
      // Labels carry no sign: the mark at -20 reads 20.
      std::snprintf(label, sizeof label, "%0.0f", std::fabs(start + offset));
      // The left ruler is too narrow for a number across, so its digits stand one below the other.
      if (vertical)
        for (int c = 0; label[c]; ++c)
          pDC->TextOut(1, at + 2 + c * lineHeight, std::string(1, label[c]));
      else
        pDC->TextOut(at + 1, 1, label);
      tick(at, s - 1, 0);
      // The tick for i = 0 falls on the long line just drawn, which does no harm.
      for (int i = 0; i < m; ++i)
        tick(RoundAway((i * step / m + offset) / sc.upp + p0), s - 1, s - 6);
      if (m == 10)
        tick(RoundAway((step / 2 + offset) / sc.upp + p0), s - 1, 5);
    }
  };
  pDC->MoveTo(0, s - 1);
  pDC->LineTo(CW, s - 1);
  drawAxis(false);
  drawAxis(true);
  // The font must be out of the device context before it is destroyed at the end of the function;
  // the pens below follow the same rule.
  pDC->SelectObject(oldFont);
}

void COstrelView::DrawRulerMarks(CDC* pDC, int x, int y)
{
  CProgramState* app = ProgramState();
  if (!app || app->m_bShowGrid)
    return;
  // R2_NOT inverts the pixels, so drawing the same marks again removes them. OnMouseMove uses this
  // to move them, and OnDraw puts them at m_ptMouse, where the next move expects to find them.
  const int old = pDC->SetROP2(R2_NOT);
  pDC->MoveTo(x, 0);
  pDC->LineTo(x, m_nRulerSize - 1);
  pDC->MoveTo(0, y);
  pDC->LineTo(m_nRulerSize - 1, y);
  pDC->SetROP2(old);
}

void COstrelView::DrawGrid(CDC* pDC, RECT area)
{
  CTiledImage* active = GetActiveLayer();
  CProgramState* app = ProgramState();
  if (!active || !app)
    return;
  RECT client;
  GetClientRect(&client);
  const int CW = client.right, CH = client.bottom;
  if (area.right <= area.left || area.bottom <= area.top)
    area = client;
  const RULERSCALE sc = RulerScale(this, active, CW, CH, app->m_grid.nUnit);
  if (!sc.bValid || sc.upp < 0.000001)
    return;
  double d = app->m_grid.dDistance / sc.upp;
  // A distance of zero must not reach the loop below, since doubling it would never end.
  if (!(d > 0))
    return;
  // Lines closer than 8 client pixels are thinned by doubling the distance. A 1 mm grid at 0.5 mm
  // per pixel starts at 2 pixels, goes to 4 and 8, and so shows every fourth line.
  while (d < 8.0)
    d *= 2;
  const double step = d * sc.upp;
  const int style = app->m_grid.nLineStyle == 1 ? PS_DASH : app->m_grid.nLineStyle == 2 ? PS_DOT : PS_SOLID;
  CPen pen(style, 1, static_cast<COLORREF>(app->m_grid.nColor));
  CPen* oldPen = pDC->SelectObject(&pen);
  const int vcount = static_cast<int>(CW * sc.upp / step + 2.0);
  double start = static_cast<int>(std::floor(sc.X0 / step) * step);
  int p0 = RoundAway((start - sc.X0) / sc.upp);
  for (int k = 0; k < vcount; ++k)
  {
    const int x = RoundAway(k * step / sc.upp + p0);
    // LineTo leaves out its end pixel, and the line runs a little past the area on both sides, so
    // it has no gap at the edge of a partial repaint.
    pDC->MoveTo(x, area.top - 1);
    pDC->LineTo(x, area.bottom + 2);
  }
  const int hcount = static_cast<int>(CH * sc.upp / step + 2.0);
  start = static_cast<int>(std::floor(sc.Y0 / step) * step);
  p0 = RoundAway((start - sc.Y0) / sc.upp);
  for (int k = 0; k < hcount; ++k)
  {
    const int y = RoundAway(k * step / sc.upp + p0);
    pDC->MoveTo(area.left - 1, y);
    pDC->LineTo(area.right + 2, y);
  }
  pDC->SelectObject(oldPen);
}

// --- Hair cross and marching ants ----------------------------------------------------------------

void COstrelView::DrawHairCross(QPoint screenPoint)
{
  CProgramState* app = ProgramState();
  if (!app)
    return;
  // The point is in screen coordinates. Because of the XOR pen, a second call with the same point
  // removes the cross, so whoever erases it must pass the point it was drawn with.
  const QPoint p = mapFromGlobal(screenPoint);
  RECT r;
  GetClientRect(&r);
  if (p.x() < r.left || p.x() >= r.right || p.y() < r.top || p.y() >= r.bottom)
    return;
  CClientDC dc(this);
  // The mask keeps the index within 0 to 7 whatever number is stored.
  CPen pen(PS_SOLID, 1, app->m_aRubberColors[app->m_nRubberLine & 7]);
  CPen* oldPen = dc.SelectObject(&pen);
  const int oldRop = dc.SetROP2(R2_XORPEN);
  // The crossing pixel is drawn once, so the cross shows it too.
  dc.MoveTo(r.left, p.y());
  dc.LineTo(r.right, p.y());
  // With p.y() at 50 the two parts cover rows 0 to 49 and 51 to the bottom. A single line would
  // XOR row 50 twice and bring the old pixel back.
  dc.MoveTo(p.x(), r.top);
  dc.LineTo(p.x(), p.y());
  dc.MoveTo(p.x(), p.y() + 1);
  dc.LineTo(p.x(), r.bottom);
  dc.SetROP2(oldRop);
  dc.SelectObject(oldPen);
}

// Draws the outline one step further on. It renders the visible part of the selection mask at
// screen size, finds the selected pixels that touch unselected ones, and colours them by a moving
// pattern.
void COstrelView::DrawSelectionOutline(BOOL bYieldToInput)
{
  COstrelDoc* doc = GetDocument();
  CTiledImage* active = GetActiveLayer();
  if (bYieldToInput && m_bButtonHeld)
    return;
  if (!doc || !active || doc->m_nOutlinePoints == 0 || !AppState().m_bRegionValid || !doc->m_pSelectionMask)
    return;
  // Runs from 0 to 7 to match the % 8 below, so the dashes move one pixel per call and repeat
  // after eight.
  m_nAntsPhase = m_nAntsPhase >= 7 ? 0 : m_nAntsPhase + 1;
  CTiledImage* mask = doc->m_pSelectionMask;
  RECT client;
  GetClientRect(&client);
  // Looks at least one pixel, or one zoom step, beyond each edge, so image pixels only partly in
  // view are included.
  const int grow = std::max(m_nZoom, 1);
  POINT a, b;
  ClientToImage(client.left - grow, client.top - grow, &a, active);
  ClientToImage(client.right + grow, client.bottom + grow, &b, active);
  const RECT sel = {doc->m_rcSelection.left, doc->m_rcSelection.top, doc->m_rcSelection.left + mask->m_nWidth,
                    doc->m_rcSelection.top + mask->m_nHeight};
  // The part of the selection that is in view, in image pixels; it is empty when the selection is
  // scrolled away.
  const RECT r = {std::max(a.x, sel.left), std::max(a.y, sel.top), std::min(b.x, sel.right),
                  std::min(b.y, sel.bottom)};
  if (r.right <= r.left || r.bottom <= r.top)
    return;
  POINT c1, c2;
  ImageToClient(r.left, r.top, &c1, active);
  ImageToClient(r.right, r.bottom, &c2, active);
  const int cw = c2.x - c1.x, ch = c2.y - c1.y;
  if (cw <= 0 || ch <= 0)
    return;
  // The row is cw + 2 bytes rounded up to a multiple of 4, as a DIB needs: cw = 10 gives 12.
  const int stride = ((cw + 5) / 4) * 4;
  // Starts as 255, unselected, and the mask is rendered one pixel in from each side. The frame
  // that remains lets the neighbour test run without bounds checks and gives an outline to pixels
  // at the mask's edge.
  std::vector<BYTE> buf(static_cast<size_t>(stride) * (ch + 2), 255);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = cw + 2;
  hdr.biHeight = ch + 2;
  hdr.biPlanes = 1;
  hdr.biBitCount = 8;
  if (active->m_pDibHeader)
  {
    hdr.biXPelsPerMeter = active->m_pDibHeader->biXPelsPerMeter;
    hdr.biYPelsPerMeter = active->m_pDibHeader->biYPelsPerMeter;
  }
  if (mask->RenderToDib(&hdr, buf.data(), 1, 1, cw, ch, r.left - sel.left, r.top - sel.top, r.right - r.left,
                        r.bottom - r.top, 0, 0) != 0)
    return;
  CClientDC dc(this);
  auto at = [&](int i, int j) { return static_cast<int>(buf[static_cast<size_t>(i) * stride + j]); };
  for (int i = 1; i <= ch; ++i)
    for (int j = 1; j <= cw; ++j)
    {
      // Four neighbours less four times the pixel itself. A selected 0 beside one unselected 255
      // gives 255 and is drawn; an unselected pixel beside a selected one gives -255 and is not.
      // The outline thus lies on the selected side.
      const int e = at(i + 1, j) + at(i - 1, j) + at(i, j - 1) + at(i, j + 1) - 4 * at(i, j);
      // DIB rows run from the bottom up, so i = 1 is the lowest client row, c1.y + ch - 1. Along a
      // row or column the pattern is four black pixels, then four white.
      if (e >= 255)
        dc.SetPixel(c1.x + j - 1, c1.y + ch - i, (m_nAntsPhase + i + j) % 8 < 4 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    }
}
