/*
 * Checks tiled images from layout to file loading: where a pixel lands, how spans are clipped and
 * split over tiles, and how fills, copies, palette sorting and cancelled work leave the image.
 * Most tests lay out an image with Create or AllocateTiles, push known bytes through the row
 * writers and read them back through the row readers, or look straight into tile data and the
 * preview. Create also sets a fill and palette, while AllocateTiles takes an explicit interleave
 * and tile size, 0 standing for the default size. The images share g_tileMemory, so tests on
 * memory use or tile counts compare its totals. LoadFile depends on a loader installed beforehand,
 * which its test takes out again at the end.
 */
#include "tests/imaging/TileMemoryFixture.h"

#include "platform/core/StringIds.h"

#include <random>

namespace {

using TiledImageTest = TileMemoryTest;

// Palette indices in `uses` order of frequency: index uses[k] appears
// (uses.size() - k) x 1000 times.
void PaintIndices(CTiledImage& img, const std::vector<BYTE>& uses)
{
  // The row number runs on from one index to the next, so n indices fill n(n+1)/2 rows from the
  // top: {7, 3, 9} puts 7 in rows 0 to 2, 3 in rows 3 and 4, and 9 in row 5. The image needs at
  // least that many rows.
  std::vector<BYTE> row(img.m_nWidth);
  int y = 0;
  for (std::size_t k = 0; k < uses.size(); ++k)
  {
    std::fill(row.begin(), row.end(), uses[k]);
    for (std::size_t r = 0; r < uses.size() - k; ++r)
      img.WriteRow(row.data(), y++);
  }
}

BYTE PixelAt(CTiledImage& img, int x, int y)
{
  // One pixel takes three bytes at 24 bits and one byte at the other depths, so the buffer fits
  // either. The result is the first byte, which at 24 bits is blue.
  BYTE b[3];
  img.ReadRowSpan(b, y, x, 1);
  return b[0];
}

} // namespace

TEST_F(TiledImageTest, TileRowsFollowTheInterleavedBands)
{
  // With interleave 4 and 256 rows to a tile, a band spans 1024 image rows, and tile row i of the
  // band takes every fourth row from i on. At height 1001 the first gets rows 0, 4 to 1000, which
  // is 251, and the others get 250. At 1026 the two rows left over open just two more tile rows,
  // of one row each.
  struct Case
  {
    int height;
    std::vector<int> tileY;
    std::vector<int> tileRows;
  } cases[] = {
    {1001, {0, 1, 2, 3}, {251, 250, 250, 250}},
    {1024, {0, 1, 2, 3}, {256, 256, 256, 256}},
    {1026, {0, 1, 2, 3, 1024, 1025}, {256, 256, 256, 256, 1, 1}},
  };
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.AllocateTiles(100, c.height, 8, 4, 0, 0);
    ASSERT_EQ(img.m_nTileRows, static_cast<int>(c.tileY.size())) << c.height;
    // The image is narrower than one tile, so there is a single tile column and a tile's index is
    // also its tile row.
    for (int i = 0; i < img.m_nTileRows; ++i)
    {
      EXPECT_EQ(img.GetTile(i)->y, c.tileY[i]) << c.height << " tile row " << i;
      EXPECT_EQ(img.GetTile(i)->rows, c.tileRows[i]) << c.height << " tile row " << i;
    }
  }
}

TEST_F(TiledImageTest, DefaultTileSizesByDepth)
{
  // The stride follows from width and depth: 2880 / 8 = 360 bytes, 1024 x 1 = 1024 and 576 x 3 =
  // 1728. The three sizes keep a full tile near a quarter of a megabyte at each depth.
  struct Case
  {
    int bits;
    int tileWidth;
    int tileHeight;
    int stride;
  } cases[] = {{1, 2880, 720, 360}, {8, 1024, 256, 1024}, {24, 576, 144, 1728}};
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.AllocateTiles(3000, 3000, c.bits, 4, 0, 0);
    EXPECT_EQ(img.m_nTileWidth, c.tileWidth);
    EXPECT_EQ(img.m_nTileHeight, c.tileHeight);
    EXPECT_EQ(img.GetTile(0)->stride, c.stride);
    EXPECT_EQ(img.GetTile(0)->nBytes, c.stride * c.tileHeight);
    // The last tile of the first tile row is cut to the image: at 8 bits the third column starts
    // at 2048 and is 952 pixels wide, not 1024.
    IMAGETILE* last = img.GetTile(img.m_nTilesX - 1);
    EXPECT_EQ(last->x + last->width, 3000) << "the last tile column ends at the image edge";
  }
}

