#pragma once
// The workspace of the brush tests: the tool harness's bench with one plain
// layer (one value everywhere), the view centred on it at 1:1, pen width,
// opacity and colours set, and the stroke events played through the bench as
// the view plays them, with the tablet's pressure where a test gives one.
#include "tests/support/tools/ToolHarness.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"

#include <memory>

class CBrushBench : public CToolBench
{
public:
  // A w x h layer of bits filled with fill (COLORREF or index); 8-bit
  // layers get a grey ramp.
  CBrushBench(int bits, int w, int h, DWORD fill)
  {
    m_layer = std::make_unique<CTiledImage>();
    m_layer->Create(w, h, static_cast<WORD>(bits), fill);
    for (int y = 0; y < h; ++y)
      m_layer->FillRowSpan(fill, y, 0, w);
    if (bits == 8)
      for (int i = 0; i < 256; ++i)
        m_layer->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    SetLayers({m_layer.get()});
    SetView(1, w / 2, h / 2, w, h);
    App().m_nPenWidth = 9;
    App().m_nPenOpacity = 100;
    App().m_crForeColor = 0x000000;
    App().m_nForeIndex = 0;
  }
  // The tool ends while the layer still exists.
  ~CBrushBench() { g_paintContext.DeleteCurrentTool(); }

  CTiledImage& Layer() { return *m_layer; }
  DWORD Pixel(int x, int y)
  {
    DWORD v = 0;
    m_layer->GetPixel(x, y, &v);
    return v;
  }
  // The pressure the tablet reports with the following events (0..255), -1
  // for a mouse.
  void Pressure(int pressure) { m_nPressure = pressure; }
  void Down(int x, int y) { Play(Script().Pressure(m_nPressure).Down(x, y)); }
  void Move(int x, int y) { Play(Script().Pressure(m_nPressure).Move(x, y)); }
  void Up(int x, int y) { Play(Script().Pressure(m_nPressure).Up(x, y)); }

private:
  std::unique_ptr<CTiledImage> m_layer;
  int m_nPressure = -1;
};
