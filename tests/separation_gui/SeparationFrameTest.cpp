#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "shell/OstrelApp.h"
#include "shell/SeparationPages.h"
#include "platform/core/StringIds.h"
#include "tests/shell/DesignFixture.h"
#include "tools/shapes/GetSeedColorTool.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Cancels the first step of the chosen progress display, as Esc would.
class CEscInProgress : public CProgressBackend
{
public:
  explicit CEscInProgress(int progress) : m_nProgress(progress) { m_pOld = SetProgressBackend(this); }
  ~CEscInProgress() override { SetProgressBackend(m_pOld); }
  void Begin(CTimedProgressCtrl*) override { ++m_nBegun; }
  int Step(CTimedProgressCtrl*) override { return m_nBegun == m_nProgress ? VK_ESCAPE : 0; }
  void End(CTimedProgressCtrl*) override {}

private:
  int m_nProgress;
  int m_nBegun = 0;
  CProgressBackend* m_pOld;
};

class SeparationFrameTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    SetStringLanguage(LANGUAGE_ENGLISH);
    DesignFixture::TearDown();
  }

  // A design of one 24-bit layer with white, black, red and grey pixels.
  COstrelDoc* ColourDesign()
  {
    COstrelDoc* doc = NewDesign(24, 4, 1);
    CTiledImage* layer = doc->GetActiveLayer();
    BYTE px[12] = {255, 255, 255, 0, 0, 0, 0, 0, 255, 100, 100, 100};
    layer->PutRect(0, 0, 4, 1, px);
    return doc;
  }

  CColorSeparationFrame* OpenFrame()
  {
    EXPECT_TRUE(Frame()->SendCommand(32817));
    return dynamic_cast<CColorSeparationFrame*>(Frame()->m_pSeparationFrame);
  }
};

TEST_F(SeparationFrameTest, CommandOpensFrameWithFourPagesInOrder)
{
  ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isHidden());
  CSelectColorSheet* sheet = frame->m_pSheet;
  ASSERT_EQ(sheet->GetPageCount(), 4);
  EXPECT_EQ(sheet->GetPage(0), sheet->m_pSelectColor);
  EXPECT_EQ(sheet->GetPage(1), sheet->m_pChannelColor);
  EXPECT_EQ(sheet->GetPage(2), sheet->m_pOverlapColor);
  EXPECT_EQ(sheet->GetPage(3), sheet->m_pColorFilter);
  const char* tabs[4] = {"Select Color", "Channel", "Center Color", "Filter"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(sheet->GetTabControl()->tabText(i).toStdString(), tabs[i]);
  // A second command reuses the frame.
  EXPECT_TRUE(Frame()->SendCommand(32817));
  EXPECT_EQ(Frame()->m_pSeparationFrame, frame);
}

TEST_F(SeparationFrameTest, StoredPageOutsideTheSheetTakesPageZero)
{
  for (int stored : {-1, 4, 99})
  {
    WriteProfileInt(kSeparationSection, kSeparationActivePageKey, stored);
    EXPECT_EQ(StoredSeparationPage(), 0) << stored;
  }
  WriteProfileInt(kSeparationSection, kSeparationActivePageKey, 3);
  EXPECT_EQ(StoredSeparationPage(), 3);
  ColourDesign();
  WriteProfileInt(kSeparationSection, kSeparationActivePageKey, 9);
  CColorSeparationFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->m_pSheet->GetActiveIndex(), 0);
}

TEST_F(SeparationFrameTest, ActivatingAPageStoresItAndMakesItThePickPage)
{
  ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  CSelectColorSheet* sheet = frame->m_pSheet;
  for (int page : {1, 3, 0})
  {
    sheet->SetActivePage(page);
    EXPECT_EQ(static_cast<int>(GetProfileInt(kSeparationSection, kSeparationActivePageKey, -1)), page);
    EXPECT_EQ(AppState().m_pColorPickPage, dynamic_cast<CMyPropertyPage*>(sheet->GetPage(page)));
    EXPECT_NE(dynamic_cast<CGetSeedColorTool*>(g_paintContext.m_pTool), nullptr) << page;
  }
  // Closing hides the frame and ends the tool, whichever page picked.
  sheet->SetActivePage(3);
  QCloseEvent close;
  QCoreApplication::sendEvent(frame, &close);
  EXPECT_TRUE(frame->isHidden());
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(AppState().m_pColorPickPage, nullptr);
}

TEST_F(SeparationFrameTest, PickNarrowsSelectColorRanges)
{
  COstrelDoc* doc = ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  auto* page = dynamic_cast<CSelectColorPage*>(frame->m_pSheet->m_pSelectColor);
  frame->m_pSheet->SetActivePage(0);
  AppState().m_pColorPickPage->SendMessage(WM_SEED_COLOR_PICKED, RGB(255, 0, 0), SEED_PICK_PRESS);
  EXPECT_EQ(page->m_preview.ranges.hueLow, 210);
  EXPECT_EQ(page->m_preview.ranges.hueHigh, 270);
  EXPECT_EQ(page->m_preview.ranges.satLow, 0);
  // A colour-block layer collapses all three ranges to the pick.
  doc->GetActiveLayer()->m_nSepType = 1;
  page->OnColorPicked(RGB(255, 0, 0), SEED_PICK_PRESS);
  EXPECT_EQ(page->m_preview.ranges.hueLow, 240);
  EXPECT_EQ(page->m_preview.ranges.hueHigh, 240);
  EXPECT_EQ(page->m_preview.ranges.satLow, 255);
  EXPECT_EQ(page->m_preview.ranges.lightHigh, 127);
}