TEST_F(TiledImageTest, PixelsLandInTheTileTheLayoutNames)
{
  CTiledImage img;
  img.Create(2000, 1100, 8, 255);
  // The points sit on both sides of the tile edge at x 1024 and of the band edge at y 1024, where
  // a slip in the division would pick the wrong tile.
  struct Case
  {
    int x, y;
  } cases[] = {{0, 0}, {1023, 3}, {1024, 5}, {1999, 1023}, {5, 1024}, {1500, 1099}};
  for (const Case& c : cases)
  {
    BYTE v = static_cast<BYTE>(c.x * 3 + c.y);
    img.WriteRowSpan(&v, c.y, c.x, 1);
    IMAGETILE* t = img.TileAt(c.x, c.y);
    // The first term finds the band, the second the row's place within it. For (1500, 1099), 1099
    // / 4 / 256 is 1 and 1099 % 4 is 3, so the tile row is 7; with two tiles across, column 1
    // gives tile 15.
    int tileRow = 4 * (c.y / 4 / 256) + c.y % 4;
    EXPECT_EQ(t, img.GetTile(tileRow * img.m_nTilesX + c.x / 1024));
    const BYTE* data = img.GetTileData(t);
    // Neighbouring rows of a tile are four image rows apart, hence the division. Row 1099 in the
    // tile that starts at row 1027 is tile row 18, and x 1500 is byte 476 of it.
    EXPECT_EQ(data[(c.y - t->y) / 4 * t->stride + (c.x - t->x)], v) << c.x << "," << c.y;
  }
}

TEST_F(TiledImageTest, CreateFixesBadSizesAndTouchesNoTileForBlankFill)
{
  CTiledImage img;
  img.Create(0, -5, 8, 255);
  EXPECT_EQ(img.m_nWidth, 1000);
  EXPECT_EQ(img.m_nHeight, 1000);
  EXPECT_EQ(img.m_nBits, 8);
  // A fill of 255 equals the blank state, so Create has nothing to write. These checks must come
  // before PixelAt, since reading a pixel brings its tile into memory.
  EXPECT_EQ(g_tileMemory.m_nTiles, 0);
  for (int i = 0; i < img.GetTileCount(); ++i)
    EXPECT_EQ(img.GetTile(i)->pData, nullptr);
  EXPECT_EQ(PixelAt(img, 999, 999), 0xFF);
  EXPECT_EQ(img.m_pPalette[77].rgbRed, 77);
  EXPECT_EQ(img.m_pPalette[77].rgbBlue, 77);
  EXPECT_EQ(img.m_nSepType, 2);
  EXPECT_EQ(img.m_nSepColors, 1);
  // The default separation is one range of 255 indices from 0, so it covers 0 to 254 and leaves
  // index 255 out.
  EXPECT_EQ(img.m_aSepRange[0].first, 0);
  EXPECT_EQ(img.m_aSepRange[0].count, 255);
}

TEST_F(TiledImageTest, CreateFillsEveryPixelWithTheFillValue)
{
  // Odd depths are raised or lowered to a supported one: 0 becomes 1, 5 becomes 8 and 32 becomes
  // 24. An 8-bit fill keeps its low byte, so 0x1207 gives 0x07. A 24-bit fill has red in the low
  // byte but is stored blue first, so 0x0000FF reads back as 00 00 FF.
  struct Case
  {
    WORD bits;
    DWORD fill;
    std::vector<BYTE> pixel; // as a byte buffer reads it
    WORD depth;
  } cases[] = {
    {1, 0, {0}, 1},
    {1, 1, {1}, 1},
    {0, 1, {1}, 1},
    {8, 0x1207, {0x07}, 8},
    {5, 3, {3}, 8},
    {24, 0x0000FF, {0x00, 0x00, 0xFF}, 24},
    {24, 0x808080, {0x80, 0x80, 0x80}, 24},
    {32, 0x123456, {0x12, 0x34, 0x56}, 24},
  };
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.Create(3000, 300, c.bits, c.fill);
    ASSERT_EQ(img.m_nBits, c.depth);
    std::size_t bpp = c.pixel.size();
    std::vector<BYTE> row(3000 * bpp);
    for (int y : {0, 150, 299})
    {
      img.ReadRow(row.data(), y);
      for (int x : {0, 1023, 2999})
        EXPECT_TRUE(std::equal(c.pixel.begin(), c.pixel.end(), row.begin() + x * bpp))
          << "bits " << c.bits << " fill " << c.fill << " at " << x << "," << y;
    }
    if (c.depth == 1)
    {
      EXPECT_EQ(img.m_pPalette[0].rgbRed, 0) << "1-bit images get entry 0 black";
      EXPECT_EQ(img.m_pPalette[1].rgbRed, 255);
    }
    // The thumbnail shows the fill too.
    EXPECT_TRUE(std::equal(c.pixel.begin(), c.pixel.end(), img.m_pPreview->pBits.begin()));
  }
}

