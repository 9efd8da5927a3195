/*
 * Draws the test card, turns it into simulated scans and checks that the analysis recovers the
 * colours printed on it. A card goes through MakeCard, then optionally MakeScan and Blur, into
 * AnalyseTestCardScan, whose patches are compared with the nominal levels or fed to the adjustment
 * lattice. The analysis also draws marks into the layer it is given, so tests that compare pixels
 * copy them beforehand. Refused layers and a cancelled run must leave both the pixels and the
 * result alone.
 */
#include "color/TestCardScan.h"

#include "color/ColorAdjustFile.h"
#include "color/TestCard.h"
#include "platform/core/StringIds.h"
#include "tests/color/LayerPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

using TestCardScanTest = TileMemoryTest;

// The card drawn at 72 dpi: patches of 39 x 33 pixels.
constexpr int CARD_W = 1000, CARD_H = 1300;

// The resolution must be set before drawing. Tests that recompute the layout pass the same size
// and 72 dpi, or their patch positions would not match the card.
void MakeCard(CTiledImage& img)
{
  img.Create(CARD_W, CARD_H, 24, 0xFFFFFF);
  img.m_nDpi = 72;
  ASSERT_EQ(GenerateTestCard(&img), TESTCARDRESULT::Drawn);
}

// A scan made from the card: each pixel of a W x H layer takes the card's
// colour at where(x, y), bilinearly, white outside the card.
void MakeScan(CTiledImage& card, CTiledImage& scan, int W, int H,
              const std::function<void(double, double, double*, double*)>& where)
{
  // Reads the whole card at once, three bytes per pixel, so that at() can fetch neighbours in any
  // row.
  const std::vector<BYTE> src = ReadPixels(card);
  scan.Create(W, H, 24, 0xFFFFFF);
  std::vector<BYTE> row(3 * static_cast<std::size_t>(W));
  auto at = [&](int x, int y, int c) -> double {
    if (x < 0 || y < 0 || x >= CARD_W || y >= CARD_H)
      return 255;
    return src[3 * (static_cast<std::size_t>(y) * CARD_W + x) + c];
  };
  for (int y = 0; y < H; ++y)
  {
    for (int x = 0; x < W; ++x)
    {
      double sx, sy;
      where(x, y, &sx, &sy);
      // Floor, not a plain cast, keeps the fractions within 0 to 1 left of and above the card:
      // -0.5 gives x0 = -1 and fx = 0.5, mixing half white with half of column 0. A cast would
      // give 0 and -0.5.
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 3; ++c)
      {
        const double v = (1 - fy) * ((1 - fx) * at(x0, y0, c) + fx * at(x0 + 1, y0, c)) +
                         fy * ((1 - fx) * at(x0, y0 + 1, c) + fx * at(x0 + 1, y0 + 1, c));
        row[3 * static_cast<std::size_t>(x) + c] = static_cast<BYTE>(v + 0.5);
      }
    }
    scan.WriteRow(row.data(), y);
  }
}

// A 5 x 5 box blur of the whole layer.
void Blur(CTiledImage& img)
{
  // The blur writes back into the same image, so it must read from a copy; otherwise rows already
  // blurred would feed into the ones below.
  const std::vector<BYTE> src = ReadPixels(img);
  const int W = img.m_nWidth, H = img.m_nHeight;
  std::vector<BYTE> row(3 * static_cast<std::size_t>(W));
  for (int y = 0; y < H; ++y)
  {
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c)
      {
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx)
          {
            // Beyond the border the nearest edge pixel is repeated, so there are always 25 samples
            // to divide by.
            const int sx = std::clamp(x + dx, 0, W - 1), sy = std::clamp(y + dy, 0, H - 1);
            sum += src[3 * (static_cast<std::size_t>(sy) * W + sx) + c];
          }
        // Adding 12 rounds to the nearest value: a sum of 37 gives 49 / 25 = 1, and 38 gives 50 /
        // 25 = 2.
        row[3 * static_cast<std::size_t>(x) + c] = static_cast<BYTE>((sum + 12) / 25);
      }
    img.WriteRow(row.data(), y);
  }
}

