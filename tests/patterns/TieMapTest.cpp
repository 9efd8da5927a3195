// Tie map generation in memory: the two mappings, the mark scale, the layout
// of labels and crosses, and the rows against a plain per-pixel reference.
#include "patterns/TieArrange.h"

#include "imaging/PaintContext.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

TIEBITMAP Bitmap(const std::vector<std::string>& rows)
{
  TIEBITMAP b;
  b.nHeight = static_cast<int>(rows.size());
  b.nWidth = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  b.bits.assign(static_cast<std::size_t>(b.RowBytes()) * b.nHeight, 0);
  for (int y = 0; y < b.nHeight; ++y)
    for (int x = 0; x < b.nWidth; ++x)
      if (rows[y][x] == '1')
        b.bits[y * b.RowBytes() + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  return b;
}

// A filled w x h bitmap (every bit set), the cheapest stand-in for a mark.
TIEBITMAP Filled(int w, int h)
{
  return Bitmap(std::vector<std::string>(h, std::string(w, '1')));
}

void SetMark(std::unique_ptr<BYTE[]>& bits, int& width, int& height, const TIEBITMAP& mark)
{
  bits = std::make_unique<BYTE[]>(mark.bits.size());
  std::copy(mark.bits.begin(), mark.bits.end(), bits.get());
  width = mark.nWidth;
  height = mark.nHeight;
}

bool Bit(const BYTE* row, long long x)
{
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

class TieMapTest : public ::testing::Test
{
protected:
  void SetCross(const TIEBITMAP& cross)
  {
    CPaintContext& pc = g_paintContext;
    SetMark(pc.m_pCrossBits, pc.m_nCrossWidth, pc.m_nCrossHeight, cross);
  }
  void SetLogo(const TIEBITMAP& logo)
  {
    CPaintContext& pc = g_paintContext;
    SetMark(pc.m_pLogoBits, pc.m_nLogoWidth, pc.m_nLogoHeight, logo);
  }
  // A 1-bit picture of random bits (fixed seed).
  void SetRandomPicture(int w, int h, int dpi, unsigned seed)
  {
    m_dlg.m_nPictureWidth = w;
    m_dlg.m_nPictureHeight = h;
    m_dlg.m_nPictureDpi = dpi;
    m_dlg.m_nPictureBits = 1;
    m_dlg.m_nPictureStride = (w + 7) / 8;
    m_dlg.m_picture.resize(static_cast<std::size_t>(m_dlg.m_nPictureStride) * h);
    std::mt19937 random(seed);
    for (BYTE& b : m_dlg.m_picture)
      b = static_cast<BYTE>(random());
  }
  // The picture's pixels made plain in large parts, as a logo or text on a
  // plain ground has them: a clear or set ground, rectangles of the other
  // value and of noise; the bits past the width are random, as they do not
  // count.
  void MakePicturePlain(unsigned seed)
  {
    std::mt19937 random(seed);
    const int w = m_dlg.m_nPictureWidth, h = m_dlg.m_nPictureHeight, stride = m_dlg.m_nPictureStride;
    const bool setGround = seed % 2 != 0;
    std::fill(m_dlg.m_picture.begin(), m_dlg.m_picture.end(), setGround ? 0xFF : 0);
    for (int k = 0; k < 4; ++k)
    {
      const int x0 = static_cast<int>(random() % w), y0 = static_cast<int>(random() % h);
      const int x1 = std::min(w, x0 + 1 + static_cast<int>(random() % (k == 3 ? 9 : w / 3)));
      const int y1 = std::min(h, y0 + 1 + static_cast<int>(random() % (k == 3 ? 9 : h / 3)));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
          BYTE& b = m_dlg.m_picture[static_cast<std::size_t>(y) * stride + x / 8];
          const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
          b = (k == 3 ? (random() & 1) != 0 : (k == 2) == setGround) ? b | bit : b & ~bit;
        }
    }
    for (int y = 0; y < h && w % 8; ++y)
      m_dlg.m_picture[static_cast<std::size_t>(y) * stride + stride - 1] |= static_cast<BYTE>(random() & (0xFF >> (w % 8)));
  }
  // Pattern rows of palette indices given as digits, at factor f.
  void SetPattern(const std::vector<std::string>& rows, int f)
  {
    auto pattern = std::make_unique<CTiledImage>();
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    pattern->Create(w, h, 8, 0xFFFFFF);
    for (int y = 0; y < h; ++y)
    {
      std::vector<BYTE> row(w);
      for (int x = 0; x < w; ++x)
        row[x] = static_cast<BYTE>(rows[y][x] - '0');
      pattern->WriteRow(row.data(), y);
    }
    m_dlg.m_pPattern = std::move(pattern);
    m_dlg.m_nPatternWidth = w;
    m_dlg.m_nPatternHeight = h;
    m_dlg.m_nFactor = f;
    m_dlg.m_nMapWidth = w * f;
    m_dlg.m_nMapHeight = h * f;
  }
  bool PictureBit(long long x, long long y) const
  {
    return Bit(m_dlg.m_picture.data() + y * m_dlg.m_nPictureStride, x);
  }
  // The map pixel as the mappings define it, one pixel at a time: no tables
  // beyond the rotation's (made here, or the methods' as given), no runs.
  bool ExpectedMapBit(const std::vector<std::string>& pattern, int i, int t, bool smooth,
                      const std::vector<TIEROTATION>* rotations = nullptr)
  {
    const int index = pattern[t / m_dlg.m_nFactor][i / m_dlg.m_nFactor] - '0';
    for (int n : m_dlg.m_solid.n)
      if (n == index)
        return true;
    for (int k = 0; k < m_dlg.m_list.GetCount(); ++k)
    {
      const TieLayoutMethod& m = m_dlg.m_list[k];
      if (m.nColorNo != index)
        continue;
      TIEPOINT p = smooth ? TieSmoothPoint(m, m_dlg.m_nFactor, i, t)
                   : rotations ? TieRotatedPoint((*rotations)[k], i, t)
                               : TieRotatedPoint(MakeTieRotation(m, m_dlg.m_nFactor, std::max(m_dlg.m_nMapWidth, m_dlg.m_nMapHeight)), i, t);
      const long long wp = m_dlg.m_nPictureWidth, hp = m_dlg.m_nPictureHeight;
      if (m_dlg.m_bRepeat)
      {
        p.x = ((p.x % wp) + wp) % wp;
        p.y = ((p.y % hp) + hp) % hp;
      }
      else if (p.x < 0 || p.y < 0 || p.x >= wp || p.y >= hp)
      {
        return false;
      }
      return PictureBit(p.x, p.y);
    }
    return false;
  }

  CToolBench m_bench;
  CTieArrangeDlg m_dlg;
};

} // namespace

