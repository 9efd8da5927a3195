// Which part of a display image a record's visible part shows, the record's
// screen colours, the flat-pixel cache of display images, and records drawn
// on the client, marks from their copies at the view's scale.
#include "imaging/PaintContext.h"
#include "jobs/JobViewDisplay.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using JobViewDisplayTest = TileMemoryTest;

// A 2000 x 1000 pixel file shown 20 x 10 cm on a 254 dpi canvas (100 canvas
// px per cm) through a 200 x 100 display image: 0.1 display px per canvas px.
CPlacedImage Record()
{
  CPlacedImage r;
  r.m_nImageRight = r.m_nSrcRight = 1999;
  r.m_nImageBottom = r.m_nSrcBottom = 999;
  r.m_dWidth = r.m_dBaseWidth = 20;
  r.m_dHeight = r.m_dBaseHeight = 10;
  return r;
}

TEST_F(JobViewDisplayTest, SourcePartFollowsTileMirrorTurnAndCrop)
{
  struct Case
  {
    const char* what;
    int angle;
    BOOL mirror;
    int srcLeft;  // the right half of the file from here, else the whole file
    bool crop;    // a crop frame of the left half
    int x, y, cx, cy;
  };
  const Case cases[] = {
    {"whole", 0, FALSE, 0, false, 0, 0, 200, 100},
    {"right half", 0, FALSE, 1000, false, 100, 0, 100, 100},
    {"right half mirrored shows the left of the mirrored image", 0, TRUE, 1000, false, 0, 0, 100, 100},
    {"right half turned 90", 90, FALSE, 1000, false, 0, 100, 100, 100},
    {"right half turned 180", 180, FALSE, 1000, false, 0, 0, 100, 100},
    {"right half turned 270", 270, FALSE, 1000, false, 0, 0, 100, 100},
    {"cropped to the left half", 0, FALSE, 0, true, 0, 0, 200, 100},
  };
  for (const Case& c : cases)
  {
    CPlacedImage r = Record();
    r.m_nSrcLeft = c.srcLeft;
    r.m_bMirror = c.mirror;
    r.m_nAngle = c.angle;
    r.m_dWidth = (2000 - c.srcLeft) / 100.0;
    int imageW = 200, imageH = 100;
    if (c.angle == 90 || c.angle == 270)
    {
      std::swap(r.m_dWidth, r.m_dHeight);
      std::swap(r.m_dBaseWidth, r.m_dBaseHeight);
      std::swap(imageW, imageH);
    }
    if (c.crop)
    {
      r.m_nCropRight = r.m_nSrcRight = 999;
      r.m_nCropBottom = 999;
      r.m_dCropWidth = r.m_dWidth = 10;
      r.m_dCropHeight = 10;
      imageW = 200; // the display image of the crop frame
    }
    JOBDISPLAYSOURCE s;
    ASSERT_TRUE(JobDisplaySource(&r, imageW, imageH, 254, 0, 0, r.m_dWidth * 100, r.m_dHeight * 100, &s)) << c.what;
    EXPECT_EQ(s.x, c.x) << c.what;
    EXPECT_EQ(s.y, c.y) << c.what;
    EXPECT_EQ(s.cx, c.cx) << c.what;
    EXPECT_EQ(s.cy, c.cy) << c.what;
  }
}

TEST_F(JobViewDisplayTest, SourcePartStaysInsideTheImage)
{
  CPlacedImage r = Record();
  JOBDISPLAYSOURCE s;
  // A visible part reaching past the record's end still names real pixels.
  ASSERT_TRUE(JobDisplaySource(&r, 200, 100, 254, 1990, 990, 2500, 1500, &s));
  EXPECT_EQ(s.x, 199);
  EXPECT_EQ(s.cx, 1);
  EXPECT_EQ(s.y, 99);
  EXPECT_EQ(s.cy, 1);
  EXPECT_FALSE(JobDisplaySource(&r, 0, 100, 254, 0, 0, 10, 10, &s));
  r.m_dBaseWidth = 0;
  EXPECT_FALSE(JobDisplaySource(&r, 200, 100, 254, 0, 0, 10, 10, &s));
}

