// The outline process tool driven as its dialogs and the view drive it, on
// small layers with the real engine, at zoom 1, 2:1 and 1:2: every mode on
// Go, double-click and Space, the sub-tool loop, the paste frame, the colour
// list, the cursors and the faults mended on the way.
#include "tools/text/OutlineProcessTool.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/SystemInfo.h"
#include "tools/selection/BoxSelectTools.h"
#include "tools/selection/LassoTool.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineEntry.h"
#include "tools/text/VecFile.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/text/VecRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using Rows = std::vector<std::string>;

std::string FileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct BOUNDS
{
  int l = 0, t = 0, r = 0, b = 0;
  bool operator==(const BOUNDS&) const = default;
};

BOUNDS FileBounds(const std::string& path)
{
  BOUNDS b{-1, -1, -1, -1};
  if (FILE* f = std::fopen(path.c_str(), "rb"))
  {
    ReadVectorFileBounds(f, &b.l, &b.t, &b.r, &b.b);
    std::fclose(f);
  }
  return b;
}

int FileKind(const std::string& path)
{
  FILE* f = std::fopen(path.c_str(), "rb");
  const int kind = GetVectorFileKind(f);
  if (f)
    std::fclose(f);
  return kind;
}

// A random layer of small regions: smoothing and tracing it depend on every
// parameter.
Rows Jagged()
{
  std::mt19937 rng(71);
  return RandomRows(rng, 24, 16);
}

// Axis-parallel blocks, sides of 2 pixels or more.
const Rows kBlocks = {
  "000000000000",
  "011110002200",
  "011110002200",
  "011110002200",
  "000000000000",
  "033333300000",
  "033333300440",
  "000000000440",
};

class OutlineProcessToolTest : public ::testing::TestWithParam<int>
{
protected:
  void Open(const Rows& rows)
  {
    m_bench = std::make_unique<CToolBench>();
    m_layer = MakeTextLayer(8, rows);
    m_bench->SetLayers({m_layer.get()});
    m_bench->SetView(GetParam(), m_layer->m_nWidth / 2, m_layer->m_nHeight / 2);
    m_tool = m_bench->Start<COutlineProcessTool>(20033);
  }
  void TearDown() override
  {
    if (m_bench)
      g_paintContext.DeleteCurrentTool();
    m_layer.reset();
  }
  void Go(int function, int range)
  {
    m_tool->m_data.m_nFunction = function;
    m_tool->m_data.m_nRange = range;
    m_tool->Go();
  }
  POINT At(int x, int y) { return Host().ClientOf(x, y); }
  CToolHost& Host() { return m_bench->Host(); }
  std::string Vec() const { return m_tool->m_data.VectorPath(); }
  // The same engine call on a copy of the layer, without a selection.
  std::unique_ptr<CTiledImage> Reference(const Rows& rows, const std::function<int(COutlineEngine&)>& call)
  {
    auto copy = MakeTextLayer(8, rows);
    COutlineEngine engine;
    int words[23] = {};
    engine.m_pImage = copy.get();
    engine.m_pColors = words;
    const BOOL region = AppState().m_bRegionValid;
    AppState().m_bRegionValid = FALSE;
    EXPECT_EQ(call(engine), 0);
    AppState().m_bRegionValid = region;
    return copy;
  }
  template <class T> T* Current() { return dynamic_cast<T*>(g_paintContext.m_pTool); }

  std::unique_ptr<CToolBench> m_bench;
  std::unique_ptr<CTiledImage> m_layer; // goes before the bench
  COutlineProcessTool* m_tool = nullptr;
};

TEST_P(OutlineProcessToolTest, StartedFromAFolderNoOneCanWriteItsFilesGoToTheCacheFolder)
{
  // Not even the superuser writes into /proc.
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path("/proc");
  Open(Jagged());
  Go(OUTLINE_FUNCTION_SMOOTH, OUTLINE_RANGE_WHOLE);
  std::filesystem::current_path(old);
  EXPECT_EQ(m_tool->m_data.m_strFolder, GetUserCacheFolder());
  EXPECT_TRUE(m_tool->m_shownTexts.empty());
  EXPECT_TRUE(m_layer->m_bModified);
  EXPECT_TRUE(std::filesystem::exists(m_tool->m_data.UndoPath()));
}

