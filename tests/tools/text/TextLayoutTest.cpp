// Glyph layout and rendering: px, the two arrangements, the spacing, the
// refused fonts, the render of glyphs into 8- and 24-bit layers with their
// undo, the failures of a commit, and agreement with FreeType's own
// rendering of the same outlines.
#include "tools/text/TextLayout.h"

#include "imaging/AppState.h"
#include "tests/support/TestFonts.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts what the tool would tell the page.
class CRecordingLayout : public CTextLayout
{
public:
  int m_nRefused = 0;

protected:
  void OnFontRefused() override { ++m_nRefused; }
};

// Sets the face and height; the test font at lfHeight -72 on a 64 dpi layer
// is 64 pixels per em, 16 design units a pixel.
void UseFont(CTextLayout& t, const char* face, int height)
{
  std::memset(t.m_logFont.lfFaceName, 0, sizeof t.m_logFont.lfFaceName);
  std::strncpy(t.m_logFont.lfFaceName, face, sizeof t.m_logFont.lfFaceName - 1);
  t.m_logFont.lfHeight = height;
}

// Found before any bench makes a temporary folder the current one.
const std::string& kTestFontFolder = TestFontFolder();

class TextLayoutTest : public ToolBenchTest
{
protected:
  void SetUp() override { ASSERT_TRUE(UseTestFonts()); }

  // A blank layer (index 0, or the colour 0 for 24 bits) of w x h at dpi.
  CTiledImage* BlankLayer(WORD bits, int w, int h, int dpi)
  {
    CTiledImage* layer = AddLayer(bits, std::vector<std::string>(h, std::string(w, '0')), {0});
    layer->m_nDpi = dpi;
    return layer;
  }
  // The test font's text laid out with the glyph origin of its first
  // character at (ox, oy) in the layer.
  void LayOut(CTextLayout& t, const std::string& text, double ox, double oy)
  {
    UseFont(t, "Orvo Test Outlines", -72);
    t.m_strText = text;
    ASSERT_TRUE(t.LayoutText());
    t.m_ptCentre = {ox + t.m_dBaseWidth / 2, oy - t.m_dBaseHeight / 2};
    ASSERT_TRUE(t.LayoutText()); // the preview at the box's place
  }
};

