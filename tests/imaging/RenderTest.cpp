#include "imaging/Render.h"
#include "platform/core/Exceptions.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <climits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using RenderTest = TileMemoryTest;

// A bottom-up bitmap of exactly stride x height bytes, so that any write past
// it is caught by the address sanitizer.
struct Dib
{
  Dib(int width, int height, int bits, BYTE fill)
  {
    hdr.biSize = 40;
    hdr.biWidth = width;
    hdr.biHeight = height;
    hdr.biPlanes = 1;
    hdr.biBitCount = static_cast<WORD>(bits);
    hdr.biCompression = BI_RGB;
    stride = (bits * width + 31) / 32 * 4;
    data.assign(static_cast<std::size_t>(stride) * height, fill);
  }
  BYTE* Stored(int r) { return data.data() + static_cast<std::size_t>(r) * stride; }
  // Row y counted from the top as the bitmap is shown.
  BYTE* Shown(int y) { return Stored(hdr.biHeight - 1 - y); }

  BITMAPINFOHEADER hdr{};
  int stride = 0;
  std::vector<BYTE> data;
};

int ToDib(CTiledImage& src, Dib& dib, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, int type,
          int mode)
{
  return RenderToDib(&src, &dib.hdr, dib.data.data(), dx, dy, dw, dh, sx, sy, sw, sh, type, mode);
}

// An image whose byte k of row y (1 or 3 bytes a pixel) is value(k, y).
template <class Value>
void Paint(CTiledImage& img, Value value)
{
  std::vector<BYTE> row(static_cast<std::size_t>(img.m_nWidth) * img.GetBytesPerPixel());
  for (int y = 0; y < img.m_nHeight; ++y)
  {
    for (std::size_t k = 0; k < row.size(); ++k)
      row[k] = static_cast<BYTE>(value(static_cast<int>(k), y));
    img.WriteRow(row.data(), y);
  }
}

std::vector<BYTE> ReadImageRow(CTiledImage& img, int y)
{
  std::vector<BYTE> row(static_cast<std::size_t>(img.m_nWidth) * img.GetBytesPerPixel());
  img.ReadRow(row.data(), y);
  return row;
}

// Expected indices of a scaled row: source pixel i (valued i + 1) repeated
// counts[i] times.
std::vector<BYTE> Repeated(const std::vector<int>& counts)
{
  std::vector<BYTE> v;
  for (std::size_t i = 0; i < counts.size(); ++i)
    v.insert(v.end(), counts[i], static_cast<BYTE>(i + 1));
  return v;
}

} // namespace

TEST(RenderStepsTest, StepTablesForEvenAndUnevenRatios)
{
  struct Case
  {
    int n, m;
    std::vector<int> table;
  } cases[] = {
    {10, 30, {0, 10, 3}},    // integral enlargement
    {30, 10, {0, -10, 3}},   // integral reduction
    {5, 5, {0, 5, 1}},       // equal
    {3, 7, {3, 2, 3, 2}},    // 2.83 -> 2, 3.17 -> 3, 2.5 -> 2, stored last first
    {7, 3, {-3, 2, 3, 2}},   // the same steps for the reduction
    {4, 6, {4, 1, 2, 1, 2}}, // 2.0, 1.5, 2.0, 1.5 -> 2, 1, 2, 1 stored in reverse
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildScaleSteps(c.n, c.m), c.table) << c.n << " to " << c.m;
  EXPECT_TRUE(BuildScaleSteps(0, 5).empty());
  EXPECT_TRUE(BuildScaleSteps(5, -1).empty());
}

TEST(RenderStepsTest, StepsAddUpToTheSourceAndCountsToTheTarget)
{
  for (int n = 1; n <= 70; ++n)
    for (int m = 1; m <= 70; ++m)
    {
      std::vector<int> t = BuildScaleSteps(n, m);
      ASSERT_FALSE(t.empty());
      if (t[0] == 0)
      {
        EXPECT_EQ(t[1] < 0 ? -t[1] * t[2] : t[1] * t[2], t[1] < 0 ? n : m) << n << " to " << m;
        continue;
      }
      int entries = t[0] < 0 ? m : n;
      ASSERT_EQ(static_cast<int>(t.size()), entries + 1);
      EXPECT_EQ(t[0], t[0] < 0 ? -m : n);
      EXPECT_EQ(std::accumulate(t.begin() + 1, t.end(), 0), t[0] < 0 ? n : m) << n << " to " << m;
      EXPECT_GE(*std::min_element(t.begin() + 1, t.end()), 1) << n << " to " << m;
    }
}

