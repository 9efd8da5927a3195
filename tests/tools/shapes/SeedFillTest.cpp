// The seed fill: the three region modes on each depth, the boundary list and
// its profile text, the colour mask mode, the selection, the repeat, Esc in
// the progress, and the whole fill against a plain flood.
#include "tools/shapes/SeedFillTool.h"

#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "platform/core/TimedProgress.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <set>

namespace
{
constexpr UINT kLeft = 0x0001;

// The rows of a layer as text: indices on 1- and 8-bit layers, the position
// in colours (stored 0x00RRGGBB values) on 24-bit ones, '?' for others.
std::vector<std::string> Rows(CTiledImage& layer, const std::vector<DWORD>& colours = {})
{
  if (layer.m_nBits != 24)
    return LayerRows(layer);
  std::vector<std::string> out;
  for (int y = 0; y < layer.m_nHeight; ++y)
  {
    std::string row;
    for (int x = 0; x < layer.m_nWidth; ++x)
    {
      DWORD v = 0;
      layer.GetPixelRaw(&v, x, y);
      const auto at = std::find(colours.begin(), colours.end(), v);
      row += at == colours.end() ? '?' : static_cast<char>('0' + (at - colours.begin()));
    }
    out.push_back(row);
  }
  return out;
}

class SeedFillTest : public ToolBenchTest
{
protected:
  CSeedFillTool* Start() { return m_bench.Start<CSeedFillTool>(650); }
  void Click(int x, int y) { m_bench.Play(Script().Down(x, y).Up(x, y)); }
  CUndoManager& Undo() { return App().m_undo; }
};

TEST_F(SeedFillTest, SameColourOnEachDepthFillsTheFourConnectedRegionAsOneStep)
{
  struct Case
  {
    WORD bits;
    std::vector<DWORD> colours;
  };
  const std::vector<std::string> rows = {"00100", "01100", "00011", "11000"};
  for (const Case& c : {Case{1, {}}, Case{8, {}}, Case{24, {0x000000, 0x102030, 0x405060}}})
  {
    CTiledImage* layer = AddLayer(c.bits, rows, c.colours);
    App().m_nForeIndex = c.bits == 1 ? 1 : 2;
    App().m_crForeColor = RGB(0x40, 0x50, 0x60); // stored as 0x405060: colour 2 of the 24-bit case
    CSeedFillTool* tool = Start();
    const CUndoCheck check(*layer);
    const int steps = Undo().GetUndoCount();
    Click(0, 0);
    EXPECT_EQ(tool->m_nLastResult, SEEDFILL_PAINTED);
    const char fill = c.bits == 1 ? '1' : '2';
    std::vector<std::string> want = {"xx100", "x1100", "xxx11", "11xxx"};
    for (auto& r : want)
      for (char& ch : r)
        ch = ch == 'x' ? fill : ch;
    // (2, 2) to (4, 3) join the region through (2, 3); (0, 3) and (1, 3)
    // touch it only at a corner and stay.
    EXPECT_EQ(Rows(*layer, c.colours), want) << c.bits;
    EXPECT_EQ(Undo().GetUndoCount(), steps + 1);
    ASSERT_EQ(Undo().Undo(), 0);
    EXPECT_TRUE(check.Restored()) << check.Difference();
    EXPECT_TRUE(m_bench.Canvas().Clean());
  }
}

TEST_F(SeedFillTest, ToleranceOneTakesPaletteEntriesOfTheSameColour)
{
  CTiledImage* layer = AddLayer(8, {"0123"});
  layer->m_pPalette[0] = {10, 20, 30, 0};
  layer->m_pPalette[1] = {10, 20, 30, 0}; // the same RGB as entry 0
  layer->m_pPalette[2] = {10, 20, 31, 0}; // one step away
  layer->m_pPalette[3] = {10, 20, 30, 0}; // the same, but behind entry 2
  App().m_nForeIndex = 9;
  CSeedFillTool* tool = Start();
  // A tolerance out of range counts as 0.
  const std::pair<int, std::string> cases[] = {{0, "9123"}, {1, "9923"}, {2, "9999"}, {241, "9123"}};
  for (const auto& [tolerance, want] : cases)
  {
    tool->m_settings.nTolerance = tolerance;
    Click(0, 0);
    EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{want})) << tolerance;
    ASSERT_EQ(Undo().Undo(), 0);
  }
  EXPECT_EQ(tool->m_settings.nTolerance, 0);
}

