#pragma once
// A progress display that, at step k, sends the given tiles to the swap file
// and cuts the file short, so that those tiles can no longer be read back: a
// swap read failure in the middle of a layer operation. It answers the step
// with `answer` (VK_ESCAPE for an Esc at that moment, 0 to let the work go on
// into the lost tiles).
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <unistd.h>

#include <set>
#include <vector>

class CSwapLossAtStep : public CProgressBackend
{
public:
  CSwapLossAtStep(int step, std::vector<IMAGETILE*> lost, int answer)
    : m_nStep(step), m_lost(std::move(lost)), m_nAnswer(answer)
  {
    m_pOld = SetProgressBackend(this);
  }
  ~CSwapLossAtStep() override { SetProgressBackend(m_pOld); }
  CSwapLossAtStep(const CSwapLossAtStep&) = delete;
  CSwapLossAtStep& operator=(const CSwapLossAtStep&) = delete;
  void Begin(CTimedProgressCtrl*) override {}
  void End(CTimedProgressCtrl*) override {}
  int Step(CTimedProgressCtrl*) override
  {
    if (++m_nSteps != m_nStep)
      return 0;
    for (IMAGETILE* t : m_lost)
      g_tileMemory.EvictTile(t);
    m_bCut = ::truncate(g_tileMemory.GetSwapPath().c_str(), 0) == 0;
    return m_nAnswer;
  }

  bool m_bCut = false;

private:
  int m_nStep;
  std::vector<IMAGETILE*> m_lost;
  int m_nAnswer;
  CProgressBackend* m_pOld;
  int m_nSteps = 0;
};

// The tiles holding rows from .. to - 1 of the layer, each once.
inline std::vector<IMAGETILE*> TilesOfRows(CTiledImage& layer, int from, int to)
{
  std::set<IMAGETILE*> tiles;
  for (int y = from; y < to; ++y)
    for (int x = 0; x < layer.m_nWidth; x += layer.m_nTileWidth)
      tiles.insert(layer.TileAt(x, y));
  return {tiles.begin(), tiles.end()};
}
