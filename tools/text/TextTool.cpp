/*
 * Places a line of text over the active layer interactively. Key actions read the page's settings,
 * lay the text out and put a box in the view; the mouse then edits the box or the shape handle,
 * and the commit action renders the text into the layer. Box, handle and preview are XOR marks, so
 * they must be drawn again from unchanged state, or cleared by a repaint, before the state behind
 * them changes. m_bActive gates the marks, and m_bOutlinesRead gates rebuilding the preview
 * without a new layout. OnSetCursor leaves the hit in m_nHit, on which the button and move
 * handlers depend.
 */
#include "tools/text/TextTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "tools/text/OutlineProcessTool.h"
#include "platform/core/Profile.h"
#include "tools/common/ShapeMarks.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kXor = 7;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kGrey = 0xC0C0C0;
constexpr UINT kShiftFlag = 0x0004; // MK_SHIFT
constexpr int kHandleRadius = 4;
constexpr double kDegreesPerRadian = 57.29577951308232;

// The shape comes from the profile rather than through ReadSettings; with no entry stored it is 0,
// the straight text.
int ShapeFromProfile()
{
  return static_cast<int>(GetProfileInt("Text", "m_nShape", 0));
}

} // namespace

CTextTool::CTextTool()
{
  // One space, not an empty text, so the emptiness tests in OnKeyDown pass even before a page has
  // supplied any text.
  m_strText = " ";
  g_paintContext.EnablePenBar(TRUE, FALSE);
  AttachPage(MakeToolPage(TEXT_PAGE, *this));
}

CTextTool::~CTextTool() = default;

CTiledImage* CTextTool::Layer() const
{
  return g_paintContext.GetActiveImage(m_pView);
}

COstrelView* CTextTool::ActiveView() const
{
  return PaintHost().GetActiveView();
}

POINT CTextTool::ToClient(POINT image) const
{
  // Starts as the image point, so the result is defined even if the host writes nothing.
  POINT c = image;
  PaintHost().ViewImageToClient(m_pView, Layer(), &image, &c);
  return c;
}

POINT CTextTool::ToImage(POINT client) const
{
  return ViewClientToLayer(m_pView, client);
}

void CTextTool::ClientPoints(POINT (&out)[TEXT_BOX_POINTS]) const
{
  for (int i = 0; i < TEXT_BOX_POINTS; ++i)
    out[i] = ToClient(m_textBox.m_aPixels[i]);
}

void CTextTool::ReadPage()
{
  // The cast gives null both without a page and for a page that lacks the link; the settings then
  // stay as they are.
  if (auto* link = dynamic_cast<CTextPageLink*>(GetPage()))
    link->ReadSettings(*this);
}

void CTextTool::OnFontRefused()
{
  if (auto* link = dynamic_cast<CTextPageLink*>(GetPage()))
    link->FontRefused();
}

// The layout maps through the box as it stands.
void CTextTool::SyncPlacement()
{
  // The box owns centre and turn; these are copies, stale after any change of the box, hence the
  // calls before each layout, preview and commit.
  m_ptCentre = m_textBox.m_box.C;
  m_dAngle = m_textBox.m_box.A;
}

// --- Feedback (XOR: drawing twice erases) ------------------------------------

void CTextTool::DrawShapeHandle(CDC* dc)
{
  // The caller takes the DC in XOR mode and releases it, so a drag can erase and redraw this
  // circle alone without touching the box outline.
  CPaintHost& host = PaintHost();
  host.SelectDCPen(dc, DC_PEN_DOT, 2, kGreen);
  host.SelectDCBrush(dc, kGrey);
  const POINT h = ToClient(m_shape.m_ptHandle);
  DrawHandleCircle(dc, h.x, h.y, kHandleRadius);
}

