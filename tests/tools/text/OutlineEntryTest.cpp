// The seed and file entry points: what each gives back on success and on
// every failure, and what the layer looks like afterwards.
#include "tools/text/OutlineEntry.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineTrace.h"
#include "tests/support/TempDir.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/text/VecRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using Rows = std::vector<std::string>;
// Each digit is a palette index: three joined pixels of colour 1 with (1, 1) among them, a single
// pixel of colour 2 in the corner (3, 3), and colour 0 everywhere else.
const Rows kSource = {"0000", "0110", "0100", "0002"};

// One layer wired to a bench and an engine, with the state the entry points must hand back. The
// engine points into this object: at the layer, at the buffer of colours and, through the
// callback, at the counter. The Entry therefore has to stay in place while the engine is used.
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
    // This is a pointer into the vector's buffer. If a later assignment makes colours reallocate,
    // m_pColors has to be set again before the engine runs.
    engine.m_pColors = colours.data();
    engine.m_invalidateView = [this] { ++invalidated; };
    // Starts as TRUE so that an entry point which clears the flag and does not restore it is
    // noticed.
    AppState().m_bRegionValid = TRUE;
  }
  // The selection flag and the colour list came back.
  void ExpectStateBack()
  {
    EXPECT_EQ(AppState().m_bRegionValid, TRUE);
    // Compares with the list the constructor starts with. Tests that put in other colours compare
    // the list themselves.
    EXPECT_EQ(colours, (std::vector<int>{2, 5, 7, 0}));
  }
};

