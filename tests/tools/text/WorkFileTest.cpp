// The outline engine's work file: the stand-in colour of the unselected
// part, the saved rows and their restore, the file's own safety, and the
// refill's undo step.
#include "tools/text/WorkFile.h"

#include "imaging/TiledImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/text/OutlineEngine.h"
#include "tests/tools/text/VecRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes an 8-bit layer whose pixel at (x, y) holds the index the function returns for it. Call it
// only after the bench has been made, because the bench starts a fresh tile memory.
std::unique_ptr<CTiledImage> IndexLayer(int w, int h, const std::function<int(int, int)>& index)
{
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(w, h, 8, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      layer->SetPixelRaw(static_cast<DWORD>(index(x, y)), x, y);
  return layer;
}

// A bench with the engine on a layer and a selection of mask rows at (x, y).
struct WorkBench
{
  // The bench comes first so that it is made before the engine and destroyed after it.
  CToolBench bench;
  COutlineEngine engine;
  std::vector<int> messages;
  // Layers are made after the bench, which starts a fresh tile memory.
  void Use(CTiledImage* layer)
  {
    // Bench and engine both keep a plain pointer, so the test owns the layer. The message sink
    // captures this, which means a WorkBench must not be copied or moved after Use.
    bench.SetLayers({layer});
    engine.m_pImage = layer;
    engine.m_messageSink = [this](int id) { messages.push_back(id); };
    engine.m_marks.SetRect(0, 0, layer->m_nWidth, layer->m_nHeight);
  }
  void Select(const std::vector<std::string>& rows, int x, int y)
  {
    auto mask = MakeMask(rows);
    // Worked out before the mask is moved away in the next statement, and always of the mask's own
    // size.
    const RECT rect{x, y, x + mask->m_nWidth, y + mask->m_nHeight};
    bench.Host().SetSelection(std::move(mask), rect);
    bench.App().m_bRegionValid = TRUE;
  }
};

TEST(WorkFileTest, FreeIndexPaintsTheUnselectedPart)
{
  // The selection covers the layer but for (6, 7) and (7, 7).
  std::vector<std::string> mask(16, std::string(16, '#'));
  mask[7][6] = mask[7][7] = '.';
  // The 256 pixels of a 16 x 16 layer can hold every index once, which leaves none free. With 0 to
  // 200 in use the answer is 255 and not 201; with only 17 missing it is 17. An empty rectangle
  // still returns an index but paints nothing. Without a selection there is no unselected part to
  // paint, so the answer is "no free index" although 240 are unused.
  struct CASE
  {
    const char* name;
    std::function<int(int, int)> index;
    RECT rect;
    bool select;
    int expected;
  } cases[] = {
    {"all 256 used", [](int x, int y) { return (y * 16 + x) & 255; }, {0, 0, 16, 16}, true, OUTLINE_NO_FREE_INDEX},
    {"colours 0-200", [](int x, int y) { return (y * 16 + x) % 201; }, {0, 0, 16, 16}, true, 255},
    {"all but 17", [](int x, int y) { const int i = (y * 16 + x) & 255; return i == 17 ? 16 : i; }, {0, 0, 16, 16}, true, 17},
    {"empty rectangle", [](int, int) { return 3; }, {4, 4, 4, 8}, true, 255},
    {"no selection", [](int x, int) { return x; }, {0, 0, 16, 16}, false, OUTLINE_NO_FREE_INDEX},
  };
  for (const CASE& c : cases)
  {
    WorkBench wb;
    auto layer = IndexLayer(16, 16, c.index);
    wb.Use(layer.get());
    // Marks everywhere beforehand, so that a mark cleared in the wrong place shows up as well as
    // one left standing.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        wb.engine.m_marks.SetAt(x, y, 0xC1);
    if (c.select)
      wb.Select(mask, 0, 0);
    const std::vector<BYTE> before = ImageBytes(*layer);
    COutlineWorkFile file;
    ASSERT_TRUE(file.Create());
    EXPECT_EQ(SaveRectToUndoFile(wb.engine, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, 5, file), c.expected)
      << c.name;
    const std::vector<BYTE> after = ImageBytes(*layer);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
      {
        // Only the two unselected pixels in row 7 may change: they take the free index and lose
        // their mark.
        const bool painted = c.expected != OUTLINE_NO_FREE_INDEX && c.rect.right > c.rect.left && y == 7 &&
                             (x == 6 || x == 7);
        const std::size_t at = static_cast<std::size_t>(y * 16 + x);
        EXPECT_EQ(after[at], painted ? BYTE(c.expected) : before[at]) << c.name << " " << x << "," << y;
        BYTE mark = 0;
        wb.engine.m_marks.GetAt(x, y, &mark);
        EXPECT_EQ(mark, painted ? 0 : 0xC1);
      }
    if (!c.select)
    {
      EXPECT_EQ(std::filesystem::file_size(file.Path()), 0u) << "the file is not touched";
    }
  }
}

TEST(WorkFileTest, SelectionAtTheTopLeftSavesItsMarginAs255)
{
  WorkBench wb;
  auto layer = MakeTextLayer(8, {"012345", "123450", "234501", "345012"});
  wb.Use(layer.get());
  wb.Select({"##.", "###"}, 0, 0);
  const std::vector<BYTE> before = ImageBytes(*layer);
  COutlineWorkFile file;
  ASSERT_TRUE(file.Create());
  // Copied now, since the restore closes the file and the check for its removal still needs the
  // name.
  const std::string path = file.Path();
  ASSERT_EQ(SaveRectToUndoFile(wb.engine, 0, 0, 3, 2, 5, file), 255);
  // Pixel (2, 0) is the one the mask leaves out; index 255 shows as a dot.
  EXPECT_EQ(LayerRows(*layer)[0], "01.345");
  // The file is read back through a second handle, which sees only what has left the stdio buffer.
  std::fflush(file.Get());
  // 13 x 12 bytes: the rows and columns above and left of the layer are 255.
  const std::vector<BYTE> saved = ReadWholeFile(path);
  ASSERT_EQ(saved.size(), 13u * 12u);
  for (int r = 0; r < 12; ++r)
    for (int k = 0; k < 13; ++k)
    {
      // The margin of 5 turns the 3 x 2 rectangle into 13 x 12, so byte 0 stands for (-5, -5).
      // Columns 6 and 7 and rows 4 to 6 lie beyond the layer and are 255 too. Inside it the bytes
      // are the original ones, which shows that saving comes before painting.
      const int x = k - 5, y = r - 5;
      const BYTE expected = x >= 0 && y >= 0 && x < 6 && y < 4 ? before[static_cast<std::size_t>(y * 6 + x)] : 255;
      EXPECT_EQ(saved[static_cast<std::size_t>(r * 13 + k)], expected) << k << "," << r;
    }
  // A restore uses up the file: it closes the handle and deletes the file from disk.
  EXPECT_EQ(RestoreRectFromUndoFile(wb.engine, 0, 0, 3, 2, 5, file), 0);
  EXPECT_EQ(ImageBytes(*layer), before);
  EXPECT_EQ(file.Get(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WorkFileTest, FailedSaveStopsBeforeAnyPixelIsPainted)
{
  WorkBench wb;
  auto layer = MakeTextLayer(8, {"0123", "0123"});
  wb.Use(layer.get());
  wb.Select({"#.", "##"}, 1, 0);
  const std::vector<BYTE> before = ImageBytes(*layer);
  // Every write to /dev/full fails once it reaches the device.
  COutlineWorkFile file(std::fopen("/dev/full", "w+b"), "");
  ASSERT_NE(file.Get(), nullptr);
  // The rows, 14 x 12 = 168 bytes with the margin, can sit in the stdio buffer without an error.
  // The save must therefore push them out and check the result before it paints, or the original
  // pixels would be lost.
  EXPECT_EQ(SaveRectToUndoFile(wb.engine, 0, 0, 4, 2, 5, file), -1);
  EXPECT_EQ(wb.messages, std::vector<int>{OUTLINE_MSG_DISK_OVERFLOW});
  EXPECT_EQ(ImageBytes(*layer), before);
}

TEST(WorkFileTest, RestoreWritesOnlyRowsItReadWhole)
{
  WorkBench wb;
  auto layer = MakeTextLayer(8, {"0123", "1230", "2301"});
  wb.Use(layer.get());
  wb.Select({"#..#", "#..#", "#..#"}, 0, 0);
  COutlineWorkFile file;
  ASSERT_TRUE(file.Create());
  const std::string path = file.Path();
  // Without a margin the file holds just the rectangle: three rows of four bytes.
  ASSERT_EQ(SaveRectToUndoFile(wb.engine, 0, 0, 4, 3, 0, file), 255);
  ASSERT_EQ(LayerRows(*layer), (std::vector<std::string>{"0..3", "1..0", "2..1"}));
  // The file ends half-way through the second row.
  std::fflush(file.Get());
  // Flushed first, as buffered bytes written later would make the file longer again. Six bytes are
  // the first row and half of the second.
  ASSERT_EQ(::ftruncate(::fileno(file.Get()), 6), 0);
  EXPECT_EQ(RestoreRectFromUndoFile(wb.engine, 0, 0, 4, 3, 0, file), -1);
  // The first row is back, while the second keeps its painted pixels instead of getting two
  // restored ones and two stale ones.
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"0123", "1..0", "2..1"}));
  EXPECT_EQ(wb.messages, std::vector<int>{OUTLINE_MSG_DATA_ERROR});
  // The work file is removed after a failed restore as well.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WorkFileTest, WorkFileIsNewPrivateAndRemoved)
{
  TempDir tmp;
  TempFolderOverride over(tmp.Path());
  TempDir cwd;
  // A planted link where the fixed name used to be is never followed.
  const std::string victim = cwd.File("victim");
  { std::FILE* v = std::fopen(victim.c_str(), "wb"); std::fputs("keep", v); std::fclose(v); }
  std::filesystem::create_symlink(victim, cwd.File("out_temp.udo"));
  // Kept so that the test can leave the folder before cwd deletes it.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(cwd.Path());
  // Declared outside the block because the names are needed after both objects are gone.
  std::string first, second;
  {
    COutlineWorkFile a, b;
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    first = a.Path(), second = b.Path();
    EXPECT_NE(first, second) << "two engines never share a work file";
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(tmp.Path()));
    struct stat st = {};
    // lstat does not follow links, so a link in place of the file would fail the next check.
    ASSERT_EQ(::lstat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::fputs("rows", a.Get());
    // One file is removed by Close, the other by its destructor at the end of the block.
    a.Close();
    EXPECT_FALSE(std::filesystem::exists(first));
  }
  EXPECT_FALSE(std::filesystem::exists(second)) << "removed when the object goes";
  std::filesystem::current_path(old);
  EXPECT_EQ(ReadWholeFile(victim), (std::vector<BYTE>{'k', 'e', 'e', 'p'}));
}

TEST(WorkFileTest, RefillUndoHoldsTheMarkedPixelsInTheColour)
{
  // 'o' stands for index 63.
  WorkBench wb;
  auto layer = MakeTextLayer(8, {"01234", "1o2o3", "2oo45", "34o01"});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
    {
      DWORD v = 0;
      layer->GetPixelRaw(&v, x, y);
      if (v == 'o' - '0')
        layer->SetPixelRaw(63, x, y);
    }
  wb.Use(layer.get());
  // All 63 pixels marked but (1, 1): that one keeps its index in the undo.
  for (auto [x, y] : {std::pair{3, 1}, {1, 2}, {2, 2}, {2, 3}})
    wb.engine.m_marks.SetAt(x, y, OUTLINE_MARK_BIT);
  wb.engine.m_marks.SetAt(0, 0, OUTLINE_MARK_BIT); // marked but not 63: unchanged
  const std::vector<BYTE> before = ImageBytes(*layer);
  SaveRefillUndo(wb.engine, 0, 9, 0, 0, 5, 4);
  EXPECT_EQ(ImageBytes(*layer), before) << "the layer is the same afterwards";
  // One record over the whole layer, nothing beyond it.
  const CUndoRecord* record = wb.bench.App().m_undo.GetNewestRecord();
  ASSERT_NE(record, nullptr);
  // The record spans all 5 x 4 pixels although only four differ from the layer.
  EXPECT_EQ((std::vector<int>{record->x, record->y, record->cx, record->cy}), (std::vector<int>{0, 0, 5, 4}));
  // The refill paints; Undo brings the rows back as the undo step holds them.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      layer->SetPixelRaw(7, x, y);
  ASSERT_EQ(wb.bench.App().m_undo.Undo(), 0);
  // Marked pixels of index 63 hold 9 at positions 8, 11, 12 and 17. The marked pixel (0, 0) and
  // the unmarked (1, 1) keep their old values, so both conditions are needed for the change.
  std::vector<BYTE> expected = before;
  for (auto [x, y] : {std::pair{3, 1}, {1, 2}, {2, 2}, {2, 3}})
    expected[static_cast<std::size_t>(y * 5 + x)] = 9;
  EXPECT_EQ(ImageBytes(*layer), expected);
}

} // namespace
