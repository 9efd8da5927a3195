// The job preview: its size rule (the 2 MB limit included), the test bars
// that widen it, and the drawing of records at every turn and mirror, with
// their source part, palettes and stacking order.
#include "rip/JobPreview.h"

#include "tests/imaging/TileMemoryFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Bgr = std::array<BYTE, 3>;

std::array<BYTE, 3> PixelAt(const CTiledImage& image, int x, int y)
{
  Bgr px{};
  const_cast<CTiledImage&>(image).ReadRowSpan(px.data(), y, x, 1);
  return px;
}

SharedImage Make24(int w, int h, const std::function<Bgr(int, int)>& colour)
{
  auto image = std::make_shared<CTiledImage>();
  image->Create(w, h, 24, 0xFFFFFF);
  std::vector<BYTE> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
    {
      const Bgr c = colour(x, y);
      std::copy(c.begin(), c.end(), row.begin() + 3 * x);
    }
    image->WriteRow(row.data(), y);
  }
  return image;
}

// A record of x, y, width, height (cm) showing image; the list is linked by
// the caller.
CPlacedImage Record(double x, double y, double w, double h, SharedImage image)
{
  CPlacedImage p;
  p.m_dX = x, p.m_dY = y, p.m_dWidth = w, p.m_dHeight = h;
  p.m_nSrcRight = (image ? image->m_nWidth : 1) - 1;
  p.m_nSrcBottom = (image ? image->m_nHeight : 1) - 1;
  p.m_pImage = std::move(image);
  return p;
}

void Link(std::vector<CPlacedImage>& records)
{
  for (std::size_t i = 0; i + 1 < records.size(); ++i)
    records[i].m_pNext = &records[i + 1];
}

const JOBPREVIEWBARS kNoBars{};

} // namespace

using JobPreviewTest = TileMemoryTest;

TEST_F(JobPreviewTest, SizeFollowsTheWidthUnlessThePictureWouldPassTwoMegabytes)
{
  struct Case
  {
    double w, h;
    int size, width, height;
  } const cases[] = {
      {30, 20, 300, 300, 200},   // 199.99999999999997: whole rows are kept
      {10, 200, 300, 186, 3739}, // 300 x 5999 would be 5.4 MB
      {100, 10, 300, 300, 30},
      {15, 15, 300, 300, 300},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " cm");
    CPlacedImage a = Record(2, 3, c.w / 2, c.h, nullptr);
    CPlacedImage b = Record(2 + c.w / 2, 3 + c.h / 2, c.w / 2, c.h / 2, nullptr);
    a.m_pNext = &b;
    const JOBPREVIEWGEOMETRY g = CJobPreviewBuilder::ComputeGeometry(&a, kNoBars, 164, c.size);
    EXPECT_EQ(g.nWidth, c.width);
    EXPECT_EQ(g.nHeight, c.height);
    const auto preview = CJobPreviewBuilder::BuildPreview(&a, kNoBars, 164, c.size);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->m_nBits, 24);
    EXPECT_EQ(preview->m_nWidth, c.width);
    EXPECT_EQ(preview->m_nHeight, c.height);
  }
  EXPECT_EQ(CJobPreviewBuilder::BuildPreview(nullptr, kNoBars, 164, 300), nullptr);
}

TEST_F(JobPreviewTest, TestBarsWidenThePreviewOnlyWhereTheyFitOnTheMedia)
{
  // Strips 20 mm, distance 30 mm: a bar reaches 3 + 4 x 2 = 11 cm.
  struct Case
  {
    double x, media;
    int position, tint;
    bool left, right;
    double extentLeft, extentRight;
  } const cases[] = {
      {12, 60, 3, 100, true, true, 1, 51},
      {10, 60, 3, 100, false, true, 10, 51}, // the left bar would start left of the media
      {12, 50, 3, 100, true, false, 1, 40},  // the right bar would pass the media's width
      {12, 60, 1, 100, true, false, 1, 40},
      {12, 60, 2, 100, false, true, 12, 51},
      {12, 60, 3, 0, false, false, 12, 40}, // no tint, no bars
      {12, 60, 0, 100, false, false, 12, 40},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " media " << c.media << " position " << c.position);
    CPlacedImage r = Record(c.x, 0, 40 - c.x, 10, nullptr);
    const JOBPREVIEWBARS bars{20, c.tint, c.position, 30};
    const JOBPREVIEWGEOMETRY g = CJobPreviewBuilder::ComputeGeometry(&r, bars, c.media, 300);
    EXPECT_EQ(g.bLeftBar, c.left);
    EXPECT_EQ(g.bRightBar, c.right);
    EXPECT_DOUBLE_EQ(g.dLeft, c.extentLeft);
    EXPECT_DOUBLE_EQ(g.dRight, c.extentRight);
    if (c.right)
    {
      EXPECT_DOUBLE_EQ(g.dRightBarStart, 43);
    }
  }
}