// The colour number is read as three digits in base 9, with red highest and blue changing fastest.
// Colour 100 has the digits 1, 2, 1, since 100 / 81 = 1, 100 / 9 % 9 = 2 and 100 % 9 = 1.
MEASUREDCOLOR Nominal(int c)
{
  return {double(TESTCARD_LEVELS[c / 81]), double(TESTCARD_LEVELS[c / 9 % 9]), double(TESTCARD_LEVELS[c % 9])};
}

// Checks the colours alone; the patches after them are reference patches and count only towards
// the size. The default of -1 matches no colour, so nothing is skipped.
void ExpectNominalPatches(const CARDSCAN& scan, int except = -1)
{
  ASSERT_EQ(scan.patches.size(), std::size_t(TESTCARD_POSITIONS));
  for (int c = 0; c < TESTCARD_COLORS; ++c)
  {
    if (c == except)
      continue;
    const MEASUREDCOLOR want = Nominal(c);
    for (int ch = 0; ch < 3; ++ch)
      ASSERT_NEAR(scan.patches[c][ch], want[ch], 1.0) << "colour " << c << " channel " << ch;
  }
}

TEST(TestCardScan, BlockValueIsTheWeakestChannelSum)
{
  // Each channel is summed over 25 pixels and the smallest sum wins: blue 10 gives 250, green 100
  // gives 2500, and full white gives 25 * 255 = 6375.
  struct Case
  {
    BYTE blue, green, red;
    int want;
  } cases[] = {{255, 255, 255, 6375}, {0, 0, 0, 0}, {0, 255, 255, 0}, {10, 20, 30, 250}, {200, 100, 150, 2500}};
  for (const Case& c : cases)
  {
    BYTE block[75];
    for (int p = 0; p < 25; ++p)
      block[3 * p] = c.blue, block[3 * p + 1] = c.green, block[3 * p + 2] = c.red;
    EXPECT_EQ(BlockMinChannelSum(block), c.want) << c.want;
  }
  // One pixel differs: the sums, not the pixels, are compared.
  BYTE block[75];
  std::fill(block, block + 75, 100);
  // Green adds up to 24 * 100 = 2400 while the others stay at 2500. Taking the darkest pixel
  // instead would give 0.
  block[3 * 12 + 1] = 0; // green of the middle pixel
  EXPECT_EQ(BlockMinChannelSum(block), 2400);
}

