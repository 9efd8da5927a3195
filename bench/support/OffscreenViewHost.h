#pragma once
// The design view a tool draws its feedback on, offscreen, for the
// benchmarks that time that drawing: one layer shown at zoom 1 in a client
// area the size of the view's back buffer (a QImage), client point (0, 0)
// showing layer pixel origin, and view DCs over the back buffer that hold
// the pen, the hollow brush and the raster operation the design view's own
// would hold and draw as the design view's host draws on them.
#include "bench/OneLayerHost.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/gui/Dc.h"

#include <QImage>

class COffscreenViewHost : public COneLayerBenchHost
{
public:
  COffscreenViewHost(CTiledImage* layer, QImage* surface, POINT origin = {0, 0})
    : COneLayerBenchHost(layer), m_pSurface(surface), m_origin(origin), m_dc(surface)
  {
  }

  int GetViewZoom(COstrelView*) override { return 1; }
  BOOL GetViewClientRect(COstrelView*, RECT* rect) override
  {
    *rect = {0, 0, m_pSurface->width(), m_pSurface->height()};
    return TRUE;
  }
  BOOL GetDCClientRect(CDC*, RECT* rect) override { return GetViewClientRect(nullptr, rect); }
  int ViewClientToImage(COstrelView*, CTiledImage* image, const POINT* client, POINT* pixel) override
  {
    *pixel = {client->x + m_origin.x, client->y + m_origin.y};
    return image && pixel->x >= 0 && pixel->y >= 0 && pixel->x < image->m_nWidth && pixel->y < image->m_nHeight;
  }
  int ViewImageToClient(COstrelView*, CTiledImage*, const POINT* pixel, POINT* client) override
  {
    *client = {pixel->x - m_origin.x, pixel->y - m_origin.y};
    return client->x >= 0 && client->y >= 0 && client->x < m_pSurface->width() && client->y < m_pSurface->height();
  }
  CDC* GetViewDC(COstrelView*, int rop, COLORREF colour) override
  {
    m_pen.CreatePen(PS_SOLID, 1, colour);
    m_dc.SelectObject(&m_pen);
    m_brush.CreateSolidBrush(colour);
    m_brush.m_nStyle = BS_NULL;
    m_dc.SelectObject(&m_brush);
    m_dc.SetROP2(rop);
    return &m_dc;
  }
  void ReleaseViewDC(COstrelView*, CDC*) override { m_dc.SetROP2(R2_COPYPEN); }
  void SelectDCPen(CDC*, int style, int width, COLORREF colour) override { m_pen.CreatePen(style, width, colour); }
  void SelectDCBrush(CDC*, COLORREF colour) override { m_brush.CreateSolidBrush(colour); }
  void DrawDCLine(CDC* dc, int x1, int y1, int x2, int y2) override
  {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
  }
  void DrawDCPolylines(CDC* dc, const POINT* points, const int* counts, int polylines) override
  {
    dc->PolyPolyline(points, reinterpret_cast<const DWORD*>(counts), polylines);
  }
  void DrawDCEllipse(CDC* dc, int l, int t, int r, int b) override { dc->Ellipse(l, t, r, b); }

private:
  QImage* m_pSurface;
  POINT m_origin;
  CDC m_dc;
  CPen m_pen;
  CBrush m_brush;
};

// A benchmark's whole offscreen view: the layer it shows, the back buffer,
// the host and the application state. The input fills the layer, then calls
// Show, which makes this view the one the tools draw on; the destructor
// drops the tool and the state again.
struct COffscreenView
{
  COffscreenView(int clientWidth, int clientHeight, POINT origin = {0, 0})
    : surface(clientWidth, clientHeight, QImage::Format_RGB32), host(&layer, &surface, origin)
  {
  }
  ~COffscreenView()
  {
    g_paintContext.DeleteCurrentTool();
    SetAppState(nullptr);
  }
  COffscreenView(const COffscreenView&) = delete;
  COffscreenView& operator=(const COffscreenView&) = delete;
  void Show()
  {
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.AllocateScreenBuffer(surface.width() * surface.height() * 4);
    SetAppState(&app);
  }

  CTiledImage layer;
  QImage surface;
  COffscreenViewHost host;
  CAppState app;
};
