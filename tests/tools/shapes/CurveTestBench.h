#pragma once
// The fixture of the curve tools' tests: blank 8-bit layers with foreground
// 7 and background 3, the program's screen buffer the thick strokes work in,
// pixel counts and freehand strokes one pixel per move.
#include "imaging/AppState.h"
#include "imaging/UndoManager.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

class CurveBenchTest : public ToolBenchTest
{
protected:
  CUndoManager& Undo() { return App().m_undo; }
  CTiledImage* Layer(int w, int h, int pen = 1)
  {
    App().AllocateScreenBuffer(1 << 22);
    App().m_nPenWidth = pen;
    App().m_nForeIndex = 7;
    App().m_nBackIndex = 3;
    return AddLayer(8, std::vector<std::string>(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '0')));
  }
  // An undo pool too small for any curve's save, which may not grow.
  void NoRoomToUndo()
  {
    UNDOCONFIG config = Undo().GetConfig();
    config.m_bEnableAdd = FALSE;
    Undo().ApplyConfig(config);
    Undo().ResizePool(64);
  }
  static int Count(CTiledImage& layer, char c)
  {
    int n = 0;
    for (const std::string& row : LayerRows(layer))
      n += static_cast<int>(std::count(row.begin(), row.end(), c));
    return n;
  }
  static Script Stroke(POINT from, POINT to)
  {
    Script s;
    s.Down(from.x, from.y);
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int i = 1; i <= steps; ++i)
      s.Move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    return s.Up(to.x, to.y);
  }
};
