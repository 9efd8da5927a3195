#include "imaging/UndoManager.h"

#include "imaging/PaintContext.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "tests/imaging/FakePaintHost.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A manager whose pool allocations above a limit fail, as when memory runs
// out.
class CLimitedUndoManager : public CUndoManager
{
public:
  std::size_t m_nLimit = std::numeric_limits<std::size_t>::max();

protected:
  BYTE* AllocatePool(std::size_t bytes) override { return bytes > m_nLimit ? nullptr : CUndoManager::AllocatePool(bytes); }
};

// The painting primitives paint only while a design document is active.
class CNoSelection : public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }
  SELECTIONSTATE m_state;
};

// Every pixel and the palette of a layer.
struct Snapshot
{
  std::vector<BYTE> pixels;
  std::vector<BYTE> palette;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(CTiledImage& img)
{
  Snapshot s;
  const std::size_t row = static_cast<std::size_t>(img.m_nWidth) * img.GetBytesPerPixel();
  s.pixels.resize(row * img.m_nHeight);
  for (int y = 0; y < img.m_nHeight; ++y)
    img.ReadRow(s.pixels.data() + y * row, y);
  if (img.m_pPalette)
  {
    const BYTE* p = reinterpret_cast<const BYTE*>(img.m_pPalette);
    s.palette.assign(p, p + 1024);
  }
  return s;
}

std::vector<char> ReadWholeFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void WriteWholeFile(const std::string& path, const std::vector<char>& bytes)
{
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class UndoManagerTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    m_ws.m_app.m_pSelectionSource = &m_selection;
    g_paintContext.Reset();
    g_paintContext.SeedRandom(7);
    m_undo.LoadSettings();
  }
  void TearDown() override { g_paintContext.Reset(); }

  // n layers of the given size and depth with random pixels.
  void MakeLayers(int n, int width, int height, WORD bits)
  {
    m_layers.clear();
    std::vector<CTiledImage*> pointers;
    std::mt19937 rng(11);
    for (int i = 0; i < n; ++i)
    {
      auto img = std::make_unique<CTiledImage>();
      img->Create(width, height, bits, 0xFFFFFF);
      std::vector<BYTE> row(static_cast<std::size_t>(width) * img->GetBytesPerPixel());
      for (int y = 0; y < height; ++y)
      {
        for (BYTE& b : row)
          b = bits == 1 ? rng() & 1 : static_cast<BYTE>(rng());
        img->WriteRow(row.data(), y);
      }
      img->m_bModified = FALSE;
      pointers.push_back(img.get());
      m_layers.push_back(std::move(img));
    }
    m_ws.m_host.SetLayers(pointers);
  }
  CTiledImage& Layer(int i) { return *m_layers[i]; }
  void Activate(int i) { m_ws.m_host.m_nActive = i; }
  // Paints a rectangle of the active layer with colour, saving it first.
  int SaveAndFill(int l, int t, int r, int b, int colour)
  {
    const int saved = m_undo.SaveRectLTRB(l, t, r, b);
    g_paintContext.FillRect(&Layer(m_ws.m_host.m_nActive), colour, l, t, r, b);
    return saved;
  }

  CFakeWorkspace m_ws;
  CNoSelection m_selection;
  CLimitedUndoManager m_undo;
  std::vector<std::unique_ptr<CTiledImage>> m_layers;
};

// --- Records ----------------------------------------------------------------------

TEST_F(UndoManagerTest, RecordBytesByDepth)
{
  struct Case
  {
    WORD bits;
    int bytes;
  };
  // (10, 10, 20, 30): 10 x 20 pixels; 1-bit rows take whole bytes, 24-bit
  // records carry one spare byte.
  for (const Case c : {Case{8, 200}, Case{24, 601}, Case{1, 40}})
  {
    MakeLayers(1, 40, 40, c.bits);
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(m_undo.SaveRectLTRB(10, 10, 20, 30), 0) << c.bits;
    const CUndoRecord* r = m_undo.GetNewestRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nBytes, c.bytes) << c.bits;
    EXPECT_EQ(r->cx, 10);
    EXPECT_EQ(r->cy, 20);
    // Corners given the other way round save the same rectangle.
    ASSERT_EQ(m_undo.SaveRectLTRB(20, 30, 10, 10), 0);
    EXPECT_EQ(m_undo.GetNewestRecord()->nBytes, c.bytes);
    EXPECT_EQ(m_undo.GetNewestRecord()->x, 10);
    m_undo.Clear();
  }
}

TEST_F(UndoManagerTest, RectanglesThatSaveNothing)
{
  MakeLayers(1, 40, 40, 8);
  const RECT refused[] = {
      {5, 5, 5, 9},       // right is exclusive: no column
      {5, 5, 9, 5},       // no row
      {50, 50, 60, 60},   // wholly outside
      {-20, -20, -1, -1}, // wholly outside, before the origin
  };
  for (const RECT& rc : refused)
  {
    Layer(0).m_bModified = FALSE;
    EXPECT_EQ(m_undo.SaveRect(rc), -1);
    EXPECT_TRUE(m_undo.IsEmpty());
    EXPECT_TRUE(Layer(0).m_bModified) << "the layer counts as changed all the same";
  }
  Activate(-1);
  EXPECT_EQ(m_undo.SaveRectLTRB(0, 0, 10, 10), -1) << "no active layer";
  EXPECT_EQ(m_undo.SavePalette(), -1);
  EXPECT_EQ(m_undo.Undo(), -1);
  EXPECT_EQ(m_undo.Redo(), -1);
}

// The batch save makes the records SaveRect makes one by one, in a plain and
// a merging step, stops at the first rectangle not saved, and Undo gives the
// layer back byte for byte.
TEST_F(UndoManagerTest, SaveRectsAsSaveRectOneByOne)
{
  struct Saved
  {
    int x, y, cx, cy;
    std::vector<BYTE> bytes;
    bool operator==(const Saved&) const = default;
  };
  // Takes the step back record by record, newest first.
  const auto takeBack = [&] {
    std::vector<Saved> records;
    while (const CUndoRecord* r = m_undo.GetNewestRecord())
    {
      records.push_back(Saved{r->x, r->y, r->cx, r->cy, std::vector<BYTE>(r->pData, r->pData + r->nBytes)});
      EXPECT_EQ(m_undo.UndoRecord(), 0);
    }
    return records;
  };
  // Overlapping, beside one another, corners reversed, past the edges, and
  // one wholly outside (index 4).
  const RECT rects[] = {{2, 3, 20, 11}, {15, 9, 40, 17}, {40, 9, 52, 17}, {30, 40, 8, 30},
                        {70, 70, 80, 80}, {-5, 44, 12, 60}, {55, 0, 70, 6}};
  const int n = static_cast<int>(std::size(rects));
  for (const WORD bits : {WORD{1}, WORD{8}, WORD{24}})
    for (const BOOL merge : {FALSE, TRUE})
    {
      MakeLayers(1, 64, 48, bits);
      const Snapshot original = Take(Layer(0));
      const auto paint = [&] {
        for (const RECT& rc : rects)
          g_paintContext.FillRect(&Layer(0), 1, rc.left, rc.top, rc.right, rc.bottom);
      };
      m_undo.BeginStep(merge);
      for (const RECT& rc : rects)
        m_undo.SaveRect(rc);
      m_undo.EndStep();
      paint();
      const int count = m_undo.GetUndoCount();
      const std::vector<Saved> one = takeBack();
      ASSERT_EQ(Take(Layer(0)), original) << bits << merge;

      m_undo.Clear();
      Layer(0).m_bModified = FALSE;
      m_undo.BeginStep(merge);
      ASSERT_EQ(m_undo.SaveRects(rects, n), 4) << "stops at the rectangle outside";
      EXPECT_TRUE(Layer(0).m_bModified);
      ASSERT_EQ(m_undo.SaveRects(rects + 5, n - 5), n - 5);
      m_undo.EndStep();
      paint();
      EXPECT_EQ(m_undo.GetUndoCount(), count) << bits << merge;
      EXPECT_EQ(takeBack(), one) << bits << merge;
      EXPECT_EQ(Take(Layer(0)), original) << bits << merge;
      m_undo.Clear();
    }
  EXPECT_EQ(m_undo.SaveRects(rects, 0), 0);
  Activate(-1);
  EXPECT_EQ(m_undo.SaveRects(rects, n), 0) << "no active layer";
  EXPECT_TRUE(m_undo.IsEmpty());
}