TEST_P(OutlineProcessToolTest, GoWholeImageSmoothsTracesAndPastesBack)
{
  const Rows rows = Jagged();
  Open(rows);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_EQ(m_tool->m_data.m_strVecName, "BSM.VEC");
  // Smooth the whole layer (mode 3) with the dialog's values.
  m_tool->m_data.m_dDifference = 2.0;
  CUndoCheck before(*m_layer);
  Go(OUTLINE_FUNCTION_SMOOTH, OUTLINE_RANGE_WHOLE);
  auto smoothed = Reference(rows, [](COutlineEngine& e) {
    return OutlineProcessRegion(e, "ref.VEC", 2.0, 3, 100, 1, 45, 1.5, 0, 0, 24, 16, nullptr);
  });
  EXPECT_EQ(ImageBytes(*m_layer), ImageBytes(*smoothed));
  EXPECT_NE(ImageBytes(*m_layer), before.Before());
  EXPECT_TRUE(m_layer->m_bModified);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_TRUE(std::filesystem::exists(m_tool->m_data.UndoPath()));
  AppState().m_undo.Undo();
  EXPECT_TRUE(before.Restored()) << before.Difference();

  // Get Image of the whole layer (mode 7) takes the fixed set, whatever the
  // dialog holds.
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  Reference(rows, [](COutlineEngine& e) {
    return OutlineTraceToFile(e, "ref.VEC", 0.4, 3, 100, 1, 45, 1.5, 0, 0, 24, 16);
  });
  EXPECT_TRUE(FileBytes(Vec()) == FileBytes("ref.VEC"));
  EXPECT_EQ(FileKind(Vec()), 2); // polygons: 0.4 is below the curve threshold

  // Paste it back over the whole layer (mode 11, Scale on at 1.0) into a
  // cleared layer: the layer comes back.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      m_layer->SetPixel(x, y, 0);
  m_layer->m_bModified = FALSE;
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_WHOLE);
  EXPECT_EQ(ImageBytes(*m_layer), before.Before());
  EXPECT_TRUE(m_layer->m_bModified);
  EXPECT_EQ(g_bOutlineNoClip, TRUE);
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
}

TEST_P(OutlineProcessToolTest, DoubleClickSmoothsOrTracesTheRegionUnderThePoint)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_POINT); // mode 4
  EXPECT_FALSE(m_tool->m_bMainShown);
  EXPECT_EQ(Host().Cursor(), 0);
  m_tool->m_data.m_dDifference = 1.5; // the dialog's values: curves
  m_bench->Play(Script().Move(At(9, 2).x, At(9, 2).y));
  EXPECT_EQ(Host().Cursor(), OUTLINE_CURSOR_POINT);
  m_bench->Play(Script().DblClk(At(9, 2).x, At(9, 2).y));
  EXPECT_EQ(FileBounds(Vec()), (BOUNDS{7, 0, 11, 5})); // the region's box and a pixel round it
  EXPECT_EQ(FileKind(Vec()), 4);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_EQ(LayerRows(*m_layer), kBlocks);

  // Smooth of the point (mode 0): an undo step, the layer marked, and the
  // axis-parallel block stays as it is.
  m_tool->OnKeyDown(27, 1, 0);
  Go(OUTLINE_FUNCTION_SMOOTH, OUTLINE_RANGE_POINT);
  m_layer->m_bModified = FALSE;
  m_bench->Play(Script().DblClk(At(2, 2).x, At(2, 2).y));
  EXPECT_TRUE(m_layer->m_bModified);
  EXPECT_EQ(LayerRows(*m_layer), kBlocks);
  EXPECT_EQ(AppState().m_undo.Undo(), 0);
  // Beside the layer the engine refuses the seed, and the flag stays.
  m_layer->m_bModified = FALSE;
  const POINT outside = At(-1, -1);
  m_bench->Play(Script().DblClk(outside.x, outside.y));
  EXPECT_FALSE(m_layer->m_bModified);
  m_tool->OnKeyDown(27, 1, 0);
  EXPECT_TRUE(Host().Canvas().Clean());
}

TEST_P(OutlineProcessToolTest, MarqueeLoopSmoothsRegionAfterRegionUntilEsc)
{
  const Rows rows = Jagged();
  Open(rows);
  Go(OUTLINE_FUNCTION_SMOOTH, OUTLINE_RANGE_RECTANGLE); // mode 1
  ASSERT_NE(Current<CMarqueeTool>(), nullptr);
  EXPECT_TRUE(AppState().m_bRegionValid);
  m_bench->Play(Script().Drag(At(2, 2), At(13, 9)).Key(32));
  const RECT sel = Host().SelectionRect();
  auto smoothed = Reference(rows, [&](COutlineEngine& e) {
    return OutlineProcessRegion(e, "ref.VEC", 1.5, 3, 100, 1, 45, 1.5, sel.left, sel.top, sel.right, sel.bottom,
                                nullptr);
  });
  EXPECT_EQ(ImageBytes(*m_layer), ImageBytes(*smoothed));
  EXPECT_TRUE(m_layer->m_bModified);
  // A new marquee follows at once; Esc in it ends the loop with the dialog.
  ASSERT_NE(Current<CMarqueeTool>(), nullptr);
  EXPECT_TRUE(AppState().m_bRegionValid);
  m_bench->Play(Script().Key(27));
  EXPECT_EQ(g_paintContext.m_pTool, m_tool);
  EXPECT_EQ(m_tool->m_data.m_nMode, OUTLINE_MODE_IDLE);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_FALSE(AppState().m_bRegionValid);
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
}