TEST_F(TiledImageTest, UniformTwentyFourBitFillCoversThePadding)
{
  CTiledImage img;
  img.Create(10, 8, 24, 0x808080);
  IMAGETILE* t = img.GetTile(0);
  const BYTE* data = img.GetTileData(t);
  // The loop runs over nBytes, not over the 30 pixel bytes of each row, so it also sees whatever
  // follows them. Equal colour channels make the expected value the same at every offset.
  for (int i = 0; i < t->nBytes; ++i)
    ASSERT_EQ(data[i], 0x80) << i;
}

TEST_F(TiledImageTest, AllocatedOneBitLayoutTakesTheLayerColour)
{
  CTiledImage img;
  // The colour has to be set before AllocateTiles, which builds the palette from it: entry 0
  // becomes white and entry 1 the layer colour. The second image leaves the colour alone and gets
  // a red value of 0.
  img.m_crColor = RGB(10, 20, 30);
  img.AllocateTiles(100, 100, 1, 4, 0, 0);
  EXPECT_EQ(img.m_pPalette[0].rgbRed, 255);
  EXPECT_EQ(img.m_pPalette[1].rgbRed, 10);
  EXPECT_EQ(img.m_pPalette[1].rgbGreen, 20);
  EXPECT_EQ(img.m_pPalette[1].rgbBlue, 30);
  CTiledImage plain;
  plain.AllocateTiles(100, 100, 1, 4, 0, 0);
  EXPECT_EQ(plain.m_pPalette[1].rgbRed, 0);
}

TEST_F(TiledImageTest, PreviewSizes)
{
  // The longer side is brought down to 240 and the other follows in proportion: 3000 x 100 gives
  // 240 x 8. A side never drops to nothing, so 10 x 240 / 5000 still gives 1, and an image that
  // already fits is not enlarged.
  struct Case
  {
    int w, h, pw, ph;
  } cases[] = {{3000, 100, 240, 8}, {100, 3000, 8, 240}, {100, 50, 100, 50}, {240, 240, 240, 240},
               {5000, 10, 240, 1}, {10, 5000, 1, 240}};
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.AllocateTiles(c.w, c.h, 8, 4, 0, 0);
    EXPECT_EQ(img.m_pPreview->width, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(img.m_pPreview->height, c.ph) << c.w << "x" << c.h;
  }
}

TEST_F(TiledImageTest, WritesKeepThePreviewCurrent)
{
  CTiledImage img;
  img.Create(480, 480, 24, 0xFFFFFF); // preview 240 x 240: every second pixel
  const BYTE bgr[3] = {1, 2, 3};
  img.WriteRowSpan(bgr, 10, 20, 1); // sampled by preview pixel (10, 5)
  img.WriteRowSpan(bgr, 11, 20, 1); // odd row: not sampled
  const IMAGEPREVIEW& p = *img.m_pPreview;
  const BYTE* px = p.pBits.data() + 5 * p.stride + 10 * 3;
  EXPECT_EQ(px[0], 1);
  EXPECT_EQ(px[2], 3);
  // Preview row 6 samples image row 12, which nobody wrote, so it must still be white.
  EXPECT_EQ(p.pBits[6 * p.stride + 10 * 3], 0xFF);

  CTiledImage bits;
  bits.Create(480, 480, 1, 0);
  // The first pixel of a packed span is the top bit. It lands at image (4, 2), which preview pixel
  // (2, 1) samples, and the preview holds one byte per pixel even for a 1-bit image.
  BYTE one = 0x80;
  bits.WriteRowSpanBits(&one, 2, 4, 1);
  EXPECT_EQ(bits.m_pPreview->pBits[1 * bits.m_pPreview->stride + 2], 1);
}