TEST_F(SeedFillTest, BoundaryColoursStopTheRegionAndASeedOnOneMakesNoStep)
{
  // 24-bit: the list holds COLORREFs, the layer 0x00RRGGBB pixels.
  const DWORD wall = 0x112233; // stored R 0x11, G 0x22, B 0x33
  CTiledImage* layer = AddLayer(24, {"0010", "0121", "0010"}, {0x000000, wall, 0x445566});
  App().m_crForeColor = RGB(0x44, 0x55, 0x66); // stored as colour 2
  CSeedFillTool* tool = Start();
  tool->m_settings.nTolerance = 0;
  tool->m_settings.AddBoundary(RGB(0x11, 0x22, 0x33), 7, false);
  Click(0, 0);
  const std::vector<DWORD> colours = {0x000000, wall, 0x445566};
  EXPECT_EQ(Rows(*layer, colours), (std::vector<std::string>{"2210", "2121", "2210"}));
  // The seed on the wall: nothing traced, no step.
  const int steps = Undo().GetUndoCount();
  const std::vector<BYTE> before = ImageBytes(*layer);
  Click(2, 0);
  EXPECT_EQ(tool->m_nLastResult, SEEDFILL_NONE);
  EXPECT_EQ(Undo().GetUndoCount(), steps);
  EXPECT_EQ(ImageBytes(*layer), before);

  // 8-bit: by index; the tolerance is not used with a list.
  CTiledImage* indexed = AddLayer(8, {"0310", "0010"});
  tool->m_settings.nBoundaryCount = 0;
  tool->m_settings.AddBoundary(0, 1, true);
  tool->m_settings.nTolerance = 200;
  App().m_nForeIndex = 5;
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, 5);
  Click(0, 0);
  EXPECT_EQ(LayerRows(*indexed), (std::vector<std::string>{"5510", "5510"}));
}

TEST_F(SeedFillTest, NotificationsSetTheFillColourAndGrowTheListToThirty)
{
  CTiledImage* layer = AddLayer(8, {"00"});
  CSeedFillTool* tool = Start();
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, RGB(1, 2, 3), -1); // no index on an 8-bit layer: ignored
  EXPECT_NE(tool->m_settings.crFill, RGB(1, 2, 3));
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, RGB(1, 2, 3), 4);
  EXPECT_EQ(tool->m_settings.crFill, RGB(1, 2, 3));
  EXPECT_EQ(tool->m_settings.nFillIndex, 4);
  for (int i = 0; i < 40; ++i)
    tool->OnNotify(TOOL_NOTIFY_BACK_COLOR, RGB(i, 0, 0), i % 35);
  EXPECT_EQ(tool->m_settings.nBoundaryCount, 30);
  tool->m_settings.nBoundaryCount = 2;
  tool->OnNotify(TOOL_NOTIFY_BACK_COLOR, RGB(9, 9, 9), 1); // index 1 listed already
  EXPECT_EQ(tool->m_settings.nBoundaryCount, 2);
  EXPECT_NE(layer, nullptr);
  // On a 1-bit layer the list does not hold.
  AddLayer(1, {"01"});
  tool->OnNotify(TOOL_NOTIFY_BACK_COLOR, RGB(77, 0, 0), 0);
  EXPECT_EQ(tool->m_settings.nBoundaryCount, 0);
}

