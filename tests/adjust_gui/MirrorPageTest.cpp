// The mirror tool's page offscreen: the axis buttons enable and press the
// directions, picks fill the colour strip and a click on a cell removes it,
// the boxes reach the tool, and the blending controls follow the layer.
// Screenshots in English and Chinese go to the folder ORVO_SHOT_DIR
// names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/gui/AdjustDialogs.h"
#include "adjust/gui/MirrorPage.h"
#include "imaging/ToolFactory.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "design/ToolViewHost.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/support/tools/gui/ViewPicture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// The layers the page tells apart. GreyRamp and Indexed are both 8 bits deep and differ only in
// m_nSepType, 2 against 0; the blending controls are enabled for the first and disabled for the
// second.
enum class LayerKind
{
  Rgb,
  GreyRamp,
  Indexed,
};

// Start() puts a 64 x 48 layer of the wanted kind in the bench and starts the mirror tool on it.
// Tests change the page and read m_tool->m_set, or notify the tool and read the page, so both
// directions of the link are covered.
class MirrorPageTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAdjustTools();
    RegisterAdjustDialogs();
  }
  void TearDown() override
  {
    // Deleted before the fixture's members go, since the tool still refers to the layer and the
    // bench.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // The page returned belongs to the tool, so the pointer is no longer valid after
  // DeleteCurrentTool. To start again, delete the tool first, then take the new page from the next
  // call.
  CCmdMirrorProperty* Start(LayerKind kind)
  {
    m_layer = MakeFixture(kind == LayerKind::Rgb ? 24 : 8, 64, 48);
    m_layer->m_nSepType = kind == LayerKind::GreyRamp ? 2 : 0;
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 32, 24);
    m_tool = m_bench.Start<CMirrorTool>(32905);
    return dynamic_cast<CCmdMirrorProperty*>(m_tool->m_pPage.get());
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_layer;
  CMirrorTool* m_tool = nullptr;
};

TEST_F(MirrorPageTest, AxisButtonsEnableAndPressTheDirections)
{
  CCmdMirrorProperty* page = Start(LayerKind::Rgb);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->m_apChoice[0]->isChecked());
  EXPECT_TRUE(page->m_apChoice[4]->isChecked());
  // Choices 4 and 5 are the directions of the starting axis, 6 and 7 those of the vertical one;
  // the pair of the other axis is disabled.
  EXPECT_FALSE(page->m_apChoice[6]->isEnabled());
  QTest::mouseClick(page->m_apChoice[1], Qt::LeftButton);
  EXPECT_EQ(m_tool->m_set.nAxis, MIRROR_AXIS_VERTICAL);
  EXPECT_FALSE(page->m_apChoice[4]->isEnabled());
  EXPECT_FALSE(page->m_apChoice[5]->isEnabled());
  // The old direction does not exist on the new axis, so the switch itself must press one of the
  // new pair.
  EXPECT_TRUE(page->m_apChoice[6]->isChecked());
  EXPECT_FALSE(page->m_apChoice[0]->isChecked());
  QTest::mouseClick(page->m_apChoice[7], Qt::LeftButton);
  EXPECT_EQ(m_tool->m_set.nDirection, MIRROR_LEFT);
  EXPECT_FALSE(page->m_apChoice[6]->isChecked());
}

TEST_F(MirrorPageTest, PicksFillTheStripAndACellClickRemovesOne)
{
  CCmdMirrorProperty* page = Start(LayerKind::Rgb);
  ASSERT_TRUE(page);
  // The strip gets its real width from the layout, and the cell positions below are worked out
  // from that width.
  page->resize(300, 240);
  page->show();
  EXPECT_EQ(page->m_pCount->text(), "All");
  // The colours are COLORREF values with red in the low byte: 0x0000FF is red and 0x00FF00 is
  // green.
  m_tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x0000FF, -1);
  m_tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x00FF00, -1);
  EXPECT_EQ(page->m_pCount->text(), "2");
  // Two colours share the strip, so each cell is half its width. A click at cw + 1 falls just
  // inside the second cell and removes the green, leaving the red at index 0.
  const int cw = page->m_pStrip->width() / 2;
  QTest::mouseClick(page->m_pStrip, Qt::LeftButton, {}, QPoint(cw + 1, 5));
  ASSERT_EQ(m_tool->m_set.nColors, 1);
  EXPECT_EQ(m_tool->m_set.aColors[0].cr, 0x0000FFu);
  // The boxes reach the tool.
  page->m_pSelectColor->click();
  page->m_pFullImage->click();
  page->m_pEllipse->click();
  page->m_pOpacity->setValue(30);
  EXPECT_TRUE(m_tool->m_set.bSelectColor);
  EXPECT_TRUE(m_tool->m_set.bFullImage);
  EXPECT_TRUE(m_tool->m_set.bEllipse);
  EXPECT_EQ(m_tool->m_set.nOpacity, 30);
}

