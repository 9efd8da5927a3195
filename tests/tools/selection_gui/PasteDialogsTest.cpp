// The paste page (221), the image insert dialog (335) and the fetch repeat
// dialog (291): what their controls show and do to their tools, and their
// pictures in English and Chinese (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/selection/gui/PasteDialogs.h"
#include "tools/selection/gui/SelectionToolPages.h"
#include "workbench/KeyboardLocationDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// Runs each tool on a bench with one 40 x 30 layer, gets its page or dialog through the tool,
// works the widgets and then reads the tool's fields, the layer or the stored profile values. The
// page factories have to be registered before a tool is started, or it would find no page of these
// classes. Images that a tool produces go through the selection layer sink into m_results.
// TearDown deletes the tool while the images are still alive and then puts the sink, the factories
// and the language back.
class PasteDialogsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_layer = MakeFixture(24, 40, 30);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 20, 15);
    RegisterSelectionToolPages();
    // The fake views have no documents: results stay with the test.
    m_oldSink = SetSelectionLayerSink([this](COstrelView*, std::unique_ptr<CTiledImage> image) {
      m_results.push_back(std::move(image));
    });
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    SetSelectionLayerSink(m_oldSink);
    ResetToolPageFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // Starts the paste tool with a 6 x 4 source whose mask is zero throughout; the stamping test
  // shows that such pixels are let through. Begin gets plain pointers, so the fixture owns both
  // images, and a second call destroys the first pair. Client point (100, 80) is where layer pixel
  // (20, 15) lies in this view.
  CPasteTool* Paste()
  {
    m_src = MakeFixture(24, 6, 4);
    m_mask = std::make_unique<CTiledImage>();
    m_mask->Create(6, 4, 8, 0);
    auto* tool = m_bench.Start<CPasteTool>(57637);
    tool->Begin(m_src.get(), m_mask.get(), {100, 80}, {20, 15});
    return tool;
  }
  static void Shot(QWidget& page, const std::string& name)
  {
    const char* dir = std::getenv("ORVO_SHOT_DIR");
    if (!dir)
      return;
    // The last size is a floor that keeps a page with a small size hint from giving a tiny
    // picture.
    page.resize(page.sizeHint().expandedTo(page.minimumSize()).expandedTo(QSize(200, 80)));
    page.show();
    QApplication::processEvents();
    page.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  }
  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_layer, m_src, m_mask;
  std::vector<std::unique_ptr<CTiledImage>> m_results;
  SelectionLayerSink m_oldSink;
};
} // namespace

TEST_F(PasteDialogsTest, ThePageShowsWhatItsSwitchesAllowAndAClickRemovesTheKeyUnderIt)
{
  CPasteTool* tool = Paste();
  auto* page = dynamic_cast<CCmdPasteProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  page->setParent(nullptr);
  page->resize(page->minimumSize());
  page->show();
  EXPECT_EQ(page->GetCaption(), "Clipboard");
  // isVisibleTo asks whether the control would show when the page does, so a control the page has
  // hidden itself is told apart from one that is merely not on screen.
  EXPECT_FALSE(page->m_pEnter->isVisibleTo(page));
  EXPECT_FALSE(page->m_pStrip->isVisibleTo(page));
  EXPECT_FALSE(page->m_pMerge->isVisibleTo(page));
  page->m_pSelectColor->click();
  EXPECT_TRUE(tool->m_keys.m_bSelectColor);
  EXPECT_TRUE(page->m_pStrip->isVisibleTo(page));
  EXPECT_TRUE(page->m_pInclude->isChecked());
  EXPECT_FALSE(page->m_pMerge->isVisibleTo(page));
  for (COLORREF c : {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)})
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, static_cast<int>(c), -1);
  page->m_pStrip->setFixedWidth(200);
  // Lets the new strip width take effect before the click position is worked out from it.
  QApplication::processEvents();
  // Four colours on 200 pixels give cells of 50, so x = 125 falls in cell 2 and removes RGB(3, 0,
  // 0). The fourth colour moves down to index 2.
  QTest::mouseClick(page->m_pStrip, Qt::LeftButton, {}, QPoint(125, 5));
  ASSERT_EQ(tool->m_keys.m_nColors, 3);
  EXPECT_EQ(tool->m_keys.m_aColors[2], RGB(4, 0, 0));
  page->m_pExclude->click();
  // The field holds the number of the chosen button, not a yes or no: 1 stands for Exclude.
  EXPECT_EQ(tool->m_keys.m_nInclude, 1);
  page->m_pReset->click();
  EXPECT_EQ(tool->m_keys.m_nColors, 0);
  page->m_pKeyboardLocation->click();
  EXPECT_TRUE(tool->m_keys.m_bKeyboardLocation);
  EXPECT_TRUE(page->m_pEnter->isVisibleTo(page));
  page->hide();
  page->setParent(nullptr);
}

