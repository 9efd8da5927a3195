// The paste tool: the transform of the floating image, the frame and its
// drags, the keys, the colour under a point and the colour keys.
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/PasteImage.h"
#include "tools/selection/PasteTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

// The floating pair worked out pixel by pixel from the formulas: output
// pixel (j, i) of the turned image samples source (X, Y), the scaled one
// source (round(c w / N), round(r h / M)).
struct REFERENCE
{
  // Both vectors are filled row by row with W x H entries, so output pixel (j, i) is entry i * W +
  // j in each.
  int W = 0, H = 0;
  std::vector<DWORD> pixels; // raw values, only where the mask is not 255
  std::vector<DWORD> mask;
};

REFERENCE Reference(CTiledImage& src, CTiledImage& mask, double sx, double sy, double angle)
{
  REFERENCE r;
  const int w = src.m_nWidth, h = src.m_nHeight;
  auto raw = [](CTiledImage& image, int x, int y) {
    DWORD v = 0;
    image.GetPixelRaw(&v, x, y);
    return v;
  };
  // Up to 0.001 radians the pair counts as not turned and is only scaled. The two branches round
  // differently, so a case near this limit must be judged by the branch it falls in.
  if (std::fabs(angle) <= 0.001)
  {
    // Rounds halves away from zero: a 5 x 3 source at scale 2.5 gives 12.5 and 7.5, so 13 x 8.
    auto half = [](double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); };
    r.W = half(w * sx);
    r.H = half(h * sy);
    for (int i = 0; i < r.H; ++i)
      for (int j = 0; j < r.W; ++j)
      {
        // Rounding can reach one past the end, hence the clamp: with w = 5 and W = 13, column 12
        // gives 60 / 13 = 4.6, which rounds to 5 and is held at 4.
        const int q = std::min(half(static_cast<double>(i) * h / r.H), h - 1);
        const int p = std::min(half(static_cast<double>(j) * w / r.W), w - 1);
        const DWORD m = raw(mask, p, q);
        r.mask.push_back(m);
        // A left-out pixel is recorded as 0 whatever the image holds there, and Built does the
        // same, so a comparison sees colours only where something is pasted.
        r.pixels.push_back(m == 255 ? 0 : raw(src, p, q));
      }
    return r;
  }
  // The box that holds the turned rectangle, rounded to whole pixels. For 5 x 3 at 45 degrees both
  // sides are 8 * 0.7071 + 0.5 = 6.16, so 6 x 6; at 90 degrees the sides swap to 3 x 5.
  r.W = static_cast<int>(std::fabs(w * sx * std::cos(angle)) + std::fabs(h * sy * std::sin(angle)) + 0.5);
  r.H = static_cast<int>(std::fabs(w * sx * std::sin(angle)) + std::fabs(h * sy * std::cos(angle)) + 0.5);
  // The loop goes from output back to source, so it turns by the opposite angle, brought into the
  // half turn either side of zero: 200 degrees becomes -200 and then 160.
  double phi = -angle;
  if (phi < -std::numbers::pi)
    phi += 2 * std::numbers::pi;
  if (phi > std::numbers::pi)
    phi -= 2 * std::numbers::pi;
  for (int i = 0; i < r.H; ++i)
    for (int j = 0; j < r.W; ++j)
    {
      // Offsets are taken from the centre pixel with integer halves, as w / 2 and h / 2 are below.
      // The casts that follow cut towards zero, so a coordinate between -1 and 0 becomes 0 and
      // still counts as inside the source.
      const double dx = j - r.W / 2, dy = i - r.H / 2;
      const int X = static_cast<int>((dx * std::cos(phi) - dy * std::sin(phi)) / sx + w / 2);
      const int Y = static_cast<int>((dx * std::sin(phi) + dy * std::cos(phi)) / sy + h / 2);
      const bool inside = X >= 0 && X < w && Y >= 0 && Y < h;
      const DWORD m = inside ? raw(mask, X, Y) : 255;
      r.mask.push_back(m);
      r.pixels.push_back(m == 255 ? 0 : raw(src, X, Y));
    }
  return r;
}

// The built pair in the reference's form.
REFERENCE Built(CTiledImage& image, CTiledImage& mask)
{
  REFERENCE r;
  r.W = image.m_nWidth;
  r.H = image.m_nHeight;
  for (int i = 0; i < r.H; ++i)
    for (int j = 0; j < r.W; ++j)
    {
      DWORD v = 0, m = 0;
      mask.GetPixelRaw(&m, j, i);
      // The image is read only where the mask lets it through; elsewhere v stays 0, to match what
      // Reference stores.
      if (m != 255)
        image.GetPixelRaw(&v, j, i);
      r.mask.push_back(m);
      r.pixels.push_back(v);
    }
  return r;
}