TEST_F(JobPreviewTest, BarsShowFourInkStripsOrTheLayoutsStripImages)
{
  // Extent 1..51 cm at 100 pixels: 2 pixels a cm. Left bar strips begin at
  // 1, 3, 5, 7 cm; the right bar's at 43, 45, 47, 49 cm.
  CPlacedImage r = Record(12, 0, 28, 10, Make24(4, 4, [](int, int) { return Bgr{90, 90, 90}; }));
  const JOBPREVIEWBARS bars{20, 50, 3, 30};
  const SharedImage strip = Make24(3, 5, [](int, int) { return Bgr{10, 20, 30}; });
  const CTiledImage* strips[4] = {nullptr, nullptr, strip.get(), nullptr};
  const auto preview = CJobPreviewBuilder::BuildPreview(&r, bars, 60, 100, strips);
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->m_nWidth, 100);
  const struct
  {
    int x;
    Bgr colour;
  } expected[] = {
      {1, {255, 255, 128}}, // half-tint cyan (blue, green, red)
      {5, {255, 128, 255}}, // magenta
      {9, {10, 20, 30}},    // the layout's third strip image
      {13, {128, 128, 128}}, // black
      {18, {255, 255, 255}}, // the gap
      {30, {90, 90, 90}},   // the image
      {85, {255, 255, 128}},
      {99, {128, 128, 128}},
  };
  for (const auto& e : expected)
    for (int y : {0, preview->m_nHeight - 1})
      EXPECT_EQ(PixelAt(*preview, e.x, y), e.colour) << "column " << e.x << " row " << y;
}

TEST_F(JobPreviewTest, RecordsShowTheirPartTurnedAndMirroredAsPrinted)
{
  // A 40 x 20 file whose pixel (x, y) is coloured blue 5x, green 10y; the
  // layout's display picture shows it mirrored and turned as the record's
  // own angle says. Corners of the preview are read back as file pixels.
  constexpr int W = 40, H = 20;
  auto display = [&](int angle, bool mirror) {
    const bool q = angle == 90 || angle == 270;
    const int dw = q ? H : W, dh = q ? W : H;
    return Make24(dw, dh, [=](int c, int r) {
      int x = c, y = r; // undo the clockwise turn, then the mirror
      if (angle == 90)
        x = r, y = H - 1 - c;
      else if (angle == 180)
        x = W - 1 - c, y = H - 1 - r;
      else if (angle == 270)
        x = W - 1 - r, y = c;
      if (mirror)
        x = W - 1 - x;
      return Bgr{static_cast<BYTE>(5 * x), static_cast<BYTE>(10 * y), 0};
    });
  };
  using Point = std::array<int, 2>;
  struct Case
  {
    int angle, imageAngle;
    bool mirror, turnedCopy;
    int x0, y0, x1, y1; // source rectangle
    Point topLeft, topRight, bottomLeft;
  } const cases[] = {
      {0, 0, false, false, 0, 0, 39, 19, {0, 0}, {39, 0}, {0, 19}},
      {90, 90, false, false, 0, 0, 39, 19, {0, 19}, {0, 0}, {39, 19}},
      {90, 0, false, false, 0, 0, 39, 19, {0, 19}, {0, 0}, {39, 19}}, // turned while drawn
      {90, 0, false, true, 0, 0, 39, 19, {0, 19}, {0, 0}, {39, 19}},  // the layout's turned copy
      {180, 180, false, false, 0, 0, 39, 19, {39, 19}, {0, 19}, {39, 0}},
      {270, 0, false, false, 0, 0, 39, 19, {39, 0}, {39, 19}, {0, 0}},
      {0, 0, true, false, 0, 0, 39, 19, {39, 0}, {0, 0}, {39, 19}},
      {90, 90, true, false, 0, 0, 39, 19, {39, 19}, {39, 0}, {0, 19}},
      {0, 0, false, false, 10, 5, 29, 14, {10, 5}, {29, 5}, {10, 14}}, // a tile
      {0, 0, true, false, 0, 0, 19, 19, {19, 0}, {0, 0}, {19, 19}},   // a mirrored left half
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " picture " << c.imageAngle << " mirror " << c.mirror
                                    << " source " << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1);
    const bool q = c.angle == 90 || c.angle == 270;
    const double wCm = (q ? c.y1 - c.y0 + 1 : c.x1 - c.x0 + 1), hCm = (q ? c.x1 - c.x0 + 1 : c.y1 - c.y0 + 1);
    CPlacedImage r = Record(5, 7, wCm, hCm, display(c.imageAngle, c.mirror));
    r.m_nSrcLeft = c.x0, r.m_nSrcTop = c.y0, r.m_nSrcRight = c.x1, r.m_nSrcBottom = c.y1;
    r.m_nImportPixelWidth = W, r.m_nImportPixelHeight = H;
    r.m_nAngle = c.angle, r.m_nImageAngle = c.imageAngle, r.m_bMirror = c.mirror;
    if (c.turnedCopy)
      r.m_pRotatedImage = display(c.angle, c.mirror);
    // 2 pixels a cm.
    const auto preview = CJobPreviewBuilder::BuildPreview(&r, kNoBars, 164, static_cast<int>(2 * wCm));
    ASSERT_TRUE(preview);
    auto file = [&](int x, int y) {
      const Bgr px = PixelAt(*preview, x, y);
      return Point{px[0] / 5, px[1] / 10};
    };
    const int right = preview->m_nWidth - 1, bottom = preview->m_nHeight - 1;
    EXPECT_EQ(file(0, 0), c.topLeft);
    EXPECT_EQ(file(right, 0), c.topRight);
    EXPECT_EQ(file(0, bottom), c.bottomLeft);
  }
}