TEST_F(TiledImageTest, RowSpansRoundTripAcrossTilesInEveryDepth)
{
  // A fixed seed repeats the same spans on each run, so a failure can be reproduced.
  std::mt19937 rng(1);
  for (int bits : {1, 8, 24})
  {
    CTiledImage img;
    img.Create(3000, 40, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
    int bpp = bits == 24 ? 3 : 1;
    for (int trial = 0; trial < 50; ++trial)
    {
      int y = rng() % 40;
      int x = rng() % 3000;
      int count = 1 + rng() % (3000 - x);
      std::vector<BYTE> src(count * bpp);
      // Bytes for a 1-bit image are held to 0 and 1, the values a read gives back; any other byte
      // would fail the comparison.
      for (BYTE& b : src)
        b = bits == 1 ? rng() % 2 : rng();
      img.WriteRowSpan(src.data(), y, x, count);
      std::vector<BYTE> back(count * bpp);
      img.ReadRowSpan(back.data(), y, x, count);
      ASSERT_EQ(back, src) << bits << " bits, span " << x << "+" << count << " row " << y;
    }
  }
}

// Spans inside one tile take a short way to the tile; any other goes
// through the tile walk. Both must leave the same pixels and the same
// preview as the walk of the strided writer, and read back the same bytes,
// with small interleaved tiles so that many rectangles cross tile edges.
TEST_F(TiledImageTest, SpansInsideOneTileMatchThePlainWalk)
{
  std::mt19937 rng(5);
  for (int bits : {1, 8, 24})
  {
    const int w = 300, h = 120, bpp = bits == 24 ? 3 : 1;
    CTiledImage fast, plain;
    // Tiles of 64 x 16 with interleave 2 give five columns and eight tile rows on a 300 x 120
    // image, so even modest rectangles meet edges in both directions.
    fast.AllocateTiles(w, h, bits, 2, 64, 16);
    plain.AllocateTiles(w, h, bits, 2, 64, 16);
    ASSERT_TRUE(fast.m_pPreview && fast.m_nTilesX > 1 && fast.m_nTileRows > 2);
    // Every pixel written once, so that the whole preview follows the pixels.
    std::vector<BYTE> whole(static_cast<std::size_t>(w) * bpp);
    for (int r = 0; r < h; ++r)
    {
      for (BYTE& b : whole)
        b = static_cast<BYTE>(bits == 1 ? rng() & 1 : rng());
      fast.WriteRow(whole.data(), r);
      plain.WriteRowStrided(whole.data(), r, 1);
    }
    for (int trial = 0; trial < 300; ++trial)
    {
      // Mostly small rectangles, some reaching past the image's edges.
      const int cx = 1 + static_cast<int>(rng() % (trial % 4 == 0 ? 200 : 40));
      const int cy = 1 + static_cast<int>(rng() % 12);
      // x runs from -10 to 309 and y from -3 to 122, so rectangles may start before the image or
      // lie wholly outside it. Both writers get the unclipped numbers and must clip alike.
      const int x = static_cast<int>(rng() % (w + 20)) - 10, y = static_cast<int>(rng() % (h + 6)) - 3;
      std::vector<BYTE> src(static_cast<std::size_t>(cx) * bpp);
      for (int r = 0; r < cy; ++r)
      {
        for (BYTE& b : src)
          b = static_cast<BYTE>(bits == 1 ? rng() & 1 : rng());
        fast.WriteRowSpan(src.data(), y + r, x, cx);
        plain.WriteRowSpanStrided(src.data(), y + r, x, cx, 1);
      }
      // A read of the same rectangle against the plain image's whole rows
      // (wider than a tile, so never the short way).
      std::vector<BYTE> got(src.size()), row(static_cast<std::size_t>(w) * bpp);
      for (int r = std::max(y, 0); r < std::min(y + cy, h); ++r)
      {
        // The read is clipped by hand so that it compares just the pixels inside the image: x -10
        // with a width of 30 becomes 20 pixels from x 0. The width is the same for each row of the
        // rectangle, so an empty one ends the loop.
        const int x0 = std::max(x, 0), n = std::min(x + cx, w) - x0;
        if (n <= 0)
          break;
        fast.ReadRowSpan(got.data(), r, x0, n);
        plain.ReadRow(row.data(), r);
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n * bpp, row.begin() + x0 * bpp))
            << bits << " bits, row " << r << " span " << x0 << "+" << n;
      }
    }
    // The reads above cover only the rectangles themselves. Comparing whole images at the end also
    // finds bytes that a span left outside its own bounds.
    std::vector<BYTE> a(static_cast<std::size_t>(w) * bpp), b(a.size());
    for (int r = 0; r < h; ++r)
    {
      fast.ReadRow(a.data(), r);
      plain.ReadRow(b.data(), r);
      ASSERT_EQ(a, b) << bits << " bits, row " << r;
    }
    EXPECT_EQ(fast.m_pPreview->pBits, plain.m_pPreview->pBits) << bits << " bits";
    // Preview pixel (i, j) is image pixel (i x w / pw, j x h / ph).
    const IMAGEPREVIEW& p = *fast.m_pPreview;
    for (int j = 0; j < p.height; ++j)
    {
      fast.ReadRow(a.data(), j * h / p.height);
      // The division must come before the multiplication by bpp, or the offset could fall inside a
      // pixel. At 240 preview columns for 300 pixels, column 5 samples pixel 6, which starts at
      // byte 18 of a 24-bit row.
      for (int i = 0; i < p.width; ++i)
        ASSERT_TRUE(std::equal(a.begin() + i * w / p.width * bpp, a.begin() + (i * w / p.width + 1) * bpp,
                               p.pBits.begin() + j * p.stride + i * bpp))
            << bits << " bits, preview pixel " << i << "," << j;
    }
  }
}

