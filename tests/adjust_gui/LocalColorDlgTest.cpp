// Dialog 331 offscreen on the tool harness: the hue strip (middle 0, ends
// 180, drags), the lightness markers (the low one wins where they overlap,
// bounds left unordered), the slider (change = position - 100, its release
// ends a strip drag), Reset, a known palette's distribution in its cells and
// its picture, a 1-bit layer (no counts, a white picture, OK changes
// nothing), OK and Esc during OK through the buttons, and the controls read
// by the preview. Screenshots of the dialog in the three languages go to
// the folder ORVO_SHOT_DIR names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/gui/LocalColorDlg.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/NotifySlider.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/support/LanguagePictures.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class LocalColorDlgTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAdjustTools();
    RegisterLocalColorDialog();
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // The layer as the only one, shown 1:1, and the tool made by its command.
  CCmdAdjustLocalColorDlg* Start(CTiledImage* layer)
  {
    m_bench.SetLayers({layer});
    m_bench.SetView(1, layer->m_nWidth / 2, layer->m_nHeight / 2, layer->m_nWidth, layer->m_nHeight);
    const TOOLFACTORYROW* row = FindToolFactory(20025);
    EXPECT_TRUE(row);
    g_paintContext.DeleteCurrentTool();
    TOOLARGS args;
    g_paintContext.m_pTool = row->factory(args).release();
    m_pTool = dynamic_cast<CAdjustLocalColorTool*>(g_paintContext.m_pTool);
    EXPECT_TRUE(m_pTool);
    auto* dlg = dynamic_cast<CCmdAdjustLocalColorDlg*>(m_pTool->m_pDialog.get());
    EXPECT_TRUE(dlg && dlg->isVisible());
    return dlg;
  }
  static void Press(QWidget* w, QPoint at) { QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at); }
  static void DragTo(QWidget* w, QPoint at)
  {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  static void Release(QWidget* w, QPoint at) { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at); }
  static int Middle(const LOCALSTRIP& s) { return (s.top + s.bottom) / 2; }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  CAdjustLocalColorTool* m_pTool = nullptr;
};

} // namespace

TEST_F(LocalColorDlgTest, HueStripSetsTheWindowFromTheMiddleOut)
{
  auto layer = MakeFixture(24, 40, 30);
  CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Change color locally");
  const LOCALSTRIP hue = dlg->HueStrip();
  const int h = hue.Height(), y = Middle(hue);
  const int middle = hue.left + h / 2 + (hue.Width() - h) / 2;
  Press(dlg, {middle, y});
  EXPECT_EQ(dlg->m_nDragMode, 1);
  EXPECT_EQ(m_pTool->m_params.dWindow, 0);
  EXPECT_EQ(dlg->m_pWindow->text().toStdString(), "0°");
  DragTo(dlg, {hue.left + h / 2, y});
  EXPECT_EQ(m_pTool->m_params.dWindow, 180);
  // Past the span but inside the strip: still at most 180.
  DragTo(dlg, {hue.right - 1, y});
  EXPECT_EQ(m_pTool->m_params.dWindow, 180);
  EXPECT_EQ(dlg->m_pWindow->text().toStdString(), "180°");
  // Outside the strip the window stays.
  DragTo(dlg, {middle, hue.bottom + 5});
  EXPECT_EQ(m_pTool->m_params.dWindow, 180);
  Release(dlg, {middle, y});
  EXPECT_EQ(dlg->m_nDragMode, -1);
  // A press beside the span does not start a drag.
  Press(dlg, {hue.left + 1, y});
  EXPECT_EQ(dlg->m_nDragMode, -1);
}

TEST_F(LocalColorDlgTest, LightnessMarkersLowWinsAndBoundsStayUnordered)
{
  auto layer = MakeFixture(24, 40, 30);
  CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
  ASSERT_TRUE(dlg);
  const LOCALSTRIP light = dlg->LightStrip();
  const int y = Middle(light);
  auto at = [&](double percent) { return LightStripMarker(light, percent); };
  // The high marker from 100 down to 45 %, the low one from 0 up to 40 %.
  // The marker at 100 % sits at the span's end: it is taken just inside.
  Press(dlg, {at(100), y});
  EXPECT_EQ(dlg->m_nDragMode, -1);
  Press(dlg, {at(100) - 3, y});
  EXPECT_EQ(dlg->m_nDragMode, 3);
  DragTo(dlg, {at(45) + 1, y});
  Release(dlg, {at(45), y});
  EXPECT_NEAR(m_pTool->m_params.dHigh, 45, 1);
  Press(dlg, {at(0), y});
  EXPECT_EQ(dlg->m_nDragMode, 2);
  DragTo(dlg, {at(40) + 1, y});
  Release(dlg, {at(40), y});
  EXPECT_NEAR(m_pTool->m_params.dLow, 40, 1);
  EXPECT_EQ(dlg->m_pLow->text().toStdString(), QString::asprintf("%.0f%%", m_pTool->m_params.dLow).toStdString());
  // Between the two, both boxes hold the point: the low marker is grabbed.
  Press(dlg, {(at(m_pTool->m_params.dLow) + at(m_pTool->m_params.dHigh)) / 2, y});
  EXPECT_EQ(dlg->m_nDragMode, 2);
  // Dragged past the high one, the low bound stays above it.
  DragTo(dlg, {at(80), y});
  Release(dlg, {at(80), y});
  EXPECT_GT(m_pTool->m_params.dLow, m_pTool->m_params.dHigh);
  // Dragged to the left end, the low bound stops at 0.
  Press(dlg, {at(m_pTool->m_params.dLow), y});
  DragTo(dlg, {light.left, y});
  EXPECT_EQ(m_pTool->m_params.dLow, 0);
}