TEST_F(SeparationFrameTest, NewLayerIsRefusedAtTwentyLayers)
{
  COstrelDoc* doc = ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  auto* page = dynamic_cast<CSelectColorPage*>(frame->m_pSheet->m_pSelectColor);
  frame->m_pSheet->SetActivePage(0);
  EXPECT_EQ(page->OnNewLayer(), 1);
  EXPECT_EQ(doc->m_aLayers.size(), 2u);
  while (doc->m_aLayers.size() < 20)
    page->OnNewLayer();
  m_boxes.clear();
  EXPECT_EQ(page->OnNewLayer(), -1);
  EXPECT_EQ(doc->m_aLayers.size(), 20u);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find("20"), std::string::npos);
}

TEST_F(SeparationFrameTest, ChannelOkShowsOnlyTheNewLayers)
{
  COstrelDoc* doc = ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  auto* page = dynamic_cast<CChannelColorPage*>(frame->m_pSheet->m_pChannelColor);
  frame->m_pSheet->SetActivePage(1);
  EXPECT_FALSE(page->m_pOk->isEnabled());
  page->m_pChannels[kChanC]->setChecked(true);
  EXPECT_TRUE(page->m_pPreview->isEnabled());
  page->m_pChannels[kChanK]->setChecked(true);
  EXPECT_FALSE(page->m_pPreview->isEnabled()) << "two channels disable Preview";
  EXPECT_TRUE(page->m_pOk->isEnabled());
  EXPECT_EQ(page->OnOk(), 2);
  EXPECT_EQ(doc->m_aLayers.size(), 3u);
  EXPECT_EQ(doc->m_aLayers[1]->m_crColor, RGB(0, 255, 255));
  EXPECT_EQ(doc->m_aLayers[2]->m_crColor, RGB(127, 127, 127));
  EXPECT_EQ(doc->GetFirstDesignView()->m_visibleLayers, (std::list<int>{1, 2}));
  EXPECT_TRUE(frame->isHidden());
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
}

TEST_F(SeparationFrameTest, HueFieldClicksShiftTheWindowWithoutMovingTheSelection)
{
  ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  auto* page = dynamic_cast<CSelectColorPage*>(frame->m_pSheet->m_pSelectColor);
  page->OnColorPicked(RGB(0, 0, 255), SEED_PICK_PRESS); // blue: hue 0, selection -30..30
  page->ShiftHueWindow(FALSE);
  int min, max;
  page->m_pHue->m_model.GetRange(&min, &max);
  EXPECT_EQ(page->m_nHueCenter, -30);
  EXPECT_EQ(min, -210);
  EXPECT_EQ(max, 149);
  EXPECT_EQ(page->m_preview.ranges.hueLow, -30);
  EXPECT_EQ(page->m_preview.ranges.hueHigh, 30);
  // Up by at most the room left below the selection: 180 here, so a full step.
  page->ShiftHueWindow(TRUE);
  EXPECT_EQ(page->m_nHueCenter, 0);
  // Down until the high end meets the maximum: the last step is short.
  for (int i = 0; i < 6; ++i)
    page->ShiftHueWindow(FALSE);
  page->m_pHue->m_model.GetRange(&min, &max);
  EXPECT_EQ(max, 30);
  EXPECT_EQ(page->m_preview.ranges.hueHigh, 30);
}

TEST_F(SeparationFrameTest, EscInTheRgbPassKeepsTheCmykLayers)
{
  COstrelDoc* doc = ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  auto* page = dynamic_cast<CChannelColorPage*>(frame->m_pSheet->m_pChannelColor);
  frame->m_pSheet->SetActivePage(1);
  page->m_pChannels[kChanC]->setChecked(true);
  page->m_pChannels[kChanR]->setChecked(true);
  m_boxes.clear();
  CEscInProgress esc(2); // the second pass
  EXPECT_EQ(page->OnOk(), 1);
  EXPECT_EQ(doc->m_aLayers.size(), 2u);
  EXPECT_EQ(doc->m_aLayers[1]->m_crColor, RGB(0, 255, 255));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, LoadString(IDS_USER_BREAK));
}

TEST_F(SeparationFrameTest, FilterRefusesAOneBitLayer)
{
  COstrelDoc* doc = NewDesign(1, 8, 8);
  CColorSeparationFrame* frame = OpenFrame();
  auto* page = dynamic_cast<CColorFilterPage*>(frame->m_pSheet->m_pColorFilter);
  frame->m_pSheet->SetActivePage(3);
  EXPECT_EQ(page->OnOk(), 0);
  EXPECT_EQ(doc->m_aLayers.size(), 1u);
  auto* channel = dynamic_cast<CChannelColorPage*>(frame->m_pSheet->m_pChannelColor);
  frame->m_pSheet->SetActivePage(1);
  channel->m_pChannels[kChanM]->setChecked(true);
  EXPECT_FALSE(channel->m_pOk->isEnabled());
  EXPECT_EQ(channel->OnOk(), 0);
  EXPECT_EQ(doc->m_aLayers.size(), 1u);
}

TEST_F(SeparationFrameTest, ScreenshotsInThreeLanguages)
{
  ColourDesign();
  const struct
  {
    int language;
    const char* tag;
  } languages[] = {{LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}, {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
  for (const auto& l : languages)
  {
    SetStringLanguage(l.language);
    CColorSeparationFrame frame(Frame());
    frame.resize(frame.sizeHint());
    for (int page = 0; page < 4; ++page)
    {
      frame.m_pSheet->SetActivePage(page);
      const QString path = QString("/tmp/shots/K/separation_%1_page%2.png").arg(l.tag).arg(page);
      EXPECT_TRUE(frame.grab().save(path));
    }
    AppState().m_pColorPickPage = nullptr;
  }
}

} // namespace