TEST_F(UndoManagerTest, AreasAroundPointsAndClientRectangles)
{
  MakeLayers(1, 100, 100, 8);
  const POINT pts[] = {{20, 30}, {40, 10}, {25, 50}};
  struct Case
  {
    int (*save)(CUndoManager&, const POINT*, RECT*);
    RECT expected; // in the coordinates of the points
    RECT saved;    // image rectangle of the record
  };
  const Case cases[] = {
      {[](CUndoManager& u, const POINT* p, RECT* out) { return u.SavePolygonArea(p, 3, 2, out); },
       {18, 8, 42, 52},
       {18, 8, 42, 52}},
      // One pixel more on each side, so that the extreme points are covered.
      {[](CUndoManager& u, const POINT* p, RECT* out) { return u.SavePolygonAreaEx(p, 3, 1, 2, 3, 4, out); },
       {18, 7, 44, 55},
       {18, 7, 44, 55}},
      // Client points of a view at zoom 2.
      {[](CUndoManager& u, const POINT* p, RECT* out) { return u.SavePolygonAreaClient(p, 3, 2, out); },
       {18, 8, 42, 52},
       {9, 4, 21, 26}},
  };
  m_ws.m_host.m_nZoom = 2;
  for (const Case& c : cases)
  {
    RECT out = {};
    ASSERT_EQ(c.save(m_undo, pts, &out), 0);
    EXPECT_EQ(out.left, c.expected.left);
    EXPECT_EQ(out.top, c.expected.top);
    EXPECT_EQ(out.right, c.expected.right);
    EXPECT_EQ(out.bottom, c.expected.bottom);
    const CUndoRecord* r = m_undo.GetNewestRecord();
    EXPECT_EQ(r->x, c.saved.left);
    EXPECT_EQ(r->y, c.saved.top);
    EXPECT_EQ(r->x + r->cx, c.saved.right);
    EXPECT_EQ(r->y + r->cy, c.saved.bottom);
  }
  m_ws.m_host.m_nActive = -1;
  EXPECT_EQ(m_undo.SaveClientRect({0, 0, 10, 10}), -1);
}

// --- Steps ---------------------------------------------------------------------------

TEST_F(UndoManagerTest, UndoAndRedoSwapWholeSteps)
{
  for (WORD bits : {1, 8, 24})
  {
    MakeLayers(1, 50, 40, bits);
    const Snapshot before = Take(Layer(0));
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(3, 4, 17, 30, 0), 0);
    ASSERT_EQ(SaveAndFill(10, 1, 45, 9, 1), 0);
    m_undo.EndStep();
    const Snapshot after = Take(Layer(0));
    ASSERT_NE(before, after);

    EXPECT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), before) << bits;
    EXPECT_TRUE(m_undo.IsEmpty());
    EXPECT_EQ(m_undo.m_nRedoCount, 2);
    EXPECT_EQ(m_undo.Redo(), 0);
    EXPECT_EQ(Take(Layer(0)), after) << bits;
    EXPECT_EQ(m_undo.Redo(), -1);
    m_undo.Clear();
  }
}

// Records of several megabytes are read by several threads: every row lands
// in its place, so Undo and Redo give the layer back exactly (the pool grows
// for them from its default size).
TEST_F(UndoManagerTest, LargeRectanglesReadOnThreadsUndoAndRedoExactly)
{
  struct Case
  {
    WORD bits;
    int width, height;
  };
  for (const Case& c : {Case{8, 3100, 3000}, Case{24, 2100, 1500}})
  {
    MakeLayers(1, c.width, c.height, c.bits);
    const Snapshot before = Take(Layer(0));
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(1, 2, c.width - 3, c.height - 1, 5), 0);
    m_undo.EndStep();
    const Snapshot after = Take(Layer(0));
    ASSERT_NE(before, after);
    EXPECT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), before) << c.bits;
    EXPECT_EQ(m_undo.Redo(), 0);
    EXPECT_EQ(Take(Layer(0)), after) << c.bits;
    m_undo.Clear();
  }
}

TEST_F(UndoManagerTest, BeginStepGivesUpTheRedoSide)
{
  MakeLayers(1, 20, 20, 8);
  m_undo.BeginStep(FALSE);
  SaveAndFill(0, 0, 10, 10, 1);
  m_undo.EndStep();
  ASSERT_EQ(m_undo.Undo(), 0);
  ASSERT_EQ(m_undo.m_nRedoCount, 1);
  m_undo.BeginStep(FALSE);
  EXPECT_EQ(m_undo.m_nRedoCount, 0);
  EXPECT_EQ(m_undo.Redo(), -1);
}

// The step taken back without a redo side: pixels (also where records
// overlap) and palette as Undo gives them back, nothing to redo, and the step
// before it still there.
TEST_F(UndoManagerTest, UndoWithoutRedoWritesTheStepBackAndKeepsNothing)
{
  for (WORD bits : {1, 8, 24})
  {
    MakeLayers(1, 50, 40, bits);
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(0, 0, 5, 5, 1), 0);
    m_undo.EndStep();
    const Snapshot before = Take(Layer(0));
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(3, 4, 17, 30, 0), 0);
    ASSERT_EQ(SaveAndFill(10, 1, 45, 9, 1), 0);
    if (bits != 24)
    {
      ASSERT_EQ(m_undo.SavePalette(), 0);
      Layer(0).m_pPalette[0] = {1, 2, 3, 0};
    }
    m_undo.EndStep();
    ASSERT_NE(Take(Layer(0)), before);

    EXPECT_EQ(m_undo.UndoWithoutRedo(), 0);
    EXPECT_EQ(Take(Layer(0)), before) << bits;
    EXPECT_EQ(m_undo.m_nRedoCount, 0);
    EXPECT_EQ(m_undo.Redo(), -1);
    EXPECT_EQ(m_undo.GetUndoCount(), 1);
    EXPECT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(m_undo.m_nRedoCount, 1);
    m_undo.Clear();
  }
}

// Bands saved row by row as a change goes down them: the change sees every
// row of every band once, top to bottom, and Undo and Redo give back each
// state whole, also where the change fills a row before the next is saved.
// Inside the layer each band is a record of its own; in a merging step and
// through the repeat the bands are saved whole first.
TEST_F(UndoManagerTest, BandsSavedRowByRowUndoAndRedoExactly)
{
  struct Case
  {
    WORD bits;
    BOOL merge;
    bool repeat;
    std::vector<RECT> bands;
  };
  const Case cases[] = {
      {1, FALSE, false, {{3, 2, 30, 9}, {0, 9, 40, 12}, {17, 20, 18, 31}}},
      {8, FALSE, false, {{3, 2, 30, 9}, {0, 9, 40, 12}, {17, 20, 18, 31}}},
      {24, FALSE, false, {{3, 2, 30, 9}, {0, 9, 40, 12}, {17, 20, 18, 31}}},
      {24, FALSE, false, {{30, 9, 3, 2}}}, // corners the other way round
      {8, TRUE, false, {{3, 2, 30, 9}, {5, 9, 12, 15}}},
      {24, FALSE, true, {{30, 2, 60, 9}, {-4, 9, 10, 40}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, merge " << c.merge << ", repeat " << c.repeat << ", "
                                    << c.bands.size() << " bands");
    MakeLayers(1, 40, 32, c.bits);
    Layer(0).m_nRepeatType = 3;
    Layer(0).m_bRepeat = c.repeat;
    const Snapshot original = Take(Layer(0));
    m_undo.BeginStep(c.merge);
    // A first record of the step, on rows the bands reach too.
    ASSERT_EQ(SaveAndFill(0, 0, 8, 12, 1), 0);
    const Snapshot before = Take(Layer(0));
    const int records = m_undo.GetUndoCount();
    std::vector<int> rows, want;
    for (const RECT& b : c.bands)
      for (int y = std::min(b.top, b.bottom); y < std::max(b.top, b.bottom); ++y)
        want.push_back(y);
    ASSERT_EQ(m_undo.SaveBandsChangingRows(c.bands.data(), static_cast<int>(c.bands.size()),
                                           [&](int y) {
                                             rows.push_back(y);
                                             // Each band's row, as wide as the band.
                                             for (const RECT& b : c.bands)
                                               if (y >= std::min(b.top, b.bottom) && y < std::max(b.top, b.bottom))
                                                 g_paintContext.FillRect(&Layer(0), static_cast<int>(y % 2),
                                                                         std::min(b.left, b.right), y,
                                                                         std::max(b.left, b.right), y + 1);
                                           }),
              0);
    m_undo.EndStep();
    EXPECT_EQ(rows, want);
    if (!c.merge && !c.repeat)
    {
      EXPECT_EQ(m_undo.GetUndoCount(), records + static_cast<int>(c.bands.size()));
    }
    const Snapshot after = Take(Layer(0));
    ASSERT_NE(after, before);
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), original);
    ASSERT_EQ(m_undo.Redo(), 0);
    EXPECT_EQ(Take(Layer(0)), after);
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), original);
    m_undo.Clear();
  }
}

