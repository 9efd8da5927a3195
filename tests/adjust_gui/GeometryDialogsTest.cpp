// The new-layer geometry offscreen: the rotate tool with its dialog (points
// marked and dragged at several zooms, the guide gone with the tool, Rotate,
// Esc in the progress), the resize command with its modal dialog and the
// enlarge popup. Screenshots in English and Chinese go to the folder ORVO_SHOT_DIR
// names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/gui/AdjustDialogs.h"
#include "adjust/gui/GeometryDialogs.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"
#include "tests/adjust/ResultLayerSink.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "workbench/ProgramRegistries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Runs the commands that make a new layer from the active one and checks the layer they add. The
// rotate tool is started on the bench with its own dialog, while resize and enlarge go through the
// menu command runners and open a modal dialog and a popup. New layers reach the bench through
// m_results, which has to be installed after the dialogs are registered, since that step sets a
// sink of its own. Show puts the layer list back to a single layer, and the layer counts in the
// tests build on that.
class GeometryDialogsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAdjustTools();
    RegisterAdjustDialogs();
    m_results = std::make_unique<CHarnessResultLayers>(m_bench);
    m_bench.App().AllocateScreenBuffer(1 << 20);
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    // The enlarge popup does not belong to a tool, so deleting the tool would leave it open.
    ClosePopupDialog();
    // Dropped after the tool and the popup, which hand their layers to it, and while the bench
    // still exists.
    m_results.reset();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // Replaces the whole layer list, so results of an earlier step are gone and LayerCount is 1
  // again. The view is centred on the layer.
  void Show(CTiledImage* layer, int zoom = 1)
  {
    m_bench.SetLayers({layer});
    m_bench.SetView(zoom, layer->m_nWidth / 2, layer->m_nHeight / 2, 300, 240);
  }
  CRotateTool* StartRotate()
  {
    // The row is looked up just to prove that the command is registered under this class name;
    // Start makes the tool.
    const TOOLFACTORYROW* row = FindToolFactory(32833, "CRotateTool");
    EXPECT_TRUE(row);
    return m_bench.Start<CRotateTool>(32833);
  }
  static CImageRotateDlg* DialogOf(CRotateTool* tool) { return dynamic_cast<CImageRotateDlg*>(tool->m_pDialog.get()); }
  int LayerCount() { return m_bench.Host().GetLayerCount(m_bench.Host().Doc()); }
  // New layers are added at the end, so after a successful command this is its result.
  CTiledImage* LastLayer() { return m_bench.Host().GetLayer(m_bench.Host().Doc(), LayerCount() - 1); }
  // Setting a runner returns the one before it, so the registry is read by swapping in null and
  // putting the runner straight back. A missing runner fails the test but returns from this helper
  // only; the caller goes on.
  static void RunCommand(UINT id)
  {
    MenuCommandRunner runner = SetMenuCommandRunner(id, nullptr);
    SetMenuCommandRunner(id, runner);
    ASSERT_TRUE(runner);
    runner(nullptr);
  }
  static void Shot(QWidget& w, const char* name)
  {
    if (!PictureFolder())
      return;
    static const char* const kLang[] = {"en", "zhCN", "zhTW"};
    w.adjustSize();
    w.grab().save(PicturePath(QString("%1_%2").arg(name, kLang[GetStringLanguage()])));
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CHarnessResultLayers> m_results; // after RegisterAdjustDialogs' sink
};

} // namespace

