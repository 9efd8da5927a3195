// The stripe-and-border designer's engine: the stripe pass's geometry and run
// walk on 100 x 100 fixtures, the border pass against a pixel-by-pixel
// reference of the disc rule, the dialog's rules on the model, the files,
// and the refusals (no buffer, zero sum, Esc) that leave the repeat flags.
#include "patterns/StripeBorder.h"

#include "imaging/TiledImage.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/support/EscAtStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <set>

namespace {

using PixelFn = std::function<BYTE(int, int)>;

class StripePass : public TileMemoryTest
{
};
class BorderPass : public TileMemoryTest
{
};
class Generate : public TileMemoryTest
{
};
class StripeBorderModelTest : public TileMemoryTest
{
};

std::unique_ptr<CTiledImage> MakeImage(int w, int h, WORD bits, const PixelFn& px)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, bits, bits == 1 ? 0 : 0xFF);
  std::vector<BYTE> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      row[static_cast<std::size_t>(x)] = px(x, y);
    img->WriteRow(row.data(), y);
  }
  return img;
}

std::unique_ptr<CTiledImage> Blank(const CTiledImage& like, WORD bits)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(like.m_nWidth, like.m_nHeight, bits, 0xFFFFFF);
  // The settings the dialog copies from the current image.
  img->m_nRepeatType = like.m_nRepeatType;
  img->m_nDropNum = like.m_nDropNum;
  img->m_nDropDen = like.m_nDropDen;
  return img;
}

BYTE At(CTiledImage& img, int x, int y)
{
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return static_cast<BYTE>(v);
}

std::vector<BYTE> Row(CTiledImage& img, int y)
{
  std::vector<BYTE> row(static_cast<std::size_t>(img.m_nWidth));
  img.ReadRow(row.data(), y);
  return row;
}