std::unique_ptr<CTiledImage> MaskFor(const CTiledImage& src, BYTE value)
{
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(src.m_nWidth, src.m_nHeight, 8, value);
  return mask;
}

// The sizes are compared first because the flat vectors cannot tell 2 x 3 from 3 x 2. A failed
// ASSERT leaves only this helper, and the calling test runs on.
void ExpectSame(const REFERENCE& a, const REFERENCE& b)
{
  ASSERT_EQ(a.W, b.W);
  ASSERT_EQ(a.H, b.H);
  EXPECT_EQ(a.mask, b.mask);
  EXPECT_EQ(a.pixels, b.pixels);
}

class PasteToolTest : public ::testing::Test
{
protected:
  // Runs before the fixture's members are destroyed, so the tool goes while the source and mask it
  // was given by plain pointer still exist.
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }
  // A 24-bit layer shown at zoom with the scroll centre on the layer centre,
  // and the paste of a w x h source centred in the client area.
  CPasteTool* Paste(int w, int h, int zoom = 1, int cx = 200, int cy = 160)
  {
    m_layer = MakeFixture(24, 64, 48);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(zoom, 32, 24, cx, cy);
    // The pair is made anew only when the size changes. A second paste of the same size gets the
    // same source and mask, with whatever an earlier tool did to them.
    if (!m_src || m_src->m_nWidth != w || m_src->m_nHeight != h)
    {
      m_src = MakeFixture(24, w, h);
      m_mask = MaskFor(*m_src, 0);
    }
    return Again(cx, cy);
  }
  // Another paste of the same clip pair.
  CPasteTool* Again(int cx, int cy)
  {
    auto* tool = m_bench.Start<CPasteTool>(57637);
    // cx and cy must be the client size last given to SetView, and the view must already be set,
    // since the layer point is worked out through it. The default 200 x 160 puts the paste at
    // client point (100, 80).
    const POINT client = {cx / 2, cy / 2};
    POINT layer;
    m_bench.Host().ClientToImage(client, &layer);
    tool->Begin(m_src.get(), m_mask.get(), client, layer);
    m_bench.Repaint();
    return tool;
  }
  CToolHost& Host() { return m_bench.Host(); }
  CToolBench m_bench;
  // The fixture owns the layer and the clip pair; bench and tool get plain pointers. Members are
  // destroyed in reverse order, so these go before the bench.
  std::unique_ptr<CTiledImage> m_layer, m_src, m_mask;
};
} // namespace

TEST(PasteTransformTest, TransformTableOnAFiveByThreeSource)
{
  struct CASE
  {
    const char* name;
    double sx, sy, angle;
    int W, H;
  };
  // Worked sizes: a third of 5 x 3 is 1.67 x 1, rounded to 2 x 1. The angles are in radians,
  // unlike the degrees of the later tables.
  const CASE cases[] = {
      {"identity", 1.0, 1.0, 0, 5, 3},       {"x2.5", 2.5, 2.5, 0, 13, 8},
      {"/3", 1.0 / 3, 1.0 / 3, 0, 2, 1},     {"45", 1.0, 1.0, std::numbers::pi / 4, 6, 6},
      {"90", 1.0, 1.0, std::numbers::pi / 2, 3, 5},
  };
  CToolBench bench;
  for (int bits : {1, 8, 24})
    for (const CASE& c : cases)
    {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bits));
      auto src = MakeFixture(bits, 5, 3);
      auto mask = MaskFor(*src, 0);
      std::unique_ptr<CTiledImage> image, newMask;
      TransformPasteSource(src.get(), mask.get(), c.sx, c.sy, c.angle, &image, &newMask);
      ASSERT_TRUE(image && newMask);
      EXPECT_EQ(image->m_nBits, src->m_nBits);
      EXPECT_EQ(image->m_nWidth, c.W);
      EXPECT_EQ(image->m_nHeight, c.H);
      ExpectSame(Built(*image, *newMask), Reference(*src, *mask, c.sx, c.sy, c.angle));
    }
  // x2.5 never reads beyond the last column: the last ones repeat column 4.
  auto src = MakeFixture(8, 5, 3);
  auto mask = MaskFor(*src, 0);
  std::unique_ptr<CTiledImage> image, newMask;
  TransformPasteSource(src.get(), mask.get(), 2.5, 2.5, 0, &image, &newMask);
  std::vector<BYTE> row(13), first(5);
  image->ReadRow(row.data(), 0);
  src->ReadRow(first.data(), 0);
  // Column j comes from round(j * 5 / 13): j = 3 gives 1.15 and so 1, j = 4 gives 1.54 and so 2,
  // and j = 12 gives 5, clamped to 4.
  const int columns[13] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  for (int c = 0; c < 13; ++c)
    EXPECT_EQ(row[c], first[columns[c]]) << c;
  // Turned corners map outside the source.
  TransformPasteSource(src.get(), mask.get(), 1.0, 1.0, std::numbers::pi / 4, &image, &newMask);
  // Output (0, 0) lies (-3, -3) from the centre. Turned back by 45 degrees that is (-4.24, 0), and
  // with the source centre (2, 1) added X is -2, left of the source.
  DWORD corner = 0;
  newMask->GetPixelRaw(&corner, 0, 0);
  EXPECT_EQ(corner, 255u);
  // Below the smallest scale nothing floats.
  TransformPasteSource(src.get(), mask.get(), 0.04, 1.0, 0, &image, &newMask);
  // Both pointers still held the pair turned by 45 degrees when the call began, so this also
  // checks that a refused scale empties them.
  EXPECT_FALSE(image || newMask);
}