TEST(TieMappingTest, WorkedExamplesAndQuarterTurns)
{
  TieLayoutMethod m{1, 0.0, 0, 0, 10, 20};
  TIEROTATION r = MakeTieRotation(m, 2, 100);
  EXPECT_EQ(TieRotatedPoint(r, 20, 40), (TIEPOINT{0, 0}));
  EXPECT_EQ(TieRotatedPoint(r, 21, 40), (TIEPOINT{1, 0}));
  m.dAngle = 90;
  r = MakeTieRotation(m, 2, 100);
  EXPECT_EQ(TieRotatedPoint(r, 20, 40), (TIEPOINT{0, 0}));
  EXPECT_EQ(TieRotatedPoint(r, 20, 41), (TIEPOINT{1, 0}));
  m.dAngle = 45;
  EXPECT_EQ(TieSmoothPoint(m, 2, 21, 40), (TIEPOINT{1, -1}));
  EXPECT_EQ(TieSmoothPoint(m, 2, 20, 41), (TIEPOINT{1, 1}));

  // The quarter turns of the smooth mapping are the general rotation's.
  for (double angle : {0.0, 90.0, 180.0, -90.0, 270.0, -180.0})
  {
    TieLayoutMethod q{1, angle, 7, -3, 5, 9};
    const TIEROTATION rq = MakeTieRotation(q, 3, 60);
    for (int i : {0, 14, 15, 16, 59})
      for (int t : {0, 26, 27, 28, 59})
        EXPECT_EQ(TieSmoothPoint(q, 3, i, t), TieRotatedPoint(rq, i, t)) << angle << " at " << i << "," << t;
  }
  // The smooth table's four diagonals, at map pixel (pattern point + (1, 2)).
  const struct
  {
    double angle;
    TIEPOINT p;
  } diagonals[] = {{45, {3, 1}}, {135, {1, -3}}, {225, {-3, -1}}, {315, {-1, 3}}, {-45, {-1, 3}}};
  for (const auto& d : diagonals)
    EXPECT_EQ(TieSmoothPoint({1, d.angle, 0, 0, 4, 4}, 2, 9, 10), d.p) << d.angle;

  // Points at the ends of the int range map in 64 bits.
  const TieLayoutMethod far{1, 45, INT_MAX, INT_MIN, INT_MIN, INT_MAX};
  const TIEPOINT p = TieSmoothPoint(far, 8, 100, 0);
  const long long dx = 100 + 8LL * 2147483648LL, dy = -8LL * 2147483647LL;
  EXPECT_EQ(p, (TIEPOINT{2147483647LL + dx + dy, -2147483648LL + dy - dx}));
}