// Rows and columns are scaled by the same tables: 10 -> 30 repeats each pixel
// 3 times, 30 -> 10 takes 0, 3, 6 ..., 3 -> 7 repeats 2, 3, 2 times and 7 -> 3
// takes pixels 0, 2 and 5; for 8-bit and 24-bit sources alike.
TEST_F(RenderTest, RowsAndColumnsScaleByTheStepTables)
{
  struct Case
  {
    int n, m;
    std::vector<BYTE> expected; // source pixel i holds i + 1
  };
  std::vector<Case> cases = {
    {10, 30, Repeated(std::vector<int>(10, 3))},
    {30, 10, {1, 4, 7, 10, 13, 16, 19, 22, 25, 28}},
    {3, 7, Repeated({2, 3, 2})},
    {7, 3, {1, 3, 6}},
    {4, 4, {1, 2, 3, 4}},
  };
  for (const Case& c : cases)
    for (int bits : {8, 24})
    {
      SCOPED_TRACE(testing::Message() << c.n << " to " << c.m << ", " << bits << "-bit");
      const int bpp = bits / 8;
      // One row of n pixels and one column of n pixels; 24-bit pixels hold
      // (v, v + 100, v + 200).
      CTiledImage row, column;
      row.Create(c.n, 1, static_cast<WORD>(bits), 0xFFFFFF);
      column.Create(1, c.n, static_cast<WORD>(bits), 0xFFFFFF);
      Paint(row, [&](int k, int) { return k / bpp + 1 + 100 * (k % bpp); });
      Paint(column, [&](int k, int y) { return y + 1 + 100 * (k % bpp); });

      Dib wide(c.m, 1, bits, 0), tall(1, c.m, bits, 0);
      ASSERT_EQ(ToDib(row, wide, 0, 0, c.m, 1, 0, 0, c.n, 1, 0, 0), 0);
      ASSERT_EQ(ToDib(column, tall, 0, 0, 1, c.m, 0, 0, 1, c.n, 0, 0), 0);
      for (int i = 0; i < c.m; ++i)
        for (int k = 0; k < bpp; ++k)
        {
          EXPECT_EQ(wide.Stored(0)[i * bpp + k], c.expected[i] + 100 * k) << "column " << i;
          EXPECT_EQ(tall.Shown(i)[k], c.expected[i] + 100 * k) << "row " << i;
        }
    }
}

TEST_F(RenderTest, BitmapRowsAreStoredBottomUpFromTheRectangle)
{
  CTiledImage src;
  src.Create(2, 2, 8, 255);
  Paint(src, [](int x, int y) { return 10 * (y + 1) + x; }); // rows {10, 11} and {20, 21}
  Dib dib(5, 4, 8, 0xEE);
  ASSERT_EQ(ToDib(src, dib, 1, 1, 2, 2, 0, 0, 2, 2, 0, 0), 0);
  // Destination row 0 is stored row dy + dh - 1 = 2.
  EXPECT_EQ(std::vector<BYTE>(dib.Stored(2), dib.Stored(2) + 5), (std::vector<BYTE>{0xEE, 10, 11, 0xEE, 0xEE}));
  EXPECT_EQ(std::vector<BYTE>(dib.Stored(1), dib.Stored(1) + 5), (std::vector<BYTE>{0xEE, 20, 21, 0xEE, 0xEE}));
  for (int r : {0, 3})
    EXPECT_EQ(std::vector<BYTE>(dib.Stored(r), dib.Stored(r) + dib.stride), std::vector<BYTE>(dib.stride, 0xEE));
}