std::vector<BYTE> Pixels(CTiledImage& img)
{
  std::vector<BYTE> out;
  for (int y = 0; y < img.m_nHeight; ++y)
  {
    auto row = Row(img, y);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// A model with a design of the image's size; the image colour 0 gets the
// stripe colours 10, 11, ... and widths as given (pixels).
CStripeBorderModel StripeModel(CTiledImage& src, double angleDeg, double w, const std::vector<double>& widths,
                               bool constant = false, int symmetry = 0)
{
  CStripeBorderModel m;
  m.m_record.nWidth = src.m_nWidth;
  m.m_record.nHeight = src.m_nHeight;
  m.m_record.dAngle = angleDeg * std::numbers::pi / 180.0;
  m.m_record.dObliqueWidth = w;
  m.m_record.nConstant = constant ? 1 : 0;
  EXPECT_EQ(m.Start(src), 0);
  EXPECT_TRUE(m.ResizeStripeItems(static_cast<unsigned>(widths.size())));
  m.m_widths = widths;
  m.m_nSymmetry = symmetry;
  for (std::size_t i = 0; i < m.Count(); ++i)
    if (m.m_items[i].nImageColor == 0)
      for (unsigned k = 0; k < m.ItemCount(); ++k)
        m.StripeColors(i)[k] = static_cast<BYTE>(10 + k);
  return m;
}

std::unique_ptr<CTiledImage> Generated(CStripeBorderModel& m, CTiledImage& src, WORD bits = 0, BYTE first = 0)
{
  auto dst = Blank(src, bits ? bits : src.m_nBits);
  EXPECT_EQ(m.Generate(dst.get(), &src, first), 0);
  return dst;
}

// Lengths of the runs of equal values in a row, without the first and last.
std::vector<int> InnerRuns(const std::vector<BYTE>& row)
{
  std::vector<int> runs;
  int len = 1;
  for (std::size_t x = 1; x < row.size(); ++x)
  {
    if (row[x] == row[x - 1])
      ++len;
    else
    {
      runs.push_back(len);
      len = 1;
    }
  }
  if (!runs.empty())
    runs.erase(runs.begin());
  return runs;
}

TEST_F(StripePass, FortyFiveDegreesRunsAboutSevenAndShiftOnePixelPerRow)
{
  auto src = MakeImage(100, 100, 8, [](int, int) { return BYTE{0}; });
  auto m = StripeModel(*src, 45, 10, {1, 1});
  auto dst = Generated(m, *src);
  double sum = 0;
  const auto runs = InnerRuns(Row(*dst, 0));
  for (int r : runs)
  {
    EXPECT_TRUE(r == 7 || r == 8) << r;
    sum += r;
  }
  EXPECT_NEAR(sum / static_cast<double>(runs.size()), 7.07, 0.1);
  for (int y = 1; y < 100; ++y)
    for (int x = 1; x < 100; ++x)
      ASSERT_EQ(At(*dst, x, y), At(*dst, x - 1, y - 1)) << x << "," << y;

  auto constant = StripeModel(*src, 45, 10, {1, 1}, true);
  auto dstC = Generated(constant, *src);
  for (int y = 0; y < 100; y += 17)
    for (int r : InnerRuns(Row(*dstC, y)))
      EXPECT_EQ(r, 7);
}

TEST_F(StripePass, VerticalAndHorizontalStripes)
{
  auto src = MakeImage(100, 100, 8, [](int, int) { return BYTE{0}; });
  // 90 degrees: total width w along every row, every row the same.
  auto v = StripeModel(*src, 90, 10, {3, 7});
  auto dv = Generated(v, *src);
  for (int y : {0, 50, 99})
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(At(*dv, x, y), x % 10 < 3 ? 10 : 11) << x << "," << y;
  // 0 degrees: the rows are one long sequence, so item k covers bands of
  // px[k] / W = 3 and 7 rows.
  auto h = StripeModel(*src, 0, 10, {3, 7});
  auto dh = Generated(h, *src);
  std::vector<BYTE> column;
  for (int y = 0; y < 100; ++y)
  {
    const auto row = Row(*dh, y);
    ASSERT_EQ(row, std::vector<BYTE>(100, row[0])) << y;
    column.push_back(row[0]);
  }
  const auto bands = InnerRuns(column);
  ASSERT_GE(bands.size(), 15u);
  int y = 0;
  while (column[static_cast<std::size_t>(y)] == column[0])
    ++y;
  for (int band : bands)
  {
    EXPECT_EQ(band, column[static_cast<std::size_t>(y)] == 10 ? 3 : 7) << y;
    y += band;
  }
}

TEST_F(StripePass, OffsetMovesThePhaseAndOtherValuesStay)
{
  // Value 9 has an entry whose stripe colours stay 9; value 0 is striped.
  auto src = MakeImage(100, 100, 8, [](int x, int) { return BYTE(x >= 90 ? 9 : 0); });
  auto plain = StripeModel(*src, 90, 10, {1, 1});
  auto d0 = Generated(plain, *src);
  auto moved = StripeModel(*src, 90, 10, {1, 1});
  moved.m_dOffset = 3;
  auto d3 = Generated(moved, *src);
  for (int x = 0; x + 3 < 90; ++x)
    ASSERT_EQ(At(*d3, x, 5), At(*d0, x + 3, 5)) << x;
  for (int x = 90; x < 100; ++x)
    EXPECT_EQ(At(*d3, x, 5), 9);
  EXPECT_NE(At(*d3, 2, 5), At(*d0, 2, 5));
}

// Reference of the run walk with whole numbers: the item of a pixel is where
// its distance from the row's phase falls in the cumulative widths.
int ItemAt(double pos, const std::vector<double>& px)
{
  double acc = 0;
  for (std::size_t k = 0; k < px.size(); ++k)
  {
    acc += px[k];
    if (pos < acc)
      return static_cast<int>(k);
  }
  return static_cast<int>(px.size()) - 1;
}

TEST_F(StripePass, SymmetryTakesTheSmallerOrLargerItemOfBothPhases)
{
  auto src = MakeImage(100, 100, 8, [](int, int) { return BYTE{0}; });
  // 45 degrees and w = 10 sin 45: P = 10 whole pixels, items 2, 3 and 5.
  const std::vector<double> px = {2, 3, 5};
  const double w = 10 * std::sin(std::numbers::pi / 4);
  for (int symmetry : {0, 1, 2})
  {
    auto m = StripeModel(*src, 45, w, px, true, symmetry);
    auto dst = Generated(m, *src);
    int checked = 0;
    for (int y = 0; y < 100; y += 7)
      for (int x = 0; x < 100; ++x)
      {
        // Phases at row y: the forward pattern moves right by d = 1 a row,
        // the mirror pattern left. d is 1 only up to rounding, so pixels next
        // to a boundary of either pattern may fall on either side.
        const int fpos = (x + 1000 - y) % 10, mpos = (x + y) % 10;
        auto nearBoundary = [](int pos) { return pos == 0 || pos == 2 || pos == 5 || pos == 1 || pos == 4 || pos == 9; };
        if (nearBoundary(fpos) || nearBoundary(mpos))
          continue;
        const int fwd = ItemAt(fpos, px), mir = ItemAt(mpos, px);
        const int item = symmetry == 0 ? fwd : symmetry == 1 ? std::min(fwd, mir) : std::max(fwd, mir);
        ASSERT_EQ(At(*dst, x, y), 10 + item) << symmetry << " " << x << "," << y;
        ++checked;
      }
    EXPECT_GT(checked, 100);
  }
}

// The stripe pass as first written, pixel by pixel: the phase walk in
// doubles with std::trunc and every pixel through its item's map. The pass
// walks two rows at once and fills runs inside one area of the source; it
// must give the same bytes.
std::vector<BYTE> ReferenceStripes(const CStripeBorderModel& m, CTiledImage& src)
{
  const int W = src.m_nWidth, H = src.m_nHeight;
  const unsigned N = m.ItemCount();
  const double f = m.PixelsPerUnit(), w = m.m_record.dObliqueWidth, theta = m.m_record.dAngle;
  const double at = std::fabs(theta);
  double P, s0, d;
  if (at >= std::atan(static_cast<double>(H)))
    P = w, s0 = f * m.m_dOffset, d = 0;
  else if (at <= std::atan(1.0 / W))
    P = static_cast<double>(W) * w, s0 = std::trunc(f * m.m_dOffset) * W, d = W;
  else
    P = w / std::sin(at), s0 = f * m.m_dOffset / std::sin(at), d = 1.0 / std::tan(theta);
  double S = (std::trunc(s0 / P) + 1) * P - s0;
  if (m.m_record.nConstant)
  {
    P = std::trunc(P + 0.5);
    S = std::trunc(S + 0.5);
  }
  double V = S, Q = 0;
  for (double x : m.m_widths)
    Q += x;
  std::vector<double> px;
  for (double x : m.m_widths)
    px.push_back(x * P / Q);
  std::vector<BYTE> out;
  for (int y = 0; y < H; ++y)
  {
    std::vector<BYTE> row = Row(src, y);
    const std::vector<BYTE> source = row;
    S = std::fmod(S, P);
    if (S > 0)
      S -= P;
    if (m.m_nSymmetry)
    {
      V = std::fmod(V, P);
      if (V > 0)
        V -= P;
    }
    double s = S, v = V;
    unsigned k = N - 1, mk = N - 1;
    for (int x = 0; x < W;)
    {
      while (s < 1)
        s += px[k = (k + 1) % N];
      double run;
      unsigned item = k;
      if (m.m_nSymmetry)
      {
        while (v < 1)
          v += px[mk = (mk + 1) % N];
        run = std::trunc(std::min(s, v));
        item = m.m_nSymmetry == 2 ? std::max(k, mk) : std::min(k, mk);
        v -= run;
      }
      else
        run = std::trunc(s);
      const int b = run < static_cast<double>(W - x) ? static_cast<int>(run) : W - x;
      s -= b;
      for (int i = x; i < x + b; ++i)
        for (std::size_t e = 0; e < m.Count(); ++e)
          if (m.m_items[e].nImageColor == source[static_cast<std::size_t>(i)])
            row[static_cast<std::size_t>(i)] = m.StripeColors(e)[item];
      x += b;
    }
    out.insert(out.end(), row.begin(), row.end());
    S += d;
    if (m.m_nSymmetry)
      V -= d;
  }
  return out;
}

TEST_F(StripePass, MatchesThePixelByPixelWalkOnRandomDesigns)
{
  std::mt19937 rng(61);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 60; ++round)
  {
    const int W = pick(1, 90), H = pick(1, 40);
    // Areas of three colours, some wide, some a pixel: runs inside one area
    // and runs across areas both occur.
    const int cut = pick(0, W), spot = pick(0, 5);
    auto src = MakeImage(W, H, 8, [&](int x, int y) {
      return BYTE((x + y) % 7 == spot ? 2 : x < cut + y % 3 ? 0 : 1);
    });
    std::vector<double> widths;
    for (int k = pick(2, 5); k > 0; --k)
      widths.push_back(pick(0, 4) + pick(0, 9) * 0.25);
    widths[0] += 0.5;
    auto m = StripeModel(*src, pick(-90, 90) + pick(0, 3) * 0.37, pick(2, 40) + pick(0, 7) * 0.125, widths,
                         pick(0, 1) == 1, pick(0, 2));
    m.m_dOffset = pick(-20, 20) * 0.75;
    for (std::size_t i = 0; i < m.Count(); ++i)
      for (unsigned k = 0; k < m.ItemCount(); ++k)
        m.StripeColors(i)[k] = static_cast<BYTE>(pick(3, 9));
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << W << " x " << H);
    auto dst = Generated(m, *src);
    ASSERT_EQ(Pixels(*dst), ReferenceStripes(m, *src));
  }
}

