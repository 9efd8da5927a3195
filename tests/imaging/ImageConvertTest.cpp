/*
 * Runs the paint context's depth conversions, inversion, mirroring, scaling and settings copy on
 * small images whose pixels follow a simple formula, so the expected value of a position can be
 * worked out in the test. The fixture makes an application state current and resets the shared
 * paint context around each test. Progress goes through a replaceable backend, which lets tests
 * count steps or stop the work. A stop shows in three ways: conversions that build a new image
 * return null, the in-place grey conversion throws a string id, and scaling carries on to the end.
 */
#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/ImageConvert.h"
#include "imaging/PaintContext.h"
#include "platform/core/StringIds.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <vector>

namespace {

class ImageConvertTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    SetAppState(&m_app);
    g_paintContext.Reset();
  }
  void TearDown() override
  {
    g_paintContext.Reset();
    // The state is a member of the fixture, so it has to be withdrawn before the fixture object
    // goes away.
    SetAppState(nullptr);
  }
  CAppState m_app;
};

DWORD Pixel(CTiledImage& img, int x, int y)
{
  // Starts at 0 so that bits a shallow image does not supply compare as 0. For 24-bit images the
  // raw value has red in the high byte, 0x00RRGGBB, the reverse of a COLORREF.
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return v;
}

// Counts the steps of every progress display and never cancels.
class CCountingProgress : public CProgressBackend
{
public:
  // The former backend is kept and put back by the destructor, so nested backends must be
  // destroyed in reverse order of creation.
  CCountingProgress() { m_pOld = SetProgressBackend(this); }
  ~CCountingProgress() override { SetProgressBackend(m_pOld); }
  // A caption may be null, and a std::string must not be built from a null pointer.
  void Begin(CTimedProgressCtrl* p) override { m_caption = p->GetCaption() ? p->GetCaption() : "(none)"; }
  int Step(CTimedProgressCtrl*) override
  {
    ++m_nSteps;
    return 0;
  }
  void End(CTimedProgressCtrl*) override {}
  int m_nSteps = 0;
  std::string m_caption;

private:
  CProgressBackend* m_pOld;
};