TEST_P(OutlineProcessToolTest, LassoLoopSmoothsTheRegionsRectangle)
{
  const Rows rows = Jagged();
  Open(rows);
  Go(OUTLINE_FUNCTION_SMOOTH, OUTLINE_RANGE_FREE); // mode 2
  ASSERT_NE(Current<CLassoTool>(), nullptr);
  Script lasso;
  for (POINT p : {POINT{2, 2}, POINT{20, 3}, POINT{12, 14}})
    lasso.Click(At(p.x, p.y));
  CUndoCheck before(*m_layer);
  m_bench->Play(lasso.Key(32));
  EXPECT_NE(ImageBytes(*m_layer), before.Before());
  EXPECT_TRUE(m_layer->m_bModified);
  ASSERT_NE(Current<CLassoTool>(), nullptr); // the next region
  EXPECT_TRUE(AppState().m_bRegionValid);
  m_bench->Play(Script().Key(27));
  EXPECT_EQ(g_paintContext.m_pTool, m_tool);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_EQ(AppState().m_undo.Undo(), 0);
  EXPECT_TRUE(before.Restored()) << before.Difference();
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
}

TEST_P(OutlineProcessToolTest, GetImageOverARegionTakesTheFixedSetAndEndsTheSubTool)
{
  const Rows rows = Jagged();
  Open(rows);
  m_tool->m_data.m_dDifference = 3.0; // not what a region trace takes
  m_tool->m_data.m_nOmissibleCircle = 9;
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_RECTANGLE); // mode 5
  ASSERT_NE(Current<CMarqueeTool>(), nullptr);
  m_bench->Play(Script().Drag(At(3, 1), At(16, 12)).Key(32));
  const RECT sel = Host().SelectionRect();
  Reference(rows, [&](COutlineEngine& e) {
    return OutlineTraceToFile(e, "ref.VEC", 0.4, 3, 100, 1, 45, 1.5, sel.left, sel.top, sel.right, sel.bottom);
  });
  // The same file but for the trailer: the selection's free index.
  const std::string traced = FileBytes(Vec()), reference = FileBytes("ref.VEC");
  ASSERT_EQ(traced.size(), reference.size());
  EXPECT_TRUE(traced.compare(0, traced.size() - 4, reference, 0, traced.size() - 4) == 0);
  EXPECT_EQ(g_paintContext.m_pTool, m_tool); // no new marquee
  EXPECT_FALSE(AppState().m_bRegionValid);
  EXPECT_TRUE(m_tool->m_bMainShown);

  // The lasso (mode 6): Space traces the region's rectangle.
  m_tool->OnKeyDown(27, 1, 0);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_FREE);
  ASSERT_NE(Current<CLassoTool>(), nullptr);
  Script lasso;
  for (POINT p : {POINT{4, 2}, POINT{18, 4}, POINT{8, 13}})
    lasso.Click(At(p.x, p.y));
  m_bench->Play(lasso.Key(32));
  const BOUNDS free = FileBounds(Vec()); // the polygon's box
  EXPECT_TRUE(free.l >= 2 && free.l <= 5 && free.r >= 16 && free.r <= 19 && free.t <= 2 && free.b >= 12) << free.l
      << " " << free.t << " " << free.r << " " << free.b;
  EXPECT_EQ(FileKind(Vec()), 2);
  EXPECT_EQ(g_paintContext.m_pTool, m_tool);
  m_tool->OnKeyDown(27, 1, 0);
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
}