// Bands that do not all fit change nothing and leave no record of theirs;
// the step before stays to be undone. A pool too small for the first band
// (the pool may not grow), one that holds the first band but has no room for
// the second, and one that holds the first but is smaller than the second.
TEST_F(UndoManagerTest, BandsRefusedByAFullPoolChangeNothing)
{
  struct Case
  {
    int pool, secondBottom;
  };
  for (const Case c : {Case{100, 30}, Case{700, 30}, Case{700, 35}})
  {
    SCOPED_TRACE(testing::Message() << c.pool << ", " << c.secondBottom);
    MakeLayers(1, 40, 40, 8);
    m_undo.m_bEnableAdd = FALSE;
    ASSERT_EQ(m_undo.ResizePool(c.pool), c.pool);
    const Snapshot original = Take(Layer(0));
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(0, 0, 5, 5, 1), 0);
    m_undo.EndStep();
    const Snapshot before = Take(Layer(0));
    const RECT bands[] = {{0, 0, 40, 15}, {0, 15, 40, c.secondBottom}}; // 600 bytes, then 600 or 800
    bool changed = false;
    m_undo.BeginStep(FALSE);
    EXPECT_EQ(m_undo.SaveBandsChangingRows(bands, 2, [&](int) { changed = true; }), -1);
    m_undo.EndStep();
    EXPECT_FALSE(changed);
    EXPECT_EQ(Take(Layer(0)), before);
    EXPECT_EQ(m_undo.GetUndoCount(), 1);
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), original);
    m_undo.m_bEnableAdd = TRUE;
    m_undo.Clear();
  }
  // A pool that may grow: the one band larger than it makes a new history of
  // its own.
  MakeLayers(1, 40, 40, 8);
  ASSERT_EQ(m_undo.ResizePool(100), 100);
  const Snapshot before = Take(Layer(0));
  m_undo.BeginStep(FALSE);
  ASSERT_EQ(SaveAndFill(0, 0, 5, 5, 1), 0);
  m_undo.EndStep();
  m_undo.BeginStep(FALSE);
  const RECT band = {0, 10, 40, 25};
  ASSERT_EQ(m_undo.SaveBandsChangingRows(&band, 1, [&](int y) { g_paintContext.FillRect(&Layer(0), 3, 0, y, 40, y + 1); }),
            0);
  m_undo.EndStep();
  EXPECT_EQ(m_undo.GetUndoCount(), 1);
  ASSERT_EQ(m_undo.Undo(), 0);
  const Snapshot now = Take(Layer(0));
  for (std::size_t i = 0; i < now.pixels.size(); ++i)
    ASSERT_EQ(now.pixels[i], i / 40 < 5 && i % 40 < 5 ? 1 : before.pixels[i]) << i;
}

// A change that fails part way down the bands leaves a step that gives back
// exactly the rows it reached: the rows below, never saved, must not come
// back from the pool's old bytes. The failure comes at the first row of a
// band and inside a band.
TEST_F(UndoManagerTest, BandsChangedInPartUndoOnlyTheRowsReached)
{
  const RECT bands[] = {{2, 1, 30, 6}, {0, 6, 40, 14}, {5, 14, 20, 30}};
  for (WORD bits : {WORD(8), WORD(24)})
    for (int failAt : {6, 10, 14})
    {
      SCOPED_TRACE(testing::Message() << bits << " bits, failing at row " << failAt);
      MakeLayers(1, 40, 32, bits);
      // Old bytes in the pool where the bands' records will lie.
      m_undo.BeginStep(FALSE);
      ASSERT_EQ(SaveAndFill(0, 0, 40, 32, 2), 0);
      m_undo.EndStep();
      const Snapshot before = Take(Layer(0));
      m_undo.BeginStep(FALSE);
      EXPECT_THROW(m_undo.SaveBandsChangingRows(bands, 3,
                                                [&](int y) {
                                                  for (const RECT& b : bands)
                                                    if (y >= b.top && y < b.bottom)
                                                      g_paintContext.FillRect(&Layer(0), 1, b.left, y, b.right, y + 1);
                                                  if (y == failAt)
                                                    throw std::runtime_error("lost tile");
                                                }),
                   std::runtime_error);
      m_undo.EndStep();
      ASSERT_EQ(m_undo.Undo(), 0);
      EXPECT_EQ(Take(Layer(0)), before);
      m_undo.Clear();
    }
}

// Bands side by side over the same rows (the arms of a bent stroke): every
// band of a row is saved before the row's one change, and Undo and Redo give
// back each state byte for byte, at every depth (1-bit bands starting and
// ending inside a byte) and in a merging step, where the bands are saved
// whole first. A change failing on a group's first row or
// inside it leaves a step that gives back exactly the rows reached.
TEST_F(UndoManagerTest, BandsSideBySideSaveEachRowOnceAndUndoExactly)
{
  // Three bands over rows 2..8, one across, two touching, one alone.
  const std::vector<RECT> bands = {{3, 2, 10, 9},  {14, 2, 21, 9},  {25, 2, 39, 9}, {0, 9, 40, 12},
                                   {5, 12, 9, 20}, {9, 12, 30, 20}, {17, 20, 18, 31}};
  std::vector<int> want;
  for (int y = 2; y < 31; ++y)
    want.push_back(y);
  struct Case
  {
    WORD bits;
    BOOL merge;
    int failAt; // -1: the change goes through
  };
  const Case cases[] = {
      {1, FALSE, -1}, {8, FALSE, -1}, {24, FALSE, -1}, {24, TRUE, -1}, {1, FALSE, 2},
      {8, FALSE, 5},  {24, FALSE, 12}, {24, FALSE, 2}, {8, FALSE, 14},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, merge " << c.merge << ", failing at " << c.failAt);
    MakeLayers(1, 40, 32, c.bits);
    const Snapshot original = Take(Layer(0));
    // Old bytes in the pool where the bands' records will lie.
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(0, 0, 40, 32, 2), 0);
    m_undo.EndStep();
    const Snapshot before = Take(Layer(0));
    m_undo.BeginStep(c.merge);
    const int records = m_undo.GetUndoCount();
    std::vector<int> rows;
    const auto change = [&](int y) {
      rows.push_back(y);
      for (const RECT& b : bands)
        if (y >= b.top && y < b.bottom)
          g_paintContext.FillRect(&Layer(0), static_cast<int>(y % 2), b.left, y, b.right, y + 1);
      if (y == c.failAt)
        throw std::runtime_error("lost tile");
    };
    if (c.failAt >= 0)
    {
      EXPECT_THROW(m_undo.SaveBandsChangingRows(bands.data(), static_cast<int>(bands.size()), change),
                   std::runtime_error);
      m_undo.EndStep();
      ASSERT_EQ(m_undo.Undo(), 0);
      EXPECT_EQ(Take(Layer(0)), before);
      ASSERT_EQ(m_undo.Undo(), 0);
      EXPECT_EQ(Take(Layer(0)), original);
      m_undo.Clear();
      continue;
    }
    ASSERT_EQ(m_undo.SaveBandsChangingRows(bands.data(), static_cast<int>(bands.size()), change), 0);
    m_undo.EndStep();
    EXPECT_EQ(rows, want);
    if (!c.merge)
    {
      EXPECT_EQ(m_undo.GetUndoCount(), records + static_cast<int>(bands.size()));
    }
    const Snapshot after = Take(Layer(0));
    ASSERT_NE(after, before);
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), before);
    ASSERT_EQ(m_undo.Redo(), 0);
    EXPECT_EQ(Take(Layer(0)), after);
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), before);
    m_undo.Clear();
  }
}

