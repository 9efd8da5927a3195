// The colour combination rules and the Print Color Sample dialog: stored
// bytes and shown percentages, palette rows, patch colours, the settings from
// a placed image or the profile, and what OK writes.
#include "color/gui/ColorCombineDlg.h"
#include "color/gui/PrintColorSampleDlg.h"
#include "imaging/PaintContext.h"
#include "jobs/PlacedImage.h"
#include "tests/color_gui/ColorGuiFixture.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QRadioButton>
#include <QtTest/QTest>

namespace {

using ColorSampleTest = ColorGuiTest;

} // namespace

TEST_F(ColorSampleTest, PercentagesBytesAndRows)
{
  const double cases[][3] = {{10, 26, 10.2}, {50, 128, 50.2}, {33.33, 85, 33.3}, {100, 255, 100}, {0, 0, 0}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(CombinationByte(c[0]), c[1]) << c[0];
    EXPECT_NEAR(CombinationPercent(static_cast<BYTE>(c[1])), c[2], 1e-9) << c[0];
  }
  EXPECT_DOUBLE_EQ(RoundToTenth(33.33), 33.3);

  const RGBQUAD red{0, 0, 255, 0}, green{0, 255, 0, 0}, white{255, 255, 255, 0};
  const RGBQUAD redGreenWhite[] = {red, green, white, red};
  EXPECT_EQ(PaletteRowCount(redGreenWhite, 4), 2);
  const RGBQUAD whiteFirst[] = {white, red, white};
  EXPECT_EQ(PaletteRowCount(whiteFirst, 3), 2); // a white first colour is a row
  std::vector<RGBQUAD> many(256, red);
  EXPECT_EQ(PaletteRowCount(many.data(), 256), 20);
}

TEST_F(ColorSampleTest, PatchColoursOfCmykb)
{
  const BYTE none[5] = {0, 0, 0, 0, 0}, onlyB[5] = {0, 0, 0, 0, 200}, cyanB[5] = {128, 0, 0, 0, 60};
  const COLORREF palette = RGB(10, 20, 30);
  EXPECT_EQ(CombinationPatchColor(none, true, false, palette), palette);
  EXPECT_EQ(CombinationPatchColor(onlyB, true, false, palette), palette); // white's blue is already 255
  EXPECT_EQ(CombinationPatchColor(onlyB, true, true, palette), RGB(0, 0, 0));
  const COLORREF cyan = CombinationPatchColor(cyanB, false, false, palette);
  const COLORREF cyanWithB = CombinationPatchColor(cyanB, true, false, palette);
  EXPECT_EQ(GetRValue(cyanWithB), GetRValue(cyan));
  EXPECT_EQ(GetGValue(cyanWithB), GetGValue(cyan));
  EXPECT_EQ(GetBValue(cyanWithB), std::min(255, GetBValue(cyan) + 60));
}

TEST_F(ColorSampleTest, SettingsComeFromThePlacedImageOrTheProfile)
{
  CPrintColorSampleDlg dialog;
  dialog.OnInitDialog(nullptr);
  EXPECT_FALSE(dialog.m_pPrint->isChecked());
  EXPECT_FALSE(dialog.m_pValue[0]->isEnabled());
  EXPECT_DOUBLE_EQ(dialog.m_pValue[2]->value(), 5.0);
  EXPECT_TRUE(dialog.m_pPosition[1]->isChecked());
  dialog.accept(); // the sample off writes nothing
  EXPECT_EQ(GetProfileString("Color Sample", "Width", "-"), "-");

  CPlacedImage placed;
  placed.m_nBarPatchWidth = 25;
  placed.m_nBarPatchHeight = 12;
  placed.m_dBarDistance = 4.5;
  placed.m_nBarPosition = 3;
  CPrintColorSampleDlg own;
  own.OnInitDialog(&placed);
  EXPECT_TRUE(own.m_pPrint->isChecked());
  EXPECT_TRUE(own.m_pValue[0]->isEnabled());
  EXPECT_DOUBLE_EQ(own.m_pValue[0]->value(), 2.5);
  EXPECT_DOUBLE_EQ(own.m_pValue[1]->value(), 1.2);
  EXPECT_TRUE(own.m_pPosition[3]->isChecked());
  own.m_pValue[0]->setValue(3);
  own.accept();
  EXPECT_EQ(GetProfileString("Color Sample", "Width", ""), "3.000000");
  EXPECT_EQ(GetProfileString("Color Sample", "DisToImage", ""), "4.500000");
  EXPECT_EQ(GetProfileInt("Color Sample", "Position", -1), 3u);

  // The next dialog without a sample of its own shows the profile's values.
  CPrintColorSampleDlg next;
  next.OnInitDialog(nullptr);
  EXPECT_DOUBLE_EQ(next.m_pValue[0]->value(), 3.0);
  EXPECT_FALSE(next.m_pPrint->isChecked());
  ShotInEachLanguage("print_color_sample", [&] {
    auto d = std::make_unique<CPrintColorSampleDlg>();
    d->OnInitDialog(&placed);
    return d;
  });
}

TEST_F(ColorSampleTest, EnterNeverCloses)
{
  CPrintColorSampleDlg dialog;
  dialog.OnInitDialog(nullptr);
  dialog.show();
  dialog.m_pPrint->setFocus();
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(ColorSampleTest, CombineRowsAndStoredPercentages)
{
  const RGBQUAD palette[] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}, {9, 9, 9, 0}};
  CColorCombineDlg dialog;
  dialog.OnInitDialog({}, palette, 4, "/x/design.zuf");
  ASSERT_EQ(dialog.m_pRows->count(), 2);
  EXPECT_EQ(dialog.m_pRows->item(0)->text().toStdString(), "/x/design.zuf~255.0.0'");
  ASSERT_EQ(dialog.m_list.size(), 2u);
  EXPECT_EQ(dialog.m_list[1].m_nIndex, 1);

  dialog.m_pInk[0]->setValue(33.33);
  dialog.m_pRows->setCurrentRow(1); // leaving row 0 stores it
  EXPECT_EQ(dialog.m_list[0].m_aValues[0], 85);
  EXPECT_DOUBLE_EQ(dialog.m_pInk[0]->value(), 0);
  dialog.m_pRows->setCurrentRow(0);
  EXPECT_NEAR(dialog.m_pInk[0]->value(), 33.3, 1e-9);
  EXPECT_FALSE(dialog.m_pInk[4]->isEnabled()); // B only with CMYKB

  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  ShotInEachLanguage("color_combine", [&] {
    auto d = std::make_unique<CColorCombineDlg>();
    d->OnInitDialog({}, palette, 4, "/x/design.zuf");
    return d;
  });
}