TEST_P(OutlineProcessToolTest, SpaceWithoutASelectionLeavesTheVectorFile)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  const std::string traced = FileBytes(Vec());
  ASSERT_GT(traced.size(), 808u);
  for (int range : {OUTLINE_RANGE_RECTANGLE, OUTLINE_RANGE_FREE})
    for (int function : {OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_FUNCTION_SMOOTH})
    {
      Host().ClearSelection();
      m_layer->m_bModified = FALSE;
      Go(function, range);
      m_bench->Play(Script().Key(32)); // the sub-tool ends at once
      if (g_paintContext.m_pTool != m_tool)
        m_bench->Play(Script().Key(27));
      EXPECT_TRUE(FileBytes(Vec()) == traced) << function << " " << range;
      EXPECT_FALSE(m_layer->m_bModified);
      m_tool->OnKeyDown(27, 1, 0);
    }
  // The double-click of mode 5 traces the tool's own rectangle, which is
  // empty: without a selection it leaves the file too.
  m_tool->m_data.m_nMode = 5;
  m_bench->Play(Script().DblClk(At(2, 2).x, At(2, 2).y));
  EXPECT_TRUE(FileBytes(Vec()) == traced);
  EXPECT_TRUE(Host().m_messages.empty());
}

TEST_P(OutlineProcessToolTest, PasteWithPointDoesNothingAndFreeRegionBecomesRectangle)
{
  Open(kBlocks);
  m_tool->m_data.m_nFunction = OUTLINE_FUNCTION_PASTE;
  m_tool->m_data.m_nRange = OUTLINE_RANGE_POINT;
  m_tool->Go();
  EXPECT_EQ(m_tool->m_data.m_nMode, 8);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_FALSE(std::filesystem::exists(m_tool->m_data.UndoPath()));
  for (int range : {OUTLINE_RANGE_POINT, OUTLINE_RANGE_FREE, OUTLINE_RANGE_WHOLE})
  {
    m_tool->m_data.m_nRange = range;
    m_tool->OnPasteClicked();
    EXPECT_EQ(m_tool->m_data.m_nRange, range == OUTLINE_RANGE_WHOLE ? range : OUTLINE_RANGE_RECTANGLE);
  }
  // A missing file: string 202 and the dialog back.
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_RECTANGLE);
  EXPECT_EQ(Host().m_messages, (std::vector<int>{202}));
  EXPECT_EQ(Host().m_messageTexts.back(), "File not found.");
  EXPECT_TRUE(m_tool->m_bMainShown);
}

TEST_P(OutlineProcessToolTest, WholeImagePasteWithoutScaleStretchesOverTheLayer)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  // A layer twice as wide and three times as high becomes active.
  auto wide = MakeTextLayer(8, Rows(24, std::string(24, '5')));
  Host().AddLayer(wide.get(), true);
  EXPECT_EQ(m_tool->m_pImage, wide.get());
  m_tool->m_data.m_bScale = FALSE;
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_WHOLE);
  const Rows rows = LayerRows(*wide);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(rows[y][x], kBlocks[y / 3][x / 2]) << x << " " << y;
  EXPECT_EQ(LayerRows(*m_layer), kBlocks);
  g_paintContext.DeleteCurrentTool(); // before the wide layer goes
}

TEST_P(OutlineProcessToolTest, WithPaletteGivesTheLayerTheFilesPalette)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  const RGBQUAD traced = m_layer->m_pPalette[3];
  for (BOOL withPalette : {FALSE, TRUE})
  {
    m_layer->m_pPalette[3] = {1, 2, 3, 0};
    m_tool->m_data.m_bWithPalette = withPalette;
    Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_WHOLE);
    const RGBQUAD now = m_layer->m_pPalette[3];
    if (withPalette)
      EXPECT_TRUE(now.rgbRed == traced.rgbRed && now.rgbGreen == traced.rgbGreen && now.rgbBlue == traced.rgbBlue);
    else
      EXPECT_TRUE(now.rgbRed == 3 && now.rgbGreen == 2 && now.rgbBlue == 1);
  }
}

TEST_P(OutlineProcessToolTest, CoordinatesPasteIntoTheThreeCorners)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  std::vector<std::vector<int>> asked;
  for (BOOL ok : {FALSE, TRUE})
  {
    m_tool->m_runCoordinates = [&](int* c) {
      asked.emplace_back(c, c + 6);
      // TopLeft (Left, Top), BottomLeft (Right, Bottom), TopRight (Right_u,
      // Up_r): the file's left edge goes to the layer's right.
      const int answer[6] = {12, 0, 12, 8, 0, 0};
      std::copy(answer, answer + 6, c);
      return ok;
    };
    m_layer->m_bModified = FALSE;
    Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_FREE);
    EXPECT_EQ(m_layer->m_bModified, ok);
    EXPECT_TRUE(m_tool->m_bMainShown);
  }
  EXPECT_EQ(asked[0], (std::vector<int>{196, 156, 316, 156, 316, 156}));
  EXPECT_EQ(asked[1], asked[0]); // a cancelled dialog leaves them
  EXPECT_EQ(std::vector<int>(m_tool->m_anCoords, m_tool->m_anCoords + 6), (std::vector<int>{12, 0, 12, 8, 0, 0}));
  Rows mirrored = kBlocks;
  for (std::string& row : mirrored)
    std::reverse(row.begin(), row.end());
  EXPECT_EQ(LayerRows(*m_layer), mirrored);
}