// One source value s over one destination value d, in every mode, through
// each kind of table: a 24-bit source, an 8-bit source whose palette holds s,
// into a bitmap and into an image.
TEST_F(RenderTest, BlendModesCombineSourceAndDestination)
{
  struct Case
  {
    int mode, opacity, s, d, expected;
  } cases[] = {
    {0, 50, 200, 100, 200},                                              // copy ignores opacity
    {4, 100, 200, 100, 200}, {4, 0, 200, 100, 100}, {4, 50, 200, 100, 150}, {7, 50, 200, 100, 150},
    {1, 0, 10, 100, 255},    {1, 100, 10, 100, 10}, {1, 50, 55, 100, 155},
    {2, 100, 255, 200, 200}, {2, 100, 0, 200, 0},   {2, 100, 128, 200, 73}, {2, 50, 128, 200, 137},
    {3, 100, 200, 100, 45},  {3, 100, 10, 0, 0},    {3, 40, 200, 100, 138},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", opacity " << c.opacity << ", s " << c.s << ", d "
                                    << c.d);
    CTiledImage rgb, indexed;
    rgb.Create(3, 2, 24, RGB(c.s, c.s, c.s));
    indexed.Create(3, 2, 8, 7);
    indexed.m_pPalette[7] = {static_cast<BYTE>(c.s), static_cast<BYTE>(c.s), static_cast<BYTE>(c.s), 0};
    for (CTiledImage* src : {&rgb, &indexed})
    {
      src->m_nOpacity = c.opacity;
      Dib dib(3, 2, 24, static_cast<BYTE>(c.d));
      ASSERT_EQ(ToDib(*src, dib, 0, 0, 3, 2, 0, 0, 3, 2, 0, c.mode), 0);
      for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 9; ++k)
          ASSERT_EQ(dib.Stored(r)[k], c.expected) << src->m_nBits << "-bit source into a bitmap";
      EXPECT_EQ(dib.Stored(0)[9], c.d) << "row padding untouched";

      CTiledImage dst;
      dst.Create(4, 3, 24, RGB(c.d, c.d, c.d));
      ASSERT_EQ(RenderToImage(src, &dst, 1, 1, 3, 2, 0, 0, 3, 2, 0, c.mode), 0);
      EXPECT_EQ(ReadImageRow(dst, 2), (std::vector<BYTE>{BYTE(c.d), BYTE(c.d), BYTE(c.d), BYTE(c.expected),
                                                         BYTE(c.expected), BYTE(c.expected), BYTE(c.expected),
                                                         BYTE(c.expected), BYTE(c.expected), BYTE(c.expected),
                                                         BYTE(c.expected), BYTE(c.expected)}))
        << src->m_nBits << "-bit source into an image";
      EXPECT_EQ(ReadImageRow(dst, 0), std::vector<BYTE>(12, BYTE(c.d)));
    }
  }
}

TEST_F(RenderTest, ChannelsOfAPaletteColourBlendOnTheirOwn)
{
  CTiledImage src;
  src.Create(2, 1, 8, 0);
  src.m_pPalette[0] = {10, 20, 30, 0}; // blue, green, red
  src.m_pPalette[1] = {200, 150, 100, 0};
  Paint(src, [](int x, int) { return x; });
  src.m_nOpacity = 50;
  Dib dib(2, 1, 24, 0);
  dib.Stored(0)[0] = 100, dib.Stored(0)[1] = 0, dib.Stored(0)[2] = 250;
  ASSERT_EQ(ToDib(src, dib, 0, 0, 2, 1, 0, 0, 2, 1, 0, 4), 0);
  EXPECT_EQ(std::vector<BYTE>(dib.Stored(0), dib.Stored(0) + 6), (std::vector<BYTE>{55, 10, 140, 100, 75, 50}));

  // Mode 0 into a 24-bit bitmap: the palette colours, three bytes each.
  Dib copy(2, 1, 24, 0xEE);
  ASSERT_EQ(ToDib(src, copy, 0, 0, 2, 1, 0, 0, 2, 1, 0, 0), 0);
  EXPECT_EQ(copy.data, (std::vector<BYTE>{10, 20, 30, 200, 150, 100, 0xEE, 0xEE}));

  // A 1-bit source takes its two palette colours the same way.
  CTiledImage bilevel;
  bilevel.Create(3, 1, 1, 0);
  bilevel.m_pPalette[1] = {1, 2, 3, 0};
  bilevel.SetPixelRaw(1, 1, 0);
  Dib fromBits(3, 1, 24, 0xEE);
  ASSERT_EQ(ToDib(bilevel, fromBits, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0), 0);
  EXPECT_EQ(fromBits.data, (std::vector<BYTE>{0, 0, 0, 1, 2, 3, 0, 0, 0, 0xEE, 0xEE, 0xEE}));
}

