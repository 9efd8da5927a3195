// The box tools against a plain loop over the same pixels in the same run
// (counter "ratio", goal 3 or less):
// - a clone pen commit of 2000 positions with a 200 x 200 soft elliptic box
//   on a 24-bit layer; the reference blends each position's box.
// - smudge moves of 15 pixels (5 dab steps each) at diameter 200 on a 24-bit
//   layer; the reference blends each step's dab square. Counter
//   "moves_per_s": the goal is 200 or more (200 mouse events a second on
//   one core).
// - a layer smudge Move between two 4000 x 4000 grey layers, the drag's
//   soft 200 x 200 boxes covering the whole layer; the reference moves ink
//   between the two layers' rows over the same rectangle. The Move runs with
//   the tool's own choice of threads and on one thread.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "bench/brushes/BlendLoop.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tools/brushes/CopyPenTool.h"
#include "tools/brushes/SmudgeLayerTool.h"
#include "tools/brushes/SmudgeTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
struct Workspace : COneLayerWorkspace
{
  Workspace() : COneLayerWorkspace(2600, 900)
  {
    app.m_nPenOpacity = 60;
    for (int y = 0; y < 900; ++y)
      for (int x = 0; x < 2600; x += 50)
        layer.FillRowSpan(static_cast<DWORD>(x * 0x010203 + y), y, x, 50);
  }
};

void BM_CopyPenCommit2000(benchmark::State& state)
{
  Workspace ws;
  auto* tool = new CCopyPenTool;
  g_paintContext.m_pTool = tool;
  tool->m_nBoxW = tool->m_nBoxH = 200;
  tool->m_ptOffset = {150, 40};
  std::vector<POINT> points(2000);
  for (int i = 0; i < 2000; ++i)
    points[i] = {400 + i, 450 + (i % 200) - 100};
  std::vector<BYTE> row;
  RunAgainstReference(
      state,
      [&] {
        tool->Commit(&ws.layer, points);
        return true;
      },
      [&] {
        for (const POINT& p : points)
          BlendRect(ws.layer, static_cast<int>(p.x) - 100, static_cast<int>(p.y) - 100, 200, 200, row);
      },
      [&] { ws.app.m_undo.Clear(); });
}

void BM_SmudgeMoves200(benchmark::State& state)
{
  Workspace ws;
  auto* tool = new CSmudgeTool;
  g_paintContext.m_pTool = tool;
  tool->m_nDiameter = 200;
  tool->m_nHardness = 40;
  tool->BuildProfile();
  std::vector<BYTE> row;
  long moves = 0;
  const double job = RunAgainstReference(
      state,
      [&] {
        for (int k = 0; k < 100; ++k)
          tool->Move(&ws.layer, {300 + 15 * k, 450}, {315 + 15 * k, 452}, 255, 255);
        return true;
      },
      [&] {
        for (int k = 0; k < 100; ++k)
          for (int s = 0; s < 5; ++s)
            BlendRect(ws.layer, 200 + 15 * k + 3 * s, 350, 200, 200, row);
      },
      [&] { moves += 100; });
  if (job > 0)
    state.counters["moves_per_s"] = moves / job;
}
// One view of one document with two grey layers; the active one can change.
class CTwoLayerBenchHost : public CPaintHost, public CSelectionSource
{
public:
  CTwoLayerBenchHost(CTiledImage* a, CTiledImage* b) : m_layers{a, b} {}
  COstrelView* GetActiveView() override { return reinterpret_cast<COstrelView*>(this); }
  BOOL IsViewWindow(COstrelView*) override { return TRUE; }
  COstrelDoc* GetViewDocument(COstrelView*) override { return reinterpret_cast<COstrelDoc*>(this); }
  int GetLayerCount(COstrelDoc*) override { return 2; }
  CTiledImage* GetLayer(COstrelDoc*, int index) override { return index == 0 || index == 1 ? m_layers[index] : nullptr; }
  int GetActiveLayerIndex(COstrelDoc*) override { return m_nActive; }
  int SetActiveLayer(COstrelDoc*, int index, BOOL) override
  {
    if (index == 0 || index == 1)
      m_nActive = index;
    return m_nActive;
  }
  BOOL IsLayerVisible(COstrelView*, int) override { return TRUE; }
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }

