// The layer smudge's bands of rows on worker threads: every operation gives
// the bytes of one thread at every thread count, inside a selection too, and
// one Undo gives both layers back.
#include "tools/brushes/SmudgeLayerTool.h"

#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Two patterned grey layers two tile columns wide and tall enough for
// several bands of rows.
constexpr int kW = 1100, kH = 330;

class CTwoLayerBench : public CToolBench
{
public:
  CTwoLayerBench()
  {
    App().AllocateScreenBuffer(1 << 20);
    std::vector<BYTE> row(kW);
    for (CTiledImage* layer : {&m_cur, &m_other})
    {
      layer->Create(kW, kH, 8, 255);
      layer->m_nSepType = 2;
    }
    for (int y = 0; y < kH; ++y)
    {
      for (int x = 0; x < kW; ++x)
        row[x] = static_cast<BYTE>((x * 7 + y * 3) & 255);
      m_cur.WriteRow(row.data(), y);
      for (int x = 0; x < kW; ++x)
        row[x] = static_cast<BYTE>((x * 5 ^ y * 11) & 255);
      m_other.WriteRow(row.data(), y);
    }
    SetLayers({&m_cur, &m_other});
    SetView(1, kW / 2, kH / 2, kW, kH);
  }
  CTiledImage m_cur, m_other;
};
} // namespace

TEST(SmudgeLayerThreadsTest, BandsOnWorkersGiveTheBytesOfOneThread)
{
  struct Case
  {
    int type, direction, item;
    bool soft, ellipse, selection;
  } cases[] = {
    {SMUDGELAYER_MOVE, 1, 1, true, false, false},       {SMUDGELAYER_MOVE, 0, 1, false, true, true},
    {SMUDGELAYER_COPY_GRAY, 1, 1, false, false, false}, {SMUDGELAYER_COPY_COLOR, 0, 1, true, true, true},
    {SMUDGELAYER_DARKEN, 0, 1, true, false, false},     {SMUDGELAYER_LIGHTEN, 0, 0, false, true, true},
  };
  // A zig-zag over both tile columns, off the left, right and bottom edges.
  std::vector<POINT> points;
  for (int k = 0; k < 40; ++k)
    points.push_back({-20 + 29 * k, k % 2 ? 40 + 3 * k : kH + 15});
  for (const Case& c : cases)
  {
    std::vector<BYTE> oneCur, oneOther;
    for (const int threads : {1, 2, 3, 8})
    {
      CTwoLayerBench b;
      if (c.selection)
      {
        // Only the pixels left of a slanting edge are selected.
        auto mask = std::make_unique<CTiledImage>();
        mask->Create(kW, kH, 8, 255);
        for (int y = 0; y < kH; ++y)
          mask->FillRowSpan(0, y, 0, 300 + 2 * y);
        b.Host().SetSelection(std::move(mask), {0, 0, kW, kH});
        b.App().m_bRegionValid = TRUE;
      }
      const std::vector<BYTE> cur = ImageBytes(b.m_cur), other = ImageBytes(b.m_other);
      auto* tool = b.Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND);
      tool->m_nType = c.type;
      tool->m_nDirection = c.direction;
      tool->m_nLayerItem = c.item;
      tool->m_bSoft = c.soft;
      tool->m_bEllipse = c.ellipse;
      tool->m_nOpacity = 70;
      tool->m_nBoxW = 57;
      tool->m_nBoxH = 41;
      tool->m_nThreads = threads;
      tool->Operate(points);
      if (threads == 1)
      {
        oneCur = ImageBytes(b.m_cur);
        oneOther = ImageBytes(b.m_other);
        EXPECT_TRUE(oneCur != cur || oneOther != other) << c.type << " changed nothing";
      }
      else
      {
        EXPECT_TRUE(ImageBytes(b.m_cur) == oneCur) << c.type << " " << c.direction << " at " << threads;
        EXPECT_TRUE(ImageBytes(b.m_other) == oneOther) << c.type << " " << c.direction << " at " << threads;
      }
      b.App().m_undo.Undo();
      EXPECT_TRUE(ImageBytes(b.m_cur) == cur) << c.type << " at " << threads;
      EXPECT_TRUE(ImageBytes(b.m_other) == other) << c.type << " at " << threads;
    }
  }
}
