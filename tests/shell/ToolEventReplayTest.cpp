// The view's events beyond press, move and release played on a real design
// view: the tool hears the same hooks, in the same order and at the same
// points, as the harness plays them from the same script.
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinInput.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes the hooks it hears into a log the test owns (the view deletes the
// tool it holds).
class CHookTool : public CPaintTool
{
public:
  explicit CHookTool(std::vector<std::string>* log) : m_pLog(log) {}
  void Hear(const char* what, int a, int b)
  {
    char line[80];
    std::snprintf(line, sizeof line, "%s %d,%d", what, a, b);
    m_pLog->push_back(line);
  }
  void OnRButtonDown(UINT, int x, int y) override { Hear("RDown", x, y); }
  void OnRButtonUp(UINT, int x, int y) override { Hear("RUp", x, y); }
  void OnRButtonDblClk(UINT, int x, int y) override { Hear("RDbl", x, y); }
  void OnMButtonDown(UINT, int x, int y) override { Hear("MDown", x, y); }
  void OnMButtonUp(UINT, int x, int y) override { Hear("MUp", x, y); }
  void OnLButtonDblClk(UINT, int x, int y) override { Hear("LDbl", x, y); }
  void OnKeyDown(UINT key, UINT repeat, UINT) override { Hear("KeyDown", int(key), int(repeat)); }
  void OnKeyUp(UINT key, UINT, UINT) override { Hear("KeyUp", int(key), 0); }
  void OnSysKeyDown(UINT key, UINT, UINT) override { Hear("SysDown", int(key), 0); }
  void OnKillFocus(CWnd*) override { Hear("KillFocus", 0, 0); }
  void OnCursorLeftView(COstrelView*) override { Hear("Leave", 0, 0); }
  void OnViewDraw(int mode, COstrelView*, CDC*) override
  {
    if (mode == 2) // the view's own repaints differ from the harness's
      Hear("Scroll", 0, 0);
  }
  std::vector<std::string>* m_pLog;
};

class ToolEventReplayTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
};

TEST_F(ToolEventReplayTest, ViewEventsReachTheToolAsTheHarnessPlaysThem)
{
  ASSERT_TRUE(Start());
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(WritePattern("events.bmp", 24, 5, 200, 200)));
  ASSERT_NE(view, nullptr);
  view->KillTimer(VIEW_TIMER_ID);
  view->SetZoom(4);
  view->SetScrollPositions(100, 100);
  QApplication::processEvents();
  const Script script = Script()
                            .RDown(30, 40).RUp(30, 40).RDblClk(30, 40).RUp(30, 40)
                            .MDown(50, 20).MUp(50, 20).MDblClk(50, 20).MUp(50, 20)
                            .KeyDown('A', 3).KeyUp('A')
                            .SysKeyDown('K').SysKeyUp('K')
                            .Scroll(8, 0).Scroll(0, -6)
                            .KillFocus().Leave();

  std::vector<std::string> harness, real;
  {
    CToolBench bench;
    auto layer = MakeFixture(24, 200, 200);
    bench.SetLayers({layer.get()});
    bench.SetView(4, 100, 100);
    bench.Start<CHookTool>(0, &harness);
    bench.Play(script);
  }
  g_paintContext.DeleteCurrentTool();
  g_paintContext.m_pTool = new CHookTool(&real);
  ViewReplay::PlayOnView(view, script);
  g_paintContext.DeleteCurrentTool();

  // The harness passes a held key's repeats in one call, the view one call
  // each; everything else matches line for line.
  std::vector<std::string> folded;
  for (const std::string& line : real)
    if (line.rfind("KeyDown", 0) == 0 && !folded.empty() && folded.back().rfind("KeyDown", 0) == 0)
      folded.back() = "KeyDown 65," + std::to_string(std::stoi(folded.back().substr(folded.back().find(',') + 1)) + 1);
    else
      folded.push_back(line);
  EXPECT_EQ(folded, harness);
  EXPECT_EQ(harness, (std::vector<std::string>{"RDown 30,40", "RUp 30,40", "RDbl 30,40", "RUp 30,40", "MDown 50,20",
                                               "MUp 50,20", "LDbl 50,20", "MUp 50,20", "KeyDown 65,3", "KeyUp 65,0",
                                               "SysDown 75,0", "Scroll 0,0", "Scroll 0,0", "KillFocus 0,0",
                                               "Leave 0,0"}));
  EXPECT_EQ(view->GetGeometry().hpos, 108);
  EXPECT_EQ(view->GetGeometry().vpos, 94);
}

} // namespace