// Rows of a layer as '0' (blank), 'F' (foreground) and 'B' (background),
// for 8-bit indices 0, 1, 2 or the 24-bit colours given.
std::vector<std::string> Painted(CTiledImage& layer, DWORD fore, DWORD back)
{
  std::vector<std::string> rows;
  for (int y = 0; y < layer.m_nHeight; ++y)
  {
    std::string row;
    for (int x = 0; x < layer.m_nWidth; ++x)
    {
      DWORD v = 0;
      layer.GetPixelRaw(&v, x, y);
      row += v == fore ? 'F' : v == back ? 'B' : v == 0 ? '0' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// A w x h picture with a rectangle [l, r] x [t, b]: its border 'B', its
// inside 'F' (or '0' without fill).
std::vector<std::string> Square(int w, int h, int l, int t, int r, int b, bool fill)
{
  std::vector<std::string> rows(h, std::string(w, '0'));
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x)
      rows[y][x] = x == l || x == r || y == t || y == b ? 'B' : fill ? 'F' : '0';
  return rows;
}

} // namespace

TEST(TextLayoutPxTest, DesignUnitsScaleByHeightAndResolution)
{
  struct CASE
  {
    LONG height;
    double dpi, em, v, px;
  } cases[] = {
    {-16, 300.0, 2048.0, 2048.0, 16.0 * 300.0 / 72.0}, // 66.67 pixels per em
    {16, 300.0, 2048.0, 1024.0, 16.0 * 300.0 / 144.0}, // the sign of the height does not count
    {-72, 64.0, 1024.0, 16.0, 1.0},
    {-12, 72.0, 1000.0, -500.0, -6.0},
  };
  for (const CASE& c : cases)
  {
    CTextLayout t;
    t.m_logFont.lfHeight = c.height;
    t.m_dResolution = c.dpi;
    t.m_dEmSize = c.em;
    EXPECT_DOUBLE_EQ(t.px(c.v), c.px);
  }
}

TEST_F(TextLayoutTest, LayoutReadsMetricsAdvancesAndOutlines)
{
  BlankLayer(8, 8, 8, 64);
  CTextLayout t;
  UseFont(t, "Orvo Test Outlines", -72);
  t.m_strText = "ab a";
  ASSERT_TRUE(t.LayoutText());
  EXPECT_EQ(t.m_dEmSize, 1024.0);
  EXPECT_EQ(t.m_dResolution, 64.0);
  EXPECT_EQ(t.m_dTextWidth, 384.0 + 1024 + 256 + 384);
  EXPECT_EQ(t.m_aAdvances, (std::vector<int>{384, 1024, 256, 384}));
  EXPECT_DOUBLE_EQ(t.m_dBaseWidth, 2048.0 / 16);
  EXPECT_DOUBLE_EQ(t.m_dBaseHeight, 64.0);
  ASSERT_EQ(t.m_aGlyphSizes.size(), 4u);
  EXPECT_EQ(t.m_aGlyphSizes[0], 16u + 4 + 3 * 8);
  EXPECT_EQ(t.m_aGlyphSizes[2], 0u); // the space has no outline
  EXPECT_EQ(t.m_aGlyphOutlines.size(), t.m_aGlyphSizes[0] * 2 + t.m_aGlyphSizes[1]);
  EXPECT_EQ(t.m_aPreview.size(), 3u); // one contour each for a, b, a

  // Down a column: one character's widest box across, the cell height per
  // character along.
  t.m_bArrangeErectly = TRUE;
  ASSERT_TRUE(t.LayoutText());
  EXPECT_DOUBLE_EQ(t.m_dBaseWidth, 1798.0 / 16);
  EXPECT_DOUBLE_EQ(t.m_dBaseHeight, 4 * 1200.0 / 16);

  // An empty text keeps the font but reads nothing else.
  t.m_strText.clear();
  EXPECT_FALSE(t.LayoutText());
  EXPECT_FALSE(t.m_bError);
  EXPECT_TRUE(t.m_aGlyphSizes.empty());
  EXPECT_TRUE(Host().m_messages.empty());
}

TEST_F(TextLayoutTest, FontsWithoutATrueTypeFamilyAreRefused)
{
  BlankLayer(8, 8, 8, 64);
  for (const char* face : {"No Such Family", "Orvo Test Cff", "orvo test outlines", ""})
  {
    SCOPED_TRACE(face);
    CRecordingLayout t;
    UseFont(t, "Orvo Test Outlines", -72);
    t.m_strText = "a";
    ASSERT_TRUE(t.LayoutText());
    Host().m_messages.clear();
    // A font the enumeration does not know has no em size: it is refused,
    // not laid out in the units of the font before.
    UseFont(t, face, -72);
    EXPECT_FALSE(t.LayoutText());
    EXPECT_TRUE(t.m_bError);
    EXPECT_EQ(t.m_nRefused, 1);
    EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_TEXT_FONT_NOT_SUPPORTED}));
    EXPECT_TRUE(t.m_aPreview.empty());
    EXPECT_FALSE(t.Commit());
  }
}

TEST_F(TextLayoutTest, MappingPlacesScalesAndTurnsGlyphPoints)
{
  CTextLayout t;
  t.m_logFont.lfHeight = -72;
  t.m_dResolution = 64.0;
  t.m_dEmSize = 1024.0;
  t.m_dTextWidth = 3200.0;
  t.m_dBaseWidth = 200.0;
  t.m_dBaseHeight = 64.0;
  t.m_ptCentre = {500.0, 300.0};
  t.m_dWidthFactor = 2.0;
  t.m_dHeightFactor = 3.0;
  t.m_dSpacing = 1.5;
  t.m_dPenPos = 160.0;
  t.m_otm.otmTextMetrics.tmHeight = 1200;
  struct CASE
  {
    BOOL erect;
    double angle;
    double gx, gy;
    DPOINT at;
  } cases[] = {
    // Along the line: x = gx s + pen, the baseline on the box's lower edge.
    {FALSE, 0.0, 32.0, 0.0, {500.0 - 200.0 + (32.0 * 1.5 + 160.0) / 16 * 2, 300.0 + 96.0}},
    {FALSE, 0.0, 0.0, 1024.0, {500.0 - 200.0 + 160.0 / 16 * 2, 300.0 + 96.0 - 64.0 * 3}},
    // A quarter turn about the centre.
    {FALSE, M_PI / 2, 0.0, 0.0, {500.0 - 96.0, 300.0 - 200.0 + 10.0 * 2}},
    // Down a column: the pen runs downwards, heights count 1.5 times with
    // the spacing, and x is not spaced.
    {TRUE, 0.0, 32.0, 16.0, {500.0 - 200.0 + 2.0 * 2, 300.0 - 96.0 + 10.0 * 3 - 1.0 * 3 * 1.5 * 1.5}},
  };
  for (const CASE& c : cases)
  {
    t.m_bArrangeErectly = c.erect;
    t.m_dAngle = c.angle;
    for (int shape : {0, 3})
    {
      t.m_shape.ChangeShape(shape);
      if (!c.erect && shape != 0)
        continue; // the shape bends the line; the column ignores it
      const DPOINT p = t.MapGlyphPoint(c.gx, c.gy);
      EXPECT_NEAR(p.x, c.at.x, 1e-9) << c.gx << "," << c.gy << " shape " << shape;
      EXPECT_NEAR(p.y, c.at.y, 1e-9) << c.gx << "," << c.gy << " shape " << shape;
    }
  }
}