// Undo and Redo bring the preview back with the pixels, also where records
// cross tile edges and where a step's records overlap.
TEST_F(UndoManagerTest, UndoAndRedoBringThePreviewBack)
{
  std::mt19937 rng(9);
  for (WORD bits : {1, 8, 24})
    for (bool keep : {true, false})
    {
      MakeLayers(1, 1300, 700, bits); // preview 240 x 129: rows and columns sampled unevenly
      const std::vector<BYTE> before = Layer(0).m_pPreview->pBits;
      m_undo.BeginStep(FALSE);
      for (int k = 0; k < 12; ++k)
      {
        const int x = static_cast<int>(rng() % 1200), y = static_cast<int>(rng() % 600);
        ASSERT_EQ(SaveAndFill(x, y, x + 1 + static_cast<int>(rng() % 700), y + 1 + static_cast<int>(rng() % 200),
                              bits == 1 ? k % 2 : 40 + k),
                  0);
      }
      m_undo.EndStep();
      const std::vector<BYTE> after = Layer(0).m_pPreview->pBits;
      ASSERT_NE(after, before);
      ASSERT_EQ(keep ? m_undo.Undo() : m_undo.UndoWithoutRedo(), 0);
      EXPECT_EQ(Layer(0).m_pPreview->pBits, before) << bits << " bits";
      if (keep)
      {
        ASSERT_EQ(m_undo.Redo(), 0);
        EXPECT_EQ(Layer(0).m_pPreview->pBits, after) << bits << " bits";
      }
      m_undo.Clear();
    }
}

TEST_F(UndoManagerTest, StepTokenIsNewestUntilAnotherStepOpensOrItIsUndone)
{
  MakeLayers(1, 20, 20, 8);
  m_undo.BeginStep(FALSE);
  const int empty = m_undo.GetStepToken();
  EXPECT_FALSE(m_undo.IsNewestStep(empty)); // nothing saved yet
  m_undo.BeginStep(FALSE);
  const int token = m_undo.GetStepToken();
  EXPECT_NE(token, empty);
  SaveAndFill(0, 0, 10, 10, 1);
  SaveAndFill(5, 5, 15, 15, 2);
  m_undo.EndStep();
  EXPECT_TRUE(m_undo.IsNewestStep(token));
  EXPECT_FALSE(m_undo.IsNewestStep(empty));
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_FALSE(m_undo.IsNewestStep(token));
  ASSERT_EQ(m_undo.Redo(), 0);
  EXPECT_TRUE(m_undo.IsNewestStep(token));
  // A later step, even one that saves nothing, takes the place.
  m_undo.BeginStep(FALSE);
  m_undo.EndStep();
  EXPECT_FALSE(m_undo.IsNewestStep(token));
}

TEST_F(UndoManagerTest, RedoStartsOnlyOnTheActiveLayer)
{
  MakeLayers(2, 20, 20, 8);
  m_undo.BeginStep(FALSE);
  SaveAndFill(0, 0, 10, 10, 1);
  m_undo.EndStep();
  ASSERT_EQ(m_undo.Undo(), 0);
  Activate(1);
  EXPECT_EQ(m_undo.Redo(), -1);
  EXPECT_EQ(m_undo.m_nRedoCount, 1);
  Activate(0);
  EXPECT_EQ(m_undo.Redo(), 0);
}

// A step that changed two layers: Redo puts each record back into its own
// layer, not every record into the active one.
TEST_F(UndoManagerTest, RedoRestoresEachRecordIntoItsOwnLayer)
{
  MakeLayers(2, 30, 30, 8);
  m_undo.BeginStep(FALSE);
  Activate(0);
  SaveAndFill(2, 2, 20, 20, 5);
  Activate(1);
  SaveAndFill(8, 8, 28, 28, 9);
  m_undo.EndStep();
  const Snapshot after0 = Take(Layer(0)), after1 = Take(Layer(1));

  ASSERT_EQ(m_undo.Undo(), 0);
  Activate(0);
  ASSERT_EQ(m_undo.Redo(), 0);
  EXPECT_EQ(Take(Layer(0)), after0);
  EXPECT_EQ(Take(Layer(1)), after1);
}

TEST_F(UndoManagerTest, MergeKeepsThePixelsSavedFirst)
{
  for (WORD bits : {1, 8, 24})
  {
    MakeLayers(2, 40, 30, bits);
    const Snapshot before = Take(Layer(0));
    m_undo.BeginStep(TRUE);
    // Overlapping dabs at columns that are not byte-aligned in 1-bit rows.
    ASSERT_EQ(SaveAndFill(3, 2, 13, 9, 1), 0);
    ASSERT_EQ(SaveAndFill(1, 5, 22, 14, 0), 0);
    ASSERT_EQ(SaveAndFill(5, 1, 7, 3, 1), 0);
    EXPECT_EQ(m_undo.GetUndoCount(), 1) << "one growing record";
    const CUndoRecord* r = m_undo.GetNewestRecord();
    EXPECT_EQ(r->x, 1);
    EXPECT_EQ(r->y, 1);
    EXPECT_EQ(r->cx, 21);
    EXPECT_EQ(r->cy, 13);
    // Another layer starts a record of its own.
    Activate(1);
    ASSERT_EQ(SaveAndFill(0, 0, 4, 4, 0), 0);
    EXPECT_EQ(m_undo.GetUndoCount(), 2);
    m_undo.EndStep();
    Activate(0);

    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), before) << bits;
    m_undo.Clear();
  }
}

// A save whose read of the layer fails (a tile the swap file cannot give back
// for the moment) leaves no record of bytes it never read: a record of its
// own goes, and the record it was to merge with stays as it was, so Undo
// still gives back the pixels saved first.
TEST_F(UndoManagerTest, ASaveWhoseReadFailsLeavesTheStepAsItWas)
{
  for (BOOL merge : {FALSE, TRUE})
  {
    MakeLayers(1, 256, 256, 8);
    const Snapshot original = Take(Layer(0));
    m_undo.BeginStep(merge);
    ASSERT_EQ(SaveAndFill(0, 0, 64, 64, 2), 0);
    const int records = m_undo.GetUndoCount();

    for (int i = 0; i < Layer(0).GetTileCount(); ++i)
      g_tileMemory.EvictTile(Layer(0).GetTile(i));
    const std::string swap = g_tileMemory.GetSwapPath();
    const std::vector<char> kept = ReadWholeFile(swap);
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(::truncate(swap.c_str(), 0), 0);
    EXPECT_THROW(m_undo.SaveRectLTRB(32, 32, 256, 256), CFileException) << merge;
    WriteWholeFile(swap, kept); // the disk answers again
    m_undo.EndStep();

    EXPECT_EQ(m_undo.GetUndoCount(), records) << merge;
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), original) << merge;
    m_undo.Clear();
  }
}