TEST_F(TiledImageTest, BitSpansMatchByteSpans)
{
  CTiledImage img;
  img.Create(6000, 8, 1, 0);
  std::mt19937 rng(2);
  for (int trial = 0; trial < 40; ++trial)
  {
    int x = rng() % 6000;
    int count = 1 + rng() % (6000 - x);
    int y = rng() % 8;
    // The size is rounded up to whole bytes, so 9 pixels take 2. The packed data starts at the top
    // bit of its first byte whatever x is, so most spans need their bits shifted into place.
    std::vector<BYTE> packed((count + 7) / 8);
    for (BYTE& b : packed)
      b = static_cast<BYTE>(rng());
    img.WriteRowSpanBits(packed.data(), y, x, count);
    std::vector<BYTE> bytes(count);
    img.ReadRowSpan(bytes.data(), y, x, count);
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(bytes[i], (packed[i / 8] >> (7 - i % 8)) & 1) << "pixel " << i << " of " << x << "+" << count;
    std::vector<BYTE> again((count + 7) / 8, 0);
    img.ReadRowSpanBits(again.data(), y, x, count);
    // Only the first count bits are compared. The spare bits in the last source byte are random
    // and are not part of the span.
    for (int i = 0; i < count; ++i)
      ASSERT_EQ((again[i / 8] >> (7 - i % 8)) & 1, (packed[i / 8] >> (7 - i % 8)) & 1) << i;
  }
}

TEST_F(TiledImageTest, SpansOutsideTheImageTouchNothingOutside)
{
  CTiledImage img;
  img.Create(100, 10, 8, 0);
  std::vector<BYTE> src(300, 7);
  img.WriteRowSpan(src.data() + 100, 3, -100, 300); // pixels 100..199 of the buffer land at x 0..99
  std::vector<BYTE> row(100);
  img.ReadRow(row.data(), 3);
  EXPECT_EQ(row, std::vector<BYTE>(100, 7));
  std::vector<BYTE> dst(300, 1);
  // Buffer position k stands for image x k - 5, so positions 5 to 104 receive the 100 pixels of
  // the row and the rest must keep their 1.
  img.ReadRowSpan(dst.data(), 3, -5, 300);
  EXPECT_EQ(dst[4], 1) << "pixels left of the image are not read";
  EXPECT_EQ(dst[5], 7);
  EXPECT_EQ(dst[104], 7);
  EXPECT_EQ(dst[105], 1) << "pixels right of the image are not read";
  img.WriteRowSpan(src.data(), 10, 0, 10);  // below the image
  img.WriteRowSpan(src.data(), -1, 0, 10);  // above
  img.WriteRowSpan(src.data(), 0, 100, 10); // right of it
}

TEST_F(TiledImageTest, ReadsLeaveTileFlagsAndWritesClearTheCopies)
{
  CTiledImage img;
  img.Create(100, 100, 8, 0);
  IMAGETILE* t = img.GetTile(0);
  // Evicting the tile and fetching it back leaves it both in memory and in the swap file. The file
  // flag and packed length are then set by hand, so the write below has each kind of copy to
  // clear.
  g_tileMemory.EvictTile(t);
  img.GetTileData(t);
  t->nFlags |= TILE_IN_FILE;
  t->nPackedLen = 55;
  img.m_bModified = FALSE;
  BYTE row[100];
  img.ReadRow(row, 0);
  EXPECT_EQ(t->nFlags, TILE_IN_MEMORY | TILE_IN_SWAP | TILE_IN_FILE);
  EXPECT_FALSE(img.m_bModified);
  img.WriteRow(row, 0);
  // After a write the swap and file copies no longer match, so their flags go and the packed
  // length returns to 0. The block number stays, so a valid nSwapBlock alone does not mean the
  // swap copy is current; the flag decides that.
  EXPECT_EQ(t->nFlags, TILE_IN_MEMORY);
  EXPECT_EQ(t->nPackedLen, 0);
  EXPECT_GE(t->nSwapBlock, 0) << "a written tile keeps its swap blocks";
  EXPECT_TRUE(img.m_bModified);
}