TEST_F(JobPreviewTest, PalettesApplyLaterRecordsLieOnTopAndGapsStayWhite)
{
  auto grey = std::make_shared<CTiledImage>();
  grey->Create(4, 4, 8, 0);
  grey->m_pPalette[0] = RGBQUAD{30, 60, 90, 0}; // blue, green, red
  auto bits = std::make_shared<CTiledImage>();
  bits->Create(4, 4, 1, 0);
  bits->m_pPalette[0] = RGBQUAD{0, 0, 0, 0};
  bits->m_pPalette[1] = RGBQUAD{200, 100, 50, 0};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      bits->SetPixelRaw(1, x, y);

  // 0..10 cm grey, 5..15 cm the 1-bit image over it, 20..30 cm grey again.
  std::vector<CPlacedImage> records;
  records.push_back(Record(0, 0, 10, 10, grey));
  records.push_back(Record(5, 0, 10, 10, bits));
  records.push_back(Record(20, 0, 10, 10, grey));
  Link(records);
  const auto preview = CJobPreviewBuilder::BuildPreview(records.data(), kNoBars, 164, 300); // 10 px a cm
  ASSERT_TRUE(preview);
  EXPECT_EQ(PixelAt(*preview, 20, 50), (Bgr{30, 60, 90}));
  EXPECT_EQ(PixelAt(*preview, 70, 50), (Bgr{200, 100, 50}));  // the later record wins
  EXPECT_EQ(PixelAt(*preview, 175, 50), (Bgr{255, 255, 255})); // nothing placed
  EXPECT_EQ(PixelAt(*preview, 250, 50), (Bgr{30, 60, 90}));
}

// A layout of any extent makes a preview within its 2 MB, or none, and
// nothing on the way passes int: a source part reaching INT_MAX, a layout a
// millionth of a centimetre wide and 100 km long and the other way round, a
// record 1e300 cm wide.
TEST_F(JobPreviewTest, LayoutsOfAnyExtentStayWithinTheirBytes)
{
  const SharedImage image = Make24(4, 4, [](int x, int y) { return Bgr{BYTE(x * 60), BYTE(y * 60), 0}; });
  const struct
  {
    const char* what;
    double width, height;
    int srcRight;
  } cases[] = {
      {"a source part to INT_MAX", 10, 10, 2147483647},
      {"a millionth wide, 100 km long", 1e-6, 1e7, 3},
      {"100 km wide, a millionth long", 1e7, 1e-6, 3},
      {"1e300 wide", 1e300, 1, 3},
  };
  for (const auto& c : cases)
  {
    std::vector<CPlacedImage> records;
    records.push_back(Record(0, 0, c.width, c.height, image));
    records.back().m_nSrcRight = c.srcRight;
    const JOBPREVIEWGEOMETRY g = CJobPreviewBuilder::ComputeGeometry(records.data(), kNoBars, 164, 300);
    EXPECT_GE(g.nWidth, 0) << c.what;
    EXPECT_GE(g.nHeight, 0) << c.what;
    EXPECT_LE(3LL * g.nWidth * g.nHeight, CJobPreviewBuilder::MAX_BYTES) << c.what;
    const auto preview = CJobPreviewBuilder::BuildPreview(records.data(), kNoBars, 164, 300);
    if (preview)
    {
      EXPECT_LE(3LL * preview->m_nWidth * preview->m_nHeight, CJobPreviewBuilder::MAX_BYTES) << c.what;
    }
  }
}