TEST_F(UndoManagerTest, HiddenLayerQuestion)
{
  struct Case
  {
    int answer;
    int result;
    bool restored;  // the layer shows the pixels from before the step
    int redoCount;
  };
  const Case cases[] = {
      {IDYES, 0, true, 1},
      {IDNO, 0, false, 1},
      {IDCANCEL, -1, false, 0},
  };
  for (const Case& c : cases)
  {
    MakeLayers(2, 20, 20, 8);
    const Snapshot before = Take(Layer(1));
    Activate(1);
    m_undo.BeginStep(FALSE);
    SaveAndFill(0, 0, 10, 10, 3);
    m_undo.EndStep();
    const Snapshot after = Take(Layer(1));
    m_ws.m_host.m_visible.erase(1);
    m_ws.m_host.m_nAnswer = c.answer;
    m_ws.m_host.m_messages.clear();

    EXPECT_EQ(m_undo.Undo(), c.result) << c.answer;
    EXPECT_EQ(m_ws.m_host.m_messages, std::vector<int>{IDS_UNDO_INVISIBLE_LAYER});
    EXPECT_EQ(Take(Layer(1)), c.restored ? before : after) << c.answer;
    EXPECT_EQ(m_undo.m_nRedoCount, c.redoCount);
    // What Redo brings back is the layer as it was after the step; a record
    // passed over is passed over again rather than taking the layer back.
    if (c.redoCount)
    {
      EXPECT_EQ(m_undo.Redo(), 0);
      EXPECT_EQ(Take(Layer(1)), after) << c.answer;
    }
    m_undo.Clear();
  }
}

// A step whose records go back and forth between a shown and a hidden
// layer, some of the hidden one's in a row: every record of the hidden one asks again, and every record of the
// shown one is taken back whatever was answered for the hidden one.
TEST_F(UndoManagerTest, AStepOverAShownAndAHiddenLayerAsksForEachHiddenRecord)
{
  for (int answer : {IDYES, IDNO})
  {
    MakeLayers(2, 30, 30, 8);
    const Snapshot before0 = Take(Layer(0)), before1 = Take(Layer(1));
    m_undo.BeginStep(FALSE);
    const int layerOf[] = {0, 1, 1, 0, 1};
    for (int k = 0; k < 5; ++k)
    {
      Activate(layerOf[k]);
      SaveAndFill(k * 4, k * 3, k * 4 + 9, k * 3 + 8, 10 + k);
    }
    m_undo.EndStep();
    const Snapshot after1 = Take(Layer(1));
    Activate(0);
    m_ws.m_host.m_visible.erase(1);
    m_ws.m_host.m_nAnswer = answer;
    m_ws.m_host.m_messages.clear();

    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(m_ws.m_host.m_messages, std::vector<int>(3, IDS_UNDO_INVISIBLE_LAYER)) << answer;
    EXPECT_EQ(Take(Layer(0)), before0) << answer;
    EXPECT_EQ(Take(Layer(1)), answer == IDYES ? before1 : after1) << answer;
    m_ws.m_host.m_visible.insert(1);
    m_undo.Clear();
  }
}

// A layer deleted, or changed by a command that keeps no step, takes its
// records out of the history: Undo and Redo never ask about them, never give
// their bytes back, and the steps of other layers stay exact, also where
// records saved later reuse the pool.
TEST_F(UndoManagerTest, ForgottenLayerLeavesTheHistoryOnBothSides)
{
  MakeLayers(2, 20, 20, 8);
  const auto step = [&](int layer, int colour, std::initializer_list<int> others = {}) {
    m_undo.BeginStep(FALSE);
    Activate(layer);
    SaveAndFill(colour % 10, 0, colour % 10 + 6, 12, colour);
    for (const int other : others)
    {
      Activate(other);
      SaveAndFill(4, 4, 16, 16, colour + 1);
    }
    Activate(0);
    m_undo.EndStep();
  };
  const Snapshot first = Take(Layer(0));
  step(0, 3);
  const Snapshot second = Take(Layer(0));
  step(1, 5);
  step(0, 7, {1});
  step(1, 9);
  const Snapshot fourth = Take(Layer(0));
  step(0, 11);
  ASSERT_EQ(m_undo.Undo(), 0); // the last step waits on the redo side
  ASSERT_EQ(Take(Layer(0)), fourth);

  // A command changes layer 1 without a step.
  g_paintContext.FillRect(&Layer(1), 200, 0, 0, 20, 20);
  m_undo.ForgetImage(&Layer(1));
  const Snapshot changed1 = Take(Layer(1));
  m_ws.m_host.m_messages.clear();
  ASSERT_EQ(m_undo.Redo(), 0);
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(Layer(0)), fourth);
  // A new step reuses the pool where layer 1's records were.
  step(0, 13);
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(Layer(0)), fourth);
  ASSERT_EQ(m_undo.Undo(), 0); // the step of both layers, layer 0's part only
  EXPECT_EQ(Take(Layer(0)), second);
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(Layer(0)), first);
  EXPECT_EQ(m_undo.Undo(), -1) << "steps of layer 1 alone are gone";
  EXPECT_EQ(Take(Layer(1)), changed1);
  EXPECT_TRUE(m_ws.m_host.m_messages.empty());
  EXPECT_EQ(m_undo.GetUndoCount(), 0);
  EXPECT_EQ(m_undo.m_nRedoCount, 3);
}

TEST_F(UndoManagerTest, PaletteRecords)
{
  struct Case
  {
    WORD bits;
    int result;
    int bytes;
  };
  for (const Case c : {Case{1, 0, 8}, Case{8, 0, 1024}, Case{24, -1, 0}})
  {
    MakeLayers(1, 10, 10, c.bits);
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(m_undo.SavePalette(), c.result) << c.bits;
    if (c.result != 0)
      continue;
    EXPECT_EQ(m_undo.GetNewestRecord()->nBytes, c.bytes);
    const Snapshot before = Take(Layer(0));
    Layer(0).m_pPalette[0] = {1, 2, 3, 0};
    Layer(0).m_pPalette[1] = {4, 5, 6, 0};
    const Snapshot after = Take(Layer(0));
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), before);
    ASSERT_EQ(m_undo.Redo(), 0);
    EXPECT_EQ(Take(Layer(0)), after);
    EXPECT_GE(m_ws.m_host.CountOf("InvalidatePalettePanel"), 2);
    m_undo.Clear();
  }
}