TEST_F(TextLayoutTest, VeryTightWidensEveryGlyphFromTheStartNormalGivesIt)
{
  BlankLayer(8, 8, 8, 64);
  CTextLayout normal, tight;
  LayOut(normal, "abca", 20.0, 100.0);
  tight.m_dSpacing = 1.2;
  LayOut(tight, "abca", 20.0, 100.0);
  ASSERT_EQ(normal.m_aPreview.size(), tight.m_aPreview.size());
  // Contours by glyph: a 1, b 1, c 2, a 1; the glyph origins.
  const int glyphOf[] = {0, 1, 2, 2, 3};
  const double origin[] = {20.0, 20.0 + 384 / 16.0, 20.0 + 1408 / 16.0, 20.0 + 2432 / 16.0};
  ASSERT_EQ(normal.m_aPreview.size(), 5u);
  for (std::size_t c = 0; c < 5; ++c)
  {
    ASSERT_EQ(normal.m_aPreview[c].size(), tight.m_aPreview[c].size());
    const double o = origin[glyphOf[c]];
    for (std::size_t k = 0; k < normal.m_aPreview[c].size(); ++k)
    {
      EXPECT_NEAR(tight.m_aPreview[c][k].x - o, 1.2 * (normal.m_aPreview[c][k].x - o), 1e-9);
      EXPECT_NEAR(tight.m_aPreview[c][k].y, normal.m_aPreview[c][k].y, 1e-9);
    }
  }
}

TEST_F(TextLayoutTest, PreviewDrawsCurvesAsElevenPointsAndClosesEachContour)
{
  BlankLayer(8, 8, 8, 64);
  CTextLayout t;
  LayOut(t, "ab", 0.0, 64.0);
  ASSERT_EQ(t.m_aPreview.size(), 2u);
  // The square: start, three corners, back to the start.
  const std::vector<DPOINT>& a = t.m_aPreview[0];
  ASSERT_EQ(a.size(), 5u);
  EXPECT_DOUBLE_EQ(a[0].x, 4.0);
  EXPECT_DOUBLE_EQ(a[0].y, 64.0);
  EXPECT_DOUBLE_EQ(a[2].x, 20.0);
  EXPECT_DOUBLE_EQ(a[2].y, 48.0);
  EXPECT_DOUBLE_EQ(a[4].x, a[0].x);
  // Five off-curve points: five curves of ten new points each, then the
  // closing line.
  const std::vector<DPOINT>& b = t.m_aPreview[1];
  ASSERT_EQ(b.size(), 1u + 5 * 10 + 1);
  // The second curve ends between the second and third control points,
  // mapped: ((0 + 200) / 2 + 384, (400 + 800) / 2) in design units.
  EXPECT_DOUBLE_EQ(b[20].x, (100.0 + 384) / 16);
  EXPECT_DOUBLE_EQ(b[20].y, 64.0 - 600.0 / 16);
  // Its middle point B(0.5) from the current point (50, 200) / 16 about control (0, 400).
  EXPECT_DOUBLE_EQ(b[15].x, (0.25 * 50 + 0.5 * 0 + 0.25 * 100 + 384) / 16);
}

