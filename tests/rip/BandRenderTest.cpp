// Band rendering: the source window per turn and mirror, every dot against a
// reference that turns the source pixel by pixel, the last source column and
// row on paper, the ink limit, colour conversion of colour sources only, the
// later of two items on top, and items that start or end at a band's edge.
#include "rip/BandRender.h"
#include "rip/PrintSourceCache.h"
#include "tests/rip/BandRenderSupport.h"

namespace {

class BandRenderTest : public ImageFileTest
{
};

TEST(BandRender, TheSourceWindowFollowsTurnAndMirror)
{
  // Source rectangle 20 x 40 pixels at (10, 20); printed twice its size.
  // Item rows 0..9 show rotated-source rows 0..4.
  struct Case
  {
    int rotation;
    BOOL mirror;
    int start, end;
    BANDWINDOW expected;
  } cases[] = {
      {0, FALSE, 100, 109, {10, 20, 29, 24}},
      {0, TRUE, 100, 109, {10, 20, 29, 24}},
      {180, FALSE, 100, 109, {10, 55, 29, 59}}, // from the bottom
      {180, TRUE, 100, 109, {10, 55, 29, 59}},
      {90, FALSE, 100, 109, {10, 20, 14, 59}},  // source columns from the left
      {90, TRUE, 100, 109, {25, 20, 29, 59}},   // ... from the right
      {270, FALSE, 100, 109, {25, 20, 29, 59}},
      {270, TRUE, 100, 109, {10, 20, 14, 59}},
      {0, FALSE, 137, 141, {10, 38, 29, 40}},   // inside: rows 37..41 show 18..20
      {0, FALSE, 90, 400, {10, 20, 29, 59}},    // the band covers more than the item
      {180, FALSE, 179, 179, {10, 20, 29, 20}}, // the item's last row shows the top row
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("rotation " + std::to_string(c.rotation) + (c.mirror ? " mirrored" : "") + " rows " +
                 std::to_string(c.start) + ".." + std::to_string(c.end));
    BANDITEM item = MakeItem("x", {10, 20, 29, 59}, c.rotation, c.mirror, 0, 100, 4);
    bool quarter = c.rotation == 90 || c.rotation == 270;
    item.nWidth = quarter ? 80 : 40;
    item.nLength = quarter ? 40 : 80;
    BANDWINDOW w = MapBandToSource(item, c.start, c.end);
    EXPECT_EQ(w.x0, c.expected.x0);
    EXPECT_EQ(w.y0, c.expected.y0);
    EXPECT_EQ(w.x1, c.expected.x1);
    EXPECT_EQ(w.y1, c.expected.y1);
  }
}

TEST_F(BandRenderTest, EveryDotShowsTheSourcePixelOfTheTurnedAndMirroredImageInAnyBandSplit)
{
  std::string source = File("src.zut");
  WriteZut(source, 9, 6, 4, RAW_KIND_INK);
  const RECT rect{2, 1, 6, 3}; // 5 x 3 pixels
  CPrintSourceCache cache(m_files.Path() + "/");
  CBandRenderer renderer(cache, BANDCOLOR{});
  for (int rotation : {0, 90, 180, 270})
    for (BOOL mirror : {FALSE, TRUE})
      for (int bandRows : {1, 4, 11})
      {
        SCOPED_TRACE("rotation " + std::to_string(rotation) + (mirror ? " mirrored" : "") + " band " +
                     std::to_string(bandRows));
        // Enlarged by uneven factors; placed 3 dots in, 2 rows down.
        BANDITEM item = MakeItem(source.c_str(), rect, rotation, mirror, 3, 2, 4);
        item.nWidth = 13;
        item.nLength = 11;
        CBandBuffers job(4, 20, 2 + 11, 5);
        RenderInBands(renderer, cache, {item}, job, bandRows);
        std::set<std::pair<int, int>> shown;
        for (int k = 0; k < item.nLength; ++k)
          for (int c = 0; c < item.nWidth; ++c)
          {
            POINT p = ReferenceSourcePixel(item, c, k);
            shown.insert({p.x, p.y});
            for (int ch = 0; ch < 4; ++ch)
              ASSERT_EQ(job.At(ch, 5 + 3 + c, 2 + k), SourceByte(p.x, p.y, ch))
                  << "dot " << c << " row " << k << " channel " << ch;
          }
        // Every source pixel reaches the paper, the last column and row too.
        EXPECT_EQ(shown.size(), 15u);
        // Nothing outside the item.
        EXPECT_EQ(job.At(0, 5 + 2, 5), 0);
        EXPECT_EQ(job.At(0, 5 + 3 + 13, 5), 0);
        EXPECT_EQ(job.At(0, 5 + 3, 1), 0);
      }
}

TEST_F(BandRenderTest, TheLastSourceColumnAndRowArePrinted)
{
  // Three pixels across over seven dots: 0 0 0 1 1 2 2. Rounding that spreads
  // the first two pixels over the whole width would never print pixel 2.
  std::string source = File("three.zut");
  WriteZut(source, 3, 3, 1, RAW_KIND_INK);
  CPrintSourceCache cache(m_files.Path() + "/");
  CBandRenderer renderer(cache, BANDCOLOR{});
  struct Case
  {
    int rotation;
    int width, length;
    std::vector<int> columns; // source column of each dot of row 0
    int lastRowSource;        // source x of the last row's first dot
  } cases[] = {
      {0, 7, 3, {0, 0, 0, 1, 1, 2, 2}, 0},
      {0, 3, 3, {0, 1, 2}, 0}, // one dot a pixel: the image as it is
      {90, 3, 3, {0, 0, 0}, 2}, // turned: source columns become rows, the last one last
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rotation);
    BANDITEM item = MakeItem(source.c_str(), {0, 0, 2, 2}, c.rotation, FALSE, 0, 0, 1);
    item.nWidth = c.width;
    item.nLength = c.length;
    CBandBuffers job(1, c.width, c.length, 0);
    RenderInBands(renderer, cache, {item}, job, c.length);
    for (int x = 0; x < c.width; ++x)
    {
      POINT p = ReferenceSourcePixel(item, x, 0);
      EXPECT_EQ(p.x, c.columns[x]) << x;
      EXPECT_EQ(job.At(0, x, 0), SourceByte(p.x, p.y, 0)) << x;
    }
    EXPECT_EQ(job.At(0, 0, c.length - 1), SourceByte(c.lastRowSource, 2, 0));
  }
}

