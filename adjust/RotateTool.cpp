/*
 * Measures the lean of a marked line, turns a copy of the layer by the resulting angle and passes
 * the copy to a sink that adds it to the document. Angle and line are kept in step both ways: a
 * drag goes through LineToAngle into m_set.dAngle, while an edit or a spin goes through
 * OnAngleEdited and moves m_pt2. The guide is drawn by XOR, so DrawGuide(FALSE) must run before
 * the mode, view or points it was drawn from change; otherwise the old lines stay on the screen.
 */
#include "adjust/RotateTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

namespace
{

constexpr double kDegrees = 57.29577951308232;
constexpr double kRadians = 0.017453292519943295;
constexpr int kXor = 7;
constexpr int kCrossCursor = 32515;
constexpr int IDS_CHOOSE_LAYER = 68;  // "Please choose active layer"
constexpr int IDS_CHOOSE_IMAGE = 90;  // "Please choose image"
constexpr int IDS_ONE_BIT_ROTATE = 92; // "1-bit picture can't rotate"

BOOL Close(POINT a, POINT b) { return std::abs(a.x - b.x) <= 10 && std::abs(a.y - b.y) <= 10; }

// The cast cuts towards zero, so the half is added on the side of the sign: -2.6 becomes -3.1 and
// then -3.
int RoundAway(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }

BOOL Rotatable(const CTiledImage* layer) { return layer && (layer->m_nBits == 8 || layer->m_nBits == 24); }

} // namespace

BOOL CanInterpolateLayer(const CTiledImage* layer)
{
  return layer && (layer->m_nBits == 24 || (layer->m_nBits == 8 && layer->m_nSepType == 2));
}

BOOL RotateLineToAngle(POINT first, POINT second, int mode, double* angle)
{
  if (Close(first, second))
    return FALSE;
  const double a = std::atan2(static_cast<double>(first.y - second.y), static_cast<double>(first.x - second.x));
  // In mode 1 the line from (0, 0) to (100, 10) has a = -174.29 degrees, negated 174.29; being
  // over 90 it loses 180 and ends at -5.71. Marked from the other end it gives -5.71 directly.
  double result = mode == 2 ? 90 - a * kDegrees : -a * kDegrees;
  while (result < -180)
    result += 360;
  while (result > 180)
    result -= 360;
  // A line has no direction.
  if (result < -90)
    result += 180;
  else if (result > 90)
    result -= 180;
  *angle = result;
  return TRUE;
}

// Inverse of RotateLineToAngle. For angles within -90 .. 90 the second point lands to the right of
// the first in mode 1 and below it in mode 2, so it may change sides; the guide runs through both
// sides of the first point and still shows the same line.
BOOL RotateAngleToLine(POINT first, POINT* second, int mode, double angle)
{
  if (mode == 0 || Close(first, *second))
    return FALSE;
  const double dx = first.x - second->x, dy = first.y - second->y;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double r = -(mode == 2 ? angle - 90 : angle) * kRadians;
  second->x = first.x + RoundAway(length * std::cos(r));
  second->y = first.y + RoundAway(length * std::sin(r));
  return TRUE;
}

// Just the sign of delta counts, and 0 steps up. The range stops the angle instead of wrapping it:
// 179.5 plus 1 gives 180.
double RotateSpinAngle(double angle, int delta, int mode)
{
  const double step = mode == 0 ? 1 : 0.005;
  return std::clamp(angle + (delta < 0 ? -step : step), -180.0, 180.0);
}

BOOL ParseRotateAngle(const char* text, double* angle)
{
  char* end = nullptr;
  const double v = CLocaleStrtod(text, &end);
  if (end == text)
    return FALSE;
  while (*end == ' ' || *end == '\t')
    ++end;
  // The range test is negated so that NaN, which fails both comparisons, is refused too. On
  // refusal *angle keeps its value.
  if (*end || !(v >= -180 && v <= 180))
    return FALSE;
  *angle = v;
  return TRUE;
}

std::unique_ptr<CTiledImage> RotateLayer(CTiledImage* layer, double degrees, BOOL antiAlias)
{
  while (degrees < 0)
    degrees += 360;
  // Needed after the first loop as well: a tiny negative angle such as -1e-20 plus 360 rounds to
  // exactly 360 and must become 0.
  while (degrees >= 360)
    degrees -= 360;
  const double r = degrees * kRadians;
  const int w = layer->m_nWidth, h = layer->m_nHeight;
  RECT b;
  // Turning about (0, 0) can take corners to negative coordinates, so the new size is the
  // difference of the bounds.
  CPaintContext::GetRotatedBounds(&b, r, 0, 0, w - 1, h - 1, 0, 0);
  auto image = std::make_unique<CTiledImage>();
  image->Create(b.right - b.left, b.bottom - b.top, layer->m_nBits, 0xFFFFFF);
  CPaintContext::CopyImageSettings(image.get(), layer);
  // Tested again on the layer being turned, since the setting may have been made while another
  // layer was active.
  const BOOL smooth = antiAlias && CanInterpolateLayer(layer);
  if (layer->m_nBits == 24)
    g_paintContext.RotateImage24(r, 0, 0, w - 1, h - 1, 0, 0, layer, image.get(), 3 * w, smooth, -1);
  else
    g_paintContext.RotateImage8(r, 0, 0, w - 1, h - 1, 0, 0, layer, image.get(), w, smooth, 255);
  return image;
}