// Every way the card can lie on the scanner, and what a scanner does to it,
// gives the 729 nominal colours in colour order without a warning.
TEST_F(TestCardScanTest, ScansOfTheCardGiveTheNominalPatches)
{
  CTiledImage card;
  MakeCard(card);
  const double W = CARD_W, H = CARD_H;
  const double turn = 0.5 * M_PI / 180, cs = std::cos(turn), sn = std::sin(turn);
  // The function maps a scan pixel back to a place on the card, so it is the inverse of what
  // happened to the card: a scan at 97 % divides by 0.97. The turned case rotates about the
  // layer's centre (600, 750), which falls on the card's centre (500, 650).
  struct Case
  {
    const char* what;
    int W, H;
    std::function<void(double, double, double*, double*)> where;
    bool blur;
  } cases[] = {
    {"turned half round", CARD_W, CARD_H,
     [&](double x, double y, double* sx, double* sy) { *sx = W - 1 - x, *sy = H - 1 - y; }, false},
    {"mirrored left to right", CARD_W, CARD_H,
     [&](double x, double y, double* sx, double* sy) { *sx = W - 1 - x, *sy = y; }, false},
    {"mirrored top to bottom", CARD_W, CARD_H,
     [&](double x, double y, double* sx, double* sy) { *sx = x, *sy = H - 1 - y; }, false},
    {"resampled to 97 %", 970, 1261,
     [&](double x, double y, double* sx, double* sy) { *sx = x / 0.97, *sy = y / 0.97; }, false},
    {"resampled to 103 %", 1030, 1339,
     [&](double x, double y, double* sx, double* sy) { *sx = x / 1.03, *sy = y / 1.03; }, false},
    {"blurred", CARD_W, CARD_H, [&](double x, double y, double* sx, double* sy) { *sx = x, *sy = y; }, true},
    {"turned 0.5 degrees on a larger white layer", 1200, 1500,
     [&](double x, double y, double* sx, double* sy) {
       const double dx = x - 600, dy = y - 750;
       *sx = W / 2 + cs * dx + sn * dy, *sy = H / 2 - sn * dx + cs * dy;
     },
     false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    CTiledImage scan;
    MakeScan(card, scan, c.W, c.H, c.where);
    if (c.blur)
      Blur(scan);
    CARDSCAN result;
    ASSERT_EQ(AnalyseTestCardScan(&scan, &result), CARDSCANRESULT::Measured);
    EXPECT_FALSE(result.orientationDoubtful);
    // The patches are in colour order whatever way the card lay, so one check serves all cases.
    ExpectNominalPatches(result);
  }
}

// The upright card: measured, marked where it was measured (black over a
// bright patch, white over a dark one, the rest untouched), and its patches
// give the lattice that maps every scanned colour to itself.
TEST_F(TestCardScanTest, UprightCardIsMarkedAndGivesTheIdentityLattice)
{
  CTiledImage card;
  MakeCard(card);
  CARDSCAN scan;
  // The card itself is the scan here, so from now on it carries the marks; the colours in scan
  // were measured without them.
  ASSERT_EQ(AnalyseTestCardScan(&card, &scan), CARDSCANRESULT::Measured);
  EXPECT_FALSE(scan.orientationDoubtful);
  ExpectNominalPatches(scan);

  const TESTCARDLAYOUT t = ComputeTestCardLayout(CARD_W, CARD_H, 72, 72);
  // Positions run in rows of 22, so 742 is column 16 of row 33. Taking the gap off the pitch
  // before halving gives the middle of the patch, not of the cell.
  auto middle = [&](int position) {
    return PixelAt(card, t.PatchLeft(position % 22) + (t.px - t.gx) / 2, t.PatchTop(position / 22) + (t.py - t.gy) / 2);
  };
  // The mark's colour depends on the sum of the three channels: white has 765, above 382, and gets
  // black, while 160 gets white.
  EXPECT_EQ(middle(742).rgbRed, 0);  // white patch, black mark
  EXPECT_EQ(middle(0).rgbRed, 255);  // black corner, white mark
  EXPECT_EQ(middle(5).rgbBlue, 255); // (0, 0, 160): 160 is not above 382
  EXPECT_EQ(middle(5).rgbRed, 255);
  // A patch's own corner pixel lies outside its window.
  const RGBQUAD corner = PixelAt(card, t.PatchLeft(16), t.PatchTop(33));
  EXPECT_EQ(corner.rgbRed, 255);
  EXPECT_EQ(corner.rgbGreen, 255);

  CColorAdjustBlocks blocks;
  // The second block serves as the memory for the distances. BuildAdjustLattice gets it first and
  // MarkMeasuredNodes uses it afterwards, so the order of the two calls matters.
  float* distances = reinterpret_cast<float*>(blocks.Second());
  // Passes the colours alone, without the reference patches that follow them.
  BuildAdjustLattice(std::span(scan.patches).first(TESTCARD_COLORS), blocks.First(), distances, nullptr);
  MarkMeasuredNodes(blocks.First(), distances);
  // Each axis has 129 nodes two levels apart, so node 128 would stand for 256 and is capped at
  // 255. A node holds blue, green and red and then a byte that must be 1.
  for (int i = 0; i <= 128; ++i)
    for (int j = 0; j <= 128; ++j)
      for (int k = 0; k <= 128; ++k)
      {
        const BYTE* n = blocks.First() + 4 * AdjustNodeIndex(i, j, k);
        ASSERT_EQ(n[3], 1);
        ASSERT_NEAR(n[2], std::min(2 * i, 255), 2) << i << " " << j << " " << k;
        ASSERT_NEAR(n[1], std::min(2 * j, 255), 2) << i << " " << j << " " << k;
        ASSERT_NEAR(n[0], std::min(2 * k, 255), 2) << i << " " << j << " " << k;
      }
}

// The card as printed on A4 at 300 dpi, scanned at that resolution.
TEST_F(TestCardScanTest, A4CardAtItsPrintedSize)
{
  CTiledImage card;
  card.Create(2480, 3508, 24, 0xFFFFFF);
  card.m_nDpi = 300;
  ASSERT_EQ(GenerateTestCard(&card), TESTCARDRESULT::Drawn);
  CARDSCAN scan;
  ASSERT_EQ(AnalyseTestCardScan(&card, &scan), CARDSCANRESULT::Measured);
  EXPECT_FALSE(scan.orientationDoubtful);
  ExpectNominalPatches(scan);
}

// The darkest reference patch at the front but the brightest at the back:
// a warning, and the order is kept.
TEST_F(TestCardScanTest, DisagreeingReferencePatchesWarnAndGoOn)
{
  CTiledImage card;
  MakeCard(card);
  const TESTCARDLAYOUT t = ComputeTestCardLayout(CARD_W, CARD_H, 72, 72);
  // Blackens the patch of colour 5, nominally (0, 0, 160), without its gap, so it is as dark as a
  // true black patch.
  card.FillRectRepeat(t.PatchLeft(5), t.PatchTop(0), t.px - t.gx, t.py - t.gy, 0x000000);
  CARDSCAN scan;
  ASSERT_EQ(AnalyseTestCardScan(&card, &scan), CARDSCANRESULT::Measured);
  EXPECT_TRUE(scan.orientationDoubtful);
  // Colour 5 is left out because it was painted over; the next check expects its blue to read 0
  // instead of 160. The others must still be in their usual order.
  ExpectNominalPatches(scan, 5);
  EXPECT_NEAR(scan.patches[5][2], 0, 1);
  EXPECT_STREQ(CARDSCAN_ORIENTATION_WARNING, "Test Card image may be incorrect!");
}

TEST_F(TestCardScanTest, RefusedLayersStayAsTheyWere)
{
  struct Case
  {
    int bits;
    DWORD fill;
    CARDSCANRESULT want;
    const char* message;
  } cases[] = {
    {24, 0xFFFFFF, CARDSCANRESULT::CornerNotFound, "The corners of the test card were not found."},
    {8, 0, CARDSCANRESULT::NotTrueColor, "Only Support 24 Bits"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.bits);
    CTiledImage img;
    img.Create(300, 400, static_cast<WORD>(c.bits), c.fill);
    // Copied before the analysis, since a measured layer would be drawn on.
    const std::vector<BYTE> before = ReadPixels(img);
    CARDSCAN scan;
    const CARDSCANRESULT got = AnalyseTestCardScan(&img, &scan);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(CardScanMessage(got), c.message);
    EXPECT_EQ(ReadPixels(img), before);
  }
  std::array<POINT, 4> corners;
  CTiledImage white;
  white.Create(300, 400, 24, 0xFFFFFF);
  // Asks the corner search directly, to show that a blank white layer fails there and not at a
  // later step.
  EXPECT_FALSE(FindCardCorners(&white, 300, 400, &corners));
}

TEST_F(TestCardScanTest, FailureWhileMarkingLeavesTheScanAsItWas)
{
  // Cancels at an early, a middle and a late step, so that differing amounts of work have to be
  // undone.
  for (int step : {1, 20, 34})
  {
    SCOPED_TRACE(step);
    CTiledImage card;
    MakeCard(card);
    const std::vector<BYTE> before = ReadPixels(card);
    // It is not passed to the analysis, so it has to exist before the call and stay in scope
    // during it.
    CCancellingProgress esc(1, step);
    CTimedProgressCtrl progress(TESTCARD_ROWS, nullptr);
    CARDSCAN scan;
    try
    {
      AnalyseTestCardScan(&card, &scan, &progress);
      ADD_FAILURE() << "no failure";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
    EXPECT_EQ(ReadPixels(card), before);
    // The caller's result stays empty too, so a cancelled run cannot be mistaken for a measured
    // one.
    EXPECT_TRUE(scan.patches.empty());
  }
}

} // namespace
