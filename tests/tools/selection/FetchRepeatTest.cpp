// The fetch repeat tool: the box by typing and dragging, its clamping, the
// preview offsets and the fetch into a new layer.
#include "platform/core/StringIds.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/FetchRepeatTool.h"
#include "tools/selection/ImageInsertTool.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks the box of the fetch repeat tool, from the clamping and offset functions on their own to
// whole runs in which the box is typed or dragged and then fetched. The fixture installs a layer
// sink that adds each fetched image to the host and keeps it in m_results, where tests read its
// pixels. The sink is shared beyond the fixture and captures it, so the destructor ends the tool
// and then puts the old sink back.
class FetchRepeatTest : public ::testing::Test
{
protected:
  FetchRepeatTest()
  {
    m_layer = MakeFixture(24, 80, 60);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 40, 30, 200, 160);
    m_oldSink = SetSelectionLayerSink([this](COstrelView*, std::unique_ptr<CTiledImage> image) {
      // The host gets the raw pointer before the move below, which leaves image null; m_results
      // then owns the layer.
      m_bench.Host().AddLayer(image.get());
      m_results.push_back(std::move(image));
    });
  }
  ~FetchRepeatTest() override
  {
    g_paintContext.DeleteCurrentTool();
    SetSelectionLayerSink(m_oldSink);
  }
  CFetchRepeatTool* Start() { return m_bench.Start<CFetchRepeatTool>(32852); }
  // The client point of layer pixel (x, y) at 1:1: the layer's centre sits
  // at the client centre.
  static POINT At(int x, int y) { return {x + 60, y + 50}; }
  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  std::vector<std::unique_ptr<CTiledImage>> m_results;
  SelectionLayerSink m_oldSink;
};
} // namespace

TEST(FetchRepeatBoxTest, ClampingKeepsThePartInsideTheLayer)
{
  struct CASE
  {
    FETCHBOX in, out;
    bool valid;
  };
  // A box that starts left of or above the layer loses the part outside: -5 with width 20 becomes
  // 0 with width 15. One that runs past the far side is cut there: 70 with width 20 keeps 80 - 70
  // = 10. A width of zero or less afterwards makes the box invalid, but the clamped numbers are
  // still written back and compared.
  const CASE cases[] = {
      {{10, 5, 20, 10}, {10, 5, 20, 10}, true},  {{-5, -3, 20, 10}, {0, 0, 15, 7}, true},
      {{70, 55, 20, 10}, {70, 55, 10, 5}, true}, {{-30, 0, 20, 10}, {0, 0, -10, 10}, false},
      {{80, 0, 5, 5}, {80, 0, 0, 5}, false},
      // Typed sizes far past the layer must not overflow.
      {{INT_MAX - 5, 0, 100, 10}, {INT_MAX - 5, 0, 80 - (INT_MAX - 5), 10}, false},
      {{INT_MIN, 0, INT_MIN, 10}, {0, 0, INT_MIN, 10}, false},
      {{10, 5, INT_MAX, INT_MAX}, {10, 5, 70, 55}, true},
  };
  for (const CASE& c : cases)
  {
    FETCHBOX box = c.in;
    EXPECT_EQ(ClampFetchBox(&box, 80, 60) != 0, c.valid);
    EXPECT_EQ(std::vector<int>({box.left, box.top, box.width, box.height}),
              std::vector<int>({c.out.left, c.out.top, c.out.width, c.out.height}));
  }
}

TEST(FetchRepeatBoxTest, TheRepeatTypeShiftsTheNeighbouringCopies)
{
  int s = -1, t = -1;
  // Type 1 shifts sideways by 1/2 of the width 100, and type 2 below shifts down by 1/3 of the
  // height 60.
  EXPECT_TRUE(FetchPreviewOffsets(1, 1, 2, 100, 60, &s, &t));
  EXPECT_EQ(s, 50);
  EXPECT_EQ(t, 0);
  EXPECT_TRUE(FetchPreviewOffsets(2, 1, 3, 100, 60, &s, &t));
  EXPECT_EQ(s, 0);
  EXPECT_EQ(t, 20);
  EXPECT_TRUE(FetchPreviewOffsets(0, 1, 2, 100, 60, &s, &t));
  // s and t still hold 0 and 20 from the call before, so a call that wrote nothing would fail
  // here.
  EXPECT_EQ(s + t, 0);
  EXPECT_FALSE(FetchPreviewOffsets(3, 1, 2, 100, 60, &s, &t));
}