TEST_F(TextLayoutTest, SquareRendersInTheForegroundWithBackgroundOutline)
{
  struct CASE
  {
    WORD bits;
    BOOL fill;
    int pen;
  } cases[] = {{8, TRUE, 1}, {24, TRUE, 1}, {8, FALSE, 1}, {24, FALSE, 1}, {8, TRUE, 3}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, fill " + std::to_string(c.fill) + ", pen " +
                 std::to_string(c.pen));
    m_layers.clear();
    CTiledImage* layer = BlankLayer(c.bits, 26, 70, 64);
    App().m_crForeColor = 0x0000FF; // red
    App().m_crBackColor = 0x00FF00;
    App().m_nForeIndex = 1;
    App().m_nBackIndex = 2;
    App().m_nPenWidth = c.pen;
    App().m_bSquareTip = c.pen > 1; // square dots: a plain picture
    CUndoCheck before(*layer);
    CTextLayout t;
    t.m_bFill = c.fill;
    LayOut(t, "a", 0.0, 64.0);
    ASSERT_TRUE(t.Commit());
    // Stored 24-bit pixels read back blue, green, red from the low byte.
    const DWORD fore = c.bits == 24 ? 0xFF0000 : 1, back = c.bits == 24 ? 0x00FF00 : 2;
    std::vector<std::string> want = Square(26, 70, 4, 48, 20, 64, c.fill);
    if (c.pen == 3)
      for (int y = 47; y <= 65; ++y)
        for (int x = 3; x <= 21; ++x)
          want[y][x] = x >= 6 && x <= 18 && y >= 50 && y <= 62 ? 'F' : 'B';
    EXPECT_EQ(Painted(*layer, fore, back), want);
    ASSERT_EQ(App().m_undo.Undo(), 0);
    EXPECT_EQ(before.Difference(), "");
  }
}

TEST_F(TextLayoutTest, TracingKeepsOnePointOfEachRunAndLeavesTheClosingPointOut)
{
  BlankLayer(8, 26, 70, 64);
  CTextLayout t;
  LayOut(t, "a", 0.0, 64.0);
  t.m_dPenPos = 0.0;
  ASSERT_EQ(t.TraceContour(t.m_aGlyphOutlines.data(), t.m_aGlyphOutlines.size()), t.m_aGlyphOutlines.size());
  // The square's 16-pixel sides: every pixel of its border once, from the
  // start round to the pixel before it.
  ASSERT_EQ(t.m_points.m_aCounts, (std::vector<int>{64}));
  const POINT* p = t.m_points.m_aPoints;
  EXPECT_EQ(p[0].x, 4);
  EXPECT_EQ(p[0].y, 64);
  EXPECT_EQ(p[16].x, 4);
  EXPECT_EQ(p[16].y, 48);
  EXPECT_EQ(p[63].x, 5);
  EXPECT_EQ(p[63].y, 64);
  for (int i = 1; i < 64; ++i)
    EXPECT_EQ(std::abs(p[i].x - p[i - 1].x) + std::abs(p[i].y - p[i - 1].y), 1) << i;
  // A contour of another kind fails without a point.
  std::vector<BYTE> other(t.m_aGlyphOutlines);
  other[4] = 25;
  EXPECT_EQ(t.TraceContour(other.data(), other.size()), 0u);
  EXPECT_EQ(t.m_points.m_nPoints, 64);
}

TEST_F(TextLayoutTest, SpacesOnlyAdvance)
{
  CTiledImage* layer = BlankLayer(8, 70, 70, 64);
  App().m_nForeIndex = 1;
  App().m_nBackIndex = 2;
  const std::vector<BYTE> before = ImageBytes(*layer);
  CTextLayout t;
  LayOut(t, "   ", 0.0, 64.0);
  EXPECT_DOUBLE_EQ(t.m_dBaseWidth, 3 * 256 / 16.0);
  EXPECT_TRUE(t.m_aPreview.empty());
  EXPECT_TRUE(t.Commit());
  EXPECT_EQ(ImageBytes(*layer), before);
  EXPECT_EQ(App().m_undo.GetUndoCount(), 0);
  // A space between two squares moves the second by its advance.
  LayOut(t, "a a", 0.0, 64.0);
  ASSERT_TRUE(t.Commit());
  std::vector<std::string> want = Square(70, 70, 4, 48, 20, 64, true);
  const std::vector<std::string> second = Square(70, 70, 44, 48, 60, 64, true); // 640 units on
  for (int y = 48; y <= 64; ++y)
    want[y].replace(44, 17, second[y].substr(44, 17));
  EXPECT_EQ(Painted(*layer, 1, 2), want);
}