TEST_F(GeometryDialogsTest, MarkingAndDraggingPointsGivesTheAngleAtEveryZoom)
{
  auto layer = MakeFixture(24, 120, 90);
  for (int zoom : {1, 2, -2})
  {
    Show(layer.get(), zoom);
    CRotateTool* tool = StartRotate();
    CImageRotateDlg* dlg = DialogOf(tool);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    dlg->m_apMode[1]->click();
    EXPECT_EQ(tool->m_set.nMode, 1);

    // A line rising to the right by about 30 degrees (38 over 66 pixels).
    const POINT from = m_bench.Host().ClientOf(20, 60), to = m_bench.Host().ClientOf(86, 22);
    m_bench.Play(Script().Down(from.x, from.y).Move(to.x, to.y).Up(to.x, to.y));
    EXPECT_EQ(tool->m_nPoints, 2);
    EXPECT_EQ(dlg->m_pAngle->text(), "  29.932") << zoom;
    EXPECT_FALSE(m_bench.Canvas().Clean()) << "the guide is shown";

    // Dragging the first point moves the line's start.
    const POINT lower = m_bench.Host().ClientOf(20, 22);
    m_bench.Play(Script().Down(from.x, from.y).Move(lower.x, lower.y).Up(lower.x, lower.y));
    EXPECT_EQ(tool->m_pt1.y, 22) << zoom;
    EXPECT_EQ(dlg->m_pAngle->text(), "   0.000") << zoom;

    // A radio click forgets the points; the next click starts again.
    dlg->m_apMode[2]->click();
    EXPECT_EQ(tool->m_nPoints, 0);
    EXPECT_EQ(tool->m_set.nMode, 2);

    // The guide disappears with the tool, so the canvas can be checked before the next zoom draws
    // on it.
    g_paintContext.DeleteCurrentTool();
    EXPECT_TRUE(m_bench.Canvas().Clean()) << "zoom " << zoom << m_bench.Canvas().Dump();
  }
}

TEST_F(GeometryDialogsTest, CancelPostsClearToolsAndLeavesTheCanvasClean)
{
  auto layer = MakeFixture(8, 60, 40);
  Show(layer.get());
  CRotateTool* tool = StartRotate();
  CImageRotateDlg* dlg = DialogOf(tool);
  dlg->m_apMode[2]->click();
  m_bench.Play(Script().Down(10, 10).Move(30, 35).Up(30, 35));
  QTest::keyClick(dlg, Qt::Key_Escape);
  EXPECT_EQ(m_bench.Host().m_calls.back(), "PostToolCommand 745");
  // Esc merely posts the command that ends the tool, and the bench does not carry it out, so the
  // tool is deleted here before the canvas is checked.
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean());
  EXPECT_EQ(LayerCount(), 1);
}

// Interpolated palette indices give colours unrelated to their neighbours:
// the box is only offered where pixel values are levels.
TEST_F(GeometryDialogsTest, AntiAliasIsOfferedForLevelLayersOnly)
{
  // With 8 bits the type decides, and just type 2 holds levels; a 24-bit layer qualifies even with
  // type 0.
  struct
  {
    int bits, sepType;
    bool enabled;
  } kinds[] = {{8, 0, false}, {8, 1, false}, {8, 2, true}, {24, 0, true}};
  for (const auto& k : kinds)
  {
    auto layer = MakeFixture(k.bits, 20, 10);
    layer->m_nSepType = k.sepType;
    Show(layer.get());
    CRotateTool* tool = StartRotate();
    EXPECT_EQ(DialogOf(tool)->m_pAntiAlias->isEnabled(), k.enabled) << k.bits << " bits, type " << k.sepType;
    g_paintContext.DeleteCurrentTool();
  }
}

TEST_F(GeometryDialogsTest, RotateAddsTheLayerAndEndsTheTool)
{
  auto layer = MakeFixture(24, 30, 20);
  Show(layer.get());
  CRotateTool* tool = StartRotate();
  CImageRotateDlg* dlg = DialogOf(tool);
  // A quarter turn swaps the sides, 30 x 20 to 20 x 30.
  dlg->m_pAngle->setText("-90");
  dlg->m_pRotate->click();
  ASSERT_EQ(LayerCount(), 2);
  EXPECT_EQ(LastLayer()->m_nWidth, 20);
  EXPECT_EQ(LastLayer()->m_nHeight, 30);
  // The new layer, index 1, becomes the one shown and the source is hidden.
  EXPECT_EQ(m_bench.Host().GetVisibleLayerList(m_bench.Host().View()), std::vector<int>{1});
  EXPECT_EQ(m_bench.Host().m_calls.back(), "PostToolCommand 745");

  // Spin steps of one degree in the Rotate mode, stopping at 180.
  Show(layer.get());
  tool = StartRotate();
  dlg = DialogOf(tool);
  // One degree more would be 180.5, so the step is cut to 180.
  dlg->m_pAngle->setText("179.5");
  dlg->m_pSpinUp->click();
  EXPECT_EQ(dlg->m_pAngle->text(), " 180.000");
  dlg->m_pAngle->setText("200");
  dlg->m_pRotate->click();
  EXPECT_EQ(m_dialogs.m_boxes.size(), 1u) << "out of range";
  EXPECT_EQ(m_bench.Host().GetLayerCount(m_bench.Host().Doc()), 1);
}