// A layer laid out anew (another size, depth and tile layout) as one step:
// Undo brings back its layout, palette and pixels, Redo the new ones, and the
// records of the old layout before it go back into the old layout.
TEST_F(UndoManagerTest, LayoutRecordsSwapTheWholeLayer)
{
  auto owned = std::make_unique<CTiledImage>();
  CTiledImage& layer = *owned;
  layer.AllocateTiles(30, 20, 8, 2, 16, 4);
  std::mt19937 rng(5);
  std::vector<BYTE> row(30);
  for (int y = 0; y < 20; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng());
    layer.WriteRow(row.data(), y);
  }
  layer.m_pPalette[5] = {1, 2, 3, 0};
  m_layers.clear();
  m_layers.push_back(std::move(owned));
  m_ws.m_host.SetLayers({&layer});
  const Snapshot original = Take(layer);
  m_undo.BeginStep(FALSE);
  ASSERT_EQ(SaveAndFill(2, 2, 6, 6, 9), 0);
  m_undo.EndStep();
  const Snapshot filled = Take(layer);

  m_undo.BeginStep(FALSE);
  ASSERT_EQ(m_undo.SaveLayout(50, 7, 24), 0);
  // Room for the larger of the two layouts: the record swaps in place.
  EXPECT_GE(m_undo.GetNewestRecord()->nBytes, 50 * 7 * 3);
  layer.AllocateTiles(50, 7, 24, 4, 0, 0);
  g_paintContext.FillRect(&layer, RGB(10, 20, 30), 0, 0, 50, 7);
  m_undo.EndStep();
  const Snapshot patch = Take(layer);
  auto laidOut = [&](int width, int height, int bits, int interleave, int tileWidth) {
    EXPECT_EQ(layer.m_nWidth, width);
    EXPECT_EQ(layer.m_nHeight, height);
    EXPECT_EQ(layer.m_nBits, bits);
    EXPECT_EQ(layer.m_nInterleave, interleave);
    if (tileWidth)
    {
      EXPECT_EQ(layer.m_nTileWidth, tileWidth);
    }
  };

  ASSERT_EQ(m_undo.Undo(), 0);
  laidOut(30, 20, 8, 2, 16);
  EXPECT_EQ(Take(layer), filled);
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(layer), original);
  ASSERT_EQ(m_undo.Redo(), 0);
  EXPECT_EQ(Take(layer), filled);
  ASSERT_EQ(m_undo.Redo(), 0);
  laidOut(50, 7, 24, 4, 0);
  EXPECT_EQ(Take(layer), patch);
  // Painting on the new layout is a step of its own, taken back first.
  m_undo.BeginStep(TRUE);
  ASSERT_EQ(SaveAndFill(0, 0, 3, 3, RGB(1, 1, 1)), 0);
  m_undo.EndStep();
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(layer), patch);
  ASSERT_EQ(m_undo.Undo(), 0);
  laidOut(30, 20, 8, 2, 16);
  EXPECT_EQ(Take(layer), filled);

  // A layout the pool cannot hold, with growth off: the warning, no record.
  m_undo.m_bEnableAdd = FALSE;
  m_ws.m_host.m_messages.clear();
  const int count = m_undo.GetUndoCount();
  m_undo.BeginStep(FALSE);
  EXPECT_EQ(m_undo.SaveLayout(3000, 2000, 24), -1);
  EXPECT_EQ(m_ws.m_host.m_messages, std::vector<int>{IDS_UNDO_MEMORY_OUT});
  EXPECT_EQ(m_undo.GetUndoCount(), count);
}

// Records through a mirrored repeat: a rectangle wider and taller than the
// image covers every pixel, including those of copies left of its corner.
TEST_F(UndoManagerTest, RectanglesThroughTheRepeat)
{
  MakeLayers(1, 24, 24, 8);
  Layer(0).m_nRepeatType = 3;
  Layer(0).m_bRepeat = TRUE;
  const Snapshot before = Take(Layer(0));
  const RECT areas[] = {{12, 12, 48, 48}, {20, 4, 40, 10}, {-5, -5, 30, 30}};
  for (const RECT& rc : areas)
  {
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(rc.left, rc.top, rc.right, rc.bottom, 7), 0);
    m_undo.EndStep();
    ASSERT_NE(Take(Layer(0)), before);
    ASSERT_EQ(m_undo.Undo(), 0);
    EXPECT_EQ(Take(Layer(0)), before) << rc.left << "," << rc.top;
  }
}

// A merged step whose dabs reach from the image into its mirrored and turned
// copies: a copy shows pixels an earlier dab of the step already changed, so
// the growing record must keep their first-saved values at every position
// that shows them. Square and oblong layers (a turned copy of an oblong one
// leaves part of its cell empty), every depth, every repeat type.
TEST_F(UndoManagerTest, MergedDabsIntoFoldedCopiesUndoExactly)
{
  struct Size
  {
    int w, h;
  };
  for (const Size size : {Size{24, 24}, Size{24, 17}, Size{15, 22}})
    for (WORD bits : {1, 8, 24})
      for (int type = 0; type <= 20; ++type)
      {
        MakeLayers(1, size.w, size.h, bits);
        CTiledImage& img = Layer(0);
        img.m_nRepeatType = type;
        img.m_nDropNum = 1;
        img.m_nDropDen = 2;
        img.m_bRepeat = TRUE;
        const int W = size.w, H = size.h;
        const Snapshot before = Take(img);
        std::mt19937 rng(static_cast<unsigned>(type * 31 + bits));
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        m_undo.BeginStep(TRUE);
        // A dab in the image's corner, then dabs in the copies to its right,
        // below and diagonally, whose pixels fold back onto it.
        std::vector<RECT> dabs = {{W - 6, H - 6, W, H},
                                  {W + 1, H - 9, W + 7, H - 2},
                                  {W - 9, H + 1, W - 2, H + 7},
                                  {W + 1, H + 1, W + 7, H + 7}};
        for (int k = 0; k < 10; ++k)
        {
          const int l = pick(W - 12, W + 8), t = pick(H - 12, H + 8);
          dabs.push_back({l, t, l + pick(2, 9), t + pick(2, 9)});
        }
        int colour = 0;
        for (const RECT& d : dabs)
          SaveAndFill(d.left, d.top, d.right, d.bottom, bits == 1 ? ++colour & 1 : ++colour * 37 % 256);
        m_undo.EndStep();
        const Snapshot after = Take(img);
        ASSERT_NE(after, before) << "type " << type;

        ASSERT_EQ(m_undo.Undo(), 0);
        EXPECT_EQ(Take(img), before) << W << " x " << H << ", " << bits << " bits, type " << type;
        ASSERT_EQ(m_undo.Redo(), 0);
        EXPECT_EQ(Take(img), after) << W << " x " << H << ", " << bits << " bits, type " << type;
        m_undo.Clear();
      }
}

// --- The ring and the pool ------------------------------------------------------------------

TEST_F(UndoManagerTest, RingHoldsAtMost4999Records)
{
  MakeLayers(1, 100, 60, 8);
  std::vector<Snapshot> states{Take(Layer(0))};
  for (int i = 0; i < UNDO_SLOTS; ++i)
  {
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(m_undo.SaveRectLTRB(i % 100, i / 100, i % 100 + 1, i / 100 + 1), 0);
    Layer(0).SetPixelRaw(static_cast<DWORD>(i % 251), i % 100, i / 100);
    m_undo.EndStep();
    if (i == 0)
      states.push_back(Take(Layer(0)));
    if (i == UNDO_SLOTS - 2)
    {
      EXPECT_TRUE(m_undo.IsFull());
    }
  }
  EXPECT_EQ(m_undo.GetUndoCount(), UNDO_SLOTS - 1);
  int undone = 0;
  while (m_undo.Undo() == 0)
    ++undone;
  EXPECT_EQ(undone, UNDO_SLOTS - 1);
  EXPECT_EQ(Take(Layer(0)), states[1]) << "the first step was dropped";
}

// When the step being written no longer fits, the whole step goes (and its
// further saves fail) while the older history stays.
TEST_F(UndoManagerTest, AStepThatDoesNotFitIsDroppedWhole)
{
  MakeLayers(1, 40, 40, 8);
  ASSERT_EQ(m_undo.ResizePool(1000), 1000);
  const Snapshot original = Take(Layer(0));

  m_undo.BeginStep(FALSE);
  ASSERT_EQ(SaveAndFill(0, 0, 20, 10, 1), 0); // 200 bytes
  m_undo.EndStep();
  const Snapshot afterFirst = Take(Layer(0));

  m_undo.BeginStep(FALSE);
  EXPECT_EQ(SaveAndFill(0, 10, 20, 30, 2), 0); // 400
  EXPECT_EQ(SaveAndFill(20, 10, 40, 30, 3), 0); // 400: the pool is full
  // 300 more bytes cannot be had without dropping this step's own records.
  EXPECT_EQ(m_undo.SaveRectLTRB(0, 30, 30, 40), -1);
  EXPECT_EQ(m_undo.SaveRectLTRB(0, 30, 1, 31), -1) << "the lost step saves nothing more";
  m_undo.EndStep();
  EXPECT_EQ(m_undo.GetUndoCount(), 1);

  // Undo takes back the first step whole; the second one stays as it was.
  const Snapshot afterSecond = Take(Layer(0));
  ASSERT_EQ(m_undo.Undo(), 0);
  const Snapshot now = Take(Layer(0));
  for (std::size_t i = 0; i < now.pixels.size(); ++i)
  {
    const int y = static_cast<int>(i / 40);
    ASSERT_EQ(now.pixels[i], y < 10 ? original.pixels[i] : afterSecond.pixels[i]) << i;
  }
  EXPECT_EQ(m_undo.Undo(), -1);

  m_undo.BeginStep(FALSE);
  EXPECT_EQ(m_undo.SaveRectLTRB(0, 0, 10, 10), 0) << "a new step saves again";
}

