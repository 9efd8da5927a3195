// The outline process tool's dialogs with the real tool: the layout by
// function, Paste turning Point into Rectangle Box, the colour summary and
// the Get Color dialog, the Coordinates dialog and its profile keys, the file
// name, Close; and pictures of the three dialogs in the three languages
// (the folder ORVO_SHOT_DIR names, when it is set).
#include "imaging/AppState.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/text/OutlineProcessTool.h"
#include "tools/text/gui/OutlineProcessDlg.h"
#include "workbench/MyFileDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Saves a picture of the widget under the given name plus a language suffix, such as
// outline_process_zh_CN. Without a picture folder it returns before touching the widget, so the
// tests never depend on the pictures.
void Shot(QWidget& w, const std::string& name)
{
  if (!PictureFolder())
    return;
  // Indexed by the current string language, so the order here must match the language constants:
  // English, Simplified Chinese, Traditional Chinese.
  static const char* const kLang[] = {"en", "zh_CN", "zh_TW"};
  w.adjustSize();
  // Left visible after the grab; the caller's widget is hidden when it is destroyed.
  w.show();
  QApplication::processEvents();
  w.grab().save(PicturePath(QString("%1_%2").arg(QString::fromStdString(name), kLang[GetStringLanguage()])));
}

// Starts the real tool on a small layer with its real dialog. The paint context deletes the tool
// and the tool owns the dialog, so m_tool and m_dlg are plain observers that dangle once TearDown
// has deleted the tool.
class OutlineProcessDlgTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both registrations come before the tool is started, because its dialog is expected to exist
    // as soon as Start returns.
    RegisterOutlineProcessTool();
    RegisterOutlineProcessDialogs();
    // Ten columns by four rows. In the middle rows colour 1 fills columns 1-2, colour 2 columns
    // 3-4 and colour 3 columns 5-6; the tests below rely on these places.
    m_layer = MakeTextLayer(8, {"0000000000", "0112233000", "0112233000", "0000000000"});
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(2, 5, 2);
    m_tool = m_bench.Start<COutlineProcessTool>(20033);
    m_dlg = dynamic_cast<COutlineProcessDlg*>(m_tool->m_pDialog.get());
    // A fatal failure here makes gtest skip the test body, so no test runs with a null dialog;
    // TearDown still runs.
    ASSERT_NE(m_dlg, nullptr);
  }
  void TearDown() override
  {
    // The tool goes first, while the bench and the layer it works on still exist. The factories
    // and the string language are global and would otherwise carry over into the next test.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  void Click(QButtonGroup* group, int id) { group->button(id)->click(); }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_layer;
  COutlineProcessTool* m_tool = nullptr;
  COutlineProcessDlg* m_dlg = nullptr;
};

TEST_F(OutlineProcessDlgTest, ControlsFollowTheFunctionAndPasteTakesARectangle)
{
  EXPECT_TRUE(m_dlg->isVisible());
  EXPECT_EQ(m_dlg->m_pDifference->text(), "1.5");
  EXPECT_EQ(m_dlg->m_pScaleFactor->text(), "1");
  EXPECT_EQ(m_dlg->m_pFileName->text(), "BSM.VEC");
  EXPECT_EQ(m_dlg->m_pSummary->text(), "ALL");
  // Paste has to stay the last row: the checks after the loop look at the state its click leaves
  // behind.
  struct
  {
    int function;
    bool params, paste, colours;
  } layouts[] = {{OUTLINE_FUNCTION_GET_IMAGE, false, false, true},
                 {OUTLINE_FUNCTION_SMOOTH, true, false, true},
                 {OUTLINE_FUNCTION_PASTE, false, true, false}};
  for (const auto& l : layouts)
  {
    Click(m_dlg->m_pFunction, l.function);
    EXPECT_EQ(m_dlg->m_pDifference->isVisible(), l.params) << l.function;
    EXPECT_EQ(m_dlg->m_pParamLabels[5]->isVisible(), l.params);
    EXPECT_EQ(m_dlg->m_pScale->isVisible(), l.paste);
    EXPECT_EQ(m_dlg->m_pWithPalette->isVisible(), l.paste);
    EXPECT_EQ(m_dlg->m_pSummary->isVisible(), l.colours);
    EXPECT_EQ(m_dlg->m_pRange->button(OUTLINE_RANGE_POINT)->isVisible(), l.colours);
  }
  // Paste read the controls: Point became Rectangle Box.
  EXPECT_EQ(m_tool->m_data.m_nFunction, OUTLINE_FUNCTION_PASTE);
  EXPECT_EQ(m_dlg->m_pRange->checkedId(), OUTLINE_RANGE_RECTANGLE);
  // Paste and Point (from the tool's side) does nothing on Go: the dialog stays.
  m_tool->m_data.m_nRange = OUTLINE_RANGE_POINT;
  m_dlg->ShowState();
  m_dlg->m_pGo->click();
  // Still 8, the same as before the click; the accepted Go further down leaves 0 and hides the
  // dialog.
  EXPECT_EQ(m_tool->m_data.m_nMode, 8);
  EXPECT_TRUE(m_dlg->isVisible());
  // Go reads the typed values.
  Click(m_dlg->m_pFunction, OUTLINE_FUNCTION_SMOOTH);
  m_dlg->m_pDifference->setText("2.25");
  m_dlg->m_pSpecialCircle->setText("x"); // keeps its value
  Click(m_dlg->m_pRange, OUTLINE_RANGE_POINT);
  m_dlg->m_pGo->click();
  EXPECT_EQ(m_tool->m_data.m_dDifference, 2.25);
  EXPECT_EQ(m_tool->m_data.m_nSpecialCircle, 100);
  EXPECT_EQ(m_tool->m_data.m_nMode, 0);
  EXPECT_FALSE(m_dlg->isVisible());
  // Key 27 is Escape: it ends the running function and brings the hidden dialog back.
  m_bench.Play(Script().KeyDown(27));
  EXPECT_TRUE(m_dlg->isVisible());
  m_dlg->m_pClose->click();
  // Close only posts the command to the host, so the tool and its dialog still exist for the next
  // check.
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 1);
  EXPECT_FALSE(m_dlg->isVisible());
}

