// Isolated noise: which patches count as specks (Area, Length, the chosen
// index, the search window), where their colour comes from, the box, one
// undo step per click, and no work on a layer that is not 8-bit.
#include "adjust/IsolatedNoise.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace
{
using Rows = std::vector<std::string>;

// The removal done the plain way: the whole search window read from the
// layer again before every judgement, every flood marking from scratch.
int RemoveByRereading(CTiledImage* image, int x, int y, int width, int height, int area, int length, int colour)
{
  const NOISELIMITS lim = EffectiveNoiseLimits(area, length);
  const int wl = x - width - 2, wt = y - height - 2, ww = width + 4, wh = height + 4;
  auto at = [&](int c, int r) {
    BYTE b = 0xFF;
    image->GetRow(wl + c, wt + r, 1, &b, 0xFFFFFF);
    return b;
  };
  int removed = 0;
  std::vector<BYTE> previous(size_t(ww), 0);
  for (int r = 0; r < wh; ++r)
  {
    for (int c = 0; c < ww;)
    {
      const BYTE v = at(c, r);
      int end = c + 1;
      while (end < ww && at(end, r) == v)
        ++end;
      const int start = c;
      c = end;
      if ((colour >= 0 && v != colour) || end - start > lim.nLength)
        continue;
      if (r > 0 && std::find(previous.begin() + start, previous.begin() + end, v) != previous.begin() + end)
        continue;
      std::vector<std::pair<int, int>> patch{{start, r}};
      std::vector<BYTE> seen(size_t(ww) * size_t(wh), 0);
      seen[size_t(r) * ww + start] = 1;
      bool small = true;
      for (size_t i = 0; i < patch.size() && small; ++i)
        for (auto [dc, dr] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{1, 0}, std::pair{0, 1}})
        {
          const int pc = patch[i].first + dc, pr = patch[i].second + dr;
          if (pc < 0 || pr < 0 || pc >= ww || pr >= wh || seen[size_t(pr) * ww + pc] || at(pc, pr) != v)
            continue;
          if (int(patch.size()) >= lim.nArea + 1)
          {
            small = false;
            break;
          }
          seen[size_t(pr) * ww + pc] = 1;
          patch.push_back({pc, pr});
        }
      std::uint32_t x0 = UINT32_MAX, x1 = 0, y0 = UINT32_MAX, y1 = 0;
      for (auto [pc, pr] : patch)
      {
        x0 = std::min(x0, std::uint32_t(wl + pc)), x1 = std::max(x1, std::uint32_t(wl + pc));
        y0 = std::min(y0, std::uint32_t(wt + pr)), y1 = std::max(y1, std::uint32_t(wt + pr));
      }
      if (!small || x1 - x0 >= std::uint32_t(lim.nLength) || y1 - y0 >= std::uint32_t(lim.nLength))
        continue;
      const int sx = wl + start, sy = wt + r;
      BYTE with = 0xFF;
      image->GetRow(sx != 0 ? sx - 1 : sx, sx != 0 ? sy : sy - 1, 1, &with, 0xFFFFFF);
      for (auto [pc, pr] : patch)
        if (wl + pc >= x - width && wl + pc <= x && wt + pr >= y - height && wt + pr <= y)
          image->PutRow(wl + pc, wt + pr, 1, &with);
      ++removed;
    }
    for (int c = 0; c < ww; ++c)
      previous[size_t(c)] = at(c, r);
  }
  return removed;
}

// Rows of random indices 0 .. inks - 1.
Rows GrainyRows(int height, int width, int inks, std::mt19937& random)
{
  Rows rows(size_t(height), std::string(size_t(width), '0'));
  for (std::string& row : rows)
    for (char& ch : row)
      ch = char('0' + random() % unsigned(inks));
  return rows;
}

class IsolatedNoiseTest : public ToolBenchTest
{
protected:
  // A click of the tool with the box's lower right corner at (x, y).
  CIsolatedNoiseTool* Click(int x, int y, int box, int area, int length, int colour = -1)
  {
    auto* tool = m_bench.Start<CIsolatedNoiseTool>(32953);
    tool->m_nBoxWidth = tool->m_nBoxHeight = box;
    tool->m_nArea = area;
    tool->m_nLength = length;
    tool->m_nColor = colour;
    m_bench.Play(Script().Move(x, y).Down(x, y).Up(x, y).Leave());
    return tool;
  }
};