TEST_F(JobViewDisplayTest, ColourReplacementRecoloursItsIndexes)
{
  CTiledImage image;
  image.AllocateTiles(4, 4, 8, 4, 0, 0);
  SetLightGrayPalette(&image);
  CPlacedImage r = Record();
  CColorEntry e;
  e.m_nIndex = 7;
  e.m_aValues = {0, 255, 255, 0, 200}; // CMYK red, 200 of a fifth ink
  r.m_pColorList = {e};
  r.m_pChannels[0] = 4;
  BYTE bgr[3];
  g_paintContext.CmykToBgr(0x00FFFF00u, bgr);
  const unsigned int red = 0xFF000000u | (bgr[2] << 16) | (bgr[1] << 8) | bgr[0];

  std::vector<unsigned int> colors = JobDisplayColors(&r, &image);
  ASSERT_EQ(colors.size(), 256u);
  EXPECT_EQ(colors[7], red);
  const RGBQUAD q = image.m_pPalette[8];
  EXPECT_EQ(colors[8], 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue);

  r.m_pChannels[0] = 5;
  EXPECT_EQ(JobDisplayColors(&r, &image)[7] & 0xFF, std::min(255u, bgr[0] + 200u));

  // Marks and combine lists show the image's own palette.
  const std::vector<unsigned int> plain = JobDisplayColors(nullptr, &image);
  r.m_bIsTextMark = TRUE;
  EXPECT_EQ(JobDisplayColors(&r, &image), plain);
  r.m_bIsTextMark = FALSE;
  r.m_pColorList[0].m_pszName = "combined.tif";
  EXPECT_EQ(JobDisplayColors(&r, &image), plain);
}

TEST(JobBlendTest, TheDarkerDominatesAndWhiteIsNeutral)
{
  const struct
  {
    unsigned int record, screen, blended;
  } cases[] = {
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, // both white: stays white
    {0xFF123456, 0xFFFFFFFF, 0xFF123456}, // white background: the record
    {0xFFFFFFFF, 0xFF123456, 0xFF123456}, // white record: the background
    {0x00000000, 0xFFFFFFFF, 0xFF000000}, // alpha ignored, comes out opaque
    {0xFF000000, 0xFF808080, 0xFF2B2B2B}, // a = 255, b = 127: 255 - (65025 + 16129) / 382 = 43
    {0xFF7F7F7F, 0xFF7F7F7F, 0xFF7F7F7F}, // equal: unchanged
    {0xFF00FF80, 0xFFFF0080, 0xFF000080}, // per byte: 0 wins over 255 both ways
  };
  for (const auto& c : cases)
    EXPECT_EQ(JobBlendWithBackground(c.record, c.screen), c.blended) << std::hex << c.record << " " << c.screen;
}

TEST_F(JobViewDisplayTest, CacheKeepsImagesWhileHeldAndWithinItsBudget)
{
  auto make = [](int w, int h, int bits) {
    auto image = std::make_shared<CTiledImage>();
    image->AllocateTiles(w, h, bits, 4, 0, 0);
    std::vector<BYTE> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y)
    {
      for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(bits == 1 ? (i + y) % 2 : i + y);
      image->WriteRow(row.data(), y);
    }
    return image;
  };
  CJobDisplayCache cache(100 * 100 + 50 * 50);
  SharedImage grey = make(100, 100, 8);
  SharedImage colour = make(10, 10, 24);
  const JOBFLATIMAGE* flat = cache.Get(grey);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->indexes[5 * 100 + 3], 8); // row 5, column 3
  EXPECT_EQ(cache.Get(grey), flat);
  const JOBFLATIMAGE* c = cache.Get(colour);
  ASSERT_TRUE(c);
  // Row 2, column 1: bytes 3, 4, 5 of the row plus 2 are blue, green, red.
  EXPECT_EQ(c->colors[2 * 10 + 1], 0xFF000000u | (7u << 16) | (6u << 8) | 5u);
  EXPECT_EQ(cache.GetCount(), 2u);

  // A freed image's entry goes at the next look-up.
  colour.reset();
  SharedImage small = make(50, 50, 1);
  ASSERT_TRUE(cache.Get(small));
  EXPECT_EQ(cache.GetCount(), 2u);
  EXPECT_EQ(cache.GetBytes(), 100u * 100 + 50 * 50);
  // Over the budget the least recently used goes.
  SharedImage other = make(60, 60, 8);
  ASSERT_TRUE(cache.Get(other));
  EXPECT_EQ(cache.GetCount(), 2u);
  EXPECT_EQ(cache.GetBytes(), 50u * 50 + 60 * 60);
  EXPECT_FALSE(cache.Get(SharedImage()));
}

