// Painting over the repeat as a designer does it in the running program: a
// design with a half-drop repeat shown in its view, a line, a brush stroke
// and a block dragged from the design across its right edge go on in the
// copy beside it (which shows the design's first columns), a block clicked
// wholly inside the copy lands in those columns, and undo gives the design
// back.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

using ViewReplay::PlayOnView;

class RepeatPaintingOnViewTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
};

TEST_F(RepeatPaintingOnViewTest, StrokesGoOnAcrossTheEdgeAndABlockLandsFromTheCopy)
{
  ASSERT_TRUE(Start());
  // The pressure pen's size follows the pressure by default, which paints
  // nothing without a tablet.
  WriteProfileInt("Pencil", "bSize", 0);
  struct
  {
    const char* name;
    UINT command;
    bool click; // one click wholly inside the copy instead of a drag across the edge
  } rows[] = {{"line", 671, false}, {"brush", 661, false}, {"block", 690, false}, {"block click", 690, true}};
  // The four edges: a drag from 10 pixels inside the design to 30 beyond it,
  // and a click 40 beyond it. The plane point 20 beyond the edge shows a
  // design pixel the stroke must reach.
  struct EDGE
  {
    const char* name;
    int dx, dy; // the direction out of the design
  } edges[] = {{"right", 1, 0}, {"left", -1, 0}, {"bottom", 0, 1}, {"top", 0, -1}};
  constexpr int W = 60, H = 40;
  for (int bits : {24, 8})
    for (const auto& row : rows)
      for (const EDGE& edge : edges)
      {
        SCOPED_TRACE(std::string(row.name) + " over the " + edge.name + " edge on " + std::to_string(bits) +
                     " bits");
        COstrelView* view = ViewReplay::ShowView(Frame(), NewDesign(bits, W, H));
        ASSERT_NE(view, nullptr);
        CTiledImage* layer = view->GetActiveLayer();
        // Image > Set repeat mode: Repeat, horizontal, drop 1/2; then the
        // repeat shown (View > Repeat mode > Active layer).
        layer->m_nRepeatType = 1;
        layer->m_nDropNum = 1;
        layer->m_nDropDen = 2;
        layer->m_bRepeat = FALSE;
        ASSERT_TRUE(Frame()->SendCommand(32860));
        ASSERT_TRUE(layer->m_bRepeat);
        view->SetScrollPositions(W / 2, H / 2);
        QApplication::processEvents();
        m_app->m_nPenWidth = 5;
        m_app->m_crForeColor = 0x2040E0;
        m_app->m_nForeIndex = 31;
        const std::vector<BYTE> before = Pixels(layer);
        ASSERT_TRUE(Frame()->SendCommand(row.command));
        ASSERT_NE(g_paintContext.m_pTool, nullptr);
        CToolHost fake;
        ViewReplay::MatchView(fake, view, layer);
        // Along the edge's direction through the design's middle; a point
        // k beyond the edge.
        const auto beyond = [&](int k) {
          if (edge.dx)
            return POINT{edge.dx > 0 ? W - 1 + k : -k, H / 2};
          return POINT{W / 2, edge.dy > 0 ? H - 1 + k : -k};
        };
        // A block ends at the point pressed (its lower right corner): its
        // points lie 5 pixels further right and down.
        const int shift = row.command == 690 ? 5 : 0;
        const auto client = [&](POINT p) { return fake.ClientOf(p.x + shift, p.y + shift); };
        Script s;
        if (row.click)
        {
          const POINT c = client(beyond(20));
          s.Move(c.x, c.y).Down(c.x, c.y).Up(c.x, c.y);
        }
        else
        {
          const POINT a = client(beyond(-10)), b = client(beyond(30));
          s.Move(a.x, a.y).Down(a.x, a.y);
          const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
          for (int i = 1; i <= steps; ++i)
            s.Move(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
          s.Up(b.x, b.y);
        }
        PlayOnView(view, s);
        POINT probe = beyond(20);
        int px = probe.x, py = probe.y;
        ASSERT_EQ(layer->MapRepeat(&px, &py), 0);
        const std::vector<BYTE> after = Pixels(layer);
        const std::size_t bpp = bits == 24 ? 3 : 1, at = (static_cast<std::size_t>(py) * W + px) * bpp;
        EXPECT_FALSE(std::equal(after.begin() + at, after.begin() + at + bpp, before.begin() + at))
            << "the plane point (" << probe.x << ", " << probe.y << ") shows design pixel (" << px << ", " << py
            << "), which the part beyond the edge did not reach";
        m_app->m_undo.Undo();
        EXPECT_EQ(Pixels(layer), before) << "undo gives the design back";
        g_paintContext.DeleteCurrentTool();
        m_app->CloseAllDocuments(TRUE);
        QApplication::processEvents();
      }
}

} // namespace