TEST_F(BandRenderTest, LongRowsAtAnyScaleShowTheReferencePixelAndStayInsideTheItemAndTheRow)
{
  // Rows long enough for the runs of dots laid eight at a time, over factors
  // below, at and above one and above eight, cut off at the row's start and
  // end; the dots after the item stay clear.
  std::string source = File("long.zut");
  WriteZut(source, 300, 2, 3, RAW_KIND_INK);
  CPrintSourceCache cache(m_files.Path() + "/");
  CBandRenderer renderer(cache, BANDCOLOR{});
  struct Case
  {
    int width;  // the item's dots
    int x;      // its first dot from the job's left edge
    int buffer; // the job's width after the left offset of 5
  } cases[] = {
    {300, 0, 320},  {301, 2, 320},   {599, 0, 620},  {1203, 1, 1220}, {2731, 0, 2750},
    {150, 3, 160},  {1203, 0, 1000}, {1203, -9, 1220}, {2731, -40, 2000}, {9, 0, 20},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("width " + std::to_string(c.width) + " at " + std::to_string(c.x) + " in " +
                 std::to_string(c.buffer));
    BANDITEM item = MakeItem(source.c_str(), {0, 0, 299, 1}, 0, FALSE, c.x, 0, 3);
    item.nWidth = c.width;
    item.nLength = 2;
    CBandBuffers job(3, c.buffer, 2, 5);
    RenderInBands(renderer, cache, {item}, job, 2);
    for (int ch = 0; ch < 3; ++ch)
      for (int column = 0; column < 5 + c.buffer; ++column)
      {
        const int dot = column - 5 - c.x;
        const bool inside = dot >= 0 && dot < c.width;
        const POINT p = inside ? ReferenceSourcePixel(item, dot, 1) : POINT{};
        ASSERT_EQ(job.At(ch, column, 1), inside ? SourceByte(p.x, p.y, ch) : 0) << "column " << column << " ink " << ch;
      }
  }
}