// A display image of w x h whose every pixel differs from its neighbours:
// 8-bit with a palette of distinct colours, or 24-bit.
SharedImage PatternImage(int w, int h, int bits)
{
  auto image = std::make_shared<CTiledImage>();
  image->AllocateTiles(w, h, bits, 4, 0, 0);
  if (bits == 8)
    for (int i = 0; i < 256; ++i)
      image->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
  const int bytes = bits / 8;
  std::vector<BYTE> row(static_cast<std::size_t>(w) * bytes);
  for (int y = 0; y < h; ++y)
  {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<BYTE>(i * 7 + y * 13 + i / 5);
    image->WriteRow(row.data(), y);
  }
  return image;
}

// A record of image's pixels at dpi, its top-left at x, y cm.
std::unique_ptr<CPlacedImage> Placed(SharedImage image, double dpi, double x, double y)
{
  auto p = std::make_unique<CPlacedImage>();
  p->m_nImageRight = p->m_nSrcRight = image->m_nWidth - 1;
  p->m_nImageBottom = p->m_nSrcBottom = image->m_nHeight - 1;
  p->m_dWidth = p->m_dBaseWidth = image->m_nWidth * 2.54 / dpi;
  p->m_dHeight = p->m_dBaseHeight = image->m_nHeight * 2.54 / dpi;
  p->m_dX = x;
  p->m_dY = y;
  p->m_pImage = std::move(image);
  return p;
}

constexpr int kCanvasDpi = 40;
constexpr double kMediaWidth = 164;

// The client of geo painted white, then every record's part in each of the
// given client rectangles drawn through cache.
std::vector<unsigned int> Paint(CJobDisplayCache& cache, const JOBVIEWGEOMETRY& geo,
                                const std::vector<std::unique_ptr<CPlacedImage>>& records,
                                const std::vector<RECT>& pieces)
{
  std::vector<unsigned int> client(static_cast<std::size_t>(geo.cx) * geo.cy, 0xFFFFFFFFu);
  std::vector<unsigned int> part;
  for (const RECT& piece : pieces)
    for (const auto& p : records)
    {
      RECT dst;
      if (!JobRecordClientRect(geo, kCanvasDpi, kMediaWidth, p.get(), piece, &dst))
        continue;
      const int w = dst.right - dst.left, h = dst.bottom - dst.top;
      part.assign(static_cast<std::size_t>(w) * h, 0);
      if (!cache.RenderRecordPart(geo, kCanvasDpi, p.get(), p->m_pImage, dst, part.data()))
        continue;
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
          client[static_cast<std::size_t>(dst.top + j) * geo.cx + dst.left + i] =
            part[static_cast<std::size_t>(j) * w + i];
    }
  return client;
}

// The view's marks: 300 dpi images shown at a small part of their pixels.
// A head mark, a mirrored one, one turned a quarter, a 24-bit colour bar,
// and a placed image that is no mark.
std::vector<std::unique_ptr<CPlacedImage>> MarkedRecords()
{
  std::vector<std::unique_ptr<CPlacedImage>> records;
  records.push_back(Placed(PatternImage(400, 320, 8), 100, 1.3, 3.1));
  auto head = Placed(PatternImage(1200, 64, 8), 300, 1.3, 2.2);
  head->m_bIsTextMark = TRUE;
  auto mirrored = Placed(PatternImage(1200, 64, 8), 300, 1.3, 11.9);
  mirrored->m_bIsTextMark = TRUE;
  mirrored->m_bMirror = TRUE;
  mirrored->m_nSrcLeft = 100; // the printed part leaves out the left 100 pixels
  auto turned = Placed(PatternImage(64, 1200, 8), 300, 0.2, 3.1);
  turned->m_bIsTextMark = TRUE;
  turned->m_nAngle = 90;
  auto bar = Placed(PatternImage(900, 90, 24), 300, 12.1, 3.1);
  bar->m_bIsColorBar = TRUE;
  records.push_back(std::move(head));
  records.push_back(std::move(mirrored));
  records.push_back(std::move(turned));
  records.push_back(std::move(bar));
  return records;
}