TEST_F(PasteDialogsTest, EnterCoordinatesStampsAndKeepsTheValues)
{
  CPasteTool* tool = Paste();
  auto* page = dynamic_cast<CCmdPasteProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  page->m_pKeyboardLocation->click();
  // The answer has to be queued before the click, because the modal dialog runs inside it and
  // returns only once it has been closed.
  m_dialogs.Answer<CKeyboardLocationDlg>([](CKeyboardLocationDlg& dlg) {
    dlg.m_apEdits[0]->setText("1");
    dlg.m_apEdits[1]->setText("2");
    dlg.m_apEdits[2]->setText("0");
    dlg.m_apEdits[3]->setText("0");
    dlg.accept();
  });
  page->m_pEnter->click();
  BYTE got[3], want[3];
  // The first two fields choose the source pixel, the last two the layer pixel it lands on: source
  // (1, 2) goes to layer (0, 0). One 24-bit pixel is three bytes.
  m_layer->GetRow(0, 0, 1, got, 0);
  m_src->GetRow(1, 2, 1, want, 0);
  EXPECT_EQ(std::vector<BYTE>(got, got + 3), std::vector<BYTE>(want, want + 3));
  // The default of 0 differs from the expected 2, so the check fails if the dialog did not store
  // its values.
  EXPECT_EQ(GetProfileInt("KeyboardLocation", "Yc", 0), 2u);
}

TEST_F(PasteDialogsTest, ImageInsertOkWaitsForAFillAndTheDirectionComesFromTheProfile)
{
  // Must be stored before the tool starts, since the dialog takes its first direction from here. 1
  // is horizontal and 0 vertical.
  WriteProfileInt("Insert", "Direction", 1);
  auto* tool = m_bench.Start<CImageInsertTool>(20026);
  auto* dlg = dynamic_cast<CImageInsertDlg*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->m_pHorizontal->isChecked());
  EXPECT_FALSE(dlg->m_pOk->isEnabled());
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, static_cast<int>(RGB(9, 9, 9)), -1);
  EXPECT_TRUE(dlg->m_pOk->isEnabled());
  // A click on the picture has to do the same as its radio button: change the tool and move the
  // check mark.
  QTest::mouseClick(dlg->m_pVerticalPicture, Qt::LeftButton);
  EXPECT_EQ(tool->m_nDirection, 0);
  EXPECT_TRUE(dlg->m_pVertical->isChecked());
  // Above the upper limit of 32766, so OK shows the box, makes no image and leaves the dialog
  // ready for another try.
  dlg->m_pDistance->setText("40000");
  dlg->m_pOk->click();
  ASSERT_EQ(m_dialogs.m_boxes.size(), 1u);
  EXPECT_EQ(m_dialogs.m_boxes[0].text, "Please enter an integer between 0 and 32766.");
  EXPECT_TRUE(m_results.empty());
  // A whole vertical cut with a band of 3.
  m_bench.Play(Script().Down(100, 65).Up(100, 94));
  dlg->m_pDistance->setText("3");
  dlg->m_pOk->click();
  ASSERT_EQ(m_results.size(), 1u);
  // The drag runs from layer row 65 - 80 + 15 = 0 to row 94 - 80 + 15 = 29, the full height, at
  // column 20. The band adds its 3 columns to the 40 of the layer.
  EXPECT_EQ(m_results[0]->m_nWidth, 43);
  // The stored direction still reads 1 although the tool is at 0; the default of 7 would show that
  // the key was missing.
  EXPECT_EQ(GetProfileInt("Insert", "Direction", 7), 1u);
  dlg->m_pCancel->click();
  // The count covers the whole test, so it also shows that neither click on OK asked for the
  // tool's end.
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 1);
}