// The disc rule, pixel by pixel in the plane, for images without
// stripes: every grid corner where values meet paints, for every bordered
// value among its four pixels, the disc rows around the corner.
void ReferenceBorders(CStripeBorderModel& m, CTiledImage& src, std::vector<BYTE>& out)
{
  const int W = src.m_nWidth, H = src.m_nHeight;
  const BOOL oldRepeat = src.m_bRepeat;
  src.m_bRepeat = TRUE;
  auto value = [&](int x, int y) -> int {
    int mx = x, my = y;
    if (src.MapRepeat(&mx, &my) == 4)
      return m.m_nFreeColor;
    return At(src, mx, my);
  };
  auto paint = [&](int x, int y, BYTE c) {
    int mx = x, my = y;
    if (src.MapRepeat(&mx, &my) != 4)
      out[static_cast<std::size_t>(my * W + mx)] = c;
  };
  const double f = m.PixelsPerUnit();
  for (int y = 0; y <= H; ++y)
    for (int x = 0; x <= W; ++x)
    {
      const int four[4] = {value(x - 1, y - 1), value(x - 1, y), value(x, y - 1), value(x, y)};
      std::vector<int> listed;
      for (int v : four)
        if (std::find(listed.begin(), listed.end(), v) == listed.end())
          listed.push_back(v);
      if (listed.size() < 2)
        continue;
      for (int c : listed)
        for (const StripeColorItem& e : m.m_items)
        {
          if (e.nImageColor != c)
            continue;
          const int R = static_cast<int>(f * e.dBorderWidth * (e.nBorderMode == 1 ? 0.5 : 1.0) + 0.5);
          for (int k = 0; k < R; ++k)
          {
            const int h = static_cast<int>(std::sqrt(R * R - (k + 0.5) * (k + 0.5)) + 0.5);
            for (int py : {y - 1 - k, y + k})
              for (int px = x - h; px < x + h; ++px)
              {
                const bool same = value(px, py) == c;
                if (same ? e.nBorderMode != 2 : e.nBorderMode != 0)
                  paint(px, py, e.nBorderColor);
              }
          }
        }
    }
  src.m_bRepeat = oldRepeat;
}

