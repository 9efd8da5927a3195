#pragma once
// A test fixture over one CToolBench for tools tested on small layers given
// as text: the view shows the layers 1:1 with the layer origin at the client
// origin, so client points and layer pixels agree and hooks may be called
// with layer coordinates.
//
//   TEST_F(ToolBenchTest, ...)
//   {
//     CTiledImage* layer = AddLayer(8, {"0120", "0330"});
//     auto* tool = m_bench.Start<CMyTool>(id);
//     m_bench.Play(Script().Down(1, 1).Up(2, 1));
//     EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"0120", "0000"}));
//   }
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ToolBenchTest : public ::testing::Test
{
protected:
  ToolBenchTest() { m_bench.SetView(1, 100, 80, 200, 160); }
  // The tool ends while the test's layers still exist.
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }

  // Appends a layer made by MakeTextLayer (owned by the test), shows it and
  // makes it the active layer.
  CTiledImage* AddLayer(WORD bits, const std::vector<std::string>& rows, const std::vector<DWORD>& colours = {})
  {
    m_layers.push_back(MakeTextLayer(bits, rows, colours));
    std::vector<CTiledImage*> layers;
    for (auto& layer : m_layers)
      layers.push_back(layer.get());
    Host().SetLayers(layers);
    Host().SetActiveLayer(Host().Doc(), static_cast<int>(layers.size()) - 1, FALSE);
    return m_layers.back().get();
  }
  // The document selection: a mask over rect in which exactly the listed
  // layer pixels are selected.
  void SetSelection(RECT rect, const std::vector<POINT>& selected)
  {
    auto mask = std::make_unique<CTiledImage>();
    mask->Create(rect.right - rect.left, rect.bottom - rect.top, 8, 0xFF);
    for (POINT p : selected)
      mask->SetPixelRaw(0, p.x - rect.left, p.y - rect.top);
    Host().SetSelection(std::move(mask), rect);
  }
  CToolHost& Host() { return m_bench.Host(); }
  CAppState& App() { return m_bench.App(); }

  CToolBench m_bench;
  std::vector<std::unique_ptr<CTiledImage>> m_layers;
};