bool Shows(CToolHost& host, int rop)
{
  for (const CANVASOP& op : host.Canvas().ShowsNow())
    if (op.rop == rop)
      return true;
  return false;
}

TEST_P(OutlineProcessToolTest, PasteFrameMovesMirrorsAndPastesUntilEsc)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      m_layer->SetPixel(x, y, 0);
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_RECTANGLE); // mode 9
  EXPECT_FALSE(m_tool->m_bMainShown);
  EXPECT_EQ(m_tool->m_frame.m_pt[1].x, 12);
  EXPECT_TRUE(Shows(Host(), HARNESS_R2_NOT));   // frame and handles
  EXPECT_TRUE(Shows(Host(), HARNESS_R2_XORPEN)); // the outlines inside
  // Cursors over the frame: P0's handle scales (Scale is on), Q turns.
  const POINT p0 = At(0, 0), q = Host().ImageToClient({12, 8}), inside = At(6, 4);
  const struct
  {
    POINT at;
    int cursor;
  } cursors[] = {{p0, OUTLINE_CURSOR_HANDLE}, {q, OUTLINE_CURSOR_TURN}, {inside, OUTLINE_CURSOR_MOVE},
                 {{q.x + 30, q.y + 30}, IDC_ARROW}};
  for (const auto& c : cursors)
  {
    if (GetParam() < 0)
      break; // at 1:2 the handles of a 6 x 4 frame cover it
    m_bench->Play(Script().Move(c.at.x, c.at.y));
    EXPECT_EQ(Host().Cursor(), c.cursor) << c.at.x << " " << c.at.y;
  }
  // Space pastes into the frame, which stays for another paste.
  m_bench->Play(Script().Key(32));
  EXPECT_EQ(LayerRows(*m_layer), kBlocks);
  EXPECT_TRUE(Shows(Host(), HARNESS_R2_NOT));
  // A drag with Ctrl moves the frame by whole pixels, from a handle too;
  // V mirrors it.
  m_bench->Play(Script().Ctrl().Drag(At(0, 0), At(4, 2)).Release());
  EXPECT_EQ(m_tool->m_frame.m_pt[0].x, 4);
  EXPECT_EQ(m_tool->m_frame.m_pt[0].y, 2);
  m_bench->Play(Script().Key('V'));
  EXPECT_EQ(m_tool->m_frame.m_pt[0].x, 16);
  EXPECT_EQ(m_tool->m_frame.m_pt[1].x, 4);
  m_bench->Play(Script().Key('V'));
  EXPECT_EQ(m_tool->m_frame.m_pt[0].x, 4);
  EXPECT_TRUE(Host().m_messages.empty());
  // A scroll draws the frame anew where the picture went.
  m_bench->Play(Script().Scroll(2, 1));
  EXPECT_TRUE(Shows(Host(), HARNESS_R2_NOT));
  const POINT p0now = Host().ImageToClient({4, 2});
  bool atP0 = false;
  for (const CANVASOP& op : Host().Canvas().ShowsNow())
    atP0 = atP0 || (op.rop == HARNESS_R2_NOT && op.box.left == p0now.x && op.box.top == p0now.y);
  EXPECT_TRUE(atP0) << Host().Canvas().Dump();
  m_bench->Play(Script().Key(27));
  EXPECT_EQ(m_tool->m_data.m_nMode, OUTLINE_MODE_IDLE);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
}

TEST_P(OutlineProcessToolTest, AMissingFileDuringThePreviewIsReportedOnceWhenPasted)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_RECTANGLE);
  std::filesystem::remove(Vec());
  // Every step of the drag redraws the frame: the frame alone, no box.
  m_bench->Play(Script().Drag(At(4, 2), At(8, 4), 6));
  EXPECT_TRUE(m_tool->m_shownTexts.empty());
  EXPECT_TRUE(Host().m_messages.empty());
  EXPECT_TRUE(Shows(Host(), HARNESS_R2_NOT));
  EXPECT_FALSE(Shows(Host(), HARNESS_R2_XORPEN));
  m_bench->Play(Script().Key(32));
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_OUTLINE_FILE_NOT_FOUND}));
  EXPECT_EQ(LayerRows(*m_layer), kBlocks);
  m_bench->Play(Script().RDown(At(1, 1).x, At(1, 1).y).RUp(At(1, 1).x, At(1, 1).y)); // as Esc
  EXPECT_EQ(m_tool->m_data.m_nMode, OUTLINE_MODE_IDLE);
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
}

