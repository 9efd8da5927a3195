// The join tools' first phase (file, depths, common palette, stacking) and
// the marking of pairs through the harness.
#include "tests/tools/selection/JoinTestSupport.h"

#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"
#include "tools/selection/SelectionTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
// A 60 x 80 picture written by PIL: RGB, or a 256-colour palette image; the
// colours PIL reads back come as one "RRGGBB" word per pixel, row by row.
std::vector<DWORD> PilPicture(const std::string& path, bool indexed)
{
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "w, h = 60, 80\n"
      "if sys.argv[2] == 'P':\n"
      "  im = Image.new('P', (w, h))\n"
      "  im.putpalette(sum([[i * 37 % 256, i * 91 % 256, i * 53 % 256] for i in range(256)], []))\n"
      "  im.putdata([(x * 3 + y * 5) % 256 for y in range(h) for x in range(w)])\n"
      "else:\n"
      "  im = Image.new('RGB', (w, h))\n"
      "  im.putdata([(x * 4 % 256, y * 3 % 256, x * y % 256) for y in range(h) for x in range(w)])\n"
      "im.save(sys.argv[1])\n"
      "im = Image.open(sys.argv[1]).convert('RGB')\n"
      "print(' '.join('%02x%02x%02x' % p for p in im.getdata()))\n";
  const std::string out = RunAndRead("/usr/bin/python3 -c \"" + script + "\" '" + path + "' " +
                                     (indexed ? "P" : "RGB"));
  std::vector<DWORD> colours;
  std::istringstream words(out);
  std::string word;
  while (words >> word)
    colours.push_back(static_cast<DWORD>(std::strtoul(word.c_str(), nullptr, 16)));
  return colours;
}

DWORD Distance(DWORD a, DWORD b)
{
  const int dr = int(a >> 16 & 255) - int(b >> 16 & 255), dg = int(a >> 8 & 255) - int(b >> 8 & 255),
            db = int(a & 255) - int(b & 255);
  return static_cast<DWORD>(dr * dr + dg * dg + db * db);
}

// The colour at (x, y) is wanted, or on a merged palette the nearest to it of
// the merged colours (the indices below 230 the layer uses).
::testing::AssertionResult ShowsNearest(CTiledImage& layer, const std::vector<bool>& used, int x, int y, DWORD wanted,
                                        bool merged)
{
  const DWORD got = ColourAt(layer, x, y);
  if (!merged)
    return got == wanted ? ::testing::AssertionSuccess()
                         : ::testing::AssertionFailure() << "pixel " << x << "," << y << " " << std::hex << got;
  DWORD best = 0xFFFFFFFF;
  for (int i = 0; i < 230; ++i)
  {
    if (!used[i])
      continue;
    const RGBQUAD& q = layer.m_pPalette[i];
    best = std::min(best, Distance(wanted, RGB(q.rgbBlue, q.rgbGreen, q.rgbRed)));
  }
  DWORD index = 0;
  layer.GetPixelRaw(&index, x, y);
  if (index < 230 && Distance(wanted, got) == best)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << x << "," << y << " index " << index << " not the nearest";
}

class JoinStackTest : public ::testing::Test
{
protected:
  JoinStackTest() { RegisterSelectionTools(); }
  ~JoinStackTest() override { ResetToolFactories(); }
  // The tool as its command makes it: null when the command reported a
  // failure and left no tool.
  CPaintTool* Command(UINT id)
  {
    g_paintContext.DeleteCurrentTool();
    TOOLARGS args;
    m_join.m_bench.Host().m_nCommand = id;
    std::unique_ptr<CPaintTool> tool = FindToolFactory(id)->factory(args);
    m_join.m_bench.Host().m_nCommand = 0;
    g_paintContext.m_pTool = tool.release();
    return g_paintContext.m_pTool;
  }
  CJoinBench m_join;
};
} // namespace

