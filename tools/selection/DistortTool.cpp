// The distort tool.
#include "tools/selection/DistortTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "platform/core/Processors.h"
#include "tools/selection/Warp.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

CDistortWorkers::~CDistortWorkers()
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
  }
  m_start.notify_all();
  for (std::thread& t : m_threads)
    t.join();
}

template <class Ready>
void CDistortWorkers::Watch(Ready ready)
{
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::microseconds(200);
  while (!ready() && Clock::now() < until)
    std::this_thread::yield();
}

void CDistortWorkers::Run(int units, int threads, const std::function<void(int)>& run)
{
  threads = std::clamp(threads, 1, std::max(units, 1));
  try
  {
    while (static_cast<int>(m_threads.size()) < threads - 1)
      m_threads.emplace_back([this] { Work(); });
  }
  catch (const std::system_error&)
  {
    // Fewer threads to be had: the others share the work.
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pJob = &run;
    m_nUnits = units;
    m_next.store(0);
    m_nWanted = threads - 1;
    m_nJoined = 0;
    m_failure = nullptr;
    m_generation.fetch_add(1);
  }
  if (threads > 1)
    m_start.notify_all();
  std::exception_ptr failure;
  try
  {
    for (int unit = m_next.fetch_add(1); unit < units; unit = m_next.fetch_add(1))
      run(unit);
  }
  catch (...)
  {
    failure = std::current_exception();
    m_next.store(units);
  }
  {
    // A worker looking from here on finds no job to join.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pJob = nullptr;
  }
  Watch([this] { return m_busy.load() == 0; });
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return m_busy.load() == 0; });
  if (!failure)
    failure = m_failure;
  lock.unlock();
  if (failure)
    std::rethrow_exception(failure);
}

void CDistortWorkers::Work()
{
  unsigned seen = 0;
  for (;;)
  {
    Watch([&] { return m_generation.load() != seen; });
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_bQuit && !m_pJob && m_generation.load() != seen)
    {
      // The run this thread saw start has ended already (a step's reading
      // of its rows is short): it watches for the next one, which follows
      // at once, rather than sleeping until woken.
      seen = m_generation.load();
      continue;
    }
    m_start.wait(lock, [&] { return m_bQuit || (m_pJob && m_generation.load() != seen); });
    if (m_bQuit)
      return;
    seen = m_generation.load();
    if (m_nJoined >= m_nWanted)
      continue;
    ++m_nJoined;
    m_busy.fetch_add(1);
    const std::function<void(int)>& run = *m_pJob;
    const int units = m_nUnits;
    lock.unlock();
    try
    {
      for (int unit = m_next.fetch_add(1); unit < units; unit = m_next.fetch_add(1))
        run(unit);
    }
    catch (...)
    {
      m_next.store(units);
      lock.lock();
      if (!m_failure)
        m_failure = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    if (m_busy.fetch_sub(1) == 1)
      m_done.notify_all();
  }
}

namespace
{
// A distort step takes a thread per this many pixels of its box. The
// workers live as long as the drag's scratch, so only the hand-over of a
// step's bands is paid at each step. On a quiet machine the box of half
// size 100 took 4.5 times its row copy on the three threads that one per
// 16 K pixels gave it, and under 3 times on eight.
constexpr std::size_t kDistortPixelsPerThread = 1 << 12;

// No box shows until the pointer has moved over the view.
constexpr POINT kNoCursor = {INT_MIN / 4, INT_MIN / 4};

int ReadHalfSize(const char* key)
{
  const int v = static_cast<int>(GetProfileInt("JiaoXieMove", key, 30));
  return v >= 1 && v <= 500 ? v : 30;
}

// Clamps a point into the repeat extent; with flag set, a cut at the right
// or bottom end is reported.
void ClampBoxPoint(const CTiledImage& image, POINT* p, BOOL flag, BOOL* right, BOOL* bottom)
{
  const WARPEXTENT e = GetWarpExtent(image);
  if (!e.bBounded)
    return;
  if (p->x < 0)
    p->x = 0;
  if (p->x >= e.width)
  {
    p->x = e.width - 1;
    if (flag)
      *right = TRUE;
  }
  if (p->y < 0)
    p->y = 0;
  if (p->y >= e.height)
  {
    p->y = e.height - 1;
    if (flag)
      *bottom = TRUE;
  }
}
} // namespace

