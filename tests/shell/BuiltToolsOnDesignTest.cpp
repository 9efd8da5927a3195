// The built tools on the running program, with every window library linked
// as the program links them: the filter dialogs open beside the tool
// property window.
#include "adjust/FilterFrame.h"
#include "adjust/gui/FilterFrameDlg.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/ToolFactory.h"
#include "shell/ToolCommands.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class BuiltToolsOnDesignTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    ResetToolFactories();
    RegisterBuiltTools();
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolFactories();
    DesignFixture::TearDown();
  }
};

// Both the colour page's spin edit and the filters' own are in this program:
// each dialog must run on its own class.
TEST_F(BuiltToolsOnDesignTest, FilterDialogsOpenBesideTheToolPropertyWindow)
{
  COstrelView* view = ViewReplay::ShowView(Frame(), NewDesign(8, 60, 50));
  ASSERT_NE(view, nullptr);
  Frame()->ShowToolPropertyFrame(TRUE);
  struct
  {
    UINT id;
    const char* title;
  } rows[] = {{32839, "Delete noise"}, {32843, "Blur"}, {32840, "Seam color"}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.title);
    ASSERT_TRUE(Frame()->SendCommand(row.id));
    auto* tool = dynamic_cast<CFilterFrameTool*>(g_paintContext.m_pTool);
    ASSERT_NE(tool, nullptr);
    auto* dlg = dynamic_cast<CFilterFrameDlg*>(tool->m_pDialog.get());
    ASSERT_NE(dlg, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), row.title);
    // The value's edit takes what is typed, and the dialog paints.
    dlg->m_pValue->m_pEdit->setText("3");
    EXPECT_EQ(dlg->m_pValue->m_pEdit->text(), "3");
    EXPECT_FALSE(dlg->grab().isNull());
  }
}

} // namespace