TEST_F(IsolatedNoiseTest, SpecksByAreaLengthAndIndex)
{
  const Rows layer = {"0000000", "0100220", "0000000", "0003000", "0000000"};
  struct
  {
    int area, length, colour;
    Rows expected;
  } cases[] = {
    // A two-pixel speck has an extent of 1, which reaches Length 1.
    {1, 1, -1, {"0000000", "0000220", "0000000", "0000000", "0000000"}},
    {2, 2, -1, {"0000000", "0000000", "0000000", "0000000", "0000000"}},
    // Length above Area acts as Area.
    {1, 9, -1, {"0000000", "0000220", "0000000", "0000000", "0000000"}},
    {1, 1, 3, {"0000000", "0100220", "0000000", "0000000", "0000000"}},
    {2, 2, 2, {"0000000", "0100000", "0000000", "0003000", "0000000"}},
  };
  for (const auto& c : cases)
  {
    CTiledImage* image = AddLayer(8, layer);
    Click(6, 4, 6, c.area, c.length, c.colour);
    EXPECT_EQ(LayerRows(*image), c.expected) << c.area << " " << c.length << " " << c.colour;
  }
}

TEST_F(IsolatedNoiseTest, EffectiveLimits)
{
  EXPECT_EQ(EffectiveNoiseLimits(500, 500).nArea, 200);
  EXPECT_EQ(EffectiveNoiseLimits(500, 500).nLength, 200);
  EXPECT_EQ(EffectiveNoiseLimits(0, 7).nArea, 1);
  EXPECT_EQ(EffectiveNoiseLimits(10, 3).nLength, 3);
}

TEST_F(IsolatedNoiseTest, SpeckIsRepaintedOnlyInsideTheBox)
{
  CTiledImage* image = AddLayer(8, {"00000000", "00000000", "01110000", "00000000", "00000000"});
  // Box x 2..5, y 1..3: the speck's first pixel lies left of it.
  Click(5, 3, 3, 3, 3);
  EXPECT_EQ(LayerRows(*image), (Rows{"00000000", "00000000", "01000000", "00000000", "00000000"}));
}

TEST_F(IsolatedNoiseTest, PatchIsJudgedByItsPartInsideTheWindow)
{
  // A line of six pixels is too long for Length 5, but the window (rows -1
  // to 5) holds four of them; the box (rows 1 to 4) repaints three.
  CTiledImage* image = AddLayer(8, {"0000000", "0000000", "0001000", "0001000", "0001000", "0001000", "0001000",
                                    "0001000"});
  Click(5, 4, 3, 5, 5);
  EXPECT_EQ(LayerRows(*image), (Rows{"0000000", "0000000", "0000000", "0000000", "0000000", "0001000", "0001000",
                                     "0001000"}));
}

TEST_F(IsolatedNoiseTest, SeedAtOriginTakesItsRightNeighbour)
{
  CTiledImage* image = AddLayer(8, {"1222", "2222", "2222"});
  Click(2, 2, 2, 1, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"2222", "2222", "2222"}));
  // On the top row the left neighbour gives the colour.
  image = AddLayer(8, {"2322", "2222", "2222"});
  Click(3, 2, 3, 1, 1);
  EXPECT_EQ(LayerRows(*image), (Rows{"2222", "2222", "2222"}));
}

TEST_F(IsolatedNoiseTest, WhitePatchAcrossTheLeftEdgeIsNotNoise)
{
  CTiledImage* image = AddLayer(8, {"0000", "0000", "0000", "0000", "0000", "0000", "0000"});
  image->SetPixelRaw(255, 0, 4);
  image->m_bModified = FALSE;
  // The outside columns read as 255 and join the patch; taken as unsigned
  // numbers their x makes the extent huge.
  EXPECT_EQ(RemoveIsolatedNoise(image, 2, 5, 2, 2, 20, 20, -1), 0);
  EXPECT_FALSE(image->m_bModified);
}

TEST_F(IsolatedNoiseTest, GrainyLayersMatchRereadingTheWindowAfterEveryRemoval)
{
  // Specks whose new colour joins or splits their neighbours change what the
  // later runs of the window see.
  std::mt19937 random(69);
  for (int round = 0; round < 40; ++round)
  {
    const Rows rows = GrainyRows(14, 17, 2 + round % 3, random);
    CTiledImage* ours = AddLayer(8, rows);
    CTiledImage* plain = AddLayer(8, rows);
    // The window starts right of the layer's first column: no speck is
    // seeded at the origin, whose colour rule the plain way leaves out.
    const int x = 5 + int(random() % 14), y = 3 + int(random() % 13), box = 2 + int(random() % unsigned(x - 4));
    const int area = 1 + int(random() % 6), length = 1 + int(random() % 4), colour = int(random() % 5) - 2;
    SCOPED_TRACE(::testing::Message() << "round " << round << " at " << x << "," << y << " box " << box);
    const int removed = RemoveIsolatedNoise(ours, x, y, box, box, area, length, colour < 0 ? -1 : colour);
    EXPECT_EQ(removed, RemoveByRereading(plain, x, y, box, box, area, length, colour < 0 ? -1 : colour));
    EXPECT_EQ(LayerRows(*ours), LayerRows(*plain));
  }
}