TEST_F(RenderTest, IndexedDestinationsTakeOnlyCopiesOfTheirOwnDepth)
{
  CTiledImage indexed, rgb, bilevel;
  indexed.Create(4, 4, 8, 9);
  rgb.Create(4, 4, 24, 0x102030);
  bilevel.Create(4, 4, 1, 1);
  struct Case
  {
    CTiledImage* src;
    int dstBits, mode, result;
  } cases[] = {
    {&indexed, 8, 0, 0},  {&indexed, 8, 4, -1}, {&indexed, 8, 1, -1}, {&indexed, 24, 4, 0},
    {&indexed, 1, 0, -1}, {&rgb, 8, 0, -1},     {&rgb, 24, 3, 0},      {&bilevel, 1, 0, 0},
    {&bilevel, 1, 2, -1}, {&bilevel, 8, 0, -1}, {&bilevel, 24, 2, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.src->m_nBits << "-bit into " << c.dstBits << "-bit, mode " << c.mode);
    Dib dib(4, 4, c.dstBits, 0x11);
    std::vector<BYTE> before = dib.data;
    EXPECT_EQ(ToDib(*c.src, dib, 0, 0, 4, 4, 0, 0, 4, 4, 0, c.mode), c.result);
    if (c.result != 0)
    {
      EXPECT_EQ(dib.data, before);
    }
    CTiledImage dst;
    dst.Create(4, 4, static_cast<WORD>(c.dstBits), 0x55);
    EXPECT_EQ(RenderToImage(c.src, &dst, 0, 0, 4, 4, 0, 0, 4, 4, 0, c.mode), c.result);
  }
  Dib copied(4, 4, 8, 0);
  ASSERT_EQ(ToDib(indexed, copied, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0), 0);
  EXPECT_EQ(copied.Stored(0)[3], 9);
}

// A 1-bit source at dx = 5 fills bits 2, 1, 0 of byte 0 and goes on from
// byte 1; every other bit of the row keeps its value.
TEST_F(RenderTest, BitsGoToAnyBitOffsetOfAOneBitBitmap)
{
  const std::vector<BYTE> pixels = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1, 1};
  CTiledImage src;
  src.Create(12, 1, 1, 0);
  src.WriteRow(pixels.data(), 0);
  Dib dib(32, 1, 1, 0x5A);
  ASSERT_EQ(ToDib(src, dib, 5, 0, 12, 1, 0, 0, 12, 1, 0, 0), 0);
  EXPECT_EQ(dib.data, (std::vector<BYTE>{0x5D, 0x97, 0xDA, 0x5A}));

  // Doubled, into the second of two rows from bit 3.
  Dib tall(32, 2, 1, 0x00);
  ASSERT_EQ(ToDib(src, tall, 3, 0, 24, 1, 0, 0, 12, 1, 0, 0), 0);
  EXPECT_EQ(std::vector<BYTE>(tall.Stored(0), tall.Stored(0) + 4), (std::vector<BYTE>{0x19, 0xE1, 0x9F, 0xE0}));
  EXPECT_EQ(std::vector<BYTE>(tall.Stored(1), tall.Stored(1) + 4), std::vector<BYTE>(4, 0));

  // And into a 1-bit image through its writers.
  CTiledImage dst;
  dst.Create(20, 2, 1, 0);
  ASSERT_EQ(RenderToImage(&src, &dst, 5, 1, 12, 1, 0, 0, 12, 1, 0, 0), 0);
  std::vector<BYTE> expected(20, 0);
  std::copy(pixels.begin(), pixels.end(), expected.begin() + 5);
  EXPECT_EQ(ReadImageRow(dst, 1), expected);
  EXPECT_EQ(ReadImageRow(dst, 0), std::vector<BYTE>(20, 0));
}