TEST_F(SeedFillTest, ProtectedColoursArePaintedAndTheMaskModeComesBackEvenWhenTheFillThrows)
{
  CTiledImage* layer = AddLayer(8, {"0000"});
  layer->m_nColorMaskMode = 2; // index 0 protected
  layer->m_nProtectCount = 1;
  layer->m_aProtectColors[0] = 0;
  App().m_nForeIndex = 4;
  Start();
  Click(1, 0);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"4444"}));
  EXPECT_EQ(layer->m_nColorMaskMode, 2);

  // A progress window that throws (memory running out while it opens).
  class CThrowing : public CProgressBackend
  {
  public:
    void Begin(CTimedProgressCtrl*) override {}
    int Step(CTimedProgressCtrl*) override { throw std::bad_alloc(); }
    void End(CTimedProgressCtrl*) override {}
  } throwing;
  CProgressBackend* old = SetProgressBackend(&throwing);
  Click(1, 0);
  SetProgressBackend(old);
  EXPECT_EQ(layer->m_nColorMaskMode, 2);
  EXPECT_EQ(Host().m_messages, (std::vector<int>{-1}));
  // The step was closed: Undo takes back the step whose save came first.
  EXPECT_EQ(Undo().Undo(), 0);
}

TEST_F(SeedFillTest, SelectionLimitsThePaintAndUndoUsesTheTracedRectangle)
{
  CTiledImage* layer = AddLayer(8, {"00000", "00000", "00100"});
  SetSelection(RECT{1, 0, 3, 2}, {{1, 0}, {2, 0}, {2, 1}});
  App().m_bRegionValid = TRUE;
  App().m_nForeIndex = 7;
  Start();
  const CUndoCheck check(*layer);
  Click(0, 0);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"07700", "00700", "00100"}));
  const CUndoRecord* record = Undo().GetNewestRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ((std::vector<int>{record->x, record->y, record->cx, record->cy}), (std::vector<int>{0, 0, 5, 3}));
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_TRUE(check.Restored());
}

TEST_F(SeedFillTest, EscAtRunKKeepsTheRunsBeforeAndOneUndoTakesThemBack)
{
  CTiledImage* layer = AddLayer(8, {"000", "000", "000", "000"});
  App().m_nForeIndex = 3;
  CSeedFillTool* tool = Start();
  const CUndoCheck check(*layer);
  m_bench.Progress().m_nEscAt = 3;
  Click(0, 0);
  EXPECT_EQ(tool->m_nLastRuns, 4);
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"333", "333", "000", "000"}));
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_TRUE(check.Restored());
  EXPECT_TRUE(Undo().IsEmpty());
}

TEST_F(SeedFillTest, RightDoubleClickPicksTheForegroundColourFromTheView)
{
  AddLayer(8, {"00", "00"});
  Start();
  m_bench.Play(Script().RDblClk(1, 0));
  EXPECT_EQ(Host().CountOf("PickViewColor 1 1 0"), 1);
}

TEST_F(SeedFillTest, ClickOutsideALayerWithoutRepeatPaintsNothing)
{
  CTiledImage* layer = AddLayer(8, {"00", "00"});
  CSeedFillTool* tool = Start();
  const std::vector<BYTE> before = ImageBytes(*layer);
  Click(5, 5);
  EXPECT_EQ(ImageBytes(*layer), before);
  EXPECT_NE(tool->m_nLastResult, SEEDFILL_PAINTED);
}

TEST(SeedFillSettingsTest, BoundaryTextReadsCompleteEntriesOnlyWithinItsLimits)
{
  struct Case
  {
    std::string text;
    int count;
  };
  const std::string entry = "1 2 3,4, ";
  std::string many = "99,";
  for (int i = 0; i < 40; ++i)
    many += entry;
  std::string longText = "30,";
  while (longText.size() < 2000)
    longText += entry;
  const Case cases[] = {
      {"0 0 0 0 0", 0},
      {"2,10 20 30,4, 50 60 70,8, ", 2},
      {"3,10 20 30,4, 50 60", 1}, // one complete entry
      {"1,10 20 30,4, 50 60 70,8, ", 1},
      {"-5,10 20 30,4, ", 0},
      {"2147483647999,1 2 3,4, 5 6 7,8, ", 2}, // a huge count saturates
      {many, 30},
      {longText, 30},
      {"", 0},
      {",,, ,", 0},
  };
  for (const Case& c : cases)
  {
    SEEDFILLSETTINGS s;
    s.ParseBoundary(c.text.c_str());
    EXPECT_EQ(s.nBoundaryCount, c.count) << c.text.substr(0, 40);
  }
  // Only the first 965 characters count: 107 entries of 9 characters fit
  // there, but a text whose entries start after them gives none.
  std::string late(965, ' ');
  late.replace(0, 2, "5,");
  late += "1 2 3,4, ";
  SEEDFILLSETTINGS s;
  s.ParseBoundary(late.c_str());
  EXPECT_EQ(s.nBoundaryCount, 0);

  // Colours cut to 8 bits; the text round-trips.
  s.ParseBoundary("2,300 2 3,4, 5 6 7,280, ");
  ASSERT_EQ(s.nBoundaryCount, 2);
  EXPECT_EQ(s.aBoundary[0].cr, RGB(300 & 0xFF, 2, 3));
  EXPECT_EQ(s.FormatBoundary(), "2,44 2 3,4, 5 6 7,280, ");
}