// A 1-bit image whose pixel (x, y) is 1 where (x + y) % 3 == 0.
void MakeBitmap(CTiledImage& img, int w, int h)
{
  img.Create(w, h, 1, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.SetPixelRaw((x + y) % 3 == 0 ? 1 : 0, x, y);
}

TEST_F(ImageConvertTest, BitmapTo8Bit)
{
  CTiledImage src;
  MakeBitmap(src, 30, 9);
  // Values chosen to stand out, so that finding them in the result shows they were carried over
  // from the source.
  src.m_nDpi = 150;
  src.m_bRepeat = TRUE;
  src.m_nRepeatType = 3;
  ASSERT_EQ(src.m_pPalette[0].rgbRed, 0);
  ASSERT_EQ(src.m_pPalette[1].rgbRed, 255);

  std::unique_ptr<CTiledImage> dst = g_paintContext.ConvertBitmapTo8Bit(&src);
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(dst->m_nBits, 8);
  EXPECT_EQ(dst->m_nWidth, 30);
  EXPECT_EQ(dst->m_nHeight, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(Pixel(*dst, x, y), (x + y) % 3 == 0 ? 1u : 0u) << x << "," << y;
  EXPECT_EQ(dst->m_pPalette[0].rgbRed, 0);
  EXPECT_EQ(dst->m_pPalette[0].rgbBlue, 0);
  EXPECT_EQ(dst->m_pPalette[1].rgbGreen, 255);
  // Unused entries are white: the sum 765 is reached only if all three channels are 255.
  for (int i = 2; i < 256; ++i)
    ASSERT_EQ(dst->m_pPalette[i].rgbRed + dst->m_pPalette[i].rgbGreen + dst->m_pPalette[i].rgbBlue, 3 * 255) << i;
  // Each of the two bitmap colours becomes a separation of its own, a range of one palette entry.
  EXPECT_EQ(dst->m_nSepType, 1);
  EXPECT_EQ(dst->m_nSepColors, 2);
  EXPECT_EQ(dst->m_aSepRange[0].first, 0);
  EXPECT_EQ(dst->m_aSepRange[0].count, 1);
  EXPECT_EQ(dst->m_aSepRange[1].first, 1);
  EXPECT_EQ(dst->m_aSepRange[1].count, 1);
  EXPECT_EQ(dst->m_nDpi, 150) << "layer settings are copied";
  EXPECT_EQ(dst->m_nRepeatType, 3);
  EXPECT_TRUE(dst->m_bRepeat);

  CTiledImage rgb;
  rgb.Create(4, 4, 24, 0);
  EXPECT_EQ(g_paintContext.ConvertBitmapTo8Bit(&rgb), nullptr);
}

// Esc used to hand out the image as far as it was converted, the other rows
// white, as if the conversion had worked.
TEST_F(ImageConvertTest, StoppedConversionsGiveNoImage)
{
  // Each cancelling backend below lives for its own block, so the second conversion meets a fresh
  // one.
  CTiledImage bitmap;
  MakeBitmap(bitmap, 10, 20);
  {
    CCancellingProgress cancel(1, 5);
    EXPECT_EQ(g_paintContext.ConvertBitmapTo8Bit(&bitmap), nullptr);
  }
  CTiledImage rgb;
  rgb.Create(10, 20, 24, 0x123456);
  {
    CCancellingProgress cancel(1, 5);
    EXPECT_EQ(g_paintContext.ConvertRgbToGray(&rgb), nullptr);
  }
}

TEST_F(ImageConvertTest, RgbToGray)
{
  CTiledImage src;
  src.Create(3, 2, 24, 0xFFFFFF);
  src.SetPixel(0, 0, RGB(100, 50, 20));
  src.SetPixel(1, 0, RGB(0, 0, 0));
  src.SetPixel(2, 1, RGB(0, 0, 255));
  // Set to something other than 0 so that the check below can tell a reset colour from one that
  // was never touched.
  src.m_crColor = RGB(1, 2, 3);

  std::unique_ptr<CTiledImage> grey = g_paintContext.ConvertRgbToGray(&src);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->m_nBits, 8);
  EXPECT_EQ(Pixel(*grey, 0, 0), 62u); // 30 + 29.5 + 2.2 + 0.5
  EXPECT_EQ(Pixel(*grey, 1, 0), 0u);
  EXPECT_EQ(Pixel(*grey, 2, 0), 255u);
  EXPECT_EQ(Pixel(*grey, 2, 1), 28u); // 0.11 * 255 + 0.5 = 28.55
  // The palette is the identity ramp, which is what lets a pixel's index serve directly as its
  // grey value.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(grey->m_pPalette[i].rgbGreen, i);
  EXPECT_EQ(grey->m_crColor, 0u);
  EXPECT_EQ(grey->m_nSepType, 2);
  EXPECT_EQ(grey->m_nSepColors, 1);
  EXPECT_EQ(grey->m_aSepRange[0].first, 0);
  EXPECT_EQ(grey->m_aSepRange[0].count, 256);
}

// An 8-bit image, not separated, with colours in its palette: index i is the
// colour (i, 2i, 3i) mod 256 and pixel (x, y) uses index x + 10y.
void MakeColouredIndexed(CTiledImage& img, int w, int h)
{
  img.Create(w, h, 8, 255);
  // An image without separations gets its pixels remapped to a grey ramp; with separations the
  // palette is changed and the pixels stay. Type 0 selects the first way.
  img.m_nSepType = 0;
  img.m_nSepColors = 0;
  // The initialiser follows RGBQUAD order, blue, green, red. Entry 100 is red 100, green 200 and
  // blue 300 mod 256 = 44.
  for (int i = 0; i < 256; ++i)
    img.m_pPalette[i] = {static_cast<BYTE>(3 * i), static_cast<BYTE>(2 * i), static_cast<BYTE>(i), 0};
  std::vector<BYTE> row(w);
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<BYTE>(x + 10 * y);
    img.WriteRow(row.data(), y);
  }
}

TEST_F(ImageConvertTest, IndexedToGrayRemapsThePixels)
{
  CTiledImage img;
  MakeColouredIndexed(img, 10, 12);
  // Worked out before the call, because the conversion replaces the palette these values come
  // from.
  std::vector<int> greyOf(256);
  for (int i = 0; i < 256; ++i)
    greyOf[i] = RgbToGray(img.m_pPalette[i].rgbRed, img.m_pPalette[i].rgbGreen, img.m_pPalette[i].rgbBlue);

  g_paintContext.ConvertIndexedToGray(&img);
  // Pixel (9, 11) has index 119, colour (119, 238, 101): 35.7 + 140.42 + 11.11 + 0.5 gives grey
  // 187.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(Pixel(img, x, y), static_cast<DWORD>(greyOf[(x + 10 * y) & 0xFF]));
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(img.m_pPalette[i].rgbRed, i);
  EXPECT_EQ(img.m_nSepType, 2);
  EXPECT_EQ(img.m_nSepColors, 1);
  EXPECT_EQ(img.m_aSepRange[0].count, 256);
  EXPECT_EQ(img.m_crColor, 0u);

  CTiledImage rgb;
  rgb.Create(2, 2, 24, 0x102030);
  g_paintContext.ConvertIndexedToGray(&rgb); // not 8-bit: left alone
  // Create takes a COLORREF, so 0x102030 is red 0x30, green 0x20, blue 0x10, and reads back raw
  // with red on top.
  EXPECT_EQ(Pixel(rgb, 0, 0), 0x302010u);
}

