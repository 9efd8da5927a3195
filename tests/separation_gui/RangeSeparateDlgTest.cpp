#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "platform/gui/MessageBox.h"
#include "separation/SpxPreset.h"
#include "separation/gui/RangeSeparateDlg.h"
#include "shell/OstrelApp.h"
#include "shell/OstrelDoc.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/LanguagePictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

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
      if (b->text() == QString::fromLatin1(text))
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
  tool->RenderPreview(nullptr, doc->GetActiveLayer(), &info, bits.data(), 0, 0, 3, 1);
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

} // namespace
