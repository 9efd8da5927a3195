/*
 * Drives the hue-band separation dialog inside the running main frame. A test makes a two-coloured
 * design, sends the command that starts the tool, and reaches the dialog through the tool held in
 * g_paintContext. Clicks on the spectrum widget and changes to the total fill the dialog's range
 * list; the preview paints from that list and OK turns it into layers. Events are processed after
 * a closing click before the tool pointer is checked for null.
 */
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "separation/gui/HueBandSeparateDlg.h"
#include "shell/MainFrame.h"
#include "shell/OstrelApp.h"
#include "design/OstrelDoc.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

class HueBandSeparateDlgTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to use a
    // frame that did not start.
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
  }

  // A 24-bit design: left half blue, right half green (hues 0 and 120).
  COstrelDoc* Design()
  {
    COstrelDoc* doc = NewDesign(24, 20, 10);
    CTiledImage* layer = doc->GetActiveLayer();
    std::vector<BYTE> row(20 * 3);
    for (int x = 0; x < 20; ++x)
    {
      // Bytes run blue, green, red: x = 9 gives 255, 0, 0 and x = 10 gives 0, 200, 0.
      row[size_t(x) * 3] = x < 10 ? 255 : 0;
      row[size_t(x) * 3 + 1] = x < 10 ? 0 : 200;
      row[size_t(x) * 3 + 2] = 0;
    }
    for (int y = 0; y < 10; ++y)
      layer->WriteRow(row.data(), y);
    return doc;
  }

  // The cast gives null when another tool, or none, is current, so callers assert the pointer
  // before they ask for the dialog.
  CSpectrumSeparateTool* Open()
  {
    EXPECT_TRUE(Frame()->SendCommand(32968));
    QApplication::processEvents();
    return dynamic_cast<CSpectrumSeparateTool*>(g_paintContext.m_pTool);
  }

  // Captions are compared whole and as displayed, so the lookup depends on the interface language;
  // null means no button matched.
  static QPushButton* Button(QWidget* dlg, const char* text)
  {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == QString::fromLatin1(text))
        return b;
    return nullptr;
  }
};

TEST_F(HueBandSeparateDlgTest, CommandOpensTheDialogAndShiftClickAddsARange)
{
  Design();
  CSpectrumSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CSpectrumSeparateDlg* dlg = tool->Dialog();
  ASSERT_TRUE(dlg && dlg->isVisible());
  QWidget* area = dlg->SpectrumWidget();
  QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(area->width() / 3, area->height() - 2));
  EXPECT_EQ(dlg->m_list.m_nRangeCount, 1);
  EXPECT_EQ(dlg->m_pTotal->value(), 1);
  // The same colour again: the same hue, no new range.
  QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(area->width() / 3, area->height() - 2));
  EXPECT_EQ(dlg->m_list.m_nRangeCount, 1);

  // A right click on the marker's line toggles nothing; on its point it does.
  const RECT r{0, 0, area->width(), area->height()};
  // A reference into the list, so the checks below see the flag change without fetching the range
  // again.
  const SpectrumRange& range = dlg->m_list.m_aRanges[0];
  const int x = SpectrumMarkerX(r, range.hue), y = SpectrumMarkerY(r, range.saturation);
  QTest::mouseClick(area, Qt::RightButton, {}, QPoint(x, y - 15));
  EXPECT_TRUE(range.enabled);
  QTest::mouseClick(area, Qt::RightButton, {}, QPoint(x, y));
  EXPECT_FALSE(range.enabled);
}

TEST_F(HueBandSeparateDlgTest, PreviewIsTheHeadlessPreviewAndOkAddsTheLayers)
{
  COstrelDoc* doc = Design();
  CSpectrumSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  CSpectrumSeparateDlg* dlg = tool->Dialog();
  dlg->m_pTotal->setValue(3);
  // The count must be exactly 3 here, because the expected preview below is told to read three
  // ranges.
  ASSERT_EQ(dlg->m_list.m_nRangeCount, 3);
  dlg->m_bPreview = TRUE;

  BITMAPINFO info{};
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  // Two rows of 4 pixels at 3 bytes: 12 is already a multiple of four, so the rows need no
  // padding.
  std::vector<BYTE> bits(2 * 12);
  for (size_t i = 0; i < bits.size(); ++i)
    bits[i] = BYTE(i * 37);
  // Copied before either preview runs, so both start from the same pixels and only the painting
  // can make them differ.
  std::vector<BYTE> want = bits;
  SpectrumPreview(dlg->m_list.m_aRanges, 3, info.bmiHeader, want.data());
  tool->RenderPreview(nullptr, doc->GetActiveLayer(), &info, bits.data(), 0, 0, 4, 2);
  EXPECT_EQ(bits, want);

  const size_t before = doc->m_aLayers.size();
  // The Separate Color frame was never opened: OK still shows the Layers
  // panel with the new layers.
  Frame()->m_dlgLayers.hide();
  ASSERT_TRUE(Button(dlg, "OK"));
  Button(dlg, "OK")->click();
  QApplication::processEvents();
  EXPECT_EQ(doc->m_aLayers.size(), before + 3);
  EXPECT_TRUE(Frame()->m_dlgLayers.isVisible());
  EXPECT_EQ(g_paintContext.m_pTool, nullptr) << "OK ends the tool";
}

TEST_F(HueBandSeparateDlgTest, CancelEndsTheToolAfterItsHandler)
{
  COstrelDoc* doc = Design();
  CSpectrumSeparateTool* tool = Open();
  ASSERT_TRUE(tool);
  // Taken before the click, so the last check shows that Cancel added no layer.
  const size_t before = doc->m_aLayers.size();
  Button(tool->Dialog(), "Cancel")->click();
  QApplication::processEvents();
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(doc->m_aLayers.size(), before);
}

TEST_F(HueBandSeparateDlgTest, PicturesOfTheDialog)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  SavePicturesInEachLanguage("hueband_dialog", [] {
    auto dlg = std::make_unique<CSpectrumSeparateDlg>(nullptr);
    // Called directly, as no tool or design stands behind this dialog; it fills the spectrum with
    // six ranges for the picture.
    dlg->OnTotal(6);
    dlg->m_pSaveBox->setChecked(true);
    return std::unique_ptr<QWidget>(std::move(dlg));
  });
}

} // namespace