BOOL DistortStep(CTiledImage& image, POINT o, POINT n, int mx, int my, int threads, DISTORTSCRATCH* scratch)
{
  if (image.m_nBits != 8 && image.m_nBits != 24)
    return FALSE;
  BOOL clampedRight = FALSE, clampedBottom = FALSE, unused = FALSE;
  POINT tl = {n.x - mx, n.y - my}, br = {n.x + mx, n.y + my};
  ClampBoxPoint(image, &tl, FALSE, &unused, &unused);
  ClampBoxPoint(image, &br, TRUE, &clampedRight, &clampedBottom);
  const int L = tl.x, T = tl.y, R = br.x, B = br.y;
  if (R <= L || B <= T)
    return FALSE;
  const int bpp = image.GetBytesPerPixel();
  const int snapW = R - L, snapH = B - T;
  DISTORTSCRATCH local;
  DISTORTSCRATCH& buffers = scratch ? *scratch : local;
  // Every byte of the snapshot is read from the layer and every byte of the
  // box that is written out was sampled first: neither needs clearing.
  const std::size_t rowBytes = static_cast<std::size_t>(snapW + 1) * bpp;
  std::vector<BYTE>& snapshot = buffers.snapshot;
  snapshot.resize(rowBytes * (snapH + 1));
  const LONG cx = n.x, cy = n.y;
  // Rows of the repeat's plane may show one pixel of the layer twice, and a
  // centre outside the layer gives spans outside the box: then the spans go
  // to the layer one by one in the quarters' order, clipped there, from the
  // calling thread.
  const bool direct = image.m_bRepeat || cx < L || cx > R || cy < T || cy > B;
  if (direct)
    threads = 1;
  else if (threads <= 0)
    threads = static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(GetUsableProcessorCount()), 8,
                                                      static_cast<std::size_t>(snapW) * snapH / kDistortPixelsPerThread + 1}));
  threads = std::clamp(threads, 1, snapH);
  const auto onThreads = [&](int units, const std::function<void(int)>& run) {
    if (!buffers.workers)
      buffers.workers = std::make_shared<CDistortWorkers>();
    buffers.workers->Run(units, threads, run);
  };
  // Two bands a thread: every band of the sampling passes all rows of the
  // four quarters to find its own.
  const int bands = threads == 1 ? 1 : std::min(2 * threads, snapH);
  const auto readRows = [&](int from, int to) {
    for (int y = from; y < to; ++y)
      image.GetRow(L, T + y, snapW + 1, snapshot.data() + rowBytes * y, 0);
  };
  if (threads == 1)
    readRows(0, snapH + 1);
  else
  {
    // Readers of one layer may read at once.
    const int readRowsEach = (snapH + 1 + bands - 1) / bands;
    onThreads(bands, [&](int band) {
      readRows(std::min(band * readRowsEach, snapH + 1), std::min((band + 1) * readRowsEach, snapH + 1));
    });
  }
  // Each quarter's three outer corners lie on the box's border and map to
  // themselves; the inner corner is the old centre.
  const auto quarters = [&](CWarpSampler& sampler) {
    WarpCell({L, T}, {cx, T}, {L, cy}, o, L, T, cx - L, cy - T, sampler);
    WarpCell({cx, T}, {R, T}, o, {R, cy}, cx, T, R - cx, cy - T, sampler);
    WarpCell(o, {R, cy}, {cx, B}, {R, B}, cx, cy, R - cx, B - cy, sampler);
    WarpCell({L, cy}, o, {L, B}, {cx, B}, L, cy, cx - L, B - cy, sampler);
  };
  if (direct)
  {
    CSnapshotSampler sampler(image, snapshot.data(), L, T, snapW, snapH);
    quarters(sampler);
  }
  else
  {
    // Bands of rows are sampled on threads into a box of memory, each row
    // noting its spans in the order they came (the second triangle of a
    // cell over the first along their diagonal); each band then writes its
    // rows to the layer.
    const std::size_t boxStride = static_cast<std::size_t>(snapW) * bpp;
    std::vector<BYTE>& box = buffers.box;
    box.resize(boxStride * snapH);
    std::vector<SNAPSHOTSPANS>& spans = buffers.spans;
    spans.assign(static_cast<std::size_t>(snapH), SNAPSHOTSPANS{});
    const int bandRows = (snapH + bands - 1) / bands;
    // The box row holds at every pixel the span written there last, which
    // is what the spans written one by one leave: each run of touching or
    // overlapping spans goes out as one write. A band's rows go to the
    // layer as soon as it is sampled (writers of different rows may write
    // at once; the samplers read the snapshot, not the layer).
    const auto writeRows = [&](int from, int to) {
      for (int y = from; y < to; ++y)
      {
        BYTE* row = box.data() + boxStride * y;
        const SNAPSHOTSPANS& s = spans[static_cast<std::size_t>(y)];
        int order[SNAPSHOTSPANS::kMaxSpans];
        for (int k = 0; k < s.count; ++k)
        {
          int at = k;
          for (; at > 0 && s.x[order[at - 1]] > s.x[k]; --at)
            order[at] = order[at - 1];
          order[at] = k;
        }
        for (int k = 0; k < s.count;)
        {
          const int x0 = s.x[order[k]];
          int x1 = x0 + s.n[order[k]];
          for (++k; k < s.count && s.x[order[k]] <= x1; ++k)
            x1 = std::max(x1, s.x[order[k]] + s.n[order[k]]);
          image.PutRow(x0, T + y, x1 - x0, row + static_cast<std::size_t>(x0 - L) * bpp);
        }
      }
    };
    const std::function<void(int)> sampleBand = [&](int band) {
      const int from = band * bandRows, to = std::min((band + 1) * bandRows, snapH);
      CSnapshotBoxSampler sampler(image, snapshot.data(), L, T, snapW, snapH, box.data(), boxStride, L, T,
                                  spans.data(), T + from, T + to);
      quarters(sampler);
      writeRows(from, to);
    };
    if (threads == 1)
      sampleBand(0);
    else
      onThreads(bands, sampleBand);
  }
  if (bpp == 1)
    DropStrayPixelsInLayerBox(image, L, T, R, B);
  BYTE px[3];
  if (clampedRight)
    for (int y = T; y <= B; ++y)
    {
      int x = R - 1, count = 1;
      image.GetRowClipped(&x, y, &count, px);
      if (count == 1)
        image.PutRow(R, y, 1, px);
    }
  if (clampedBottom)
    for (int x = L; x <= R; ++x)
    {
      int cx2 = x, count = 1;
      image.GetRowClipped(&cx2, B - 1, &count, px);
      if (count == 1)
        image.PutRow(x, B, 1, px);
    }
  return TRUE;
}