TEST(PasteTransformTest, RandomSizesScalesAndAnglesAgreeWithThePixelFormulas)
{
  CToolBench bench;
  // The fixed seed repeats the same run with a given standard library. The distributions may draw
  // other values with another one, so the trace below names the sizes, scales and angle in use.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> size(1, 300), depth(0, 2);
  std::uniform_real_distribution<double> scale(0.3, 2.2), angle(-std::numbers::pi, std::numbers::pi);
  for (int k = 0; k < 12; ++k)
  {
    const int depths[] = {1, 8, 24};
    const int bits = depths[depth(random)];
    const int w = size(random), h = size(random) / 2 + 1;
    // Every third round, from the first, has angle 0 and so takes the scaling branch: four of the
    // twelve. The other eight are turned.
    const double sx = scale(random), sy = scale(random), a = k % 3 == 0 ? 0 : angle(random);
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(sx) + " " +
                 std::to_string(sy) + " " + std::to_string(a));
    auto src = MakeFixture(bits, w, h);
    // A shape that leaves every seventh pixel out.
    auto mask = MaskFor(*src, 0);
    // The start shifts by one with each row, so the holes run in diagonals: columns 0, 7, 14 in
    // row 0 and 1, 8, 15 in row 1. A mix-up of rows or columns then shows in the mask.
    for (int y = 0; y < h; ++y)
      for (int x = (y % 7); x < w; x += 7)
        mask->SetPixelRaw(255, x, y);
    std::unique_ptr<CTiledImage> image, newMask;
    TransformPasteSource(src.get(), mask.get(), sx, sy, a, &image, &newMask);
    ASSERT_TRUE(image && newMask);
    ExpectSame(Built(*image, *newMask), Reference(*src, *mask, sx, sy, a));
  }
}

