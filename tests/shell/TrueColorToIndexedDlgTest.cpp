// The "True Color To Indexed Color" dialog: its defaults, the palette kind
// switching the colour count, Enter moving on instead of closing, OK taking
// the values, and a conversion through the dialog object. With ORVO_SHOT_DIR
// set it saves a picture of itself in each language.
#include "fileio/gui/TrueColorToIndexedDlg.h"
#include "platform/core/StringTable.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using TrueColorToIndexedDlgTest = TileMemoryTest;

TEST_F(TrueColorToIndexedDlgTest, PaletteKindSwitchesTheColourCount)
{
  CTrueColorToIndexedDlg dlg;
  EXPECT_TRUE(dlg.m_pAdaptive->isChecked());
  EXPECT_EQ(dlg.m_pColors->value(), 230);
  EXPECT_EQ(dlg.m_pColors->minimum(), 1);
  EXPECT_EQ(dlg.m_pColors->maximum(), 256);
  EXPECT_TRUE(dlg.m_pColors->isEnabled());
  EXPECT_TRUE(dlg.m_pDither->isChecked());

  dlg.m_pColors->setValue(100);
  dlg.m_pStandard->click();
  EXPECT_EQ(dlg.m_pColors->value(), 256);
  EXPECT_FALSE(dlg.m_pColors->isEnabled());
  dlg.m_pAdaptive->click();
  EXPECT_EQ(dlg.m_pColors->value(), 100); // the count typed before
  EXPECT_TRUE(dlg.m_pColors->isEnabled());
}

TEST_F(TrueColorToIndexedDlgTest, EnterMovesOnAndOkTakesTheValues)
{
  CTrueColorToIndexedDlg dlg;
  dlg.show();
  QApplication::processEvents();
  dlg.m_pColors->setFocus();
  dlg.m_pColors->setValue(12);
  QTest::keyClick(dlg.m_pColors, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(dlg.isVisible()) << "Enter closed the dialog";
  EXPECT_NE(QApplication::focusWidget(), dlg.m_pColors);

  dlg.m_pDither->setChecked(false);
  dlg.m_pOk->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nColors, 12);
  EXPECT_EQ(dlg.m_bDither, FALSE);
  EXPECT_EQ(dlg.m_nPaletteType, 0);

  // The engine half converts with what the dialog took.
  CTiledImage src, target;
  src.Create(8, 8, 24, 0x336699);
  target.Create(8, 8, 8, 255);
  dlg.Convert(&src, &target);
  EXPECT_EQ(dlg.m_nPaletteLen, 1);
  DWORD pixel;
  src.GetPixelRaw(&pixel, 0, 0);
  const int red = static_cast<int>(pixel >> 16 & 0xFF);
  EXPECT_EQ(target.m_pPalette[0].rgbRed, red / 8 * 8 + 4); // the level-3 colour of the one pixel value

  CTrueColorToIndexedDlg standard;
  standard.m_pStandard->click();
  standard.m_pCancel->click();
  EXPECT_EQ(standard.result(), QDialog::Rejected);
  EXPECT_EQ(standard.m_nPaletteType, 0); // Cancel takes nothing
}

TEST_F(TrueColorToIndexedDlgTest, PicturesInEachLanguage)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    CTrueColorToIndexedDlg dlg;
    dlg.show();
    QApplication::processEvents();
    dlg.grab().save(QString::fromLatin1(dir) + "/true_color_to_indexed_" + names[language] + ".png");
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
