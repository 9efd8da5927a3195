#include "tools/brushes/SmudgeLayerTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ShareUnits.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <thread>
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

namespace
{
// A box's coverage is laid out with this margin on every side, so that an
// outline drawn a pixel past the box is kept as the whole-mask drawing kept it.
constexpr int kStampMargin = 2;

// The rows of the mask are worked in bands; each band saves and touches only
// the columns its boxes reach, so a diagonal drag saves a strip, not its
// bounding box. At most kMaxBands bands per layer keep the undo ring's
// record count small on tall drags.
constexpr int kMinBandRows = 64;
constexpr int kMaxBands = 512;

// A thread more for every so many pixels the bands cover: below it, starting
// a thread costs more than it saves.
constexpr std::size_t kPixelsPerThread = 1 << 18;

struct BOXAT
{
  int x, y; // the stamp's top-left corner in mask coordinates
};

struct BAND
{
  int y0, y1, x0, x1; // mask rows [y0, y1) and columns [x0, x1)
};

// Move over one row's run: the ink each pixel passes, looked up in the
// drag's table (row m, column give), then taken from take and given to give.
// The look-ups run in a pass of their own so that the arithmetic after them
// runs in vectors. No coverage and a full giver pass nothing (their table
// entries are 0), so neither pass needs a test.
void PassInk(const BYTE* __restrict m, BYTE* __restrict give, BYTE* __restrict take, BYTE* __restrict amounts,
             const BYTE* __restrict flow, int len)
{
  for (int i = 0; i < len; ++i)
    amounts[i] = flow[static_cast<size_t>(m[i]) * 256 + give[i]];
  for (int i = 0; i < len; ++i)
  {
    const BYTE g = give[i], k = take[i];
    const BYTE amount = std::min(std::min(amounts[i], k), static_cast<BYTE>(255 - g));
    give[i] = static_cast<BYTE>(g + amount);
    take[i] = static_cast<BYTE>(k - amount);
  }
}
} // namespace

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
  const int w = std::max(m_nBoxW, 0), h = std::max(m_nBoxH, 0);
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
  // The mask's rectangle: every box ends at its point.
  const int l = minx - w - 1, t = miny - h - 1, r = maxx + 1, b = maxy + 1;
  const int mw = r - l, mh = b - t;
  const int sw = w + 2 * kStampMargin, sh = h + 2 * kStampMargin;
  std::vector<BOXAT> boxes;
  boxes.reserve(points.size());
  for (const POINT& p : points)
    boxes.push_back({static_cast<int>(p.x) + 1 - l - w - kStampMargin, static_cast<int>(p.y) + 1 - t - h - kStampMargin});

  // The bands, limited to the rows of the current layer's repeat extent
  // (the layer's own rows without a repeat; no other row is touched), each
  // as wide as the boxes that reach it.
  const RECT extent = cur->GetRepeatExtent();
  const int rowFirst = static_cast<int>(std::clamp<long long>(static_cast<long long>(extent.top) - t, 0, mh));
  const int rowEnd = static_cast<int>(std::clamp<long long>(static_cast<long long>(extent.bottom) - t, 0, mh));
  const int bandRows = std::max(kMinBandRows, (mh + kMaxBands - 1) / kMaxBands);
  std::vector<BAND> bands;
  for (int y0 = rowFirst; y0 < rowEnd; y0 += bandRows)
  {
    BAND band{y0, std::min(y0 + bandRows, rowEnd), mw, 0};
    for (const BOXAT& box : boxes)
      if (box.y < band.y1 && box.y + sh > band.y0)
      {
        band.x0 = std::min(band.x0, std::max(0, box.x));
        band.x1 = std::max(band.x1, std::min(mw, box.x + sw));
      }
    if (band.x0 < band.x1)
      bands.push_back(band);
  }

  // One step holds both layers' bands when the other layer is written.
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  // The undo manager saves from the active layer: the layer of index is made
  // active for its bands, and the current one again afterwards.
  const auto saveBands = [&](CTiledImage* layer, int index) {
    const bool switched = index != m_layers[0].m_nIndex;
    if (switched)
      g_paintContext.SetActiveLayerIndex(index, m_pView);
    bool saved = true;
    for (const BAND& band : bands)
    {
      int x = l + band.x0, y = t + band.y0, cx = band.x1 - band.x0, cy = band.y1 - band.y0;
      if (!layer->ClipRectToRepeat(&x, &y, &cx, &cy))
        continue; // nothing of the band lies on the layer
      if (undo.SaveRectLTRB(l + band.x0, t + band.y0, l + band.x1, t + band.y1) != 0)
      {
        saved = false;
        break;
      }
    }
    if (switched)
      g_paintContext.SetActiveLayerIndex(m_layers[0].m_nIndex, m_pView);
    return saved;
  };
  // A dab that cannot be taken back is not painted.
  bool kept = saveBands(cur, m_layers[0].m_nIndex);
  const bool writesOther = other && (move || m_nDirection == 1);
  // The layers whose pixels change (Darken and Lighten with "To" leave both
  // as they are).
  const bool curPixels = move || (copy ? m_nDirection == 0 : !other || m_nDirection == 0);
  const bool otherPixels = move || (copy && m_nDirection == 1);
  if (kept && writesOther)
    kept = saveBands(other, item->m_nIndex);
  if (!kept)
  {
    undo.EndStep();
    return;
  }
  try
  {
    // One box's coverage: 255 less the profile's weight when soft, else the
    // ellipse or rectangle drawn in 255 (with the selection off). Boxes add
    // up to at most 255.
    std::vector<BYTE> stamp(static_cast<size_t>(sw) * sh, 0);
    if (soft)
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
          stamp[static_cast<size_t>(row + kStampMargin) * sw + col + kStampMargin] =
              static_cast<BYTE>(255 - m_profile.GetWeight(col, row));
    else if (w > 0 && h > 0)
    {
      CTiledImage shape;
      shape.Create(sw, sh, 8, 0);
      // The selection comes back on every path.
      struct CRegionOff
      {
        BOOL m_bRegion = g_paintContext.SetRegionValid(FALSE);
        ~CRegionOff() { g_paintContext.SetRegionValid(m_bRegion); }
      } regionOff;
      if (m_bEllipse)
        g_paintContext.FillEllipse(&shape, 255, kStampMargin, kStampMargin, kStampMargin + w, kStampMargin + h);
      else
        g_paintContext.FillRect(&shape, 255, kStampMargin, kStampMargin, kStampMargin + w, kStampMargin + h);
      for (int row = 0; row < sh; ++row)
        shape.GetRow(0, row, sw, stamp.data() + static_cast<size_t>(row) * sw, 0);
    }

    // Move: the ink one pixel passes at coverage m to a giver at give,
    // computed once per drag.
    std::vector<BYTE> flow;
    if (move)
    {
      flow.resize(256 * 256);
      for (int mv = 0; mv < 256; ++mv)
      {
        const double x = a * mv / 255;
        for (int give = 0; give < 256; ++give)
          flow[static_cast<size_t>(mv) * 256 + give] = static_cast<BYTE>(static_cast<int>(x * (255 - give)));
      }
    }

    // Each band's mask is laid out one row at a time, just before the row is
    // worked, so that it is still in the nearest cache when it is read. Rows
    // never read or write another row's pixels, so bands go to threads, each
    // with a mask and rows of its own. Through a repeat, rows of the plane
    // may show one pixel of a layer twice: one thread works every band there,
    // in order.
    struct SCRATCH
    {
      std::vector<BYTE> mask, c, o, amounts;
      std::vector<const BOXAT*> reach;
    };
    const auto makeScratch = [&] {
      SCRATCH s;
      s.mask.resize(static_cast<size_t>(mw));
      s.c.resize(s.mask.size());
      s.o.assign(s.mask.size(), 255);
      s.amounts.resize(move ? s.mask.size() : 0);
      return s;
    };
    const auto workBand = [&](int unit, SCRATCH& s) {
      const BAND& band = bands[static_cast<size_t>(unit)];
      BYTE* const mask = s.mask.data();
      BYTE* const c = s.c.data();
      BYTE* const o = s.o.data();
      const int n = band.x1 - band.x0;
      s.reach.clear();
      for (const BOXAT& box : boxes)
        if (box.y < band.y1 && box.y + sh > band.y0)
          s.reach.push_back(&box);
      for (int y = band.y0; y < band.y1; ++y)
      {
        BYTE* m = mask + band.x0;
        std::fill_n(m, n, BYTE(0));
        for (const BOXAT* box : s.reach)
        {
          if (y < box->y || y >= box->y + sh)
            continue;
          const int x0 = std::max(0, box->x), x1 = std::min(mw, box->x + sw);
          const BYTE* p = stamp.data() + static_cast<size_t>(y - box->y) * sw + (x0 - box->x);
          for (int x = x0; x < x1; ++x, ++p)
            mask[x] = static_cast<BYTE>(std::min(255, mask[x] + *p));
        }
        // The row's covered run; the pixels between that the operation
        // leaves alone are written back as they were read.
        const BYTE* row = m;
        int first = 0, last = n - 1;
        while (first < n && !row[first])
          ++first;
        while (last > first && !row[last])
          --last;
        if (first >= n || !(curPixels || otherPixels))
          continue;
        const int len = last - first + 1, ly = t + y, lx = l + band.x0 + first;
        m = mask + band.x0 + first;
        cur->GetRow(lx, ly, len, c, 255);
        if (other)
          other->GetRow(lx, ly, len, o, 255);
        if (move)
        {
          // Ink flows to the receiving layer: To gives the current layer's
          // ink away, From takes the other layer's.
          BYTE* give = m_nDirection == 1 ? c : o;
          BYTE* take = m_nDirection == 1 ? o : c;
          PassInk(m, give, take, s.amounts.data(), flow.data(), len);
        }
        else
          for (int i = 0; i < len; ++i)
          {
            if (!m[i])
              continue;
            const int cv = c[i], ov = o[i];
            if (copy)
            {
              const double f = a * m[i] / 255;
              if (m_nDirection == 0)
                c[i] = static_cast<BYTE>(f * ov + (1 - f) * cv);
              else
                o[i] = static_cast<BYTE>(f * cv + (1 - f) * ov);
            }
            else if (other)
            {
              const double f = a / 2 * m[i] / 255;
              c[i] = static_cast<BYTE>(m_nType == SMUDGELAYER_DARKEN ? std::max(0.0, cv - f * (255 - ov))
                                                                     : std::min(255.0, cv + f * (255 - ov)));
            }
            else
            {
              const int v = static_cast<int>(a * m[i]) / 2;
              c[i] = static_cast<BYTE>(m_nType == SMUDGELAYER_DARKEN ? std::max(0, cv - v) : std::min(255, cv + v));
            }
          }
        if (curPixels)
          CPaintContext::PutSpanMasked(cur, lx, ly, len, c);
        if (otherPixels)
          CPaintContext::PutSpanMasked(other, lx, ly, len, o);
      }
    };
    int threads = m_nThreads;
    if (cur->m_bRepeat || (other && other->m_bRepeat))
      threads = 1;
    else if (threads <= 0)
    {
      std::size_t pixels = 0;
      for (const BAND& band : bands)
        pixels += static_cast<std::size_t>(band.x1 - band.x0) * (band.y1 - band.y0);
      threads = static_cast<int>(std::min<std::size_t>(
          {std::max(std::thread::hardware_concurrency(), 1u), 8, pixels / kPixelsPerThread + 1}));
    }
    // The workers' masked writes ask for the selection; asked once here
    // first, a document brings its record up to date on this thread, so
    // theirs only read it.
    if (CAppState& app = AppState(); app.m_pSelectionSource)
      app.m_pSelectionSource->GetActiveSelection();
    ShareUnits(static_cast<int>(bands.size()), threads, makeScratch, workBand, [](int) {});
    cur->m_bModified = TRUE;
    if (writesOther)
      other->m_bModified = TRUE;
  }
  catch (...)
  {
    // Memory, or a tile the swap file could not give back on a worker.
    ReportCaughtException();
  }
  undo.EndStep();
  host.InvalidateView(m_pView, nullptr, FALSE);
}