TEST(BandRender, TheInkLimitScalesPixelsAboveItAndLeavesTheRest)
{
  struct Case
  {
    std::vector<BYTE> pixel;
    int limit;
    std::vector<BYTE> expected;
  } cases[] = {
      {{255, 255, 255, 255}, 1020, {255, 255, 255, 255}}, // 400 %
      {{255, 255, 255, 255}, 637, {159, 159, 159, 159}},  // 250 %
      {{200, 100, 50, 0}, 350, {200, 100, 50, 0}},        // exactly at the limit
      {{200, 100, 50, 1}, 350, {199, 99, 49, 0}},
      {{255, 0, 255}, 255, {127, 0, 127}},                // three inks of a .zus
  };
  for (const Case& c : cases)
  {
    std::vector<BYTE> px = c.pixel;
    LimitInk(px.data(), 1, static_cast<int>(px.size()), c.limit);
    EXPECT_EQ(px, c.expected);
  }
}

TEST_F(BandRenderTest, ColourSourcesAreConvertedAndInkLimitedWhileInkSourcesKeepTheirValues)
{
  CPrintTransforms transforms;
  ASSERT_TRUE(transforms.hRgb);
  std::string rgb = File("rgb.zut"), inks = File("inks.zut");
  WriteZut(rgb, 4, 2, 3, RAW_KIND_COLOR);
  WriteZut(inks, 4, 2, 3, RAW_KIND_INK);
  CPrintSourceCache cache(m_files.Path() + "/");
  for (BOOL adjust : {FALSE, TRUE})
  {
    SCOPED_TRACE(adjust ? "ink limit 150" : "no ink limit");
    BANDCOLOR color;
    color.hRgbToCmyk = transforms.hRgb;
    color.bAdjustInk = adjust;
    color.nInkLimit = 150;
    CBandRenderer renderer(cache, color);
    BANDITEM a = MakeItem(rgb.c_str(), {0, 0, 3, 1}, 0, FALSE, 0, 0, 4);
    BANDITEM b = MakeItem(inks.c_str(), {0, 0, 3, 1}, 0, FALSE, 0, 2, 3);
    a.nWidth = b.nWidth = 4;
    a.nLength = b.nLength = 2;
    CBandBuffers job(4, 4, 4, 0);
    RenderInBands(renderer, cache, {a, b}, job, 4);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
      {
        BYTE in[3] = {SourceByte(x, y, 0), SourceByte(x, y, 1), SourceByte(x, y, 2)}, cmyk[4];
        cmsDoTransform(transforms.hRgb, in, cmyk, 1);
        if (adjust)
          LimitInk(cmyk, 1, 4, 150);
        for (int ch = 0; ch < 4; ++ch)
          EXPECT_EQ(job.At(ch, x, y), cmyk[ch]) << x << "," << y << " channel " << ch;
        if (adjust)
          LimitInk(in, 1, 3, 150);
        for (int ch = 0; ch < 3; ++ch)
          EXPECT_EQ(job.At(ch, x, 2 + y), in[ch]) << x << "," << y << " ink " << ch;
        EXPECT_EQ(job.At(3, x, 2 + y), 0); // a channel the item does not feed
      }
  }
}

