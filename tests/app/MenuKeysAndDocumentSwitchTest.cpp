// The program as main starts it: the key a menu text names is the key that
// sends that item's command, and the text tool ends, its window closing,
// when another design or a print job becomes active.
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/StringTable.h"
#include "platform/gui/Resources.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "shell/PenColorSheet.h"
#include "tests/app/PrintPathFixture.h"

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT ID_TEXT = 32974;
constexpr UINT ID_NEW_WINDOW = 57648;
constexpr UINT ID_NEW_JOB = 20051;

class StartedProgramTest : public PrintPathFixture
{
protected:
  void SetUp() override
  {
    PrintPathFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartProgramAsMainDoes());
  }
  void TearDown() override
  {
    if (m_app)
    {
      Frame()->OnClearTool();
      m_app->CloseAllDocuments(TRUE);
    }
    PrintPathFixture::TearDown();
  }

  CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }

  COstrelDoc* NewDesign()
  {
    m_app->m_nNewWidth = 40;
    m_app->m_nNewHeight = 30;
    m_app->m_nNewBits = 8;
    m_app->m_pNewImageSource = nullptr;
    COstrelDoc* doc = m_app->NewImageDocument();
    QApplication::processEvents();
    return doc;
  }

  bool TextToolCurrent() const
  {
    return g_paintContext.m_pTool && g_paintContext.m_pTool->m_nCommandID == static_cast<int>(ID_TEXT);
  }
  bool ToolWindowShown() const { return Frame()->m_pPenColorFrame && Frame()->m_pPenColorFrame->isVisible(); }

  void StartTextTool()
  {
    ASSERT_TRUE(Frame()->SendCommand(ID_TEXT));
    QApplication::processEvents();
    ASSERT_TRUE(TextToolCurrent());
    ASSERT_TRUE(ToolWindowShown());
  }
};

} // namespace

// Every item of every menu in every language: a key named after the label
// is one the started program's accelerators send to that item's command,
// and a menu bar's item whose command a key sends names that key.
TEST_F(StartedProgramTest, EveryKeyAMenuTextNamesSendsThatItemsCommand)
{
  const CAcceleratorTable& keys = Frame()->GetAccelerators();
  ASSERT_FALSE(keys.Entries().empty());
  for (const auto& [menuId, menu] : GetResourceTables().menus)
  {
    // The bars with nothing open, of a design and of a print job; the
    // other menus pop up in place and show no keys of their own.
    const bool menuBar = menuId == 128 || menuId == 129 || menuId == 406;
    std::function<void(const std::vector<MenuItemResource>&)> walk = [&](const std::vector<MenuItemResource>& items) {
      for (const MenuItemResource& item : items)
      {
        if (item.kind == MenuItemResource::Popup)
          walk(item.items);
        if (item.kind != MenuItemResource::Item)
          continue;
        for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
        {
          std::string label, named;
          SplitMenuText(item.Text(language), &label, &named);
          if (named.empty() && !menuBar)
            continue;
          EXPECT_EQ(named, keys.KeyTextFor(item.nID, named))
            << "menu " << menuId << ", item " << item.nID << ", language " << language << ": " << item.Text(language);
        }
      }
    };
    walk(menu.items);
  }
}

TEST_F(StartedProgramTest, TextToolEndsWithItsWindowWhenAnotherDocumentBecomesActive)
{
  ASSERT_NE(NewDesign(), nullptr);
  ASSERT_NO_FATAL_FAILURE(StartTextTool());
  // Another window on the same design keeps the tool.
  ASSERT_TRUE(Frame()->SendCommand(ID_NEW_WINDOW));
  QApplication::processEvents();
  EXPECT_TRUE(TextToolCurrent());
  EXPECT_TRUE(ToolWindowShown());

  ASSERT_NE(NewDesign(), nullptr);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_FALSE(ToolWindowShown());

  ASSERT_NO_FATAL_FAILURE(StartTextTool());
  ASSERT_TRUE(Frame()->SendCommand(ID_NEW_JOB));
  QApplication::processEvents();
  ASSERT_EQ(m_app->GetDocTemplate(1)->GetDocuments().size(), 1u);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_FALSE(ToolWindowShown());
}