TEST_F(LocalColorDlgTest, SliderChangeAndItsReleaseAndReset)
{
  auto layer = MakeFixture(24, 40, 30);
  CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->m_pSlider->value(), 100);
  EXPECT_EQ(dlg->m_pChange->text().toStdString(), "0%");
  dlg->m_pSlider->setValue(170);
  EXPECT_EQ(m_pTool->m_params.dChange, 70);
  EXPECT_EQ(dlg->m_pChange->text().toStdString(), "70%");
  dlg->m_pSlider->setValue(0);
  EXPECT_EQ(m_pTool->m_params.dChange, -100);
  // A release on the slider reaches the dialog, which ends a strip drag.
  dlg->m_nDragMode = 1;
  const QPoint thumb(dlg->m_pSlider->width() / 2, dlg->m_pSlider->height() / 2);
  QTest::mousePress(dlg->m_pSlider, Qt::LeftButton, Qt::NoModifier, thumb);
  QTest::mouseRelease(dlg->m_pSlider, Qt::LeftButton, Qt::NoModifier, thumb);
  EXPECT_EQ(dlg->m_nDragMode, -1);

  Press(dlg, {dlg->HueStrip().left + dlg->HueStrip().Height() / 2, Middle(dlg->HueStrip())});
  dlg->m_pAngleR->setValue(35);
  dlg->m_pAngleB->setValue(-200); // held to -180 by the spin
  dlg->m_pPreview->setChecked(true);
  dlg->m_pDistribute->setChecked(true);
  m_bench.RenderPreview(); // the view's paint reads the controls
  EXPECT_EQ(m_pTool->m_params.dAngleR, 35);
  EXPECT_EQ(m_pTool->m_params.dAngleB, -180);
  EXPECT_TRUE(m_pTool->m_bPreview);
  dlg->m_pReset->click();
  const LOCALCOLORPARAMS& v = m_pTool->m_params;
  EXPECT_EQ(std::vector<double>({v.dWindow, v.dChange, v.dLow, v.dHigh, v.dAngleR, v.dAngleG, v.dAngleB}),
            std::vector<double>({0, 0, 0, 100, 0, 0, 0}));
  EXPECT_FALSE(m_pTool->m_bPreview || m_pTool->m_bDistribute || m_pTool->m_bSelected);
  EXPECT_FALSE(dlg->m_pPreview->isChecked() || dlg->m_pDistribute->isChecked());
  EXPECT_EQ(dlg->m_pSlider->value(), 100);
  EXPECT_EQ(dlg->m_pAngleB->value(), 0);
  EXPECT_EQ(dlg->m_pWindow->text().toStdString(), "0°");
  EXPECT_EQ(dlg->m_pHigh->text().toStdString(), "100%");
}