// Esc used to leave the grey palette over rows of which only part were
// converted: the picture was garbled.
TEST_F(ImageConvertTest, StoppedIndexedToGrayLeavesTheImageAsItWas)
{
  CTiledImage img, original;
  MakeColouredIndexed(img, 10, 20);
  MakeColouredIndexed(original, 10, 20);
  {
    // Declared outside the try block, so the backend is still in place while the exception is
    // thrown and caught.
    CCancellingProgress cancel(1, 8);
    try
    {
      g_paintContext.ConvertIndexedToGray(&img);
      FAIL() << "expected the user break";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
  }
  // Every row is compared, since the ones handled before the stop must hold their old indices too.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(Pixel(img, x, y), Pixel(original, x, y)) << x << "," << y;
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(img.m_pPalette[i].rgbBlue, original.m_pPalette[i].rgbBlue) << i;
  EXPECT_EQ(img.m_nSepType, 0);
}

TEST_F(ImageConvertTest, IndexedToGrayOfASeparatedImageChangesThePalette)
{
  CTiledImage img;
  img.Create(4, 4, 8, 255);
  img.m_nSepType = 2;
  img.m_nSepColors = 3;
  img.m_aSepRange[0] = {10, 4}; // coloured: becomes a ramp
  img.m_aSepRange[1] = {20, 3}; // grey already: kept
  img.m_aSepRange[2] = {30, 1}; // a single entry: its own grey
  for (int i = 0; i < 256; ++i)
    img.m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 100, 7};
  // Red, green and blue are equal in each entry, but the greys 5, 50, 6 do not rise evenly, so a
  // ramp written over them would show.
  img.m_pPalette[20] = {5, 5, 5, 9};
  img.m_pPalette[21] = {50, 50, 50, 9};
  img.m_pPalette[22] = {6, 6, 6, 9};
  // Index 13 lies in the first range, whose colours change; the pixel must keep its index all the
  // same.
  img.FillRowSpan(13, 0, 0, 4);

  g_paintContext.ConvertIndexedToGray(&img);
  // Step k of a range of 4 is k * 255 / 4 rounded: 63.75 gives 64, 127.5 gives 128 and 191.25
  // gives 191. The last step therefore stays below 255.
  const int ramp[4] = {0, 64, 128, 191};
  for (int k = 0; k < 4; ++k)
  {
    EXPECT_EQ(img.m_pPalette[10 + k].rgbRed, ramp[k]);
    EXPECT_EQ(img.m_pPalette[10 + k].rgbBlue, ramp[k]);
    EXPECT_EQ(img.m_pPalette[10 + k].rgbReserved, 0);
  }
  EXPECT_EQ(img.m_pPalette[21].rgbRed, 50);
  EXPECT_EQ(img.m_pPalette[21].rgbReserved, 9) << "an unchanged entry keeps its reserved byte";
  // Entry 30 and every uncovered entry: the grey of its own colour.
  for (int i : {30, 0, 40, 255})
  {
    // The arguments repeat the palette formula above. For entry 30 that is 30 + 132.75 + 3.3 +
    // 0.5, so 166.
    const int g = RgbToGray(100, 255 - i, i);
    EXPECT_EQ(img.m_pPalette[i].rgbRed, g) << i;
    EXPECT_EQ(img.m_pPalette[i].rgbGreen, g) << i;
    EXPECT_EQ(img.m_pPalette[i].rgbReserved, 0) << i;
  }
  EXPECT_EQ(Pixel(img, 0, 0), 13u) << "pixels stay";
  EXPECT_EQ(img.m_nSepColors, 3);
}

