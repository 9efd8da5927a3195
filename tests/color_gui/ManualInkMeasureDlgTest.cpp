// The manual ink measurement dialog with its wheel and curve windows: picks
// through the wheel, the refusals, the curve readouts, SAVE and LOAD, and the
// wheel's picture at three lightnesses against committed pictures.
#include "color/gui/ColorWheelWnd.h"
#include "color/gui/CurveDisplayCtrl.h"
#include "color/gui/ManualInkMeasureDlg.h"
#include "imaging/AppState.h"
#include "tests/color_gui/ColorGuiFixture.h"
#include "tests/support/SourceTree.h"
#include "tests/support/LanguagePictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

class ManualInkMeasureDlgTest : public ColorGuiTest
{
protected:
  void SetUp() override
  {
    ColorGuiTest::SetUp();
    if (AppState().m_nScreenBufSize < 8 * 1024 * 1024)
      AppState().AllocateScreenBuffer(8 * 1024 * 1024);
  }

  // A dialog for printer Jet with two inks and a 19-step colour data.
  std::unique_ptr<CManualInkMeasureDlg> Dialog()
  {
    auto d = std::make_unique<CManualInkMeasureDlg>();
    d->m_model.m_strPrinter = "Jet";
    d->m_model.m_strFile = m_dir.File("InkColorData.ini");
    d->m_model.m_astrInkNames[0] = "Cyan";
    d->m_model.m_astrInkNames[1] = "Magenta";
    for (auto& entry : d->m_model.m_adInkAmount)
      for (int k = 0; k < 19; ++k)
        entry[k] = k / 18.0;
    d->OnInitDialog();
    return d;
  }

  // Entry e picked on the wheel at lightness L, dx, dy from the centre.
  static void Pick(CManualInkMeasureDlg& d, int e, int L, int dx, int dy)
  {
    d.m_pInks->setCurrentIndex(e);
    d.OnSelchangeInk();
    d.OnThumbTrack(L);
    d.m_pWheel->Render();
    d.m_pWheel->OnLButtonDown(d.m_pWheel->m_cx + dx, d.m_pWheel->m_cy - dy);
  }

  static std::string Text(QLineEdit* e) { return e->text().toStdString(); }
};

} // namespace

TEST_F(ManualInkMeasureDlgTest, PicksThroughTheWheelBuildTheInk)
{
  auto d = Dialog();
  ASSERT_EQ(d->m_pInks->count(), 3);
  EXPECT_FALSE(d->m_pLightInk->isEnabled());
  Pick(*d, 0, 90, 0, 0);
  EXPECT_EQ(d->m_model.m_aPoints[0][0].L, 90);
  EXPECT_EQ(Text(d->m_pReadout[3]), "90");
  EXPECT_TRUE(boxes.empty());

  Pick(*d, 1, 50, -40, 10);
  EXPECT_TRUE(d->m_pLightInk->isEnabled());
  EXPECT_TRUE(d->m_pCurve->isEnabled());
  const LabColor ink = d->m_model.m_aPoints[1][9];
  EXPECT_EQ(ink.L, 50);
  EXPECT_DOUBLE_EQ(ink.a, d->m_pWheel->m_dPickedA);
  EXPECT_LT(ink.a, 0);
  EXPECT_EQ(Text(d->m_pReadout[3]), "50");
  EXPECT_EQ(Text(d->m_pReadout[6]), std::to_string(CManualInkModel::Round(ink.a)));
  EXPECT_EQ(Text(d->m_pReadout[4]), std::to_string(d->m_pWheel->m_nPickedHue));
  EXPECT_EQ(d->m_pCurve->m_nCount, 10);
  EXPECT_EQ(d->m_pCurve->m_points[9].y, 50);

  // An ink lighter than the paper, a paper darker than the ink.
  Pick(*d, 2, 95, 10, 10);
  EXPECT_FALSE(d->m_model.m_abHasData[2]);
  EXPECT_FALSE(d->m_pCurve->isEnabled()) << "a refused ink has no curve to edit";
  Pick(*d, 0, 40, 0, 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Light value of Ink must < Paper's,Please Retry!",
                                             "Light value of Paper must > Ink's,Please Retry!"}));
  EXPECT_EQ(d->m_model.m_aPoints[0][0].L, 90);

  // Magenta as a light ink of cyan.
  d->m_pInks->setCurrentIndex(2);
  d->OnSelchangeInk();
  d->m_pLightInk->setChecked(true);
  d->OnLightInk();
  EXPECT_FALSE(d->m_pWheel->isVisibleTo(d.get()));
  ASSERT_EQ(d->m_pMainInk->count(), 1);
  d->m_pRatio->setText(QStringLiteral("9999"));
  d->OnLightInkChange();
  EXPECT_NEAR(d->m_model.m_aPoints[2][9].a, ink.a, 1e-9);
  d->m_pRatio->setText(QStringLiteral("10000"));
  d->OnLightInkChange();
  EXPECT_EQ(boxes.back(), "The value of Ratio must be 0 -- 9999,Retry!");
  ShotInEachLanguage("manual_measure", [&] {
    auto shot = Dialog();
    Pick(*shot, 0, 90, 0, 0);
    Pick(*shot, 1, 50, -40, 10);
    return shot;
  });
}

