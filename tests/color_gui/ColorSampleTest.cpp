// The colour combination rules and the Print Color Sample dialog: stored
// bytes and shown percentages, palette rows, patch colours, the settings from
// a placed image or the profile, and what OK writes.
#include "color/gui/ColorCombineDlg.h"
#include "color/gui/PrintColorSampleDlg.h"
#include "fileio/ImageFile.h"
#include "imaging/PaintContext.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "jobs/PlacedImage.h"
#include "tests/color_gui/ColorGuiFixture.h"
#include "workbench/ImagePreviewWnd.h"

#include <filesystem>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QRadioButton>
#include <QtTest/QTest>

namespace {

using ColorSampleTest = ColorGuiTest;

constexpr RGBQUAD kRed{0, 0, 255, 0}, kGreen{0, 255, 0, 0}, kWhite{255, 255, 255, 0}, kBlue{255, 0, 0, 0};

// An 8-bit BMP of 40 x 20 pixels: the left half index 0, the right half 1,
// with the given first palette entries (the rest black).
std::string WriteIndexedImage(const std::string& path, std::initializer_list<RGBQUAD> colours)
{
  InstallImageFileLoader();
  CTiledImage image;
  image.Create(40, 20, 8, 0);
  std::fill(image.m_pPalette, image.m_pPalette + 256, RGBQUAD{0, 0, 0, 0});
  std::copy(colours.begin(), colours.end(), image.m_pPalette);
  image.FillRectRepeat(20, 0, 20, 20, 1);
  CImageFile().SaveBmp(path.c_str(), &image);
  return path;
}

QRgb Rgb(const RGBQUAD& c)
{
  return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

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
  EXPECT_FALSE(dialog.m_pSample->m_pPrint->isChecked());
  EXPECT_FALSE(dialog.m_pSample->m_pValue[0]->isEnabled());
  EXPECT_DOUBLE_EQ(dialog.m_pSample->m_pValue[2]->value(), 5.0);
  EXPECT_TRUE(dialog.m_pSample->m_pPosition[1]->isChecked());
  dialog.accept(); // the sample off writes nothing
  EXPECT_EQ(GetProfileString("Color Sample", "Width", "-"), "-");

  CPlacedImage placed;
  placed.m_nBarPatchWidth = 25;
  placed.m_nBarPatchHeight = 12;
  placed.m_dBarDistance = 4.5;
  placed.m_nBarPosition = 3;
  CPrintColorSampleDlg own;
  own.OnInitDialog(&placed);
  EXPECT_TRUE(own.m_pSample->m_pPrint->isChecked());
  EXPECT_TRUE(own.m_pSample->m_pValue[0]->isEnabled());
  EXPECT_DOUBLE_EQ(own.m_pSample->m_pValue[0]->value(), 2.5);
  EXPECT_DOUBLE_EQ(own.m_pSample->m_pValue[1]->value(), 1.2);
  EXPECT_TRUE(own.m_pSample->m_pPosition[3]->isChecked());
  own.m_pSample->m_pValue[0]->setValue(3);
  own.accept();
  EXPECT_EQ(GetProfileString("Color Sample", "Width", ""), "3.000000");
  EXPECT_EQ(GetProfileString("Color Sample", "DisToImage", ""), "4.500000");
  EXPECT_EQ(GetProfileInt("Color Sample", "Position", -1), 3u);

  // The next dialog without a sample of its own shows the profile's values.
  CPrintColorSampleDlg next;
  next.OnInitDialog(nullptr);
  EXPECT_DOUBLE_EQ(next.m_pSample->m_pValue[0]->value(), 3.0);
  EXPECT_FALSE(next.m_pSample->m_pPrint->isChecked());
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
  dialog.m_pSample->m_pPrint->setFocus();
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
}

// The preview shows the placed image with only the selected row's colour
// kept: every other entry white, or grey when the row's colour is white; a
// colour-layer row shows its own file as it is. The list draws each row's
// patch at its right end.
TEST_F(ColorSampleTest, CombinePreviewKeepsOnlyTheRowsColour)
{
  g_tileMemory.Init(std::int64_t(8) << 30, 25, m_dir.Path()); // images need the tile memory
  const std::string design =
    WriteIndexedImage(m_dir.File("design.bmp"), {kRed, kGreen, kWhite, kBlue});
  const RGBQUAD palette[] = {kRed, kGreen, kWhite, kBlue};
  CColorCombineDlg dialog;
  dialog.OnInitDialog({}, palette, 4, design);
  EXPECT_TRUE(boxes.empty());
  auto shown = [&] { return RenderPreviewPicture(dialog.m_pPreview->m_pImage, 200, 200); };
  ASSERT_NE(dialog.m_pPreview->m_pImage, nullptr);
  EXPECT_EQ(shown().pixel(50, 100), Rgb(kRed));    // row 0's colour where it lies
  EXPECT_EQ(shown().pixel(150, 100), Rgb(kWhite)); // the other colour blanked
  dialog.m_pRows->setCurrentRow(1);
  EXPECT_EQ(shown().pixel(50, 100), Rgb(kWhite));
  EXPECT_EQ(shown().pixel(150, 100), Rgb(kGreen));

  // The image is read once: a row change only masks the palette anew, so the
  // file gone meanwhile changes nothing.
  const std::string once = WriteIndexedImage(m_dir.File("once.bmp"), {kRed, kGreen, kWhite, kBlue});
  CColorCombineDlg loadedOnce;
  loadedOnce.OnInitDialog({}, palette, 4, once);
  std::filesystem::remove(once);
  loadedOnce.m_pRows->setCurrentRow(1);
  ASSERT_NE(loadedOnce.m_pPreview->m_pImage, nullptr);
  EXPECT_EQ(RenderPreviewPicture(loadedOnce.m_pPreview->m_pImage, 200, 200).pixel(150, 100), Rgb(kGreen));
  EXPECT_EQ(RenderPreviewPicture(loadedOnce.m_pPreview->m_pImage, 200, 200).pixel(50, 100), Rgb(kWhite));
  EXPECT_TRUE(boxes.empty());

  // The list: the patch of a row without ink is its palette colour; with
  // ink, the mix. The drawn text names the file and the colour.
  EXPECT_EQ(CombineRowText(dialog.m_list[1], design, RGB(0, 255, 0)), "design.bmp^0.255.0'");
  dialog.show();
  const QRect row0 = dialog.m_pRows->visualRect(dialog.m_pRows->model()->index(0, 0));
  auto patch = [&] { return dialog.m_pRows->viewport()->grab().toImage().pixel(row0.right() - 50, row0.top() + 5); };
  EXPECT_EQ(patch(), Rgb(kRed));
  dialog.m_pRows->setCurrentRow(0);
  dialog.m_pInk[0]->setValue(100);
  dialog.StoreCombination(0);
  const BYTE cyan[COMBINE_CHANNELS] = {255, 0, 0, 0, 0};
  const COLORREF mixed = CombinationPatchColor(cyan, false, false, 0);
  EXPECT_EQ(patch(), qRgb(GetRValue(mixed), GetGValue(mixed), GetBValue(mixed)));

  // A white first colour previews on grey.
  const std::string whiteFirst = WriteIndexedImage(m_dir.File("white.bmp"), {kWhite, kRed});
  const RGBQUAD whitePalette[] = {kWhite, kRed, kWhite};
  CColorCombineDlg white;
  white.OnInitDialog({}, whitePalette, 3, whiteFirst);
  ASSERT_NE(white.m_pPreview->m_pImage, nullptr);
  EXPECT_EQ(RenderPreviewPicture(white.m_pPreview->m_pImage, 200, 200).pixel(150, 100), qRgb(188, 188, 188));
  EXPECT_EQ(RenderPreviewPicture(white.m_pPreview->m_pImage, 200, 200).pixel(50, 100), Rgb(kWhite));

  // Colour-layer files: each row previews its own file untouched.
  CColorEntry layer;
  layer.m_pszName = whiteFirst;
  CColorCombineDlg layers;
  layers.OnInitDialog({layer}, nullptr, 0, design);
  ASSERT_NE(layers.m_pPreview->m_pImage, nullptr);
  EXPECT_EQ(RenderPreviewPicture(layers.m_pPreview->m_pImage, 200, 200).pixel(150, 100), Rgb(kRed));
  EXPECT_EQ(CombineRowText(layers.m_list[0], design, 0), "white.bmp'");

  // A preview that cannot load: one box, an empty preview, the dialog usable.
  CColorCombineDlg missing;
  missing.OnInitDialog({}, palette, 4, m_dir.File("gone.bmp"));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(missing.m_pPreview->m_pImage, nullptr);
  EXPECT_EQ(missing.m_pRows->count(), 2);

  ShotInEachLanguage("color_combine", [&] {
    auto d = std::make_unique<CColorCombineDlg>();
    d->OnInitDialog({}, palette, 4, design);
    d->m_pInk[1]->setValue(40);
    d->StoreCombination(0);
    d->m_pRows->setCurrentRow(1);
    return d;
  });
}

// The combine dialog's colour sample: off writes nothing on OK, on writes the
// six sizes with "%f"; Cancel gives up the dialog's list.
TEST_F(ColorSampleTest, CombineOkWritesTheSampleOnlyWhenOnAndCancelDropsTheList)
{
  const RGBQUAD palette[] = {kRed, kGreen, kWhite};
  CColorCombineDlg off;
  off.OnInitDialog({}, palette, 3, "");
  EXPECT_FALSE(off.m_pSample->m_pValue[0]->isEnabled());
  off.accept();
  EXPECT_EQ(GetProfileString("Color Sample", "Width", "-"), "-");

  CColorCombineDlg on;
  on.OnInitDialog({}, palette, 3, "");
  on.m_pSample->m_pPrint->click();
  EXPECT_TRUE(on.m_pSample->m_pValue[0]->isEnabled());
  on.m_pSample->m_pValue[0]->setValue(4);
  on.accept();
  EXPECT_TRUE(on.m_settings.bPrint);
  EXPECT_EQ(GetProfileString("Color Sample", "Width", ""), "4.000000");

  CColorCombineDlg cancelled;
  cancelled.OnInitDialog({}, palette, 3, "");
  cancelled.reject();
  EXPECT_TRUE(cancelled.m_list.empty());
}
