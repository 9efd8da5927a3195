// Which part of a display image a record's visible part shows, the record's
// screen colours, and the flat-pixel cache of display images.
#include "imaging/PaintContext.h"
#include "jobs/JobViewDisplay.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <gtest/gtest.h>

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

} // namespace