TEST_F(TextLayoutTest, GlyphOfTwentyFiveContoursRendersEveryContour)
{
  CTiledImage* layer = BlankLayer(8, 70, 70, 64);
  App().m_nForeIndex = 1;
  App().m_nBackIndex = 2;
  CTextLayout t;
  LayOut(t, "d", 0.0, 66.0);
  ASSERT_TRUE(t.Commit());
  ASSERT_EQ(t.m_points.ContourCount(), 25);
  int points = 0;
  for (int n : t.m_points.m_aCounts)
  {
    EXPECT_GE(n, 20); // a square of about 6 pixels a side
    points += n;
  }
  EXPECT_EQ(points, t.m_points.m_nPoints);
  // Every square is filled about its centre (70 + 200 i, 70 + 200 j).
  DWORD v = 0;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i)
    {
      layer->GetPixelRaw(&v, static_cast<int>(std::floor((70 + 200 * i) / 16.0 + 0.5)),
                         static_cast<int>(std::floor(66 - (70 + 200 * j) / 16.0 + 0.5)));
      EXPECT_EQ(v, 1u) << i << "," << j;
    }
}

TEST_F(TextLayoutTest, GlyphTooLargeFailsTheCommitAfterTheGlyphsBefore)
{
  CTiledImage* layer = BlankLayer(8, 300, 70, 64);
  App().m_nForeIndex = 1;
  App().m_nBackIndex = 2;
  CUndoCheck before(*layer);
  CTextLayout t;
  LayOut(t, "aea", 0.0, 64.0);
  EXPECT_FALSE(t.Commit());
  EXPECT_EQ(Host().m_messages, (std::vector<int>{IDS_TEXT_FONT_TOO_LARGE}));
  // The first square stays; nothing of the zigzag or the last square.
  std::vector<std::string> first = Square(300, 70, 4, 48, 20, 64, true);
  EXPECT_EQ(Painted(*layer, 1, 2), first);
  const std::vector<BYTE> afterText = ImageBytes(*layer);

  // The step is over: the next change is a step of its own, and Undo takes
  // back first it, then the whole text.
  CTextLayout next;
  LayOut(next, "a", 100.0, 64.0);
  ASSERT_TRUE(next.Commit());
  ASSERT_EQ(App().m_undo.Undo(), 0);
  EXPECT_EQ(ImageBytes(*layer), afterText);
  ASSERT_EQ(App().m_undo.Undo(), 0);
  EXPECT_EQ(before.Difference(), "");
}

TEST_F(TextLayoutTest, GlyphThatCannotBeReadLeavesNoOutlines)
{
  // 'z' of the test font is damaged: its size cannot be asked, so no
  // character keeps an outline, nothing is previewed and nothing committed.
  CTiledImage* layer = BlankLayer(8, 70, 70, 64);
  const std::vector<BYTE> before = ImageBytes(*layer);
  CTextLayout t;
  UseFont(t, "Orvo Test Outlines", -72);
  t.m_strText = "aza";
  EXPECT_FALSE(t.LayoutText());
  EXPECT_FALSE(t.m_bError); // the font itself is fine
  EXPECT_TRUE(t.m_aPreview.empty());
  EXPECT_TRUE(t.m_aGlyphOutlines.empty());
  EXPECT_FALSE(t.Commit());
  EXPECT_EQ(ImageBytes(*layer), before);
  EXPECT_TRUE(Host().m_messages.empty());
}

