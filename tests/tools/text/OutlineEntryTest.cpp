// The seed and file entry points: what each gives back on success and on
// every failure, and what the layer looks like afterwards.
#include "tools/text/OutlineEntry.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineTrace.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/text/VecRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using Rows = std::vector<std::string>;
const Rows kSource = {"0000", "0110", "0100", "0002"};

struct Entry
{
  CToolBench bench;
  std::unique_ptr<CTiledImage> layer;
  COutlineEngine engine;
  std::vector<int> colours = {2, 5, 7, 0};
  int invalidated = 0;

  explicit Entry(const Rows& rows)
  {
    layer = MakeTextLayer(8, rows);
    bench.SetLayers({layer.get()});
    engine.m_pImage = layer.get();
    engine.m_pColors = colours.data();
    engine.m_invalidateView = [this] { ++invalidated; };
    AppState().m_bRegionValid = TRUE;
  }
  // The selection flag and the colour list came back.
  void ExpectStateBack()
  {
    EXPECT_EQ(AppState().m_bRegionValid, TRUE);
    EXPECT_EQ(colours, (std::vector<int>{2, 5, 7, 0}));
  }
};

TEST(OutlineEntryTest, TraceRegionRecordsTheSeedsRegionAndLeavesItsColour)
{
  struct CASE
  {
    bool path;
    int x, y, result, records; // at least; < 0: no file
  } cases[] = {
    {true, 1, 1, 0, 1}, {true, 3, 3, 0, 1}, {false, 1, 1, -1, -1},
    {true, -1, 0, -1, -1}, {true, 4, 0, -1, -1}, {true, 0, 4, -1, -1},
  };
  for (const CASE& c : cases)
  {
    Entry e(kSource);
    const std::string path = e.bench.Folder() + "/region.vec";
    std::filesystem::remove(path);
    EXPECT_EQ(OutlineTraceRegion(e.engine, c.path ? path.c_str() : nullptr, 0, 3, 100, 0, 45, 1.5, c.x, c.y),
              c.result)
      << c.x << ", " << c.y;
    e.ExpectStateBack();
    EXPECT_EQ(LayerRows(*e.layer), kSource);
    EXPECT_EQ(std::filesystem::exists(path), c.records >= 0);
    if (c.records >= 0)
    {
      EXPECT_GE(ReadVec(path).list.size(), std::size_t(c.records));
    }
  }
}