TEST_F(JoinStackTest, SecondImagesOfEveryFormatStackBelowAndBeside)
{
  struct CASE
  {
    const char* file;
    bool indexed;
  };
  const CASE cases[] = {{"pil.bmp", false}, {"pil.tif", false}, {"pil.pcx", false},
                        {"pil8.bmp", true}, {"pil8.tif", true}, {"pil8.pcx", true}};
  for (const CASE& c : cases)
    for (UINT command : {32949u, 32950u})
    {
      SCOPED_TRACE(std::string(c.file) + (command == 32949 ? " vertical" : " horizontal"));
      m_join.m_path = m_join.m_bench.Folder() + "/" + c.file;
      const std::vector<DWORD> pil = PilPicture(m_join.m_path, c.indexed);
      ASSERT_EQ(pil.size(), 60u * 80u);
      auto first = MakeFixture(c.indexed ? 8 : 24, 100, 50);
      // The fixture's 8-bit palette is grey, PIL's colourful: both remap.
      first->m_nDpi = 150;
      std::vector<DWORD> firstColours;
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
          firstColours.push_back(ColourAt(*first, x, y));
      m_join.m_bench.SetLayers({first.get()});
      ASSERT_NE(Command(command), nullptr);
      CTiledImage& stacked = *m_join.Layer();
      ASSERT_NE(&stacked, first.get());
      const bool vertical = command == 32949;
      EXPECT_EQ(stacked.m_nWidth, vertical ? 100 : 160);
      EXPECT_EQ(stacked.m_nHeight, vertical ? 130 : 80);
      EXPECT_EQ(stacked.m_nDpi, 150);
      const POINT origin = vertical ? POINT{0, 50} : POINT{100, 0};
      std::vector<bool> used(256, false);
      for (BYTE b : ImageBytes(stacked))
        used[b] = true;
      int faults = 0;
      for (int y = 0; y < 50 && faults < 3; ++y)
        for (int x = 0; x < 100 && faults < 3; ++x)
          faults += !ShowsNearest(stacked, used, x, y, firstColours[y * 100 + x], c.indexed);
      for (int y = 0; y < 80 && faults < 3; ++y)
        for (int x = 0; x < 60 && faults < 3; ++x)
          faults += !ShowsNearest(stacked, used, origin.x + x, origin.y + y, pil[y * 60 + x], c.indexed);
      EXPECT_EQ(faults, 0);
      // Outside both images the blank fill stays.
      DWORD blank = 0;
      stacked.GetPixelRaw(&blank, vertical ? 80 : 50, vertical ? 100 : 70);
      EXPECT_EQ(blank, c.indexed ? 255u : 0xFFFFFFu);
      EXPECT_TRUE(m_join.m_bench.Host().m_messages.empty());
    }
}

TEST_F(JoinStackTest, EqualPalettesStackWithoutRemapping)
{
  auto first = MakeFixture(8, 30, 20);
  auto second = MakeFixture(8, 20, 10);
  second->SetPixelRaw(254, 3, 4);
  m_join.m_path = m_join.Save(*second, "same.zuf");
  const std::vector<BYTE> a = ImageBytes(*first), b = ImageBytes(*second);
  m_join.m_bench.SetLayers({first.get()});
  ASSERT_NE(Command(32949), nullptr);
  CTiledImage& stacked = *m_join.Layer();
  ASSERT_EQ(stacked.m_nHeight, 30);
  const std::vector<BYTE> all = ImageBytes(stacked);
  for (int y = 0; y < 20; ++y)
    EXPECT_TRUE(std::equal(a.begin() + y * 30, a.begin() + y * 30 + 30, all.begin() + y * 30));
  for (int y = 0; y < 10; ++y)
    EXPECT_TRUE(std::equal(b.begin() + y * 20, b.begin() + y * 20 + 20, all.begin() + (20 + y) * 30));
  EXPECT_EQ(std::memcmp(stacked.m_pPalette, first->m_pPalette, 3), 0);
}