CDistortTool::CDistortTool() : m_ptCursor(kNoCursor)
{
  m_XPixel = ReadHalfSize("m_XPixel");
  m_YPixel = ReadHalfSize("m_YPixel");
  m_nPreviewHalfX = m_XPixel;
  m_nPreviewHalfY = m_YPixel;
  g_paintContext.EnablePenBar(FALSE, FALSE);
  m_pImage = g_paintContext.GetActiveImage(nullptr);
  m_pDialog = MakeToolPage(DISTORT_DIALOG, *this);
}

CDistortTool::~CDistortTool()
{
  CPaintHost& host = PaintHost();
  if (m_bLButtonDown)
    host.SetStandardCursor(IDC_ARROW);
  if (m_pView && host.IsViewWindow(m_pView))
    host.InvalidateView(m_pView, nullptr, TRUE);
  WriteProfileInt("JiaoXieMove", "m_XPixel", m_XPixel);
  WriteProfileInt("JiaoXieMove", "m_YPixel", m_YPixel);
  m_pDialog.reset();
}

void CDistortTool::RefreshDialog()
{
  if (auto* link = dynamic_cast<CDistortLink*>(m_pDialog.get()))
    link->RefreshDialog();
}

POINT CDistortTool::ToLayer(int x, int y) const
{
  return WarpClientToLayer(m_pView, m_pImage, {x, y});
}