// The turned image read from windows of pinned source tiles and written in
// runs, against the formula pixel by pixel, byte for byte: unsampled pixels
// keep the new image's fill. Sources in small tiles make the windows move
// often; wide outputs take several strips.
TEST(PasteTransformTest, TurnedImagesOverManyTilesMatchTheFormulaByteForByte)
{
  struct CASE
  {
    double degrees, sx, sy;
    int w, h;
    int uniform = -1; // the source mask's one value, or runs of every kind
  };
  const CASE cases[] = {
      {30, 1, 1, 700, 180},      {-30, 1, 1, 301, 157},   {90, 1, 1, 301, 157},      {-90, 1, 1, 157, 301},
      {180, 1, 1, 301, 157},     {179.9, 1, 1, 120, 90},  {0.0011 * 180 / std::numbers::pi * 1.01, 1, 1, 301, 157},
      {45, 0.05, 0.05, 700, 180}, {135, 3.7, 0.4, 200, 80}, {-120, 0.3, 2.2, 301, 157},
      {30, 1, 1, 700, 180, 0},   {135, 3.7, 0.4, 200, 80, PASTE_KEYED},
      // Outputs taller than a band of tiles (interleave x tile height) at
      // every depth: the writes go on into a second band.
      {90, 1, 1, 1100, 60},      {10, 1, 1, 60, 1150},
  };
  CToolBench bench;
  std::mt19937 random(56);
  for (int bits : {1, 8, 24})
    for (const CASE& c : cases)
    {
      SCOPED_TRACE(std::to_string(c.degrees) + " degrees x " + std::to_string(c.sx) + ", " + std::to_string(c.sy) +
                   " at " + std::to_string(bits) + " mask " + std::to_string(c.uniform));
      // Row buffers hold whole bytes at every depth: three a pixel at 24 bits, and one a pixel at
      // 8 bits and at 1 bit too.
      const int bpp = bits == 24 ? 3 : 1;
      CTiledImage src, mask;
      src.AllocateTiles(c.w, c.h, bits, 4, 40, 6);
      mask.AllocateTiles(c.w, c.h, 8, 4, 56, 5);
      std::vector<BYTE> pixels(static_cast<std::size_t>(c.w) * c.h * bpp), shape(static_cast<std::size_t>(c.w) * c.h);
      for (BYTE& v : pixels)
        v = static_cast<BYTE>(bits == 1 ? random() & 1 : random());
      // Runs of every length of pasted and left-out pixels.
      for (std::size_t k = 0; k < shape.size();)
      {
        // A run is 1 to 40 pixels, cut at the end of the buffer. The buffer is flat, so runs may
        // go on from one row into the next. About a third of them are left out, a third keyed and
        // a third pasted.
        const std::size_t n = std::min<std::size_t>(shape.size() - k, 1 + random() % 40);
        const BYTE v = random() % 3 == 0 ? PASTE_OUTSIDE : random() % 2 == 0 ? PASTE_KEYED : 0;
        std::fill_n(shape.begin() + static_cast<std::ptrdiff_t>(k), n, c.uniform >= 0 ? c.uniform : v);
        k += n;
      }
      for (int y = 0; y < c.h; ++y)
      {
        src.WriteRow(&pixels[static_cast<std::size_t>(y) * c.w * bpp], y);
        mask.WriteRow(&shape[static_cast<std::size_t>(y) * c.w], y);
      }
      const double angle = c.degrees * std::numbers::pi / 180;
      std::unique_ptr<CTiledImage> image, newMask;
      TransformPasteSource(&src, &mask, c.sx, c.sy, angle, &image, &newMask);
      ASSERT_TRUE(image && newMask);
      // The bytes of an unsampled pixel are read from a one-pixel image of the same depth and
      // fill, so they come in the form ReadRow gives at that depth. Below 24 bits only the first
      // of the three bytes is used.
      CTiledImage blank;
      blank.Create(1, 1, static_cast<WORD>(bits), 0xFFFFFF);
      std::vector<BYTE> fill(3);
      blank.ReadRow(fill.data(), 0);

      int W = 0, H = 0;
      FloatingSize(c.w, c.h, c.sx, c.sy, angle, &W, &H);
      ASSERT_EQ(image->m_nWidth, W);
      ASSERT_EQ(image->m_nHeight, H);
      double phi = -angle;
      if (phi < -std::numbers::pi)
        phi += 2 * std::numbers::pi;
      if (phi > std::numbers::pi)
        phi -= 2 * std::numbers::pi;
      const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
      std::vector<BYTE> row(static_cast<std::size_t>(W) * bpp), maskRow(static_cast<std::size_t>(W));
      std::vector<BYTE> wantRow(row.size()), wantMask(maskRow.size());
      int wrong = 0;
      for (int i = 0; i < H; ++i)
      {
        for (int j = 0; j < W; ++j)
        {
          const double dx = j - W / 2, dy = i - H / 2;
          const int X = static_cast<int>((dx * cosPhi - dy * sinPhi) / c.sx + c.w / 2);
          const int Y = static_cast<int>((dx * sinPhi + dy * cosPhi) / c.sy + c.h / 2);
          const bool inside = X >= 0 && X < c.w && Y >= 0 && Y < c.h;
          // For a point outside the source this index is meaningless and may wrap round. It is
          // used only after the inside test, or once the wanted mask is known not to be
          // PASTE_OUTSIDE, and that order must stay.
          const std::size_t at = static_cast<std::size_t>(Y) * c.w + X;
          wantMask[j] = inside ? shape[at] : PASTE_OUTSIDE;
          for (int b = 0; b < bpp; ++b)
            wantRow[static_cast<std::size_t>(j) * bpp + b] = wantMask[j] == PASTE_OUTSIDE ? fill[b] : pixels[at * bpp + b];
        }
        image->ReadRow(row.data(), i);
        newMask->ReadRow(maskRow.data(), i);
        // Each differing row is counted but only the first three are reported, so a broken
        // transform does not flood the log; the check after the loop gives the full count.
        if ((row != wantRow || maskRow != wantMask) && ++wrong <= 3)
          ADD_FAILURE() << "row " << i << " differs";
      }
      EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PasteToolTest, EscDuringTheTurnLeavesNoFloatingImage)
{
  for (int k : {1, 2, 3})
  {
    SCOPED_TRACE(k);
    auto* tool = Paste(300, 200);
    // The step count runs on from paste to paste, so the Esc is set k steps after the present
    // count, which places it within the turn that R starts.
    m_bench.Progress().m_nEscAt = m_bench.Progress().m_nSteps + k;
    m_bench.Play(Script().Key('R'));
    EXPECT_FALSE(tool->m_pFloatImage);
    EXPECT_FALSE(tool->m_pFloatMask);
    // The transform throws this id, as the thread tests show; through the tool it must arrive as a
    // message of the host.
    EXPECT_EQ(Host().m_messages.back(), IDS_USER_BREAK);
    // Space has nothing to stamp.
    const std::vector<BYTE> before = ImageBytes(*m_layer);
    m_bench.Play(Script().Key(' '));
    EXPECT_EQ(ImageBytes(*m_layer), before);
    // Taken back before the next round, whose own paste has to build its pair undisturbed.
    m_bench.Progress().m_nEscAt = 0;
  }
}

TEST_F(PasteToolTest, HandlesSitOnTheFrameAndTheRotationHandleFortyPixelsOut)
{
  for (int zoom : {1, 2})
  {
    SCOPED_TRACE(zoom);
    auto* tool = Paste(10, 6, zoom);
    // Handle 0 is the centre, 1 the middle of the right side, 3 the middle of the top, 8 the lower
    // right corner and 9 the rotation handle. Client y grows downwards, so the top is at -3 *
    // zoom. The 40 pixels out to handle 9 do not grow with the zoom.
    const POINT* p = tool->m_aHandles;
    EXPECT_EQ(p[1].x - p[0].x, 5 * zoom);
    EXPECT_EQ(p[1].y, p[0].y);
    EXPECT_EQ(p[3].y - p[0].y, -3 * zoom);
    EXPECT_EQ(p[8].x - p[0].x, 5 * zoom);
    EXPECT_EQ(p[8].y - p[0].y, 3 * zoom);
    EXPECT_EQ(p[9].x - p[1].x, 40);
    EXPECT_EQ(p[9].y, p[1].y);
    EXPECT_EQ(Host().Status(), "Angle= 0.00, X=100.00%, Y=100.00%");
  }
}

TEST_F(PasteToolTest, TheCursorShowsTheSectorOfTheHandle)
{
  auto* tool = Paste(20, 12);
  // Indexed by handle. Opposite handles share a cursor: 1 with 5, 2 with 6, 3 with 7, 4 with 8.
  // The centre and the rotation handle have their own.
  const int want[10] = {206, 32644, 32643, 32645, 32642, 32644, 32643, 32645, 32642, 222};
  for (int k = 0; k <= 9; ++k)
  {
    SCOPED_TRACE(k);
    // One pixel off the handle each way, so a hit must not need the exact point.
    m_bench.Play(Script().Move(tool->m_aHandles[k].x + 1, tool->m_aHandles[k].y - 1));
    EXPECT_EQ(Host().Cursor(), want[k]);
    EXPECT_EQ(tool->m_nHandle, k);
  }
  m_bench.Play(Script().Move(5, 5));
  EXPECT_EQ(Host().Cursor(), 205);
  EXPECT_EQ(tool->m_nHandle, -1);
}

TEST_F(PasteToolTest, ScaleDragsStopAtTwoPixelsAndTinyScalesFloatNothing)
{
  auto* tool = Paste(10, 6);
  const POINT h1 = tool->m_aHandles[1], c = tool->m_aHandles[0];
  // Dropping the side handle on the centre asks for width 0; the frame stops at 2 pixels, and 2 /
  // 10 is scale 0.2.
  m_bench.Play(Script().Drag(h1, c));
  EXPECT_DOUBLE_EQ(tool->m_dScaleX, 0.2);
  ASSERT_TRUE(tool->m_pFloatImage);
  EXPECT_EQ(tool->m_pFloatImage->m_nWidth, 2);
  EXPECT_EQ(m_bench.Canvas().OpenDCs(), 0);

  tool = Paste(400, 6, 1, 600, 160);
  // The frame is symmetric about its centre, so a handle 2 pixels out means 4 pixels of 400, scale
  // 0.01, which is too small to float. Further down, 10 pixels out gives 20 / 400 = 0.05, and the
  // image is back.
  m_bench.Play(Script().Drag(tool->m_aHandles[1], {tool->m_aHandles[0].x + 2, tool->m_aHandles[0].y}));
  EXPECT_DOUBLE_EQ(tool->m_dScaleX, 0.01);
  EXPECT_FALSE(tool->m_pFloatImage);
  // With no floating image the preview must add nothing to the composed picture.
  const CDisplayBuffer plain = m_bench.Compose();
  EXPECT_EQ(m_bench.RenderPreview().Bytes(), plain.Bytes());
  m_bench.Play(Script().Drag(tool->m_aHandles[1], {tool->m_aHandles[0].x + 10, tool->m_aHandles[0].y}));
  EXPECT_DOUBLE_EQ(tool->m_dScaleX, 0.05);
  ASSERT_TRUE(tool->m_pFloatImage);
  EXPECT_EQ(tool->m_pFloatImage->m_nWidth, 20);
}

TEST_F(PasteToolTest, ShiftSnapsTheRotationToMultiplesOfFortyFive)
{
  struct CASE
  {
    int dx, dy;
    double degrees;
  };
  // 350 degrees gives 360; 30 the nearer 45; 10 goes down to 0.
  const CASE cases[] = {{100, -18, 360}, {100, 58, 45}, {100, 18, 0}, {-100, -1, 180}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.degrees);
    auto* tool = Paste(10, 6);
    const POINT o = tool->m_aHandles[0];
    // The angle grows clockwise on the screen from 0 to 360. An offset of (100, -18) is 349.8
    // degrees, or 7.77 steps of 45, which rounds to 8 and stays 360 instead of becoming 0; (-100,
    // -1) is 180.6 and goes to 180.
    m_bench.Play(Script().Shift().Drag(tool->m_aHandles[9], {o.x + c.dx, o.y + c.dy}));
    EXPECT_NEAR(tool->m_dAngle * 180 / std::numbers::pi, c.degrees, 1e-9);
  }
}

