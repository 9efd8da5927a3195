#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "separation/gui/SeparationPages.h"
#include "shell/OstrelApp.h"
#include "tests/shell/DesignFixture.h"
#include "tools/shapes/GetSeedColorTool.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/TestWorkbench.h"
#include "workbench/ProgramRegistries.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <list>
#include <ostream>
#include <random>
#include <set>
#include <string>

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

  // A design of one 24-bit layer of random colours, with greys and white.
  COstrelDoc* RandomDesign(int width, int height)
  {
    COstrelDoc* doc = NewDesign(24, width, height);
    std::mt19937 rng(8);
    std::vector<BYTE> px(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < px.size(); i += 3)
    {
      const unsigned v = rng();
      const bool grey = v % 5 == 0;
      px[i] = BYTE(v >> 8);
      px[i + 1] = grey ? px[i] : BYTE(v >> 16);
      px[i + 2] = grey ? px[i] : BYTE(v >> 24);
    }
    doc->GetActiveLayer()->PutRect(0, 0, width, height, px.data());
    return doc;
  }

  // The main window shown at a size where the design's view is larger than
  // the design; the view of doc.
  COstrelView* ShowDesign(COstrelDoc* doc)
  {
    Frame()->resize(900, 700);
    Frame()->show();
    QApplication::processEvents();
    COstrelView* view = doc->GetFirstDesignView();
    EXPECT_EQ(view->m_nZoom, 1);
    return view;
  }

  // What the view shows for each pixel of layer, drawn anew.
  static std::vector<QRgb> Drawn(COstrelView* view, CTiledImage* layer)
  {
    view->Invalidate(FALSE);
    view->repaint();
    const QImage* surface = view->GetDrawingSurface();
    std::vector<QRgb> out;
    for (int y = 0; y < layer->m_nHeight; ++y)
      for (int x = 0; x < layer->m_nWidth; ++x)
      {
        POINT pt;
        view->ImageToClient(x, y, &pt, layer);
        out.push_back(surface->pixel(pt.x, pt.y));
      }
    return out;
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
  auto* page = dynamic_cast<CSelectColor*>(frame->m_pSheet->m_pSelectColor);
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
  auto* page = dynamic_cast<CSelectColor*>(frame->m_pSheet->m_pSelectColor);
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
  auto* page = dynamic_cast<CChannelColor*>(frame->m_pSheet->m_pChannelColor);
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
  auto* page = dynamic_cast<CSelectColor*>(frame->m_pSheet->m_pSelectColor);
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

// Ok stopped by Esc, or refused for a layer of another depth, finishes
// nothing: the frame stays open with its page picking, the view shows what it
// showed (and the kept layers), the source is active, and Ok then runs as if
// for the first time.
// Only the layers of passes that finished before Esc stay.
struct OKSTOPCASE
{
  const char* name;
  int page;       // 1 Channel (C and R ticked), 3 Filter
  int escAt;      // the progress display Esc stops, 0 none
  bool oneBit;    // a 1-bit layer is active when Ok runs
  int kept;       // layers of passes finished before Esc
};

void PrintTo(const OKSTOPCASE& c, std::ostream* os)
{
  *os << c.name;
}

class SeparationOkStopTest : public SeparationFrameTest, public ::testing::WithParamInterface<OKSTOPCASE>
{
};

TEST_P(SeparationOkStopTest, FrameStaysOpenAndNothingIsAdded)
{
  const OKSTOPCASE& c = GetParam();
  COstrelDoc* doc = ColourDesign();
  COstrelView* view = doc->GetFirstDesignView();
  CColorSeparationFrame* frame = OpenFrame();
  CSelectColorSheet* sheet = frame->m_pSheet;
  sheet->SetActivePage(c.page);
  auto* channel = dynamic_cast<CChannelColor*>(sheet->m_pChannelColor);
  auto* filter = dynamic_cast<CColorFilterPage*>(sheet->m_pColorFilter);
  QPushButton* ok = c.page == 1 ? channel->m_pOk : filter->m_pOk;
  if (c.page == 1)
  {
    channel->m_pChannels[kChanC]->setChecked(true);
    channel->m_pChannels[kChanR]->setChecked(true);
  }
  ASSERT_TRUE(ok->isEnabled());
  if (c.oneBit)
  {
    // The active layer turns into one of another depth behind the page's
    // back, with Ok still enabled.
    auto* layer = new CTiledImage;
    layer->Create(4, 1, 1, 0);
    doc->AddLayer(layer, TRUE);
  }
  const size_t layers = doc->m_aLayers.size();
  const int active = doc->GetActiveLayerIndex();
  const std::list<int> visible = view->m_visibleLayers;
  CMyPropertyPage* pickPage = AppState().m_pColorPickPage;
  m_boxes.clear();
  {
    CEscInProgress esc(c.escAt);
    if (c.oneBit && !ok->isEnabled())
      c.page == 1 ? channel->OnOk() : filter->OnOk();
    else
      ok->click();
  }
  ASSERT_EQ(doc->m_aLayers.size(), layers + c.kept);
  if (c.kept)
  {
    // The cyan layer of the finished CMYK pass.
    EXPECT_EQ(doc->m_aLayers[layers]->m_pPalette[0].rgbRed, 0);
    EXPECT_EQ(doc->m_aLayers[layers]->m_pPalette[0].rgbGreen, 255);
  }
  EXPECT_EQ(doc->GetActiveLayerIndex(), active);
  // The view shows what it showed, and a kept layer as every added layer.
  std::set<int> shown(visible.begin(), visible.end());
  for (int k = 0; k < c.kept; ++k)
    shown.insert(static_cast<int>(layers) + k);
  EXPECT_EQ(std::set<int>(view->m_visibleLayers.begin(), view->m_visibleLayers.end()), shown);
  EXPECT_FALSE(frame->isHidden());
  EXPECT_NE(dynamic_cast<CGetSeedColorTool*>(g_paintContext.m_pTool), nullptr) << "the page still picks";
  EXPECT_EQ(AppState().m_pColorPickPage, pickPage);
  if (c.escAt)
  {
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, LoadString(IDS_USER_BREAK));

    // Without Esc the same Ok adds each layer once and finishes.
    ok->click();
    const int first = static_cast<int>(layers) + c.kept;
    EXPECT_EQ(doc->m_aLayers.size(), layers + c.kept + 2);
    EXPECT_EQ(view->m_visibleLayers, (std::list<int>{first, first + 1}));
    EXPECT_TRUE(frame->isHidden());
    EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  }
  else
  {
    EXPECT_TRUE(m_boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, SeparationOkStopTest,
                         ::testing::Values(OKSTOPCASE{"ChannelEscInTheRgbPass", 1, 2, false, 1},
                                           OKSTOPCASE{"ChannelEscInTheCmykPass", 1, 1, false, 0},
                                           OKSTOPCASE{"ChannelOneBitLayer", 1, 0, true, 0},
                                           OKSTOPCASE{"FilterEsc", 3, 1, false, 0},
                                           OKSTOPCASE{"FilterOneBitLayer", 3, 0, true, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SeparationFrameTest, FilterRefusesAOneBitLayer)
{
  COstrelDoc* doc = NewDesign(1, 8, 8);
  CColorSeparationFrame* frame = OpenFrame();
  auto* page = dynamic_cast<CColorFilterPage*>(frame->m_pSheet->m_pColorFilter);
  frame->m_pSheet->SetActivePage(3);
  EXPECT_EQ(page->OnOk(), 0);
  EXPECT_EQ(doc->m_aLayers.size(), 1u);
  auto* channel = dynamic_cast<CChannelColor*>(frame->m_pSheet->m_pChannelColor);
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
      const QImage picture = frame.grab().toImage();
      EXPECT_FALSE(picture.isNull());
      if (PictureFolder())
      {
        EXPECT_TRUE(picture.save(PicturePath(QString("separation_%1_page%2").arg(l.tag).arg(page))));
      }
    }
    AppState().m_pColorPickPage = nullptr;
  }
}

TEST_F(SeparationFrameTest, ChannelAndFilterPreviewsShowWhatOkMakes)
{
  // Each case: the page, what to set on it, and which of the new layers OK
  // makes the preview stands for (the Filter preview shows the black plate).
  enum
  {
    kChannelM,
    kChannelK,
    kChannelS,
    kFilterLess
  };
  for (int c : {kChannelM, kChannelK, kChannelS, kFilterLess})
  {
    SCOPED_TRACE(c);
    COstrelDoc* doc = RandomDesign(37, 23);
    COstrelView* view = ShowDesign(doc);
    CColorSeparationFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    CTiledImage* source = doc->GetActiveLayer();
    const std::vector<QRgb> plain = Drawn(view, source);
    // OK of the last case ended the pick; a page shown anew begins it again.
    frame->m_pSheet->SetActivePage(2);
    std::vector<QRgb> preview;
    int added = 0;
    if (c == kFilterLess)
    {
      frame->m_pSheet->SetActivePage(3);
      auto* page = dynamic_cast<CColorFilterPage*>(frame->m_pSheet->m_pColorFilter);
      page->m_pGrayscale->setValue(30);
      page->m_pCurves[kBlackLess]->setChecked(true);
      page->m_pPreview->setChecked(true);
      preview = Drawn(view, source);
      added = page->OnOk();
      ASSERT_EQ(added, 2);
      view->m_visibleLayers = {1}; // the black plate alone
    }
    else
    {
      frame->m_pSheet->SetActivePage(1);
      auto* page = dynamic_cast<CChannelColor*>(frame->m_pSheet->m_pChannelColor);
      for (QCheckBox* box : page->m_pChannels) // the window keeps its ticks
        box->setChecked(false);
      page->m_pChannels[c == kChannelM ? kChanM : c == kChannelK ? kChanK : kChanS]->setChecked(true);
      page->m_pPreview->setChecked(true);
      preview = Drawn(view, source);
      added = page->OnOk();
      ASSERT_EQ(added, 1);
    }
    EXPECT_NE(preview, plain) << "the preview changed nothing";
    EXPECT_EQ(Drawn(view, doc->m_aLayers[1]), preview);
    m_app->CloseAllDocuments(TRUE);
  }
}

TEST_F(SeparationFrameTest, HalfScreenRepaintOfASmallAreaRedrawsTheSplitWhole)
{
  COstrelDoc* doc = RandomDesign(600, 400);
  COstrelView* view = ShowDesign(doc);
  CColorSeparationFrame* frame = OpenFrame();
  frame->m_pSheet->SetActivePage(0);
  auto* page = dynamic_cast<CSelectColor*>(frame->m_pSheet->m_pSelectColor);
  page->OnColorPicked(RGB(255, 0, 0), SEED_PICK_PRESS);
  page->m_pHalf->setChecked(true);
  QApplication::processEvents();
  const std::vector<QRgb> whole = Drawn(view, doc->GetActiveLayer());
  // A strip of the right half, as scrolling or an uncovered corner asks.
  POINT corner;
  view->ImageToClient(450, 100, &corner, doc->GetActiveLayer());
  const RECT strip = {corner.x, corner.y, corner.x + 12, corner.y + 40};
  view->InvalidateRect(&strip, FALSE);
  view->repaint();
  QApplication::processEvents();
  view->repaint();
  CTiledImage* layer = doc->GetActiveLayer();
  const QImage* surface = view->GetDrawingSurface();
  int differ = 0;
  for (int y = 0; y < layer->m_nHeight; ++y)
    for (int x = 0; x < layer->m_nWidth; ++x)
    {
      POINT pt;
      view->ImageToClient(x, y, &pt, layer);
      differ += surface->pixel(pt.x, pt.y) != whole[size_t(y) * layer->m_nWidth + x];
    }
  EXPECT_EQ(differ, 0);
}

TEST_F(SeparationFrameTest, ActivationReselectsTheStoredPage)
{
  ColourDesign();
  CColorSeparationFrame* frame = OpenFrame();
  ASSERT_NE(frame, nullptr);
  frame->m_pSheet->SetActivePage(3);
  // Another separation window of the program stored another page.
  WriteProfileInt(kSeparationSection, kSeparationActivePageKey, 1);
  m_app->m_pColorSelectView = nullptr;
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(frame, &activate);
  EXPECT_EQ(frame->m_pSheet->GetActiveIndex(), 1);
  EXPECT_EQ(AppState().m_pColorPickPage, dynamic_cast<CMyPropertyPage*>(frame->m_pSheet->m_pChannelColor));
  EXPECT_EQ(m_app->m_pColorSelectView, m_app->m_pActiveView);
}

TEST_F(SeparationFrameTest, MovingTheFrameRepaintsTheToolsView)
{
  COstrelDoc* doc = ColourDesign();
  COstrelView* view = ShowDesign(doc);
  CColorSeparationFrame* frame = OpenFrame();
  frame->m_pSheet->SetActivePage(0);
  ASSERT_NE(g_paintContext.m_pTool, nullptr);
  g_paintContext.m_pTool->m_pView = view;
  view->Invalidate(FALSE);
  view->repaint();
  const QImage drawn = view->GetDrawingSurface()->copy();
  // A preview left behind where the frame was.
  view->GetDrawingSurface()->fill(Qt::green);
  QMoveEvent move(frame->pos() + QPoint(40, 30), frame->pos());
  QCoreApplication::sendEvent(frame, &move);
  view->repaint();
  EXPECT_EQ(*view->GetDrawingSurface(), drawn);
}

TEST_F(SeparationFrameTest, SliderCursorsAreOurOwnPictures)
{
  CRangeSlider slider(101, nullptr);
  slider.resize(266, 24); // usable width 256
  slider.show();           // the size reaches the slider's rules
  slider.m_model.SetRange(0, 255);
  slider.m_model.SetSelection(50, 200);
  int lo, hi;
  slider.m_model.GetHandlePos(&lo, &hi);
  struct
  {
    int x;  // in the usable width
    int id; // the cursor it shows
  } cases[] = {{lo - 10, IDC_RANGE_MOVE_LEFT}, {hi + 10, IDC_RANGE_MOVE_RIGHT}, {(lo + hi) / 2, IDC_RANGE_MOVE_BOTH},
               {hi - 5, IDC_RANGE_MOVE_LEFT},  {lo + 5, IDC_RANGE_MOVE_RIGHT}, {lo, IDC_RANGE_ON_HANDLE}};
  for (const auto& c : cases)
  {
    const QPointF at(c.x + 5, 12);
    QMouseEvent hover(QEvent::MouseMove, at, slider.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &hover);
    if (c.id == IDC_RANGE_ON_HANDLE)
    {
      EXPECT_EQ(slider.cursor().shape(), Qt::SizeHorCursor);
      continue;
    }
    EXPECT_EQ(slider.cursor().shape(), Qt::BitmapCursor) << c.x;
    EXPECT_EQ(slider.cursor().pixmap().toImage(), RangeSliderCursor(c.id).pixmap().toImage()) << c.x;
  }
  const QImage pictures[3] = {RangeSliderCursor(IDC_RANGE_MOVE_LEFT).pixmap().toImage(),
                              RangeSliderCursor(IDC_RANGE_MOVE_RIGHT).pixmap().toImage(),
                              RangeSliderCursor(IDC_RANGE_MOVE_BOTH).pixmap().toImage()};
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
  const char* names[3] = {"137_left", "138_right", "134_both"};
  for (int i = 0; PictureFolder() && i < 3; ++i)
    EXPECT_TRUE(pictures[i].scaled(128, 128).save(PicturePath(QString("range_cursor_%1").arg(names[i]))));
}

// Without the shell: the window the program's factory makes belongs to the
// window it is given, and its pages ask the program for the seed colour
// picker and, only while a tool is current, for its end.
TEST(SeparationWindowTest, AsksTheProgramItRunsIn)
{
  CTestWorkbench program;
  RegisterSeparationFrame();
  QWidget owner;
  auto* frame = dynamic_cast<CColorSeparationFrame*>(CreateSeparationFrame(&owner));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), &owner);
  frame->show();
  CSelectColorSheet* sheet = frame->m_pSheet;
  sheet->SetActivePage(0);
  const int picks = program.m_nSeedColorPicks;
  sheet->SetActivePage(1);
  EXPECT_EQ(program.m_nSeedColorPicks, picks + 1);
  EXPECT_EQ(AppState().m_pColorPickPage, dynamic_cast<CMyPropertyPage*>(sheet->m_pChannelColor));
  EXPECT_EQ(program.m_nToolsCleared, 0);

  CPaintTool tool;
  g_paintContext.m_pTool = &tool;
  sheet->SetActivePage(0);
  g_paintContext.m_pTool = nullptr;
  EXPECT_EQ(program.m_nToolsCleared, 1);
}

} // namespace