TEST_F(OutlineProcessDlgTest, GetColorListsPicksAndSummarises)
{
  m_dlg->m_pSummary->m_onClick();
  COutlineGetColorDlg* get = m_dlg->m_pGetColor;
  EXPECT_TRUE(get->isVisible());
  EXPECT_FALSE(m_dlg->isVisible());
  get->m_pMode->button(OUTLINE_COLOR_PROTECT)->click();
  // Columns 1, 3 and 5 hold colours 1, 2 and 3. The second double-click on column 5 repeats colour
  // 3 and must not add an entry, hence a count of 3.
  for (int x : {1, 3, 5, 5})
  {
    const POINT at = m_bench.Host().ClientOf(x, 1);
    m_bench.Play(Script().DblClk(at.x, at.y));
  }
  EXPECT_EQ(m_tool->m_colors.Count(), 3);
  // A click on the strip's second square removes colour 2.
  get->m_pStrip->resize(400, 18);
  // Entries count from 0, so x = 24 lies in the second square, entry 1.
  EXPECT_EQ(get->m_pStrip->EntryAt(19 + 5), 1);
  m_tool->OnStripClicked(get->m_pStrip->EntryAt(19 + 5));
  get->m_pOK->click();
  EXPECT_FALSE(get->isVisible());
  EXPECT_TRUE(m_dlg->isVisible());
  // The 2 is the number of colours left (1 and 3), not a colour.
  EXPECT_EQ(m_dlg->m_pSummary->text(), "2 - PROTECT");
  // Message 1125 is Cancel: the list as it was shown.
  m_dlg->m_pSummary->m_onClick();
  m_tool->OnStripClicked(0);
  get->SendMessage(COutlineGetColorDlg::WM_CANCEL_GET_COLOR);
  EXPECT_EQ(m_tool->m_colors.Count(), 2);
  EXPECT_EQ(m_dlg->m_pSummary->text(), "2 - PROTECT");
  SetStringLanguage(LANGUAGE_CHINESE_SIMPLIFIED);
  // Summary() is asked directly: it takes the word from the language set at the time of the call,
  // while the field keeps the text it was last given.
  EXPECT_EQ(m_dlg->Summary(), QString::fromUtf8("2 - 保护"));
}

TEST_F(OutlineProcessDlgTest, TheDialogComesBackWhereTheUserLeftIt)
{
  ASSERT_TRUE(m_dlg->isVisible());
  QApplication::processEvents();
  const QPoint centred = m_dlg->pos();
  // Moved by the user through the window system, not by the program.
  ASSERT_NE(m_dlg->windowHandle(), nullptr);
  // QWidget::move() would mark the dialog as explicitly moved, and QDialog then leaves its
  // position alone on the next show. Moving the native window avoids that mark; the events
  // processed next let the widget learn its new place.
  m_dlg->windowHandle()->setPosition(centred + QPoint(37, 41));
  QApplication::processEvents();
  const QPoint place = m_dlg->pos();
  // Had the move done nothing, the comparisons below would also pass for a dialog that is centred
  // again.
  ASSERT_NE(place, centred);
  // Get Color hides the dialog; its OK and its Cancel bring it back.
  for (bool ok : {true, false})
  {
    m_dlg->m_pSummary->m_onClick();
    ASSERT_FALSE(m_dlg->isVisible());
    (ok ? m_dlg->m_pGetColor->m_pOK : m_dlg->m_pGetColor->m_pCancel)->click();
    QApplication::processEvents();
    ASSERT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->pos(), place) << (ok ? "OK" : "Cancel");
  }
}

