#pragma once
// Results of the geometry commands join the harness's active document (kept
// alive here) as the document's AddLayer would add them; the previous sink
// comes back when this goes.
#include "adjust/RotateTool.h"
#include "tests/support/tools/ToolHarness.h"

#include <memory>
#include <vector>

class CHarnessResultLayers
{
public:
  explicit CHarnessResultLayers(CToolBench& bench)
  {
    m_old = SetResultLayerSink([this, &bench](COstrelView*, std::unique_ptr<CTiledImage> image) {
      CTiledImage* raw = image.get();
      m_layers.push_back(std::move(image));
      bench.Host().AddLayer(raw, true);
    });
  }
  ~CHarnessResultLayers() { SetResultLayerSink(std::move(m_old)); }
  CHarnessResultLayers(const CHarnessResultLayers&) = delete;
  CHarnessResultLayers& operator=(const CHarnessResultLayers&) = delete;

private:
  ResultLayerSink m_old;
  std::vector<std::unique_ptr<CTiledImage>> m_layers;
};