TEST_F(TiledImageTest, CopyKeepsSettingsRunsAndPixelsWithTheDefaultLayout)
{
  CTiledImage src;
  src.AllocateTiles(700, 300, 8, 1, 100, 50); // as a tiled file may lay it out
  for (int y = 0; y < 300; ++y)
  {
    std::vector<BYTE> row(700);
    for (int x = 0; x < 700; ++x)
      row[x] = static_cast<BYTE>(x + y);
    src.WriteRow(row.data(), y);
  }
  src.m_nMaskRuns[0] = 2;
  // The array length must match m_nMaskRuns for the same row, as the count is what tells a copier
  // how many runs there are.
  src.m_pMaskRuns[0] = std::make_unique<SCANRUN[]>(2);
  src.m_pMaskRuns[0][0] = {1, 2, 3};
  src.m_pMaskRuns[0][1] = {4, 5, 6};
  src.m_nColorMaskMode = 2;
  src.m_nProtectCount = 2;
  src.m_aProtectColors[0] = 9;
  src.m_aProtectColors[1] = 200;
  src.m_nDpi = 150;
  src.m_nDropNum = 1;
  src.m_nDropDen = 3;
  src.m_nRepeatType = 7;
  src.m_bRepeat = TRUE;
  src.m_nOpacity = 40;
  src.m_crColor = RGB(1, 2, 3);
  src.m_pPalette[5] = {9, 8, 7, 0};
  // Cleared here so that a TRUE flag on the copy can only come from the copying itself, not from
  // the source.
  src.m_bModified = FALSE;

  CTiledImage copy(src, FALSE);
  // The copy takes the default layout, not the source's 100 x 50 tiles without interleave. Pixels
  // therefore have to be moved by image position; copying tile by tile would scramble them.
  EXPECT_EQ(copy.m_nInterleave, 4);
  EXPECT_EQ(copy.m_nTileWidth, 1024);
  EXPECT_TRUE(copy.m_bModified);
  ASSERT_EQ(copy.m_nMaskRuns[0], 2);
  EXPECT_EQ(copy.m_pMaskRuns[0][1].x2, 6);
  EXPECT_EQ(copy.m_nMaskRuns[1], 0);
  EXPECT_EQ(copy.m_nColorMaskMode, 2);
  EXPECT_EQ(copy.m_nProtectCount, 2);
  EXPECT_EQ(copy.m_aProtectColors[1], 200);
  EXPECT_EQ(copy.m_nDpi, 150);
  EXPECT_EQ(copy.m_nDropDen, 3);
  EXPECT_EQ(copy.m_nRepeatType, 7);
  EXPECT_TRUE(copy.m_bRepeat);
  EXPECT_EQ(copy.m_nOpacity, 40);
  EXPECT_EQ(copy.m_crColor, RGB(1, 2, 3));
  EXPECT_EQ(copy.m_pPalette[5].rgbBlue, 9);
  EXPECT_EQ(copy.m_pDibHeader->biBitCount, 8);
  for (int y = 0; y < 300; y += 37)
    for (int x = 0; x < 700; x += 53)
      EXPECT_EQ(PixelAt(copy, x, y), static_cast<BYTE>(x + y));
}

TEST_F(TiledImageTest, CopyOfAOneBitImageCopiesPackedRows)
{
  CTiledImage src;
  src.Create(3000, 5, 1, 0);
  BYTE bits[] = {0xA5, 0x3C};
  // Three of the 16 pixels fall before the edge and 13 after it. The start is also off a byte
  // boundary, 2877 % 8 being 5, so both the split and the bit shift are exercised.
  src.WriteRowSpanBits(bits, 4, 2877, 16); // across the tile edge at 2880
  CTiledImage copy(src);
  BYTE back[2] = {};
  copy.ReadRowSpanBits(back, 4, 2877, 16);
  EXPECT_EQ(back[0], 0xA5);
  EXPECT_EQ(back[1], 0x3C);
}

TEST_F(TiledImageTest, EscapeDuringACopyAbandonsIt)
{
  CTiledImage src;
  src.Create(100, 100, 8, 3);
  // Measured after the source is filled, so its own tiles are in the figure. The copy's
  // constructor throws and leaves no object to inspect, which makes this total the evidence that
  // its tiles were released.
  std::int64_t before = g_tileMemory.GetMemoryInUse();
  CCancellingProgress cancel(1, 10);
  try
  {
    CTiledImage copy(src, TRUE);
    FAIL() << "Esc must stop the copy";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_USER_BREAK);
  }
  EXPECT_EQ(g_tileMemory.GetMemoryInUse(), before) << "the half copy's tiles are gone";
}

TEST_F(TiledImageTest, ValidateSeparation)
{
  // Each rejected case breaks a single rule. {0, 10} and {10, 5} touch without overlapping, while
  // {10, 5} ends at 14, where {14, 2} begins. {200, 56} ends exactly at 255, but {250, 10} would
  // reach 259. The 21 entries are empty, so only their number can be at fault.
  struct Case
  {
    const char* what;
    int bits;
    int type;
    std::vector<SEPRANGE> ranges;
    bool kept;
  } cases[] = {
    {"valid", 8, 1, {{0, 10}, {10, 5}, {200, 56}}, true},
    {"count 0 entry passes", 8, 3, {{4, 0}, {4, 1}}, true},
    {"overlap at 14", 8, 1, {{10, 5}, {14, 2}}, false},
    {"21 entries", 8, 1, std::vector<SEPRANGE>(21, SEPRANGE{0, 0}), false},
    {"runs past 255", 8, 1, {{250, 10}}, false},
    {"negative first", 8, 1, {{-1, 2}}, false},
    {"type 4", 8, 4, {{0, 1}}, false},
    {"type 0", 8, 0, {{0, 1}}, false},
    {"24-bit", 24, 1, {{0, 1}}, false},
    {"1-bit", 1, 1, {{0, 1}}, false},
  };
  for (const Case& c : cases)
  {
    CTiledImage img;
    // The fields are set directly, with no tiles allocated, because the validation needs only the
    // depth, type, count and ranges. A rejected descriptor loses both its type and its count.
    img.m_nBits = static_cast<WORD>(c.bits);
    img.m_nSepType = c.type;
    img.m_nSepColors = static_cast<int>(c.ranges.size());
    for (std::size_t i = 0; i < c.ranges.size(); ++i)
      img.m_aSepRange[i] = c.ranges[i];
    ValidateSeparation(&img);
    EXPECT_EQ(img.m_nSepType, c.kept ? c.type : 0) << c.what;
    EXPECT_EQ(img.m_nSepColors, c.kept ? static_cast<int>(c.ranges.size()) : 0) << c.what;
  }
  // A null image must be accepted and simply return.
  ValidateSeparation(nullptr);
}