// The outlines on screen are held: the erase of a drag step takes them away
// even when the vector file was traced anew from another picture meanwhile,
// where lines read again from the file would leave the old ones behind.
TEST_P(OutlineProcessToolTest, TheDragErasesTheOutlinesItDrewThoughTheFileChanged)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_RECTANGLE);
  ASSERT_TRUE(Shows(Host(), HARNESS_R2_XORPEN));
  auto other = MakeTextLayer(8, Jagged());
  COutlineEngine engine;
  int words[23] = {};
  engine.m_pImage = other.get();
  engine.m_pColors = words;
  ASSERT_EQ(OutlineTraceToFile(engine, Vec().c_str(), 0, 3, 100, 1, 45, 1.5, 0, 0, 12, 8), 0);
  m_bench->Play(Script().Drag(At(4, 2), At(8, 4), 6));
  EXPECT_TRUE(Shows(Host(), HARNESS_R2_XORPEN));
  // Drawn once more, as the next step begins: no outline stays.
  m_tool->DrawFrame();
  EXPECT_FALSE(Shows(Host(), HARNESS_R2_XORPEN)) << Host().Canvas().Dump();
  m_tool->DrawFrame();
  m_bench->Play(Script().Key(27));
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
}

TEST_P(OutlineProcessToolTest, AFailedPasteLeavesTheModifiedFlag)
{
  Open(kBlocks);
  // A vector file whose trace never completed.
  {
    std::ofstream out(Vec(), std::ios::binary);
    std::string head(808, '\0');
    head[0] = 'G', head[1] = 'G', head[2] = 'S', head[3] = char(0xAA), head[4] = 1;
    out << head;
  }
  m_tool->m_data.m_bScale = FALSE;
  m_layer->m_bModified = FALSE;
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_WHOLE);
  EXPECT_FALSE(m_layer->m_bModified);
  EXPECT_EQ(LayerRows(*m_layer), kBlocks);
  EXPECT_TRUE(m_tool->m_bMainShown);
  // Cut short: with Scale on it has no bounds to scale, "Data error".
  std::filesystem::resize_file(Vec(), 20);
  m_tool->m_data.m_bScale = TRUE;
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_WHOLE);
  EXPECT_FALSE(m_layer->m_bModified);
  EXPECT_EQ(Host().m_messages, (std::vector<int>{OUTLINE_MSG_DATA_ERROR}));
}