TEST_F(PasteToolTest, RTurnsToTheNextMultipleOfFortyFive)
{
  // R goes to the next multiple above, not 45 further: 30 becomes 45, not 75. From 180 the result
  // 225 is shown as -135.
  const double cases[][2] = {{0, 45}, {180, -135}, {30, 45}, {-45, 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c[0]);
    auto* tool = Paste(10, 6);
    tool->SetTransform(1.0, 1.0, c[0] * std::numbers::pi / 180, FALSE);
    m_bench.Play(Script().Key('R'));
    EXPECT_NEAR(tool->m_dAngle * 180 / std::numbers::pi, c[1], 1e-9);
  }
  // This is the status left by the last case, -45 to 0, so it depends on the order of the table.
  EXPECT_EQ(Host().Status(), "Angle= 0.00, X=100.00%, Y=100.00%");
}

TEST_F(PasteToolTest, HTwiceRestoresAndALaterPasteShowsTheMirroredSource)
{
  auto* tool = Paste(7, 5);
  const std::vector<BYTE> original = ImageBytes(*m_src);
  m_bench.Play(Script().Key('H'));
  const std::vector<BYTE> mirrored = ImageBytes(*tool->m_pFloatImage);
  EXPECT_NE(mirrored, original);
  m_bench.Play(Script().Key('H'));
  EXPECT_EQ(ImageBytes(*tool->m_pFloatImage), original);
  m_bench.Play(Script().Key('V'));
  m_bench.Play(Script().Key('H'));
  // V and H have changed m_src itself, so a new tool on the same pair starts from the mirrored
  // pixels. The first check ties the floating image to the source, the second shows that the
  // source is no longer the original.
  tool = Again(200, 160);
  EXPECT_EQ(ImageBytes(*tool->m_pFloatImage), ImageBytes(*m_src));
  EXPECT_NE(ImageBytes(*tool->m_pFloatImage), original);
}

