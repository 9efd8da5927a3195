// The ink curve display's mouse rules: drag up and down, Shift inserts, Ctrl
// deletes, the fixed first point and the right edge, the grid rule.
#include "color/CurveDisplay.h"

#include "imaging/AppState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 202 x 202 client: a 200 x 200 plot, two pixels per unit.
CCurveDisplay Curve(std::vector<POINT> points)
{
  CCurveDisplay c;
  c.SetPoints(points.data(), static_cast<int>(points.size()));
  c.SetClientSize(202, 202);
  return c;
}

std::vector<POINT> Points(const CCurveDisplay& c)
{
  return std::vector<POINT>(c.m_points, c.m_points + c.m_nCount);
}

} // namespace

static bool operator==(const POINT& a, const POINT& b)
{
  return a.x == b.x && a.y == b.y;
}

// The tracer works in the application's screen scratch buffer.
class CurveDisplayTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (AppState().m_nScreenBufSize < 8 * 1024 * 1024)
      AppState().AllocateScreenBuffer(8 * 1024 * 1024);
  }
};

TEST_F(CurveDisplayTest, DragMovesPointsUpAndDownOnly)
{
  CCurveDisplay c = Curve({{0, 100}, {50, 50}, {100, 0}});
  std::vector<std::pair<int, int>> moved;
  int changed = 0;
  c.m_onPointMoved = [&](int step, int y) { moved.emplace_back(step, y); };
  c.m_onChanged = [&] { ++changed; };

  c.ButtonDown(101, 41, false); // nearest point 1, y' = 40 -> 20
  c.MouseMove(110, 61, false);  // still between its neighbours
  c.MouseMove(1, 161, false);   // on its left neighbour: stays
  c.ButtonUp(1, 161, false, false);
  EXPECT_EQ(Points(c), (std::vector<POINT>{{0, 100}, {50, 30}, {100, 0}}));
  ASSERT_EQ(moved.size(), 4u);
  EXPECT_EQ(moved[0], (std::pair<int, int>{194, 40}));
  EXPECT_EQ(changed, 5); // each step and the release

  // Point 0 never moves.
  c.ButtonDown(1, 21, false);
  c.ButtonUp(1, 1, false, false);
  EXPECT_EQ(c.m_points[0], (POINT{0, 100}));

  // The last point follows to the right edge of the plot (the mouse beyond it
  // is held at the edge).
  c.ButtonDown(300, 101, false);
  c.MouseMove(400, 11, false);
  c.ButtonUp(400, 11, false, false);
  EXPECT_EQ(c.m_points[2], (POINT{100, 5}));
  EXPECT_FALSE(c.Dragging());
  c.MouseMove(200, 200, false); // without capture nothing moves
  EXPECT_EQ(c.m_points[2], (POINT{100, 5}));
}

TEST_F(CurveDisplayTest, ShiftInsertsAndCtrlDeletes)
{
  CCurveDisplay c = Curve({{0, 100}, {50, 50}, {100, 0}});
  c.ButtonDown(51, 61, true); // gap 0..1 at x' 50 -> point 25
  c.ButtonUp(51, 61, true, false);
  EXPECT_EQ(Points(c), (std::vector<POINT>{{0, 100}, {25, 30}, {50, 50}, {100, 0}}));

  c.ButtonDown(101, 101, false); // point 2
  c.ButtonUp(101, 101, false, true);
  EXPECT_EQ(Points(c), (std::vector<POINT>{{0, 100}, {25, 30}, {100, 0}}));

  // Ten points: Shift inserts nothing; two points: Ctrl deletes nothing.
  std::vector<POINT> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back({i * 100 / 9, 100 - i * 100 / 9});
  ten.back() = {100, 0};
  CCurveDisplay full = Curve(ten);
  full.ButtonDown(13, 101, true);
  full.ButtonUp(13, 101, true, false);
  EXPECT_EQ(full.m_nCount, 10);

  CCurveDisplay two = Curve({{0, 100}, {100, 0}});
  two.ButtonDown(199, 51, false);
  two.ButtonUp(199, 51, false, true);
  EXPECT_EQ(Points(two), (std::vector<POINT>{{0, 100}, {100, 25}}));
}

TEST_F(CurveDisplayTest, GridOnlyAbovePlotHeight100)
{
  const int cases[][2] = {{102, 0}, {101, 0}, {103, 1}, {300, 1}};
  for (const auto& c : cases)
  {
    CCurveDisplay curve = Curve({{0, 100}, {100, 0}});
    curve.SetClientSize(c[0], c[0]);
    EXPECT_EQ(curve.HasGrid(), c[1] != 0) << c[0];
  }
  CCurveDisplay curve = Curve({{0, 100}, {50, 50}, {100, 0}});
  EXPECT_GT(curve.Trace(), 100);
}
