#pragma once
// The paint host of the benchmarks that paint or save through the engine's
// tools: one view of one document whose only layer is the benchmark's, and
// no selection.
#include "imaging/AppState.h"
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
