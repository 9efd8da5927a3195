/*
 * Exercises how CTiledImage moves pixels between its tiles and plain buffers: single pixels, rows,
 * columns, packed bits and rectangles, with and without a repeat. A test typically writes through
 * one accessor and reads back through another, so byte order, clipping, fill values and repeat
 * mapping all show up in the buffer that is compared. Images belong to their own test, but paging
 * goes through the shared g_tileMemory, whose write counter is therefore compared only as a
 * difference.
 */
#include "tests/imaging/TileMemoryFixture.h"

#include <random>

namespace {

using PixelAccessTest = TileMemoryTest;

// An 8-bit image whose pixel (x, y) holds (x + 3y) mod 256.
void PaintRamp(CTiledImage& img)
{
  // One byte per pixel, so the image must be 8-bit. A slip of one column changes a value by 1 and
  // a slip of one row by 3.
  std::vector<BYTE> row(img.m_nWidth);
  for (int y = 0; y < img.m_nHeight; ++y)
  {
    for (int x = 0; x < img.m_nWidth; ++x)
      row[x] = static_cast<BYTE>(x + 3 * y);
    img.WriteRow(row.data(), y);
  }
}

} // namespace

TEST_F(PixelAccessTest, TwentyFourBitPixelsAreStoredBlueGreenRed)
{
  CTiledImage img;
  img.Create(20, 20, 24, 0xFFFFFF);
  // SetPixel takes red in the low byte, while the row holds blue first, so the 255 comes back as
  // the third byte.
  EXPECT_EQ(img.SetPixel(3, 4, 0x0000FF), 0);
  BYTE bgr[3];
  img.ReadRowSpan(bgr, 4, 3, 1);
  EXPECT_EQ(bgr[0], 0);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 255);
  DWORD v = 0;
  EXPECT_EQ(img.GetPixel(3, 4, &v), 0);
  EXPECT_EQ(v, 0x0000FFu);
  // The raw value takes the first stored byte as its lowest: 0, 0, 255 reads as 0xFF0000, the
  // reverse of what GetPixel returns.
  img.GetPixelRaw(&v, 3, 4);
  EXPECT_EQ(v, 0xFF0000u);
  img.GetPixelColor(&v, 3, 4);
  EXPECT_EQ(v, 0xFF0000u) << "the colour with blue in the low byte";
  EXPECT_EQ(img.GetPixel(20, 4, &v), -1);
  EXPECT_EQ(img.SetPixel(-1, 4, 0), -1);

  CTiledImage indexed;
  indexed.Create(20, 20, 8, 0);
  indexed.m_pPalette[9] = {1, 2, 3, 0};
  indexed.SetPixelRaw(9, 5, 5);
  indexed.GetPixelColor(&v, 5, 5);
  EXPECT_EQ(v, 0x030201u);
  indexed.SetPixelRaw(7, 50, 5); // outside: nothing happens
  // v still holds 0x030201 from the palette lookup, so the 0 shows that a read outside writes its
  // result rather than leaving v alone.
  indexed.GetPixelRaw(&v, 50, 5);
  EXPECT_EQ(v, 0u);
}

TEST_F(PixelAccessTest, GetRowFillsWhatLiesOutsideTheRepeat)
{
  CTiledImage img;
  img.Create(50, 30, 8, 0);
  PaintRamp(img);
  std::vector<BYTE> row(20, 0);
  // Columns -10 to -1 are fill; from entry 10 on come image columns 0 to 9 of row 2, whose ramp
  // starts at 3 * 2 = 6.
  img.GetRow(-10, 2, 20, row.data(), 0x77);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(row[i], 0x77) << i;
  for (int i = 10; i < 20; ++i)
    EXPECT_EQ(row[i], static_cast<BYTE>(i - 10 + 6)) << i;
  img.GetRow(0, 30, 20, row.data(), 0x55);
  EXPECT_EQ(row, std::vector<BYTE>(20, 0x55)) << "a row below the extent is all fill";

  CTiledImage rgb;
  rgb.Create(10, 10, 24, 0);
  std::vector<BYTE> px(6);
  // For a row, the 24-bit fill colour is laid down whole, low byte first.
  rgb.GetRow(-2, 0, 2, px.data(), 0x123456);
  EXPECT_EQ(px, (std::vector<BYTE>{0x56, 0x34, 0x12, 0x56, 0x34, 0x12}));
  std::vector<BYTE> rect(2 * 2 * 3);
  rgb.GetRect(-2, -2, 2, 2, rect.data(), 0x123456);
  EXPECT_EQ(rect, std::vector<BYTE>(12, 0x56)) << "a rectangle fills every byte with the low byte";
}

