#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "separation/SpxPreset.h"
#include "separation/gui/RangeSeparateDlg.h"
#include "separation/gui/HueBandSeparateDlg.h"
#include "shell/OstrelApp.h"
#include "shell/LayersDlg.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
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
#include <string>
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

  // The design in its view at zoom 8 with the tool started over it; fake
  // maps layer pixels to that view's client points.
  CRangeSeparateTool* OpenOverView(COstrelDoc* doc, COstrelView*& view, CToolHost& fake)
  {
    view = ViewReplay::ShowView(Frame(), doc);
    view->SetZoom(8);
    QApplication::processEvents();
    CRangeSeparateTool* tool = Open();
    ViewReplay::MatchView(fake, view, doc->GetActiveLayer());
    return tool;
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

// The number fields take the user's keys: an entry stands while it is typed
// (a spin change meanwhile leaves it alone) and is read on Enter or when the
// field is left, within the handle's bounds.
TEST_F(RangeSeparateDlgTest, TypedNumbersApplyOnEnterOrWhenTheFieldIsLeft)
{
  COstrelDoc* doc = Design();
  CRangeSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CRangeSeparateDlg* dlg = tool->Dialog();
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
  const auto field = [&](int id) { return dlg->findChild<QLineEdit*>(QString::number(id)); };
  const auto retype = [&](int id, const char* keys) {
    QLineEdit* edit = field(id);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    for (qsizetype n = edit->text().size(); n > 0; --n)
      QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QString()) << "Backspace takes the digits away";
    QTest::keyClicks(edit, keys);
  };
  const size_t layers = doc->m_aLayers.size();

  retype(1451, "90");
  EXPECT_EQ(field(1451)->text(), QStringLiteral("90"));
  EXPECT_EQ(dlg->m_values.m_nSatCenter, 128) << "not read before Enter";
  QTest::keyClick(dlg->Spin(kSpinLightLow), Qt::Key_Up);
  EXPECT_EQ(dlg->m_values.m_nLightLow, 1);
  EXPECT_EQ(field(1451)->text(), QStringLiteral("90")) << "the entry outlives a spin change";
  QTest::keyClick(field(1451), Qt::Key_Return);
  EXPECT_EQ(dlg->m_values.m_nSatCenter, 90);
  EXPECT_EQ(dlg->m_editor.m_areas[kHslSat].centre.x, 147) << "the handle follows";
  EXPECT_EQ(g_paintContext.m_pTool, tool) << "Enter neither closes the dialog";
  EXPECT_EQ(doc->m_aLayers.size(), layers) << "nor separates";

  // Leaving the field reads it; a low end past its centre stops there.
  retype(1450, "200");
  field(1444)->setFocus();
  EXPECT_EQ(dlg->m_values.m_nSatLow, 90);
  EXPECT_EQ(field(1450)->text(), QStringLiteral("90"));

  // A negative hue, and a hue centre that moves between its ends.
  dlg->OnPickedColor(RGB(40, 40, 250));
  const int centre = dlg->m_values.m_nHueCenter;
  retype(1439, std::to_string(centre - 30).c_str());
  QTest::keyClick(field(1439), Qt::Key_Enter);
  EXPECT_EQ(dlg->m_values.m_nHueCenter, (centre + 330) % 360);
  EXPECT_EQ(field(1439)->text().toInt(), dlg->m_values.m_nHueCenter);

  // An empty entry gives the old value back; letters are not taken.
  const RANGESEPARATION before = dlg->m_values;
  retype(1446, "");
  QTest::keyClick(field(1446), Qt::Key_Return);
  EXPECT_EQ(field(1446)->text(), QStringLiteral("255"));
  QTest::keyClicks(field(1446), "ab");
  EXPECT_EQ(field(1446)->text(), QStringLiteral("255"));
  EXPECT_EQ(dlg->m_values, before);
}