// Over a strip with colours the cursor says a click removes one; an empty
// strip keeps the page's own cursor. A white panel would hide white cells, so
// the strip paints silver there; any other panel colour is kept.
TEST_F(MirrorPageTest, StripCursorAndPanelColour)
{
  CCmdMirrorProperty* page = Start(LayerKind::Rgb);
  ASSERT_TRUE(page);
  page->resize(300, 240);
  page->show();
  QWidget* strip = page->m_pStrip;
  // Each move goes to a new point, so that it counts as a movement and the strip chooses its
  // cursor again.
  QTest::mouseMove(strip, QPoint(5, 5));
  EXPECT_FALSE(strip->testAttribute(Qt::WA_SetCursor));
  m_tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x0000FF, -1);
  QTest::mouseMove(strip, QPoint(6, 6));
  ASSERT_TRUE(strip->testAttribute(Qt::WA_SetCursor));
  // QPixmap has no comparison of its own, so the pictures are compared as images.
  EXPECT_EQ(strip->cursor().pixmap().toImage(), ToolCursor(332).pixmap().toImage());
  EXPECT_EQ(strip->cursor().hotSpot(), QPoint(1, 1));
  // Set behind the page's back: the cursor is corrected by the next move over the strip, without
  // any notification.
  m_tool->m_set.nColors = 0;
  QTest::mouseMove(strip, QPoint(7, 7));
  EXPECT_FALSE(strip->testAttribute(Qt::WA_SetCursor));

  const struct
  {
    QColor panel, shown;
  } cases[] = {{Qt::white, QColor(0xC0, 0xC0, 0xC0)}, {QColor(0xE0, 0xD8, 0xC8), QColor(0xE0, 0xD8, 0xC8)}};
  for (const auto& c : cases)
  {
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, c.panel);
    strip->setPalette(palette);
    // The list was emptied above, so the middle pixel shows the panel colour and not a cell.
    EXPECT_EQ(strip->grab().toImage().pixelColor(strip->width() / 2, strip->height() / 2), c.shown) << c.panel.name().toStdString();
  }
}

TEST_F(MirrorPageTest, FullImageRedrawsTheMarkerWithoutLeavingTheOldOne)
{
  CCmdMirrorProperty* page = Start(LayerKind::Rgb);
  ASSERT_TRUE(page);
  const POINT p = m_bench.Host().ClientOf(40, 30);
  // The move to the clicked point brings up the marker, which the assertion below needs before the
  // box is switched.
  m_bench.Play(Script().Click(p).Move(p.x, p.y));
  ASSERT_TRUE(m_tool->m_bMarkerShown);
  // Switching both ways with the marker on screen makes the tool take away one shape and draw the
  // other each time.
  for (bool on : {true, false, true})
  {
    page->m_pFullImage->setChecked(on);
    EXPECT_EQ(m_tool->m_set.bFullImage, on ? TRUE : FALSE);
  }
  // Deleting the tool takes away the last marker. Anything still on the canvas then was left by
  // one of the switches.
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_F(MirrorPageTest, BlendingControlsFollowTheLayer)
{
  CCmdMirrorProperty* page = Start(LayerKind::Indexed);
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->m_pSoft->isEnabled());
  EXPECT_FALSE(page->m_pOpacity->isEnabled());
  EXPECT_FALSE(page->m_pDistributive->isEnabled());
  // The first page dies with its tool, so page is taken anew from Start().
  g_paintContext.DeleteCurrentTool();
  page = Start(LayerKind::GreyRamp);
  EXPECT_TRUE(page->m_pSoft->isEnabled());
  EXPECT_TRUE(page->m_pDistributive->isEnabled());
}

TEST_F(MirrorPageTest, Screenshots)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  static const char* const kLang[] = {"en", "zhCN", "zhTW"};
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED})
  {
    SetStringLanguage(lang);
    CCmdMirrorProperty* page = Start(LayerKind::Rgb);
    m_tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x0000FF, -1);
    m_tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x00C000, -1);
    m_tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0xFF8000, -1);
    page->m_pSelectColor->click();
    page->adjustSize();
    // The name follows the language in force, whose value is the index into kLang.
    page->grab().save(PicturePath(QString("page211_%1").arg(kLang[GetStringLanguage()])));
    const POINT p = m_bench.Host().ClientOf(40, 30);
    m_bench.Play(Script().Click(p).Move(p.x, p.y));
    // The marker and cursor pictures have no language in their names, so the second pass writes
    // the same two files again.
    ViewPicture(m_bench, QSize(160, 120)).save(PicturePath("mirror_marker"));
    ToolCursor(332).pixmap().scaled(128, 128).save(PicturePath("cursor332"));
    g_paintContext.DeleteCurrentTool();
  }
}

} // namespace