TEST_F(PixelAccessTest, GetRectReadsTheClippedPartAndFillsAround)
{
  CTiledImage img;
  img.Create(50, 30, 8, 0);
  PaintRamp(img);
  std::vector<BYTE> rect(6 * 4);
  // Only columns 47 to 49 and rows 28 to 29 exist, so 3 by 2 of the 6 by 4 pixels come from the
  // image.
  img.GetRect(47, 28, 6, 4, rect.data(), 0xEE);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c)
    {
      int x = 47 + c, y = 28 + r;
      BYTE expect = x < 50 && y < 30 ? static_cast<BYTE>(x + 3 * y) : 0xEE;
      EXPECT_EQ(rect[r * 6 + c], expect) << x << "," << y;
    }
  int x = 47, y = 28, w = 6, h = 4;
  std::vector<BYTE> clipped(24, 0);
  // The position and size are passed by pointer and come back clipped. Rows are packed to the new
  // width of 3, not the requested 6, so entry 3 starts image row 29.
  img.GetRectClipped(&x, &y, &w, &h, clipped.data());
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(clipped[3], static_cast<BYTE>(47 + 3 * 29)) << "rows of the clipped width";
  // y and h keep what the previous call left in them. Being outside in x alone brings both sizes
  // to 0.
  x = 100;
  w = 5;
  img.GetRectClipped(&x, &y, &w, &h, clipped.data());
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(PixelAccessTest, BrickRowOverTheRightEdgeContinuesInTheDroppedCopy)
{
  CTiledImage img;
  img.Create(50, 30, 8, 0);
  PaintRamp(img);
  img.m_bRepeat = TRUE;
  img.m_nRepeatType = 2;
  img.m_nDropNum = 1;
  img.m_nDropDen = 2;
  std::vector<BYTE> row(10);
  // Columns 45 to 49 come from image row 20. Columns 50 to 54 fall in the next copy, dropped by 30
  // * 1/2 = 15 rows, and so show columns 0 to 4 of row 5.
  img.GetRow(45, 20, 10, row.data(), 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(row[i], static_cast<BYTE>(45 + i + 60));
  for (int i = 5; i < 10; ++i)
    EXPECT_EQ(row[i], static_cast<BYTE>(i - 5 + 3 * 5)) << "the copy to the right is 15 rows lower";
}

TEST_F(PixelAccessTest, PutRowIntoAMirroredCopyWritesRightToLeft)
{
  CTiledImage img;
  img.Create(10, 4, 8, 0);
  img.m_bRepeat = TRUE;
  img.m_nRepeatType = 11; // lower copy mirrored left to right
  std::vector<BYTE> src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  img.PutRow(0, 4 + 1, 10, src.data());
  std::vector<BYTE> row(10);
  img.ReadRow(row.data(), 1);
  EXPECT_EQ(row, (std::vector<BYTE>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(src, (std::vector<BYTE>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1})) << "the source piece is left reversed";
  // Reading through the same mirrored copy undoes the reversal, so the order first written
  // returns.
  img.GetRow(0, 5, 10, row.data(), 0);
  EXPECT_EQ(row, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(PixelAccessTest, ColumnsCrossEveryTileOfTheirBands)
{
  for (int interleave : {4, 1})
  {
    CTiledImage img;
    img.AllocateTiles(300, 1000, 8, interleave, 128, 64);
    // Column 130 lies just past the first tile boundary at 128, and 1000 rows need many tiles of
    // 64 rows.
    img.FillColumnSpan(9, 130, 0, 1000);
    std::vector<BYTE> column(1000);
    img.ReadColumn(column.data(), 130);
    EXPECT_EQ(column, std::vector<BYTE>(1000, 9)) << "interleave " << interleave;
    img.ReadColumn(column.data(), 129);
    EXPECT_EQ(column, std::vector<BYTE>(1000, 0xFF)) << "the neighbour column is untouched";

    std::vector<BYTE> src(700);
    for (int i = 0; i < 700; ++i)
      src[i] = static_cast<BYTE>(i * 7);
    img.WriteColumnSpan(src.data(), 299, 250, 700);
    std::vector<BYTE> back(700);
    img.ReadColumnSpan(back.data(), 299, 250, 700);
    EXPECT_EQ(back, src) << "interleave " << interleave;
    BYTE b;
    // Checks the column write through a row read, so that an error shared by both column calls
    // cannot hide.
    img.ReadRowSpan(&b, 250 + 333, 299, 1);
    EXPECT_EQ(b, src[333]);
  }
}

TEST_F(PixelAccessTest, OneBitColumnsAndStridedRows)
{
  CTiledImage img;
  img.Create(3000, 11, 1, 0);
  for (int y : {0, 2, 3, 7, 10})
    img.FillRowSpan(1, y, 2885, 1);
  // Starting from ones proves that the five unused bits after row 10 are cleared. The first row
  // goes to the highest bit: rows 0, 2, 3 and 7 give 10110001, or 0xB1.
  BYTE bits[2] = {0xFF, 0xFF};
  img.ReadColumnBits(bits, 2885);
  EXPECT_EQ(bits[0], 0xB1); // rows 0, 2, 3, 7
  EXPECT_EQ(bits[1], 0x20); // row 10, then zeros
  std::vector<BYTE> bytes(11);
  img.ReadColumn(bytes.data(), 2885);
  EXPECT_EQ(bytes, (std::vector<BYTE>{1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1}));

  std::vector<BYTE> strided = {1, 0, 0, 0, 9, 9, 1, 9, 9, 0};
  img.WriteRowSpanStrided(strided.data(), 5, 10, 4, 3); // bytes 0, 3, 6, 9
  std::vector<BYTE> back(4);
  img.ReadRowSpan(back.data(), 5, 10, 4);
  EXPECT_EQ(back, (std::vector<BYTE>{1, 0, 1, 0}));

  std::vector<BYTE> packed(8 * 3, 0);
  packed[0] = 0xF0;
  packed[3] = 0x0F;
  // The stride counts source bytes of eight pixels each, so the 16 pixels come from bytes 0 and 3.
  // Column 100 is four bits into a packed byte, which forces the write to shift.
  img.WriteRowSpanBitsStrided(packed.data(), 6, 100, 16, 3);
  BYTE out[2];
  img.ReadRowSpanBits(out, 6, 100, 16);
  EXPECT_EQ(out[0], 0xF0);
  EXPECT_EQ(out[1], 0x0F);
}

TEST_F(PixelAccessTest, FillsSetEveryPixelOfTheSpan)
{
  for (int bits : {1, 8, 24})
  {
    CTiledImage img;
    img.Create(3000, 5, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
    // The span covers columns 5 to 2994. One colour serves all three depths: its low byte gives 1
    // in the 8-bit image, and the 24-bit image stores 1, 2, 3.
    img.FillRowSpan(0x030201, 2, 5, 2990);
    int bpp = bits == 24 ? 3 : 1;
    std::vector<BYTE> row(3000 * bpp);
    img.ReadRow(row.data(), 2);
    for (int x = 0; x < 3000; ++x)
    {
      bool in = x >= 5 && x < 2995;
      BYTE expect0 = in ? (bits == 1 ? 1 : 1) : (bits == 1 ? 0 : 0xFF);
      ASSERT_EQ(row[x * bpp], expect0) << bits << " bits at " << x;
      if (bits == 24 && in)
      {
        ASSERT_EQ(row[x * bpp + 2], 3) << x;
      }
    }
  }
}

TEST_F(PixelAccessTest, ReadsDoNotMakeAPagedTileDirty)
{
  CTiledImage img;
  img.Create(3000, 8, 1, 1);
  IMAGETILE* t = img.GetTile(0);
  g_tileMemory.EvictTile(t);
  // Sampled after the first eviction, which may itself write, so that only a write by the second
  // one would change the count.
  std::int64_t writes = g_tileMemory.GetSwapWrites();
  BYTE bits[375];
  img.ReadRowSpanBits(bits, 0, 0, 3000);
  // The swap copy must stay valid after the read has brought the tile back; that is what lets the
  // next eviction drop the tile without writing.
  EXPECT_TRUE(t->nFlags & TILE_IN_SWAP);
  g_tileMemory.EvictTile(t);
  EXPECT_EQ(g_tileMemory.GetSwapWrites(), writes) << "a tile only read is not written again";
  EXPECT_EQ(bits[0], 0xFF);
}

TEST_F(PixelAccessTest, PixelCacheResultCodes)
{
  CTiledImage img;
  img.Create(50, 30, 24, 0xFFFFFF);
  img.SetPixelRaw(0x010203, 10, 10);
  img.SetPixelRaw(0x040506, 40, 25);
  PIXELCACHE cache;
  ASSERT_NE(img.AttachPixelCache(8, 8, &cache), nullptr);
  EXPECT_EQ(cache.stride, 24);
  DWORD v = 0;
  EXPECT_EQ(img.GetPixelCached(&v, 10, 10), 0) << "an empty window reads through";
  EXPECT_EQ(v, 0x010203u);
  // Column 50 is the first one outside, which gives code 3 and a value of all ones. Below, 2 means
  // that the window was reloaded and 1 that it already held the point.
  EXPECT_EQ(img.GetPixelCachedLoad(&v, 50, 0), 3);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_EQ(img.GetPixelCachedLoad(&v, 10, 10), 2) << "reloaded around the point";
  EXPECT_EQ(v, 0x010203u);
  EXPECT_EQ(img.GetPixelCachedLoad(&v, 11, 12), 1);
  // The window starts half its size before the point that loaded it, 10 - 8 / 2 = 6, and the hit
  // at (11, 12) has not moved it.
  EXPECT_EQ(cache.left, 6);
  EXPECT_EQ(cache.top, 6);
  EXPECT_EQ(img.GetPixelCachedLoad(&v, 40, 25), 2);
  EXPECT_EQ(v, 0x040506u);
  // A window cut by the image edge may still miss the point.
  img.LoadPixelCache({49, 29, 60, 40});
  EXPECT_EQ(cache.right, 50);
  EXPECT_EQ(cache.bottom, 30);
  img.LoadPixelCache({200, 200, 300, 300});
  EXPECT_EQ(cache.left, 49) << "an empty intersection leaves the window";
  // cache is declared after img and is destroyed first, so the image must let go of it here.
  img.m_pPixelCache = nullptr;
}

TEST_F(PixelAccessTest, PlainSpansOutsideTheImageAreClipped)
{
  CTiledImage img;
  img.Create(10, 10, 8, 0);
  std::vector<BYTE> src(40, 5);
  // The span asks for rows -10 to 29, of which only 0 to 9 exist.
  img.WriteColumnSpan(src.data() + 10, 3, -10, 40);
  std::vector<BYTE> column(10);
  img.ReadColumn(column.data(), 3);
  EXPECT_EQ(column, std::vector<BYTE>(10, 5));
  // This span and the next two miss the image entirely: column 10 is one past the last, row -1 is
  // above the first, and columns -100 to -51 end before column 0.
  img.FillColumnSpan(1, 10, 0, 5);
  img.FillRowSpan(1, -1, 0, 5);
  img.FillRowSpan(1, 0, -100, 50);
  img.WriteRowSpanStrided(src.data(), 0, 5, 100, 0);
  // The buffer still holds the fives read earlier, so finding them unchanged shows that the call
  // wrote nothing.
  img.ReadColumnSpan(column.data(), -1, 0, 10);
  EXPECT_EQ(column, std::vector<BYTE>(10, 5)) << "nothing read outside";
}

TEST_F(PixelAccessTest, QuarterTurnsOfANonSquareImageStayInside)
{
  // A quarter turn swaps the axes, so a coordinate that fits the 40-pixel side can land beyond the
  // 13-pixel one. No values are compared; the calls only have to stay within the image and the
  // buffers.
  for (int type : {4, 6, 8, 10, 12, 14, 16, 18, 20})
  {
    CTiledImage img;
    img.Create(40, 13, 24, 0xFFFFFF);
    img.m_bRepeat = TRUE;
    img.m_nRepeatType = type;
    std::vector<BYTE> row(3 * 200, 0x42);
    for (int y = -2; y < 30; ++y)
    {
      img.PutRow(-5, y, 200, row.data());
      img.GetRow(-5, y, 200, row.data(), 0);
      img.FillRowRepeat(0, y, 80, 0x111111);
    }
    std::vector<BYTE> rect(3 * 90 * 30);
    img.GetRect(0, 0, 90, 30, rect.data(), 0);
    img.PutRect(0, 0, 90, 30, rect.data());
  }
}

TEST_F(PixelAccessTest, RectanglesRoundTripThroughTheRepeat)
{
  CTiledImage img;
  img.Create(20, 20, 8, 0);
  img.m_bRepeat = TRUE;
  img.m_nRepeatType = 3;
  std::vector<BYTE> rect(40 * 40);
  std::mt19937 rng(3);
  for (BYTE& b : rect)
    b = static_cast<BYTE>(rng());
  // Write only the image quarter, then read the whole unit: the other
  // quarters are its mirrors.
  std::vector<BYTE> quarter(20 * 20);
  for (int y = 0; y < 20; ++y)
    std::copy_n(&rect[y * 40], 20, &quarter[y * 20]);
  img.PutRect(0, 0, 20, 20, quarter.data());
  std::vector<BYTE> unit(40 * 40);
  img.ReadRectRepeat(0, 0, 40, 40, unit.data());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
    {
      // Folds the 40 by 40 unit back onto the image: column 20 shows column 19 and column 39 shows
      // column 0, likewise for rows.
      int sx = x < 20 ? x : 39 - x, sy = y < 20 ? y : 39 - y;
      ASSERT_EQ(unit[y * 40 + x], rect[sy * 40 + sx]) << x << "," << y;
    }
  // Covers 15 to 24 both ways. The part from 20 on folds back to 19 down to 15, so only image
  // pixels 15 to 19 change and (14, 15) keeps its random value, the same in each run thanks to the
  // fixed seed.
  img.FillRectRepeat(15, 15, 10, 10, 7);
  DWORD v;
  img.GetPixelRaw(&v, 19, 19);
  EXPECT_EQ(v, 7u);
  img.GetPixelRaw(&v, 15, 15);
  EXPECT_EQ(v, 7u);
  img.GetPixelRaw(&v, 14, 15);
  EXPECT_NE(v, 7u);
}
