// The built tools on the running program, with every window library linked
// as the program links them: the filter dialogs open beside the tool
// property window, and no tool outlives a layer the Layers panel deletes.
#include "adjust/FilterFrame.h"
#include "adjust/gui/FilterFrameDlg.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "shell/LayersDlg.h"
#include "shell/ToolCommands.h"
#include "shell/ToolPalette.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"

#include <QPushButton>

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <set>

namespace {

class BuiltToolsOnDesignTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
};

// Both the colour page's spin edit and the filters' own are in this program:
// each dialog must run on its own class.
TEST_F(BuiltToolsOnDesignTest, FilterDialogsOpenBesideTheToolPropertyWindow)
{
  COstrelView* view = ViewReplay::ShowView(Frame(), NewDesign(8, 60, 50));
  ASSERT_NE(view, nullptr);
  // A grey layer with speckles on a white ground, for the filters to work on.
  CTiledImage* layer = view->GetDocument()->GetActiveLayer();
  layer->m_nSepType = 2;
  std::vector<BYTE> speckles(60);
  for (int y = 0; y < 50; ++y)
  {
    for (int x = 0; x < 60; ++x)
      speckles[x] = static_cast<BYTE>((x * 7 + y * 13) % 11 == 0 ? 20 : 255);
    layer->WriteRow(speckles.data(), y);
  }
  const auto pixels = [layer] {
    std::vector<BYTE> all(60 * 50);
    for (int y = 0; y < 50; ++y)
      layer->ReadRow(all.data() + y * 60, y);
    return all;
  };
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
    // OK runs the filter on the design.
    const std::vector<BYTE> before = pixels();
    ASSERT_TRUE(dlg->m_pOK->isEnabled());
    dlg->m_pOK->click();
    QApplication::processEvents();
    EXPECT_NE(pixels(), before);
  }
}

// Every tool of the palette, and the mirror and rotate tools, worked on
// the top layer; then the lower layer is made active and the top one
// deleted from the Layers panel: moving the mouse over the view and the
// repaints that follow must not reach the deleted layer (the sanitizer
// ends the test if they do).
TEST_F(BuiltToolsOnDesignTest, NoToolOutlivesALayerTheLayersPanelDeletes)
{
  std::vector<UINT> commands;
  for (const TOOLGROUP& g : DefaultToolGroups())
    for (int m = 0; m < g.nMemberCount; ++m)
      if (FindToolCommand(g.aMembers[m].nID))
        commands.push_back(g.aMembers[m].nID);
  commands.push_back(32905); // mirror
  commands.push_back(32833); // rotate
  m_nAnswer = IDYES;         // delete a modified layer

  std::set<UINT> tried;
  for (int bits : {8, 24})
  {
    COstrelDoc* doc = NewDesign(bits, 60, 50);
    COstrelView* view = ViewReplay::ShowView(Frame(), doc);
    ASSERT_NE(view, nullptr);
    CLayersDlg& panel = Frame()->m_dlgLayers;
    panel.show();
    for (UINT id : commands)
    {
      SCOPED_TRACE(std::to_string(id) + " on " + std::to_string(bits) + " bits");
      doc->AddLayer(Pattern(60, 50, bits, 3).release(), TRUE);
      ASSERT_EQ(doc->m_nLayerCount, 2);
      QApplication::processEvents();
      Frame()->OnIdleUpdateCmdUI();
      // A palette button the layer cannot take stays disabled.
      const bool disabled = IsPaletteToolCommand(id) && !Frame()->IsToolAvailable(id);
      if (disabled || !Frame()->SendCommand(id) || !g_paintContext.m_pTool)
      {
        doc->SetActiveLayer(0, TRUE);
        ASSERT_TRUE(panel.DeleteLayerAt(1));
        continue;
      }
      tried.insert(id);
      ViewReplay::PlayOnView(view, Script().Drag({12, 10}, {30, 24}).Click({20, 20}).Move(25, 22));
      QApplication::processEvents();
      doc->SetActiveLayer(0, TRUE);
      QApplication::processEvents();
      ASSERT_TRUE(panel.DeleteLayerAt(1));
      ViewReplay::PlayOnView(view, Script().Move(18, 16).Move(26, 20));
      view->repaint();
      panel.repaint();
      QApplication::processEvents();
      g_paintContext.DeleteCurrentTool();
    }
    m_app->CloseAllDocuments(TRUE);
  }
  // The mirror and rotate tools (which kept the layer) were among them.
  EXPECT_TRUE(tried.count(32905));
  EXPECT_TRUE(tried.count(32833));
  EXPECT_GT(tried.size(), 20u);
}

} // namespace