TEST_P(OutlineProcessToolTest, ColourListPicksRemovesAndConfirms)
{
  Open({"0123456789:;<=>?@ABCDEFG", "000000000000000000000000"}); // 23 colours, then 0
  m_bench->SetView(std::abs(GetParam()), 12, 1); // every pixel under the mouse
  m_tool->OnColorsClicked();
  EXPECT_EQ(m_tool->m_data.m_nMode, OUTLINE_MODE_PICK_COLOR);
  EXPECT_TRUE(m_tool->m_bGetColorShown);
  EXPECT_FALSE(m_tool->m_bMainShown);
  auto pick = [&](int x) { m_bench->Play(Script().DblClk(At(x, 0).x, At(x, 0).y)); };
  pick(1); // with All nothing is picked
  EXPECT_EQ(m_tool->m_colors.Count(), 0);
  m_bench->Play(Script().Move(At(1, 0).x, At(1, 0).y));
  EXPECT_EQ(Host().Cursor(), IDC_ARROW);
  m_tool->m_colors.m_nMode = OUTLINE_COLOR_PROTECT; // the radio
  m_bench->Play(Script().Move(At(2, 0).x, At(2, 0).y));
  EXPECT_EQ(Host().Cursor(), OUTLINE_CURSOR_PICK);
  for (int x : {1, 1, 2, 3})
    pick(x);
  EXPECT_EQ(m_tool->m_colors.Count(), 3);
  m_tool->OnGetColorOK(OUTLINE_COLOR_PROTECT);
  EXPECT_FALSE(m_tool->m_bGetColorShown);
  EXPECT_TRUE(m_tool->m_bMainShown);
  EXPECT_EQ(m_tool->m_colors.Summary("ALL", " - HANDLE", " - PROTECT"), "3 - PROTECT");
  EXPECT_EQ(g_pOutlineColors[0], 0x83);
  EXPECT_EQ(std::vector<int>(g_pOutlineColors + 1, g_pOutlineColors + 4), (std::vector<int>{1, 2, 3}));

  // All with colours still listed: the engine takes every colour and the
  // list waits for a later Handle.
  m_tool->OnColorsClicked();
  m_tool->OnGetColorOK(OUTLINE_COLOR_ALL);
  EXPECT_EQ(m_tool->m_colors.Summary("ALL", " - HANDLE", " - PROTECT"), "ALL");
  EXPECT_EQ(g_pOutlineColors[0], 0);
  EXPECT_EQ(m_tool->m_colors.Count(), 3);
  m_tool->OnColorsClicked();
  m_tool->OnGetColorOK(OUTLINE_COLOR_HANDLE);
  EXPECT_EQ(g_pOutlineColors[0], 3);
  EXPECT_EQ(m_tool->m_colors.Summary("ALL", " - HANDLE", " - PROTECT"), "3 - HANDLE");

  // Removing: a right double-click, the strip; Cancel brings the list back.
  m_tool->OnColorsClicked();
  m_bench->Play(Script().RDblClk(At(2, 0).x, At(2, 0).y));
  m_tool->OnStripClicked(0);
  m_tool->OnStripClicked(5);
  EXPECT_EQ(std::vector<int>(m_tool->m_colors.m_anList, m_tool->m_colors.m_anList + 3), (std::vector<int>{1, 3, 0}));
  m_tool->OnGetColorCancel();
  EXPECT_EQ(std::vector<int>(m_tool->m_colors.m_anList, m_tool->m_colors.m_anList + 4), (std::vector<int>{3, 1, 2, 3}));
  EXPECT_EQ(m_tool->m_colors.m_nMode, OUTLINE_COLOR_HANDLE);

  // 22 colours at most: the 23rd beeps and is not listed.
  m_tool->OnColorsClicked();
  for (int x = 0; x < 23; ++x)
    pick(x);
  EXPECT_EQ(m_tool->m_colors.Count(), 22);
  EXPECT_EQ(Host().m_tones, (std::vector<std::pair<int, int>>{{20000, 500}}));
  // An emptied list confirmed with Protect is All.
  for (int i = 0; i < 22; ++i)
    m_tool->OnStripClicked(0);
  m_tool->OnGetColorOK(OUTLINE_COLOR_PROTECT);
  EXPECT_EQ(m_tool->m_colors.m_nMode, OUTLINE_COLOR_ALL);
  EXPECT_EQ(m_tool->m_colors.Summary("ALL", " - HANDLE", " - PROTECT"), "ALL");
  EXPECT_TRUE(Host().Canvas().Clean());
}

TEST_P(OutlineProcessToolTest, CursorsUndoFileAndClose)
{
  Open(kBlocks);
  AppState().m_bRegionValid = TRUE; // what the tool found, set again by the test
  m_tool->m_bSavedRegion = TRUE;
  AppState().m_bRegionValid = FALSE;
  const POINT at = At(3, 3);
  auto cursor = [&] {
    m_bench->Play(Script().Move(at.x, at.y));
    return Host().Cursor();
  };
  EXPECT_EQ(cursor(), IDC_ARROW);
  m_tool->m_data.m_nMode = 5; // after the marquee ended
  EXPECT_EQ(cursor(), OUTLINE_CURSOR_BOX);
  m_bench->Play(Script().KeyDown(17));
  EXPECT_EQ(Host().Cursor(), OUTLINE_CURSOR_MOVE); // the left Control key
  m_bench->Play(Script().KeyUp(17));
  EXPECT_EQ(Host().Cursor(), OUTLINE_CURSOR_BOX);
  SCRIPTEVENT right;
  right.kind = SCRIPTEVENT::KeyDown, right.key = 17, right.flags = 0x0100; // the right one
  m_bench->Play(right);
  EXPECT_EQ(cursor(), OUTLINE_CURSOR_BOX);
  m_tool->m_data.m_nMode = 0;
  EXPECT_EQ(cursor(), OUTLINE_CURSOR_POINT);

  // A folder that does not exist: no marker, the box, nothing processed.
  m_tool->OnKeyDown(27, 1, 0);
  m_tool->m_data.m_strFolder = "/nonexistent-folder/";
  Go(OUTLINE_FUNCTION_SMOOTH, OUTLINE_RANGE_WHOLE);
  EXPECT_EQ(m_tool->m_shownTexts, (std::vector<std::string>{"Can't open undo file!"}));
  EXPECT_FALSE(m_tool->m_bMainShown);
  EXPECT_FALSE(m_layer->m_bModified);

  m_tool->Close();
  EXPECT_EQ(AppState().m_bRegionValid, TRUE);
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 1);
  EXPECT_FALSE(m_tool->m_bMainShown);
}

