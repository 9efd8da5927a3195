/*
 * Checks the device context by drawing on small in-memory images and comparing the pixels, one at
 * a time through At or as whole images. Canvas gives a flat ground on which a missing or stray
 * pixel stands out, Noise a varied one on which a wrong raster operation shows. A CDC built on an
 * image draws straight into it, so a test can read the image while the device context is still
 * alive. Device-independent bitmaps are assembled byte by byte in MakeDib, and solid lines are
 * held against a separate reference walk.
 */
#include "platform/gui/Dc.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// White is the default ground, so 0xFFFFFF in an expectation means that nothing was drawn there.
QImage Canvas(int w, int h, QRgb fill = qRgb(255, 255, 255))
{
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

// The seed is fixed and unsigned arithmetic wraps, so each run gets the same picture. The shift
// drops the low bits, which vary least in such a generator, and leaves 24 colour bits under a full
// alpha byte.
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

// A QRgb holds red in its high colour byte, a COLORREF in its low one. Converting here lets
// expectations be written with RGB().
COLORREF At(const QImage& img, int x, int y)
{
  return CDC::ToColorRef(img.pixel(x, y));
}

TEST(DcTest, BinaryRasterOperations)
{
  // Complements are masked because ~ also sets the top byte: ~d is 0xFFCC9966, while the expected
  // colour is 0xCC9966.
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
  // The operands are pattern, source and destination, in that order: SRCCOPY must return the
  // middle one and ignore the other two.
  EXPECT_EQ(CDC::Rop3(SRCCOPY, 1, 0x123456, 7), 0x123456u);
  EXPECT_EQ(CDC::Rop3(SRCINVERT, 0, 0x00FF00, 0x0F0F0F), 0x0FF00Fu);
  EXPECT_EQ(CDC::Rop3(MERGEPAINT, 0, 0x00FF00, 0x0000FF), 0xFF00FFu); // ~S | D
  EXPECT_EQ(CDC::Rop3(PATINVERT, 0xFF0000, 0, 0x0F0000), 0xF00000u);
}

// Each of these operations undoes itself, as p ^ (p ^ d) is d. Two identical passes touch each
// pixel an even number of times, even where shapes overlap, so the noise must come back exactly.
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
      // Pens and brushes are selected anew in each pass, because the pass before ended with the
      // dotted pen and the white brush. Without this the second pass would draw other pixels than
      // the first and could not erase it.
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
      // Without this check, drawing that does nothing at all would pass the comparison after the
      // loop.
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
  // The position still moves to the end point, so a following LineTo starts with the very pixel
  // this line left out.
  EXPECT_EQ(dc.GetCurrentPosition().x, 6);
  // With XOR a polyline's corners are drawn once, so they are not erased.
  QImage xorImg = Canvas(10, 10);
  CDC xdc(&xorImg);
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  xdc.SelectObject(&pen);
  xdc.SetROP2(R2_XORPEN);
  const POINT corner[] = {{1, 1}, {5, 1}, {5, 5}};
  xdc.Polyline(corner, 3);
  // White XOR white gives 0, and a second touch would bring white back. The first segment covers x
  // 1 to 4, the second y 1 to 4 from the corner on, so the corner is touched once and the end at
  // 5, 5 not at all.
  EXPECT_EQ(At(xorImg, 5, 1), 0u);
  EXPECT_EQ(At(xorImg, 5, 5), 0xFFFFFFu);
}