TEST_F(SeedFillTest, BoundaryListLivesInTheProfile)
{
  AddLayer(8, {"00"});
  WriteProfileString("Paint", "BoundaryColor", "1,1 2 3,9, ");
  CSeedFillTool* tool = Start();
  ASSERT_EQ(tool->m_settings.nBoundaryCount, 1);
  tool->m_settings.AddBoundary(RGB(4, 5, 6), 10, true);
  g_paintContext.DeleteCurrentTool();
  // (the profile keeps values without their trailing blank)
  EXPECT_EQ(GetProfileString("Paint", "BoundaryColor", ""), "2,1 2 3,9, 4 5 6,10,");
}

// --- Against a plain flood ------------------------------------------------------------

// The image pixels a 4-connected flood from the seed reaches, stepping through
// the plane of the repeat and testing each pixel's value.
std::set<std::pair<int, int>> PlainFlood(CTiledImage& layer, POINT seed)
{
  std::set<std::pair<int, int>> region;
  const RECT extent = layer.m_bRepeat ? layer.GetRepeatExtent() : RECT{0, 0, layer.m_nWidth, layer.m_nHeight};
  auto valueAt = [&](int x, int y, DWORD* v) {
    if (x < extent.left || x >= extent.right || y < extent.top || y >= extent.bottom)
      return false;
    if (layer.m_bRepeat ? layer.MapRepeat(&x, &y) == 4 : false)
      return false;
    layer.GetPixelRaw(v, x, y);
    return true;
  };
  DWORD seedValue = 0;
  if (!valueAt(seed.x, seed.y, &seedValue))
    return region;
  std::deque<POINT> todo{seed};
  std::set<std::pair<int, int>> seen;
  while (!todo.empty())
  {
    const POINT p = todo.front();
    todo.pop_front();
    DWORD v = 0;
    if (!valueAt(p.x, p.y, &v) || v != seedValue)
      continue;
    int mx = p.x, my = p.y;
    if (layer.m_bRepeat)
      layer.MapRepeat(&mx, &my);
    if (!seen.insert({mx, my}).second)
      continue;
    region.insert({mx, my});
    for (POINT n : {POINT{p.x + 1, p.y}, POINT{p.x - 1, p.y}, POINT{p.x, p.y + 1}, POINT{p.x, p.y - 1}})
      todo.push_back(n);
  }
  return region;
}

TEST_F(SeedFillTest, EqualsAPlainFloodOnRandomImagesAcrossTheRepeat)
{
  struct Case
  {
    int type; // 0: repeat off
    int dropNum, dropDen;
  };
  const DWORD colours[3] = {0x102030, 0x405060, 0x708090};
  std::mt19937 rng(43);
  for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{1, 1, 2}, Case{3, 1, 1}})
    for (int trial = 0; trial < 12; ++trial)
    {
      std::vector<std::string> rows(24, std::string(24, '0'));
      for (auto& r : rows)
        for (char& ch : r)
          ch = static_cast<char>('0' + (rng() % 100 < 60 ? 0 : 1 + rng() % 2));
      CTiledImage* layer = AddLayer(24, rows, {colours[0], colours[1], colours[2]});
      layer->m_bRepeat = c.type != 0;
      layer->m_nRepeatType = c.type ? c.type : 1;
      layer->m_nDropNum = c.dropNum;
      layer->m_nDropDen = c.dropDen;
      const POINT seed{static_cast<int>(rng() % 24), static_cast<int>(rng() % 24)};
      const auto region = PlainFlood(*layer, seed);
      std::vector<std::string> want = rows;
      for (auto [x, y] : region)
        want[y][x] = '3';
      App().m_crForeColor = RGB(0xAA, 0xBB, 0xCC);
      Start();
      Click(seed.x, seed.y);
      ASSERT_EQ(Rows(*layer, {colours[0], colours[1], colours[2], 0xAABBCC}), want) << "type " << c.type << " drop " << c.dropNum << "/" << c.dropDen << " trial " << trial
                           << " seed " << seed.x << "," << seed.y;
    }
}