TEST(OutlineEntryTest, RedrawFromFilePaintsTheFileOrFailsWithStateBack)
{
  Entry source(kSource);
  const std::string path = source.bench.Folder() + "/whole.vec";
  source.colours = {128, 0, 0, 0};
  source.engine.m_marks.SetRect(0, 0, 4, 4);
  ASSERT_EQ(TraceToVectorFile(source.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, OUTLINE_OUTSIDE_CODE,
                              OUTLINE_OUTSIDE_CODE, 0, 0, 4, 4, OUTLINE_NO_FREE_INDEX),
            0);

  Entry e({"9999", "9999", "9999", "9999"});
  EXPECT_EQ(OutlineRedrawFromFile(e.engine, nullptr, 0, 0, 4, 0, 0, 4, nullptr), -1);
  e.ExpectStateBack();
  EXPECT_EQ(e.invalidated, 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(OutlineRedrawFromFile(e.engine, f, 0, 0, 4, 0, 0, 4, nullptr), 0);
  std::fclose(f);
  e.ExpectStateBack();
  EXPECT_EQ(LayerRows(*e.layer), kSource);
  EXPECT_EQ(e.invalidated, 1);
}

TEST(OutlineEntryTest, TraceToFileKeepsTheSelectionsLastColumn)
{
  // The selection reaches the layer's right and bottom edges.
  Entry e({"0000", "0011", "0011", "0011"});
  e.colours = {128, 0, 0, 0};
  auto mask = MakeMask({"###", "###", "###"});
  e.bench.Host().SetSelection(std::move(mask), RECT{1, 1, 4, 4});
  const std::string path = e.bench.Folder() + "/selection.vec";
  ASSERT_EQ(OutlineTraceToFile(e.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, 0, 0, 4, 4), 0);
  EXPECT_EQ(AppState().m_bRegionValid, TRUE);
  const VECFILEDATA f = ReadVec(path);
  ASSERT_GE(f.bytes.size(), 24u);
  int bounds[4];
  std::memcpy(bounds, f.bytes.data() + 8, sizeof bounds);
  EXPECT_EQ((std::vector<int>(bounds, bounds + 4)), (std::vector<int>{1, 1, 4, 4}));
  EXPECT_EQ(LayerRows(*e.layer), (Rows{"0000", "0011", "0011", "0011"}));
}

TEST(OutlineEntryTest, SmoothInPolygonModeGivesTheLayerBack)
{
  const Rows rows = {"001122", "011122", "331120", "333200"};
  struct CASE
  {
    bool path;
    int result;
  } cases[] = {{true, 0}, {false, -1}};
  for (const CASE& c : cases)
  {
    Entry e(rows);
    e.colours = {0, 0, 0, 0};
    const std::string path = e.bench.Folder() + "/smooth.vec";
    EXPECT_EQ(OutlineProcessRegion(e.engine, c.path ? path.c_str() : nullptr, 0, 3, 100, 0, 45, 1.5, 0, 0, 6, 4,
                                   nullptr),
              c.result);
    EXPECT_EQ(LayerRows(*e.layer), rows);
    EXPECT_EQ(AppState().m_bRegionValid, TRUE);
    EXPECT_EQ(e.colours, (std::vector<int>{0, 0, 0, 0}));
  }
}

TEST(OutlineEntryTest, ProcessSelectionLeavesNoMarkedPixel)
{
  struct CASE
  {
    int x, y, result;
  } cases[] = {{1, 1, 0}, {3, 3, 0}, {0, 0, 0}, {-1, 2, -1}, {2, 4, -1}};
  for (const CASE& c : cases)
  {
    Entry e(kSource);
    const std::string path = e.bench.Folder() + "/selection.vec";
    EXPECT_EQ(OutlineProcessSelection(e.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, c.x, c.y, nullptr), c.result)
      << c.x << ", " << c.y;
    e.ExpectStateBack();
    EXPECT_EQ(LayerRows(*e.layer), kSource);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(OutlineEntryTest, UndoAfterEachProcessingEntryPointGivesTheLayerBackByteForByte)
{
  std::mt19937 rng(62);
  const Rows rows = RandomRows(rng, 40, 32);
  using Run = std::function<int(Entry&, const char* path, FILE* undo)>;
  const Run smoothAll = [](Entry& e, const char* path, FILE* undo) {
    return OutlineProcessRegion(e.engine, path, 1.5, 3, 100, 1, 45, 1.5, 0, 0, 40, 32, undo);
  };
  struct CASE
  {
    const char* name;
    std::vector<int> colours;
    bool select;
    Run run;
  } cases[] = {
    {"Smooth of the layer", {0, 0}, false, smoothAll},
    {"Smooth of a rectangle, three colours listed", {3, 2, 3, 5}, false,
     [](Entry& e, const char* path, FILE* undo) {
       return OutlineProcessRegion(e.engine, path, 1.5, 3, 100, 1, 45, 1.5, 5, 4, 33, 27, undo);
     }},
    {"Smooth of a selection", {0, 0}, true, smoothAll},
    {"Smooth of a clicked region", {0, 0}, false,
     [&rows](Entry& e, const char* path, FILE* undo) {
       // The seed lies in the largest region, so that its border moves.
       int best = 0, seed = 0;
       for (int i = 0; i < 40 * 32; ++i)
       {
         const int n = static_cast<int>(std::count(rows[std::size_t(i / 40)].begin(), rows[std::size_t(i / 40)].end(),
                                                   rows[std::size_t(i / 40)][std::size_t(i % 40)]));
         if (n > best)
           best = n, seed = i;
       }
       return OutlineProcessSelection(e.engine, path, 1.5, 3, 100, 1, 45, 1.5, seed % 40, seed / 40, undo);
     }},
    {"Redraw turned and enlarged", {0, 0}, false,
     [](Entry& e, const char* path, FILE* undo) {
       if (OutlineTraceToFile(e.engine, path, 0, 3, 100, 0, 45, 1.5, 0, 0, 40, 32) != 0)
         return -2;
       FILE* f = std::fopen(path, "rb");
       const int result = OutlineRedrawFromFile(e.engine, f, 30, 2, 30, 40, -10, 2, undo);
       std::fclose(f);
       return result;
     }},
  };
  for (const CASE& c : cases)
  {
    Entry e(rows);
    e.colours = c.colours;
    e.engine.m_pColors = e.colours.data();
    if (c.select)
    {
      Rows mask(20, std::string(30, '#'));
      for (int y = 0; y < 20; ++y)
        mask[std::size_t(y)].replace(std::size_t(y), 6, "......");
      e.bench.Host().SetSelection(MakeMask(mask), RECT{6, 8, 36, 28});
    }
    const std::string path = e.bench.Folder() + "/undo.vec";
    const std::vector<BYTE> before = ImageBytes(*e.layer);
    // The engine only asks whether an undo step is wanted.
    FILE* undo = std::fopen((e.bench.Folder() + "/undo.udo").c_str(), "w+b");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(c.run(e, path.c_str(), undo), 0) << c.name;
    std::fclose(undo);
    EXPECT_NE(ImageBytes(*e.layer), before) << c.name << ": the fixture should change the layer";
    EXPECT_EQ(e.bench.App().m_undo.Undo(), 0) << c.name;
    EXPECT_EQ(ImageBytes(*e.layer), before) << c.name;
  }
}

} // namespace