private:
  CTiledImage* m_layers[2];
  int m_nActive = 0;
  SELECTIONSTATE m_state;
};

struct LayerWorkspace
{
  static constexpr int kSide = 4000;
  LayerWorkspace() : host(&cur, &other)
  {
    StartBenchTileMemory();
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_nPenOpacity = 80;
    app.AllocateScreenBuffer(1 << 22);
    // The undo step holds both whole layers.
    app.m_undo.ResizePool(48 << 20);
    SetAppState(&app);
    for (CTiledImage* l : {&cur, &other})
    {
      l->Create(kSide, kSide, 8, 255);
      l->m_nSepType = 2;
    }
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      for (int x = 0; x < kSide; ++x)
        row[x] = static_cast<BYTE>((x + y) % 256);
      cur.WriteRowSpan(row.data(), y, 0, kSide);
      std::reverse(row.begin(), row.end());
      other.WriteRowSpan(row.data(), y, 0, kSide);
    }
  }
  ~LayerWorkspace()
  {
    g_paintContext.DeleteCurrentTool();
    SetAppState(nullptr);
  }
  LayerWorkspace(const LayerWorkspace&) = delete;
  LayerWorkspace& operator=(const LayerWorkspace&) = delete;

  CTiledImage cur, other;
  CTwoLayerBenchHost host;
  CAppState app;
};

// threads: the tool's own choice (0) or a fixed count.
void LayerSmudgeMove4000(benchmark::State& state, int threads)
{
  LayerWorkspace ws;
  auto* tool = new CSmudgeLayerTool;
  g_paintContext.m_pTool = tool;
  tool->m_nThreads = threads;
  tool->m_nType = SMUDGELAYER_MOVE;
  tool->m_nDirection = 1;
  tool->m_nLayerItem = 1;
  tool->m_bSoft = TRUE;
  tool->m_nBoxW = tool->m_nBoxH = 200;
  // Boxes every 190 pixels: the mask covers the whole layer.
  std::vector<POINT> points;
  for (int y = 200; y <= LayerWorkspace::kSide + 10; y += 190)
    for (int x = 200; x <= LayerWorkspace::kSide + 10; x += 190)
      points.push_back({x, y});
  // The undo pool's pages are touched once before the timing: the first
  // saves into a fresh pool pay its page faults, once per session, and
  // would otherwise stand for most of the figure. Each warm-up is undone.
  for (int k = 0; k < 2; ++k)
  {
    tool->Operate(points);
    ws.app.m_undo.Undo();
  }
  ws.app.m_undo.Clear();
  std::vector<BYTE> a, b;
  const int side = LayerWorkspace::kSide;
  RunAgainstReference(
      state,
      [&] {
        DWORD before = 0, after = 0;
        ws.cur.GetPixel(2000, 2001, &before);
        tool->Operate(points);
        ws.cur.GetPixel(2000, 2001, &after);
        if (after == before)
        {
          state.SkipWithError("the move changed nothing");
          return false;
        }
        return true;
      },
      [&] {
        a.resize(side);
        b.resize(side);
        for (int y = 0; y < side; ++y)
        {
          ws.cur.ReadRowSpan(a.data(), y, 0, side);
          ws.other.ReadRowSpan(b.data(), y, 0, side);
          for (int x = 0; x < side; ++x)
          {
            const int amount = std::min((255 - a[x]) * 3 / 4, static_cast<int>(b[x]));
            a[x] = static_cast<BYTE>(a[x] + amount);
            b[x] = static_cast<BYTE>(b[x] - amount);
          }
          ws.cur.WriteRowSpan(a.data(), y, 0, side);
          ws.other.WriteRowSpan(b.data(), y, 0, side);
        }
      },
      [&] { ws.app.m_undo.Clear(); });
}

void BM_LayerSmudgeMove4000(benchmark::State& state)
{
  LayerSmudgeMove4000(state, 0);
}

// The same on the calling thread alone.
void BM_LayerSmudgeMove4000OneThread(benchmark::State& state)
{
  LayerSmudgeMove4000(state, 1);
}
} // namespace

BENCHMARK(BM_CopyPenCommit2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SmudgeMoves200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerSmudgeMove4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LayerSmudgeMove4000OneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