// A region large enough to be painted from several threads: the same pixels
// as a plain flood on each depth, protected colours painted, a selection
// honoured through the one-by-one path, and Esc at the second batch of runs
// keeping the first batch while one Undo restores the whole layer.
TEST_F(SeedFillTest, LargeRegionsPaintedOnThreadsEqualAPlainFloodAndStopAtEsc)
{
  constexpr int kW = 1100, kH = 1000;
  std::mt19937 rng(7);
  // Walls of colour 1 with gaps: the region winds through most of the layer.
  std::vector<std::string> rows(kH, std::string(kW, '0'));
  for (int y = 5; y < kH; y += 37)
    for (int x = 0; x < kW; ++x)
      rows[y][x] = rng() % 100 < 97 ? '1' : '0';
  // Dots of colour 2 split the rows into many runs: hundreds of batches.
  for (int k = 0; k < 40000; ++k)
    rows[rng() % kH][rng() % kW] = '2';
  const POINT seed{kW / 2, kH / 2 + 1};
  // The plain flood, 4-connected, without a repeat.
  std::vector<std::string> want = rows;
  {
    const char c = rows[seed.y][seed.x];
    std::vector<POINT> todo{seed};
    want[seed.y][seed.x] = '3';
    while (!todo.empty())
    {
      const POINT p = todo.back();
      todo.pop_back();
      for (POINT n : {POINT{p.x + 1, p.y}, POINT{p.x - 1, p.y}, POINT{p.x, p.y + 1}, POINT{p.x, p.y - 1}})
        if (n.x >= 0 && n.y >= 0 && n.x < kW && n.y < kH && want[n.y][n.x] == c)
        {
          want[n.y][n.x] = '3';
          todo.push_back(n);
        }
    }
  }
  const std::vector<DWORD> colours = {0x102030, 0x405060, 0x708090, 0xAABBCC};
  for (WORD bits : {WORD(8), WORD(24)})
  {
    CTiledImage* layer = AddLayer(bits, rows, {colours[0], colours[1], colours[2]});
    // Protected colours are painted over all the same.
    layer->m_nColorMaskMode = 2;
    layer->m_nProtectCount = 1;
    layer->m_aProtectColors[0] = 0;
    App().m_crForeColor = RGB(0xAA, 0xBB, 0xCC);
    App().m_nForeIndex = 3;
    Start();
    Click(seed.x, seed.y);
    ASSERT_EQ(Rows(*layer, colours), want) << bits << " bits";
    EXPECT_EQ(layer->m_nColorMaskMode, 2);
  }

  CTiledImage* layer = AddLayer(24, rows, {colours[0], colours[1], colours[2]});
  App().m_crForeColor = RGB(0xAA, 0xBB, 0xCC);
  CSeedFillTool* tool = Start();
  const CUndoCheck check(*layer);
  // Esc at the second step of this fill.
  m_bench.Progress().m_nEscAt = m_bench.Progress().m_nSteps + 2;
  Click(seed.x, seed.y);
  ASSERT_GT(tool->m_nLastRuns, 20000);
  const std::vector<std::string> got = Rows(*layer, colours);
  // Row 0 holds the region's first runs, fewer than a batch, and is
  // painted; the bottom row, which the last runs reach, is not.
  EXPECT_EQ(got[0], want[0]);
  EXPECT_EQ(got[kH - 1], rows[kH - 1]);
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_TRUE(check.Restored());
}
} // namespace