TEST_F(JoinStackTest, RefusalsLeaveTheLayer)
{
  auto first = MakeFixture(24, 30, 20);
  auto eight = MakeFixture(8, 10, 10);
  const std::vector<BYTE> before = ImageBytes(*first);
  CToolHost& host = m_join.m_bench.Host();
  m_join.m_bench.SetLayers({first.get()});

  // Different depths: one box, no change, an inactive tool that the next
  // click removes.
  m_join.m_path = m_join.Save(*eight, "eight.bmp");
  ASSERT_NE(Command(32949), nullptr);
  EXPECT_EQ(host.m_messages, std::vector<int>{IDS_JOIN_BITCOUNT});
  EXPECT_EQ(host.m_messageTexts.back(), "BitCount1 != BitCount2");
  EXPECT_EQ(m_join.Layer(), first.get());
  m_join.m_bench.Play(Script().Click({10, 10}));
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);

  // Cancel: nothing shown, the layer kept, the next click ends the tool.
  m_join.m_path.clear();
  ASSERT_NE(Command(32950), nullptr);
  m_join.m_bench.Play(Script().Key(' '));
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(host.m_messages.size(), 1u);

  // An unreadable file and Esc in the stacking: one box each, no tool.
  m_join.m_path = m_join.m_bench.Folder() + "/junk.bmp";
  std::FILE* junk = std::fopen(m_join.m_path.c_str(), "wb");
  std::fputs("not a picture", junk);
  std::fclose(junk);
  EXPECT_EQ(Command(32949), nullptr);
  EXPECT_EQ(host.m_messages.size(), 2u);
  auto same = MakeFixture(24, 30, 20);
  m_join.m_path = m_join.Save(*same, "same.bmp");
  m_join.m_bench.Progress().m_nEscAt = 5;
  EXPECT_EQ(Command(32949), nullptr);
  EXPECT_EQ(host.m_messages.back(), IDS_USER_BREAK);
  EXPECT_EQ(host.m_messages.size(), 3u);
  EXPECT_EQ(m_join.Layer(), first.get());
  EXPECT_EQ(ImageBytes(*first), before);
  EXPECT_TRUE(m_join.m_results.empty());
}

namespace
{
// A vertical join of two 24-bit 40 x 20 images, shown at zoom.
class JoinPairsTest : public ::testing::Test
{
protected:
  CJoinVerticalTool* Start(int zoom)
  {
    m_first = MakeFixture(24, 40, 20);
    auto second = MakeFixture(24, 40, 20);
    m_join.m_path = m_join.Save(*second, "second.bmp");
    m_join.m_bench.SetLayers({m_first.get()});
    m_join.m_bench.SetView(zoom, 20, 20);
    return m_join.m_bench.Start<CJoinVerticalTool>(32949);
  }
  POINT At(int x, int y) { return m_join.m_bench.Host().ClientOf(x, y); }
  void Pair(POINT from, POINT to) { m_join.m_bench.Play(Script().Drag(At(from.x, from.y), At(to.x, to.y))); }
  CJoinBench m_join;
  std::unique_ptr<CTiledImage> m_first;
};
} // namespace