CStripeBorderModel BoundaryModel(CTiledImage& src)
{
  CStripeBorderModel m;
  m.m_record.dObliqueWidth = -1;
  EXPECT_EQ(m.Start(src), 0);
  return m;
}

StripeColorItem& EntryOf(CStripeBorderModel& m, BYTE c)
{
  for (StripeColorItem& e : m.m_items)
    if (e.nImageColor == c)
      return e;
  throw std::runtime_error("no entry");
}

void ExpectReference(CStripeBorderModel& m, CTiledImage& src)
{
  auto dst = Generated(m, src);
  std::vector<BYTE> expected = Pixels(src);
  ReferenceBorders(m, src, expected);
  const auto got = Pixels(*dst);
  int wrong = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != expected[i] && ++wrong <= 5)
      ADD_FAILURE() << "pixel " << i % src.m_nWidth << "," << i / src.m_nWidth << ": " << int(got[i]) << " not "
                    << int(expected[i]);
  EXPECT_FALSE(src.m_bRepeat);
  EXPECT_FALSE(dst->m_bRepeat);
}

TEST_F(BorderPass, ModesOfASquareRegionMatchTheDiscRule)
{
  auto src = MakeImage(40, 40, 8, [](int x, int y) { return BYTE(x >= 10 && x < 30 && y >= 10 && y < 30 ? 1 : 0); });
  for (int mode : {0, 1, 2})
  {
    SCOPED_TRACE(mode);
    auto m = BoundaryModel(*src);
    EntryOf(m, 1) = {7, mode, 4.0, 1, 0};
    ExpectReference(m, *src);
    auto dst = Generated(m, *src);
    // Along row 20 across the left edge of the region (x = 10): Inner and
    // Outer reach 4 pixels, Middle 2 each way.
    struct Probe
    {
      int x;
      BYTE inner, middle, outer;
    };
    for (const Probe p : {Probe{13, 7, 1, 1}, Probe{14, 1, 1, 1}, Probe{11, 7, 7, 1}, Probe{12, 7, 1, 1},
                          Probe{8, 0, 7, 7}, Probe{7, 0, 0, 7}, Probe{6, 0, 0, 7}, Probe{5, 0, 0, 0}})
      EXPECT_EQ(At(*dst, p.x, 20), mode == 0 ? p.inner : mode == 1 ? p.middle : p.outer) << p.x;
  }
}