TEST_F(FetchRepeatTest, ATypedWidthOfZeroReadsOneAndSpinsStepOpposite)
{
  auto* tool = Start();
  // Both the zero width and the negative height are raised to 1.
  tool->TypedBox(5, 6, 0, -4);
  EXPECT_EQ(tool->m_nWidth, 1);
  EXPECT_EQ(tool->m_nHeight, 1);
  EXPECT_EQ(tool->m_nBoxState, 2);
  // Spinning the left field by -1 raises it from 5 to 6. The same reversal would take the width
  // from 1 to 0 below, where the minimum of 1 holds it.
  tool->SpinField(0, -1);
  EXPECT_EQ(tool->m_nLeft, 6);
  tool->SpinField(2, 1);
  EXPECT_EQ(tool->m_nWidth, 1);
}

TEST_F(FetchRepeatTest, DraggingTheRightSidePastTheLeftFlipsTheBox)
{
  auto* tool = Start();
  m_bench.Play(Script().Drag(At(10, 10), At(40, 30)));
  // Both end pixels belong to the box: 40 - 10 + 1 = 31 and 30 - 10 + 1 = 21.
  EXPECT_EQ(std::vector<int>({tool->m_nLeft, tool->m_nTop, tool->m_nWidth, tool->m_nHeight}),
            std::vector<int>({10, 10, 31, 21}));
  EXPECT_TRUE(tool->m_bPreview);
  // The right side, half-way down, pulled to the left of the left side.
  m_bench.Play(Script().Down(At(40, 20).x, At(40, 20).y).Move(At(20, 20).x, At(20, 20).y));
  // At column 20 the pointer is still right of the left side at 10, so the right side is being
  // dragged. At column 4 it has crossed over and the drag code changes from 9 to 7. The preview is
  // off while the button is down.
  EXPECT_EQ(tool->m_nDrag, 9);
  EXPECT_FALSE(tool->m_bPreview);
  m_bench.Play(Script().Move(At(4, 20).x, At(4, 20).y));
  EXPECT_EQ(tool->m_nDrag, 7);
  m_bench.Play(Script().Up(At(4, 20).x, At(4, 20).y));
  // The old left side at 10 stays put and becomes the right side: 10 - 4 + 1 = 7 columns.
  EXPECT_EQ(std::vector<int>({tool->m_nLeft, tool->m_nTop, tool->m_nWidth, tool->m_nHeight}),
            std::vector<int>({4, 10, 7, 21}));
  EXPECT_TRUE(tool->m_bPreview);
  EXPECT_EQ(m_bench.Canvas().OpenDCs(), 0);
}

TEST_F(FetchRepeatTest, ABoxOfFivePixelsOrLessIsReplacedAtTheNextPress)
{
  auto* tool = Start();
  // One short side is enough: the width is 5 although the height is 30.
  tool->TypedBox(10, 10, 5, 30);
  m_bench.Play(Script().Drag(At(50, 30), At(70, 50)));
  EXPECT_EQ(std::vector<int>({tool->m_nLeft, tool->m_nTop, tool->m_nWidth, tool->m_nHeight}),
            std::vector<int>({50, 30, 21, 21}));
  // A larger box moves from inside.
  m_bench.Play(Script().Drag(At(60, 40), At(55, 37)));
  // The pointer moved by (-5, -3), which takes the corner from (50, 30) to (45, 27) and keeps the
  // size.
  EXPECT_EQ(std::vector<int>({tool->m_nLeft, tool->m_nTop, tool->m_nWidth}), std::vector<int>({45, 27, 21}));
}

TEST_F(FetchRepeatTest, PreviewOffForcesDisplayBoxOn)
{
  auto* tool = Start();
  // Starts with the box hidden, so that turning the preview off has to bring it back.
  tool->SetDisplayBox(FALSE);
  tool->SetPreview(FALSE);
  EXPECT_TRUE(tool->m_bDisplayBox);
  EXPECT_FALSE(tool->DisplayBoxEnabled());
  tool->SetPreview(TRUE);
  EXPECT_TRUE(tool->DisplayBoxEnabled());
}