TEST_F(BandRenderTest, TheLaterOfTwoOverlappingItemsWinsInEveryChannel)
{
  std::string first = File("first.zut"), second = File("second.zut");
  WriteZut(first, 6, 6, 4, RAW_KIND_INK);
  WriteZut(second, 6, 6, 1, RAW_KIND_INK);
  CPrintSourceCache cache(m_files.Path() + "/");
  CBandRenderer renderer(cache, BANDCOLOR{});
  BANDITEM a = MakeItem(first.c_str(), {0, 0, 5, 5}, 0, FALSE, 0, 0, 4);
  BANDITEM b = MakeItem(second.c_str(), {0, 0, 1, 1}, 0, FALSE, 2, 2, 1);
  a.nWidth = a.nLength = 6;
  b.nWidth = b.nLength = 2;
  b.aPairs[0][0] = 2; // the second item's one ink feeds job channel 2
  CBandBuffers job(4, 6, 6, 0);
  RenderInBands(renderer, cache, {a, b}, job, 6);
  for (int ch = 0; ch < 4; ++ch)
  {
    EXPECT_EQ(job.At(ch, 1, 1), SourceByte(1, 1, ch));
    EXPECT_EQ(job.At(ch, 4, 4), SourceByte(4, 4, ch));
    EXPECT_EQ(job.At(ch, 3, 3), ch == 2 ? SourceByte(1, 1, 0) : 0) << ch;
  }
}

TEST_F(BandRenderTest, ItemsStartingOnABandsLastRowOrEndingOnItsFirstAreRenderedThereAndReleased)
{
  std::string source = File("edge.zut");
  WriteZut(source, 2, 4, 1, RAW_KIND_INK);
  CPrintSourceCache cache(m_files.Path() + "/");
  CBandRenderer renderer(cache, BANDCOLOR{});
  // Bands of 5 rows: the first item's rows are 4..7, the second's 5..10.
  BANDITEM a = MakeItem(source.c_str(), {0, 0, 1, 3}, 0, FALSE, 0, 4, 1);
  BANDITEM b = MakeItem(source.c_str(), {0, 0, 1, 3}, 0, FALSE, 2, 5, 1);
  a.nWidth = b.nWidth = 2;
  a.nLength = 4;
  b.nLength = 6;
  cache.AddRef(source.c_str());
  cache.AddRef(source.c_str());
  std::vector<BANDITEM> items{a, b};

  CBandBuffers band(1, 4, 5, 0);
  ASSERT_TRUE(renderer.RenderBand(items, 0, 4, 11, band.Target()));
  EXPECT_EQ(band.At(0, 0, 4), SourceByte(0, 0, 0)); // a's first row on the band's last
  EXPECT_EQ(band.At(0, 2, 4), 0);
  EXPECT_EQ(cache.GetState(source.c_str()).nReferences, 2);

  CBandBuffers next(1, 4, 5, 0);
  ASSERT_TRUE(renderer.RenderBand(items, 5, 9, 11, next.Target()));
  EXPECT_EQ(next.At(0, 1, 2), SourceByte(1, 3, 0)); // a's last row, job row 7
  EXPECT_EQ(next.At(0, 2, 0), SourceByte(0, 0, 0)); // b's first row
  EXPECT_EQ(cache.GetState(source.c_str()).nReferences, 1); // a released

  // Items without dots or without source pixels are passed over, their
  // files never waited for.
  BANDITEM empty = MakeItem("never.zut", {5, 0, 4, 3}, 0, FALSE, 0, 5, 1);
  empty.nWidth = empty.nLength = 2;
  BANDITEM flat = MakeItem("never.zut", {0, 0, 1, 3}, 0, FALSE, 0, 5, 1);
  flat.nWidth = 0;
  flat.nLength = 2;
  EXPECT_TRUE(renderer.RenderBand({empty, flat}, 5, 9, 11, next.Target()));
  EXPECT_FALSE(cache.GetState("never.zut").bFound);

  CBandBuffers last(1, 4, 5, 0);
  ASSERT_TRUE(renderer.RenderBand(items, 10, 14, 11, last.Target())); // clamped to the job's 11 rows
  EXPECT_EQ(last.At(0, 3, 0), SourceByte(1, 3, 0)); // b's last row on the band's first
  EXPECT_EQ(last.At(0, 3, 1), 0);
  EXPECT_EQ(cache.GetState(source.c_str()).nReferences, 0);
}

} // namespace
