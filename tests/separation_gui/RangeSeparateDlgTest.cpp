#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "separation/SpxPreset.h"
#include "separation/gui/RangeSeparateDlg.h"
#include "separation/gui/HueBandSeparateDlg.h"
#include "shell/OstrelApp.h"
#include "shell/OstrelDoc.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/ViewReplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class RangeSeparateDlgTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    m_oldBoxes = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call.text);
      return IDOK;
    });
  }
  void TearDown() override
  {
    SetMessageBoxHook(m_oldBoxes);
    DesignFixture::TearDown();
  }

  COstrelDoc* Design()
  {
    COstrelDoc* doc = NewDesign(24, 20, 10);
    CTiledImage* layer = doc->GetActiveLayer();
    std::vector<BYTE> row(20 * 3);
    for (int x = 0; x < 20; ++x)
    {
      row[size_t(x) * 3] = BYTE(x * 12);
      row[size_t(x) * 3 + 1] = 40;
      row[size_t(x) * 3 + 2] = BYTE(250 - x * 12);
    }
    for (int y = 0; y < 10; ++y)
      layer->WriteRow(row.data(), y);
    return doc;
  }

  CRangeSeparateTool* Open()
  {
    EXPECT_TRUE(Frame()->SendCommand(20008));
    QApplication::processEvents();
    return dynamic_cast<CRangeSeparateTool*>(g_paintContext.m_pTool);
  }

  static QPushButton* Button(QWidget* dlg, const char* text)
  {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(text))
        return b;
    return nullptr;
  }

  MessageBoxHook m_oldBoxes;
  std::vector<std::string> m_boxes;
};

TEST_F(RangeSeparateDlgTest, OkAddsTheLayerWithoutMakingItActiveAndPreviewIsTheHeadlessOne)
{
  COstrelDoc* doc = Design();
  CRangeSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CRangeSeparateDlg* dlg = tool->Dialog();
  ASSERT_TRUE(dlg->isVisible());
  dlg->OnPickedColor(RGB(40, 40, 250));
  EXPECT_EQ(dlg->m_values.m_nSatLow, 0);

  dlg->m_pPreviewBox->setChecked(true);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biBitCount = 24;
  std::vector<BYTE> bits = {250, 40, 40, 10, 200, 30, 128, 128, 128, 0, 0, 0};
  std::vector<BYTE> want = bits;
  RangePreview(dlg->m_values, FALSE, info.bmiHeader, nullptr, want.data());
  std::vector<BYTE> elsewhere = bits;
  tool->RenderPreview(nullptr, doc->GetActiveLayer(), &info, elsewhere.data(), 0, 0, 3, 1);
  EXPECT_EQ(elsewhere, bits) << "only the dialog's own view previews";
  tool->RenderPreview(doc->GetFirstDesignView(), doc->GetActiveLayer(), &info, bits.data(), 0, 0, 3, 1);
  EXPECT_EQ(bits, want);

  const int active = doc->GetActiveLayerIndex();
  const size_t before = doc->m_aLayers.size();
  EXPECT_TRUE(dlg->OnOK());
  EXPECT_EQ(doc->m_aLayers.size(), before + 1);
  EXPECT_EQ(doc->GetActiveLayerIndex(), active);
  EXPECT_EQ(g_paintContext.m_pTool, tool) << "the dialog stays after OK";

  Button(dlg, "Cancel")->click();
  QApplication::processEvents();
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
}

TEST_F(RangeSeparateDlgTest, PresetsBlackPlateAndTheEditorTexts)
{
  Design();
  CRangeSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CRangeSeparateDlg* dlg = tool->Dialog();
  EXPECT_EQ(dlg->m_pGainText[0]->text(), QStringLiteral("0%"));

  const std::string path = (std::filesystem::path(::testing::TempDir()) / "dlg.spx").string();
  dlg->m_values.m_nSatCenter = 77;
  ASSERT_TRUE(dlg->SavePreset(path));
  const RANGESEPARATION saved = dlg->m_values;
  dlg->m_values.m_nSatCenter = 5;
  EXPECT_TRUE(dlg->LoadPreset(path));
  EXPECT_EQ(dlg->m_values, saved);
  {
    std::ofstream cut(path, std::ios::binary | std::ios::trunc);
    cut << "spx Quorvan Color Separation Data File V1.00";
  }
  EXPECT_FALSE(dlg->LoadPreset(path));
  EXPECT_EQ(dlg->m_values, saved);
  ASSERT_EQ(m_boxes.size(), 1u);
  std::filesystem::remove(path);

  dlg->m_pBlackBox->setChecked(true);
  dlg->OnPickedColor(RGB(255, 0, 0));
  EXPECT_EQ(dlg->m_values.m_nHueCenter, 180) << "picks wait while the plate is on";
  dlg->m_pBlackBox->setChecked(false);
  EXPECT_EQ(dlg->m_values, saved);

  for (int t = 0; t < 21; ++t)
    dlg->OnTimerTick();
  EXPECT_EQ(dlg->m_nRefreshes, 1);
}