TEST_F(FetchRepeatTest, OkRefusesWithoutPictureBoxOrSize)
{
  auto* tool = Start();
  tool->Fetch();
  tool->TypedBox(100, 100, 10, 10);
  tool->Fetch();
  CTiledImage* image = tool->m_pImage;
  // The box is still the bad one from the second call, so message 43 here also shows that the
  // picture is checked before the size.
  tool->m_pImage = nullptr;
  tool->Fetch();
  // Put back so that the tool has its layer again when the fixture ends it.
  tool->m_pImage = image;
  EXPECT_EQ(m_bench.Host().m_messages, (std::vector<int>{44, 45, 43}));
  EXPECT_EQ(m_bench.Host().m_messageTexts,
            (std::vector<std::string>{"Please Choose Box.", "Incorrect Width Or Height", "Please Choose Picture."}));
  EXPECT_TRUE(m_results.empty());
  // A refused OK does not post the command that ends the tool.
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 0);
}

// The box's layer deleted while the dialog is open: OK asks for a picture
// and the repaint draws no preview from the layer that is gone.
TEST_F(FetchRepeatTest, ALayerDeletedUnderTheOpenDialogIsNotRead)
{
  auto* tool = Start();
  tool->TypedBox(10, 10, 20, 15);
  // The layer leaves the host's list before it is freed, so the repaint does not find a dangling
  // pointer there.
  m_bench.Host().RemoveLayer(0);
  m_layer.reset();
  m_bench.Repaint();
  tool->Fetch();
  EXPECT_EQ(m_bench.Host().m_messages, std::vector<int>{43});
  EXPECT_TRUE(m_results.empty());
}

TEST_F(FetchRepeatTest, OkAddsTheClampedBoxAsALayerShownAloneAndEndsTheTool)
{
  auto* tool = Start();
  // Clamped to column 70, row 0, 10 x 10: 80 - 70 columns remain, and 15 - 5 rows.
  tool->TypedBox(70, -5, 20, 15);
  tool->Fetch();
  ASSERT_EQ(m_results.size(), 1u);
  CTiledImage& out = *m_results[0];
  ASSERT_EQ(out.m_nWidth, 10);
  ASSERT_EQ(out.m_nHeight, 10);
  for (int y = 0; y < 10; ++y)
  {
    // Ten pixels of three bytes.
    std::vector<BYTE> a(30), b(30);
    out.ReadRow(a.data(), y);
    m_layer->GetRow(70, y, 10, b.data(), 0);
    EXPECT_EQ(a, b) << y;
  }
  ASSERT_FALSE(m_bench.Host().m_visibleHistory.empty());
  // Index 1 is the fetched layer; the source at index 0 is no longer shown.
  EXPECT_EQ(m_bench.Host().m_visibleHistory.back(), (std::vector<int>{1}));
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 1);
}

TEST_F(FetchRepeatTest, EscDuringTheCopyAddsNothing)
{
  auto* tool = Start();
  tool->TypedBox(0, 0, 80, 60);
  // Makes Esc arrive at the first progress step after this point, which falls inside Fetch.
  m_bench.Progress().m_nEscAt = m_bench.Progress().m_nSteps + 1;
  tool->Fetch();
  EXPECT_TRUE(m_results.empty());
  EXPECT_EQ(m_bench.Host().m_messages, (std::vector<int>{IDS_USER_BREAK}));
  // A cancelled copy still ends the tool, unlike a refused OK.
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 1);
}

TEST_F(FetchRepeatTest, ThePreviewDrawsAroundTheBoxAndTheOutlineComesOffWithTheTool)
{
  auto* tool = Start();
  tool->TypedBox(20, 20, 10, 10);
  m_bench.Repaint();
  int bitmaps = 0;
  // Log holds the drawing calls made so far, while ShowsNow further down holds what is still
  // visible.
  for (const CANVASOP& op : m_bench.Canvas().Log())
    bitmaps += op.kind == CANVASOP::Bitmap;
  EXPECT_EQ(bitmaps, 4);
  EXPECT_TRUE(tool->m_bOutlineShown);
  g_paintContext.DeleteCurrentTool();
  int lines = 0;
  for (const CANVASOP& op : m_bench.Canvas().ShowsNow())
    lines += op.kind == CANVASOP::Line;
  EXPECT_EQ(lines, 0);
}
