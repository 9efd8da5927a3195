// The masking page offscreen: the Masking button waits for a finished line,
// "Are you sure?" is an OK / Cancel box, the margin converts when the edit
// loses the focus and shows in a new unit, the radio buttons reach the tool
// and repaint the view, and the buttons act on the layer's lists.
// Screenshots of the page (English, simplified and traditional Chinese) and of
// the tool's drawing go to the folder ORVO_SHOT_DIR names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/MaskingRuns.h"
#include "adjust/gui/MaskingPage.h"
#include "imaging/ToolFactory.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/adjust/ResultLayerSink.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/tools/gui/ViewPicture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Each test calls Start(), which builds a small layer, shows it in the bench and starts the
// masking tool. The test then works the page's widgets or plays clicks and keys, and reads the
// result from m_tool, m_layer or the bench's host. Message boxes are answered from m_dialogs, so
// the answer must be set before the key that opens the box.
class MaskingPageTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAdjustTools();
    RegisterMaskingPage();
  }
  void TearDown() override
  {
    // The tool goes first: it works on the layer and the bench, which are destroyed with the
    // fixture after TearDown. The factories and the language are global and would otherwise carry
    // over into the next test.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // Returns null when the tool has no page or one of another class, so callers assert the result
  // first. The bench gets a bare pointer and m_layer keeps the ownership. A second call replaces
  // m_layer, so the running tool must be deleted before it.
  CCmdKaiLuProperty* Start()
  {
    m_layer = MakeFixture(8, 40, 20);
    m_layer->m_nRepeatType = 1;
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(2, 20, 10);
    m_tool = m_bench.Start<CMaskingLineTool>(32912);
    return dynamic_cast<CCmdKaiLuProperty*>(m_tool->GetPage());
  }
  // x and y are pixels of the layer; ClientOf turns them into the client position for the bench's
  // zoom and scroll.
  void Click(int x, int y) { m_bench.Play(Script().Click(m_bench.Host().ClientOf(x, y))); }
  void Space() { m_bench.Play(Script().Key(0x20)); }
  // Sends the event directly, so it needs no real focus offscreen and the margin is already
  // converted when the call returns.
  static void LeaveEdit(QLineEdit* edit)
  {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_layer;
  CMaskingLineTool* m_tool = nullptr;
};

TEST_F(MaskingPageTest, MaskingWaitsForAFinishedLineAndTheQuestionIsOkCancel)
{
  CCmdKaiLuProperty* page = Start();
  ASSERT_TRUE(page);
  EXPECT_EQ(m_bench.Host().m_sheet.front().first, WM_ADD_TOOL_PAGE);
  EXPECT_FALSE(page->m_pMasking->isEnabled());
  page->m_pMargin->setText("0");
  LeaveEdit(page->m_pMargin);
  Click(2, 5);
  Click(20, 6);
  // The first Space ends the placing of points and opens no box; the second one asks. That is why
  // exactly one box is expected below.
  Space();
  m_dialogs.m_boxAnswers = {IDCANCEL};
  Space();
  ASSERT_EQ(m_dialogs.m_boxes.size(), 1u);
  EXPECT_EQ(m_dialogs.m_boxes[0].text, "Are you sure?");
  // The low four bits of a message box type hold the button set; the mask drops the icon and
  // default button flags.
  EXPECT_EQ(m_dialogs.m_boxes[0].nType & 0xF, MB_OKCANCEL);
  // Cancel keeps the line waiting in state 2, so another Space can ask again.
  EXPECT_EQ(m_tool->m_line.nState, 2);
  EXPECT_FALSE(page->m_pMasking->isEnabled());
  m_dialogs.m_boxAnswers = {IDOK};
  Space();
  EXPECT_EQ(m_tool->m_line.nState, -1);
  EXPECT_TRUE(page->m_pMasking->isEnabled());

  QTest::mouseClick(page->m_pMasking, Qt::LeftButton);
  EXPECT_GT(m_layer->m_nMaskRuns[0], 0);
  // Copy with only this layer shown changes nothing; Delete takes the list.
  QTest::mouseClick(page->m_pCopy, Qt::LeftButton);
  QTest::mouseClick(page->m_pDelete, Qt::LeftButton);
  EXPECT_EQ(m_layer->m_pMaskRuns[0], nullptr);
}

TEST_F(MaskingPageTest, MarginConvertsWhenTheEditIsLeftAndShowsInANewUnit)
{
  CCmdKaiLuProperty* page = Start();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->m_pMargin->text(), "2.0"); // the profile's default, in pixels
  EXPECT_EQ(m_tool->m_page.m_nMargin, 2);
  const struct
  {
    // The expected values fit 300 pixels per inch, with unit 1 as millimetres and 2 as
    // centimetres: 2 / 25.4 x 300 = 23.6 gives 24, and 300 / 2.54 = 118.1 gives 118. Half a pixel
    // rounds up to 1, and text without a number counts as 0.
    const char* text;
    int unit, pixels;
  } cases[] = {{"2", 1, 24}, {"0.5", 0, 1}, {"mm", 1, 0}, {"1", 2, 118}};
  for (auto c : cases)
  {
    page->m_pUnit->setCurrentIndex(c.unit);
    page->m_pMargin->setText(c.text);
    LeaveEdit(page->m_pMargin);
    EXPECT_EQ(m_tool->m_page.m_nMargin, c.pixels) << c.text;
  }
  page->m_pMargin->setText("2");
  page->m_pUnit->setCurrentIndex(1);
  LeaveEdit(page->m_pMargin);
  page->m_pUnit->setCurrentIndex(3);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the test
  // emits it.
  emit page->m_pUnit->activated(3);
  // The text comes from the whole pixels, not from the typed 2 mm: 24 / 300 = 0.08, where 2 / 25.4
  // would give 0.0787.
  EXPECT_EQ(page->m_pMargin->text(), "0.08000");
  EXPECT_EQ(m_tool->m_page.m_nMargin, 24);
}

