// Outline engine: the image hooks, the mark raster and the progress.
#include "tools/text/OutlineEngine.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

TEST(OutlineEngineTest, PaletteHooksKeepTheFourthByte)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"0123"});
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = RGBQUAD{BYTE(i), BYTE(i + 1), BYTE(i + 2), BYTE(255 - i)};
  COutlineEngine engine;
  engine.m_pImage = layer.get();
  std::vector<BYTE> rgb(768);
  ASSERT_EQ(engine.ImageRead(0, 128, rgb.data(), 768), 0);
  EXPECT_EQ(rgb[3 * 7], 9);     // red first
  EXPECT_EQ(rgb[3 * 7 + 2], 7); // blue last
  for (int i = 0; i < 768; ++i)
    rgb[static_cast<std::size_t>(i)] = BYTE(i * 7);
  ASSERT_EQ(engine.ImageWrite(0, 128, rgb.data(), 768), 0);
  for (int i = 0; i < 256; ++i)
  {
    EXPECT_EQ(layer->m_pPalette[i].rgbRed, BYTE(3 * i * 7));
    EXPECT_EQ(layer->m_pPalette[i].rgbBlue, BYTE((3 * i + 2) * 7));
    EXPECT_EQ(layer->m_pPalette[i].rgbReserved, BYTE(255 - i)) << i;
  }
  COutlineEngine none;
  EXPECT_EQ(none.ImageRead(0, 128, rgb.data(), 768), -1);
}

TEST(OutlineEngineTest, ReadRectFillsBeyondTheLayerWith251)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"0123", "4567"});
  COutlineEngine engine;
  engine.m_pImage = layer.get();
  struct CASE
  {
    int x1, y1, x2, y2;
    std::vector<int> expected;
  } cases[] = {
    {2, 0, 6, 1, {2, 3, 251, 251}},       // past the right edge
    {1, 1, 3, 3, {5, 6, 251, 251}},       // past the bottom edge
    {0, 0, 2, 2, {0, 1, 4, 5}},           // inside: read as it is
  };
  for (const CASE& c : cases)
  {
    std::vector<BYTE> buf(c.expected.size(), 7);
    ASSERT_EQ(engine.ReadRect(0, c.x1, c.y1, c.x2, c.y2, buf.data(), 0), 0);
    EXPECT_EQ(std::vector<int>(buf.begin(), buf.end()), c.expected) << c.x1 << "," << c.y1;
  }
  BYTE b = 0;
  EXPECT_EQ(engine.ReadRect(0, 0, 0, 1, 1, &b, 2), -1);
  EXPECT_EQ(engine.GetPixel(0, 3, 1, 0), 7);
  EXPECT_EQ(engine.GetPixel(0, 4, 1, 0), -1);
}

TEST(OutlineEngineTest, MarkBitsArePackedInTwoPlanes)
{
  // A raster starting at an odd column: k = x - left addresses the planes.
  COutlineMarkRaster marks;
  ASSERT_TRUE(marks.SetRect(13, 5, 3, 2)); // corners in any order
  EXPECT_EQ(marks.left, 3);
  EXPECT_EQ(marks.bottom, 5);
  EXPECT_EQ(marks.stride1, 2);
  EXPECT_EQ(marks.stride2, 3);
  for (int k = 0; k < 10; ++k)
  {
    ASSERT_TRUE(marks.SetAt(3 + k, 4, 0xC1));
    // Row 2 of the raster, pixel k: plane1 bit 7 - k mod 8, plane2 pair at bits 7 - 2 (k mod 4).
    EXPECT_EQ(marks.plane1[static_cast<std::size_t>(2 * marks.stride1 + k / 8)], BYTE(1 << (7 - k % 8))) << k;
    EXPECT_EQ(marks.plane2[static_cast<std::size_t>(2 * marks.stride2 + k / 4)], BYTE(3 << (6 - 2 * (k % 4)))) << k;
    BYTE out = 0;
    ASSERT_TRUE(marks.GetAt(3 + k, 4, &out));
    EXPECT_EQ(out, 0xC1);
    // Bits 1-5 are not kept; 6 and 7 separately.
    ASSERT_TRUE(marks.SetAt(3 + k, 4, 0x7E));
    ASSERT_TRUE(marks.GetAt(3 + k, 4, &out));
    EXPECT_EQ(out, 0x40);
    ASSERT_TRUE(marks.SetAt(3 + k, 4, 0));
  }
  // Right and bottom are outside: nothing read, nothing written.
  BYTE out = 9;
  EXPECT_FALSE(marks.GetAt(13, 2, &out));
  EXPECT_FALSE(marks.GetAt(3, 5, &out));
  EXPECT_EQ(out, 9);
  EXPECT_FALSE(marks.SetAt(13, 2, 1));
  EXPECT_FALSE(marks.SetAt(2, 2, 1));
  for (int i = 0; i < 3 * 3; ++i)
    EXPECT_EQ(marks.plane2[static_cast<std::size_t>(i)], 0);
}

