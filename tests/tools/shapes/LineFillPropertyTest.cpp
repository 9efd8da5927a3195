// Random scripts of the straight line and the seed fill at zoom 1, 2 and 1:2:
// each commit changes nothing outside the area it saved, Undo gives the layer
// back byte for byte and Redo the commit again, and no feedback is left on
// the screen when the script ends.
#include "tools/shapes/SeedFillTool.h"
#include "tools/shapes/ZLineTool.h"

#include "imaging/UndoManager.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
class LineFillPropertyTest : public ToolBenchTest
{
protected:
  // A layer of three colours in blobs, so that fills find regions of every
  // size.
  CTiledImage* RandomLayer(WORD bits, std::mt19937& rng)
  {
    std::vector<std::string> rows(50, std::string(60, '0'));
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x)
        rows[y][x] = static_cast<char>('0' + ((x / 7 + y / 5 + static_cast<int>(rng() % 4 == 0)) % (bits == 1 ? 2 : 3)));
    CTiledImage* layer = AddLayer(bits, rows, {0x102030, 0x405060, 0x708090});
    return layer;
  }
  // Plays the script event by event and checks every commit.
  void PlayChecked(const Script& script, CTiledImage& layer)
  {
    CUndoManager& undo = App().m_undo;
    for (const SCRIPTEVENT& e : script.m_events)
    {
      const std::vector<BYTE> before = ImageBytes(layer);
      const int steps = undo.GetUndoCount();
      m_bench.Play(e);
      if (undo.GetUndoCount() == steps)
      {
        ASSERT_EQ(ImageBytes(layer), before) << "a change without an undo step";
        continue;
      }
      const std::vector<BYTE> after = ImageBytes(layer);
      const CUndoRecord* r = undo.GetNewestRecord();
      ASSERT_NE(r, nullptr);
      // Through the repeat the saved area is one of the plane; only a layer
      // without it is checked pixel by pixel here.
      const int bpp = layer.GetBytesPerPixel();
      for (int y = 0; y < layer.m_nHeight; ++y)
        for (int x = 0; x < layer.m_nWidth; ++x)
        {
          if (layer.m_bRepeat || (x >= r->x && x < r->x + r->cx && y >= r->y && y < r->y + r->cy))
            continue;
          const std::size_t at = (static_cast<std::size_t>(y) * layer.m_nWidth + x) * bpp;
          ASSERT_TRUE(std::equal(before.begin() + at, before.begin() + at + bpp, after.begin() + at))
              << "pixel " << x << "," << y << " outside the saved area changed";
        }
      ASSERT_EQ(undo.Undo(), 0);
      ASSERT_EQ(ImageBytes(layer), before) << "undo";
      ASSERT_EQ(undo.Redo(), 0);
      ASSERT_EQ(ImageBytes(layer), after) << "redo";
    }
  }
};

TEST_F(LineFillPropertyTest, RandomLineScriptsAtEachZoom)
{
  std::mt19937 rng(101);
  for (int zoom : {1, 2, -2})
    for (WORD bits : {8, 24})
      for (int trial = 0; trial < 4; ++trial)
      {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " bits " << bits << " trial " << trial);
        CTiledImage* layer = RandomLayer(bits, rng);
        m_bench.SetView(zoom, 30, 25);
        App().m_nPenWidth = 1 + static_cast<int>(rng() % 6);
        App().m_bSquareTip = rng() % 2;
        App().m_nForeIndex = 2;
        App().m_crForeColor = 0x908070;
        CZLineTool* tool = m_bench.Start<CZLineTool>(671);
        tool->m_bStraight = rng() % 3 != 0;
        Script s;
        auto at = [&] { return Host().ClientOf(static_cast<int>(rng() % 70) - 5, static_cast<int>(rng() % 60) - 5); };
        for (int k = 0; k < 12; ++k)
        {
          const POINT p = at();
          switch (rng() % 5)
          {
          case 0: s.Click(p); break;
          case 1: s.Drag(p, at(), 5); break;
          case 2: s.Move(p.x, p.y); break;
          case 3: s.Shift().Move(p.x, p.y).Release(); break;
          default: s.Move(p.x, p.y).Click(p); break;
          }
        }
        s.Key(27);
        PlayChecked(s, *layer);
        EXPECT_TRUE(m_bench.Canvas().Clean());
        g_paintContext.DeleteCurrentTool();
      }
}

TEST_F(LineFillPropertyTest, RandomFillScriptsAtEachZoom)
{
  std::mt19937 rng(202);
  for (int zoom : {1, 2, -2})
    for (WORD bits : {1, 8, 24})
      for (int trial = 0; trial < 3; ++trial)
      {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " bits " << bits << " trial " << trial);
        CTiledImage* layer = RandomLayer(bits, rng);
        layer->m_bRepeat = trial == 2;
        m_bench.SetView(zoom, 30, 25);
        App().m_nForeIndex = bits == 1 ? 1 : 3;
        App().m_crForeColor = 0x0000FF;
        CSeedFillTool* tool = m_bench.Start<CSeedFillTool>(650);
        Script s;
        for (int k = 0; k < 6; ++k)
        {
          tool->m_settings.nTolerance = trial == 1 ? 60 : 0;
          const POINT p = Host().ClientOf(static_cast<int>(rng() % 70) - 5, static_cast<int>(rng() % 60) - 5);
          s.Click(p);
        }
        PlayChecked(s, *layer);
        EXPECT_TRUE(m_bench.Canvas().Clean());
        g_paintContext.DeleteCurrentTool();
      }
}
} // namespace