TEST_F(JoinPairsTest, PairsRunFromTheFirstImageIntoTheSecond)
{
  CJoinVerticalTool* tool = Start(2);
  Pair({8, 4}, {8, 28});
  Pair({30, 30}, {30, 10}); // from the second image into the first: dropped
  Pair({20, 2}, {20, 10});  // ends inside the first image: dropped
  ASSERT_EQ(tool->m_nPairs, 1);
  EXPECT_EQ(tool->m_ptFirstEnd[0].x, 8);
  EXPECT_EQ(tool->m_ptFirstEnd[0].y, 4);
  EXPECT_EQ(tool->m_ptSecondEnd[0].y, 28);
  // A second pair draws the end lines and every pair line (XOR, on screen).
  Pair({32, 6}, {32, 26});
  m_join.m_bench.Repaint();
  EXPECT_EQ(m_join.m_bench.Canvas().ShowsNow().size(), 4u);
  // Dragging a first-image end moves it and keeps its pair.
  m_join.m_bench.Play(Script().Move(At(8, 4).x, At(8, 4).y).Drag(At(8, 4), At(10, 5)));
  EXPECT_EQ(tool->m_ptFirstEnd[0].x, 10);
  EXPECT_EQ(tool->m_nPairs, 2);
  // Esc and X remove the last pair, F9 nothing, a right double click all.
  Pair({20, 5}, {20, 25});
  m_join.m_bench.Play(Script().Key(0x78));
  EXPECT_EQ(tool->m_nPairs, 3);
  m_join.m_bench.Play(Script().Key(27));
  EXPECT_EQ(tool->m_nPairs, 2);
  m_join.m_bench.Play(Script().Key('X'));
  EXPECT_EQ(tool->m_nPairs, 1);
  // Space with one pair asks nothing.
  m_join.m_bench.Play(Script().Key(' '));
  EXPECT_TRUE(m_join.m_bench.Host().m_messages.empty());
  Pair({30, 5}, {30, 25});
  m_join.m_bench.Play(Script().RDblClk(At(1, 1).x, At(1, 1).y));
  EXPECT_EQ(tool->m_nPairs, 0);
  EXPECT_TRUE(m_join.m_bench.Canvas().Clean());
}

TEST_F(JoinPairsTest, EndsAreHitWithinTheZoomsTolerance)
{
  struct CASE
  {
    int zoom;
    POINT cursor; // layer pixel of the pointer
    const char* status;
  };
  // Pair i has its ends at (5 + 10i, 8) and (5 + 10i, 30); at zoom 2 an end
  // is hit 4 pixels left of and above the pointer and 3 right and below.
  const CASE cases[] = {
      {2, {39, 12}, "3"},     {2, {35, 30}, "10003"}, {2, {32, 5}, "3"},  {2, {31, 8}, "-1"},
      {2, {35, 4}, "-1"},     {2, {35, 33}, "10003"}, {2, {20, 20}, "-1"}, {-4, {64, 8}, "3"},
      {-4, {44, 44}, "10001"}, {-4, {68, 8}, "-1"},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.cursor.x) + "," + std::to_string(c.cursor.y));
    CJoinVerticalTool* tool = Start(c.zoom);
    for (int i = 0; i < 4; ++i)
    {
      tool->m_ptFirstEnd[i] = {5 + 10 * i, 8};
      tool->m_ptSecondEnd[i] = {5 + 10 * i, 30};
    }
    tool->m_nPairs = 4;
    const POINT p = At(c.cursor.x, c.cursor.y);
    m_join.m_bench.Play(Script().Move(p.x, p.y));
    EXPECT_EQ(m_join.m_bench.Host().Status(), c.status);
    EXPECT_EQ(m_join.m_bench.Host().Cursor(), std::string(c.status) == "-1" ? 205 : 134);
  }
}

TEST_F(JoinPairsTest, SpaceAsksAndJoinsThenTheToolEnds)
{
  CJoinVerticalTool* tool = Start(1);
  (void)tool;
  Pair({5, 10}, {5, 30});
  Pair({35, 10}, {35, 30});
  m_join.m_bench.Host().m_answers = {IDNO};
  m_join.m_bench.Play(Script().Key(' '));
  EXPECT_EQ(m_join.m_bench.Host().m_messages, std::vector<int>{IDS_JOIN_ANTIALIAS});
  EXPECT_EQ(m_join.m_bench.Host().m_messageTexts.back(), "Anti-alias ?");
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  ASSERT_EQ(m_join.m_results.size(), 2u);
  EXPECT_EQ(m_join.Layer(), m_join.m_results.back().get());
}
