// The two-picture join: pictures and lines chosen in two fake views, the
// fields with ratio and angle, the reference drawings, and Join's checks,
// result document and failures.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/JoinTool.h"

#include "platform/core/StringIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The dialog window as Join sees it: shows and hides recorded, the check
// box's value answered.
class CLinkSpy : public CJoinDlgLink
{
public:
  void RefreshFields() override { ++m_nRefreshes; }
  void ShowDialog(BOOL show) override { m_shows.push_back(show); }
  BOOL ReadAntiAlias() override { return m_bAntiAlias; }
  int m_nRefreshes = 0;
  std::vector<BOOL> m_shows;
  BOOL m_bAntiAlias = FALSE;
};

// Two design views: view 0 shows the master layer, view 1 (another
// document) the slave layer; both at 1:1 with pixel (0, 0) at the client
// point (20, 20).
class JoinToolTest : public ::testing::Test
{
protected:
  JoinToolTest()
  {
    m_master = MakeFixture(24, 200, 120);
    m_slave = MakeFixture(24, 100, 250);
    m_master->m_pszTitle = "cloth";
    m_bench.SetLayers({m_master.get()});
    m_bench.SetView(1, 80, 60, 200, 160);
    std::vector<std::unique_ptr<CTiledImage>> none;
    m_bench.Host().NewImageDocument(std::move(none));
    m_bench.Host().AddLayer(m_slave.get());
    m_bench.SetView(1, 80, 60, 200, 160);
    m_bench.Host().SetActiveView(0);
    m_oldOpener = SetJoinDocumentOpener([this](std::unique_ptr<CTiledImage>& image) {
      if (m_bRefuseDocument)
        return FALSE;
      std::vector<std::unique_ptr<CTiledImage>> layers;
      layers.push_back(std::move(image));
      m_opened.push_back(layers.back().get());
      return m_bench.Host().NewImageDocument(std::move(layers)) ? TRUE : FALSE;
    });
    m_tool = m_bench.Start<CJoinTool>(32823);
    m_tool->m_dlg.m_pLink = &m_link;
  }
  ~JoinToolTest() override
  {
    g_paintContext.DeleteCurrentTool();
    SetJoinDocumentOpener(m_oldOpener);
  }
  static POINT At(int x, int y) { return {x - 80 + 100, y - 60 + 80}; }
  // A line drawn in view: press at from, drag to to, release.
  void Line(int view, POINT from, POINT to)
  {
    m_bench.Play(Script().Activate(view).Drag(At(from.x, from.y), At(to.x, to.y)));
  }
  std::string Field(int id) { return m_tool->m_dlg.m_fields[id]; }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_master, m_slave;
  CJoinTool* m_tool = nullptr;
  CLinkSpy m_link;
  JoinDocumentOpener m_oldOpener;
  std::vector<CTiledImage*> m_opened;
  bool m_bRefuseDocument = false;
};
} // namespace

TEST_F(JoinToolTest, FieldsShowPointsRatioAndAngle)
{
  // The first click sets From and To on one point: no ratio, no angle.
  m_bench.Play(Script().Click(At(10, 10)));
  EXPECT_EQ(Field(IDC_JOIN_MASTER_FROM), "   10,    10");
  EXPECT_EQ(Field(IDC_JOIN_MASTER_TO), "   10,    10");
  EXPECT_EQ(Field(IDC_JOIN_MASTER_LABEL), "cloth");
  EXPECT_EQ(Field(IDC_JOIN_RATIO), "");
  // A click near the short line's end drags it on.
  Line(0, {10, 10}, {110, 10});
  Line(1, {0, 0}, {0, 200});
  EXPECT_EQ(Field(IDC_JOIN_SLAVE_FROM), "    0,     0");
  EXPECT_EQ(Field(IDC_JOIN_SLAVE_TO), "    0,   200");
  EXPECT_EQ(Field(IDC_JOIN_SLAVE_LABEL), "Slave");
  EXPECT_EQ(Field(IDC_JOIN_RATIO), "1 : 2.000");
  EXPECT_EQ(Field(IDC_JOIN_ANGLE), " -90.000");
  // A third view while both pictures are chosen is ignored.
  auto third = MakeFixture(24, 50, 50);
  std::vector<std::unique_ptr<CTiledImage>> none;
  m_bench.Host().NewImageDocument(std::move(none));
  m_bench.Host().AddLayer(third.get());
  m_bench.Play(Script().Activate(2).Click(At(5, 5)));
  EXPECT_NE(m_tool->m_dlg.m_pMasterView, m_bench.Host().ViewAt(2));
  EXPECT_NE(m_tool->m_dlg.m_pSlaveView, m_bench.Host().ViewAt(2));
  EXPECT_EQ(Field(IDC_JOIN_RATIO), "1 : 2.000");
  // Closing the slave view empties its fields and restores its label.
  m_bench.Play(Script().Destroy(1));
  EXPECT_EQ(Field(IDC_JOIN_SLAVE_FROM), "");
  EXPECT_EQ(Field(IDC_JOIN_SLAVE_LABEL), "Slave");
  EXPECT_EQ(Field(IDC_JOIN_RATIO), "");
  EXPECT_GT(m_link.m_nRefreshes, 0);
}

