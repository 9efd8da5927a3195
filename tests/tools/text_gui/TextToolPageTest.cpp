// The text tool with its page, made by command 32974 on the harness at zoom
// 1, 2 and 1:2: the page comes and goes with the tool, a refused font shows
// its message and the font dialog once, and the way a new user goes: text
// typed, a font chosen, Draw, drag, turn, Space, another font, Space.
#include "imaging/AppState.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "shell/ToolCommands.h"
#include "tests/support/TestFonts.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/text/TextTool.h"
#include "tools/text/gui/TextPages.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
const bool kToolPageFonts = UseTestFonts();

class TextToolPageTest : public ::testing::TestWithParam<int>
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(kToolPageFonts);
    RegisterTextTools();
    RegisterTextToolPages();
    m_layer = MakeFixture(24, 400, 300);
    m_layer->m_nDpi = 72;
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 200, 150, 640, 480);
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
  }
  void Start()
  {
    m_tool = dynamic_cast<CTextTool*>(RunToolCommand(ID_TOOL_TEXT, [](BOOL) {}));
    ASSERT_NE(m_tool, nullptr);
    m_page = dynamic_cast<CCmdTextDlg*>(m_tool->GetPage());
    ASSERT_NE(m_page, nullptr);
  }
  void PickFont(const char* face, int points)
  {
    m_dialogs.Answer<CTextFontDlg>([face, points](CTextFontDlg& dlg) {
      const QList<QListWidgetItem*> found = dlg.m_pFaces->findItems(face, Qt::MatchExactly);
      ASSERT_FALSE(found.isEmpty()) << face;
      dlg.m_pFaces->setCurrentItem(found.front());
      dlg.m_pSize->setCurrentText(QString::number(points));
    });
    m_page->m_pFont->click();
  }
  POINT Client(int k)
  {
    const POINT p = m_tool->m_textBox.m_aPixels[k];
    return m_bench.Host().ClientOf(p.x, p.y);
  }
  void Drag(POINT from, int dx, int dy)
  {
    m_bench.Play(Script().Move(from.x, from.y).Down(from.x, from.y).Move(from.x + dx, from.y + dy).Up(from.x + dx, from.y + dy));
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_layer;
  CTextTool* m_tool = nullptr;
  CCmdTextDlg* m_page = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Zooms, TextToolPageTest, ::testing::Values(1, 2, -2));

} // namespace

TEST_P(TextToolPageTest, CommandMakesTheToolWithItsPageWhichGoesWithIt)
{
  Start();
  CToolHost& host = m_bench.Host();
  ASSERT_EQ(host.m_sheet.size(), 1u);
  EXPECT_EQ(host.m_sheet[0].first, WM_ADD_TOOL_PAGE);
  EXPECT_EQ(host.m_sheet[0].second, static_cast<CToolPage*>(m_page));
  EXPECT_NE(std::find(host.m_calls.begin(), host.m_calls.end(), "EnablePenBarControls 10"), host.m_calls.end());
  g_paintContext.DeleteCurrentTool();
  ASSERT_EQ(host.m_sheet.size(), 2u);
  EXPECT_EQ(host.m_sheet[1].first, WM_REMOVE_TOOL_PAGE);
}

TEST_P(TextToolPageTest, RefusedFontShowsItsMessageAndTheFontDialogOnce)
{
  WriteProfileString("Text", "lfFaceName", "Orvo Test Cff");
  Start();
  m_page->m_pText->setText("ab");
  // The dialog the refusal reopens is cancelled: the same face again.
  m_dialogs.Answer<CTextFontDlg>(nullptr, QDialog::Rejected);
  m_page->m_pDraw->click();
  for (int i = 0; i < 3; ++i)
  {
    QApplication::processEvents();
    m_bench.Repaint();
  }
  EXPECT_TRUE(m_tool->m_bError);
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{IDS_TEXT_FONT_NOT_SUPPORTED});
  EXPECT_EQ(m_dialogs.m_dialogs, std::vector<std::string>{"CTextFontDlg"});
  EXPECT_EQ(GetProfileString("Text", "lfFaceName", ""), "Orvo Test Cff");

  // A usable font and Draw: laid out again, no further box.
  PickFont("Orvo Test Outlines", 40);
  m_page->m_pDraw->click();
  QApplication::processEvents();
  EXPECT_FALSE(m_tool->m_bError);
  EXPECT_FALSE(m_tool->m_aPreview.empty());
  EXPECT_EQ(m_bench.Host().m_messages.size(), 1u);
}

TEST_P(TextToolPageTest, NewUserSetsTextInTwoFonts)
{
  Start();
  m_page->m_pText->setText(QString::fromUtf8("Orvo 织物"));
  PickFont("Liberation Sans", 24);
  m_page->m_pDraw->click();
  ASSERT_TRUE(m_tool->m_bActive);
  EXPECT_EQ(m_tool->m_strFaceName, "Liberation Sans");
  EXPECT_EQ(m_tool->m_strText, "Orvo 织物");
  const double w0 = m_tool->m_textBox.m_box.W;
  Drag(Client(1), 30, 0);
  EXPECT_GT(m_tool->m_textBox.m_box.W, w0);
  m_bench.Play(Script().Key('R'));
  EXPECT_NEAR(m_tool->m_textBox.m_box.A, M_PI / 4, 1e-12);
  char status[96];
  std::snprintf(status, sizeof status, "Angle=%5.2f, Width=%d, Height=%d", 45.0, int(m_tool->m_textBox.m_box.W),
                int(m_tool->m_textBox.m_box.H));
  EXPECT_EQ(m_bench.Host().Status(), status);
  const std::vector<BYTE> blank = ImageBytes(*m_layer);
  m_bench.Play(Script().Key(' '));
  const std::vector<BYTE> sans = ImageBytes(*m_layer);
  EXPECT_NE(sans, blank);
  const std::vector<BYTE> sansOutlines = m_tool->m_aGlyphOutlines;

  // The second font, chosen while the box stands: laid out again in it.
  PickFont("WenQuanYi Micro Hei", 24);
  EXPECT_EQ(m_tool->m_strFaceName, "WenQuanYi Micro Hei");
  EXPECT_NE(m_tool->m_aGlyphOutlines, sansOutlines);
  m_bench.Play(Script().Key(' '));
  EXPECT_NE(ImageBytes(*m_layer), sans);
  // One step each: one Undo takes back the second font's text, one more the first's.
  ASSERT_EQ(m_bench.App().m_undo.Undo(), 0);
  EXPECT_EQ(ImageBytes(*m_layer), sans);
  ASSERT_EQ(m_bench.App().m_undo.Undo(), 0);
  EXPECT_EQ(ImageBytes(*m_layer), blank);

  g_paintContext.DeleteCurrentTool();
  m_bench.Repaint();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}