TEST_F(UndoManagerTest, OldStepsAreDroppedWhole)
{
  MakeLayers(1, 40, 40, 8);
  ASSERT_EQ(m_undo.ResizePool(1000), 1000);
  std::vector<Snapshot> states{Take(Layer(0))};
  // Step 1 of two records, steps 2 and 3 of one: step 3 needs room, and
  // all of step 1 goes.
  m_undo.BeginStep(FALSE);
  SaveAndFill(0, 0, 30, 10, 1);
  SaveAndFill(0, 10, 30, 20, 2);
  states.push_back(Take(Layer(0)));
  for (int step = 2; step <= 3; ++step)
  {
    m_undo.BeginStep(FALSE);
    ASSERT_EQ(SaveAndFill(5, step * 5, 35, step * 5 + 10, step), 0);
    states.push_back(Take(Layer(0)));
  }
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(Layer(0)), states[2]);
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(Layer(0)), states[1]);
  EXPECT_EQ(m_undo.Undo(), -1);
  EXPECT_EQ(Take(Layer(0)), states[1]);
}

TEST_F(UndoManagerTest, RecordLargerThanThePool)
{
  MakeLayers(1, 3000, 2000, 24);
  m_undo.BeginStep(FALSE);
  ASSERT_EQ(m_undo.SaveRectLTRB(0, 0, 10, 10), 0);
  const int big = 3000 * 2000 * 3 + 1;

  // Growth off: the warning, nothing written, the history kept.
  m_undo.m_bEnableAdd = FALSE;
  m_undo.BeginStep(FALSE);
  EXPECT_EQ(m_undo.SaveRectLTRB(0, 0, 3000, 2000), -1);
  EXPECT_EQ(m_ws.m_host.m_messages, std::vector<int>{IDS_UNDO_MEMORY_OUT});
  EXPECT_EQ(m_undo.GetUndoCount(), 1);

  // Growth on but no memory for it: the same, and the old pool still works.
  m_undo.m_bEnableAdd = TRUE;
  m_undo.m_nLimit = UNDO_DEFAULT_POOL;
  m_ws.m_host.m_messages.clear();
  EXPECT_EQ(m_undo.SaveRectLTRB(0, 0, 3000, 2000), -1);
  EXPECT_EQ(m_ws.m_host.m_messages, std::vector<int>{IDS_UNDO_MEMORY_OUT});
  EXPECT_EQ(m_undo.GetUndoCount(), 1);
  EXPECT_EQ(m_undo.m_nPoolSize, UNDO_DEFAULT_POOL);

  // Growth on: the history goes and the pool holds exactly the record.
  m_undo.m_nLimit = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(m_undo.SaveRectLTRB(0, 0, 3000, 2000), 0);
  EXPECT_EQ(m_undo.GetUndoCount(), 1);
  EXPECT_EQ(m_undo.m_nPoolSize, big);
  EXPECT_TRUE(m_undo.m_bGrown);
  // Reset returns to the configured size.
  m_undo.Reset();
  EXPECT_EQ(m_undo.m_nPoolSize, UNDO_DEFAULT_POOL);
  EXPECT_FALSE(m_undo.m_bGrown);
}

// A pool that cannot be resized keeps the one it has, with its history; a
// manager without any pool takes the largest half of the size it can get.
TEST_F(UndoManagerTest, FailedPoolResizeLeavesAWorkingHistory)
{
  MakeLayers(1, 40, 40, 8);
  const Snapshot before = Take(Layer(0));
  m_undo.BeginStep(FALSE);
  SaveAndFill(0, 0, 20, 20, 1);
  m_undo.EndStep();

  m_undo.m_nLimit = 1 << 20;
  EXPECT_EQ(m_undo.ResizePool(8 << 20), UNDO_DEFAULT_POOL);
  EXPECT_NE(m_undo.m_pPool, nullptr);
  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(Take(Layer(0)), before);

  CLimitedUndoManager fresh;
  fresh.m_nLimit = 100000;
  fresh.LoadSettings();
  EXPECT_EQ(fresh.m_nPoolSize, UNDO_DEFAULT_POOL / 64);
  EXPECT_NE(fresh.m_pPool, nullptr);
  fresh.BeginStep(FALSE);
  EXPECT_EQ(fresh.SaveRectLTRB(0, 0, 20, 20), 0);
}

// --- Settings ---------------------------------------------------------------------------------

TEST_F(UndoManagerTest, ConfigDialogValuesAndProfile)
{
  struct Case
  {
    int entered;
    int kept;
  };
  for (const Case c : {Case{50, 4096}, Case{40000, 4096}, Case{99, 4096}, Case{100, 100}, Case{32767, 32767}})
    EXPECT_EQ(UNDOCONFIG::CheckedSize(c.entered), c.kept) << c.entered;
  UNDOCONFIG restored{1000, TRUE};
  restored.Restore();
  EXPECT_EQ(restored.m_nUndoSize, 4096);
  EXPECT_FALSE(restored.m_bEnableAdd);

  SetProfilePath(m_dir.File("Orvo.ini"));
  MakeLayers(1, 20, 20, 8);
  m_undo.BeginStep(FALSE);
  SaveAndFill(0, 0, 5, 5, 1);

  // Esc leaves everything as it was.
  m_ws.m_host.m_enteredConfig = {2048, FALSE};
  m_ws.m_host.m_bConfigOk = FALSE;
  m_undo.Configure();
  EXPECT_EQ(m_ws.m_host.m_shownConfig.m_nUndoSize, 4096);
  EXPECT_TRUE(m_ws.m_host.m_shownConfig.m_bEnableAdd);
  EXPECT_EQ(m_undo.m_nPoolSize, UNDO_DEFAULT_POOL);
  EXPECT_FALSE(m_undo.IsEmpty());

  // OK: new pool, growth setting, history given up, profile written.
  m_ws.m_host.m_bConfigOk = TRUE;
  m_undo.Configure();
  EXPECT_EQ(m_undo.m_nPoolSize, 2048 * 1024);
  EXPECT_FALSE(m_undo.m_bEnableAdd);
  EXPECT_TRUE(m_undo.IsEmpty());
  EXPECT_EQ(GetProfileInt("Undo", "UndoSize", 0), 2048u * 1024);
  EXPECT_EQ(GetProfileInt("Undo", "EnablaeAdd", 1), 0u);

  // The next start reads them back.
  CUndoManager next;
  next.LoadSettings();
  EXPECT_EQ(next.m_nPoolSize, 2048 * 1024);
  EXPECT_FALSE(next.m_bEnableAdd);
  SetProfilePath("");
}

// --- Random history ------------------------------------------------------------------------

struct HistoryCase
{
  int poolBytes;
  const char* name;
  friend void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name << " pool of " << c.poolBytes << " bytes"; }
};

class UndoHistoryTest : public UndoManagerTest, public ::testing::WithParamInterface<HistoryCase>
{
};

