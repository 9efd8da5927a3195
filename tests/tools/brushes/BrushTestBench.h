#pragma once
// The workspace of the brush tests: the tool harness's bench with plain
// layers (one value everywhere), pen width, opacity and colours set, and a
// host whose active layer can be hidden.
#include "tests/support/tools/ToolHarness.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"

#include <memory>

// The harness host with the active layer's visibility switchable.
class CBrushHost : public CToolHost
{
public:
  BOOL IsLayerVisible(COstrelView* view, int index) override
  {
    return !m_bHidden && CToolHost::IsLayerVisible(view, index);
  }
  bool m_bHidden = false;
};

class CBrushBench
{
public:
  // A w x h layer of bits filled with fill (COLORREF or index), zoom 1, the
  // view centred on the layer.
  CBrushBench(int bits, int w, int h, DWORD fill)
  {
    m_layer = std::make_unique<CTiledImage>();
    m_layer->Create(w, h, static_cast<WORD>(bits), fill);
    for (int y = 0; y < h; ++y)
      m_layer->FillRowSpan(fill, y, 0, w);
    if (bits == 8)
      for (int i = 0; i < 256; ++i)
        m_layer->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    // The bench's own host stays installed for the paint context; ours
    // answers the view and document questions.
    m_bench.App().m_pPaintHost = &m_host;
    m_bench.App().m_pSelectionSource = &m_host;
    m_host.SetLayers({m_layer.get()});
    m_bench.App().m_undo.LoadSettings();
    m_host.SetView(1, w / 2, h / 2, w, h);
    App().m_nPenWidth = 9;
    App().m_nPenOpacity = 100;
    App().m_crForeColor = 0x000000;
    App().m_nForeIndex = 0;
  }
  ~CBrushBench()
  {
    g_paintContext.DeleteCurrentTool();
    m_bench.App().m_pPaintHost = &m_bench.Host();
    m_bench.App().m_pSelectionSource = &m_bench.Host();
  }
  CBrushBench(const CBrushBench&) = delete;
  CBrushBench& operator=(const CBrushBench&) = delete;

  CAppState& App() { return m_bench.App(); }
  CTiledImage& Layer() { return *m_layer; }
  DWORD Pixel(int x, int y)
  {
    DWORD v = 0;
    m_layer->GetPixel(x, y, &v);
    return v;
  }
  template <class T> T* Start(UINT command)
  {
    g_paintContext.DeleteCurrentTool();
    m_host.m_nCommand = command;
    auto* tool = new T();
    m_host.m_nCommand = 0;
    g_paintContext.m_pTool = tool;
    return tool;
  }
  // Plays events straight into the current tool with the flags the view
  // passes (no repaint bookkeeping: brushes draw nothing between strokes).
  void Down(int x, int y) { g_paintContext.m_pTool->OnLButtonDown(1, x, y); }
  void Move(int x, int y, UINT flags = 1) { g_paintContext.m_pTool->OnMouseMove(flags, x, y); }
  void Up(int x, int y) { g_paintContext.m_pTool->OnLButtonUp(0, x, y); }

  CToolBench m_bench;
  CBrushHost m_host;
  std::unique_ptr<CTiledImage> m_layer;
};