TEST_F(BorderPass, TwoRadiiMeetAndBordersCrossTheImageEdge)
{
  auto two = MakeImage(40, 40, 8, [](int x, int y) { return BYTE(y < 10 || y >= 30 ? 0 : x < 20 ? 1 : 2); });
  auto m = BoundaryModel(*two);
  EntryOf(m, 1) = {7, 2, 3.0, 1, 0};
  EntryOf(m, 2) = {8, 0, 6.0, 2, 0};
  ExpectReference(m, *two);

  // A region touching the right edge: its Outer border wraps to the left,
  // straight or shifted by half the height.
  auto edge = MakeImage(40, 40, 8, [](int x, int y) { return BYTE(x >= 34 && y >= 4 && y < 16 ? 1 : 0); });
  for (int drop : {0, 1})
  {
    SCOPED_TRACE(drop);
    edge->m_nRepeatType = drop ? 2 : 1;
    edge->m_nDropNum = drop ? 1 : 0;
    edge->m_nDropDen = 2;
    auto e = BoundaryModel(*edge);
    EntryOf(e, 1) = {7, 2, 3.0, 1, 0};
    ExpectReference(e, *edge);
    auto dst = Generated(e, *edge);
    EXPECT_EQ(At(*dst, 1, drop ? 30 : 10), 7);
    EXPECT_EQ(At(*dst, 1, drop ? 10 : 30), 0);
  }
}

// The band pass against the square-by-square pass on random layers: blocks
// and specks of a few colours, random border colours, modes (one a damaged
// file's 3), radii, repeat types and drops, 8- and 1-bit layers and
// destinations, with and without stripes. Some layers are too small for the
// band, so that both sides of the choice run.
TEST_F(BorderPass, BandMatchesSquareBySquareOnRandomLayers)
{
  std::mt19937 rng(60);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 200; ++round)
  {
    const bool bits = round % 5 == 4;
    const int W = pick(8, 70), H = round % 3 == 0 ? W : pick(8, 70);
    const int colours = bits ? 2 : pick(2, 5);
    std::vector<BYTE> px(static_cast<std::size_t>(W) * H);
    for (int b = pick(1, 8); b > 0; --b)
    {
      const int x0 = pick(0, W - 1), y0 = pick(0, H - 1), bw = pick(1, W), bh = pick(1, H);
      const BYTE v = static_cast<BYTE>(pick(0, colours - 1));
      for (int y = y0; y < std::min(H, y0 + bh); ++y)
        for (int x = x0; x < std::min(W, x0 + bw); ++x)
          px[static_cast<std::size_t>(y) * W + x] = v;
    }
    for (int k = pick(0, 6); k > 0; --k)
      px[static_cast<std::size_t>(pick(0, H - 1)) * W + pick(0, W - 1)] = static_cast<BYTE>(pick(0, colours - 1));
    auto src = MakeImage(W, H, bits ? 1 : 8, [&](int x, int y) { return px[static_cast<std::size_t>(y) * W + x]; });
    // Half the rounds on the image alone and the repeats that move copies,
    // whose edge corners paint in place; the rest on any repeat.
    constexpr int kMoving[] = {0, 1, 2, 5, 13};
    src->m_nRepeatType = round % 2 ? pick(0, 20) : kMoving[pick(0, 4)];
    src->m_nDropNum = pick(0, 2);
    src->m_nDropDen = pick(1, 3);
    const bool stripes = !bits && round % 4 == 1;
    CStripeBorderModel m =
      stripes ? StripeModel(*src, pick(0, 90), pick(4, 20), {1, 2, 1}) : BoundaryModel(*src);
    for (StripeColorItem& e : m.m_items)
    {
      e.dBorderWidth = pick(0, 3) == 0 ? 0 : pick(1, 9) * 0.5;
      e.nBorderMode = pick(0, 9) == 0 ? 3 : pick(0, 2);
      e.nBorderColor = static_cast<BYTE>(pick(0, 12));
    }
    const WORD dstBits = bits || pick(0, 3) == 0 ? 1 : 8;
    const BYTE first = static_cast<BYTE>(pick(0, 3));
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << W << " x " << H << ", repeat "
                                      << src->m_nRepeatType << ", drop " << src->m_nDropNum << "/"
                                      << src->m_nDropDen);
    auto band = Generated(m, *src, dstBits, first);
    m.m_bBorderBySquares = true;
    auto squares = Generated(m, *src, dstBits, first);
    ASSERT_EQ(Pixels(*band), Pixels(*squares));
  }
}