void CTextTool::DrawBox()
{
  CPaintHost& host = PaintHost();
  const TEXTBOX& b = m_textBox.m_box;
  char status[96];
  std::snprintf(status, sizeof status, "Angle=%5.2f, Width=%d, Height=%d", b.A * kDegreesPerRadian, int(b.W), int(b.H));
  // The dotted outline in the rubber-band colour: a black pen would leave
  // the screen as it is under XOR, and the box would show only its handles.
  const COLORREF rubber = host.GetRubberBandColor();
  CDC* dc = host.GetViewDC(m_pView, kXor, rubber);
  if (dc)
  {
    POINT c[TEXT_BOX_POINTS];
    ClientPoints(c);
    host.SelectDCPen(dc, DC_PEN_DOT, 1, rubber);
    host.SelectDCBrush(dc, kGrey);
    // Starts and closes at point 1, passing the even points, then runs out to point 9, the turning
    // handle. Each segment is drawn once; one drawn twice in the same pass would cancel itself
    // under XOR.
    static constexpr int kOutline[] = {2, 4, 6, 8, 1, 9};
    g_paintContext.MoveTo(c[1].x, c[1].y, dc);
    for (int k : kOutline)
      g_paintContext.LineTo(c[k].x, c[k].y, dc);
    for (int k = 1; k <= 9; ++k)
      DrawHandleCircle(dc, c[k].x, c[k].y, kHandleRadius);
    if (m_shape.m_nShape != 0)
      DrawShapeHandle(dc);
    host.ReleaseViewDC(m_pView, dc);
  }
  host.SetStatusText(status);
}

void CTextTool::DrawPreview()
{
  if (m_aPreview.empty())
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXor, kGreen);
  if (!dc)
    return;
  const int zoom = host.GetViewZoom(m_pView);
  // The pen is as wide as the zoom's magnitude, at least 1: zoom 0 gives 1, -3 gives 3 and 4 gives
  // 4.
  host.SelectDCPen(dc, DC_PEN_SOLID, zoom == 0 ? 1 : zoom < 0 ? -zoom : zoom, kGreen);
  for (const std::vector<DPOINT>& contour : m_aPreview)
  {
    if (contour.empty())
      continue;
    const auto client = [&](DPOINT p) {
      return ToClient({CPathRaster::RoundPixel(p.x), CPathRaster::RoundPixel(p.y)});
    };
    const POINT first = client(contour.front());
    g_paintContext.MoveTo(first.x, first.y, dc);
    for (std::size_t i = 1; i < contour.size(); ++i)
    {
      const POINT p = client(contour[i]);
      g_paintContext.LineTo(p.x, p.y, dc);
    }
    g_paintContext.LineTo(first.x, first.y, dc);
  }
  host.ReleaseViewDC(m_pView, dc);
}

// Active off, then the view repaints at once: every XOR mark is gone.
void CTextTool::Repaint()
{
  // Must be cleared before UpdateView: that can enter OnViewDraw, which would put the marks back
  // while the flag is set. Callers restore them with Show or DrawAfterLayout.
  m_bActive = FALSE;
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  PaintHost().UpdateView(m_pView);
}

// Counterpart of Repaint: rebuilds the preview from the outlines already read, so changes of box
// or shape need no new layout. Called while the marks are still on screen it would erase them.
void CTextTool::Show()
{
  if (m_bOutlinesRead)
  {
    SyncPlacement();
    m_aPreview = BuildPreview();
  }
  DrawPreview();
  DrawBox();
  m_bActive = TRUE;
}

BOOL CTextTool::Layout()
{
  ++m_nLayouts;
  SyncPlacement();
  return LayoutText();
}

void CTextTool::PlaceAtScaleOne()
{
  // The base size comes from the layout, so this runs after Layout.
  m_dWidthFactor = m_dHeightFactor = 1.0;
  m_textBox.m_box.W = m_dBaseWidth;
  m_textBox.m_box.H = m_dBaseHeight;
  m_textBox.UpdateBoxPoints(&m_shape);
}

// After a Draw or font change: the box at scale 1 and the preview of the
// layout just made; a refused font stops here.
void CTextTool::DrawAfterLayout()
{
  const BOOL laidOut = Layout();
  if (m_bError)
  {
    // Active even after a refusal: the Refont action requires it before it tries another font.
    m_bActive = TRUE;
    return;
  }
  PlaceAtScaleOne();
  if (laidOut)
  {
    SyncPlacement();
    m_aPreview = BuildPreview();
    DrawPreview();
  }
  DrawBox();
  m_bActive = TRUE;
}