TEST_F(GeometryDialogsTest, EscInTheProgressAddsNothing)
{
  auto layer = MakeFixture(24, 300, 200);
  // Esc comes at the first progress step and then at the third, when part of the work is done. The
  // layer must be large enough for the rotation to reach a third step.
  for (int k : {1, 3})
  {
    Show(layer.get());
    CRotateTool* tool = StartRotate();
    CImageRotateDlg* dlg = DialogOf(tool);
    dlg->m_pAngle->setText("30");
    // The Esc position is counted from here, so steps of the previous pass must not be included.
    m_bench.Progress().m_nSteps = 0;
    m_bench.Progress().m_nEscAt = k;
    dlg->m_pRotate->click();
    m_bench.Progress().m_nEscAt = 0;
    EXPECT_EQ(LayerCount(), 1);
    ASSERT_FALSE(m_bench.Host().m_messages.empty());
    EXPECT_EQ(m_bench.Host().m_messages.back(), IDS_USER_BREAK);
    EXPECT_EQ(g_paintContext.m_pTool, tool) << "the tool stays";
    // A broken-off rotation must not leave the source layer holding its pixel cache.
    EXPECT_EQ(layer->m_pPixelCache, nullptr);
  }
}

TEST_F(GeometryDialogsTest, ResizeWithoutLayerOpensNothing)
{
  m_bench.SetLayers({});
  RunCommand(32832);
  // Comparing the whole list also shows that no second message was sent.
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{68});
  EXPECT_TRUE(m_dialogs.m_dialogs.empty());
}

TEST_F(GeometryDialogsTest, ResizeDialogGivesTheLayerAndComesBackAfterParameterError)
{
  auto layer = MakeFixture(24, 64, 48);
  layer->m_nDpi = 300;
  Show(layer.get());
  // The answer is queued before the command runs, because the modal dialog opens and closes inside
  // RunCommand.
  m_dialogs.Answer<CImageZoomDlg>([](CImageZoomDlg& dlg) {
    EXPECT_TRUE(dlg.m_pAntiAlias->isEnabled());
    dlg.m_apZoom[1]->clear();
    // "=" ties the height to the width's zoom, so "%50" in the width field alone turns 64 x 48
    // into 32 x 24.
    QTest::keyClicks(dlg.m_apZoom[1], "=");
    dlg.m_apZoom[0]->clear();
    QTest::keyClicks(dlg.m_apZoom[0], "%50");
    EXPECT_EQ(dlg.m_apNewSize[0]->text(), "32");
    EXPECT_EQ(dlg.m_apNewSize[1]->text(), "24");
    EXPECT_TRUE(dlg.m_pOk->isEnabled());
    dlg.m_apZoom[0]->clear();
    // Dividing by zero gives no size, so OK is off until a usable expression is typed.
    QTest::keyClicks(dlg.m_apZoom[0], "/0");
    EXPECT_FALSE(dlg.m_pOk->isEnabled());
    dlg.m_apZoom[0]->clear();
    QTest::keyClicks(dlg.m_apZoom[0], "*0.5");
    dlg.m_pOk->click();
  });
  RunCommand(32832);
  ASSERT_EQ(LayerCount(), 2);
  EXPECT_EQ(LastLayer()->m_nWidth, 32);
  EXPECT_EQ(LastLayer()->m_nHeight, 24);

  // The fixed print size at 5 dpi leaves 1 x 0 pixels: "Parameter Error" and
  // the dialog again, which is cancelled.
  Show(layer.get());
  m_dialogs.Answer<CImageZoomDlg>([](CImageZoomDlg& dlg) {
    dlg.m_pNewDpi->setText("5");
    dlg.m_pFixPrint->click();
    EXPECT_TRUE(dlg.m_apZoom[0]->isReadOnly());
    EXPECT_FALSE(dlg.m_pNewDpi->isReadOnly());
    // With the print size fixed, pixels follow the resolution: 64 x 5 / 300 = 1.07 and 48 x 5 /
    // 300 = 0.8, cut down to 1 and 0.
    EXPECT_EQ(dlg.m_apNewSize[0]->text(), "1");
    EXPECT_EQ(dlg.m_apNewSize[1]->text(), "0");
    dlg.m_pOk->click();
  });
  // The second answer is for the dialog that the same command opens again after the error.
  m_dialogs.Answer(QDialog::Rejected);
  RunCommand(32832);
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{91});
  // One dialog from the first command and two from the second.
  EXPECT_EQ(m_dialogs.m_dialogs.size(), 3u);
  EXPECT_EQ(LayerCount(), 1);

  // An indexed layer offers no anti-aliasing.
  auto indexed = MakeFixture(8, 8, 8);
  indexed->m_nSepType = 0;
  CImageZoomDlg dlg(indexed.get(), nullptr);
  EXPECT_FALSE(dlg.m_pAntiAlias->isEnabled());
}