TEST_F(ImageConvertTest, InvertPerDepth)
{
  CTiledImage bitmap;
  MakeBitmap(bitmap, 8, 2);
  // Images with a palette are inverted through it, so both indices keep their pixels and swap
  // colours.
  g_paintContext.InvertImage(&bitmap);
  EXPECT_EQ(bitmap.m_pPalette[0].rgbRed, 255);
  EXPECT_EQ(bitmap.m_pPalette[1].rgbRed, 0);
  EXPECT_EQ(Pixel(bitmap, 0, 0), 1u) << "pixels stay";

  CTiledImage indexed;
  indexed.Create(4, 4, 8, 7);
  g_paintContext.InvertImage(&indexed);
  EXPECT_EQ(indexed.m_pPalette[0].rgbGreen, 255);
  // Each channel becomes 255 minus itself: the grey 200 of this entry turns into 55.
  EXPECT_EQ(indexed.m_pPalette[200].rgbBlue, 55);
  EXPECT_EQ(Pixel(indexed, 3, 3), 7u);

  // Without a palette the pixels themselves change: 0xFF - 0x10 = 0xEF for red, and likewise 0xDF
  // and 0xCF.
  CTiledImage rgb;
  rgb.Create(5, 3, 24, RGB(0x10, 0x20, 0x30));
  g_paintContext.InvertImage(&rgb);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      ASSERT_EQ(Pixel(rgb, x, y), 0xEFDFCFu);
}

TEST_F(ImageConvertTest, MirrorImage)
{
  // Vertical, odd height: rows swap around the middle row, which stays.
  CTiledImage img;
  // Row y is filled with the value y, so after mirroring a row's content names the row it came
  // from: 0 and 4 trade places, as do 1 and 3.
  img.Create(3, 5, 8, 255);
  for (int y = 0; y < 5; ++y)
    img.FillRowSpan(static_cast<DWORD>(y), y, 0, 3);
  g_paintContext.MirrorImage(&img, TRUE);
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(Pixel(img, 1, y), static_cast<DWORD>(4 - y));

  // Horizontal: 24-bit pixels move as whole pixels.
  CTiledImage rgb;
  rgb.Create(3, 1, 24, 0xFFFFFF);
  // The three bytes of each pixel differ, so reversing the row byte by byte would be caught: it
  // would put 0x090807 first.
  rgb.SetPixelRaw(0x010203, 0, 0);
  rgb.SetPixelRaw(0x040506, 1, 0);
  rgb.SetPixelRaw(0x070809, 2, 0);
  g_paintContext.MirrorImage(&rgb, FALSE);
  EXPECT_EQ(Pixel(rgb, 0, 0), 0x070809u);
  EXPECT_EQ(Pixel(rgb, 1, 0), 0x040506u);
  EXPECT_EQ(Pixel(rgb, 2, 0), 0x010203u);

  CTiledImage bitmap;
  // A width of 11 does not fill whole bytes, so reversing bytes and their bits would miss the
  // target by the padding. Pixel x must land at 10 - x: 0 at 10 and 3 at 7.
  bitmap.Create(11, 1, 1, 0);
  bitmap.SetPixelRaw(1, 0, 0);
  bitmap.SetPixelRaw(1, 3, 0);
  g_paintContext.MirrorImage(&bitmap, FALSE);
  for (int x = 0; x < 11; ++x)
    EXPECT_EQ(Pixel(bitmap, x, 0), x == 10 || x == 7 ? 1u : 0u) << x;
}

TEST_F(ImageConvertTest, ScaleImageNearestDoublesEveryPixel)
{
  CTiledImage src, dst;
  src.Create(2, 2, 24, 0);
  src.SetPixelRaw(0x000064, 1, 0);
  src.SetPixelRaw(0x0000C8, 0, 1);
  src.SetPixelRaw(0x0A0B0C, 1, 1);
  // Filled with white, which the source does not contain, so a pixel that was never written cannot
  // pass.
  dst.Create(4, 4, 24, 0xFFFFFF);
  EXPECT_EQ(g_paintContext.ScaleImage(&src, &dst, 0), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Pixel(dst, x, y), Pixel(src, x / 2, y / 2)) << x << "," << y;
}

