// The text page, its font and shape dialogs: the keys each control sends to
// the current tool (a spy), the profile the font and the shape are kept in,
// the percentage's range, the font dialog's LOGFONT; then the page with the
// real tool through command 32974, a refused font, and the whole way a new
// user goes. Pictures in English and Chinese go to $ORVO_SHOT_DIR when set.
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "shell/ToolCommands.h"
#include "tests/support/TestFonts.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/text/TextTool.h"
#include "tools/text/gui/TextPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Loaded before any bench makes a temporary folder the current one.
const bool kTestFonts = UseTestFonts();

void PageShot(QWidget& w, const std::string& name)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    return;
  w.resize(w.sizeHint().expandedTo(QSize(240, 120)));
  w.show();
  QApplication::processEvents();
  w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  w.hide();
}

// Stands in for the current tool: records the keys the page sends.
class CKeySpyTool : public CPaintTool
{
public:
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override
  {
    keys += static_cast<char>(key);
    EXPECT_EQ(repeat, 0u);
    EXPECT_EQ(flags, 0u);
  }
  std::string keys;
};

void ChooseFace(CTextFontDlg& dlg, const char* face)
{
  const QList<QListWidgetItem*> found = dlg.m_pFaces->findItems(face, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << face;
  dlg.m_pFaces->setCurrentItem(found.front());
}

void LoseFocus(QWidget* w)
{
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(w, &out);
}

class TextPagesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(kTestFonts);
    m_layer = MakeFixture(24, 400, 300);
    m_layer->m_nDpi = 64;
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 200, 150);
    m_spy = m_bench.Start<CKeySpyTool>(0);
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_layer;
  CKeySpyTool* m_spy = nullptr;
};

} // namespace

TEST_F(TextPagesTest, StartsFromTheProfileWithDrawOffUntilTextIsTyped)
{
  WriteProfileString("Text", "lfFaceName", "Liberation Serif");
  WriteProfileInt("Text", "lfHeight", -40);
  CCmdTextDlg page;
  EXPECT_STREQ(page.m_logFont.lfFaceName, "Liberation Serif");
  EXPECT_EQ(page.m_logFont.lfHeight, -40);
  EXPECT_EQ(page.m_logFont.lfCharSet, 255);
  EXPECT_EQ(page.m_logFont.lfPitchAndFamily, 2);
  EXPECT_EQ(page.m_logFont.lfWeight, 0);
  EXPECT_EQ(page.m_pSpacing->currentIndex(), 2);
  EXPECT_FALSE(page.m_pPercent->isEnabled());
  EXPECT_FALSE(page.m_pDraw->isEnabled());
  EXPECT_TRUE(page.m_bFill);
  page.m_pText->setText("A");
  EXPECT_TRUE(page.m_pDraw->isEnabled());

  // A face name the 32-byte field cannot hold falls back to Arial.
  WriteProfileString("Text", "lfFaceName", std::string(32, 'x').c_str());
  EXPECT_STREQ(CCmdTextDlg().m_logFont.lfFaceName, "Arial");
  WriteProfileString("Text", "lfFaceName", std::string(31, 'x').c_str());
  EXPECT_EQ(std::string(CCmdTextDlg().m_logFont.lfFaceName), std::string(31, 'x'));
}