TEST_F(JoinToolTest, ALineOfEightShowsRatioAndTheBoxAndDrawingsComeOffAtTheEnd)
{
  Line(0, {10, 10}, {18, 10});
  // Cross, X, line and a three-sided box of pen width 3 are on screen.
  const std::vector<CANVASOP> shown = m_bench.Canvas().ShowsNow();
  int thick = 0;
  for (const CANVASOP& op : shown)
    thick += op.penWidth == 3;
  EXPECT_EQ(shown.size(), 8u);
  EXPECT_EQ(thick, 3);
  Line(1, {0, 0}, {0, 16});
  EXPECT_EQ(Field(IDC_JOIN_RATIO), "1 : 2.000");
  // Join needs lines longer than 8.
  m_tool->Join();
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{IDS_JOIN_CHOOSE_POINTS});
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(JoinToolTest, JoinChecksInOrder)
{
  struct CASE
  {
    POINT mf, mt, sf, st;
    int slaveBits;
    int refusal;
  };
  const CASE cases[] = {
      {{10, 10}, {110, 10}, {0, 0}, {0, 300}, 24, IDS_JOIN_RATIO},   // 1 : 3
      {{10, 10}, {110, 10}, {50, 0}, {0, 0}, 24, IDS_JOIN_ANGLE},    // turned by 180
      {{10, 10}, {110, 10}, {0, 0}, {100, 0}, 8, IDS_JOIN_FORMAT},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.refusal);
    m_bench.Host().m_messages.clear();
    m_tool->Join();
    EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{IDS_JOIN_CHOOSE_PICTURES});
    auto slave = MakeFixture(c.slaveBits, 300, 300);
    m_bench.Host().DocState(1).layers[0] = slave.get();
    Line(0, c.mf, c.mt);
    Line(1, c.sf, c.st);
    m_tool->Join();
    EXPECT_EQ(m_bench.Host().m_messages.back(), c.refusal);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(m_link.m_shows.empty()); // a refusal leaves the dialog as it is
    m_bench.Play(Script().Activate(0).RDown(20, 20).RUp(20, 20).Activate(1).RDown(20, 20).RUp(20, 20));
    m_bench.Host().DocState(1).layers[0] = m_slave.get();
  }
}

TEST_F(JoinToolTest, JoinOpensTheResultWithTheMastersResolution)
{
  m_master->m_nDpi = 150;
  m_link.m_bAntiAlias = TRUE;
  Line(0, {10, 10}, {110, 10});
  Line(1, {0, 0}, {100, 0});
  // Esc in the progress: no document, the dialog shown again, the tool kept.
  m_bench.Progress().m_nEscAt = 1;
  m_tool->Join();
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{IDS_USER_BREAK});
  EXPECT_TRUE(m_opened.empty());
  EXPECT_EQ(m_link.m_shows, (std::vector<BOOL>{FALSE, TRUE}));
  // A document that cannot open: "System Error", the dialog back.
  m_bench.Progress().m_nEscAt = 0;
  m_bRefuseDocument = true;
  m_tool->Join();
  EXPECT_EQ(m_bench.Host().m_messages.back(), IDS_SYSTEM_ERROR);
  m_bRefuseDocument = false;
  m_link.m_shows.clear();
  m_tool->Join();
  ASSERT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_link.m_shows, std::vector<BOOL>{FALSE});
  CTiledImage& R = *m_opened[0];
  EXPECT_EQ(R.m_nDpi, 150);
  ASSERT_NE(R.m_pDibHeader, nullptr);
  EXPECT_EQ(R.m_pDibHeader->biXPelsPerMeter, 5906);
  EXPECT_EQ(R.m_pDibHeader->biYPelsPerMeter, 5906);
  EXPECT_EQ(m_bench.Host().m_calls.back(), "PostToolCommand 745");
}

TEST_F(JoinToolTest, ADeletedPictureLayerIsReleasedBeforeJoin)
{
  Line(0, {10, 10}, {110, 10});
  Line(1, {0, 0}, {100, 0});
  // The Layers panel deletes the master layer while its view stays open.
  m_bench.Host().SetActiveView(0);
  auto keep = MakeFixture(24, 10, 10);
  m_bench.Host().AddLayer(keep.get());
  m_bench.Host().RemoveLayer(0);
  m_tool->Join();
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{IDS_JOIN_CHOOSE_PICTURES});
  EXPECT_EQ(m_tool->m_dlg.m_pMasterView, nullptr);
  EXPECT_EQ(Field(IDC_JOIN_MASTER_LABEL), "Master");
  EXPECT_EQ(Field(IDC_JOIN_MASTER_FROM), "");
  EXPECT_TRUE(m_opened.empty());
}
