// The magic wand's and the merge-colour tool's pages: what they keep, what
// their controls do to the tool, and their pictures in the three languages
// (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/gui/MagicWandPage.h"
#include "tools/selection/gui/MergeColorPage.h"
#include "tools/selection/gui/SelectionToolPages.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// Tests two tool pages on an 8 x 2 palette layer, some through a tool started on the bench and
// some as a page built alone. Values pass both ways: controls write to the tool or the profile,
// while colours put straight into the tool's set reach the page only after RefreshPage. The host
// records posted commands instead of ending the tool, so page and tool stay usable after a cancel.
// The page factories must be registered before a tool starts, and the tool is deleted before the
// layer goes.
class SelectionPagesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_layer.Create(8, 2, 8, 0xFF);
    // The first component equals the index, so no two palette entries share a colour.
    for (int i = 0; i < 256; ++i)
      m_layer.m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    m_bench.SetLayers({&m_layer});
    RegisterSelectionToolPages();
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  static void Shot(QWidget& page, const std::string& name)
  {
    const char* dir = std::getenv("ORVO_SHOT_DIR");
    if (!dir)
      return;
    page.resize(page.sizeHint().expandedTo(QSize(260, 120)));
    page.show();
    QApplication::processEvents();
    page.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    page.hide();
  }
  CToolBench m_bench;
  CTiledImage m_layer;
};

TEST_F(SelectionPagesTest, WandToleranceShowsZeroBeforeTheKeyExistsAndIsKeptWhenThePageGoes)
{
  {
    // The inner block matters: the page stores its tolerance when it is destroyed, and the profile
    // is read only after that. The first check needs a profile without the key.
    CCmdSelectMagicProperty page;
    EXPECT_EQ(page.Tol, 0) << "the window's default once it exists";
    EXPECT_EQ(page.m_pSpin->minimum(), 0);
    EXPECT_EQ(page.m_pSpin->maximum(), 100);
    page.m_pSpin->setValue(57);
    EXPECT_EQ(page.ReadTolerance(), 57);
  }
  // The default of -1 cannot come from the spin box, whose range is 0 to 100, so a missing key is
  // not mistaken for a stored value.
  EXPECT_EQ(static_cast<int>(GetProfileInt("MagicWand", "Tol", -1)), 57);
  CCmdSelectMagicProperty again;
  EXPECT_EQ(again.m_pSpin->value(), 57);
}

TEST_F(SelectionPagesTest, WandReadsThePageAtEveryPress)
{
  WriteProfileInt("MagicWand", "Tol", 12);
  CMagicWandTool* tool = m_bench.Start<CMagicWandTool>(602);
  auto* page = dynamic_cast<CCmdSelectMagicProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  // Changed after the tool started with 12 in the profile. Ending up with 40 proves that the press
  // asks the page and uses neither the stored value nor the one from the start.
  page->m_pSpin->setValue(40);
  m_bench.Play(Script().Click(m_bench.Host().ClientOf(1, 1)));
  EXPECT_EQ(tool->m_nTolerance, 40);
}

TEST_F(SelectionPagesTest, MergeGridTogglesAndRemovesAndButtonsMergeOrClear)
{
  CSelectMergeColorTool* tool = m_bench.Start<CSelectMergeColorTool>(32913);
  auto* page = dynamic_cast<CCmdSelectMergeColorProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  for (int i : {5, 6, 7})
    tool->m_set.AddColor(i);
  // The set was filled behind the page's back, so the grid has to be refreshed before positions in
  // it are used.
  page->RefreshPage(TRUE);

  // Cells on a 10-pixel pitch, 11 pixels wide: a box from (12, 2) to (20, 5)
  // meets the squares of the second and third entries.
  page->m_pGrid->ToggleInRect(QRect(QPoint(12, 2), QPoint(20, 5)));
  // Entry k covers x from 10k to 10k + 10. The box runs from 12 to 20 with both corners included,
  // so it meets 10 to 20 and, by its last pixel, 20 to 30, but not 0 to 10.
  EXPECT_EQ(tool->m_set.GetState(5), MERGE_ON);
  EXPECT_EQ(tool->m_set.GetState(6), MERGE_OFF);
  EXPECT_EQ(tool->m_set.GetState(7), MERGE_OFF);

  QTest::mouseClick(page->m_pGrid, Qt::RightButton, {}, QPoint(3, 3)); // the first entry goes
  ASSERT_EQ(tool->m_set.GetCount(), 2);
  EXPECT_EQ(tool->m_set.GetAt(0), 6);
  // Column 25 / 10 = 2 in row 12 / 10 = 1, at 16 cells to a row, gives 16 + 2 = 18. Only two
  // entries are left, so the position is pure geometry and a caller must still compare it with the
  // count.
  EXPECT_EQ(page->m_pGrid->PositionAt(QPoint(25, 12)), 18);
  EXPECT_EQ(page->m_pGrid->PositionAt(QPoint(-1, 0)), -1);

  page->m_pPreview->setChecked(false);
  EXPECT_FALSE(tool->m_bPreview);
  page->m_pCancel->click();
  EXPECT_EQ(tool->m_set.GetCount(), 0);
  // isHidden tells whether the button itself was hidden, so the answer does not depend on the page
  // being on screen.
  EXPECT_TRUE(page->m_pReset->isHidden());
}

// Esc on the page is the sheet's cancel: the view repaints and "Clear all
// tools" goes to the main window after the key, which ends the tool.
TEST_F(SelectionPagesTest, EscOnTheMergePageClearsAllToolsAfterTheKey)
{
  CSelectMergeColorTool* tool = m_bench.Start<CSelectMergeColorTool>(32913);
  auto* page = dynamic_cast<CCmdSelectMergeColorProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  // A reference to the host's own list, so calls made later show up in it.
  const auto& calls = m_bench.Host().m_calls;
  QTest::keyClick(page->m_pPreview, Qt::Key_Return); // other keys do nothing
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "PostToolCommand 745"), 0);
  QTest::keyClick(page->m_pPreview, Qt::Key_Escape); // reaches the page from its controls
  ASSERT_EQ(std::count(calls.begin(), calls.end(), "PostToolCommand 745"), 1);
  EXPECT_EQ(calls.back(), "PostToolCommand 745");
  // One repaint in all, and the post is the last call, so the repaint came before it.
  EXPECT_EQ(m_bench.Host().CountOf("InvalidateView erase"), 1);
}

TEST_F(SelectionPagesTest, PicturesInTheThreeLanguages)
{
  const struct
  {
    int language;
    const char* name;
  } languages[] = {{LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"},
                   {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
  for (const auto& l : languages)
  {
    SetStringLanguage(l.language);
    CCmdSelectMagicProperty wand;
    EXPECT_FALSE(wand.GetCaption().empty());
    Shot(wand, std::string("page214_") + l.name);

    CSelectMergeColorTool* tool = m_bench.Start<CSelectMergeColorTool>(32913);
    // Forty entries fill two rows of 16 and half of a third. The largest index is 39 * 6 = 234,
    // inside the palette.
    for (int i = 0; i < 40; ++i)
      tool->m_set.AddColor(i * 6);
    // Gives one cell the other state, so that the picture shows both.
    tool->m_set.ToggleAt(3);
    auto* merge = dynamic_cast<CCmdSelectMergeColorProperty*>(tool->GetPage());
    ASSERT_NE(merge, nullptr);
    merge->setParent(nullptr);
    merge->RefreshPage(TRUE);
    Shot(*merge, std::string("page220_") + l.name);
  }
}
} // namespace