TEST_F(TiledImageTest, SortPaletteByUsageMovesTheMostUsedFirst)
{
  CTiledImage img;
  img.Create(100, 6, 8, 0);
  img.m_pPalette[7] = {70, 71, 72, 0};
  img.m_pPalette[3] = {30, 31, 32, 0};
  img.m_pPalette[9] = {90, 91, 92, 0};
  PaintIndices(img, {7, 3, 9}); // 7 in three rows, 3 in two, 9 in one
  img.m_bModified = FALSE;

  EXPECT_EQ(img.SortPaletteByUsage(0, 255), 3);
  EXPECT_EQ(img.m_pPalette[0].rgbBlue, 70);
  EXPECT_EQ(img.m_pPalette[1].rgbBlue, 30);
  EXPECT_EQ(img.m_pPalette[2].rgbBlue, 90);
  // rgbReserved does not travel with the colour: entry i holds the new position of old index i.
  // Old 7 went to 0, old 3 to 1 and old 9 to 2, and the pixels are rewritten by the same map.
  EXPECT_EQ(img.m_pPalette[7].rgbReserved, 0);
  EXPECT_EQ(img.m_pPalette[3].rgbReserved, 1);
  EXPECT_EQ(img.m_pPalette[9].rgbReserved, 2);
  EXPECT_EQ(PixelAt(img, 50, 0), 0);
  EXPECT_EQ(PixelAt(img, 50, 3), 1);
  EXPECT_EQ(PixelAt(img, 99, 5), 2);
  EXPECT_TRUE(img.m_bModified);
  // At 100 x 6 the preview is not scaled, so its row 5 is image row 5 and must show the new index
  // 2 as well.
  EXPECT_EQ(img.m_pPreview->pBits[5 * img.m_pPreview->stride], 2);
}

TEST_F(TiledImageTest, SortPaletteByUsageKeepsPositionsOutsideTheRange)
{
  CTiledImage img;
  img.Create(10, 3, 8, 0);
  PaintIndices(img, {200, 5}); // 200 twice, 5 once; 0 unused
  // Within 0 to 9 only index 5 is used, so it moves to position 0 and old index 0 follows at 1.
  // The more frequent 200 takes no part in the ranking or the returned count.
  EXPECT_EQ(img.SortPaletteByUsage(0, 9), 1) << "only position 0 is used within 0..9";
  EXPECT_EQ(PixelAt(img, 0, 0), 200) << "index 200 lies outside the sorted range";
  EXPECT_EQ(PixelAt(img, 0, 2), 0);
  EXPECT_EQ(img.m_pPalette[5].rgbReserved, 0);
  EXPECT_EQ(img.m_pPalette[0].rgbReserved, 1) << "unused indices follow in their old order";

  // A range whose end lies before its start, like an image without a palette below, is refused
  // with -1.
  EXPECT_EQ(img.SortPaletteByUsage(5, 4), -1);
  CTiledImage rgb;
  rgb.Create(10, 10, 24, 0);
  EXPECT_EQ(rgb.SortPaletteByUsage(0, 255), -1);
}

TEST_F(TiledImageTest, EscapeWhileRewritingPutsTheImageBack)
{
  CTiledImage img;
  img.Create(3000, 1100, 8, 0); // 3 x 6 tiles
  std::vector<BYTE> row(3000);
  for (int y = 0; y < 1100; ++y)
  {
    // The pixels use just the values 10 to 14, which the sort would move to positions 0 to 4. The
    // two sets do not meet, so a pixel left rewritten after the cancel cannot pass for an original
    // one.
    for (int x = 0; x < 3000; ++x)
      row[x] = static_cast<BYTE>((x / 100 + y) % 5 + 10);
    img.WriteRow(row.data(), y);
  }
  RGBQUAD palette[256];
  std::memcpy(palette, img.m_pPalette, sizeof palette);
  // Stopping in the middle of the rewrite leaves earlier tiles with new indices and later ones
  // with old, so the way back has to tell the two apart.
  CCancellingProgress cancel(2, 7); // the rewriting progress, seventh tile
  EXPECT_THROW(img.SortPaletteByUsage(0, 255), int);
  // The whole entries are compared, so the position map in rgbReserved must be restored along with
  // the colours.
  EXPECT_EQ(std::memcmp(palette, img.m_pPalette, sizeof palette), 0);
  for (int y = 0; y < 1100; y += 13)
  {
    img.ReadRow(row.data(), y);
    for (int x = 0; x < 3000; x += 11)
      ASSERT_EQ(row[x], (x / 100 + y) % 5 + 10) << x << "," << y;
  }
}