// The spin buttons act by the sign of a step within the handles' bounds;
// the number fields follow the values.
TEST_F(RangeSeparateDlgTest, SpinButtonsMoveTheirHandlesAndTheFieldsFollow)
{
  Design();
  CRangeSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CRangeSeparateDlg* dlg = tool->Dialog();
  const auto field = [&](int id) { return dlg->findChild<QLineEdit*>(QString::number(id))->text().toInt(); };
  const auto step = [&](int id, Qt::Key key) { QTest::keyClick(dlg->Spin(id), key); };
  ASSERT_EQ(dlg->findChildren<CRangeSpin*>().size(), 15u);
  EXPECT_EQ(field(1438), 0);
  EXPECT_EQ(field(1440), 359);
  EXPECT_EQ(field(1451), 128);

  // Defaults: the hue ends sit at the area's edges, so the hue centre
  // cannot move either way and the low end cannot move left.
  step(kSpinHueCentre, Qt::Key_Up);
  step(kSpinHueCentre, Qt::Key_Down);
  step(kSpinHueLow, Qt::Key_Down);
  EXPECT_EQ(dlg->m_values, RANGESEPARATION{});

  step(kSpinHueLow, Qt::Key_Up); // one pixel is one degree in the 360-pixel hue area
  EXPECT_EQ(dlg->m_values.m_nHueLow, 1);
  EXPECT_EQ(field(1438), 1);
  EXPECT_TRUE(dlg->m_pTimer->isActive()) << "a spin change starts the refresh";
  QTest::mouseRelease(dlg->Spin(kSpinHueLow), Qt::LeftButton);
  EXPECT_FALSE(dlg->m_pTimer->isActive()) << "a release on a spin button ends it";

  step(kSpinSatHigh, Qt::Key_Down);
  EXPECT_EQ(dlg->m_values.m_nSatHigh, 254);
  EXPECT_EQ(field(1452), 254);
  EXPECT_TRUE(dlg->m_pTimer->isActive());
  QTest::mouseRelease(dlg->m_pNumber[0], Qt::LeftButton);
  EXPECT_FALSE(dlg->m_pTimer->isActive()) << "so does a release over any other control";
  step(kSpinLightLowGain, Qt::Key_Down);
  EXPECT_EQ(dlg->m_values.m_dGain[kGainLightLow], 1.0) << "a gain at the bottom goes no lower";
  step(kSpinLightLowGain, Qt::Key_Up);
  EXPECT_LT(dlg->m_values.m_dGain[kGainLightLow], 1.0);
  EXPECT_NE(dlg->m_pGainText[4]->text(), QStringLiteral("0%"));

  // With the ends 60 degrees either side the centre moves a degree and the
  // ends stay where they were in degrees.
  dlg->OnPickedColor(RGB(40, 40, 250));
  const RANGESEPARATION picked = dlg->m_values;
  step(kSpinHueCentre, Qt::Key_Up);
  EXPECT_EQ(dlg->m_values.m_nHueCenter, (picked.m_nHueCenter + 1) % 360);
  EXPECT_EQ(dlg->m_values.m_nHueLow, picked.m_nHueLow);
  EXPECT_EQ(dlg->m_values.m_nHueHigh, picked.m_nHueHigh);
  EXPECT_EQ(field(1439), dlg->m_values.m_nHueCenter);
}

TEST_F(RangeSeparateDlgTest, DialogsShowTheirTextsInTheLanguageSet)
{
  SetStringLanguage(LANGUAGE_CHINESE_SIMPLIFIED);
  auto range = std::make_unique<CRangeSeparateDlg>(nullptr);
  auto bands = std::make_unique<CSpectrumSeparateDlg>(nullptr);
  SetStringLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(range->windowTitle(), QStringLiteral("颜色范围"));
  EXPECT_EQ(range->m_pBlackBox->text(), QStringLiteral("取黑版"));
  EXPECT_TRUE(Button(range.get(), "取消"));
  EXPECT_EQ(bands->m_pSaveBox->text(), QStringLiteral("保存到文件"));
  EXPECT_TRUE(Button(bands.get(), "曲线"));
}

TEST_F(RangeSeparateDlgTest, PicturesOfTheDialog)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  SavePicturesInEachLanguage("range_dialog", [] {
    auto dlg = std::make_unique<CRangeSeparateDlg>(nullptr);
    dlg->OnPickedColor(RGB(40, 40, 250));
    return std::unique_ptr<QWidget>(std::move(dlg));
  });
}

// The view during a pick: the pick rectangle over the active layer alone.
TEST_F(RangeSeparateDlgTest, PictureOfAPickInTheView)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  COstrelDoc* doc = Design();
  COstrelView* view = ViewReplay::ShowView(Frame(), doc);
  view->SetZoom(8);
  QApplication::processEvents();
  CRangeSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CToolHost fake;
  ViewReplay::MatchView(fake, view, doc->GetActiveLayer());
  const POINT a = fake.ClientOf(3, 2), b = fake.ClientOf(12, 7);
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(a.x, a.y));
  QTest::mouseMove(view, QPoint(b.x, b.y));
  QApplication::processEvents();
  const QString path = QStringLiteral("%1/range_pick_view.png").arg(QString::fromUtf8(PictureFolder()));
  EXPECT_TRUE(ViewReplay::Shot(view).save(path));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(b.x, b.y));
}

} // namespace