TEST_F(IsolatedNoiseTest, RepeatingLayersMatchRereadingTheWindowAfterEveryRemoval)
{
  // A box larger than the repeat unit at the layer's lower right corner:
  // the window shows every stored pixel several times (shifted by the
  // drop, or mirrored and turned), so each write must be taken back at all
  // the places that show it. The window starts right of and below the
  // origin, whose colour rule the plain way leaves out.
  struct
  {
    int type, dropNum, dropDen;
  } repeats[] = {{1, 1, 2}, {2, 1, 3}, {1, 0, 1}, {3, 1, 1}, {4, 1, 1}, {6, 1, 1}, {13, 1, 1}};
  std::mt19937 random(169);
  for (const auto& rep : repeats)
    for (int round = 0; round < 6; ++round)
    {
      const Rows rows = GrainyRows(5 + round % 3, 6 + round % 2, 2 + round % 3, random);
      CTiledImage* ours = AddLayer(8, rows);
      CTiledImage* plain = AddLayer(8, rows);
      for (CTiledImage* layer : {ours, plain})
      {
        layer->m_bRepeat = TRUE;
        layer->m_nRepeatType = rep.type;
        layer->m_nDropNum = rep.dropNum;
        layer->m_nDropDen = rep.dropDen;
      }
      const int box = 6 + int(random() % 5);
      const int x = box + 3 + int(random() % 3), y = box + 3 + int(random() % 3);
      const int area = 1 + int(random() % 4), length = 1 + int(random() % 3);
      SCOPED_TRACE(::testing::Message() << "type " << rep.type << " round " << round << " at " << x << "," << y
                                        << " box " << box);
      const int removed = RemoveIsolatedNoise(ours, x, y, box, box, area, length, -1);
      EXPECT_EQ(removed, RemoveByRereading(plain, x, y, box, box, area, length, -1));
      EXPECT_EQ(LayerRows(*ours), LayerRows(*plain));
    }
}

TEST_F(IsolatedNoiseTest, OneUndoStepPerClickAndSettingsWritten)
{
  CTiledImage* image = AddLayer(8, {"00000", "01000", "00000", "00030", "00000"});
  CUndoCheck before(*image);
  Click(4, 4, 4, 7, 3);
  EXPECT_EQ(LayerRows(*image), (Rows{"00000", "00000", "00000", "00000", "00000"}));
  EXPECT_EQ(App().m_undo.GetUndoCount(), 1);
  EXPECT_EQ(GetProfileInt("DeleteNoise1", "m_nArea", 0), 7u);
  EXPECT_EQ(GetProfileInt("DeleteNoise1", "m_nLength", 0), 3u);
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
  App().m_undo.Undo();
  EXPECT_TRUE(before.Restored()) << before.Difference();
}

TEST_F(IsolatedNoiseTest, ClickOnA24BitLayerDoesNothing)
{
  AddLayer(8, {"0000", "0100", "0000"});
  auto* tool = m_bench.Start<CIsolatedNoiseTool>(32953);
  // The tool stays while another layer becomes active.
  CTiledImage* image = AddLayer(24, {"0000", "0100", "0000"}, {0x102030, 0x405060});
  CUndoCheck before(*image);
  tool->m_nArea = tool->m_nLength = 5;
  m_bench.Play(Script().Move(3, 2).Down(3, 2).Up(3, 2).Leave());
  EXPECT_TRUE(before.Restored()) << before.Difference();
  EXPECT_EQ(App().m_undo.GetUndoCount(), 0);
}

TEST_F(IsolatedNoiseTest, RightDragResizesTheBoxDownToTwo)
{
  AddLayer(8, std::vector<std::string>(60, std::string(60, '0')));
  auto* tool = m_bench.Start<CIsolatedNoiseTool>(32953);
  m_bench.Play(Script().Move(40, 40).RDown(40, 40).Move(45, 43));
  EXPECT_EQ(tool->m_nBoxWidth, 35);
  EXPECT_EQ(tool->m_nBoxHeight, 33);
  m_bench.Play(Script().Move(0, 0).RUp(0, 0));
  EXPECT_EQ(tool->m_nBoxWidth, 2);
  EXPECT_EQ(tool->m_nBoxHeight, 2);
  m_bench.Play(Script().Move(1, 2));
  EXPECT_EQ(tool->m_nBoxWidth, 2) << "without the right button the box only moves";
  EXPECT_EQ(tool->m_ptLast.x, 1);
  EXPECT_EQ(tool->m_ptLast.y, 2);
  EXPECT_FALSE(m_bench.Canvas().Clean()) << "the box shows while the pointer is over the view";
  m_bench.Play(Script().Leave());
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

} // namespace
