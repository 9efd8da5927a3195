#include "tools/brushes/SmudgeLayerTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

namespace
{
constexpr int kXor = 7;
constexpr UINT kLeft = 0x0001, kRight = 0x0002;
constexpr UINT kEsc = 27, kSpace = 32;

int ReadKey(const char* key, int count)
{
  const int v = static_cast<int>(GetProfileInt(SMUDGELAYER_SECTION, key, 0));
  return v >= 0 && v < count ? v : 0;
}
} // namespace

void CSmudgeLayerTool::WriteStartupType()
{
  WriteProfileInt(SMUDGELAYER_SECTION, "TypeSel", SMUDGELAYER_MOVE);
}

CSmudgeLayerTool::CSmudgeLayerTool() : CBoxTool(TRUE, 40, TRUE)
{
  m_nOpacity = AppState().m_nPenOpacity;
  m_nType = ReadKey("TypeSel", 5);
  m_nDirection = ReadKey("Direction", 2);
  m_pLayer = ActiveLayer();
  BuildLayerTable();
  m_nLayerItem = ReadKey("Layers", static_cast<int>(m_layers.size()));
  AttachNamedPage(SMUDGELAYER_PAGE);
}

CSmudgeLayerTool::~CSmudgeLayerTool() = default;

BOOL CSmudgeLayerTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetStandardCursor(IDC_ARROW);
  return TRUE;
}

bool CSmudgeLayerTool::BlendEnabled() const
{
  return m_pLayer && (m_pLayer->m_nBits == 24 || m_pLayer->m_nSepType == 2);
}

void CSmudgeLayerTool::BuildLayerTable()
{
  m_layers.clear();
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(m_pView);
  if (!doc || !m_pLayer)
    return;
  const int active = host.GetActiveLayerIndex(doc);
  m_layers.push_back({active, m_pLayer, {}});
  const int count = host.GetLayerCount(doc);
  for (int i = 0; i < count && static_cast<int>(m_layers.size()) <= kMaxOtherLayers; ++i)
    if (i != active)
    {
      CTiledImage* layer = host.GetLayer(doc, i);
      m_layers.push_back({i, layer, layer ? layer->m_pszTitle : std::string()});
    }
  if (m_nLayerItem >= static_cast<int>(m_layers.size()))
    m_nLayerItem = 0;
}

void CSmudgeLayerTool::RebindActiveImage(CTiledImage*)
{
  m_pLayer = ActiveLayer();
  BuildLayerTable();
  RefreshPage();
}

void CSmudgeLayerTool::OnLayerNotify(CTiledImage* image, int)
{
  RebindActiveImage(image);
}

void CSmudgeLayerTool::OnActiveLayerChanged(CTiledImage* image)
{
  RebindActiveImage(image);
}

bool CSmudgeLayerTool::PaintBox()
{
  if (!m_pView || !m_pLayer)
    return false;
  CPaintHost& host = PaintHost();
  const POINT a = {m_ptBox.x - m_nBoxW, m_ptBox.y - m_nBoxH}, b = m_ptBox;
  POINT ca = a, cb = b;
  host.ViewImageToClient(m_pView, m_pLayer, &a, &ca);
  host.ViewImageToClient(m_pView, m_pLayer, &b, &cb);
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return false;
  if (m_bEllipse)
    host.DrawDCEllipse(dc, static_cast<int>(ca.x), static_cast<int>(ca.y), static_cast<int>(cb.x), static_cast<int>(cb.y));
  else
    host.DrawDCRect(dc, static_cast<int>(ca.x), static_cast<int>(ca.y), static_cast<int>(cb.x), static_cast<int>(cb.y));
  host.ReleaseViewDC(m_pView, dc);
  return true;
}

void CSmudgeLayerTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode == 2 || (m_pView && view != m_pView))
    return;
  m_pView = view;
  RestoreBox(mode);
}

void CSmudgeLayerTool::OnNotify(int code, int, int)
{
  if (code != TOOL_NOTIFY_OPACITY)
    return;
  m_nOpacity = AppState().m_nPenOpacity;
  RefreshPage();
}

void CSmudgeLayerTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pView)
    return;
  m_pView = nullptr;
  m_pLayer = nullptr;
  m_points.clear();
}

void CSmudgeLayerTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key != kEsc && key != kSpace)
    return;
  ShowBox(false);
  m_points.clear();
}

void CSmudgeLayerTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  if (layer != m_pLayer)
    RebindActiveImage(layer);
  ShowBox(false);
  m_ptBox = ToLayer(x, y);
  ShowBox(true);
  m_points.assign(1, m_ptBox);
  PaintHost().SetViewCapture(m_pView);
}

void CSmudgeLayerTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!m_pView || !m_pLayer)
    return;
  const POINT at = ToLayer(x, y);
  ShowBox(false);
  if (flags & kLeft)
  {
    if (!m_points.empty())
    {
      if (static_cast<int>(m_points.size()) < kMaxPoints)
        m_points.push_back(at);
      else
      {
        m_points.back() = at;
        PaintHost().Beep(1000, 500);
      }
    }
  }
  else if (flags & kRight)
    ResizeBox(at, 8);
  m_ptBox = at;
  ShowBox(true);
}

void CSmudgeLayerTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
  if (m_points.empty())
    return;
  const std::vector<POINT> points = std::move(m_points);
  m_points.clear();
  Operate(points);
}

void CSmudgeLayerTool::OnRButtonDown(UINT, int x, int y)
{
  m_bResized = false;
  CTiledImage* layer = ActiveLayer();
  if (layer != m_pLayer)
    RebindActiveImage(layer);
  ShowBox(false);
  m_ptBox = ToLayer(x, y);
  ShowBox(true);
}

void CSmudgeLayerTool::OnRButtonDblClk(UINT, int, int)
{
  ShowBox(false);
  m_nBoxH = m_nBoxW;
  ShowBox(true);
}