TEST_F(GeometryDialogsTest, EnlargePopupGivesTheLayer)
{
  auto layer = MakeFixture(8, 100, 50);
  Show(layer.get());
  RunCommand(32908);
  // The popup is not modal: the command has already returned, and the dialog is fetched from the
  // popup slot.
  auto* dlg = dynamic_cast<CImageEnlargeDlg*>(GetPopupDialog());
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->m_pSwatch->isVisible()) << "Repeat is on";
  dlg->m_apMargin[ENLARGE_TOP]->setValue(10);
  dlg->m_apMargin[ENLARGE_LEFT]->setValue(20);
  dlg->m_apMargin[ENLARGE_RIGHT]->setValue(30);
  dlg->m_apMargin[ENLARGE_BOTTOM]->setValue(40);
  // Width 100 + 20 + 30 = 150 and height 50 + 10 + 40 = 100, which gives the ratios 150 / 100 =
  // 1.5 and 100 / 50 = 2.
  EXPECT_EQ(dlg->m_apNewSize[0]->value(), 150);
  EXPECT_EQ(dlg->m_apNewSize[1]->value(), 100);
  EXPECT_EQ(dlg->m_apRatio[0]->text(), "1.500");
  EXPECT_EQ(dlg->m_apRatio[1]->text(), "2.000");
  dlg->m_apLock[ENLARGE_LEFT]->click();
  EXPECT_FALSE(dlg->m_apMargin[ENLARGE_LEFT]->isEnabled());
  // Left and right cannot both be locked: locking the right margin frees the left one.
  dlg->m_apLock[ENLARGE_RIGHT]->click();
  EXPECT_TRUE(dlg->m_apMargin[ENLARGE_LEFT]->isEnabled());
  EXPECT_FALSE(dlg->m_apMargin[ENLARGE_RIGHT]->isEnabled());
  dlg->m_pRepeat->click();
  EXPECT_FALSE(dlg->m_pSwatch->isHidden());
  dlg->OnOK();
  EXPECT_FALSE(dlg->isVisible());
  ASSERT_EQ(LayerCount(), 2);
  EXPECT_EQ(LastLayer()->m_nWidth, 150);
  EXPECT_EQ(LastLayer()->m_nHeight, 100);

  // The margins come back from the profile with the next command.
  RunCommand(32908);
  auto* again = dynamic_cast<CImageEnlargeDlg*>(GetPopupDialog());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->m_apMargin[ENLARGE_BOTTOM]->value(), 40);
}

TEST_F(GeometryDialogsTest, Screenshots)
{
  auto layer = MakeFixture(24, 64, 48);
  Show(layer.get());
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED})
  {
    SetStringLanguage(lang);
    // The tool is started anew for each language because its dialog takes its texts when it is
    // made.
    CRotateTool* tool = StartRotate();
    Shot(*DialogOf(tool), "rotate");
    g_paintContext.DeleteCurrentTool();
    CImageZoomDlg zoom(layer.get(), nullptr);
    Shot(zoom, "zoom");
    CImageEnlargeDlg enlarge(m_bench.Host().View(), layer.get(), nullptr);
    // Turns Repeat off so that the colour swatch appears in the picture.
    enlarge.m_pRepeat->click();
    Shot(enlarge, "enlarge");
  }
}