BOOL RunShowingFailure(const std::function<void()>& work)
{
  try
  {
    work();
    return TRUE;
  }
  catch (...)
  {
    ReportCaughtException();
  }
  return FALSE;
}

namespace
{
// A static inside the function is constructed at the first call, so a sink can be installed even
// during static initialisation.
ResultLayerSink& Sink()
{
  static ResultLayerSink sink;
  return sink;
}
} // namespace

ResultLayerSink SetResultLayerSink(ResultLayerSink sink)
{
  return std::exchange(Sink(), std::move(sink));
}

void AddResultLayer(COstrelView* view, std::unique_ptr<CTiledImage> image)
{
  if (!Sink())
    return;
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(view);
  Sink()(view, std::move(image));
  // Counted after the sink has run, and relies on the sink appending: with three layers now in the
  // document, index 2 is shown.
  host.SetVisibleLayerList(view, {host.GetLayerCount(doc) - 1});
  host.InvalidateView(view, nullptr, TRUE);
}

CRotateTool::CRotateTool()
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (Rotatable(layer))
  {
    m_pGuideView = m_pView;
    m_pImage = layer;
  }
  m_pDialog = MakeToolPage("CImageRotateDlg", *this);
}

CRotateTool::~CRotateTool()
{
  DrawGuide(FALSE);
  // The page was given a reference to this tool, so it goes while all the members still exist.
  m_pDialog.reset();
}

// The points are stored in image pixels; converting at each use keeps the grab distance in Near at
// 5 client pixels whatever the zoom.
POINT CRotateTool::ToClient(POINT image) const
{
  POINT client{0, 0};
  PaintHost().ViewImageToClient(m_pGuideView, m_pImage, &image, &client);
  return client;
}

// Draws or erases with the same XOR strokes, and does nothing when the guide is already in the
// wanted state, so callers need not check first.
void CRotateTool::DrawGuide(BOOL shown)
{
  CPaintHost& host = PaintHost();
  if (m_set.nMode == 0 || !m_pGuideView || !m_pImage || shown == m_bLineShown || !host.IsViewWindow(m_pGuideView))
    return;
  const POINT a = ToClient(m_pt1), b = ToClient(m_pt2);
  if (CDC* dc = host.GetViewDC(m_pGuideView, kXor, host.GetRubberBandColor()))
  {
    host.SelectDCPen(dc, DC_PEN_SOLID, 1, host.GetRubberBandColor());
    if (m_set.nMode == 1)
      host.DrawDCLine(dc, 0, a.y, 2000, a.y);
    else
      host.DrawDCLine(dc, a.x, 0, a.x, 2000);
    // From the mirror image of b through a to b: a = (100, 100) and b = (150, 110) give a line
    // from (50, 90) to (150, 110).
    if (m_nPoints > 1)
      host.DrawDCLine(dc, 2 * a.x - b.x, 2 * a.y - b.y, b.x, b.y);
    host.ReleaseViewDC(m_pGuideView, dc);
  }
  m_bLineShown = !m_bLineShown;
}

// Leaves the angle alone while the points are still close, as they are right after the first
// press.
void CRotateTool::LineToAngle()
{
  if (m_nPoints < 2 || !RotateLineToAngle(m_pt1, m_pt2, m_set.nMode, &m_set.dAngle))
    return;
  if (m_onAngleChanged)
    m_onAngleChanged();
}