TEST(OutlineEntryTest, TraceRegionRecordsTheSeedsRegionAndLeavesItsColour)
{
  // Seeds inside the 4 x 4 layer succeed. The failures are a null path and seeds one step outside:
  // x = -1, x = 4 and y = 4, since width and height are exclusive.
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
    // With any old file gone, the existence check below speaks only of this call, and a refused
    // call must not leave a file.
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

// The whole of the entry's layer traced into a new file: its path, or
// empty when the trace failed.
std::string TraceWhole(Entry& source)
{
  const std::string path = source.bench.Folder() + "/whole.vec";
  source.colours = {128, 0, 0, 0};
  // TraceToVectorFile is called directly, not through an entry point, so the mark rectangle is set
  // here to cover the whole 4 x 4 layer.
  source.engine.m_marks.SetRect(0, 0, 4, 4);
  const int traced = TraceToVectorFile(source.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, OUTLINE_OUTSIDE_CODE,
                                       OUTLINE_OUTSIDE_CODE, 0, 0, 4, 4, OUTLINE_NO_FREE_INDEX);
  return traced == 0 ? path : std::string();
}

TEST(OutlineEntryTest, RedrawFromFilePaintsTheFileOrFailsWithStateBack)
{
  Entry source(kSource);
  const std::string path = TraceWhole(source);
  ASSERT_FALSE(path.empty());

  // No pixel of the source has colour 9, so a pixel the redraw fails to paint shows up in the
  // comparison with kSource.
  Entry e({"9999", "9999", "9999", "9999"});
  EXPECT_EQ(OutlineRedrawFromFile(e.engine, nullptr, 0, 0, 4, 0, 0, 4, nullptr), -1);
  e.ExpectStateBack();
  EXPECT_EQ(e.invalidated, 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The three points are where the source's top left, top right and bottom left corners go: (0,
  // 0), (4, 0) and (0, 4) give the same size and place, so the result must equal the source
  // exactly.
  EXPECT_EQ(OutlineRedrawFromFile(e.engine, f, 0, 0, 4, 0, 0, 4, nullptr), 0);
  std::fclose(f);
  e.ExpectStateBack();
  EXPECT_EQ(LayerRows(*e.layer), kSource);
  EXPECT_EQ(e.invalidated, 1);
}

TEST(OutlineEntryTest, RedrawReachesTheLastRowsOfALayerOverTwoGigapixels)
{
  // 50000 x 43000 pixels: an address of the last rows does not fit 32 bits.
  Entry source(kSource);
  const std::string path = TraceWhole(source);
  ASSERT_FALSE(path.empty());
  // 50000 x 43000 is 2,150,000,000 pixels, above the signed 32-bit limit of 2,147,483,647. The
  // limit falls inside row 42949, so the last 40 rows, from 42960 on, lie wholly beyond it.
  constexpr int kW = 50000, kH = 43000;
  auto big = std::make_unique<CTiledImage>();
  big->Create(kW, kH, 8, 0xFF); // blank: no tile holds memory yet
  for (bool masked : {false, true})
  {
    SCOPED_TRACE(masked ? "protected colour" : "no colour mask");
    // With a protected colour the spans are read, marks included, before
    // they are written.
    big->m_nColorMaskMode = masked ? 2 : 0;
    // Colour 7 occurs neither in the source nor in the blank layer. The mask thus sends the redraw
    // through the reading path without holding back a pixel, and both passes expect full painting.
    big->m_nProtectCount = 1;
    big->m_aProtectColors[0] = 7;
    COutlineEngine engine;
    engine.m_pImage = big.get();
    std::vector<int> colours = {2, 5, 7, 0};
    engine.m_pColors = colours.data();
    if (masked)
    {
      // Only the masked pass needs marks, and only for the 40 x 40 corner that is painted; a
      // raster for the whole layer would be huge.
      ASSERT_TRUE(engine.m_marks.SetRect(kW - 40, kH - 40, kW, kH));
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Ten times larger, into the last 40 rows.
    EXPECT_EQ(OutlineRedrawFromFile(engine, f, kW - 40 + 8 * masked, kH - 40, kW + 8 * masked, kH - 40,
                                    kW - 40 + 8 * masked, kH, nullptr),
              0);
    std::fclose(f);
    for (int y = kH - 40; y < kH; ++y)
    {
      BYTE row[40];
      big->GetRow(kW - 40, y, 40, row, 0);
      const std::string& src = kSource[std::size_t((y - (kH - 40)) / 10)];
      // Each source pixel became a 10 x 10 block. In the masked pass x = 8 belongs to source
      // column 0 and x = 39 to column (39 - 8) / 10 = 3; columns left of 8 still hold the first
      // pass and are not compared.
      for (int x = 8 * masked; x < 40; ++x)
        ASSERT_EQ(row[x], BYTE(src[std::size_t((x - 8 * masked) / 10)] - '0')) << x << ", " << y;
    }
  }
}

TEST(OutlineEntryTest, TraceToFileKeepsTheSelectionsLastColumn)
{
  // The selection reaches the layer's right and bottom edges.
  Entry e({"0000", "0011", "0011", "0011"});
  e.colours = {128, 0, 0, 0};
  auto mask = MakeMask({"###", "###", "###"});
  // The mask is 3 x 3 and its rectangle starts at (1, 1), with right and bottom 4 exclusive. It is
  // smaller than the traced rectangle 0, 0, 4, 4, so the bounds in the file show which of the two
  // was used.
  e.bench.Host().SetSelection(std::move(mask), RECT{1, 1, 4, 4});
  const std::string path = e.bench.Folder() + "/selection.vec";
  ASSERT_EQ(OutlineTraceToFile(e.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, 0, 0, 4, 4), 0);
  EXPECT_EQ(AppState().m_bRegionValid, TRUE);
  const VECFILEDATA f = ReadVec(path);
  ASSERT_GE(f.bytes.size(), 24u);
  int bounds[4];
  // The bounds are four ints from byte 8 on, which is why at least 24 bytes are required above.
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
    // ExpectStateBack would compare with the fixture's own colours, so the flag and the zeroed
    // list are checked separately here.
    EXPECT_EQ(e.colours, (std::vector<int>{0, 0, 0, 0}));
  }
}

TEST(OutlineEntryTest, ProcessSelectionLeavesNoMarkedPixel)
{
  struct CASE
  {
    // The seeds cover colour 1, the single pixel of colour 2 and the background; the last two lie
    // just outside, at x = -1 and y = 4.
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
    // The vector file is only a work file for this entry point: it must be gone after a success,
    // and a refused seed must not leave one.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(OutlineEntryTest, ProcessSelectionUnderProtectionRefillsOrGivesTheRegionBack)
{
  // The region of the seed (1, 1) has colour 1; while it is processed its
  // pixels hold the engine's marker, index 63, which no rule may judge.
  struct CASE
  {
    const char* name;
    int mode;
    std::vector<BYTE> colours;
  } cases[] = {
    {"63 protected", 2, {63}},
    {"target mode without 63", 1, {0, 1, 2}},
    {"region colour protected", 2, {1}},
    {"region colour not a target", 1, {0, 2}},
    {"unknown mode", 7, {}},
  };
  for (const CASE& c : cases)
  {
    Entry e(kSource);
    e.layer->m_nColorMaskMode = c.mode;
    // Mode 1 takes its colours from the target list. Mode 2 uses the protect list, and the unknown
    // mode 7 merely gets a protect count of 0.
    BYTE* list = c.mode == 1 ? e.layer->m_aTargetColors : e.layer->m_aProtectColors;
    std::copy(c.colours.begin(), c.colours.end(), list);
    (c.mode == 1 ? e.layer->m_nTargetCount : e.layer->m_nProtectCount) = int(c.colours.size());
    const std::string path = e.bench.Folder() + "/selection.vec";
    EXPECT_EQ(OutlineProcessSelection(e.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, 1, 1, nullptr), 0) << c.name;
    EXPECT_EQ(LayerRows(*e.layer), kSource) << c.name;
    e.ExpectStateBack();
  }
}

TEST(OutlineEntryTest, ProcessSelectionWhoseRefillFailsGivesTheRegionBack)
{
  // The trace writes into the null device, so the refill after it finds an
  // empty file.
  Entry e(kSource);
  const std::string path = e.bench.Folder() + "/null.vec";
  // Opening the path follows the link, so writes succeed and vanish, and reading meets the end of
  // file at once. This makes the trace pass and the refill fail.
  std::filesystem::create_symlink("/dev/null", path);
  EXPECT_EQ(OutlineProcessSelection(e.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, 1, 1, nullptr), -1);
  EXPECT_EQ(LayerRows(*e.layer), kSource);
  e.ExpectStateBack();
  // The call deletes its work file even after a failure. is_symlink looks at the link itself,
  // where exists would follow it to the device.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
}

TEST(OutlineEntryTest, UndoAfterEachProcessingEntryPointGivesTheLayerBackByteForByte)
{
  std::mt19937 rng(62);
  const Rows rows = RandomRows(rng, 40, 32);
  using Run = std::function<int(Entry&, const char* path, FILE* undo)>;
  // Shared by two cases: whether it works on the whole layer or on a selection depends on what the
  // test sets on the host beforehand.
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
       // Walks the pixels row by row and counts, for each, the pixels of its own colour in its own
       // row. The first pixel with the highest count wins, as only a greater count replaces it.
       // The index splits into column and row: 85 would give x = 85 % 40 = 5 and y = 85 / 40 = 2.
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
       // A failed preparation answers -2, which sets it apart from the -1 of a refused redraw.
       if (OutlineTraceToFile(e.engine, path, 0, 3, 100, 0, 45, 1.5, 0, 0, 40, 32) != 0)
         return -2;
       FILE* f = std::fopen(path, "rb");
       // The top edge runs down from (30, 2) to (30, 40) and the left edge runs left to (-10, 2),
       // a quarter turn. The target reaches past the left and bottom edges of the 40 x 32 layer,
       // so clipped painting has to be undone too.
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
      // The 30 x 20 mask matches the rectangle 6, 8, 36, 28. Row y has a gap of six columns from
      // column y on, from 0..5 in the first row to 19..24 in the last, so the selection is not a
      // plain rectangle.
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
    // The step to undo is held by the app's m_undo, not by this stream, so closing it before Undo
    // loses nothing.
    std::fclose(undo);
    // Without a change, the comparison after Undo would pass without proving anything.
    EXPECT_NE(ImageBytes(*e.layer), before) << c.name << ": the fixture should change the layer";
    EXPECT_EQ(e.bench.App().m_undo.Undo(), 0) << c.name;
    EXPECT_EQ(ImageBytes(*e.layer), before) << c.name;
  }
}

TEST(OutlineEntryTest, FailuresAnswerWithTheirMessageAndGiveTheStateBack)
{
  enum PATH
  {
    NONE,
    GOOD,
    NO_FOLDER,
    DISK_FULL // every write fails once it reaches the device; never given to a call that deletes its file
  };
  using Run = std::function<int(Entry&, const char* path)>;
  // The rectangle starts at column 1, so right = 4 covers columns 1 to 3 and right = 1 makes it
  // empty. The helpers below vary one argument in the same way: the right edge, or the column of
  // the seed in row 1.
  auto traceToFile = [](int right) {
    return Run([right](Entry& e, const char* p) {
      return OutlineTraceToFile(e.engine, p, 0, 3, 100, 0, 45, 1.5, 1, 0, right, 4);
    });
  };
  auto traceRegion = [](int x) {
    return Run([x](Entry& e, const char* p) { return OutlineTraceRegion(e.engine, p, 0, 3, 100, 0, 45, 1.5, x, 1); });
  };
  auto smooth = [](int right) {
    return Run([right](Entry& e, const char* p) {
      return OutlineProcessRegion(e.engine, p, 0, 3, 100, 0, 45, 1.5, 1, 0, right, 4, nullptr);
    });
  };
  auto smoothRegion = [](int x) {
    return Run([x](Entry& e, const char* p) {
      return OutlineProcessSelection(e.engine, p, 0, 3, 100, 0, 45, 1.5, x, 1, nullptr);
    });
  };
  // The first entry is the number of colours listed: only9 lists just colour 9, which kSource
  // lacks, so nothing can be traced. The zeroed list names no colour and leaves none out.
  const std::vector<int> all = {0, 0, 0, 0}, only9 = {1, 9, 0, 0};
  struct CASE
  {
    const char* name;
    Run run;
    PATH path;
    std::vector<int> colours;
    int result;
    std::vector<int> messages;
  } cases[] = {
    {"trace to file without a path", traceToFile(4), NONE, all, -1, {}},
    {"trace to file into no folder", traceToFile(4), NO_FOLDER, all, -1, {OUTLINE_MSG_CANNOT_OPEN}},
    {"trace to file, disk full", traceToFile(4), DISK_FULL, all, -1, {OUTLINE_MSG_DISK_OVERFLOW}},
    {"trace to file, empty rectangle", traceToFile(1), GOOD, all, -1, {}},
    {"trace to file, nothing traced", traceToFile(4), GOOD, only9, 0, {}},
    {"trace region without a path", traceRegion(1), NONE, all, -1, {}},
    {"trace region, seed outside", traceRegion(4), GOOD, all, -1, {}},
    {"trace region into no folder", traceRegion(1), NO_FOLDER, all, -1, {OUTLINE_MSG_CANNOT_OPEN}},
    {"trace region, disk full", traceRegion(1), DISK_FULL, all, -1, {OUTLINE_MSG_DISK_OVERFLOW}},
    {"Smooth without a path", smooth(4), NONE, all, -1, {}},
    {"Smooth into no folder", smooth(4), NO_FOLDER, all, -1, {OUTLINE_MSG_CANNOT_OPEN}},
    {"Smooth, disk full", smooth(4), DISK_FULL, all, -1, {OUTLINE_MSG_DISK_OVERFLOW}},
    {"Smooth, empty rectangle", smooth(1), GOOD, all, -1, {}},
    // The trace leaves the file unfinished, which the refill refuses.
    {"Smooth, nothing traced", smooth(4), GOOD, only9, -1, {}},
    {"Smooth of a region without a path", smoothRegion(1), NONE, all, -1, {}},
    {"Smooth of a region, seed outside", smoothRegion(-1), GOOD, all, -1, {}},
    {"Smooth of a region into no folder", smoothRegion(1), NO_FOLDER, all, -1, {OUTLINE_MSG_CANNOT_OPEN}},
  };
  for (const CASE& c : cases)
  {
    Entry e(kSource);
    TempDir temp;
    // Points the temporary folder at a fresh, empty one apart from the bench's folder, so that at
    // the end anything in it is a work file the call left behind.
    const TempFolderOverride tempFolder(temp.Path());
    e.colours = c.colours;
    e.engine.m_pColors = e.colours.data();
    std::vector<int> messages;
    // The ids are collected in order and compared as a whole, so a repeated or additional message
    // fails the case as much as a missing one.
    e.engine.m_messageSink = [&messages](int id) { messages.push_back(id); };
    const std::string path = c.path == NO_FOLDER   ? e.bench.Folder() + "/no/such/folder/x.vec"
                             : c.path == DISK_FULL ? std::string("/dev/full")
                                                   : e.bench.Folder() + "/x.vec";
    EXPECT_EQ(c.run(e, c.path == NONE ? nullptr : path.c_str()), c.result) << c.name;
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(AppState().m_bRegionValid, TRUE) << c.name;
    EXPECT_EQ(e.colours, c.colours) << c.name;
    EXPECT_EQ(LayerRows(*e.layer), kSource) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << c.name << ": a work file was left";
  }
}

TEST(OutlineEntryTest, EmptyTraceLeavesAnUnfinishedFileThatTheRedrawRefuses)
{
  Entry e(kSource);
  e.colours = {1, 9, 0, 0};
  e.engine.m_pColors = e.colours.data();
  const std::string path = e.bench.Folder() + "/empty.vec";
  ASSERT_EQ(OutlineTraceToFile(e.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, 0, 0, 4, 4), 0);
  const VECFILEDATA f = ReadVec(path);
  ASSERT_GE(f.bytes.size(), 4u);
  // The trace answers 0 although it recorded nothing, so its result alone does not say that the
  // file can be painted. The header stays in its unfinished form, and the redraw must refuse it
  // before touching the layer or the view.
  EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.begin() + 3), "GGS");
  EXPECT_EQ(f.bytes[3], 0xAA);
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(OutlineRedrawFromFile(e.engine, file, 0, 0, 4, 0, 0, 4, nullptr), -1);
  std::fclose(file);
  EXPECT_EQ(e.invalidated, 0);
  EXPECT_EQ(LayerRows(*e.layer), kSource);
}

TEST(OutlineEntryTest, RedrawOfAFileWithAnUnpartneredCodeSaysDataErrorOnce)
{
  Entry e(kSource);
  e.colours = {0, 0, 0, 0};
  e.engine.m_pColors = e.colours.data();
  std::vector<int> messages;
  e.engine.m_messageSink = [&messages](int id) { messages.push_back(id); };
  const std::string path = e.bench.Folder() + "/damaged.vec";
  ASSERT_EQ(OutlineTraceToFile(e.engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, 0, 0, 4, 4), 0);
  // The codes of the first record between two traced colours name colours
  // no other edge has.
  const VECFILEDATA traced = ReadVec(path);
  // Records on the outer border have the outside code on one side, so the search takes the first
  // one with a traced colour on both sides.
  const auto inner = std::find_if(traced.list.begin(), traced.list.end(), [](const VECRECORD& r) {
    return r.leftCode != OUTLINE_OUTSIDE_CODE && r.rightCode != OUTLINE_OUTSIDE_CODE;
  });
  ASSERT_NE(inner, traced.list.end());
  std::vector<BYTE> bytes = traced.bytes;
  const int bogus[2] = {0x77, 0x78};
  // The two codes lie side by side 12 bytes into the record; the rest of the record and the file
  // stays as traced.
  std::memcpy(bytes.data() + inner->offset + 12, bogus, sizeof bogus);
  // The mode empties the file and allows both writing and reading. After the write the stream
  // stands at its end, so the redraw has to seek to the start by itself.
  FILE* file = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Damage of this kind is reported through the message, not the result: the call still answers 0,
  // and the two bad codes give a single message. What the layer then shows is left open here.
  EXPECT_EQ(OutlineRedrawFromFile(e.engine, file, 0, 0, 4, 0, 0, 4, nullptr), 0);
  std::fclose(file);
  EXPECT_EQ(messages, std::vector<int>{OUTLINE_MSG_DATA_ERROR});
  EXPECT_EQ(AppState().m_bRegionValid, TRUE);
}

} // namespace