TEST_F(ImageConvertTest, ScaleImageInterpolatesTwentyFourBitImages)
{
  CTiledImage src, dst;
  src.Create(2, 2, 24, 0);
  src.SetPixelRaw(0x000064, 1, 0); // blue 100
  src.SetPixelRaw(0x0000C8, 0, 1); // blue 200
  src.SetPixelRaw(0x0A0B0C, 1, 1);
  dst.Create(4, 4, 24, 0xFFFFFF);
  // The expected values are the mean of a horizontal and a vertical interpolation. At (1, 1) these
  // are 50 and 100, giving 75. The diagonal neighbour takes no part; with ordinary bilinear
  // weights its 12 would raise blue to 78 and add red and green.
  EXPECT_EQ(g_paintContext.ScaleImage(&src, &dst, SCALE_INTERPOLATE), 0);
  EXPECT_EQ(Pixel(dst, 0, 0), 0u);
  EXPECT_EQ(Pixel(dst, 1, 0), 25u) << "100 * 0.5 / 2";
  EXPECT_EQ(Pixel(dst, 0, 1), 50u) << "200 * 0.5 / 2";
  EXPECT_EQ(Pixel(dst, 3, 3), 0x0A0B0Cu) << "the last pixel is its own neighbours";
  // (1, 1): source (0.5, 0.5): 0 * 1/2 + 100 / 4 + 200 / 4.
  EXPECT_EQ(Pixel(dst, 1, 1), 75u);
}

TEST_F(ImageConvertTest, ScaleImageOfIndexedImages)
{
  // 8-bit: nearest pixel whatever the flags.
  CTiledImage src, dst;
  src.Create(2, 1, 8, 0);
  src.SetPixelRaw(200, 1, 0);
  dst.Create(4, 1, 8, 255);
  EXPECT_EQ(g_paintContext.ScaleImage(&src, &dst, SCALE_INTERPOLATE), 0);
  const DWORD expected8[4] = {0, 0, 200, 200};
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(Pixel(dst, x, 0), expected8[x]);

  // 1-bit images used to come back untouched with success; they are scaled.
  CTiledImage bits, bigger;
  // The set pixels form a diagonal, so swapped rows or columns would change the enlarged pattern.
  bits.Create(2, 2, 1, 0);
  bits.SetPixelRaw(1, 0, 0);
  bits.SetPixelRaw(1, 1, 1);
  bigger.Create(4, 4, 1, 0);
  EXPECT_EQ(g_paintContext.ScaleImage(&bits, &bigger, 0), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Pixel(bigger, x, y), (x / 2 == y / 2) ? 1u : 0u) << x << "," << y;

  // Shrinking takes every second pixel.
  CTiledImage smaller;
  smaller.Create(1, 1, 1, 0);
  EXPECT_EQ(g_paintContext.ScaleImage(&bigger, &smaller, 0), 0);
  // The one pixel comes from (0, 0) of the enlarged image. The target started as 0, so a 1 proves
  // that it was written.
  EXPECT_EQ(Pixel(smaller, 0, 0), 1u);

  CTiledImage rgb;
  rgb.Create(4, 4, 24, 0);
  EXPECT_EQ(g_paintContext.ScaleImage(&src, &rgb, 0), -1) << "depths must match";
  EXPECT_EQ(g_paintContext.ScaleImage(nullptr, &rgb, 0), -1);
}

TEST_F(ImageConvertTest, ScaleImageProgressDoesNotCancel)
{
  CTiledImage src, dst;
  src.Create(10, 10, 8, 3);
  dst.Create(5, 7, 8, 255);
  {
    CCountingProgress count;
    EXPECT_EQ(g_paintContext.ScaleImage(&src, &dst, SCALE_PROGRESS), 0);
    EXPECT_EQ(count.m_nSteps, 7) << "one step per destination row";
  }
  CTiledImage dst2;
  dst2.Create(5, 7, 8, 255);
  CCancellingProgress cancel(1, 2);
  // The result is still 0, and the last pixel holds the source's 3 and not the fill value 255, so
  // every caller gets a complete image.
  EXPECT_EQ(g_paintContext.ScaleImage(&src, &dst2, SCALE_PROGRESS), 0);
  EXPECT_EQ(Pixel(dst2, 4, 6), 3u) << "Esc does not stop a resampling";
}