void CRotateTool::OnLButtonDown(UINT, int x, int y)
{
  if (m_set.nMode == 0)
    return;
  CPaintHost& host = PaintHost();
  const POINT click{x, y};
  if (m_nPoints == 2 && m_pGuideView != m_pView)
    return;
  if (m_nPoints == 2)
  {
    POINT pixel{0, 0};
    host.ViewClientToImage(m_pView, m_pImage, &click, &pixel);
    DrawGuide(FALSE);
    // The second point wins when both are in reach. A press away from both moves the second point
    // there.
    if (!Near(click, ToClient(m_pt2)) && Near(click, ToClient(m_pt1)))
    {
      m_pt1 = pixel;
      m_nDrag = 1;
    }
    else
    {
      m_pt2 = pixel;
      m_nDrag = 2;
    }
  }
  else
  {
    CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
    if (!layer)
    {
      host.ShowMessage(IDS_CHOOSE_LAYER);
      return;
    }
    if (!Rotatable(layer))
    {
      host.ShowMessage(IDS_ONE_BIT_ROTATE);
      return;
    }
    DrawGuide(FALSE);
    m_pGuideView = m_pView;
    m_pImage = layer;
    POINT pixel{0, 0};
    host.ViewClientToImage(m_pView, layer, &click, &pixel);
    // Both points start at the press and the second follows the drag, so one gesture marks the
    // line.
    m_pt1 = m_pt2 = pixel;
    m_nPoints = 2;
    m_nDrag = 2;
  }
  DrawGuide(TRUE);
  LineToAngle();
  host.SetViewCapture(m_pView);
}

void CRotateTool::OnMouseMove(UINT, int x, int y)
{
  if (m_set.nMode == 0 || !m_pGuideView || !m_pImage || m_pView != m_pGuideView)
    return;
  if (m_nPoints >= 2 && m_nDrag == 0)
    return;
  const POINT click{x, y};
  POINT pixel{0, 0};
  PaintHost().ViewClientToImage(m_pView, m_pImage, &click, &pixel);
  DrawGuide(FALSE);
  // Before the first press the first point follows the mouse, and the level or upright guide with
  // it.
  if (m_nPoints < 2 || m_nDrag == 1)
    m_pt1 = pixel;
  else
    m_pt2 = pixel;
  if (m_nPoints >= 2)
    LineToAngle();
  DrawGuide(TRUE);
}

void CRotateTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
  m_nDrag = 0;
}

void CRotateTool::OnRButtonDown(UINT, int, int)
{
  if (m_pView != m_pGuideView)
    return;
  DrawGuide(FALSE);
  m_nPoints = 0;
}

void CRotateTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (view != m_pGuideView || !m_pGuideView)
    return;
  if (mode == 0)
    m_bLineShown = FALSE; // the view composes its layers over the guide
  else if (mode == 1)
    DrawGuide(TRUE);
}

void CRotateTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pGuideView)
    return;
  // Cleared without drawing, as the view is going away; the destructor's DrawGuide then returns
  // early.
  m_bLineShown = FALSE;
  m_pGuideView = nullptr;
  m_pImage = nullptr;
  PaintHost().PostToolCommand(745);
}

BOOL CRotateTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  BOOL cross = FALSE;
  if (m_pView == m_pGuideView && m_pGuideView && m_nPoints > 0)
  {
    const POINT at = host.GetViewCursorPos(m_pView);
    cross = Near(at, ToClient(m_pt1)) || (m_nPoints == 2 && Near(at, ToClient(m_pt2)));
  }
  host.SetStandardCursor(cross ? kCrossCursor : IDC_ARROW);
  return TRUE;
}

void CRotateTool::SetMode(int mode)
{
  // Must come before the mode changes: the mode selects which line is drawn, and in mode 0
  // DrawGuide does nothing, so the old guide would stay.
  DrawGuide(FALSE);
  m_set.nMode = mode;
  m_nPoints = 0;
  DrawGuide(TRUE);
}

void CRotateTool::OnAngleEdited()
{
  if (m_set.nMode == 0 || m_nPoints < 2 || Close(m_pt1, m_pt2))
    return;
  DrawGuide(FALSE);
  RotateAngleToLine(m_pt1, &m_pt2, m_set.nMode, m_set.dAngle);
  DrawGuide(TRUE);
}

void CRotateTool::Spin(int delta)
{
  m_set.dAngle = RotateSpinAngle(m_set.dAngle, delta, m_set.nMode);
  if (m_onAngleChanged)
    m_onAngleChanged();
  OnAngleEdited();
}

BOOL CRotateTool::CanAntiAlias() const
{
  return CanInterpolateLayer(m_pImage);
}

// Turns the layer active at this moment, which need not be m_pImage, the one the line was marked
// on. The document is touched only after the turned image is complete.
BOOL CRotateTool::Rotate()
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  CTiledImage* layer = g_paintContext.GetActiveImage(view);
  if (!Rotatable(layer))
  {
    host.ShowMessage(IDS_CHOOSE_IMAGE);
    return FALSE;
  }
  std::unique_ptr<CTiledImage> image;
  if (!RunShowingFailure([&] { image = RotateLayer(layer, m_set.dAngle, m_set.bAntiAlias); }))
    return FALSE;
  DrawGuide(FALSE);
  AddResultLayer(view, std::move(image));
  host.PostToolCommand(745);
  return TRUE;
}

void CRotateTool::Cancel()
{
  PaintHost().PostToolCommand(745);
}
