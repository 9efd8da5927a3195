// The tool harness itself: the view fake's mapping, the XOR canvas, the
// undo check and the bench's fresh state. Tool tests of every library rely
// on these answers.
#include "imaging/AppState.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(ToolHarnessTest, ViewMappingAtEveryZoom)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 32, 32);
  bench.SetLayers({layer.get()});
  struct CASE
  {
    int zoom;
    POINT pixelZero; // client point of layer pixel (0, 0) with the scroll centre (16, 16)
  } cases[] = {{1, {84, 64}}, {2, {68, 48}}, {4, {36, 16}}, {-2, {92, 72}}, {-4, {96, 76}}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.zoom);
    bench.SetView(c.zoom, 16, 16, 200, 160);
    CToolHost& host = bench.Host();
    EXPECT_EQ(host.ImageToClient({0, 0}).x, c.pixelZero.x);
    EXPECT_EQ(host.ImageToClient({0, 0}).y, c.pixelZero.y);
    // ClientOf hits its pixel wherever one can be hit, through the paint
    // context as the tools map.
    const int step = c.zoom < 0 ? -c.zoom : 1;
    for (int x = 0; x < 32; x += step)
    {
      const int y = 32 - step - x;
      const POINT client = host.ClientOf(x, y);
      POINT image;
      EXPECT_EQ(g_paintContext.ClientToImage(&client, &image), 1);
      EXPECT_EQ(image.x, x);
      EXPECT_EQ(image.y, y);
    }
  }
}

TEST(ToolHarnessTest, CanvasKeepsWhatXorDrewAnOddNumberOfTimes)
{
  CToolCanvas canvas;
  CANVASOP a, b, opaque;
  a.rop = b.rop = HARNESS_R2_XORPEN;
  a.box = {0, 0, 5, 0};
  b.box = {5, 0, 5, 5};
  opaque.rop = HARNESS_R2_COPYPEN;
  for (const CANVASOP& op : {a, b, a, a})
    canvas.Record(op);
  ASSERT_EQ(canvas.ShowsNow().size(), 2u);
  EXPECT_EQ(canvas.ShowsNow()[0], b);
  EXPECT_EQ(canvas.ShowsNow()[1], a); // in the order of their last drawing
  canvas.Record(b);
  EXPECT_EQ(canvas.ShowsNow(), std::vector<CANVASOP>{a});
  canvas.Record(a);
  EXPECT_TRUE(canvas.Clean());
  // The same line in another colour is another line.
  CANVASOP other = a;
  other.colour = 1;
  canvas.Record(a);
  canvas.Record(other);
  EXPECT_EQ(canvas.ShowsNow().size(), 2u);
  canvas.Clear();
  canvas.Record(opaque);
  canvas.Record(opaque);
  EXPECT_EQ(canvas.ShowsNow().size(), 2u); // opaque drawing stays
}

TEST(ToolHarnessTest, FixturesAndUndoCheck)
{
  CToolBench bench;
  for (int bits : {1, 8, 24})
  {
    SCOPED_TRACE(bits);
    auto layer = MakeFixture(bits, 12, 9, bits == 8 ? 3 : 0);
    bench.SetLayers({layer.get()});
    EXPECT_EQ(ImageBytes(*layer).size(), static_cast<std::size_t>(12 * 9 * (bits == 24 ? 3 : 1)));
    EXPECT_EQ(layer->m_bRepeat, bits == 8 ? TRUE : FALSE);
    // A change in one undo step, taken back, leaves the image exactly as it was.
    CUndoCheck check(*layer);
    CUndoManager& undo = AppState().m_undo;
    undo.LoadSettings();
    undo.BeginStep(FALSE);
    ASSERT_EQ(undo.SaveRectLTRB(2, 2, 7, 6), 0);
    g_paintContext.FillRect(layer.get(), bits == 24 ? 0x0000FF : 1, 2, 2, 7, 6);
    undo.EndStep();
    EXPECT_FALSE(check.Restored());
    ASSERT_EQ(undo.Undo(), 0);
    EXPECT_TRUE(check.Restored());
    undo.Clear();
  }
}

TEST(ToolHarnessTest, BenchStartsFreshAndRecordsTheSpies)
{
  std::string profile;
  const int firstRandom = [] {
    CToolBench earlier;
    g_paintContext.NextRandom();
    return g_paintContext.NextRandom();
  }();
  {
    CToolBench bench;
    profile = bench.ProfilePath();
    g_paintContext.NextRandom();
    EXPECT_EQ(g_paintContext.NextRandom(), firstRandom) << "every bench draws the same numbers";
    WriteProfileInt("Tool", "Value", 7);
    EXPECT_EQ(GetProfileInt("Tool", "Value", 0), 7u);
    EXPECT_NE(bench.WinIniPath(), bench.ProfilePath());
    bench.Host().m_answers = {IDNO};
    EXPECT_EQ(PaintHost().AskYesNoCancel(108), IDNO);
    EXPECT_EQ(PaintHost().AskYesNoCancel(57), IDYES);
    EXPECT_EQ(bench.Host().m_messages, (std::vector<int>{108, 57}));
    EXPECT_EQ(bench.Host().m_messageTexts[1], "Are you sure?");
    // Esc at the third step of a progress display.
    bench.Progress().m_nEscAt = 3;
    CTimedProgressCtrl progress(10, nullptr);
    EXPECT_EQ(progress.Step(1) | progress.Step(2), 0);
    EXPECT_EQ(progress.Step(3), VK_ESCAPE);
  }
  EXPECT_NE(GetProfilePath(), profile); // the bench's profile goes with it
}

// A box is recorded with its text; one whose string has no text (the user
// would see an empty box) fails the test that shows it.
TEST(ToolHarnessTest, BoxesAreRecordedWithTheirTextAndAnEmptyOneFails)
{
  CToolBench bench;
  CToolHost& host = bench.Host();
  PaintHost().ShowMessage(89);
  PaintHost().ShowMemoryError();
  EXPECT_EQ(host.m_messages, (std::vector<int>{89, -1}));
  EXPECT_EQ(host.m_messageTexts, (std::vector<std::string>{"Can't modify invisible layer", "OUT OF MEMORY"}));
  // 65534: an id the string table has no text for.
  EXPECT_NONFATAL_FAILURE(PaintHost().ShowMessage(65534), "the box of string 65534 would be empty");
  EXPECT_NONFATAL_FAILURE(PaintHost().AskYesNoCancel(65534), "the box of string 65534 would be empty");
}

TEST(ToolHarnessTest, ActiveLayerCheckAnswersByVisibilityAndShowsTheBox)
{
  CToolBench bench;
  auto a = MakeFixture(8, 4, 4), b = MakeFixture(8, 4, 4);
  bench.SetLayers({a.get(), b.get()});
  CToolHost& host = bench.Host();
  CPaintHost& asked = PaintHost();
  bench.Host().SetLayerVisible(1, false); // another layer hidden: no matter
  EXPECT_TRUE(asked.CheckActiveLayerVisible(host.View()));
  EXPECT_TRUE(host.m_messages.empty());
  host.SetLayerVisible(0, false);
  EXPECT_FALSE(asked.CheckActiveLayerVisible(host.View()));
  EXPECT_FALSE(asked.IsLayerVisible(host.View(), 0));
  EXPECT_EQ(host.m_messages, std::vector<int>{HARNESS_IDS_INVISIBLE_LAYER});
  EXPECT_EQ(host.m_nVisibilityChecks, 2);
}

} // namespace