void CDistortTool::DrawBox(POINT c, int hx, int hy) const
{
  if (c.x == kNoCursor.x && c.y == kNoCursor.y)
    return;
  const POINT corners[4] = {{c.x - hx, c.y - hy}, {c.x + hx, c.y - hy}, {c.x + hx, c.y + hy}, {c.x - hx, c.y + hy}};
  DrawWarpPolyline(m_pView, m_pImage, WARP_R2_XORPEN, corners, 4, TRUE);
}

void CDistortTool::DrawResizeBox() const
{
  DrawWarpPolyline(m_pView, m_pImage, WARP_R2_XORPEN, m_ptResize, 4, TRUE);
}

void CDistortTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode != 1 || view != m_pView || m_bLButtonDown)
    return;
  if (m_bRButtonDown)
    DrawResizeBox();
  else
    DrawBox(m_ptCursor, m_nPreviewHalfX, m_nPreviewHalfY);
}

void CDistortTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pView)
    return;
  m_pView = nullptr;
  Close();
}

void CDistortTool::OnLButtonDown(UINT, int x, int y)
{
  if (m_bLButtonDown || m_bRButtonDown || !m_pImage)
    return;
  CPaintHost& host = PaintHost();
  BOOL unused = FALSE;
  const POINT c = ToLayer(x, y);
  POINT tl = {c.x - m_XPixel, c.y - m_YPixel}, br = {c.x + m_XPixel, c.y + m_YPixel};
  ClampBoxPoint(*m_pImage, &tl, FALSE, &unused, &unused);
  ClampBoxPoint(*m_pImage, &br, FALSE, &unused, &unused);
  if (br.x == tl.x || br.y == tl.y)
    return;
  host.SetViewCapture(m_pView);
  DrawBox(m_ptCursor, m_nPreviewHalfX, m_nPreviewHalfY);
  m_ptCursor = kNoCursor;
  m_bLButtonDown = TRUE;
  m_ptCentre = c;
  ClampBoxPoint(*m_pImage, &m_ptCentre, FALSE, &unused, &unused);
  m_ptSaved = m_ptCentre;
  host.SetStandardCursor(WARP_NO_CURSOR);
  m_bUndoSaved = FALSE;
}

void CDistortTool::MoveStep(POINT pointer)
{
  CTiledImage& image = *m_pImage;
  if (image.m_nBits != 8 && image.m_nBits != 24)
    return;
  const int mx = m_XPixel, my = m_YPixel;
  const POINT o = m_ptCentre;
  POINT n = pointer;
  // The new centre stays strictly inside the old box: fast movements are
  // followed in steps of at most half size - 1.
  if (std::abs(n.x - o.x) >= mx)
    n.x = n.x > o.x ? o.x + mx - 1 : o.x - mx + 1;
  if (std::abs(n.y - o.y) >= my)
    n.y = n.y > o.y ? o.y + my - 1 : o.y - my + 1;
  BOOL unused = FALSE;
  ClampBoxPoint(image, &n, FALSE, &unused, &unused);
  POINT tl = {n.x - mx, n.y - my}, br = {n.x + mx, n.y + my};
  ClampBoxPoint(image, &tl, FALSE, &unused, &unused);
  ClampBoxPoint(image, &br, FALSE, &unused, &unused);
  if (br.x == tl.x || br.y == tl.y)
    return;
  CUndoManager& undo = AppState().m_undo;
  auto save = [&undo, mx, my](POINT c) {
    undo.BeginStep(FALSE);
    undo.SaveRectLTRB(c.x - 2 * mx, c.y - 2 * my, c.x + 2 * mx, c.y + 2 * my);
    undo.EndStep();
  };
  if (!m_bUndoSaved)
  {
    save(m_ptSaved);
    m_bUndoSaved = TRUE;
  }
  // The step writes the clamped box with both ends; the saved area ends
  // before its right column and bottom row.
  else if (tl.x < m_ptSaved.x - 2 * mx || br.x >= m_ptSaved.x + 2 * mx || tl.y < m_ptSaved.y - 2 * my ||
           br.y >= m_ptSaved.y + 2 * my)
  {
    save(n);
    m_ptSaved = n;
  }
  DistortStep(image, o, n, mx, my, 0, &m_scratch);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  m_ptCentre = n;
}

void CDistortTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (m_bLButtonDown)
  {
    if (m_pImage)
    {
      try
      {
        MoveStep(ToLayer(x, y));
      }
      catch (...)
      {
        ReportCaughtException();
      }
    }
    return;
  }
  if (m_bRButtonDown)
  {
    DrawResizeBox();
    const POINT p = ToLayer(x, y);
    const LONG dx = p.x - m_ptCursor.x, dy = p.y - m_ptCursor.y;
    m_ptResize[2].x += dx;
    m_ptResize[2].y += dy;
    m_ptResize[1].x = m_ptResize[2].x;
    m_ptResize[3].y = m_ptResize[2].y;
    m_ptCursor = p;
    DrawResizeBox();
    return;
  }
  DrawBox(m_ptCursor, m_nPreviewHalfX, m_nPreviewHalfY);
  m_ptCursor = ToLayer(x, y);
  DrawBox(m_ptCursor, m_XPixel, m_YPixel);
  m_nPreviewHalfX = m_XPixel;
  m_nPreviewHalfY = m_YPixel;
  host.SetStandardCursor(IDC_ARROW);
}

void CDistortTool::OnLButtonUp(UINT, int, int)
{
  if (!m_bLButtonDown)
    return;
  CPaintHost& host = PaintHost();
  m_bLButtonDown = FALSE;
  host.ReleaseViewCapture(m_pView);
  host.SetStandardCursor(IDC_ARROW);
  m_scratch = DISTORTSCRATCH(); // the buffers live for one drag
  Reset();
}

void CDistortTool::OnRButtonDown(UINT, int x, int y)
{
  if (m_bRButtonDown || m_bLButtonDown)
    return;
  PaintHost().SetViewCapture(m_pView);
  // The preview box gives way to the resize box.
  DrawBox(m_ptCursor, m_nPreviewHalfX, m_nPreviewHalfY);
  if (m_ptCursor.x == kNoCursor.x && m_ptCursor.y == kNoCursor.y)
    m_ptCursor = ToLayer(x, y);
  const POINT c = m_ptCursor;
  const int hx = m_nPreviewHalfX, hy = m_nPreviewHalfY;
  m_ptResize[0] = {c.x - hx, c.y - hy};
  m_ptResize[1] = {c.x + hx, c.y - hy};
  m_ptResize[2] = {c.x + hx, c.y + hy};
  m_ptResize[3] = {c.x - hx, c.y + hy};
  m_bRButtonDown = TRUE;
  DrawResizeBox();
}

void CDistortTool::OnRButtonUp(UINT, int, int)
{
  if (!m_bRButtonDown)
    return;
  PaintHost().ReleaseViewCapture(m_pView);
  DrawResizeBox();
  m_bRButtonDown = FALSE;
  m_XPixel = std::min(static_cast<int>(std::abs(m_ptResize[1].x - m_ptResize[0].x) / 2), 500);
  m_YPixel = std::min(static_cast<int>(std::abs(m_ptResize[3].y - m_ptResize[0].y) / 2), 500);
  Reset();
}

BOOL CDistortTool::OnSetCursor(CWnd*, UINT, UINT)
{
  // The pointer stays hidden while the content follows it.
  PaintHost().SetStandardCursor(m_bLButtonDown ? WARP_NO_CURSOR : IDC_ARROW);
  return TRUE;
}

void CDistortTool::Reset()
{
  CPaintHost& host = PaintHost();
  if (m_pView)
    host.InvalidateView(m_pView, nullptr, TRUE);
  m_pImage = g_paintContext.GetActiveImage(nullptr);
  m_bLButtonDown = m_bRButtonDown = FALSE;
  m_pView = host.GetActiveView();
  m_nPreviewHalfX = m_XPixel;
  m_nPreviewHalfY = m_YPixel;
  RefreshDialog();
  m_ptCursor = kNoCursor;
}

void CDistortTool::Close()
{
  PaintHost().PostToolCommand(WARP_CLEAR_ALL_TOOLS);
}