TEST(TieMappingTest, MarkScaleAndScaling)
{
  const int scales[][2] = {{100, -4}, {249, -4}, {250, -2}, {499, -2}, {500, 1},
                           {1000, 1}, {1001, 2}, {2000, 2}, {2001, 4}, {4000, 4}};
  for (const auto& s : scales)
    EXPECT_EQ(TieMarkScale(s[0]), s[1]) << s[0];

  const TIEBITMAP mark = Bitmap({"10001000", "00000000", "00000000", "00000000", "00001000", "00000000", "00000000",
                                 "00000001"});
  const TIEBITMAP shrunk = ScaleTieMark(mark, -4);
  EXPECT_EQ(shrunk.nWidth, 2);
  EXPECT_EQ(shrunk.nHeight, 2);
  EXPECT_EQ(shrunk.bits, Bitmap({"11", "01"}).bits);
  const TIEBITMAP small = Bitmap({"101", "010"});
  const TIEBITMAP wide = ScaleTieMark(small, 2);
  EXPECT_EQ(wide.bits, Bitmap({"110011", "110011", "001100", "001100"}).bits);
  EXPECT_EQ(ScaleTieMark(small, 1).bits, small.bits);
}

TEST(TieMappingTest, CoverageCountsRoundsAndCaps)
{
  // Width 10: the six bits after the width in each row's second byte are
  // garbage that must not count.
  const BYTE rows[] = {0xFF, 0xFF, 0x80, 0x3F};
  EXPECT_EQ(CountTieSetPixels(rows, 10, 2, 2), 11);
  const long long cases[][3] = {{1, 200, 1}, {1, 201, 0}, {0, 100, 0},   {100, 100, 100},
                                {2, 3, 67},  {5, 4, 100}, {3000000000LL, 4000000000LL, 75}, {1, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(TieCoverage(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST_F(TieMapTest, LabelsCrossesAndMargins)
{
  SetLogo(Filled(40, 100));
  enum
  {
    NONE,
    CROSS,
    INNER,
    BOTH
  };
  const struct
  {
    int dpi;
    int crosses;
    int crossSide;
    bool labels;      // trade mark 40 x 100, hint 24 x 60, coverage 16 x 50 (unscaled)
    bool hintOnly;
    int left, top, outW, outH;
    int firsts[3];    // first rows of trade mark, hint and coverage (-1 absent)
    int offset;       // byte offset of the labels
  } cases[] = {
    {600, NONE, 20, true, false, 43, 0, 744, 960, {0, 400, 910}, 0},
    {600, CROSS, 20, true, false, 43, 40, 784, 1000, {40, 440, 950}, 0},
    {200, NONE, 20, true, false, 14, 0, 512, 302, {0, 125, 290}, 0},
    {200, CROSS, 20, true, false, 14, 9, 522, 319, {9, 134, 299}, 0},
    {1200, NONE, 20, true, false, 85, 0, 1080, 1920, {0, 800, 1820}, 0},
    {1200, CROSS, 20, true, false, 85, 80, 1160, 2000, {80, 880, 1900}, 0},
    {600, CROSS, 20, false, false, 5, 40, 480, 380, {-1, -1, -1}, 0},
    {600, BOTH, 20, false, false, 2, 10, 426, 320, {-1, -1, -1}, 0},
    {600, INNER, 20, false, false, 2, 10, 426, 320, {-1, -1, -1}, 0},
    // A cross wider than the labels' margin widens it and moves the label.
    {200, CROSS, 400, false, true, 25, 200, 800, 700, {-1, 200, -1}, 11},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, crosses " << c.crosses << " side " << c.crossSide);
    SetCross(Filled(c.crossSide, c.crossSide));
    CTieArrangeDlg dlg;
    dlg.m_nPictureDpi = c.dpi;
    dlg.m_nMapWidth = 400;
    dlg.m_nMapHeight = 300;
    dlg.m_bCross = c.crosses == CROSS || c.crosses == BOTH;
    dlg.m_bCrossInner = c.crosses == INNER || c.crosses == BOTH;
    dlg.m_bTradeMark = c.labels;
    dlg.m_labels[TIE_LABEL_HINT].bPresent = c.labels || c.hintOnly;
    dlg.m_labels[TIE_LABEL_HINT].source = Filled(24, 60);
    dlg.m_labels[TIE_LABEL_COVERAGE].bPresent = c.labels;
    dlg.m_labels[TIE_LABEL_COVERAGE].source = Filled(16, 50);
    dlg.LayoutMarks();
    EXPECT_EQ(dlg.m_nLeftMargin, c.left);
    EXPECT_EQ(dlg.m_nTopMargin, c.top);
    EXPECT_EQ(dlg.m_nOutWidth, c.outW);
    EXPECT_EQ(dlg.m_nOutHeight, c.outH);
    for (int k = 0; k < TIE_LABEL_COUNT; ++k)
    {
      EXPECT_EQ(dlg.m_labels[k].bPresent ? dlg.m_labels[k].nFirstRow : -1, c.firsts[k]) << "label " << k;
      if (dlg.m_labels[k].bPresent)
      {
        EXPECT_EQ(dlg.m_labels[k].nByteOffset, c.offset) << "label " << k;
      }
    }
    EXPECT_EQ(dlg.m_crosses.size(), c.crosses == NONE ? 0u : 8u);
    if (c.crosses == BOTH || c.crosses == INNER)
    {
      EXPECT_EQ(dlg.m_crosses[4].x, 400);
      EXPECT_EQ(dlg.m_crosses[4].y, 300) << "Inner Cross wins";
    }
  }
}

TEST_F(TieMapTest, RowsAgreeWithThePlainMappingAndMarksGoOnTop)
{
  // Colour 1 and 4 take methods, 5 one whose points lie beyond the 32-bit
  // range, 2 is solid, 3 nobody's.
  const std::vector<std::string> pattern = {"1111222333", "1144445551", "4411122244", "1111111111", "3333444411"};
  SetPattern(pattern, 3);
  // An 11 x 7 picture, one wider than most runs' walk (37 x 29), and
  // pictures one and two pixels wide, where a step of the mapping crosses the
  // whole picture.
  const int pictures[][2] = {{11, 7}, {37, 29}, {1, 3}, {2, 1}};
  for (const auto& size : pictures)
  {
    SetRandomPicture(size[0], size[1], 600, 5);
    m_dlg.SetSolidColorText("2");
    for (bool repeat : {true, false})
    {
      for (bool smooth : {false, true})
      {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << " repeat " << repeat << " smooth " << smooth);
        m_dlg.m_bRepeat = repeat;
        m_dlg.m_bSmooth = smooth;
        m_dlg.m_list.Clear();
        m_dlg.m_list.Insert({1, smooth ? 45.0 : 30.0, 2, 3, 4, 1});
        m_dlg.m_list.Insert({4, smooth ? 225.0 : 120.0, -5, 1000, 2, 2});
        m_dlg.m_list.Insert({5, smooth ? 315.0 : 200.0, 2000000000, -2100000000, 1, 0});
        m_dlg.LayoutMarks(); // no marks: the map alone
        ASSERT_EQ(m_dlg.m_nOutWidth, 30);
        m_dlg.PrepareRows(!smooth);
        std::vector<BYTE> row(8, 0xAA);
        for (int y = 0; y < m_dlg.m_nMapHeight; ++y)
        {
          smooth ? m_dlg.BuildSmoothMapRow(y, row.data()) : m_dlg.BuildMapRow(y, row.data());
          for (int i = 0; i < 32; ++i)
            ASSERT_EQ(Bit(row.data(), i), i < 30 && ExpectedMapBit(pattern, i, y, smooth)) << i << "," << y;
        }
      }
    }
  }

  // Inner crosses over a solid map: inverted where they cover it, set in the
  // margin beside it.
  SetPattern({"22222222", "22222222"}, 2);
  SetCross(Bitmap({"00100", "00100", "11111", "00100", "00100"}));
  m_dlg.m_bCrossInner = TRUE;
  m_dlg.LayoutMarks();
  ASSERT_EQ(m_dlg.m_nLeftMargin, 1);
  ASSERT_EQ(m_dlg.m_nTopMargin, 2);
  ASSERT_EQ(m_dlg.m_nOutWidth, 8 + 16 + 3);
  m_dlg.PrepareRows(true);
  std::vector<BYTE> row(8);
  // Output row 2 is map row 0, the bar of the crosses at (0, 0), (8, 0) and (16, 0).
  m_dlg.BuildMapRow(2, row.data());
  std::string bits;
  for (int x = 0; x < m_dlg.m_nOutWidth; ++x)
    bits += Bit(row.data(), x) ? '1' : '0';
  EXPECT_EQ(bits, "000000111001110000011100011") << "the stem of the cross at (0, 2) turns pixel 8 back";
  // Output row 0 lies above the map: only the crosses' stems, set.
  m_dlg.BuildMapRow(0, row.data());
  bits.clear();
  for (int x = 0; x < m_dlg.m_nOutWidth; ++x)
    bits += Bit(row.data(), x) ? '1' : '0';
  EXPECT_EQ(bits, "000000001000000010000000100");
}

TEST_F(TieMapTest, VectorRowsAgreeWithThePerPixelMappingOnRandomMethods)
{
  // Random patterns, pictures, methods and factors; every row built by each
  // path the processor has must equal the mapping done pixel by pixel.
  // Pictures under nine pixels, runs longer than the picture (the run is
  // split), points beyond the 32-bit range and runs shorter than a byte all
  // come up. The last rounds take wide pictures plain in large parts, whose
  // plain blocks fill groups of map pixels whole.
  std::mt19937 random(74);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<TIEVECTORPATH> paths{TIE_VECTOR_NONE};
  for (TIEVECTORPATH p = TieBestVectorPath(); p != TIE_VECTOR_NONE; p = static_cast<TIEVECTORPATH>(p - 1))
    paths.push_back(p);
  for (int round = 0; round < 90; ++round)
  {
    const bool plain = round >= 60;
    const int f = uniform(2, 8);
    const int pw = uniform(1, 60), ph = uniform(1, 5);
    std::vector<std::string> pattern(ph, std::string(pw, '0'));
    for (std::string& line : pattern)
      for (int x = 0; x < pw;)
      {
        const int len = uniform(plain ? 12 : 1, 25);
        const char colour = static_cast<char>('0' + uniform(1, 6));
        for (int end = std::min(pw, x + len); x < end; ++x)
          line[x] = colour;
      }
    SetPattern(pattern, f);
    const bool wide = uniform(0, 3) == 0 || plain;
    SetRandomPicture(wide ? uniform(100, 300) : uniform(1, 40), wide ? uniform(100, 300) : uniform(1, 40), 600,
                     static_cast<unsigned>(round));
    if (plain)
      MakePicturePlain(static_cast<unsigned>(round));
    const bool smooth = uniform(0, 2) == 0;
    m_dlg.m_bSmooth = smooth;
    m_dlg.m_bRepeat = uniform(0, 1) == 1;
    m_dlg.SetSolidColorText(uniform(0, 1) ? "5" : "");
    m_dlg.m_list.Clear();
    for (int colour = 1; colour <= 4; ++colour)
    {
      if (uniform(0, 3) == 0)
        continue;
      const double angle = smooth ? 45.0 * uniform(0, 7) : std::uniform_real_distribution<double>(-180.0, 180.0)(random);
      const bool far = uniform(0, 9) == 0;
      const int from = far ? 2000000000 : uniform(-500, 500);
      m_dlg.m_list.Insert({colour, uniform(0, 7) == 0 ? 90.0 * uniform(0, 3) : angle, from, uniform(-500, 500),
                           uniform(-100, 100), uniform(-100, 100)});
    }
    m_dlg.LayoutMarks();
    SCOPED_TRACE(testing::Message() << "round " << round << " f " << f << " picture " << m_dlg.m_nPictureWidth << " x "
                                    << m_dlg.m_nPictureHeight << " repeat " << m_dlg.m_bRepeat << " smooth " << smooth);
    std::vector<TIEROTATION> rotations;
    for (const TieLayoutMethod& m : m_dlg.m_list.Methods())
      rotations.push_back(MakeTieRotation(m, f, std::max(m_dlg.m_nMapWidth, m_dlg.m_nMapHeight)));
    std::vector<std::vector<bool>> expected(m_dlg.m_nMapHeight, std::vector<bool>(m_dlg.m_nOutWidth));
    for (int t = 0; t < m_dlg.m_nMapHeight; ++t)
      for (int i = 0; i < m_dlg.m_nMapWidth; ++i)
        expected[t][i] = ExpectedMapBit(pattern, i, t, smooth, &rotations);
    const int rowBytes = (m_dlg.m_nOutWidth + 7) / 8;
    for (TIEVECTORPATH path : paths)
    {
      m_dlg.PrepareRows(!smooth);
      if (m_dlg.m_vectorPath != TIE_VECTOR_NONE || path == TIE_VECTOR_NONE)
        m_dlg.m_vectorPath = path;
      std::vector<BYTE> row(rowBytes + 8);
      for (int t = 0; t < m_dlg.m_nMapHeight; ++t)
      {
        smooth ? m_dlg.BuildSmoothMapRow(t, row.data()) : m_dlg.BuildMapRow(t, row.data());
        for (int i = 0; i < m_dlg.m_nOutWidth; ++i)
          ASSERT_EQ(Bit(row.data(), i), expected[t][i]) << "path " << path << " pixel " << i << "," << t;
      }
    }
  }
}