TEST_F(PasteDialogsTest, FetchRepeatPreviewOffDisablesDisplayBoxAndTypedValuesAreRead)
{
  auto* tool = m_bench.Start<CFetchRepeatTool>(32852);
  auto* dlg = dynamic_cast<CFetchRepeatDlg*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->m_pPreview->isChecked());
  EXPECT_TRUE(dlg->m_pDisplayBox->isEnabled());
  dlg->m_pDisplayBox->click();
  EXPECT_FALSE(tool->m_bDisplayBox);
  // The display box was switched off just before, so this shows that turning the preview off
  // checks it again as well as disabling it.
  dlg->m_pPreview->click();
  EXPECT_TRUE(dlg->m_pDisplayBox->isChecked());
  EXPECT_FALSE(dlg->m_pDisplayBox->isEnabled());
  dlg->m_pPreview->click();
  EXPECT_TRUE(dlg->m_pDisplayBox->isEnabled());
  dlg->m_apEdits[0]->setText("a1b2");
  dlg->m_apEdits[1]->setText("-3");
  dlg->m_apEdits[2]->setText("0");
  dlg->m_apEdits[3]->setText("12");
  // Reads all four fields at once: letters are dropped ("a1b2" gives 12), a leading minus is kept,
  // and a width of 0 is raised to 1. The corrected value is written back to its field.
  dlg->OnEditDone();
  EXPECT_EQ(std::vector<int>({tool->m_nLeft, tool->m_nTop, tool->m_nWidth, tool->m_nHeight}),
            std::vector<int>({12, -3, 1, 12}));
  EXPECT_EQ(dlg->m_apEdits[2]->text(), "1");
  dlg->m_apUp[0]->click();
  EXPECT_EQ(tool->m_nLeft, 13);
  dlg->m_apDown[3]->click();
  EXPECT_EQ(tool->m_nHeight, 11);
  dlg->m_pOk->click();
  ASSERT_EQ(m_results.size(), 1u);
  // The box now starts at row -3 and is 11 high, so it ends before row 8. Only rows 0 to 7 lie on
  // the layer, and the result is cut to those 8.
  EXPECT_EQ(m_results[0]->m_nHeight, 8);
}

TEST_F(PasteDialogsTest, PicturesInEnglishAndChinese)
{
  const struct
  {
    int language;
    const char* name;
  } languages[] = {{LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}};
  for (const auto& l : languages)
  {
    SetStringLanguage(l.language);
    // Replaces the source and mask of the round before, whose tool was deleted at the end of the
    // loop.
    CPasteTool* tool = Paste();
    tool->SetSelectColor(TRUE);
    for (COLORREF c : {RGB(200, 30, 30), RGB(30, 160, 60), RGB(40, 60, 220), RGB(240, 200, 0)})
      tool->AddColor(c);
    tool->SetKeyboardLocation(TRUE);
    auto* page = dynamic_cast<CCmdPasteProperty*>(tool->GetPage());
    ASSERT_NE(page, nullptr);
    page->setParent(nullptr);
    Shot(*page, std::string("page221_") + l.name);
    page->hide();

    auto* fetch = m_bench.Start<CFetchRepeatTool>(32852);
    fetch->TypedBox(4, 5, 20, 12);
    auto* dlg = dynamic_cast<CFetchRepeatDlg*>(fetch->GetDialog());
    ASSERT_NE(dlg, nullptr);
    // The box was set on the tool directly, so the dialog is told to read it again before its
    // picture is taken.
    dlg->RefreshControls();
    Shot(*dlg, std::string("dialog291_") + l.name);

    auto* insert = m_bench.Start<CImageInsertTool>(20026);
    // A fill colour is needed for OK to be enabled in the picture.
    insert->OnNotify(TOOL_NOTIFY_FORE_COLOR, static_cast<int>(RGB(0, 128, 128)), -1);
    Shot(*dynamic_cast<QWidget*>(insert->GetDialog()), std::string("dialog335_") + l.name);
    g_paintContext.DeleteCurrentTool();
  }
}