TEST(DcTest, RectangleFrameAndInterior)
{
  QImage img = Canvas(8, 8);
  CDC dc(&img);
  CBrush red(RGB(255, 0, 0));
  dc.SelectObject(&red);
  // Right and bottom are exclusive, which puts the last frame column at 5 and the last frame row
  // at 4.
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
  // The interior now covers x 1 to 4 and y 1 to 3, so column 5, which carried the frame above,
  // stays white.
  EXPECT_EQ(At(bare, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(At(bare, 4, 3), RGB(255, 0, 0));
  EXPECT_EQ(At(bare, 5, 3), 0xFFFFFFu);
}

TEST(DcTest, HatchBrushOnTheBackgroundColour)
{
  // The ground differs from both the hatch and the background colour, so a pixel the brush skipped
  // cannot pass for either.
  QImage img = Canvas(16, 16, qRgb(9, 9, 9));
  CDC dc(&img);
  CBrush hatch(HS_DIAGCROSS, RGB(192, 192, 192));
  dc.SelectStockObject(NULL_PEN);
  dc.SelectObject(&hatch);
  dc.SetBkColor(RGB(255, 255, 255));
  // Without a pen the last column and row are left out, so 17 is needed to fill all 16 pixels each
  // way.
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
  // In device coordinates this spans x -3 to 16 and y -2 to 17, more than the whole image, so the
  // clip alone decides which pixels change.
  dc.FillSolidRect(-5, -5, 20, 20, RGB(1, 2, 3));
  int filled = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      filled += At(img, x, y) == RGB(1, 2, 3);
  EXPECT_EQ(filled, 9);
  EXPECT_EQ(At(img, 2, 3), RGB(1, 2, 3));
  EXPECT_EQ(At(img, 4, 5), RGB(1, 2, 3));
  // The dirty rectangle must be the clipped area, not the larger one that was asked for.
  EXPECT_EQ(dc.TakeDirtyRect(), QRect(2, 3, 3, 3));
}

TEST(DcTest, BlitsBetweenDeviceContexts)
{
  CDC memory;
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&memory, 4, 4));
  memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, 4, 4, RGB(0, 255, 0));
  // One odd pixel shows where the source lands: 1, 2 blitted to an origin of 2, 2 must turn up at
  // 3, 4.
  memory.SetPixel(1, 2, RGB(10, 20, 30));
  QImage img = Noise(8, 8);
  const QImage before = img.copy();
  CDC dc(&img);
  dc.BitBlt(2, 2, 4, 4, &memory, 0, 0, SRCCOPY);
  EXPECT_EQ(At(img, 3, 4), RGB(10, 20, 30));
  EXPECT_EQ(At(img, 2, 2), RGB(0, 255, 0));
  img = before.copy();
  // The request is larger than the 4 x 4 source. Whatever the first blit does beyond the bitmap,
  // the second must undo as well.
  dc.BitBlt(0, 0, 8, 8, &memory, 0, 0, SRCINVERT);
  dc.BitBlt(0, 0, 8, 8, &memory, 0, 0, SRCINVERT);
  EXPECT_EQ(img, before);
  dc.PatBlt(0, 0, 8, 8, DSTINVERT);
  EXPECT_EQ(At(img, 0, 0), ~CDC::ToColorRef(before.pixel(0, 0)) & 0xFFFFFF);
  // StretchBlt doubles every pixel.
  dc.StretchBlt(0, 0, 8, 8, &memory, 0, 0, 4, 4, SRCCOPY);
  // Source pixel 1, 2 grows into columns 2 to 3 and rows 4 to 5; 4, 4 already belongs to source
  // pixel 2, 2.
  EXPECT_EQ(At(img, 2, 4), RGB(10, 20, 30));
  EXPECT_EQ(At(img, 3, 5), RGB(10, 20, 30));
  EXPECT_EQ(At(img, 4, 4), RGB(0, 255, 0));
}

// A DIB in one block: header, colour table, then rows bottom-up.
struct Dib
{
  std::vector<BYTE> block;
  // Info and Bits point into block, so they hold only while the Dib lives and block is not
  // resized.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(block.data()); }
  // The pixels follow the 40-byte header and four bytes per table entry. colors must match the
  // table stored in block, or this points to the wrong place.
  const BYTE* Bits() const { return block.data() + 40 + 4 * colors; }
  int colors = 0;
};