TEST_F(PasteToolTest, AScrollKeepsTheScreenPlaceAndSpaceStampsAtTheNewLayerPlace)
{
  auto* tool = Paste(4, 2, 2);
  const POINT before = tool->m_ptCentre, screen = tool->m_ptCentreClient;
  m_bench.Play(Script().Scroll(5, 3));
  EXPECT_EQ(tool->m_ptCentreClient.x, screen.x);
  EXPECT_EQ(tool->m_ptCentre.x, before.x + 5);
  EXPECT_EQ(tool->m_ptCentre.y, before.y + 3);
  m_bench.Play(Script().Key(' '));
  BYTE got[3], want[3];
  // The 4 x 2 image begins 2 left of and 1 above its centre, so this layer pixel must hold the
  // source's pixel (0, 0).
  m_layer->GetRow(tool->m_ptCentre.x - 2, tool->m_ptCentre.y - 1, 1, got, 0);
  m_src->GetRow(0, 0, 1, want, 0);
  EXPECT_EQ(std::vector<BYTE>(got, got + 3), std::vector<BYTE>(want, want + 3));
}

TEST_F(PasteToolTest, MovingTheFrameMovesTheFloatingImage)
{
  auto* tool = Paste(20, 12, 2);
  const POINT before = tool->m_ptCentre, inside = tool->m_aHandles[0], screen = tool->m_ptCentreClient;
  // At zoom 2 a client drag of (8, -4) is (4, -2) in layer pixels.
  m_bench.Play(Script().Drag(inside, {inside.x + 8, inside.y - 4}));
  EXPECT_EQ(tool->m_ptCentre.x, before.x + 4);
  EXPECT_EQ(tool->m_ptCentre.y, before.y - 2);
  EXPECT_EQ(tool->m_ptCentreClient.x, screen.x + 8);
}