// An unnamed slot has no row in the ink list: the rows after it still pick,
// and name main inks, by their own entries.
TEST_F(ManualInkMeasureDlgTest, InksAfterAnUnnamedSlotKeepTheirEntries)
{
  auto d = std::make_unique<CManualInkMeasureDlg>();
  d->m_model.m_astrInkNames[0] = "Cyan";
  d->m_model.m_astrInkNames[2] = "Yellow";
  d->m_model.m_astrInkNames[3] = "Black";
  d->OnInitDialog();
  ASSERT_EQ(d->m_pInks->count(), 4);
  ASSERT_EQ(d->m_pInks->itemText(2).toStdString(), "Yellow");
  Pick(*d, 0, 90, 0, 0);
  Pick(*d, 1, 50, -40, 10);
  Pick(*d, 3, 30, 20, 20); // Black, entry 4
  EXPECT_TRUE(d->m_model.m_abHasData[4]);
  EXPECT_FALSE(d->m_model.m_abHasData[3]);
  EXPECT_EQ(d->m_model.m_aPoints[4][9].L, 30);

  // Yellow, entry 3, as a light ink of black.
  d->m_pInks->setCurrentIndex(2);
  d->OnSelchangeInk();
  d->m_pLightInk->setChecked(true);
  d->OnLightInk();
  const int black = d->m_pMainInk->findText(QStringLiteral("Black"));
  ASSERT_GE(black, 0);
  d->m_pMainInk->setCurrentIndex(black);
  d->m_pRatio->setText(QStringLiteral("5000"));
  d->OnLightInkChange();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(d->m_model.m_anMainInk[3], 4);
  EXPECT_FALSE(d->m_model.m_abFullInk[3]);
  EXPECT_TRUE(d->m_model.m_abFullInk[4]);
}

TEST_F(ManualInkMeasureDlgTest, CurveDragShowsStepAndLightness)
{
  auto d = Dialog();
  Pick(*d, 0, 90, 0, 0);
  Pick(*d, 1, 50, 30, 30);
  const int h = d->m_pCurve->m_nPlotHeight;
  ASSERT_GT(h, 100);
  d->OnCurvePointMoved(9999, h * 60 / 100); // L 40
  EXPECT_EQ(d->m_pStep->text().toStdString(), "9999");
  EXPECT_EQ(d->m_pLight->text().toStdString(), "40");
  EXPECT_EQ(d->m_model.m_aPoints[1][9].L, 40);
  d->OnCurvePointMoved(195, 10);
  EXPECT_EQ(boxes, std::vector<std::string>{"Error!"});
  d->OnReset();
  EXPECT_EQ(d->m_model.m_aPoints[1][9].L, 50);
}

TEST_F(ManualInkMeasureDlgTest, SaveAsksPerInkAndLoadListsThisPrinter)
{
  auto d = Dialog();
  d->OnLoad();
  EXPECT_EQ(boxes, std::vector<std::string>{"No Data Exist"});
  Pick(*d, 0, 80, 0, 0);
  Pick(*d, 1, 50, 30, 30);
  d->m_model.m_aInkTable[1][6].L = 79.5; // a rising step
  m_bAnswerNo = true;
  boxes.clear();
  d->OnSave();
  EXPECT_EQ(boxes, std::vector<std::string>{"Ink Cyan:Data(light) May Be Error!Continue Save?"});
  EXPECT_FALSE(std::filesystem::exists(d->m_model.m_strFile));
  m_bAnswerNo = false;
  d->OnSave();
  ASSERT_TRUE(std::filesystem::exists(d->m_model.m_strFile));

  auto other = Dialog();
  other->OnLoad();
  ASSERT_TRUE(other->m_pSections->isVisibleTo(other.get()));
  ASSERT_EQ(other->m_pSections->count(), 1);
  other->OnSelchangeSection();
  EXPECT_FALSE(other->m_pSections->isVisibleTo(other.get()));
  EXPECT_EQ(other->m_model.m_aPoints[0][0].L, 80);
  EXPECT_NEAR(other->m_model.m_aInkTable[1][6].L, 79.5, 1e-9);
}

TEST_F(ManualInkMeasureDlgTest, WheelPicturesMatchTheCommittedOnes)
{
  // Regenerate with ORVO_UPDATE_GOLDENS=1 after a deliberate change.
  const std::string folder = SourceRoot() + "/tests/data/color_gui/";
  for (int L : {30, 65, 90})
  {
    SCOPED_TRACE(L);
    CColorWheelWnd wheel;
    wheel.m_nLightness = L;
    const QImage got = wheel.Render().convertToFormat(QImage::Format_RGB32);
    const QString golden = QString::fromStdString(folder) + QStringLiteral("wheel_L%1.png").arg(L);
    if (std::getenv("ORVO_UPDATE_GOLDENS"))
      got.save(golden);
    if (PictureFolder() != nullptr)
      got.save(PicturePath(QStringLiteral("wheel_L%1").arg(L)));
    const QImage want = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(want.isNull());
    EXPECT_EQ(got, want);
  }
}

// A paint event draws the disc made last: it is made again only for a new
// lightness or window size. A mark left in the made image shows which.
TEST_F(ManualInkMeasureDlgTest, WheelRepaintsTheImageItMadeLast)
{
  CColorWheelWnd wheel;
  wheel.m_nLightness = 65;
  const QImage first = wheel.Render();
  const QPoint centre(wheel.m_cx, wheel.m_cy);
  std::fill(wheel.m_image.begin(), wheel.m_image.end(), BYTE{0});
  EXPECT_EQ(wheel.Render().pixel(centre), qRgb(0, 0, 0)) << "a plain repaint makes the disc again";

  wheel.m_nLightness = 66;
  EXPECT_NE(wheel.Render().pixel(centre), qRgb(0, 0, 0));
  std::fill(wheel.m_image.begin(), wheel.m_image.end(), BYTE{0});
  wheel.setFixedSize(wheel.width() + 10, wheel.height());
  EXPECT_NE(wheel.Render().pixel(centre), qRgb(0, 0, 0));
  wheel.m_nLightness = 65;
  wheel.setFixedSize(wheel.width() - 10, wheel.height());
  EXPECT_EQ(wheel.Render(), first);
}