TEST_F(RenderTest, SourceRectangleMustLieInsideTheRepeatExtent)
{
  CTiledImage src;
  src.Create(4, 3, 8, 255);
  Paint(src, [](int x, int y) { return 10 * y + x; });
  src.m_nDropNum = 1;
  src.m_nDropDen = 2;
  auto render = [&](int sx, int sy, int sw, int sh, int type, Dib& dib) {
    return ToDib(src, dib, 0, 0, sw, sh, sx, sy, sw, sh, type, 0);
  };

  Dib plain(8, 6, 8, 0);
  EXPECT_EQ(render(0, 0, 5, 3, 0, plain), -1) << "beyond the image with type 0";
  EXPECT_EQ(render(-1, 0, 4, 3, 0, plain), -1);
  EXPECT_EQ(render(0, 0, 4, 3, 0, plain), 0);
  EXPECT_EQ(render(0, 0, 9, 3, 13, plain), -1) << "type 13 reaches twice the width, no further";
  EXPECT_EQ(render(0, 0, 4, 4, 13, plain), -1);

  Dib twice(8, 3, 8, 0);
  ASSERT_EQ(render(0, 0, 8, 3, 13, twice), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(twice.Shown(y)[x], 10 * y + x % 4) << x << ", " << y;

  // The half-drop takes any rectangle: the copies below are shifted right by
  // half the width.
  Dib drop(8, 6, 8, 0);
  ASSERT_EQ(render(-4, -3, 8, 6, 1, drop), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
    {
      int shift = y < 3 ? 2 : 0; // the copy above the image is shifted left by 2
      EXPECT_EQ(drop.Shown(y)[x], 10 * (y % 3) + (x + shift) % 4) << x << ", " << y;
    }
}

// Offsets below 0 or sizes below 1 used to reach the row arithmetic and
// write before the bitmap or far past it; they are refused and nothing is
// written. So are ends that overflow an int.
TEST_F(RenderTest, BadOffsetsAndSizesAreRefusedWithoutWriting)
{
  struct Case
  {
    const char* what;
    int dx, dy, dw, dh, sx, sy, sw, sh, mode;
  } cases[] = {
    {"negative dx", -1, 0, 4, 4, 0, 0, 4, 4, 0},
    {"negative dy", 0, -2, 4, 4, 0, 0, 4, 4, 0},
    {"negative dw", 0, 0, -4, 4, 0, 0, 4, 4, 0},
    {"negative dh", 0, 0, 4, -4, 0, 0, 4, 4, 0},
    {"zero dw", 0, 0, 0, 4, 0, 0, 4, 4, 0},
    {"negative sw", 0, 0, 4, 4, 0, 0, -4, 4, 0},
    {"zero sh", 0, 0, 4, 4, 0, 0, 4, 0, 0},
    {"too wide", 1, 0, 4, 4, 0, 0, 4, 4, 0},
    {"too high", 0, 1, 4, 4, 0, 0, 4, 4, 0},
    {"dx + dw overflows", INT_MAX, 0, 2, 4, 0, 0, 4, 4, 0},
    {"dy + dh overflows", 0, INT_MAX, 4, 2, 0, 0, 4, 4, 0},
    {"sx + sw overflows", 0, 0, 4, 4, INT_MAX - 1, 0, 4, 4, 0},
    {"sy + sh overflows", 0, 0, 4, 4, 0, INT_MAX, 4, 4, 0},
    {"negative mode", 0, 0, 4, 4, 0, 0, 4, 4, -1},
  };
  CTiledImage src;
  src.Create(4, 4, 24, 0x123456);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The half-drop accepts any source rectangle, so only the renderer's own
    // checks stand between these and the bitmap.
    Dib dib(4, 4, 24, 0xEE);
    EXPECT_EQ(ToDib(src, dib, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, 1, c.mode), -1);
    EXPECT_EQ(dib.data, std::vector<BYTE>(dib.data.size(), 0xEE));

    CTiledImage dst;
    dst.Create(4, 4, 24, 0xFFFFFF);
    EXPECT_EQ(RenderToImage(&src, &dst, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, 1, c.mode), -1);
    EXPECT_FALSE(dst.m_bModified);
  }

  Dib topDown(4, 4, 24, 0xEE);
  topDown.hdr.biHeight = -4;
  EXPECT_EQ(ToDib(src, topDown, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0), -1) << "rows stored top-down are not ours to address";
  EXPECT_EQ(RenderToDib(&src, &topDown.hdr, nullptr, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0), -1);
  EXPECT_EQ(RenderToDib(nullptr, &topDown.hdr, topDown.data.data(), 0, 0, 4, 4, 0, 0, 4, 4, 0, 0), -1);
  EXPECT_EQ(RenderToImage(&src, nullptr, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0), -1);
}

namespace {

// What reached the failure handler, by kind: "file", "id <n>", "memory",
// "other".
std::vector<std::string> g_reported;
void RecordReport(std::exception_ptr failure)
{
  try
  {
    std::rethrow_exception(failure);
  }
  catch (const CFileException&)
  {
    g_reported.push_back("file");
  }
  catch (const CMemoryException&)
  {
    g_reported.push_back("memory");
  }
  catch (int id)
  {
    g_reported.push_back("id " + std::to_string(id));
  }
  catch (...)
  {
    g_reported.push_back("other");
  }
}

} // namespace

// The renderer turns the source's repeat on with the type it was given; the
// settings used to stay changed when a tile read threw on the way. They are
// what they were after every call, and failures come back as -1. A failure
// raised on the way reaches the handler once, with its kind: a damaged tile's
// string id used to be dropped without a word.
TEST_F(RenderTest, RepeatSettingsAreRestoredAfterEveryCall)
{
  enum Failure
  {
    none,
    refused,
    badArgs,
    fileException,
    stringId
  };
  struct Case
  {
    Failure failure;
    int result;
    std::vector<std::string> reports;
  } cases[] = {{none, 0, {}},
               {refused, -1, {}},
               {badArgs, -1, {}},
               {fileException, -1, {"file"}},
               {stringId, -1, {"id 57368"}}};
  RenderErrorHandler old = SetRenderErrorHandler(RecordReport);
  for (const Case& c : cases)
    for (bool toImage : {false, true})
    {
      SCOPED_TRACE(testing::Message() << "failure " << c.failure << (toImage ? " into an image" : " into a bitmap"));
      CTiledImage src;
      src.AllocateTiles(8, 8, 24, 4, 0, 0);
      src.m_nRepeatType = 7;
      src.m_bRepeat = FALSE;
      if (c.failure == fileException)
        src.GetTile(0)->nFlags = TILE_IN_FILE; // a copy in a file that is not there
      if (c.failure == stringId)
      {
        src.m_pImageFile = std::make_unique<CMemoryTiledFile>(std::vector<BYTE>(16));
        src.GetTile(0)->nFlags = TILE_IN_FILE; // with a length the file cannot hold
        src.GetTile(0)->nFileLen = 0;
      }
      int sw = c.failure == refused ? 17 : 8; // type 3 reaches 16 columns
      int dw = c.failure == badArgs ? -8 : 8;
      g_reported.clear();
      int result;
      if (toImage)
      {
        CTiledImage dst;
        dst.Create(8, 8, 24, 0xFFFFFF);
        result = RenderToImage(&src, &dst, 0, 0, dw, 8, 0, 0, sw, 8, 3, 0);
      }
      else
      {
        Dib dib(8, 8, 24, 0);
        result = ToDib(src, dib, 0, 0, dw, 8, 0, 0, sw, 8, 3, 0);
      }
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(src.m_nRepeatType, 7);
      EXPECT_EQ(src.m_bRepeat, FALSE);
      EXPECT_EQ(g_reported, c.reports);
    }
  SetRenderErrorHandler(old);
}

// The same rendering into a bitmap and into an image gives the same pixels,
// in every mode and at every kind of scale; and an 8-bit grey source renders
// as the 24-bit source with the same greys. Integral scales also match the
// plain formula (x / f or x x f).
TEST_F(RenderTest, BitmapAndImageDestinationsAgree)
{
  constexpr int W = 24, H = 18;
  std::mt19937 rng(105);
  auto random = [&](int, int) { return static_cast<int>(rng() & 0xFF); };
  CTiledImage grey, rgb;
  grey.Create(W, H, 8, 255);
  Paint(grey, random);
  rgb.Create(W, H, 24, 0xFFFFFF);
  for (int y = 0; y < H; ++y)
  {
    std::vector<BYTE> g = ReadImageRow(grey, y), row(3 * W);
    for (int x = 0; x < 3 * W; ++x)
      row[x] = g[x / 3];
    rgb.WriteRow(row.data(), y);
  }

  CTiledImage background;
  background.Create(30, 40, 24, 0xFFFFFF);
  Paint(background, random);

  struct Scale
  {
    int sx, sy, sw, sh, dw, dh;
  } scales[] = {
    {2, 3, 13, 9, 13, 9}, {0, 0, 7, 5, 28, 15}, {0, 0, 24, 18, 6, 9}, {1, 1, 13, 9, 29, 20}, {0, 0, 24, 18, 7, 11},
  };
  for (const Scale& s : scales)
    for (int mode : {0, 1, 2, 3, 4})
    {
      SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh << ", mode " << mode);
      const int dx = 1, dy = 2;
      grey.m_nOpacity = rgb.m_nOpacity = 60;
      std::vector<std::vector<BYTE>> results;
      for (CTiledImage* src : {&grey, &rgb})
      {
        Dib dib(30, 40, 24, 0);
        for (int y = 0; y < 40; ++y)
        {
          std::vector<BYTE> row = ReadImageRow(background, y);
          std::copy(row.begin(), row.end(), dib.Shown(y));
        }
        ASSERT_EQ(ToDib(*src, dib, dx, dy, s.dw, s.dh, s.sx, s.sy, s.sw, s.sh, 0, mode), 0);
        // The bitmap's rectangle starts dy rows above its bottom: in shown rows
        // it starts at 40 - dy - dh.
        CTiledImage img(background);
        ASSERT_EQ(RenderToImage(src, &img, dx, 40 - dy - s.dh, s.dw, s.dh, s.sx, s.sy, s.sw, s.sh, 0, mode), 0);
        for (int y = 0; y < 40; ++y)
          ASSERT_EQ(ReadImageRow(img, y), std::vector<BYTE>(dib.Shown(y), dib.Shown(y) + 90)) << "row " << y;
        results.push_back(dib.data);
      }
      EXPECT_EQ(results[0], results[1]) << "grey 8-bit and 24-bit sources";

      if (mode == 0 && (s.dw % s.sw == 0 || s.sw % s.dw == 0) && (s.dh % s.sh == 0 || s.sh % s.dh == 0))
      {
        Dib dib(s.dw, s.dh, 8, 0);
        ASSERT_EQ(ToDib(grey, dib, 0, 0, s.dw, s.dh, s.sx, s.sy, s.sw, s.sh, 0, 0), 0);
        auto map = [](int i, int n, int m) { return m >= n ? i / (m / n) : i * (n / m); };
        for (int y = 0; y < s.dh; ++y)
        {
          std::vector<BYTE> src = ReadImageRow(grey, s.sy + map(y, s.sh, s.dh));
          for (int x = 0; x < s.dw; ++x)
            ASSERT_EQ(dib.Shown(y)[x], src[s.sx + map(x, s.sw, s.dw)]) << x << ", " << y;
        }
      }
    }
}