TEST_F(ImageConvertTest, ScaleBuffer)
{
  // A 4 x 4 8-bit buffer with rows 8 bytes apart; pixel (x, y) = 10y + x.
  BYTE src[4 * 8] = {};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      src[y * 8 + x] = static_cast<BYTE>(10 * y + x);
  BYTE dst[4 * 4] = {};
  // The arguments are the source with left, top, right and bottom, the last two exclusive, then
  // its stride, rows and bits per pixel, followed by the destination, its width, height and
  // stride, and the flags.
  ASSERT_EQ(CPaintContext::ScaleBuffer(src, 0, 0, 4, 4, 8, 4, 8, dst, 2, 2, 4, 0), 0);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[1], 2);
  EXPECT_EQ(dst[4], 20);
  // Destination (1, 1) takes source (2, 2), which is 10 * 2 + 2.
  EXPECT_EQ(dst[5], 22);

  // The rectangle (1, 1) .. (3, 3) enlarged to 4 x 4.
  ASSERT_EQ(CPaintContext::ScaleBuffer(src, 1, 1, 3, 3, 8, 4, 8, dst, 4, 4, 4, 0), 0);
  EXPECT_EQ(dst[0], 11);
  // Column 3 maps to 1 + 3 * 2 / 4 = 2 in integer arithmetic, so row 1 supplies 12.
  EXPECT_EQ(dst[3], 12);
  EXPECT_EQ(dst[15], 22);

  // Interpolated: the right neighbour may lie beyond the rectangle, within
  // the stride: destination pixel 1 is 0 * 1.5 / 2 + 200 * 0.5 / 2.
  const BYTE pair[2] = {0, 200};
  BYTE one[2] = {};
  ASSERT_EQ(CPaintContext::ScaleBuffer(pair, 0, 0, 1, 1, 2, 1, 8, one, 2, 1, 2, SCALE_INTERPOLATE), 0);
  EXPECT_EQ(one[0], 0);
  // Horizontally halfway between 0 and 200 is 100; vertically there is no offset, so that part is
  // 0, and the mean is 50.
  EXPECT_EQ(one[1], 50);

  // 24-bit buffers move three bytes per pixel.
  const BYTE rgbSrc[6] = {1, 2, 3, 4, 5, 6};
  BYTE rgbDst[12] = {};
  ASSERT_EQ(CPaintContext::ScaleBuffer(rgbSrc, 0, 0, 2, 1, 6, 1, 24, rgbDst, 4, 1, 12, 0), 0);
  const BYTE expected[12] = {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(rgbDst[i], expected[i]) << i;

  // A rectangle beyond the buffer is refused.
  EXPECT_EQ(CPaintContext::ScaleBuffer(src, 0, 0, 9, 4, 8, 4, 8, dst, 2, 2, 4, 0), -1);
  // The buffer has 4 rows, so a bottom edge of 5 reaches past it.
  EXPECT_EQ(CPaintContext::ScaleBuffer(src, 0, 0, 4, 5, 8, 4, 8, dst, 2, 2, 4, 0), -1);
  // The destination is checked as well: 5 pixels of one byte do not fit a stride of 4.
  EXPECT_EQ(CPaintContext::ScaleBuffer(src, 0, 0, 4, 4, 8, 4, 8, dst, 5, 2, 4, 0), -1);
}

TEST_F(ImageConvertTest, CopyImageSettingsCopiesThePaletteOnlyBetweenEqualDepths)
{
  CTiledImage a, b, c;
  a.Create(4, 4, 8, 255);
  b.Create(4, 4, 8, 255);
  c.Create(4, 4, 24, 0xFFFFFF);
  a.m_pPalette[5] = {1, 2, 3, 0};
  a.m_nOpacity = 40;
  a.m_nSpare = 9;
  a.m_nFileType = 2;
  a.m_nDropNum = 1;
  a.m_nDropDen = 3;
  a.m_nSepColors = 1;
  a.m_aSepRange[49] = {7, 8};
  a.m_nColorMaskMode = 2;
  // The destination comes first, the source second.
  CPaintContext::CopyImageSettings(&b, &a);
  EXPECT_EQ(b.m_pPalette[5].rgbGreen, 2);
  EXPECT_EQ(b.m_nOpacity, 40);
  EXPECT_EQ(b.m_nSpare, 9);
  EXPECT_EQ(b.m_nFileType, 2);
  EXPECT_EQ(b.m_nDropDen, 3);
  EXPECT_EQ(b.m_aSepRange[49].count, 8);
  EXPECT_EQ(b.m_nColorMaskMode, 0) << "protected colours are not settings";
  // Differs from the source's entry, whose green is 2, so a palette copied across depths would
  // show.
  c.m_pPalette[5] = {9, 9, 9, 0};
  CPaintContext::CopyImageSettings(&c, &a);
  EXPECT_EQ(c.m_pPalette[5].rgbGreen, 9);
  EXPECT_EQ(c.m_nOpacity, 40);
}

} // namespace