// --- Hooks ---------------------------------------------------------------------------

void CTextTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (!view || view != ActiveView())
    return;
  // Kept even while inactive, since the key and mouse handlers work on this view.
  m_pView = view;
  if (!m_bActive)
    return;
  if (mode == 2)
  {
    PaintHost().InvalidateView(view, nullptr, TRUE);
    return;
  }
  if (mode != 1)
    return;
  DrawBox();
  // A refused font is not laid out again on every repaint: its message and
  // the font dialog come once per Draw or font change.
  if (m_bError)
    return;
  ReadPage();
  if (Layout())
    DrawPreview();
}

BOOL CTextTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (!m_bActive || !Layer())
  {
    host.SetStandardCursor(IDC_ARROW);
    return TRUE;
  }
  // While a drag holds the capture the grabbed handle stays the hit.
  if (host.HasViewCapture(m_pView))
    return TRUE;
  POINT c[TEXT_BOX_POINTS];
  ClientPoints(c);
  const POINT shape = ToClient(m_shape.m_ptHandle);
  // For shape 0 the handle is not drawn, so the hit test gets null and cannot report it.
  const TEXTHIT hit = TextHitTest(c, m_shape.m_nShape != 0 ? &shape : nullptr, host.GetViewCursorPos(m_pView));
  m_nHit = hit.hit;
  if (hit.cursor >= IDC_TEXT_SIZENWSE)
    host.SetStandardCursor(hit.cursor);
  else
    host.SetResourceCursor(hit.cursor);
  return TRUE;
}

void CTextTool::OnLButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!ActiveView() || !Layer() || !m_bActive || m_nHit == TEXT_HIT_NONE)
    return;
  POINT c[TEXT_BOX_POINTS];
  ClientPoints(c);
  const POINT grabbed = m_nHit == TEXT_HIT_SHAPE ? ToClient(m_shape.m_ptHandle) : c[m_nHit];
  // The distance from the cursor to the grabbed point, so the handle does not jump to the cursor.
  // A handle at (100, 50) pressed at (97, 52) gives (3, -2); moving to (110, 60) then puts it at
  // (113, 58).
  m_ptDragOffset = {grabbed.x - x, grabbed.y - y};
  m_ptPress = {x, y};
  m_textBox.TakeSnapshot();
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  host.SetViewCapture(m_pView);
}

void CTextTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || !Layer() || !m_bActive)
    return;
  // Moves leave the factors alone until OnLButtonUp, so this remains the size from before the
  // drag.
  const double w0 = m_dWidthFactor * m_dBaseWidth, h0 = m_dHeightFactor * m_dBaseHeight;
  const POINT qi = ToImage({x + m_ptDragOffset.x, y + m_ptDragOffset.y});
  const DPOINT q = {double(qi.x), double(qi.y)};
  if (m_nHit == TEXT_HIT_INSIDE)
  {
    // Both ends are converted before subtracting, so slow drags lose nothing to rounding. If four
    // client pixels cover one image pixel, rounded down, x going 10, 11, 12 gives 2, 2, 3: one
    // pixel moved, where converting each step of 1 would give 0.
    const POINT now = ToImage({x, y}), before = ToImage(m_ptPress);
    // The first call erases the box at its old place, the second draws the new one. The preview
    // stays where it was until the button is released.
    DrawBox();
    m_textBox.Move({now.x - before.x, now.y - before.y}, &m_shape);
    DrawBox();
  }
  else if (m_nHit == TEXT_HIT_SHAPE)
  {
    CDC* dc = host.GetViewDC(m_pView, kXor, 0);
    if (dc)
      DrawShapeHandle(dc);
    m_shape.DragShapeHandle(m_textBox.m_box, q);
    if (dc)
    {
      DrawShapeHandle(dc);
      host.ReleaseViewDC(m_pView, dc);
    }
  }
  else if (m_nHit >= 1 && m_nHit <= TEXT_HIT_ROTATE)
  {
    DrawBox();
    m_textBox.DragHandle(m_nHit, q, w0, h0, (flags & kShiftFlag) != 0, &m_shape);
    DrawBox();
  }
  else
    return;
  // The next move measures from here, since Move is given only the step since the last message.
  m_ptPress = {x, y};
}

