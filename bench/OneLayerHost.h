#pragma once
// The paint host of the benchmarks that paint or save through the engine's
// tools: one view of one document whose only layer is the benchmark's, and
// no selection.
#include "bench/BenchInput.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

class COneLayerBenchHost : public CPaintHost, public CSelectionSource
{
public:
  explicit COneLayerBenchHost(CTiledImage* layer) : m_pLayer(layer) {}
  COstrelView* GetActiveView() override { return reinterpret_cast<COstrelView*>(this); }
  BOOL IsViewWindow(COstrelView*) override { return TRUE; }
  COstrelDoc* GetViewDocument(COstrelView*) override { return reinterpret_cast<COstrelDoc*>(this); }
  int GetLayerCount(COstrelDoc*) override { return 1; }
  CTiledImage* GetLayer(COstrelDoc*, int index) override { return index == 0 ? m_pLayer : nullptr; }
  int GetActiveLayerIndex(COstrelDoc*) override { return 0; }
  BOOL IsLayerVisible(COstrelView*, int index) override { return index == 0; }
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }

private:
  CTiledImage* m_pLayer;
  SELECTIONSTATE m_state;
};

// The program state of a benchmark that paints a 24-bit layer of the given
// size through the engine's tools: fresh tile memory, the app state on this
// host with a pen width of 200 and a screen buffer. The layer is grey until
// the benchmark paints it; the tool it puts in g_paintContext goes with it.
struct COneLayerWorkspace
{
  COneLayerWorkspace(int width, int height) : host(&layer)
  {
    StartBenchTileMemory();
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_nPenWidth = 200;
    app.AllocateScreenBuffer(1 << 22);
    SetAppState(&app);
    layer.Create(width, height, 24, 0x808080);
  }
  ~COneLayerWorkspace()
  {
    g_paintContext.DeleteCurrentTool();
    SetAppState(nullptr);
  }
  COneLayerWorkspace(const COneLayerWorkspace&) = delete;
  COneLayerWorkspace& operator=(const COneLayerWorkspace&) = delete;

  CTiledImage layer;
  COneLayerBenchHost host;
  CAppState app;
};