TEST_F(TiledImageTest, FillDibHeaderConvertsDpiToPixelsPerMetre)
{
  CTiledImage img;
  img.Create(10, 10, 24, 0xFFFFFF);
  EXPECT_EQ(img.m_pDibHeader->biSize, 40u);
  EXPECT_EQ(img.m_pDibHeader->biBitCount, 24);
  // 11811 pixels per metre is 300 / 0.0254, the resolution of a new image. For 72 the quotient is
  // about 2834.6, and the expected 2835 shows that the result is rounded, not cut.
  EXPECT_EQ(img.m_pDibHeader->biXPelsPerMeter, 11811);
  img.m_nDpi = 72;
  BITMAPINFOHEADER h{};
  img.FillDibHeader(&h);
  EXPECT_EQ(h.biYPelsPerMeter, 2835);
  // Ten pixels of three bytes give 30: the row size is the pixel bytes alone, without padding to a
  // multiple of four.
  EXPECT_EQ(img.GetRowBytes(), 30);
  EXPECT_EQ(img.GetPaletteSize(), 0);
}

namespace {

// A loader standing in for the image-file subsystem: lays out an 8-bit image
// whose tiles all point at one stored copy in an in-memory tiled file.
int LoadFakeTiledFile(const char* path, CTiledImage* image, std::unique_ptr<CTiledFileBinding>* binding)
{
  image->AllocateTiles(2048, 256, 8, 4, 0, 0);
  std::vector<BYTE> bytes(16, 0);
  for (int i = 0; i < 4; ++i)
    bytes.insert(bytes.end(), {255, static_cast<BYTE>(40 + i)}); // 256 bytes each
  for (int i = 0; i < image->GetTileCount(); ++i)
  {
    IMAGETILE* t = image->GetTile(i);
    t->nFileOffset = 16;
    // Each tile has 64 rows of 1024 bytes, or 65536 in all. Two stored bytes unpack to 256, so the
    // packed length is 512.
    t->nFileLen = 2 * (t->nBytes / 256);
    t->nFlags = TILE_IN_FILE | TILE_FILE_PACKED;
  }
  bytes.resize(16 + 2 * (image->GetTile(0)->nBytes / 256), 0);
  // The four pairs laid down first are extended to the full 512 bytes, the values cycling through
  // 40 to 43. Each 1024-byte tile row thus holds four stretches of 256 equal bytes.
  for (std::size_t i = 16; i < bytes.size(); i += 2)
  {
    bytes[i] = 255;
    bytes[i + 1] = static_cast<BYTE>(40 + ((i - 16) / 2) % 4);
  }
  image->m_nSepType = 5; // damaged descriptor: LoadFile must clear it
  *binding = std::make_unique<CMemoryTiledFile>(bytes);
  // A binding is handed out for either type, so it is up to LoadFile to drop it when the returned
  // type is not the tiled one.
  return std::string(path).ends_with(".zuf") ? 5 : 1;
}

} // namespace

TEST_F(TiledImageTest, LoadFileKeepsOnlyATiledFileBound)
{
  CTiledImage none;
  SetImageFileLoader(nullptr);
  try
  {
    none.LoadFile("x.zuf");
    FAIL();
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_FILE_TYPE_ERROR);
  }

  SetImageFileLoader(&LoadFakeTiledFile);
  CTiledImage pcx;
  pcx.LoadFile("a.pcx");
  EXPECT_EQ(pcx.m_pImageFile, nullptr);
  EXPECT_EQ(pcx.m_nFileType, 1);

  CTiledImage img;
  img.LoadFile("a.zuf");
  EXPECT_EQ(img.m_nFileType, 5);
  EXPECT_EQ(img.m_nSepType, 0);
  ASSERT_NE(img.m_pImageFile, nullptr);
  EXPECT_EQ(g_tileMemory.m_nTiles, 0) << "tiles are read on demand";
  auto* file = static_cast<CMemoryTiledFile*>(img.m_pImageFile.get());
  // x 1500 is byte 476 of the second tile, inside the second stretch of 256, hence 41. This first
  // read fetches the tile, and the next pixel must come from memory with the read count still at
  // 1.
  EXPECT_EQ(PixelAt(img, 1500, 0), 41) << "byte 256 of the stored tile";
  EXPECT_EQ(file->m_nReads, 1);
  EXPECT_EQ(PixelAt(img, 1501, 0), 41);
  EXPECT_EQ(file->m_nReads, 1) << "a tile in memory is not read again";
  // The loader is shared by all images, so it is removed before other tests run.
  SetImageFileLoader(nullptr);
}
