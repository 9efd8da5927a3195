// The curve editor control: the points and their limits, sampling, the drag,
// insert, delete and drop rules on the plain model, the drawn polyline and
// grid, and the widget's reports to its owner. With ORVO_SHOT_DIR set it
// saves pictures of the control.
#include "platform/gui/CurveCtrl.h"

#include "imaging/AppState.h"
#include "imaging/CurveTrace.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The tracer works in the application's screen scratch buffer, which the
// program allocates at start-up.
class CurveCtrlTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (AppState().m_nScreenBufSize < 8 * 1024 * 1024)
      AppState().AllocateScreenBuffer(8 * 1024 * 1024);
  }
};

// A 102 x 102 client has a 100 x 100 inner area: one pixel per percent, and
// client position = percent + 1.
CCurveModel Model(std::vector<POINT> pts, int cw = 102, int ch = 102, BOOL mirrored = FALSE)
{
  CCurveModel m(TraceCurve);
  m.m_bMirrored = mirrored;
  m.SetPoints(pts.data(), static_cast<int>(pts.size()));
  m.SetClientSize(cw, ch);
  m.Redraw();
  return m;
}

std::vector<POINT> Points(const CCurveModel& m)
{
  std::vector<POINT> out(16);
  int n = 0;
  m.GetPoints(out.data(), &n);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void Drag(CCurveModel& m, POINT from, POINT to, BOOL shift = FALSE, BOOL ctrl = FALSE)
{
  m.MouseDown(from, shift);
  m.MouseMove(to, FALSE);
  m.MouseUp(to, FALSE, ctrl);
}

const std::vector<POINT> kDiagonal = {{0, 100}, {100, 0}};
const std::vector<POINT> kThree = {{0, 100}, {50, 50}, {100, 0}};

TEST_F(CurveCtrlTest, PointsAreKeptUpToTenAndSizesFollowTheClient)
{
  std::vector<POINT> many;
  for (int i = 0; i < 12; ++i)
    many.push_back({i * 9, 50});
  EXPECT_EQ(Points(Model(many)).size(), 10u);
  CCurveModel none(TraceCurve);
  none.SetPoints(many.data(), -3);
  EXPECT_EQ(none.GetCount(), 0);

  struct Case
  {
    int cw, ch;
    BOOL mirrored;
    int w, h;
  };
  for (const Case& c : {Case{102, 102, FALSE, 100, 100}, Case{202, 53, FALSE, 200, 51},
                        Case{102, 203, TRUE, 100, 100}, Case{102, 204, TRUE, 100, 101}})
  {
    CCurveModel m = Model(kThree, c.cw, c.ch, c.mirrored);
    EXPECT_EQ(m.InnerWidth(), c.w);
    EXPECT_EQ(m.InnerHeight(), c.h);
    // The middle point lands at the rounded pixel position.
    EXPECT_EQ(m.PixelPoints()[1].x, static_cast<int>(50 * c.w * 0.01 + 0.5));
    EXPECT_EQ(m.PixelPoints()[1].y, static_cast<int>(50 * c.h * 0.01 + 0.5));
  }
}

TEST_F(CurveCtrlTest, SamplingReadsTheTracedCurveAndClampsRequests)
{
  CCurveModel m = Model(kDiagonal);
  EXPECT_EQ(m.GetValueAt(0), 0);
  EXPECT_NEAR(m.GetValueAt(50), 50, 1);
  EXPECT_EQ(m.GetValueAt(100), m.GetValueAt(99));
  EXPECT_EQ(m.GetValueAt(-5), m.GetValueAt(0));
  EXPECT_EQ(CCurveModel(TraceCurve).GetValueAt(10), 0); // nothing traced yet

  // A first point moved right: everything left of it reads its value.
  CCurveModel flat = Model({{40, 30}, {100, 0}});
  for (int x : {0, 10, 39})
    EXPECT_EQ(flat.GetValueAt(x), 70) << x;

  // A trace that fails (one distinct point) keeps the previous curve.
  const int before = m.GetValueAt(30);
  const POINT same[] = {{20, 20}, {20, 20}};
  m.SetPoints(same, 2);
  m.Redraw();
  EXPECT_EQ(m.GetValueAt(30), before);
  EXPECT_EQ(Points(m)[1].x, 20); // the tracer's compaction does not touch the owner's points

  // Without a tracer the model keeps its points and shows no curve.
  CCurveModel untraced(nullptr);
  untraced.SetPoints(kThree.data(), 3);
  untraced.SetClientSize(102, 102);
  untraced.Redraw();
  EXPECT_EQ(untraced.GetValueAt(50), 0);
  EXPECT_TRUE(untraced.CurvePolyline(nullptr).empty());
  EXPECT_EQ(untraced.GetCount(), 3);
}

TEST_F(CurveCtrlTest, APlainDragMovesTheNearestPointAndKeepsTheOrder)
{
  CCurveModel m = Model(kThree);
  Drag(m, {46, 51}, {41, 21}); // nearest to x 45 is the middle point
  EXPECT_EQ(Points(m)[1].x, 40);
  EXPECT_EQ(Points(m)[1].y, 20);
  EXPECT_EQ(m.DraggedPoint(), 1);
  EXPECT_GT(m.GetValueAt(40), 70);

  // Past a neighbour the dragged point stays where it was.
  m.MouseDown({41, 21}, FALSE);
  m.MouseMove({1, 60}, FALSE);
  EXPECT_EQ(Points(m)[1].x, 40);
  m.MouseUp({1, 60}, FALSE, FALSE);
  // The first point may not reach the second, the last stays inside the area.
  CCurveModel ends = Model(kThree);
  ends.MouseDown({1, 101}, FALSE);
  ends.MouseMove({80, 90}, FALSE);
  EXPECT_EQ(Points(ends)[0].x, 0);
  ends.MouseUp({80, 90}, FALSE, FALSE);
  Drag(ends, {101, 1}, {500, -40});
  EXPECT_EQ(Points(ends)[2].x, 99);
  EXPECT_EQ(Points(ends)[2].y, 0);
  // Moves without a press change nothing.
  EXPECT_FALSE(ends.MouseMove({30, 30}, FALSE));
}

TEST_F(CurveCtrlTest, ShiftInsertsBetweenNeighboursUnlessTenPointsAreThere)
{
  CCurveModel m = Model(kThree);
  Drag(m, {26, 31}, {26, 31}, TRUE);
  ASSERT_EQ(Points(m).size(), 4u);
  EXPECT_EQ(Points(m)[1].x, 25);
  EXPECT_EQ(Points(m)[1].y, 30);
  EXPECT_EQ(Points(m)[2].x, 50);

  // Left of every pair nothing is inserted and the first point is dragged.
  CCurveModel edge = Model({{10, 100}, {100, 0}});
  Drag(edge, {5, 51}, {5, 51}, TRUE);
  EXPECT_EQ(edge.GetCount(), 2);
  EXPECT_EQ(Points(edge)[0].x, 4);
  EXPECT_EQ(Points(edge)[0].y, 50);

  std::vector<POINT> ten;
  for (int i = 0; i < 10; ++i)
    ten.push_back({i * 11, 100 - i * 11});
  CCurveModel full = Model(ten);
  Drag(full, {17, 41}, {17, 41}, TRUE);
  EXPECT_EQ(full.GetCount(), 10);
  EXPECT_EQ(Points(full)[1].x, 16); // the nearest point (x 11) was grabbed
  EXPECT_EQ(Points(full)[1].y, 40);
}

TEST_F(CurveCtrlTest, CtrlReleaseDeletesTheDraggedPointButNeverTheFirstOrBelowTwo)
{
  struct Case
  {
    std::vector<POINT> pts;
    POINT at;
    std::vector<POINT> after;
  };
  const Case cases[] = {
    {kThree, {51, 51}, {{0, 100}, {100, 0}}},                 // middle point
    {kThree, {101, 1}, {{0, 100}, {100, 50}}},                // last: the previous point becomes the last at 100
    {kThree, {1, 101}, {{0, 99}, {50, 50}, {100, 0}}},        // first: kept (dragged to the lowest row)
    {kDiagonal, {101, 1}, {{0, 100}, {99, 0}}},               // two points: kept
  };
  for (const Case& c : cases)
  {
    CCurveModel m = Model(c.pts);
    Drag(m, c.at, c.at, FALSE, TRUE);
    const std::vector<POINT> got = Points(m);
    ASSERT_EQ(got.size(), c.after.size()) << c.at.x;
    for (std::size_t i = 0; i < got.size(); ++i)
    {
      EXPECT_EQ(got[i].x, c.after[i].x) << c.at.x << " point " << i;
      EXPECT_EQ(got[i].y, c.after[i].y) << c.at.x << " point " << i;
    }
  }
}

TEST_F(CurveCtrlTest, MirroredEndsStayPinnedAndPointsStayInTheUpperHalf)
{
  CCurveModel m = Model({{0, 50}, {50, 20}, {100, 50}}, 102, 202, TRUE);
  Drag(m, {3, 51}, {30, 40});
  EXPECT_EQ(Points(m)[0].x, 0);
  EXPECT_EQ(Points(m)[0].y, 39);
  Drag(m, {99, 51}, {70, 60});
  EXPECT_EQ(Points(m)[2].x, 99); // the last inner column
  // Below the middle line the point stops at value 0.
  Drag(m, {51, 21}, {51, 180});
  EXPECT_EQ(Points(m)[1].y, 100);
  EXPECT_EQ(m.GetValueAt(50), 0);
  EXPECT_FALSE(m.ShowsGrid());
}

TEST_F(CurveCtrlTest, ARightClickDropsTheNearestPointToTheBottom)
{
  CCurveModel m = Model(kThree);
  m.RightDown({60, 5});
  EXPECT_EQ(Points(m)[1].x, 50);
  EXPECT_EQ(Points(m)[1].y, 100);
  EXPECT_EQ(m.GetValueAt(50), 0);
}

TEST_F(CurveCtrlTest, ThePolylineSpansTheAreaAndTheGridNeedsMoreThanHundredPixels)
{
  CCurveModel m = Model(kThree, 202, 152);
  std::vector<POINT> mirror;
  const std::vector<POINT> line = m.CurvePolyline(&mirror);
  ASSERT_GE(line.size(), 3u);
  EXPECT_EQ(line.front().x, 1);
  EXPECT_EQ(line.back().x, 201);
  EXPECT_TRUE(mirror.empty());
  // Between its ends (which follow the first and last traced points) the
  // line stays inside the area.
  for (std::size_t i = 1; i + 1 < line.size(); ++i)
  {
    EXPECT_GE(line[i].y, 1);
    EXPECT_LE(line[i].y, 150);
  }
  EXPECT_TRUE(m.ShowsGrid());
  EXPECT_FALSE(Model(kThree, 202, 102).ShowsGrid());

  CCurveModel mm = Model({{0, 50}, {50, 0}, {100, 50}}, 102, 202, TRUE);
  const std::vector<POINT> upper = mm.CurvePolyline(&mirror);
  ASSERT_EQ(mirror.size(), upper.size());
  for (std::size_t i = 0; i < upper.size(); ++i)
  {
    EXPECT_EQ(mirror[i].x, upper[i].x);
    EXPECT_EQ(mirror[i].y - 1, 200 - (upper[i].y - 1)); // reflected about the middle line
  }
}

class CurveOwner : public QWidget, public CCurveCtrlOwner
{
public:
  void OnCurveMouse(int x, int y) override { seen.push_back({x, y}); }
  std::vector<std::pair<int, int>> seen;
};

TEST_F(CurveCtrlTest, TheWidgetReportsEveryMouseEventToItsOwnerAndDrags)
{
  CurveOwner owner;
  owner.resize(200, 200);
  owner.show();
  CCurveCtrl ctrl(TraceCurve);
  ctrl.SetPoints(kThree.data(), 3);
  ASSERT_TRUE(ctrl.Create(QRect(10, 10, 102, 102), &owner));
  EXPECT_EQ(ctrl.GetDlgCtrlID(), IDC_CURVE_CTRL);
  ctrl.OnPaint();
  QTest::mouseMove(&ctrl, QPoint(30, 30));
  QTest::mousePress(&ctrl, Qt::LeftButton, {}, QPoint(51, 51));
  QTest::mouseRelease(&ctrl, Qt::LeftButton, {}, QPoint(51, 21));
  ASSERT_GE(owner.seen.size(), 2u);
  EXPECT_EQ(owner.seen.back(), std::make_pair(51, 21));
  int n = 0;
  POINT pts[16];
  ctrl.GetPoints(pts, &n);
  EXPECT_EQ(pts[1].y, 20);
  EXPECT_FALSE(ctrl.HasCapture());
}

TEST_F(CurveCtrlTest, Pictures)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  const std::vector<POINT> tone = {{0, 100}, {30, 55}, {70, 35}, {100, 0}};
  CCurveCtrl normal(TraceCurve);
  normal.resize(202, 152);
  normal.SetPoints(tone.data(), 4);
  normal.OnPaint();
  normal.Render().save(QString::fromLatin1(dir) + "/curve_ctrl.png");
  const std::vector<POINT> width = {{0, 60}, {50, 10}, {100, 60}};
  CCurveCtrl mirrored(TraceCurve);
  mirrored.m_bMirrored = TRUE;
  mirrored.resize(202, 122);
  mirrored.SetPoints(width.data(), 3);
  mirrored.OnPaint();
  mirrored.Render().save(QString::fromLatin1(dir) + "/curve_ctrl_mirrored.png");
}

} // namespace
