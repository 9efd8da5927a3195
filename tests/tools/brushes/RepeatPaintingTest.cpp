// Every painting tool writes through the layer's repeat: a drag from inside
// the tile across its edge goes on in the copy beyond it, and a stroke or
// block wholly inside a copy lands in the tile where that copy shows it, on
// each repeat type; undo gives the layer back.
#include "tests/tools/brushes/BrushTestBench.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/SprayTool.h"
#include "tools/shapes/BlockTool.h"
#include "tools/shapes/ZLineTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int kSide = 40;

struct PAINTER
{
  const char* name;
  std::function<void(CBrushBench&)> start;
  bool click; // a press and release at one point paints (a block)
};

const PAINTER kPainters[] = {
  {"line", [](CBrushBench& b) { b.Start<CZLineTool>(671); }, false},
  {"brush", [](CBrushBench& b) { b.Start<CPenBrushTool>(661); }, false},
  {"spray", [](CBrushBench& b) { b.Start<CSprayTool>(32967); }, false},
  {"block", [](CBrushBench& b) { b.Start<CBlockTool>(690); }, true},
};

// Where the first copy beside the tile lies: below it for the types whose
// unit stacks two copies, else to its right.
POINT CopyOffset(int type) { return type >= 5 && type <= 12 ? POINT{0, kSide} : POINT{kSide, 0}; }

} // namespace

TEST(RepeatPaintingTest, EveryToolPaintsAcrossTheEdgeAndInsideACopy)
{
  for (const PAINTER& painter : kPainters)
    for (int type = 1; type <= 20; ++type)
      for (bool across : {true, false})
      {
        SCOPED_TRACE(std::string(painter.name) + ", type " + std::to_string(type) +
                     (across ? ", across the edge" : ", inside a copy"));
        CBrushBench b(24, kSide, kSide, 0xFFFFFF);
        b.Layer().m_nRepeatType = type;
        b.Layer().m_nDropNum = 1;
        b.Layer().m_nDropDen = 2;
        b.Layer().m_bRepeat = TRUE;
        b.SetView(1, kSide, kSide, 5 * kSide, 5 * kSide);
        b.App().m_crForeColor = 0x2040E0;
        b.App().m_nPenWidth = 5;
        CUndoCheck check(b.Layer());
        painter.start(b);
        const POINT o = CopyOffset(type);
        // Along the copy's direction: from 6 pixels inside the tile to 12
        // beyond its edge, or from 16 to 28 inside the copy.
        const auto at = [&](int along, int aside) {
          return o.x ? POINT{along, aside} : POINT{aside, along};
        };
        const POINT from = across ? at(kSide - 6, 20) : at(kSide + 16, 20);
        const POINT to = across ? at(kSide + 12, 20) : at(kSide + 28, 20);
        const POINT probe = across ? at(kSide + 8, 20) : at(kSide + 24, 20);
        const POINT c0 = b.Host().ClientOf(from.x, from.y), c1 = b.Host().ClientOf(to.x, to.y);
        if (painter.click)
        {
          const POINT c = b.Host().ClientOf(probe.x + 2, probe.y + 2);
          b.Play(Script().Move(c.x, c.y).Down(c.x, c.y).Up(c.x, c.y));
        }
        else
        {
          const POINT mid = b.Host().ClientOf((from.x + to.x) / 2, (from.y + to.y) / 2);
          b.Play(Script().Down(c0.x, c0.y).Move(mid.x, mid.y).Move(c1.x, c1.y).Up(c1.x, c1.y));
        }
        int x = probe.x, y = probe.y;
        ASSERT_NE(b.Layer().MapRepeat(&x, &y), 4);
        EXPECT_NE(b.Pixel(x, y), 0xFFFFFFu) << "the copy's pixel (" << probe.x << ", " << probe.y
                                             << ") shows tile pixel (" << x << ", " << y << ")";
        b.App().m_undo.Undo();
        EXPECT_TRUE(check.Restored()) << check.Difference();
      }
}