TEST_F(TextLayoutTest, FilledTextAgreesWithFreeTypeExceptOnBoundaryPixels)
{
  // 48 points at 300 dpi: 200 pixels per em; each glyph alone with its
  // origin on a pixel corner of FreeType's grid, which is our pixel
  // centres shifted by half a pixel.
  const struct
  {
    const char* family;
    const char* text;
    char32_t ch;
  } glyphs[] = {
    {"Arial", "A", U'A'},          {"Arial", "g", U'g'},        {"Arial", "&", U'&'},
    {"Times New Roman", "S", U'S'}, {"WenQuanYi Micro Hei", "\xE9\xBE\x8D", U'\u9F8D'},
    {"WenQuanYi Micro Hei", "\xE6\x96\x87", U'\u6587'},
  };
  App().m_nForeIndex = 1;
  App().m_nBackIndex = 2;
  for (const auto& g : glyphs)
  {
    SCOPED_TRACE(g.text);
    m_layers.clear();
    CTiledImage* layer = BlankLayer(8, 300, 300, 300);
    CTextLayout t;
    UseFont(t, g.family, -48);
    t.m_strText = g.text;
    ASSERT_TRUE(t.LayoutText());
    const double ox = 40.5, oy = 240.5;
    t.m_ptCentre = {ox + t.m_dBaseWidth / 2, oy - t.m_dBaseHeight / 2};
    ASSERT_TRUE(t.Commit());

    FONTMATCH match;
    ASSERT_TRUE(FindTrueTypeFamily(g.family, &match));
    CFontRaster font;
    ASSERT_TRUE(font.OpenEm(match.path, match.faceIndex));
    TEXTBITMAP ink;
    POINT at;
    ASSERT_TRUE(font.RenderUnhinted(g.ch, t.px(1.0), &ink, &at));
    // FreeType's pixel (c, r) about the origin is our pixel centred half a
    // pixel further on.
    const auto inked = [&](int x, int y) { return ink.IsInk(x - 41 - at.x, y - 241 - at.y) != 0; };
    int filled = 0, differ = 0;
    for (int y = 1; y + 1 < 300; ++y)
      for (int x = 1; x + 1 < 300; ++x)
      {
        DWORD v = 0;
        layer->GetPixelRaw(&v, x, y);
        if (v == 2)
          continue; // the outline's dots
        bool mixed = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            mixed = mixed || inked(x + dx, y + dy) != inked(x, y);
        if (mixed)
          continue; // a boundary pixel
        filled += v == 1;
        differ += (v == 1) != inked(x, y);
      }
    EXPECT_GT(filled, 500);
    EXPECT_EQ(differ, 0);
  }
}

namespace {

// The points of each contour of native outline records, as doubles.
std::vector<std::vector<std::pair<double, double>>> NativePoints(const BYTE* data, std::size_t bytes)
{
  std::vector<std::vector<std::pair<double, double>>> contours;
  const auto point = [](const BYTE* at) {
    POINTFX p;
    std::memcpy(&p, at, sizeof p);
    return std::make_pair(p.x.value + p.x.fract / 65536.0, p.y.value + p.y.fract / 65536.0);
  };
  for (std::size_t at = 0; at + sizeof(TTPOLYGONHEADER) <= bytes;)
  {
    TTPOLYGONHEADER h;
    std::memcpy(&h, data + at, sizeof h);
    std::vector<std::pair<double, double>> c{point(data + at + offsetof(TTPOLYGONHEADER, pfxStart))};
    for (std::size_t r = at + sizeof h; r < at + h.cb;)
    {
      TTPOLYCURVE_HEAD head;
      std::memcpy(&head, data + r, sizeof head);
      r += sizeof head;
      for (int k = 0; k < head.cpfx; ++k, r += sizeof(POINTFX))
        c.push_back(point(data + r));
    }
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    contours.push_back(std::move(c));
    at += h.cb;
  }
  return contours;
}

// fonttools' points of a glyph, each contour sorted, scaled.
std::vector<std::vector<std::pair<double, double>>> FontToolsPoints(const GLYFGLYPH& g, double scale)
{
  std::vector<std::vector<std::pair<double, double>>> contours;
  for (const auto& contour : g.contours)
  {
    std::vector<std::pair<double, double>> c;
    for (const GLYFPOINT& p : contour)
      c.emplace_back(p.x * scale, p.y * scale);
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    contours.push_back(std::move(c));
  }
  return contours;
}

} // namespace

