/*
 * Paints a freehand stroke as a chain of dots, one segment per mouse move. The button press opens
 * the undo step and takes the view capture, each move continues from the stored last point and
 * pressure, and the release closes the step and frees the capture. The capture and m_bHasLast
 * together mark a running stroke, so moves outside one paint nothing. Areas are saved for undo
 * before their dots are drawn.
 */
#include "tools/brushes/PencilTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const char* const kSection = "Pencil";
constexpr UINT kKeyP = 'P', kKeyY = 'Y';
} // namespace

CPencilTool::CPencilTool() : CBrushTool(TRUE, TRUE)
{
  g_paintContext.EnablePenTipShape(TRUE);
  m_bSize = GetProfileInt(kSection, "bSize", 1) != 0;
  AttachNamedPage(PENCIL_PAGE);
}

CPencilTool::~CPencilTool()
{
  WriteProfileInt(kSection, "bSize", m_bSize);
}

void CPencilTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key != kKeyP && key != kKeyY)
    return;
  m_bSize = !m_bSize;
  RefreshPage();
}

void CPencilTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  // A pressure stroke starts at its thinnest; without tablet data it paints
  // nothing until the size stops following the pressure.
  const int p = !m_bSize ? 255 : (m_bTabletData ? 1 : 0);
  host.SetViewCapture(m_pView);
  const POINT at = ToLayer(x, y);
  const int ax = static_cast<int>(at.x), ay = static_cast<int>(at.y);
  const int size = p * AppState().m_nPenWidth / 255;
  undo.SaveRectLTRB(ax - size, ay - size, ax + size, ay + size);
  // The division truncates: pressure 1 at width 20 gives size 0, so the press draws no dot and the
  // stroke's first dots come from a move.
  if (size > 0)
    g_paintContext.DrawDot(layer, PaintValue(*layer), ax, ay, size);
  const int grow = size * std::max(1, host.GetViewZoom(m_pView)) / 2 + 1;
  const RECT rc = {x - grow, y - grow, x + grow, y + grow};
  host.InvalidateView(m_pView, &rc, FALSE);
  m_ptLast = at;
  m_nLastPressure = p;
  m_bHasLast = true;
  m_lastSizes.assign(1, size);
}

void CPencilTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || !m_bHasLast)
    return;
  if (m_bSize && !m_bTabletData)
    return;
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  const int width = AppState().m_nPenWidth;
  const int c = m_bSize ? std::max(0, m_nTabletPressure) : 255;
  const POINT a = m_ptLast;
  const int pa = m_nLastPressure;
  const POINT b = ToLayer(x, y);
  // Rounded, but at least 1, so the lightest pressure still gives a dot size: pressure 128 at
  // width 20 gives 10.
  const int g = std::max(1, static_cast<int>(pa * width / 255.0 + 0.5));
  const int l = std::max(1, static_cast<int>(c * width / 255.0 + 0.5));
  const int grow = std::max(g, l);
  const int ax = static_cast<int>(a.x), ay = static_cast<int>(a.y);
  const int bx = static_cast<int>(b.x), by = static_cast<int>(b.y);
  // Must come before the dots change the layer; no size between the two ends exceeds grow.
  AppState().m_undo.SaveRectLTRB(std::min(ax, bx) - grow, std::min(ay, by) - grow, std::max(ax, bx) + grow,
                                 std::max(ay, by) + grow);
  const int dist = std::max(1, static_cast<int>(std::hypot(bx - ax, by - ay) + 0.5));
  const POINT ends[2] = {a, b};
  std::vector<POINT> line(static_cast<std::size_t>(std::abs(bx - ax) + std::abs(by - ay) + 4));
  CPathRaster raster;
  const int rc = raster.RasterizePolyline(ends, 2, line.data(), static_cast<int>(line.size()));
  const int n = rc == TR_SUCCESS ? raster.m_nOut : 0;
  const int paint = PaintValue(*layer);
  m_lastSizes.clear();
  for (int i = 0; i < n; ++i)
  {
    // The size changes linearly with the dot's index: from 2 to 6 over a distance of 8, dot 4 gets
    // 4.
    const int size = g == l ? g : static_cast<int>((l - g) * static_cast<double>(i) / dist + g + 0.5);
    m_lastSizes.push_back(size);
    g_paintContext.DrawDot(layer, paint, static_cast<int>(line[i].x), static_cast<int>(line[i].y), size);
  }
  // The next segment starts from the pressure the last dot reached, which
  // lies between the two ends' pressures.
  const int reached = static_cast<int>((n > 0 ? n - 1 : 0) * static_cast<double>(c - pa) / dist + pa + 0.5);
  // On a diagonal of 10 by 10, dist is 14 but the last of 11 dots has index 10, so a change from
  // 100 towards 170 only reaches 150. The clamp matters when the line has more steps than dist.
  m_nLastPressure = std::clamp(reached, std::min(pa, c), std::max(pa, c));
  m_ptLast = b;
  RepaintSegment(layer, a, x, y, grow);
}

void CPencilTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  // Keeps EndStep paired with the BeginStep of a press that found a layer.
  if (!host.HasViewCapture(m_pView))
    return;
  AppState().m_undo.EndStep();
  host.ReleaseViewCapture(m_pView);
  m_bHasLast = false;
  host.InvalidateView(m_pView, nullptr, TRUE);
}
