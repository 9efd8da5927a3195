/*
 * Checks what a paint tool's base class does without any override: what it records and greys on
 * construction, that its default handlers leave the host alone, what its destruction repaints and
 * hides, and how it swaps property pages. The tests run a bare tool over a fake host that logs
 * calls as strings, then count or compare log entries. The current tool context and the profile
 * path are global, so the fixture sets both up before a test and resets them after it.
 */
#include "imaging/PaintTool.h"

#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "tests/imaging/FakePaintHost.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PaintToolTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
    g_paintContext.Reset();
  }
  void TearDown() override
  {
    // TearDown runs before the fixture's members are destroyed, so the context is reset while m_ws
    // still exists, and the profile path is changed before m_dir goes.
    g_paintContext.Reset();
    SetProfilePath("");
  }

  TempDir m_dir;
  CFakeWorkspace m_ws;
};

// A tool that overrides nothing.
class CPlainTool : public CPaintTool
{
};

// A page that notes when it goes.
class CNotingPage : public CToolPage
{
public:
  explicit CNotingPage(std::vector<std::string>* log) : m_pLog(log) {}
  ~CNotingPage() override { m_pLog->push_back("page destroyed"); }
  std::vector<std::string>* m_pLog;
};

TEST_F(PaintToolTest, ConstructionRecordsTheCommand)
{
  // The cases share one profile file and depend on their order: 661 is stored by the second, must
  // survive the third, whose command is 0, and is replaced by 671 in the fourth.
  struct Case
  {
    UINT command;
    int recorded;
    int profile; // "Command"/"ID" afterwards, -1 when never written
  };
  // A tool made outside a command handler records 0 and leaves the profile.
  for (const Case c : {Case{0, 0, -1}, Case{661, 661, 661}, Case{0, 0, 661}, Case{671, 671, 671}})
  {
    m_ws.m_host.m_nCommand = c.command;
    // The previous pass's tool logged calls when it was destroyed at the end of the loop body;
    // without clearing, the counts of 1 below would include them.
    m_ws.m_host.m_calls.clear();
    CPlainTool tool;
    EXPECT_EQ(tool.m_nCommandID, c.recorded);
    EXPECT_EQ(static_cast<int>(GetProfileInt("Command", "ID", -1)), c.profile);
    EXPECT_EQ(tool.m_pView, m_ws.m_host.View());
    EXPECT_FALSE(tool.m_bEndWithPropertyWindow);
    // The pen bar is greyed until the tool enables what it uses.
    EXPECT_EQ(m_ws.m_host.CountOf("EnablePenBarControls 00"), 1);
    EXPECT_EQ(m_ws.m_host.CountOf("EnablePenTip 0"), 1);
  }
}

TEST_F(PaintToolTest, AToolThatOverridesNothingShowsTheArrowAndIgnoresInput)
{
  auto* tool = new CPlainTool;
  g_paintContext.m_pTool = tool;
  CPaintTool& base = *tool;
  EXPECT_TRUE(base.OnSetCursor(nullptr, 1, 0x200));
  EXPECT_EQ(m_ws.m_host.CountOf("SetStandardCursor " + std::to_string(IDC_ARROW)), 1);
  // Taken after OnSetCursor, which does reach the host. A later handler that called the host would
  // make the log longer than this.
  const std::size_t calls = m_ws.m_host.m_calls.size();
  base.OnLButtonDown(1, 5, 5);
  base.OnMouseMove(1, 6, 6);
  base.OnLButtonUp(0, 6, 6);
  base.OnRButtonDown(2, 1, 1);
  base.OnKeyDown(65, 1, 0);
  base.OnTimer(3);
  base.OnNotify(TOOL_NOTIFY_FORE_COLOR, 0xFF, 3);
  base.OnViewDraw(1, m_ws.m_host.View(), nullptr);
  EXPECT_EQ(base.OnTracePoint(1, 2, 1), 0);
  EXPECT_EQ(m_ws.m_host.m_calls.size(), calls);
  EXPECT_EQ(g_paintContext.m_pTool, tool);
}

TEST_F(PaintToolTest, EndOfATool)
{
  struct Case
  {
    bool viewWindow;
    int invalidations;
  };
  // A view whose window is gone is not repainted; the property window is
  // hidden either way.
  for (const Case c : {Case{true, 1}, Case{false, 0}})
  {
    auto tool = std::make_unique<CPlainTool>();
    m_ws.m_host.m_bViewWindow = c.viewWindow;
    // Cleared after construction, so that only the calls made by the destructor are counted.
    m_ws.m_host.m_calls.clear();
    tool.reset();
    EXPECT_EQ(m_ws.m_host.CountOf("InvalidateView erase"), c.invalidations);
    EXPECT_EQ(m_ws.m_host.CountOf("SetWaitCursorOnDraw"), c.invalidations);
    EXPECT_EQ(m_ws.m_host.CountOf("HideToolPropertyWindow"), 1);
  }
}

TEST_F(PaintToolTest, PropertyPagesComeAndGoThroughTheSheet)
{
  // Declared before the tool so that it outlives the pages, whose destructors write to it.
  std::vector<std::string> log;
  auto tool = std::make_unique<CPlainTool>();
  auto first = std::make_unique<CNotingPage>(&log);
  // Kept for comparing addresses only; once the second page is attached, this one has been
  // destroyed.
  CToolPage* firstPage = first.get();
  tool->AttachPage(std::move(first));
  EXPECT_EQ(tool->GetPage(), firstPage);
  ASSERT_EQ(m_ws.m_host.m_sheetMessages.size(), 1u);
  EXPECT_EQ(m_ws.m_host.m_sheetMessages[0], std::make_pair(WM_ADD_TOOL_PAGE, firstPage));

  // The page of the other mode replaces it: removed from the sheet, then
  // destroyed, then the new one added.
  auto second = std::make_unique<CNotingPage>(&log);
  CToolPage* secondPage = second.get();
  tool->AttachPage(std::move(second));
  ASSERT_EQ(m_ws.m_host.m_sheetMessages.size(), 3u);
  EXPECT_EQ(m_ws.m_host.m_sheetMessages[1], std::make_pair(WM_REMOVE_TOOL_PAGE, firstPage));
  EXPECT_EQ(m_ws.m_host.m_sheetMessages[2], std::make_pair(WM_ADD_TOOL_PAGE, secondPage));
  EXPECT_EQ(log, std::vector<std::string>{"page destroyed"});

  // Destroying the tool takes its last page out of the sheet and destroys it, which gives the
  // fourth message and the second log entry.
  tool.reset();
  ASSERT_EQ(m_ws.m_host.m_sheetMessages.size(), 4u);
  EXPECT_EQ(m_ws.m_host.m_sheetMessages[3], std::make_pair(WM_REMOVE_TOOL_PAGE, secondPage));
  EXPECT_EQ(log.size(), 2u);
}

} // namespace