TEST_F(OutlineProcessDlgTest, CoordinatesRunInTheThreePointFormAndKeepTheirValues)
{
  m_tool->m_data.m_nFunction = OUTLINE_FUNCTION_GET_IMAGE;
  m_tool->m_data.m_nRange = OUTLINE_RANGE_WHOLE;
  // Takes the whole layer as outlines first, so that Paste has something to draw.
  m_tool->Go();
  // Queued before Go is clicked, since the handler runs when the dialog opens. isVisibleTo() tells
  // whether a control would show with its dialog, even if the dialog is not on screen.
  m_dialogs.Answer<COutlineCoordinatesDlg>([](COutlineCoordinatesDlg& dlg) {
    EXPECT_TRUE(dlg.m_pTopRight->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.m_pLastRow->text(), "BottomLeft");
    EXPECT_EQ(dlg.m_pEdits[0]->text(), "196");
    // Three x, y pairs: top left (10,0), bottom left (10,4), top right (0,0). The left edge lands
    // on x = 10 and the right edge on x = 0, so row "0112233000" comes back as "0003322110".
    const char* values[6] = {"10", "0", "10", "4", "0", "0"};
    for (int i = 0; i < 6; ++i)
      dlg.m_pEdits[i]->setText(values[i]);
    dlg.m_pOK->click();
  });
  m_dlg->m_pFunction->button(OUTLINE_FUNCTION_PASTE)->click();
  // Chosen after Paste, because the click on Paste can itself change the range.
  Click(m_dlg->m_pRange, OUTLINE_RANGE_FREE);
  m_dlg->m_pGo->click();
  EXPECT_EQ(m_dialogs.m_dialogs, (std::vector<std::string>{"COutlineCoordinatesDlg"}));
  const char* keys[6] = {"Left", "Top", "Right", "Bottom", "Right_u", "Up_r"};
  const int expected[6] = {10, 0, 10, 4, 0, 0};
  // The default of -1 is none of the expected values, so a key that was not written fails the
  // check.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(static_cast<int>(GetProfileInt("OutlineProcess", keys[i], -1)), expected[i]) << keys[i];
  EXPECT_EQ(LayerRows(*m_layer)[1], "0003322110"); // mirrored left to right
  // The two-point form names its last row BottomRight; a bad number keeps
  // the dialog open.
  const int coords[6] = {1, 2, 3, 4, 5, 6};
  COutlineCoordinatesDlg two(coords, FALSE, nullptr);
  EXPECT_EQ(two.m_pLastRow->text(), "BottomRight");
  EXPECT_FALSE(two.m_pEdits[4]->isVisibleTo(&two));
  two.m_pEdits[2]->setText("3.5");
  // Called without running the dialog: result() stays 0 as nothing accepted it, and the third
  // value keeps its 3 because "3.5" is not an integer.
  two.OnOK();
  EXPECT_EQ(two.result(), 0);
  EXPECT_EQ(two.m_anValues[2], 3);
}

TEST_F(OutlineProcessDlgTest, FileNameSplitsIntoFolderAndName)
{
  const std::string folder = std::filesystem::current_path().string() + "/sub";
  std::filesystem::create_directory(folder);
  m_dialogs.Answer<CMyFileDialog>([&](CMyFileDialog& dlg) {
    EXPECT_TRUE(dlg.nameFilters().contains(QString::fromUtf8("VEC文件(*.VEC)")));
    dlg.setDirectory(QString::fromStdString(folder));
    dlg.selectFile(QString::fromStdString(folder + "/LEAF.VEC"));
  });
  m_dlg->m_pFileName->m_onClick();
  EXPECT_EQ(m_tool->m_data.m_strVecName, "LEAF.VEC");
  // The folder keeps its trailing slash, so the undo path is simply the folder, "~~" and the name.
  EXPECT_EQ(m_tool->m_data.m_strFolder, folder + "/");
  EXPECT_EQ(m_tool->m_data.UndoPath(), folder + "/~~LEAF.VEC");
  EXPECT_EQ(m_dlg->m_pFileName->text(), "LEAF.VEC");
}

TEST_F(OutlineProcessDlgTest, PicturesInEachLanguage)
{
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // Set before the dialogs are built, so that their texts are made in this language.
    SetStringLanguage(lang);
    for (int function : {OUTLINE_FUNCTION_SMOOTH, OUTLINE_FUNCTION_PASTE})
    {
      // A separate tool for each picture, not the fixture's; it takes its dialogs with it at the
      // end of the pass.
      COutlineProcessTool tool;
      COutlineProcessDlg* dlg = dynamic_cast<COutlineProcessDlg*>(tool.m_pDialog.get());
      ASSERT_NE(dlg, nullptr);
      dlg->m_pFunction->button(function)->click();
      Shot(*dlg, function == OUTLINE_FUNCTION_PASTE ? "outline_process_paste" : "outline_process");
      for (int i : {1, 2, 3})
        tool.m_colors.Add(i);
      tool.m_colors.m_nMode = OUTLINE_COLOR_HANDLE;
      // The colours and the mode were set straight in the tool, so the dialog must be told to show
      // them. Both functions save this picture under one name, and the later one replaces the
      // earlier.
      dlg->m_pGetColor->ShowState();
      Shot(*dlg->m_pGetColor, "outline_get_color");
    }
    const int coords[6] = {196, 156, 316, 156, 316, 156};
    COutlineCoordinatesDlg coordinates(coords, TRUE, nullptr);
    Shot(coordinates, "outline_coordinates");
  }
}

} // namespace