void CTextTool::OnLButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!ActiveView() || !Layer() || !m_bActive || m_nHit < TEXT_HIT_INSIDE || m_nHit > TEXT_HIT_SHAPE)
    return;
  Repaint();
  // Dragging the shape handle does not resize the box, so the factors are left as they are.
  if (m_nHit != TEXT_HIT_SHAPE)
    m_textBox.ApplyFactors(m_dBaseWidth, m_dBaseHeight, &m_dWidthFactor, &m_dHeightFactor);
  Show();
  m_ptPress = {x, y};
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  host.ReleaseViewCapture(m_pView);
}

void CTextTool::OnKeyDown(UINT key, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (!ActiveView())
    return;
  switch (TextKeyAction(key))
  {
  case TEXTKEY::Commit:
  {
    CTiledImage* layer = Layer();
    if (!layer || m_strText.empty() || m_aGlyphOutlines.empty())
      return;
    SyncPlacement();
    Commit();
    layer->m_bModified = TRUE;
    // The repaint brings up the rendered text; Show then puts the marks back over it, ready for
    // another commit.
    Repaint();
    Show();
    return;
  }
  case TEXTKEY::Respace:
    ReadPage();
    if (!m_bOutlinesRead)
      return;
    Repaint();
    Show();
    return;
  case TEXTKEY::Draw:
  {
    Repaint();
    ReadPage();
    RECT rc = {0, 0, 0, 0};
    host.GetViewClientRect(m_pView, &rc);
    m_dPenPos = 0.0;
    m_dWidthFactor = m_dHeightFactor = 1.0;
    m_shape.m_nShape = ShapeFromProfile();
    m_textBox.Reset(ToImage({(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2}), &m_shape);
    DrawAfterLayout();
    return;
  }
  case TEXTKEY::Turn:
    // The active flag stays set, so the repaint asked for here draws the turned box through
    // OnViewDraw.
    m_textBox.TurnNext(&m_shape);
    host.InvalidateView(m_pView, nullptr, TRUE);
    return;
  case TEXTKEY::Reshape:
  {
    const int shape = ShapeFromProfile();
    m_shape.m_nShape = shape;
    if (!m_bActive || !m_bOutlinesRead)
      return;
    Repaint();
    if (shape != 0)
    {
      m_shape.ChangeShape(shape);
      m_shape.SetShapeHandle(m_textBox.m_box);
    }
    Show();
    return;
  }
  case TEXTKEY::Refont:
    ReadPage();
    // A font picked after a refusal (the page reopens its font dialog) is
    // laid out at once, as one picked over a laid-out text is; the refused
    // font kept (the dialog cancelled) is not tried again.
    if (!m_bActive || m_strText.empty() || !(m_bOutlinesRead || m_bError))
      return;
    // Only face name, weight and italic are compared, so a change of size alone does not retry a
    // refused font.
    if (m_bError && std::strncmp(m_logFont.lfFaceName, m_refusedFont.lfFaceName, sizeof m_logFont.lfFaceName) == 0 &&
        m_logFont.lfWeight == m_refusedFont.lfWeight && m_logFont.lfItalic == m_refusedFont.lfItalic)
      return;
    m_bError = FALSE;
    Repaint();
    DrawAfterLayout();
    return;
  case TEXTKEY::Ignore:
    return;
  }
}

void RegisterTextTools()
{
  RegisterToolFactory(ID_TOOL_TEXT, "CTextTool", MakeToolFactory<CTextTool>());
}

void RegisterTextLibrary()
{
  RegisterTextTools();
  RegisterOutlineProcessTool();
}