TEST_F(TextLayoutTest, BoldAndItalicTakeTheFamilysOwnFaces)
{
  BlankLayer(8, 8, 8, 72);
  const std::string folder = "/usr/share/fonts/truetype/liberation/";
  struct CASE
  {
    LONG weight;
    BYTE italic;
    const char* file;
  } cases[] = {
    {400, 0, "LiberationSans-Regular.ttf"},
    {700, 0, "LiberationSans-Bold.ttf"},
    {0, 1, "LiberationSans-Italic.ttf"},
    {700, 1, "LiberationSans-BoldItalic.ttf"},
  };
  std::vector<std::vector<std::vector<std::pair<double, double>>>> seen;
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.file);
    CTextLayout t;
    UseFont(t, "Arial", -48);
    t.m_logFont.lfWeight = c.weight;
    t.m_logFont.lfItalic = c.italic;
    t.m_strText = "H";
    ASSERT_TRUE(t.LayoutText());
    const GLYFFACE face = ReadGlyfWithFontTools(folder + c.file, 0, std::to_string(int('H')));
    ASSERT_EQ(face.glyphs.size(), 1u);
    EXPECT_EQ(t.m_aAdvances, std::vector<int>{face.glyphs[0].advance});
    const auto points = NativePoints(t.m_aGlyphOutlines.data(), t.m_aGlyphOutlines.size());
    EXPECT_EQ(points, FontToolsPoints(face.glyphs[0], 1.0));
    for (const auto& other : seen)
      EXPECT_NE(points, other) << "each style its own outline";
    seen.push_back(points);
  }

  // A family of one face answers every style with it.
  CTextLayout t;
  UseFont(t, "Orvo Test Outlines", -72);
  t.m_logFont.lfWeight = 700;
  t.m_logFont.lfItalic = 1;
  t.m_strText = "a";
  EXPECT_TRUE(t.LayoutText());
  EXPECT_FALSE(t.m_bError);
}

TEST_F(TextLayoutTest, CharactersTheFontLacksComeFromAFallbackFaceOrAreNamed)
{
  BlankLayer(8, 8, 8, 72);
  CTextLayout t;
  UseFont(t, "Arial", -48);
  t.m_strText = "A\xE6\x96\x87"; // A and U+6587, which Liberation Sans lacks
  ASSERT_TRUE(t.LayoutText());
  FONTMATCH own, cjk;
  ASSERT_TRUE(FindTrueTypeFamily("Arial", &own));
  ASSERT_TRUE(FindTrueTypeFaceFor(U'\u6587', "Arial", 400, false, &cjk));
  EXPECT_NE(cjk.path, own.path);
  const double scale = double(own.unitsPerEm) / cjk.unitsPerEm;
  const GLYFFACE face = ReadGlyfWithFontTools(cjk.path, cjk.faceIndex, std::to_string(0x6587));
  ASSERT_EQ(face.glyphs.size(), 1u);
  ASSERT_EQ(t.m_aAdvances.size(), 2u);
  EXPECT_EQ(t.m_aAdvances[1], std::lround(face.glyphs[0].advance * scale));
  EXPECT_EQ(t.m_dTextWidth, t.m_aAdvances[0] + t.m_aAdvances[1]);
  ASSERT_EQ(t.m_aGlyphSizes.size(), 2u);
  const auto points = NativePoints(t.m_aGlyphOutlines.data() + t.m_aGlyphSizes[0], t.m_aGlyphSizes[1]);
  const auto expected = FontToolsPoints(face.glyphs[0], scale);
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t c = 0; c < points.size(); ++c)
  {
    ASSERT_EQ(points[c].size(), expected[c].size()) << c;
    for (std::size_t k = 0; k < points[c].size(); ++k)
    {
      EXPECT_NEAR(points[c][k].first, expected[c][k].first, 1e-4);
      EXPECT_NEAR(points[c][k].second, expected[c][k].second, 1e-4);
    }
  }
  EXPECT_TRUE(t.m_strMissing.empty());
  EXPECT_TRUE(Host().m_status.empty());

  // A character no installed face has is named on the status line.
  t.m_strText = "A\xF4\x8F\xBF\xBD"; // U+10FFFD, private use
  ASSERT_TRUE(t.LayoutText());
  EXPECT_EQ(t.m_strMissing, std::u32string(U"\U0010FFFD"));
  ASSERT_FALSE(Host().m_status.empty());
  EXPECT_EQ(Host().m_status.back(), "No font has these characters: \xF4\x8F\xBF\xBD");
}