// The handles follow the mouse: a press on a handle, moves, a release; the
// cursor over a handle tells which way it goes.
TEST_F(RangeSeparateDlgTest, HandlesDragWithTheMouse)
{
  Design();
  CRangeSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CRangeSeparateDlg* dlg = tool->Dialog();
  const auto text = [&](int id) { return dlg->findChild<QLineEdit*>(QString::number(id))->text(); };
  const HSLRANGEAREA& sat = dlg->m_editor.m_areas[kHslSat];
  const int mid = (sat.rect.top + sat.rect.bottom) / 2;

  QTest::mouseMove(dlg, QPoint(sat.centre.x, mid));
  EXPECT_EQ(dlg->cursor().shape(), Qt::SizeHorCursor);
  QTest::mousePress(dlg, Qt::LeftButton, {}, QPoint(sat.centre.x, mid));
  for (int x = sat.centre.x - 10; x > 150; x -= 10)
    QTest::mouseMove(dlg, QPoint(x, mid));
  QTest::mouseMove(dlg, QPoint(150, mid));
  QTest::mouseRelease(dlg, Qt::LeftButton, {}, QPoint(150, mid));
  EXPECT_EQ(dlg->m_values.m_nSatCenter, 92); // (150 - 20) / 360 x 255
  EXPECT_EQ(text(1451), QStringLiteral("92"));
  EXPECT_FALSE(dlg->m_pTimer->isActive()) << "the release ends the refresh";

  // The centre's red square, above the area's edge, and one quick move far
  // past the high end: the centre stops at that end.
  const QPoint mark(sat.centre.x, sat.rect.top - 1);
  QTest::mousePress(dlg, Qt::LeftButton, {}, mark);
  QTest::mouseMove(dlg, QPoint(sat.rect.right + 50, mid));
  QTest::mouseRelease(dlg, Qt::LeftButton, {}, QPoint(sat.rect.right + 50, mid));
  EXPECT_EQ(dlg->m_values.m_nSatCenter, 255);
  EXPECT_EQ(text(1451), QStringLiteral("255"));

  // The high gain handle, from the bottom corner upward.
  const QPoint gain(sat.high.x, sat.high.y);
  QTest::mouseMove(dlg, gain);
  EXPECT_EQ(dlg->cursor().shape(), Qt::SizeVerCursor);
  QTest::mousePress(dlg, Qt::LeftButton, {}, gain);
  QTest::mouseMove(dlg, QPoint(gain.x(), sat.rect.top + 10));
  QTest::mouseRelease(dlg, Qt::LeftButton, {}, QPoint(gain.x(), sat.rect.top + 10));
  EXPECT_EQ(dlg->m_values.m_dGain[kGainSatHigh], 0.25);
  EXPECT_EQ(dlg->m_pGainText[3]->text(), QStringLiteral("75%"));

  // The hue low end, from the left edge inward; a move after the release
  // drags nothing.
  const HSLRANGEAREA& hue = dlg->m_editor.m_areas[kHslHue];
  const int hy = (hue.rect.top + hue.rect.bottom) / 2;
  QTest::mousePress(dlg, Qt::LeftButton, {}, QPoint(hue.low.x, hy));
  QTest::mouseMove(dlg, QPoint(hue.low.x + 60, hy));
  QTest::mouseRelease(dlg, Qt::LeftButton, {}, QPoint(hue.low.x + 60, hy));
  QTest::mouseMove(dlg, QPoint(hue.low.x + 90, hy));
  EXPECT_EQ(dlg->m_values.m_nHueLow, 60);
  EXPECT_EQ(text(1438), QStringLiteral("60"));
}

// OK shows what it made: the new layer alone in the view, listed and shown
// in the Layers panel, while the source stays the active layer; the preview
// brings the source back.
TEST_F(RangeSeparateDlgTest, OkShowsTheNewLayerInTheViewAndThePanel)
{
  COstrelDoc* doc = Design();
  COstrelView* view = nullptr;
  CToolHost fake;
  CRangeSeparateTool* tool = OpenOverView(doc, view, fake);
  ASSERT_TRUE(tool);
  CRangeSeparateDlg* dlg = tool->Dialog();
  // Pick the colour of column 2 in the view.
  const POINT pick = fake.ClientOf(2, 5);
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(pick.x, pick.y));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(pick.x, pick.y));
  dlg->m_pPreviewBox->setChecked(true);

  const int source = doc->GetActiveLayerIndex();
  ASSERT_TRUE(dlg->OnOK());
  QApplication::processEvents();
  const int made = static_cast<int>(doc->m_aLayers.size()) - 1;
  EXPECT_EQ(doc->GetActiveLayerIndex(), source);
  EXPECT_EQ(std::vector<int>(view->m_visibleLayers.begin(), view->m_visibleLayers.end()), std::vector<int>{made});
  EXPECT_FALSE(dlg->m_pPreviewBox->isChecked()) << "the view shows the layer itself";
  CLayersDlg& panel = Frame()->m_dlgLayers;
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.GetLayerCount(), made + 1);
  EXPECT_TRUE(panel.IsLayerVisible(made));
  EXPECT_FALSE(panel.IsLayerVisible(source));

  // On screen: the picked column in the centre colour, the far end white.
  const QImage shot = ViewReplay::Shot(view);
  const POINT at = fake.ClientOf(2, 5), far = fake.ClientOf(19, 5);
  const COLORREF centre = RangeCentreColour(dlg->m_values);
  EXPECT_EQ(shot.pixel(at.x + 3, at.y + 3), qRgb(GetRValue(centre), GetGValue(centre), GetBValue(centre)));
  EXPECT_EQ(shot.pixel(far.x + 3, far.y + 3), qRgb(255, 255, 255));
  EXPECT_NE(centre, RGB(255, 255, 255));
  if (PictureFolder())
  {
    EXPECT_TRUE(Frame()->grab().save(QStringLiteral("%1/range_ok_window.png").arg(QString::fromUtf8(PictureFolder()))));
  }

  dlg->m_pPreviewBox->setChecked(true);
  EXPECT_EQ(std::vector<int>(view->m_visibleLayers.begin(), view->m_visibleLayers.end()), std::vector<int>{source});
  EXPECT_TRUE(panel.IsLayerVisible(source));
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
  COstrelView* view = nullptr;
  CToolHost fake;
  ASSERT_TRUE(OpenOverView(doc, view, fake));
  const POINT a = fake.ClientOf(3, 2), b = fake.ClientOf(12, 7);
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(a.x, a.y));
  QTest::mouseMove(view, QPoint(b.x, b.y));
  QApplication::processEvents();
  const QString path = QStringLiteral("%1/range_pick_view.png").arg(QString::fromUtf8(PictureFolder()));
  EXPECT_TRUE(ViewReplay::Shot(view).save(path));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(b.x, b.y));
}

} // namespace