// Marks drawn from their copies at the view's scale show exactly the pixels
// that sampling their images shows, at every zoom step of the view, after
// scrolls by whole and by part pixels, and whether the client is drawn whole
// or in pieces (a copy made for one piece serves the others).
TEST_F(JobViewDisplayTest, MarksFromTheirCopiesShowTheSamePixelsAtEveryZoom)
{
  const auto records = MarkedRecords();
  const struct
  {
    int scrollX, scrollY;
    double restX, restY;
  } scrolls[] = {{0, 0, 0, 0}, {3, 5, 0, 0}, {1, 2, 0.25, 0.75}};
  const double zooms[] = {16, 8, 4, 2, 1.5, 1.25, 1, -2, -4, -8, -16, 0.7};
  std::size_t copies = 0;
  for (const double zoom : zooms)
    for (const auto& scroll : scrolls)
    {
      JOBVIEWGEOMETRY geo;
      geo.dZoom = zoom;
      geo.cx = 700;
      geo.cy = 500;
      geo.nCanvasWidth = static_cast<int>(kMediaWidth * kCanvasDpi / 2.54);
      geo.nScrollX = scroll.scrollX;
      geo.nScrollY = scroll.scrollY;
      geo.dScrollRestX = scroll.restX;
      geo.dScrollRestY = scroll.restY;
      const std::vector<RECT> whole = {{0, 0, geo.cx, geo.cy}};
      std::vector<RECT> pieces;
      for (const auto& [l, r] : {std::pair{0, 211}, {211, 517}, {517, 700}})
        for (const auto& [t, b] : {std::pair{0, 97}, {97, 301}, {301, 500}})
          pieces.push_back({l, t, r, b});
      const std::string what = "zoom " + std::to_string(zoom) + " scroll " + std::to_string(scroll.scrollX);

      CJobDisplayCache sampled;
      sampled.EnableScaledCopies(false);
      const std::vector<unsigned int> reference = Paint(sampled, geo, records, whole);
      EXPECT_EQ(sampled.GetScaledMade(), 0u);
      CJobDisplayCache cache;
      EXPECT_TRUE(Paint(cache, geo, records, pieces) == reference) << what;
      EXPECT_TRUE(Paint(cache, geo, records, whole) == reference) << what;
      copies += cache.GetScaledMade();
      // Zoomed out, every mark is drawn from a copy, each made once for all
      // the pieces and the whole redraw (at 1:16 a mark is less than a pixel
      // high and may not be drawn at all).
      if (zoom <= 1 && zoom > -16)
      {
        EXPECT_EQ(cache.GetScaledMade(), 4u) << what;
      }
    }
  EXPECT_GT(copies, 0u);
  // Something to compare: the marks are in view and not white.
  JOBVIEWGEOMETRY geo;
  geo.cx = 700;
  geo.cy = 500;
  CJobDisplayCache cache;
  const std::vector<unsigned int> client = Paint(cache, geo, records, {{0, 0, geo.cx, geo.cy}});
  EXPECT_GT(std::count_if(client.begin(), client.end(), [](unsigned int c) { return c != 0xFFFFFFFFu; }), 10000);
}

TEST_F(JobViewDisplayTest, AMarksCopyIsMadeAgainOnlyForANewZoomOrImage)
{
  auto records = MarkedRecords();
  records.resize(2); // the placed image and the head mark
  CPlacedImage& mark = *records[1];
  JOBVIEWGEOMETRY geo;
  geo.cx = 700;
  geo.cy = 500;
  const std::vector<RECT> client = {{0, 0, geo.cx, geo.cy}};
  CJobDisplayCache cache;
  Paint(cache, geo, records, client);
  EXPECT_EQ(cache.GetScaledMade(), 1u); // the placed image gets none
  const std::size_t flatBytes = 400 * 320 + 1200 * 64;
  // 160 x 9 client pixels of the mark, one byte each, beside the flat copies.
  EXPECT_GT(cache.GetBytes(), flatBytes);
  EXPECT_LE(cache.GetBytes(), flatBytes + 161 * 10);
  const std::vector<unsigned int> first = Paint(cache, geo, records, client);
  EXPECT_EQ(cache.GetScaledMade(), 1u);

  geo.dZoom = -2;
  Paint(cache, geo, records, client);
  EXPECT_EQ(cache.GetScaledMade(), 2u);
  geo.dZoom = 1;
  EXPECT_TRUE(Paint(cache, geo, records, client) == first);
  EXPECT_EQ(cache.GetScaledMade(), 3u);

  // A mark rendered again has a new image: its copy comes from it, and the
  // old image's entry goes with the old image.
  mark.m_pImage = PatternImage(1200, 64, 8);
  for (int i = 0; i < 256; ++i)
    mark.m_pImage->m_pPalette[i] = RGBQUAD{0, 0, static_cast<BYTE>(i), 0};
  const std::vector<unsigned int> recoloured = Paint(cache, geo, records, client);
  EXPECT_EQ(cache.GetScaledMade(), 4u);
  EXPECT_EQ(cache.GetCount(), 2u);
  EXPECT_FALSE(recoloured == first);
  CJobDisplayCache sampled;
  sampled.EnableScaledCopies(false);
  EXPECT_TRUE(Paint(sampled, geo, records, client) == recoloured);
}

} // namespace