TEST_F(PasteToolTest, TheColourUnderAPointIsTheFloatingPixelWhereItIsOpaque)
{
  auto* tool = Paste(4, 2);
  const POINT c = tool->m_ptCentre;
  int index = 0;
  COLORREF colour = 0;
  // The result is 0 where a floating pixel is opaque and -1 elsewhere. Four columns about the
  // centre run from c.x - 2 to c.x + 1, so c.x + 2 is the first one outside.
  ASSERT_EQ(tool->GetColorAt(c.x - 2, c.y - 1, &index, &colour), 0);
  DWORD raw = 0;
  m_src->GetPixelRaw(&raw, 0, 0);
  // A raw 24-bit pixel has red in its high byte and a COLORREF has it in the low one, hence the
  // shifts. The index is -1 as this image has no palette index to give.
  EXPECT_EQ(colour, RGB(raw >> 16, raw >> 8, raw));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(tool->GetColorAt(c.x + 2, c.y, &index, &colour), -1);
  tool->m_pFloatMask->SetPixelRaw(PASTE_KEYED, 0, 0);
  EXPECT_EQ(tool->GetColorAt(c.x - 2, c.y - 1, &index, &colour), -1);
}

// --- Colour keys -----------------------------------------------------------------------

namespace
{
class PasteKeysTest : public PasteToolTest
{
protected:
  // An 8-bit source whose palette holds red at indices 3 and 7.
  CPasteTool* PasteIndexed()
  {
    m_layer = MakeFixture(24, 64, 48);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 32, 24);
    m_src = MakeTextLayer(8, {"3712", "2173"});
    // Palette entries are in blue, green, red order, so this is RGB(255, 0, 0). The fourth byte is
    // no part of the colour: the key must match in spite of the 99.
    m_src->m_pPalette[3] = m_src->m_pPalette[7] = {0, 0, 255, 99};
    m_mask = MaskFor(*m_src, 0);
    // This pixel has index 3, one of the red ones, yet it is left out of the shape. No key setting
    // may bring it back, so it stays a dot in the rows below.
    m_mask->SetPixelRaw(255, 3, 1);
    return Again(200, 160);
  }
};
} // namespace

TEST_F(PasteKeysTest, IncludeAndExcludeOneKeyCountingEveryIndexOfItsColour)
{
  auto* tool = PasteIndexed();
  tool->SetSelectColor(TRUE);
  EXPECT_EQ(MaskRows(*m_mask), (std::vector<std::string>{"####", "###."}));
  tool->AddColor(RGB(255, 0, 0));
  EXPECT_EQ(MaskRows(*m_mask), (std::vector<std::string>{"##??", "??#."}));
  tool->SetInclude(1);
  EXPECT_EQ(MaskRows(*m_mask), (std::vector<std::string>{"??##", "##?."}));
  tool->SetSelectColor(FALSE);
  EXPECT_EQ(MaskRows(*m_mask), (std::vector<std::string>{"####", "###."}));
  // The floating pair follows the source mask.
  EXPECT_EQ(MaskRows(*tool->m_pFloatMask), MaskRows(*m_mask));
}

TEST_F(PasteKeysTest, RemovingASwatchMovesTheLaterKeysDown)
{
  auto* tool = PasteIndexed();
  for (COLORREF c : {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)})
    tool->AddColor(c);
  tool->RemoveColor(2);
  ASSERT_EQ(tool->m_keys.m_nColors, 3);
  EXPECT_EQ(tool->m_keys.m_aColors[2], RGB(4, 0, 0));
  // With three keys left, index 3 is one past the last and must change nothing.
  tool->RemoveColor(3);
  EXPECT_EQ(tool->m_keys.m_nColors, 3);
}

TEST_F(PasteKeysTest, AltPicksRebuildOnceAtTheAltReleaseAndDuplicatesAndA33rdAreIgnored)
{
  auto* tool = PasteIndexed();
  tool->SetSelectColor(TRUE);
  m_bench.Play(Script().Alt().SysKeyDown(18));
  const std::size_t repaints = Host().m_invalidated.size();
  // Red is the low byte of a COLORREF, so adding 1 to 255 carries into green: the picks are (255,
  // 0, 0), (0, 1, 0), (1, 1, 0) and so on, five different colours of which the mask shows only the
  // first to match.
  for (int i = 0; i < 5; ++i)
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, static_cast<int>(RGB(255, 0, 0) + i), -1);
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, static_cast<int>(RGB(255, 0, 0)), -1);
  EXPECT_EQ(tool->m_keys.m_nColors, 5);
  EXPECT_TRUE(tool->m_keys.m_bRebuildPending);
  EXPECT_EQ(Host().m_invalidated.size(), repaints);
  EXPECT_EQ(MaskRows(*m_mask), (std::vector<std::string>{"####", "###."}));
  m_bench.Play(Script().Release().SysKeyUp(18));
  EXPECT_FALSE(tool->m_keys.m_bRebuildPending);
  EXPECT_EQ(Host().m_invalidated.size(), repaints + 1);
  EXPECT_EQ(MaskRows(*m_mask), (std::vector<std::string>{"##??", "??#."}));
  for (int i = 0; i < 40; ++i)
    tool->AddColor(RGB(0, i, 1));
  // Five keys are there already, so 27 of the 40 fit. Colour i lands in slot 5 + i, and the last
  // slot, 31, holds i = 26.
  EXPECT_EQ(tool->m_keys.m_nColors, PASTEKEYS::kMaxColors);
  EXPECT_EQ(tool->m_keys.m_aColors[31], RGB(0, 26, 1));
}