void CSmudgeLayerTool::Operate(const std::vector<POINT>& points)
{
  CPaintHost& host = PaintHost();
  CTiledImage* cur = m_pLayer;
  if (!cur || points.empty() || m_layers.empty())
    return;
  const LAYERITEM* item = m_nLayerItem > 0 && m_nLayerItem < static_cast<int>(m_layers.size()) ? &m_layers[m_nLayerItem] : nullptr;
  CTiledImage* other = item ? item->m_pLayer : nullptr;
  if (cur->m_nBits != 8 || (other && other->m_nBits != 8))
  {
    host.ShowMessage(SMUDGELAYER_STRING_8BIT);
    host.InvalidateView(m_pView, nullptr, FALSE);
    return;
  }
  const bool copy = m_nType == SMUDGELAYER_COPY_COLOR || m_nType == SMUDGELAYER_COPY_GRAY;
  const bool move = m_nType == SMUDGELAYER_MOVE;
  if ((copy || move) && !other)
  {
    host.ShowMessage(SMUDGELAYER_STRING_ANOTHER);
    return;
  }
  if (move && (cur->m_nSepType != 2 || other->m_nSepType != 2))
  {
    host.ShowMessage(SMUDGELAYER_STRING_8BIT);
    return;
  }
  const int w = m_nBoxW, h = m_nBoxH;
  const bool blend = BlendEnabled();
  const double a = blend ? m_nOpacity * 0.01 : 1.0;
  if (blend && m_bSoft)
    m_profile.SetSize(w, h);
  const bool soft = blend && m_bSoft && m_profile.Width() == w && m_profile.Height() == h;

  int minx = static_cast<int>(points[0].x), maxx = minx, miny = static_cast<int>(points[0].y), maxy = miny;
  for (const POINT& p : points)
  {
    minx = std::min(minx, static_cast<int>(p.x));
    maxx = std::max(maxx, static_cast<int>(p.x));
    miny = std::min(miny, static_cast<int>(p.y));
    maxy = std::max(maxy, static_cast<int>(p.y));
  }
  const int l = minx - w - 1, t = miny - h - 1, r = maxx + 1, b = maxy + 1;

  // One step holds both layers' rectangles when the other layer is written.
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  RECT saved;
  // A dab that cannot be taken back is not painted.
  bool kept = undo.SavePolygonAreaEx(points.data(), static_cast<int>(points.size()), w, h, 0, 0, &saved) == 0;
  const bool writesOther = other && (move || m_nDirection == 1);
  if (kept && writesOther)
  {
    g_paintContext.SetActiveLayerIndex(item->m_nIndex, m_pView);
    kept = undo.SavePolygonAreaEx(points.data(), static_cast<int>(points.size()), w, h, 0, 0, &saved) == 0;
    g_paintContext.SetActiveLayerIndex(m_layers[0].m_nIndex, m_pView);
  }
  if (!kept)
  {
    undo.EndStep();
    return;
  }
  try
  {
    const int mw = r - l, mh = b - t;
    CTiledImage mask;
    mask.Create(mw, mh, 8, 0);
    // The mask is drawn with the selection off; it comes back on every path.
    struct CRegionOff
    {
      BOOL m_bRegion = g_paintContext.SetRegionValid(FALSE);
      ~CRegionOff() { g_paintContext.SetRegionValid(m_bRegion); }
    };
    std::optional<CRegionOff> regionOff(std::in_place);
    std::vector<BYTE> mrow(static_cast<size_t>(w));
    for (const POINT& p : points)
    {
      const int bx = static_cast<int>(p.x) + 1 - l - w, by = static_cast<int>(p.y) + 1 - t - h;
      if (soft)
        for (int row = 0; row < h; ++row)
        {
          mask.GetRow(bx, by + row, w, mrow.data(), 0);
          for (int col = 0; col < w; ++col)
            mrow[col] = static_cast<BYTE>(std::min(255, mrow[col] + 255 - m_profile.GetWeight(col, row)));
          mask.PutRow(bx, by + row, w, mrow.data());
        }
      else if (m_bEllipse)
        g_paintContext.FillEllipse(&mask, 255, bx, by, bx + w, by + h);
      else
        g_paintContext.FillRect(&mask, 255, bx, by, bx + w, by + h);
    }
    regionOff.reset();

    std::vector<BYTE> m(static_cast<size_t>(mw)), c(m.size()), o(m.size(), 255);
    for (int y = t; y < b; ++y)
    {
      if (y < 0 || y >= cur->m_nHeight)
        continue;
      mask.GetRow(0, y - t, mw, m.data(), 0);
      cur->GetRow(l, y, mw, c.data(), 255);
      if (other)
        other->GetRow(l, y, mw, o.data(), 255);
      bool curChanged = false, otherChanged = false;
      for (int i = 0; i < mw; ++i)
      {
        if (!m[i])
          continue;
        const int cv = c[i], ov = o[i];
        if (copy)
        {
          const double f = a * m[i] / 255;
          if (m_nDirection == 0)
            c[i] = static_cast<BYTE>(f * ov + (1 - f) * cv), curChanged = true;
          else
            o[i] = static_cast<BYTE>(f * cv + (1 - f) * ov), otherChanged = true;
        }
        else if (move)
        {
          const double x = a * m[i] / 255;
          // Ink flows to the receiving layer: To gives the current layer's
          // ink away, From takes the other layer's.
          const int give = m_nDirection == 1 ? cv : ov, take = m_nDirection == 1 ? ov : cv;
          if (give >= 255)
            continue;
          int amount = static_cast<int>(x * (255 - give));
          if (take - amount < 0)
            amount = take;
          if (give + amount > 255)
            amount = 255 - give;
          const int newGive = give + amount, newTake = take - amount;
          c[i] = static_cast<BYTE>(m_nDirection == 1 ? newGive : newTake);
          o[i] = static_cast<BYTE>(m_nDirection == 1 ? newTake : newGive);
          curChanged = otherChanged = true;
        }
        else if (other)
        {
          // Darken and Lighten with "To" leave both layers as they are.
          if (m_nDirection == 1)
            continue;
          const double f = a / 2 * m[i] / 255;
          c[i] = static_cast<BYTE>(m_nType == SMUDGELAYER_DARKEN ? std::max(0.0, cv - f * (255 - ov))
                                                                 : std::min(255.0, cv + f * (255 - ov)));
          curChanged = true;
        }
        else
        {
          const int v = static_cast<int>(a * m[i]) / 2;
          c[i] = static_cast<BYTE>(m_nType == SMUDGELAYER_DARKEN ? std::max(0, cv - v) : std::min(255, cv + v));
          curChanged = true;
        }
      }
      if (curChanged)
        CPaintContext::PutSpanMasked(cur, l, y, mw, c.data());
      if (otherChanged && y < other->m_nHeight)
        CPaintContext::PutSpanMasked(other, l, y, mw, o.data());
    }
    cur->m_bModified = TRUE;
    if (writesOther)
      other->m_bModified = TRUE;
  }
  catch (const std::bad_alloc&)
  {
    host.ShowMemoryError();
  }
  undo.EndStep();
  host.InvalidateView(m_pView, nullptr, FALSE);
}