TEST_F(LocalColorDlgTest, AKnownPaletteLandsInItsCells)
{
  // Every entry the reference R 227 but G 227, B 227 and grey 127; every
  // pixel index 0.
  auto layer = MakeTextLayer(8, {"0000", "0000"});
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = RGBQUAD{127, 127, 227, 0};
  layer->m_pPalette[1] = RGBQUAD{127, 227, 127, 0};
  layer->m_pPalette[2] = RGBQUAD{227, 127, 127, 0};
  layer->m_pPalette[3] = RGBQUAD{127, 127, 127, 0};
  CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
  ASSERT_TRUE(dlg);
  const int s = m_pTool->m_nGridWidth;
  ASSERT_EQ(s, dlg->m_pDistribution->width());
  ASSERT_EQ(m_pTool->m_nGridHeight, dlg->m_pDistribution->height());
  // The reference picked on the layer, the window at 180 from the strip's end.
  const POINT pixel = m_bench.Host().ClientOf(1, 1);
  m_bench.Play(Script().Click(pixel));
  EXPECT_EQ(m_pTool->m_params.crReference, COLORREF(0x7F7FE3));
  Press(dlg, {dlg->HueStrip().left + dlg->HueStrip().Height() / 2, Middle(dlg->HueStrip())});
  Release(dlg, {0, 0});
  dlg->m_pDistribute->click();
  ASSERT_TRUE(m_pTool->m_bDistribute);
  // 2 x 180 degrees over s cells: G 227 a quarter turn from the R axis, B 227
  // on the B axis.
  const int quarter = s / 4; // s / 2 cells a half turn
  std::map<std::pair<int, int>, int> cells;
  for (int i = 0; i < int(m_pTool->m_counts.size()); ++i)
    if (m_pTool->m_counts[size_t(i)])
      cells[{i % s, i / s}] = m_pTool->m_counts[size_t(i)];
  const double q = s / 4.0;
  const int up = int(s / 2 - q), right = int(s / 2 + q);
  EXPECT_EQ(cells, (std::map<std::pair<int, int>, int>{{{s / 2, s / 2}, 253}, {{s / 2, up}, 1}, {{right, up}, 1}}))
    << quarter;
  // The picture: the most frequent cell black, empty cells white.
  const QImage picture = dlg->m_pDistribution->grab().toImage();
  EXPECT_EQ(picture.pixel(s / 2, s / 2) & 0xFFFFFF, 0u);
  EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(picture.pixel(right, up) & 0xFFFFFF, 0xFEFEFEu); // 255 - 1 * 255 / 253
}

TEST_F(LocalColorDlgTest, OneBitLayerHasNoCountsAndOkChangesNothing)
{
  auto layer = MakeFixture(1, 30, 20);
  CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(m_pTool->m_counts.empty());
  dlg->m_pDistribute->click();
  const QImage picture = dlg->m_pDistribution->grab().toImage();
  for (int y = 0; y < picture.height(); y += 7)
    for (int x = 0; x < picture.width(); x += 7)
      ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
  CUndoCheck check(*layer);
  dlg->m_pSlider->setValue(200);
  dlg->m_pOK->click();
  EXPECT_TRUE(check.Restored());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 1);
}

TEST_F(LocalColorDlgTest, OkAndEscDuringOk)
{
  for (int esc : {0, 5})
  {
    SCOPED_TRACE(esc);
    auto layer = MakeFixture(24, 40, 30);
    CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
    ASSERT_TRUE(dlg);
    CUndoCheck check(*layer);
    m_bench.Play(Script().Click(m_bench.Host().ClientOf(3, 3)));
    Press(dlg, {dlg->HueStrip().left + dlg->HueStrip().Height() / 2, Middle(dlg->HueStrip())});
    Release(dlg, {0, 0});
    dlg->m_pSlider->setValue(160);
    m_bench.Progress().m_nEscAt = esc;
    m_bench.Progress().m_nSteps = 0;
    m_bench.Host().m_messages.clear();
    dlg->m_pOK->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(AppState().m_undo.Undo(), -1) << "no undo step";
    if (esc)
    {
      EXPECT_EQ(m_bench.Host().m_messageTexts.back(), "User Break");
      EXPECT_TRUE(check.Restored()) << check.Difference();
    }
    else
    {
      EXPECT_TRUE(m_bench.Host().m_messages.empty());
      EXPECT_FALSE(check.Restored());
    }
    g_paintContext.DeleteCurrentTool();
  }
}

TEST_F(LocalColorDlgTest, CancelEndsTheToolAndLeavesTheLayer)
{
  auto layer = MakeFixture(24, 40, 30);
  CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
  ASSERT_TRUE(dlg);
  CUndoCheck check(*layer);
  dlg->m_pSlider->setValue(180);
  dlg->m_pCancel->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 1);
  EXPECT_TRUE(check.Restored());
}

TEST_F(LocalColorDlgTest, Screenshots)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  auto layer = MakeFixture(24, 40, 30);
  static const char* const kLang[] = {"en", "zh_CN", "zh_TW"};
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    CCmdAdjustLocalColorDlg* dlg = Start(layer.get());
    ASSERT_TRUE(dlg);
    m_pTool->m_params.crReference = 0x3070D0;
    m_pTool->m_params.dWindow = 60;
    m_pTool->m_params.dLow = 20;
    m_pTool->m_params.dHigh = 85;
    dlg->m_pSlider->setValue(130);
    dlg->m_pDistribute->click();
    dlg->WriteControls();
    dlg->adjustSize();
    dlg->grab().save(PicturePath(QString("dlg331_%1").arg(kLang[lang])));
  }
}