// Random painting on a three-layer design (one plain layer, one in half-drop
// repeat, one in mirrored repeat), each action one step, some in merge mode,
// some on two layers, some changing the palette. Undoing step by step goes
// back through every earlier state byte for byte, as far as the history
// reaches; redoing comes forward through them again.
TEST_P(UndoHistoryTest, UndoAndRedoRetraceEveryState)
{
  MakeLayers(3, 64, 48, 8);
  Layer(1).m_nRepeatType = 1;
  Layer(1).m_nDropNum = 1;
  Layer(1).m_nDropDen = 3;
  Layer(1).m_bRepeat = TRUE;
  Layer(2).m_nRepeatType = 3;
  Layer(2).m_bRepeat = TRUE;
  ASSERT_EQ(m_undo.ResizePool(GetParam().poolBytes), GetParam().poolBytes);

  auto takeAll = [&] {
    std::vector<Snapshot> all;
    for (int i = 0; i < 3; ++i)
      all.push_back(Take(Layer(i)));
    return all;
  };
  std::mt19937 rng(2024);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  // A step whose saves were all refused changed nothing and is no step of
  // the history: only the others count.
  std::vector<std::vector<Snapshot>> states{takeAll()};
  std::vector<int> firstLayer;
  for (int step = 0; step < 80; ++step)
  {
    m_undo.BeginStep(pick(0, 3) == 0);
    const int layers = pick(0, 4) == 0 ? 2 : 1;
    int layer = pick(0, 2);
    int first = -1;
    auto saved = [&](int result) {
      if (result == 0 && first < 0)
        first = layer;
    };
    for (int n = 0; n < layers; ++n, layer = (layer + 1) % 3)
    {
      Activate(layer);
      CTiledImage& img = Layer(layer);
      for (int op = pick(1, 3); op > 0; --op)
      {
        const int colour = pick(0, 255);
        switch (pick(0, 5))
        {
        case 0: // the palette
          saved(m_undo.SavePalette());
          img.m_pPalette[pick(0, 255)] = {static_cast<BYTE>(colour), 0, 0, 0};
          break;
        case 1:
        case 2: { // a brush line: dots of the pen width centred on its points
          const POINT pts[2] = {{pick(-10, 100), pick(-10, 80)}, {pick(-10, 100), pick(-10, 80)}};
          const int width = pick(1, 9);
          saved(m_undo.SavePolygonAreaEx(pts, 2, width / 2, width / 2, width / 2, width / 2, nullptr));
          g_paintContext.DrawThickLine(&img, colour, pts[0].x, pts[0].y, pts[1].x, pts[1].y, width);
          break;
        }
        default: { // a rectangle, partly outside the image or in its copies
          const int l = pick(-20, 110), t = pick(-20, 90);
          saved(SaveAndFill(l, t, l + pick(1, 40), t + pick(1, 40), colour));
          break;
        }
        }
      }
    }
    m_undo.EndStep();
    if (first < 0)
    {
      ASSERT_EQ(takeAll(), states.back()) << "a refused save covered pixels that changed";
      continue;
    }
    states.push_back(takeAll());
    firstLayer.push_back(first);
  }

  const int steps = static_cast<int>(firstLayer.size());
  int reached = steps;
  while (m_undo.Undo() == 0)
  {
    --reached;
    ASSERT_GE(reached, 0);
    ASSERT_EQ(takeAll(), states[reached]) << "after undoing step " << reached + 1;
  }
  if (GetParam().poolBytes >= UNDO_DEFAULT_POOL)
    EXPECT_EQ(reached, 0);
  else
    EXPECT_GT(reached, 0) << "the small pool dropped the oldest steps";

  for (int step = reached; step < steps; ++step)
  {
    Activate(firstLayer[step]);
    ASSERT_EQ(m_undo.Redo(), 0) << step;
    ASSERT_EQ(takeAll(), states[step + 1]) << "after redoing step " << step + 1;
  }
  EXPECT_EQ(m_undo.Redo(), -1);
}

INSTANTIATE_TEST_SUITE_P(Pools, UndoHistoryTest,
                         ::testing::Values(HistoryCase{UNDO_DEFAULT_POOL, "Default"}, HistoryCase{40000, "Small"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace

// Records of a shown layer, a hidden one, then the shown one again, taken
// back newest first; while the hidden layer's question is open the user
// hides the other layer too, so its older record asks in its turn instead
// of going back on the strength of the layer's first answer.
TEST_F(UndoManagerTest, ALayerHiddenDuringAQuestionIsAskedAboutAgain)
{
  MakeLayers(2, 40, 40, 8);
  const Snapshot before0 = Take(Layer(0));
  m_undo.BeginStep(FALSE);
  Activate(0);
  SaveAndFill(0, 0, 10, 10, 5);
  Activate(1);
  SaveAndFill(0, 0, 10, 10, 6);
  Activate(0);
  SaveAndFill(20, 20, 30, 30, 7);
  m_undo.EndStep();
  const Snapshot after0 = Take(Layer(0));
  m_ws.m_host.m_visible.erase(1);
  m_ws.m_host.m_nAnswer = IDNO;
  m_ws.m_host.m_onAsk = [this] { m_ws.m_host.m_visible.erase(0); };
  m_ws.m_host.m_messages.clear();

  ASSERT_EQ(m_undo.Undo(), 0);
  EXPECT_EQ(m_ws.m_host.m_messages, std::vector<int>(2, IDS_UNDO_INVISIBLE_LAYER));
  // The newest record went back while the layer showed; the oldest, asked
  // about once the layer was hidden and answered No, did not.
  Snapshot want = after0;
  for (int y = 20; y < 30; ++y)
    std::copy_n(before0.pixels.begin() + y * 40 + 20, 10, want.pixels.begin() + y * 40 + 20);
  EXPECT_EQ(Take(Layer(0)), want);
  m_ws.m_host.m_onAsk = nullptr;
  m_ws.m_host.m_visible.insert({0, 1});
}

// A write-back that fails part way (a tile the swap file cannot give back)
// leaves the preview as writing row by row leaves it: the rows reached, the
// failing one among them, sampled as written back and the others as they
// were. Tiles of 16 rows without interleave put the failing row where the
// lost tile begins.
TEST_F(UndoManagerTest, AWriteBackThatFailsLeavesThePreviewOfTheRowsReached)
{
  constexpr int kLeft = 100, kTop = 20, kRight = 1200, kBottom = 600;
  for (WORD bits : {8, 24})
    for (const POINT lost : {POINT{150, 45}, POINT{700, 161}, POINT{1100, 333}})
    {
      MakeLayers(1, 1300, 700, bits); // preview 240 x 129: rows sampled unevenly
      auto small = std::make_unique<CTiledImage>();
      small->AllocateTiles(1300, 700, bits, 1, 128, 16);
      small->CopyPixelsFrom(&Layer(0), FALSE);
      m_layers[0] = std::move(small);
      m_ws.m_host.SetLayers({&Layer(0)});
      CTiledImage& layer = Layer(0);
      const Snapshot original = Take(layer);
      m_undo.BeginStep(FALSE);
      ASSERT_EQ(SaveAndFill(kLeft, kTop, kRight, kBottom, 77), 0);
      m_undo.EndStep();
      const Snapshot painted = Take(layer);

      g_tileMemory.EvictTile(layer.TileAt(lost.x, lost.y));
      const std::string swap = g_tileMemory.GetSwapPath();
      const std::vector<char> kept = ReadWholeFile(swap);
      ASSERT_EQ(::truncate(swap.c_str(), 0), 0);
      EXPECT_THROW(m_undo.UndoWithoutRedo(), CFileException);
      WriteWholeFile(swap, kept); // the disk answers again

      // The first row of the record not wholly written back is the one
      // that failed, the lost tile's first; the preview has it as written
      // back whole.
      const Snapshot now = Take(layer);
      const std::size_t stride = static_cast<std::size_t>(layer.m_nWidth) * layer.GetBytesPerPixel();
      int failed = kTop;
      while (failed < kBottom && std::equal(now.pixels.begin() + failed * stride,
                                            now.pixels.begin() + (failed + 1) * stride,
                                            original.pixels.begin() + failed * stride))
        ++failed;
      ASSERT_EQ(failed, lost.y / 16 * 16);
      CTiledImage expected;
      expected.Create(layer.m_nWidth, layer.m_nHeight, bits, 0xFFFFFF);
      for (int y = 0; y < layer.m_nHeight; ++y)
        expected.WriteRow((y <= failed ? original : painted).pixels.data() + y * stride, y);
      EXPECT_EQ(layer.m_pPreview->pBits, expected.m_pPreview->pBits)
          << bits << " bits, failed row " << failed;
      m_undo.Clear();
    }
}