TEST_F(MaskingPageTest, RadioButtonsReachTheToolAndRepaintTheView)
{
  CCmdKaiLuProperty* page = Start();
  ASSERT_TRUE(page);
  const std::size_t before = m_bench.Host().m_invalidated.size();
  page->m_pVer->click();
  EXPECT_EQ(m_tool->m_page.m_nDirection, MASKING_VERTICAL);
  EXPECT_GT(m_bench.Host().m_invalidated.size(), before);
  page->m_pHor->click();
  EXPECT_EQ(m_tool->m_page.m_nDirection, MASKING_HORIZONTAL);
}

TEST_F(MaskingPageTest, OutLineAndCreateNewImage)
{
  CHarnessResultLayers results(m_bench);
  WriteProfileInt("KaiLu", "BoundaryLeft", -5);
  WriteProfileInt("KaiLu", "BoundaryTop", 1);
  WriteProfileInt("KaiLu", "BoundaryRight", 9);
  WriteProfileInt("KaiLu", "BoundaryBottom", 6);
  CCmdKaiLuProperty* page = Start();
  ASSERT_TRUE(page);
  QTest::mouseClick(page->m_pOutLine, Qt::LeftButton);
  // The left edge stays at -5 although the layer begins at 0: the boundary is not clipped to the
  // layer.
  EXPECT_EQ(m_tool->m_rcBoundary.left, -5);
  EXPECT_EQ(m_tool->m_rcBoundary.bottom, 6);
  QTest::mouseClick(page->m_pCreate, Qt::LeftButton);
  CTiledImage* cut = m_bench.Host().ActiveLayer();
  ASSERT_NE(cut, m_layer.get());
  // Both edges belong to the boundary: 9 - (-5) + 1 = 15 wide and 6 - 1 + 1 = 6 high.
  EXPECT_EQ(cut->m_nWidth, 15);
  EXPECT_EQ(cut->m_nHeight, 6);
}

TEST_F(MaskingPageTest, Screenshots)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  // Indexed by the language constants, so the order must match their values.
  static const char* const kLang[] = {"en", "zhCN", "zhTW"};
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    CCmdKaiLuProperty* page = Start();
    ASSERT_TRUE(page);
    page->adjustSize();
    page->grab().save(PicturePath(QString("masking224_%1").arg(kLang[lang])));
    // The next Start() destroys the layer this tool works on.
    g_paintContext.DeleteCurrentTool();
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
  Start();
  m_tool->m_page.m_nMargin = 0;
  m_dialogs.m_boxAnswers = {IDOK};
  Click(0, 6);
  Click(14, 3);
  Click(26, 9);
  Space();
  Space();
  m_tool->ApplySavedLines();
  // No Space follows these two clicks, so the picture has an unfinished line beside the saved one.
  Click(4, 4);
  Click(16, 7);
  m_bench.Repaint();
  // The layer as the view composes it at 2:1 with the tool's lines on it.
  ViewPicture(m_bench, QSize(200, 160)).save(PicturePath("masking_tool_drawing"));
}
} // namespace
