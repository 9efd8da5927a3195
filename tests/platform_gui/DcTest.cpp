#include "platform/gui/Dc.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <vector>

namespace {

QImage Canvas(int w, int h, QRgb fill = qRgb(255, 255, 255))
{
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

QImage Noise(int w, int h)
{
  QImage img(w, h, QImage::Format_RGB32);
  unsigned v = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      v = v * 1103515245u + 12345u;
      img.setPixel(x, y, 0xFF000000u | (v >> 8));
    }
  return img;
}

COLORREF At(const QImage& img, int x, int y)
{
  return CDC::ToColorRef(img.pixel(x, y));
}

TEST(DcTest, BinaryRasterOperations)
{
  const DWORD p = 0x00F0A05A, d = 0x00336699;
  struct
  {
    int rop;
    DWORD expected;
  } cases[] = {
    {R2_BLACK, 0},
    {R2_WHITE, 0xFFFFFF},
    {R2_COPYPEN, p},
    {R2_NOTCOPYPEN, ~p & 0xFFFFFF},
    {R2_NOP, d},
    {R2_NOT, ~d & 0xFFFFFF},
    {R2_XORPEN, p ^ d},
    {R2_NOTXORPEN, ~(p ^ d) & 0xFFFFFF},
    {R2_MASKPEN, p & d},
    {R2_MERGEPEN, p | d},
    {R2_MASKPENNOT, p & ~d & 0xFFFFFF},
    {R2_MERGENOTPEN, (~p | d) & 0xFFFFFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CDC::Rop2(c.rop, p, d), c.expected) << c.rop;
  EXPECT_EQ(CDC::Rop3(SRCCOPY, 1, 0x123456, 7), 0x123456u);
  EXPECT_EQ(CDC::Rop3(SRCINVERT, 0, 0x00FF00, 0x0F0F0F), 0x0FF00Fu);
  EXPECT_EQ(CDC::Rop3(MERGEPAINT, 0, 0x00FF00, 0x0000FF), 0xFF00FFu); // ~S | D
  EXPECT_EQ(CDC::Rop3(PATINVERT, 0xFF0000, 0, 0x0F0000), 0xF00000u);
}

TEST(DcTest, XorAndNotFeedbackErasesItself)
{
  QImage img = Noise(64, 48);
  const QImage before = img.copy();
  CDC dc(&img);
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen wide(PS_SOLID, 5, RGB(0, 255, 128));
  CPen dotted(PS_DOT, 1, RGB(0, 0, 255));
  const POINT poly[] = {{3, 3}, {60, 10}, {30, 40}, {3, 3}};
  for (int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN})
  {
    dc.SetROP2(rop);
    for (int pass = 0; pass < 2; ++pass)
    {
      dc.SelectObject(&pen);
      dc.SelectStockObject(NULL_BRUSH);
      dc.MoveTo(0, 0);
      dc.LineTo(63, 47);
      dc.Rectangle(5, 5, 40, 30);
      dc.Ellipse(10, 8, 50, 44);
      dc.SelectObject(&wide);
      dc.Polyline(poly, 4);
      dc.SelectObject(&dotted);
      dc.Polyline(poly, 4);
      dc.SelectStockObject(WHITE_BRUSH);
      dc.Polygon(poly, 3);
      if (pass == 0)
      {
        EXPECT_NE(img, before) << rop;
      }
    }
    EXPECT_EQ(img, before) << rop;
  }
}

TEST(DcTest, LinesLeaveOutTheirLastPoint)
{
  QImage img = Canvas(10, 10);
  CDC dc(&img);
  dc.MoveTo(1, 2);
  dc.LineTo(6, 2);
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(At(img, x, 2), x >= 1 && x <= 5 ? 0u : 0xFFFFFFu) << x;
  EXPECT_EQ(dc.GetCurrentPosition().x, 6);
  // With XOR a polyline's corners are drawn once, so they are not erased.
  QImage xorImg = Canvas(10, 10);
  CDC xdc(&xorImg);
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  xdc.SelectObject(&pen);
  xdc.SetROP2(R2_XORPEN);
  const POINT corner[] = {{1, 1}, {5, 1}, {5, 5}};
  xdc.Polyline(corner, 3);
  EXPECT_EQ(At(xorImg, 5, 1), 0u);
  EXPECT_EQ(At(xorImg, 5, 5), 0xFFFFFFu);
}

TEST(DcTest, RectangleFrameAndInterior)
{
  QImage img = Canvas(8, 8);
  CDC dc(&img);
  CBrush red(RGB(255, 0, 0));
  dc.SelectObject(&red);
  dc.Rectangle(1, 1, 6, 5); // frame x 1..5, y 1..4
  EXPECT_EQ(At(img, 1, 1), 0u);
  EXPECT_EQ(At(img, 5, 4), 0u);
  EXPECT_EQ(At(img, 6, 4), 0xFFFFFFu);
  EXPECT_EQ(At(img, 3, 2), RGB(255, 0, 0));
  EXPECT_EQ(At(img, 5, 5), 0xFFFFFFu);
  // Without a pen the filled area is a pixel smaller.
  QImage bare = Canvas(8, 8);
  CDC bdc(&bare);
  bdc.SelectStockObject(NULL_PEN);
  bdc.SelectObject(&red);
  bdc.Rectangle(1, 1, 6, 5);
  EXPECT_EQ(At(bare, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(At(bare, 4, 3), RGB(255, 0, 0));
  EXPECT_EQ(At(bare, 5, 3), 0xFFFFFFu);
}

TEST(DcTest, HatchBrushOnTheBackgroundColour)
{
  QImage img = Canvas(16, 16, qRgb(9, 9, 9));
  CDC dc(&img);
  CBrush hatch(HS_DIAGCROSS, RGB(192, 192, 192));
  dc.SelectStockObject(NULL_PEN);
  dc.SelectObject(&hatch);
  dc.SetBkColor(RGB(255, 255, 255));
  dc.Rectangle(0, 0, 17, 17);
  EXPECT_EQ(At(img, 3, 3), RGB(192, 192, 192)); // on the diagonal
  EXPECT_EQ(At(img, 3, 5), RGB(255, 255, 255)); // background
  EXPECT_EQ(At(img, 2, 5), RGB(192, 192, 192)); // the other diagonal
}

TEST(DcTest, ClipAndViewportOrigin)
{
  QImage img = Canvas(10, 10);
  CDC dc(&img);
  dc.SetViewportOrg(2, 3);
  dc.IntersectClipRect(0, 0, 3, 3); // device 2..4 x 3..5
  dc.FillSolidRect(-5, -5, 20, 20, RGB(1, 2, 3));
  int filled = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      filled += At(img, x, y) == RGB(1, 2, 3);
  EXPECT_EQ(filled, 9);
  EXPECT_EQ(At(img, 2, 3), RGB(1, 2, 3));
  EXPECT_EQ(At(img, 4, 5), RGB(1, 2, 3));
  EXPECT_EQ(dc.TakeDirtyRect(), QRect(2, 3, 3, 3));
}

TEST(DcTest, BlitsBetweenDeviceContexts)
{
  CDC memory;
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&memory, 4, 4));
  memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, 4, 4, RGB(0, 255, 0));
  memory.SetPixel(1, 2, RGB(10, 20, 30));
  QImage img = Noise(8, 8);
  const QImage before = img.copy();
  CDC dc(&img);
  dc.BitBlt(2, 2, 4, 4, &memory, 0, 0, SRCCOPY);
  EXPECT_EQ(At(img, 3, 4), RGB(10, 20, 30));
  EXPECT_EQ(At(img, 2, 2), RGB(0, 255, 0));
  img = before.copy();
  dc.BitBlt(0, 0, 8, 8, &memory, 0, 0, SRCINVERT);
  dc.BitBlt(0, 0, 8, 8, &memory, 0, 0, SRCINVERT);
  EXPECT_EQ(img, before);
  dc.PatBlt(0, 0, 8, 8, DSTINVERT);
  EXPECT_EQ(At(img, 0, 0), ~CDC::ToColorRef(before.pixel(0, 0)) & 0xFFFFFF);
  // StretchBlt doubles every pixel.
  dc.StretchBlt(0, 0, 8, 8, &memory, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(At(img, 2, 4), RGB(10, 20, 30));
  EXPECT_EQ(At(img, 3, 5), RGB(10, 20, 30));
  EXPECT_EQ(At(img, 4, 4), RGB(0, 255, 0));
}

// A DIB in one block: header, colour table, then rows bottom-up.
struct Dib
{
  std::vector<BYTE> block;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(block.data()); }
  const BYTE* Bits() const { return block.data() + 40 + 4 * colors; }
  int colors = 0;
};