TEST(OutlineEngineTest, CropKeepsMarksAtTheirLayerPositions)
{
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> bits(0, 3);
  const BYTE values[4] = {0, 1, 0x40, 0xC1};
  COutlineMarkRaster marks;
  ASSERT_TRUE(marks.SetRect(10, 20, 47, 31));
  std::vector<BYTE> before;
  for (int y = 20; y < 31; ++y)
    for (int x = 10; x < 47; ++x)
    {
      before.push_back(values[bits(rng)]);
      marks.SetAt(x, y, before.back());
    }
  for (int dx : {3, 1, 4, 8})
  {
    const int l = marks.left + dx, t = marks.top + 1, r = marks.right - 1, b = marks.bottom;
    ASSERT_TRUE(marks.Crop(l, t, r, b)) << dx;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
      {
        BYTE out = 0;
        ASSERT_TRUE(marks.GetAt(x, y, &out));
        EXPECT_EQ(out, before[static_cast<std::size_t>((y - 20) * 37 + (x - 10))]) << x << "," << y;
      }
  }
  EXPECT_FALSE(marks.Crop(0, 0, 5, 5)); // not inside
  EXPECT_TRUE(marks.Crop(marks.left, marks.top, marks.right, marks.bottom));
}

TEST(OutlineEngineTest, FillSpanSetsExactlyTheSpansMarks)
{
  // Spans within a byte, across byte edges, over whole bytes and past the
  // rectangle; the rectangle starts at an odd column.
  const std::pair<int, int> spans[] = {{13, 14}, {14, 19}, {11, 60}, {5, 30}, {40, 90}, {20, 20}, {70, 80}};
  const std::pair<BYTE, BYTE> fills[] = {{0xC1, 0}, {0, 0xC1}, {0x40, 0x81}};
  for (auto [x1, x2] : spans)
    for (auto [background, value] : fills)
    {
      COutlineMarkRaster marks;
      ASSERT_TRUE(marks.SetRect(11, 0, 63, 2));
      for (int y = 0; y < 2; ++y)
        for (int x = 11; x < 63; ++x)
          marks.SetAt(x, y, background);
      marks.FillSpan(1, x1, x2, value);
      for (int y = 0; y < 2; ++y)
        for (int x = 11; x < 63; ++x)
        {
          BYTE out = 0;
          marks.GetAt(x, y, &out);
          EXPECT_EQ(out, y == 1 && x >= x1 && x < x2 ? value : background)
            << x1 << ".." << x2 << " of " << int(value) << " at " << x << "," << y;
        }
    }
}

TEST(OutlineEngineTest, RowsAtLinearAddresses)
{
  // Layer width 10; the raster covers columns 4..7 of rows 1..2.
  COutlineMarkRaster marks;
  ASSERT_TRUE(marks.SetRect(4, 1, 8, 3));
  const BYTE in[8] = {0xC1, 0xC1, 0x01, 0x40, 0x80, 0xC1, 0x01, 0xC1};
  // Row 2 from column 2: columns 4..7 lie inside.
  ASSERT_TRUE(marks.WriteRowAt(10, 896 + 2 * 10 + 2, in, 8));
  BYTE out[8];
  ASSERT_TRUE(marks.ReadRowAt(10, 896 + 2 * 10 + 2, out, 8));
  EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{0, 0, 0x01, 0x40, 0x80, 0xC1, 0, 0}));
  // A row outside reads zeros.
  ASSERT_TRUE(marks.ReadRowAt(10, 896 + 5 * 10, out, 8));
  EXPECT_EQ(std::vector<BYTE>(out, out + 8), std::vector<BYTE>(8, 0));
  BYTE row[4];
  ASSERT_TRUE(marks.GetRow(2, 9, row)); // count capped at the width
  EXPECT_EQ(row[3], 0xC1);
  EXPECT_FALSE(marks.GetRow(3, 4, row));

  // The mark bits alone, over starts and lengths on and off byte edges.
  COutlineMarkRaster wide;
  ASSERT_TRUE(wide.SetRect(3, 0, 60, 1));
  std::mt19937 rng(5);
  for (int x = 3; x < 60; ++x)
    wide.SetAt(x, 0, rng() % 2 ? 0xC1 : 0x40);
  for (auto [x, n] : {std::pair{0, 64}, {3, 8}, {5, 30}, {11, 49}, {13, 3}})
  {
    std::vector<BYTE> all(static_cast<std::size_t>(n)), bits(all.size());
    wide.ReadRowAt(64, 896 + x, all.data(), n);
    wide.ReadMarkBitsAt(64, 896 + x, bits.data(), n);
    for (BYTE& m : all)
      m &= 1;
    EXPECT_EQ(bits, all) << x << " + " << n;
  }
}

TEST(OutlineEngineTest, ProgressShowsTheStageFraction)
{
  CToolBench bench;
  COutlineEngine engine;
  engine.ProgressSetText("GET1");
  engine.ProgressBegin(5, 40); // only -2 opens a window
  EXPECT_EQ(engine.Progress(), nullptr);
  engine.ProgressBegin(-2, 40);
  ASSERT_NE(engine.Progress(), nullptr);
  EXPECT_STREQ(engine.Progress()->GetCaption(), "GET1");
  engine.ProgressStep(10);
  EXPECT_EQ(engine.Progress()->GetPosition(), 25);
  engine.ProgressStep(41); // beyond the total: ignored
  EXPECT_EQ(engine.Progress()->GetPosition(), 25);
  engine.ProgressStep(40);
  EXPECT_EQ(engine.Progress()->GetPosition(), 100);
  engine.ProgressStep(-1);
  EXPECT_EQ(engine.Progress(), nullptr);
}

} // namespace