TEST_F(Generate, OneBitDestinationHoldsZeroExactlyWhereTheResultIsTheFirstColour)
{
  auto src = MakeImage(100, 100, 8, [](int x, int y) { return BYTE(x > 60 && y > 60 ? 1 : 0); });
  auto m = StripeModel(*src, 30, 12, {1, 2});
  EntryOf(m, 1).dBorderWidth = 3;
  EntryOf(m, 1).nBorderColor = 10;
  EntryOf(m, 1).nBorderMode = 2;
  auto full = Generated(m, *src);
  auto bits = Generated(m, *src, 1, 10);
  ASSERT_EQ(bits->m_nBits, 1);
  const auto a = Pixels(*full), b = Pixels(*bits);
  for (std::size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(b[i], a[i] == 10 ? 0 : 1) << i;
}

TEST_F(Generate, RefusalsLeaveTheRepeatFlags)
{
  auto src = MakeImage(200, 20, 8, [](int x, int) { return BYTE(x < 100 ? 0 : 1); });
  src->m_bRepeat = FALSE;
  {
    // The stripe pass's row does not fit.
    auto m = StripeModel(*src, 45, 10, {1, 1});
    m.m_nScratchLimit = 100;
    auto dst = Blank(*src, 8);
    EXPECT_EQ(m.Generate(dst.get(), src.get(), 0), IDS_STRIPE_NO_BUFFER);
  }
  {
    auto m = StripeModel(*src, 45, 10, {0, 0});
    auto dst = Blank(*src, 8);
    EXPECT_EQ(m.Generate(dst.get(), src.get(), 0), IDS_STRIPE_SUM_ZERO);
  }
  // Border widths whose radius does not fit an int, or whose squares pass
  // the limit, end with "No Buffer!" before any table.
  for (double width : {999999999999999.0, 3000000.0, 1e9})
  {
    auto m = BoundaryModel(*src);
    m.m_nUnit = 1; // inch at 300 dpi
    EntryOf(m, 1).dBorderWidth = width;
    auto dst = Blank(*src, 8);
    EXPECT_EQ(m.Generate(dst.get(), src.get(), 0), IDS_STRIPE_NO_BUFFER) << width;
    EXPECT_FALSE(src->m_bRepeat);
    EXPECT_FALSE(dst->m_bRepeat);
  }
  {
    // Esc in the border pass.
    auto m = BoundaryModel(*src);
    EntryOf(m, 1).dBorderWidth = 2;
    auto dst = Blank(*src, 8);
    dst->m_bRepeat = FALSE;
    CEscAtStep esc(5);
    EXPECT_EQ(m.Generate(dst.get(), src.get(), 0), STRIPE_GENERATE_CANCELLED);
    EXPECT_FALSE(src->m_bRepeat);
    EXPECT_FALSE(dst->m_bRepeat);
  }
}

TEST_F(Generate, WideLayerFitsTheScratchLimit)
{
  auto src = MakeImage(60000, 3, 8, [](int x, int) { return BYTE(x % 1000 < 500 ? 0 : 1); });
  auto m = StripeModel(*src, 60, 10, {1, 1});
  EntryOf(m, 1).dBorderWidth = 2;
  auto dst = Generated(m, *src);
  EXPECT_EQ(At(*dst, 59999, 2), 1);
}

TEST_F(StripeBorderModelTest, FreeColourCountsOnlyPixelsInsideTheImage)
{
  struct Case
  {
    int used; // values 0..used-1, or -1 for every value but 0
    int expected;
  };
  for (const Case c : {Case{256, -1}, Case{255, 255}, Case{-1, 0}})
  {
    SCOPED_TRACE(c.used);
    // Not a multiple of the tile width: the edge tiles have padding.
    auto img = MakeImage(301, 7, 8, [&](int x, int y) {
      const int i = x + y * 301;
      return c.used < 0 ? BYTE(1 + i % 255) : BYTE(i % c.used);
    });
    ASSERT_NE(img->m_nWidth % img->m_nTileWidth, 0);
    CStripeBorderModel m;
    m.m_record.dObliqueWidth = -1;
    const int r = m.Start(*img);
    if (c.expected < 0)
    {
      EXPECT_EQ(r, IDS_STRIPE_COLOR_255_USED);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(m.m_nFreeColor, c.expected);
    EXPECT_EQ(m.Count(), 255u);
  }
  // A tile never written inside the image reads 255 and counts.
  auto sparse = std::make_unique<CTiledImage>();
  sparse->Create(1000, 1000, 8, 0xFF);
  sparse->SetPixelRaw(0, 0, 0);
  CStripeBorderModel m;
  ASSERT_EQ(m.Start(*sparse), 0);
  EXPECT_EQ(m.Count(), 2u);
  EXPECT_EQ(m.m_nFreeColor, 1);
  // A 1-bit image: 0 and 1, and a free colour no pixel holds.
  auto bits = MakeImage(20, 20, 1, [](int x, int) { return BYTE(x & 1); });
  ASSERT_EQ(m.Start(*bits), 0);
  EXPECT_EQ(m.Count(), 2u);
  EXPECT_EQ(m.m_nFreeColor, 2);
}

TEST_F(StripeBorderModelTest, ItemsWidthsAndUnits)
{
  auto src = MakeImage(50, 40, 8, [](int x, int) { return BYTE(x < 20 ? 3 : 5); });
  CStripeBorderModel m;
  m.m_record = {40, 50, 0, 0, 0, 0.5, 12.0, 0, 0};
  ASSERT_EQ(m.Start(*src), 0);
  EXPECT_EQ(m.ItemCount(), 2u);
  EXPECT_EQ(m.m_widths, (std::vector<double>{6, 6}));
  m.StripeColors(1)[1] = 9;
  EXPECT_FALSE(m.ResizeStripeItems(1));
  EXPECT_EQ(m.ItemCount(), 2u);
  ASSERT_TRUE(m.ResizeStripeItems(3));
  EXPECT_EQ(std::vector<BYTE>(m.StripeColors(1), m.StripeColors(1) + 3), (std::vector<BYTE>{5, 9, 5}));
  EXPECT_EQ(m.m_widths, (std::vector<double>{4, 4, 4}));

  m.m_widths = {1, 2, 3};
  EXPECT_EQ(m.Adjust(), 0);
  EXPECT_EQ(m.m_widths, (std::vector<double>{2, 4, 6}));
  m.m_widths = {0, 0, 0};
  EXPECT_EQ(m.Adjust(), IDS_STRIPE_SUM_ZERO);
  EXPECT_EQ(m.m_widths, (std::vector<double>{4, 4, 4}));

  m.m_dOffset = 3;
  m.m_items[0].dBorderWidth = 6;
  EXPECT_FALSE(m.SetResolution(0));
  EXPECT_EQ(m.m_nResolution, 300u);
  ASSERT_TRUE(m.SetResolution(600)); // Pixel: lengths stay
  EXPECT_EQ(m.m_dOffset, 3);
  m.SetUnit(1); // 600 pixels an inch
  EXPECT_DOUBLE_EQ(m.m_dOffset, 3.0 / 600);
  EXPECT_DOUBLE_EQ(m.m_items[0].dBorderWidth, 6.0 / 600);
  EXPECT_DOUBLE_EQ(m.m_widths[0], 4.0 / 600);
  ASSERT_TRUE(m.SetResolution(300)); // the same inches cover half the pixels
  EXPECT_DOUBLE_EQ(m.m_dOffset, 3.0 / 300);
  m.SetUnit(2);
  EXPECT_DOUBLE_EQ(m.m_widths[2], 4.0 / 300 * 25.4);
  EXPECT_DOUBLE_EQ(m.m_items[0].dBorderWidth, 6.0 / 300 * 25.4);

  m.m_items[1].nBorderMode = 2;
  m.m_items[1].dBorderWidth = 0.25;
  m.SetAll(1, StripeCell::BorderMode);
  m.SetAll(1, StripeCell::BorderWidth);
  m.SetAll(1, StripeCell::StripeColor, 1);
  for (std::size_t i = 0; i < m.Count(); ++i)
  {
    EXPECT_EQ(m.m_items[i].nBorderMode, 2);
    EXPECT_EQ(m.m_items[i].dBorderWidth, 0.25);
    EXPECT_EQ(m.StripeColors(i)[1], 9);
  }

  EXPECT_EQ(m.CheckTargetImage(src.get()), 0);
  auto other = MakeImage(51, 40, 8, [](int, int) { return BYTE{0}; });
  EXPECT_EQ(m.CheckTargetImage(other.get()), IDS_STRIPE_TARGET_MISMATCH);
  auto rgb = Blank(*src, 24);
  EXPECT_EQ(m.CheckTargetImage(rgb.get()), IDS_STRIPE_TARGET_MISMATCH);
}

TEST_F(StripeBorderModelTest, ResultColoursCountStripesAndBordersWiderThanZero)
{
  auto src = MakeImage(10, 10, 8, [](int x, int) { return BYTE(x < 5 ? 3 : 5); });
  auto m = StripeModel(*src, 45, 4, {1, 1});
  for (std::size_t i = 0; i < m.Count(); ++i)
    std::fill(m.StripeColors(i), m.StripeColors(i) + 2, BYTE{4});
  m.m_items[0].nBorderColor = 200; // no width: not counted
  EXPECT_EQ(m.ResultColors(), (std::vector<BYTE>{4}));
  m.m_items[1].nBorderColor = 2;
  m.m_items[1].dBorderWidth = 1;
  EXPECT_EQ(m.ResultColors(), (std::vector<BYTE>{2, 4}));
}

TEST_F(StripeBorderModelTest, FilesReplaceRecordOrEverything)
{
  auto src = MakeImage(30, 20, 8, [](int x, int) { return BYTE(x < 10 ? 0 : x < 20 ? 1 : 2); });
  auto m = StripeModel(*src, 30, 9, {1, 2, 3}, false, 2);
  m.m_dOffset = 1.5;
  m.m_items[2] = {7, 1, 2.5, 2, 0};
  TempDir dir;
  const std::string path = dir.File("a.stp");
  ASSERT_TRUE(SaveStripeBorderFile(path, m.ToDesign()));

  CStripeBorderModel back;
  StripeBorderDesign d;
  ASSERT_TRUE(LoadStripeBorderFile(path, &d));
  back.TakeDesign(d);
  EXPECT_EQ(back.ToDesign().entries, m.ToDesign().entries);
  EXPECT_EQ(back.m_widths, m.m_widths);
  EXPECT_EQ(back.m_colors, m.m_colors);
  EXPECT_EQ(back.m_nSymmetry, 2);
  EXPECT_EQ(back.m_dOffset, 1.5);
  EXPECT_EQ(back.ItemCount(), 3u);

  // A record-only file: the entries and widths stay.
  const std::string page = dir.File("p.stp");
  StripeDesignRecord rec = m.m_record;
  rec.dObliqueWidth = 20;
  ASSERT_TRUE(SaveDesignRecordFile(page, rec));
  StripeBorderDesign p;
  ASSERT_TRUE(LoadStripeBorderFile(page, &p));
  auto before = back.ToDesign();
  back.TakeDesign(p);
  EXPECT_EQ(back.m_record.dObliqueWidth, 20);
  EXPECT_EQ(back.ToDesign().entries, before.entries);
  EXPECT_EQ(back.m_widths, before.widths);
}

} // namespace