Dib MakeDib(int w, int h, int bits, const std::vector<std::vector<BYTE>>& rowsTopDown,
            const std::vector<RGBQUAD>& table)
{
  Dib d;
  d.colors = static_cast<int>(table.size());
  int stride = ((w * bits + 31) / 32) * 4;
  d.block.assign(40 + 4 * table.size() + static_cast<size_t>(stride) * h, 0);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = 40;
  hdr.biWidth = w;
  hdr.biHeight = h;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bits);
  hdr.biCompression = BI_RGB;
  hdr.biClrUsed = static_cast<DWORD>(table.size());
  std::memcpy(d.block.data(), &hdr, 40);
  if (!table.empty())
    std::memcpy(d.block.data() + 40, table.data(), 4 * table.size());
  for (int r = 0; r < h; ++r)
    std::memcpy(d.block.data() + 40 + 4 * table.size() + static_cast<size_t>(h - 1 - r) * stride,
                rowsTopDown[r].data(), rowsTopDown[r].size());
  return d;
}

TEST(DcTest, StretchDibsOfEveryDepth)
{
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
  // 8-bit 3 x 2: top row indices 2 3 1, bottom row 0 1 2.
  Dib eight = MakeDib(3, 2, 8, {{2, 3, 1}, {0, 1, 2}}, table);
  // 1-bit 10 x 1: bits 1000000001.
  Dib one = MakeDib(10, 1, 1, {{0x80, 0x40}}, {{0, 0, 0, 0}, {0, 255, 0, 0}});
  // 24-bit 2 x 1: blue, then grey (bytes blue, green, red).
  Dib rgb = MakeDib(2, 1, 24, {{255, 0, 0, 80, 80, 80}}, {});

  QImage img = Canvas(12, 8, qRgb(1, 1, 1));
  CDC dc(&img);
  EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, eight.Bits(), eight.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(At(img, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(At(img, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(At(img, 2, 0), RGB(255, 255, 255));
  EXPECT_EQ(At(img, 0, 1), RGB(0, 0, 0));
  dc.StretchDIBits(0, 2, 10, 1, 0, 0, 10, 1, one.Bits(), one.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(At(img, 0, 2), RGB(0, 255, 0));
  EXPECT_EQ(At(img, 1, 2), RGB(0, 0, 0));
  EXPECT_EQ(At(img, 9, 2), RGB(0, 255, 0));
  dc.StretchDIBits(0, 3, 4, 2, 0, 0, 2, 1, rgb.Bits(), rgb.Info(), DIB_RGB_COLORS, SRCCOPY);
  for (int y : {3, 4})
  {
    EXPECT_EQ(At(img, 0, y), RGB(0, 0, 255));
    EXPECT_EQ(At(img, 1, y), RGB(0, 0, 255));
    EXPECT_EQ(At(img, 2, y), RGB(80, 80, 80));
  }
  // A source rectangle counts from the lower-left corner of a bottom-up DIB:
  // row 0 of height 1 is the bottom row.
  dc.StretchDIBits(5, 5, 3, 1, 0, 0, 3, 1, eight.Bits(), eight.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(At(img, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(At(img, 7, 5), RGB(255, 0, 0));
  // SetDIBitsToDevice copies 1:1.
  dc.SetDIBitsToDevice(5, 6, 3, 2, 0, 0, 0, 2, eight.Bits(), eight.Info(), DIB_RGB_COLORS);
  EXPECT_EQ(At(img, 5, 6), RGB(255, 0, 0));
  EXPECT_EQ(At(img, 7, 7), RGB(255, 0, 0));
  // Headers it cannot draw draw nothing.
  BITMAPINFO bad = *eight.Info();
  bad.bmiHeader.biBitCount = 16;
  EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, eight.Bits(), &bad, DIB_RGB_COLORS, SRCCOPY), 0);
}

} // namespace