TEST_F(RenderTest, BlendTablesHoldOneEntryPerSourceAndDestinationValue)
{
  CTiledImage rgb, indexed;
  rgb.Create(2, 2, 24, 0xFFFFFF);
  indexed.Create(2, 2, 8, 255);
  rgb.m_nOpacity = indexed.m_nOpacity = 50;
  indexed.m_pPalette[3] = {200, 100, 0, 0};
  BlendRowProc proc = nullptr;

  EXPECT_EQ(BuildBlendTable(rgb, 24, 0, &proc, FALSE), nullptr);
  EXPECT_NE(proc, nullptr);
  auto fade = BuildBlendTable(rgb, 24, 1, &proc, FALSE);
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade[0], 128); // 255 - 255 x 50 / 100
  EXPECT_EQ(fade[255], 255);
  auto mix = BuildBlendTable(rgb, 24, 4, &proc, TRUE);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix[200 * 256 + 100], 150);
  EXPECT_EQ(mix[255 * 256 + 255], 255);

  auto palette = BuildBlendTable(indexed, 24, 0, &proc, FALSE);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette[3 * 4 + 0], 200);
  EXPECT_EQ(palette[3 * 4 + 2], 0);
  auto mixPalette = BuildBlendTable(indexed, 24, 3, &proc, FALSE);
  ASSERT_NE(mixPalette, nullptr);
  EXPECT_EQ(mixPalette[3 * 768 + 0 * 256 + 100], 200 - 155 * 50 / 100);
  EXPECT_EQ(mixPalette[3 * 768 + 2 * 256 + 255], 0);

  EXPECT_EQ(BuildBlendTable(indexed, 8, 4, &proc, FALSE), nullptr);
  EXPECT_EQ(proc, nullptr) << "a mode the destination does not take";
}