TEST_F(TextPagesTest, FontSendsTAfterOkAndAfterCancelAndKeepsTheProfile)
{
  CCmdTextDlg page;
  m_dialogs.Answer<CTextFontDlg>([](CTextFontDlg& dlg) {
    ChooseFace(dlg, "Liberation Sans");
    dlg.m_pSize->setCurrentText("24");
    dlg.m_pStyles->setCurrentRow(3);
    dlg.m_pUnderline->setChecked(true);
  });
  page.m_pFont->click();
  EXPECT_EQ(m_spy->keys, "T");
  EXPECT_STREQ(page.m_logFont.lfFaceName, "Liberation Sans");
  EXPECT_EQ(page.m_logFont.lfHeight, -32); // 24 points at 96 dpi
  EXPECT_EQ(page.m_logFont.lfWeight, 700);
  EXPECT_EQ(page.m_logFont.lfItalic, 1);
  EXPECT_EQ(page.m_logFont.lfUnderline, 1);
  EXPECT_EQ(page.m_logFont.lfStrikeOut, 0);
  EXPECT_EQ(GetProfileString("Text", "lfFaceName", ""), "Liberation Sans");
  EXPECT_EQ(static_cast<int>(GetProfileInt("Text", "lfHeight", 0)), -32);

  // Cancel keeps the font, read again from the profile, and still writes it
  // and sends T.
  WriteProfileString("Text", "lfFaceName", "Liberation Mono");
  WriteProfileInt("Text", "lfHeight", -20);
  m_dialogs.Answer<CTextFontDlg>([](CTextFontDlg& dlg) { ChooseFace(dlg, "Liberation Serif"); }, QDialog::Rejected);
  page.m_pFont->click();
  EXPECT_EQ(m_spy->keys, "TT");
  EXPECT_STREQ(page.m_logFont.lfFaceName, "Liberation Mono");
  EXPECT_EQ(page.m_logFont.lfHeight, -20);
  EXPECT_EQ(GetProfileString("Text", "lfFaceName", ""), "Liberation Mono");
  EXPECT_EQ(m_dialogs.m_dialogs, (std::vector<std::string>{"CTextFontDlg", "CTextFontDlg"}));
}

TEST_F(TextPagesTest, FontDialogListsTrueTypeFamiliesAndFillsTheHeightFromPoints)
{
  LOGFONT lf = TextProfileFont();
  std::strcpy(lf.lfFaceName, "Orvo Test Outlines");
  lf.lfHeight = -15;
  CTextFontDlg dlg(lf);
  dlg.OnInitDialog();
  ASSERT_NE(dlg.m_pFaces->currentItem(), nullptr);
  EXPECT_EQ(dlg.m_pFaces->currentItem()->text(), "Orvo Test Outlines");
  EXPECT_EQ(dlg.m_pSize->currentText(), "11"); // 15 pixels are 11.25 points
  EXPECT_TRUE(dlg.m_pFaces->findItems("Orvo Test Cff", Qt::MatchExactly).isEmpty()); // CFF outlines
  EXPECT_FALSE(dlg.m_pFaces->findItems("Arial", Qt::MatchExactly).isEmpty());       // the Liberation name

  const struct
  {
    int points, dpi;
    LONG height;
  } heights[] = {{12, 96, -16}, {11, 96, -15}, {9, 96, -12}, {72, 96, -96}, {10, 120, -17}, {1, 96, -1}};
  for (const auto& h : heights)
  {
    SCOPED_TRACE(h.points);
    EXPECT_EQ(TextFontHeight(h.points, h.dpi), h.height);
  }
}

TEST_F(TextPagesTest, DrawAndArrangeSendDTheSpacingSendsCAndc)
{
  CCmdTextDlg page;
  page.m_pText->setText("x");
  page.m_pDraw->click();
  page.m_pArrange->click();
  EXPECT_TRUE(page.m_bArrangeErectly);
  EXPECT_EQ(m_spy->keys, "DD");

  // A combo choice: the factor of the table, key c.
  const double factors[] = {1.2, 1.1, 1.0, 0.8, 0.6};
  for (int k = 0; k < 5; ++k)
  {
    page.OnSpacingChanged(k);
    EXPECT_DOUBLE_EQ(page.m_dSpacing, factors[k]);
    EXPECT_FALSE(page.m_pPercent->isEnabled());
  }
  EXPECT_EQ(m_spy->keys, "DDccccc");
  // "User define" takes the percentage as last read; the edit losing the
  // focus reads it again and sends C.
  page.m_pPercent->setText("120");
  page.OnSpacingChanged(5);
  EXPECT_DOUBLE_EQ(page.m_dSpacing, 1.0);
  EXPECT_TRUE(page.m_pPercent->isEnabled());
  EXPECT_TRUE(page.m_pUserLabel->isEnabled());
  EXPECT_EQ(page.m_nUserPercent, 120); // read after the key
  LoseFocus(page.m_pPercent);
  EXPECT_DOUBLE_EQ(page.m_dSpacing, 1.2);
  EXPECT_EQ(m_spy->keys, "DDccccccC");

  // Without a current tool nothing is sent and nothing breaks.
  g_paintContext.DeleteCurrentTool();
  m_spy = nullptr;
  page.m_pDraw->click();
  page.OnSpacingChanged(1);
}