TEST_F(PasteKeysTest, TheProfileCarriesTheKeysAndHostileValuesStayWithin32)
{
  struct CASE
  {
    const char* colors;
    std::vector<std::pair<std::string, std::string>> entries;
    int want;
  };
  std::vector<std::pair<std::string, std::string>> many;
  for (int i = 0; i < 40; ++i)
    many.emplace_back("Color" + std::to_string(i), std::to_string(i) + " 1 2");
  // Loading stops at the first entry that is not three numbers: an empty Color1 leaves one key
  // although Color2 is good, and "1 2" as Color0 leaves none. A want of -1 sets no exact count,
  // because the number overflows an int; only the range 0 to 32 is checked then.
  const CASE cases[] = {
      {"3", {{"Color0", "1 2 3"}, {"Color1", ""}, {"Color2", "4 5 6"}}, 1},
      {"-5", {{"Color0", "1 2 3"}}, 0},
      {"2", {{"Color0", "1 2"}, {"Color1", "4 5 6"}}, 0},
      {"99999999999", many, -1},
      {"1000", many, 32},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.colors);
    CToolBench bench;
    WriteProfileString("Paste", "Colors", c.colors);
    for (const auto& [key, value] : c.entries)
      WriteProfileString("Paste", key.c_str(), value.c_str());
    PASTEKEYS keys;
    keys.Load();
    if (c.want >= 0)
    {
      EXPECT_EQ(keys.m_nColors, c.want);
    }
    EXPECT_GE(keys.m_nColors, 0);
    EXPECT_LE(keys.m_nColors, 32);
  }
  CToolBench bench;
  PASTEKEYS keys;
  keys.m_nInclude = 1;
  keys.m_bSelectColor = TRUE;
  keys.Add(RGB(10, 20, 30));
  keys.Add(RGB(40, 50, 60));
  keys.Save();
  EXPECT_EQ(GetProfileString("Paste", "Color1"), "40 50 60");
  // A second object does the reading, so what it holds can only have come from the profile.
  PASTEKEYS read;
  read.Load();
  EXPECT_EQ(read.m_nColors, 2);
  EXPECT_EQ(read.m_aColors[0], RGB(10, 20, 30));
  EXPECT_EQ(read.m_nInclude, 1);
  EXPECT_TRUE(read.m_bSelectColor);
}

// The preview shows what Space writes: at zoom 2, the display buffer with the
// floating image drawn in equals the view's picture after the stamp.
TEST_F(PasteToolTest, ThePreviewEqualsTheViewAfterTheStamp)
{
  struct CASE
  {
    int layerBits, floatBits;
  };
  for (const CASE& c : {CASE{24, 24}, CASE{8, 8}, CASE{8, 24}, CASE{24, 8}})
  {
    SCOPED_TRACE(std::to_string(c.layerBits) + " <- " + std::to_string(c.floatBits));
    m_layer = MakeFixture(c.layerBits, 64, 48);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(2, 30, 20, 120, 90);
    m_src = MakeFixture(c.floatBits, 9, 7);
    m_mask = MaskFor(*m_src, 0);
    // A hole in the middle of the 9 x 7 image, where the V below leaves it: preview and stamp must
    // both show the layer through it.
    m_mask->SetPixelRaw(255, 4, 3);
    auto* tool = Again(120, 90);
    m_bench.Play(Script().Key('V'));
    const CDisplayBuffer before = m_bench.Compose();
    const CDisplayBuffer preview = m_bench.RenderPreview();
    // Without this check a preview that drew nothing, followed by a stamp that wrote nothing,
    // would pass.
    EXPECT_NE(preview.Bytes(), before.Bytes());
    m_bench.Play(Script().Key(' '));
    EXPECT_EQ(m_bench.Compose().Bytes(), preview.Bytes());
    EXPECT_TRUE(tool->m_rcDrawn.right > tool->m_rcDrawn.left);
    // The next round replaces the layer, the source and the mask, so the tool working on them has
    // to go first; TearDown would come too late for all but the last round.
    g_paintContext.DeleteCurrentTool();
  }
}