TEST_P(OutlineProcessToolTest, GetImageThenPasteIntoAFrameScaledByTwoEnlargesByNearestPixel)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  auto wide = MakeTextLayer(8, Rows(16, std::string(24, '9')));
  Host().AddLayer(wide.get(), true);
  CUndoCheck before(*wide);
  m_tool->m_data.m_dScaleFactor = 2.0;
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_RECTANGLE);
  EXPECT_EQ(m_tool->m_frame.m_pt[1].x, 24);
  EXPECT_EQ(m_tool->m_frame.m_pt[2].y, 16);
  m_bench->Play(Script().DblClk(At(5, 5).x, At(5, 5).y));
  Rows enlarged(16, std::string(24, ' '));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      enlarged[y][x] = kBlocks[y / 2][x / 2];
  EXPECT_EQ(LayerRows(*wide), enlarged);
  EXPECT_TRUE(wide->m_bModified);
  EXPECT_EQ(AppState().m_undo.Undo(), 0);
  EXPECT_TRUE(before.Restored()) << before.Difference();
  m_bench->Play(Script().Key(27));
  EXPECT_TRUE(Host().Canvas().Clean()) << Host().Canvas().Dump();
  g_paintContext.DeleteCurrentTool();
}

TEST_P(OutlineProcessToolTest, ALayerChangeMovesTheFrameByWholeLayerSizes)
{
  Open(Rows(16, std::string(40, '1')));
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  Go(OUTLINE_FUNCTION_PASTE, OUTLINE_RANGE_RECTANGLE);
  m_tool->m_frame.MoveBy(33, 21);
  auto small = MakeTextLayer(8, Rows(10, std::string(12, '0')));
  Host().AddLayer(small.get(), true);
  EXPECT_EQ(m_tool->m_frame.m_pt[0].x, 33 % 12);
  EXPECT_EQ(m_tool->m_frame.m_pt[0].y, 21 % 10);
  EXPECT_EQ(m_tool->m_frame.m_pt[1].x, 40 + 33 % 12);
  EXPECT_DOUBLE_EQ(m_tool->m_frame.m_dCenterX, (40 + 2 * (33 % 12)) / 2.0);
  g_paintContext.DeleteCurrentTool();
}

// Bounds of a damaged file far outside any layer (or a scale that puts the
// frame there) are "Data error" for the frame and for a scaled paste, the
// layer untouched.
TEST_P(OutlineProcessToolTest, BoundsBeyondAnyLayerAreADataError)
{
  Open(kBlocks);
  Go(OUTLINE_FUNCTION_GET_IMAGE, OUTLINE_RANGE_WHOLE);
  const std::string traced = FileBytes(Vec());
  const struct
  {
    std::int32_t l, t, r, b;
    double scale;
  } cases[] = {
    {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1.0},
    {INT32_MAX, 0, INT32_MIN, 8, 1.0},
    {0, 0, 12, 8, 1e12},
    {0, 0, 12, 8, std::nan("")},
  };
  for (const auto& c : cases)
  {
    std::string bytes = traced;
    const std::int32_t bounds[4] = {c.l, c.t, c.r, c.b};
    std::memcpy(bytes.data() + 8, bounds, sizeof bounds);
    std::ofstream(Vec(), std::ios::binary | std::ios::trunc) << bytes;
    m_tool->m_data.m_dScaleFactor = c.scale;
    m_tool->m_data.m_bScale = TRUE;
    for (int range : {OUTLINE_RANGE_RECTANGLE, OUTLINE_RANGE_WHOLE}) // the frame, a scaled paste
    {
      Host().m_messages.clear();
      Go(OUTLINE_FUNCTION_PASTE, range);
      EXPECT_EQ(Host().m_messages, (std::vector<int>{OUTLINE_MSG_DATA_ERROR})) << c.l << " " << c.scale;
      EXPECT_TRUE(m_tool->m_bMainShown);
      EXPECT_EQ(LayerRows(*m_layer), kBlocks);
    }
  }
}

// The undo marker replaces a link planted at its name: the file the link
// names keeps its bytes.
TEST_P(OutlineProcessToolTest, AMarkerLinkIsReplacedNotFollowed)
{
  Open(kBlocks);
  const std::string victim = Vec() + ".victim";
  std::ofstream(victim) << "keep";
  std::filesystem::remove(m_tool->m_data.UndoPath());
  std::filesystem::create_symlink(std::filesystem::absolute(victim), m_tool->m_data.UndoPath());
  Go(OUTLINE_FUNCTION_SMOOTH, OUTLINE_RANGE_WHOLE);
  EXPECT_EQ(FileBytes(victim), "keep");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_tool->m_data.UndoPath())));
  std::filesystem::remove(victim);
}

INSTANTIATE_TEST_SUITE_P(Zooms, OutlineProcessToolTest, ::testing::Values(1, 2, -2));

} // namespace