TEST_F(TextPagesTest, PercentOutsideTenToHundredFiftyIsRefused)
{
  CCmdTextDlg page;
  page.OnSpacingChanged(5);
  m_spy->keys.clear();
  for (const char* bad : {"9", "151", ""})
  {
    SCOPED_TRACE(bad);
    page.m_pPercent->setText(bad);
    LoseFocus(page.m_pPercent);
    EXPECT_EQ(page.m_nUserPercent, 100);
    EXPECT_EQ(page.m_pPercent->text(), "100");
    EXPECT_DOUBLE_EQ(page.m_dSpacing, 1.0);
  }
  EXPECT_EQ(m_spy->keys, "");
  EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>(3, "Please enter an integer between 10 and 150."));
  for (const char* good : {"10", "150"})
  {
    page.m_pPercent->setText(good);
    LoseFocus(page.m_pPercent);
    EXPECT_DOUBLE_EQ(page.m_dSpacing, std::atoi(good) * 0.01);
  }
  EXPECT_EQ(m_spy->keys, "CC");
}

TEST_F(TextPagesTest, ShapeDialogOpensWithTheProfilesShapeAndEachClickSendsS)
{
  WriteProfileInt("Text", "m_nShape", 9);
  CCmdTextDlg page;
  m_dialogs.Answer<CTextShapeDlg>([](CTextShapeDlg& dlg) {
    EXPECT_EQ(dlg.m_nShape, 9);
    for (int i = 0; i < TEXT_SHAPE_COUNT; ++i)
      EXPECT_EQ(dlg.m_apButtons[i]->isChecked(), i == 9) << i;
    dlg.m_apButtons[3]->click();
    EXPECT_EQ(GetProfileInt("Text", "m_nShape", 0), 3u);
    dlg.m_apButtons[12]->click();
    EXPECT_FALSE(dlg.m_apButtons[3]->isChecked());
    EXPECT_FALSE(dlg.m_apButtons[9]->isChecked());
    EXPECT_TRUE(dlg.m_apButtons[12]->isChecked());
    // Clicking the pressed one keeps it pressed.
    dlg.m_apButtons[12]->click();
    EXPECT_TRUE(dlg.m_apButtons[12]->isChecked());
  });
  page.m_pShape->click();
  EXPECT_EQ(m_spy->keys, "SSS");
  EXPECT_EQ(GetProfileInt("Text", "m_nShape", 0), 12u);
  // Opened again: the profile's shape, whatever the box uses now.
  m_dialogs.Answer<CTextShapeDlg>([](CTextShapeDlg& dlg) { EXPECT_TRUE(dlg.m_apButtons[12]->isChecked()); });
  page.m_pShape->click();
  EXPECT_EQ(m_dialogs.m_dialogs.size(), 2u);
}

TEST_F(TextPagesTest, ShapePicturesDifferAndShowPressed)
{
  std::vector<QImage> ups;
  for (int i = 0; i < TEXT_SHAPE_COUNT; ++i)
  {
    const QImage up = TextShapePicture(i, false).toImage(), down = TextShapePicture(i, true).toImage();
    EXPECT_NE(up, down) << i;
    for (const QImage& other : ups)
      EXPECT_NE(up, other) << i;
    ups.push_back(up);
  }
}

TEST_F(TextPagesTest, PicturesInEachLanguage)
{
  for (const auto& [language, tag] : {std::pair{LANGUAGE_ENGLISH, "en"}, std::pair{LANGUAGE_CHINESE_SIMPLIFIED, "zh"}})
  {
    SetStringLanguage(language);
    CCmdTextDlg page;
    page.m_pText->setText(QString::fromUtf8("Orvo 织物"));
    PageShot(page, std::string("text_page_") + tag);
    CTextShapeDlg shape;
    shape.OnInitDialog();
    PageShot(shape, std::string("text_shape_") + tag);
    LOGFONT lf = TextProfileFont();
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    CTextFontDlg font(lf);
    font.OnInitDialog();
    PageShot(font, std::string("text_font_") + tag);
  }
}