Dib MakeDib(int w, int h, int bits, const std::vector<std::vector<BYTE>>& rowsTopDown,
            const std::vector<RGBQUAD>& table)
{
  Dib d;
  d.colors = static_cast<int>(table.size());
  // Rows are padded to whole 32-bit units: 3 pixels of 8 bits take 4 bytes, 2 pixels of 24 bits
  // take 8. Row data shorter than that leaves zeros behind it, and longer data would run into the
  // next row.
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
  // A positive height means bottom-up storage, so the top row r = 0 goes last, at h - 1.
  for (int r = 0; r < h; ++r)
    std::memcpy(d.block.data() + 40 + 4 * table.size() + static_cast<size_t>(h - 1 - r) * stride,
                rowsTopDown[r].data(), rowsTopDown[r].size());
  return d;
}

TEST(DcTest, StretchDibsOfEveryDepth)
{
  // An RGBQUAD starts with blue, so entry 2 is red and entry 3 is blue.
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
  // 8-bit 3 x 2: top row indices 2 3 1, bottom row 0 1 2.
  Dib eight = MakeDib(3, 2, 8, {{2, 3, 1}, {0, 1, 2}}, table);
  // 1-bit 10 x 1: bits 1000000001.
  Dib one = MakeDib(10, 1, 1, {{0x80, 0x40}}, {{0, 0, 0, 0}, {0, 255, 0, 0}});
  // 24-bit 2 x 1: blue, then grey (bytes blue, green, red).
  Dib rgb = MakeDib(2, 1, 24, {{255, 0, 0, 80, 80, 80}}, {});

  QImage img = Canvas(12, 8, qRgb(1, 1, 1));
  CDC dc(&img);
  // The result is the number of rows taken from the source.
  EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, eight.Bits(), eight.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(At(img, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(At(img, 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(At(img, 2, 0), RGB(255, 255, 255));
  EXPECT_EQ(At(img, 0, 1), RGB(0, 0, 0));
  // The highest bit is the leftmost pixel: 0x80 sets pixel 0, and 0x40 in the second byte sets
  // pixel 9.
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
  // Only the depth changes, so the refusal can come from nothing else.
  bad.bmiHeader.biBitCount = 16;
  EXPECT_EQ(dc.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, eight.Bits(), &bad, DIB_RGB_COLORS, SRCCOPY), 0);
}

} // namespace

namespace {

// The plain walk a thin solid line takes: each pixel tested against the
// clip (device coordinates), the last point left out. dirty gathers the
// pixels drawn.
void WalkPixelByPixel(QImage& img, const QRect& clip, int x0, int y0, int x1, int y1, int rop, DWORD pen, QRect* dirty)
{
  // dy is kept negative so that one error term serves all directions. From 0, 0 to 3, 1 the walk
  // draws 0, 0 then 1, 0 then 2, 1 and stops on reaching the end.
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, x = x0, y = y0;
  while (x != x1 || y != y1)
  {
    // The clip must lie inside the image, since the row access below has no bounds check of its
    // own.
    if (clip.contains(x, y))
    {
      QRgb* px = reinterpret_cast<QRgb*>(img.scanLine(y)) + x;
      *px = 0xFF000000u | CDC::Rop2(rop, pen, *px & 0xFFFFFFu);
      *dirty |= QRect(x, y, 1, 1);
    }
    // Both tests need the error from before this step, so it is saved first; when both hold, the
    // step is diagonal.
    const int e2 = 2 * err;
    if (e2 >= dy)
      err += dy, x += sx;
    if (e2 <= dx)
      err += dx, y += sy;
  }
}

} // namespace

// Lines of a solid pen go straight to the pixels, the clip judged once a
// line; polylines by the batch take the clip once for all. Both must touch
// the pixels a pixel-by-pixel walk touches: lines crossing each edge of the
// clip and of the image, lines lying wholly outside beside a corner, and
// lines with both ends outside that cross the clip, which a bounding test
// must not drop.
TEST(DcTest, SolidLinesMatchAPixelByPixelWalk)
{
  constexpr int kW = 48, kH = 40;
  const POINT org = {3, -2};
  struct
  {
    const char* name;
    bool clipped;
  } clips[] = {{"clip rectangle", true}, {"image edges", false}};
  std::vector<RECT> lines = {
    {-20, 15, 60, 15},  {15, -20, 15, 60}, {-5, -5, 50, 45},   {50, -6, -4, 44},    // through all of it
    {0, 9, 8, 0},       {2, 40, 12, 30},   {5, 12, 12, 5},      {44, 30, 30, 44},   // beside or across a corner
    {9, 9, 10, 20},     {30, 9, 25, 30},   {-100000, 20, 100000, 22}, {20, 20, 20, 20}, // edges, long, empty
  };
  unsigned seed = 71;
  // Both bounds are included: next(-15, 60) takes the remainder by 76, giving 0 to 75, and adds
  // -15.
  const auto next = [&seed](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 8) % static_cast<unsigned>(hi - lo + 1));
  };
  for (int i = 0; i < 300; ++i)
    lines.push_back({next(-15, 60), next(-15, 55), next(-15, 60), next(-15, 55)});
  const COLORREF colour = RGB(200, 40, 120);
  // The walk works on raw image pixels, so the pen colour is turned into their channel order and
  // stripped of alpha.
  const DWORD penRgb = CDC::ToRgb(colour) & 0xFFFFFFu;
  for (const auto& c : clips)
    for (int rop : {R2_XORPEN, R2_NOT, R2_COPYPEN, R2_MERGEPEN})
    {
      SCOPED_TRACE(std::string(c.name) + " rop " + std::to_string(rop));
      const QImage start = Noise(kW, kH);
      QImage one = start, batch = start, expected = start;
      CDC dcOne(&one), dcBatch(&batch);
      CPen pen(PS_SOLID, 1, colour);
      for (CDC* dc : {&dcOne, &dcBatch})
      {
        dc->SelectObject(&pen);
        dc->SetROP2(rop);
        dc->SetViewportOrg(org.x, org.y);
        if (c.clipped)
          dc->IntersectClipRect(7, 12, 27, 30); // device 10..29 x 10..27
      }
      // A QRect made from two points includes both, hence 29 and 27 where the clip call takes
      // exclusive edges.
      const QRect clip = c.clipped ? QRect(QPoint(10, 10), QPoint(29, 27)) : start.rect();
      QRect dirty;
      std::vector<POINT> points;
      std::vector<DWORD> counts;
      for (const RECT& l : lines)
      {
        dcOne.MoveTo(l.left, l.top);
        dcOne.LineTo(l.right, l.bottom);
        points.push_back({l.left, l.top});
        points.push_back({l.right, l.bottom});
        // The counts must add up to the number of points, as they are what splits the flat point
        // list into lines.
        counts.push_back(2);
        WalkPixelByPixel(expected, clip, l.left + org.x, l.top + org.y, l.right + org.x, l.bottom + org.y, rop,
                         penRgb, &dirty);
      }
      // A polyline of several points draws the lines between them.
      const POINT run[] = {{-9, 20}, {20, 3}, {41, 33}, {8, 38}, {8, 38}, {25, 25}};
      // The repeated point 8, 38 makes an empty segment, which must draw nothing and not break the
      // run.
      dcOne.Polyline(run, 6);
      points.insert(points.end(), std::begin(run), std::end(run));
      counts.push_back(6);
      for (int k = 1; k < 6; ++k)
        WalkPixelByPixel(expected, clip, run[k - 1].x + org.x, run[k - 1].y + org.y, run[k].x + org.x,
                         run[k].y + org.y, rop, penRgb, &dirty);
      ASSERT_TRUE(dcBatch.PolyPolyline(points.data(), counts.data(), static_cast<int>(counts.size())));
      EXPECT_EQ(one, expected);
      EXPECT_EQ(batch, expected);
      // The dirty area must be the tight bounds of the pixels drawn, not of the lines' end points,
      // which often lie outside the clip.
      EXPECT_EQ(dcOne.TakeDirtyRect(), dirty);
      EXPECT_EQ(dcBatch.TakeDirtyRect(), dirty);
    }
}
