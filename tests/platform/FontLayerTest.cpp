// The TrueType font layer: families by exact name with their units per em,
// outline metrics, advances and native outlines in design units, checked
// against what python3-fonttools reads of the same faces.
#include "platform/core/FontRaster.h"
#include "tests/support/TestFonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A contour of native records as the glyf points it stands for: the start
// and every record point with its on-curve flag, the closing spline's end
// (a repeat of the start) left out. Fails the test on records that break the
// layout's rules.
std::vector<std::vector<GLYFPOINT>> ContoursOf(const std::vector<BYTE>& bytes)
{
  std::vector<std::vector<GLYFPOINT>> contours;
  std::size_t at = 0;
  while (at < bytes.size())
  {
    TTPOLYGONHEADER h;
    EXPECT_GE(bytes.size() - at, sizeof h);
    std::memcpy(&h, bytes.data() + at, sizeof h);
    EXPECT_EQ(h.dwType, TT_POLYGON_TYPE);
    EXPECT_LE(h.cb, bytes.size() - at);
    const GLYFPOINT start{h.pfxStart.x.value, h.pfxStart.y.value, true};
    std::vector<GLYFPOINT> points{start};
    bool closedBySpline = false;
    for (std::size_t r = at + sizeof h; r < at + h.cb;)
    {
      TTPOLYCURVE_HEAD c;
      std::memcpy(&c, bytes.data() + r, sizeof c);
      r += sizeof c;
      EXPECT_TRUE(c.wType == TT_PRIM_LINE || (c.wType == TT_PRIM_QSPLINE && c.cpfx >= 2));
      for (int k = 0; k < c.cpfx; ++k, r += sizeof(POINTFX))
      {
        POINTFX p;
        std::memcpy(&p, bytes.data() + r, sizeof p);
        EXPECT_EQ(p.x.fract, 0);
        EXPECT_EQ(p.y.fract, 0);
        points.push_back({p.x.value, p.y.value, c.wType == TT_PRIM_LINE || k + 1 == c.cpfx});
      }
      closedBySpline = c.wType == TT_PRIM_QSPLINE;
    }
    // A spline record that ends on the start closes the contour; one that
    // ends elsewhere ends on a glyf point and a line closes the contour.
    if (closedBySpline && points.back().x == start.x && points.back().y == start.y)
      points.pop_back();
    contours.push_back(points);
    at += h.cb;
  }
  return contours;
}

bool SameCycle(const std::vector<GLYFPOINT>& ours, const std::vector<GLYFPOINT>& glyf)
{
  if (ours.size() != glyf.size())
    return false;
  for (std::size_t shift = 0; shift < glyf.size(); ++shift)
  {
    bool same = true;
    for (std::size_t k = 0; k < glyf.size() && same; ++k)
    {
      const GLYFPOINT& a = ours[k];
      const GLYFPOINT& b = glyf[(k + shift) % glyf.size()];
      same = a.x == b.x && a.y == b.y && a.on == b.on;
    }
    if (same)
      return true;
  }
  return false;
}

// Every listed glyph's records hold exactly the glyf points, in order (a
// contour may start at another of its points, an on-curve one), and the
// advances and units per em agree.
void ExpectFaceMatchesFontTools(const std::string& family, const std::string& codePoints)
{
  FONTMATCH match;
  ASSERT_TRUE(FindTrueTypeFamily(family, &match)) << family;
  const GLYFFACE glyf = ReadGlyfWithFontTools(match.path, match.faceIndex, codePoints);
  ASSERT_FALSE(glyf.glyphs.empty()) << "fonttools read nothing of " << match.path;
  EXPECT_EQ(match.unitsPerEm, glyf.unitsPerEm);
  CFontRaster font;
  ASSERT_TRUE(font.OpenEm(match.path, match.faceIndex));
  OUTLINETEXTMETRIC otm;
  ASSERT_TRUE(font.GetOutlineTextMetrics(&otm));
  EXPECT_EQ(otm.otmEMSquare, static_cast<UINT>(glyf.unitsPerEm));
  EXPECT_EQ(otm.otmTextMetrics.tmHeight, glyf.winAscent + glyf.winDescent);
  EXPECT_EQ(otm.otmTextMetrics.tmMaxCharWidth, glyf.xMax - glyf.xMin);
  for (const GLYFGLYPH& g : glyf.glyphs)
  {
    SCOPED_TRACE("U+" + std::to_string(g.codePoint) + " of " + family);
    const char32_t ch = g.codePoint;
    std::string utf8;
    if (ch < 0x80)
      utf8 = std::string(1, static_cast<char>(ch));
    else if (ch < 0x800)
      utf8 = {static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))};
    else if (ch < 0x10000)
      utf8 = {static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
              static_cast<char>(0x80 | (ch & 0x3F))};
    else
      utf8 = {static_cast<char>(0xF0 | (ch >> 18)), static_cast<char>(0x80 | ((ch >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((ch >> 6) & 0x3F)), static_cast<char>(0x80 | (ch & 0x3F))};
    std::vector<int> advances;
    ASSERT_TRUE(font.GetCharAdvances(utf8, &advances));
    ASSERT_EQ(advances.size(), 1u);
    EXPECT_EQ(advances[0], g.advance);
    const int size = font.GetGlyphOutline(ch, nullptr, 0);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    ASSERT_EQ(font.GetGlyphOutline(ch, bytes.data(), size), size);
    std::vector<std::vector<GLYFPOINT>> ours = ContoursOf(bytes);
    ASSERT_EQ(ours.size(), g.contours.size());
    for (std::size_t c = 0; c < ours.size(); ++c)
    {
      const std::vector<GLYFPOINT>& want = g.contours[c];
      bool anyOn = false;
      for (const GLYFPOINT& p : want)
        anyOn = anyOn || p.on;
      if (!anyOn)
      {
        // The start is implied between the last and the first point.
        ASSERT_FALSE(ours[c].empty());
        EXPECT_EQ(ours[c][0].x, (want.back().x + want.front().x) / 2);
        EXPECT_EQ(ours[c][0].y, (want.back().y + want.front().y) / 2);
        ours[c].erase(ours[c].begin());
      }
      EXPECT_TRUE(SameCycle(ours[c], want)) << "contour " << c;
    }
  }
}

class FontLayerTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(UseTestFonts()); }
};

} // namespace

TEST_F(FontLayerTest, FamiliesAreFoundByExactTrueTypeNameWithTheirEm)
{
  struct CASE
  {
    const char* name;
    bool found;
    const char* family; // the family that answers
    int em;
  } cases[] = {
    {"Orvo Test Outlines", true, "Orvo Test Outlines", 1024},
    {"orvo test outlines", false, "", 0}, // the enumeration compares case and all
    {"Orvo Test", false, "", 0},
    {"Orvo Test Cff", false, "", 0}, // CFF outlines are not TrueType's
    {"Arial", true, "Liberation Sans", 2048},
    {"Times New Roman", true, "Liberation Serif", 2048},
    {"Courier New", true, "Liberation Mono", 2048},
    {"Arial Narrow", true, "Liberation Sans Narrow", 2048},
    {"Liberation Sans", true, "Liberation Sans", 2048},
    {"WenQuanYi Micro Hei", true, "WenQuanYi Micro Hei", 2048},
    {"No Such Family", false, "", 0},
    {"", false, "", 0},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    FONTMATCH match;
    ASSERT_EQ(FindTrueTypeFamily(c.name, &match), c.found);
    if (!c.found)
      continue;
    EXPECT_EQ(match.family, c.family);
    EXPECT_EQ(match.unitsPerEm, c.em);
    EXPECT_TRUE(CFontRaster().OpenEm(match.path, match.faceIndex));
  }
  EXPECT_FALSE(CFontRaster().OpenEm(TestFontFolder() + "/OrvoTestCff.otf", 0));
}

TEST_F(FontLayerTest, TestFontRecordsHoldTheGlyfPoints)
{
  // a..f, the space, and 'Z', which the font lacks (its .notdef).
  ExpectFaceMatchesFontTools("Orvo Test Outlines", "97 98 99 100 101 102 32 90");
}

TEST_F(FontLayerTest, LiberationSansRecordsHoldTheGlyfPoints)
{
  ExpectFaceMatchesFontTools("Arial", "all");
}

TEST_F(FontLayerTest, MicroHeiRecordsHoldTheGlyfPoints)
{
  // Latin, kana, common and many-stroked CJK characters, full-width forms.
  ExpectFaceMatchesFontTools("WenQuanYi Micro Hei", "65 103 12354 12450 20013 25991 23383 40845 40857 40060 "
                                                    "39729 29240 40158 38555 22633 65281 65313");
}

TEST_F(FontLayerTest, RecordsFollowTheContourRules)
{
  FONTMATCH match;
  ASSERT_TRUE(FindTrueTypeFamily("Orvo Test Outlines", &match));
  CFontRaster font;
  ASSERT_TRUE(font.OpenEm(match.path, match.faceIndex));
  const auto records = [&](char32_t ch) {
    std::vector<BYTE> bytes(static_cast<std::size_t>(font.GetGlyphOutline(ch, nullptr, 0)));
    font.GetGlyphOutline(ch, bytes.data(), static_cast<int>(bytes.size()));
    std::vector<std::vector<int>> out; // per contour: start x, y, then type and count of each record
    for (std::size_t at = 0; at < bytes.size();)
    {
      TTPOLYGONHEADER h;
      std::memcpy(&h, bytes.data() + at, sizeof h);
      std::vector<int> contour{h.pfxStart.x.value, h.pfxStart.y.value};
      for (std::size_t r = at + sizeof h; r < at + h.cb;)
      {
        TTPOLYCURVE_HEAD c;
        std::memcpy(&c, bytes.data() + r, sizeof c);
        contour.push_back(c.wType);
        contour.push_back(c.cpfx);
        r += sizeof c + c.cpfx * sizeof(POINTFX);
      }
      out.push_back(contour);
      at += h.cb;
    }
    return out;
  };
  using R = std::vector<std::vector<int>>;
  // The square: one line record of the three other corners.
  EXPECT_EQ(records('a'), (R{{64, 0, TT_PRIM_LINE, 3}}));
  // Five off-curve points stay in one spline record that ends on-curve.
  EXPECT_EQ(records('b'), (R{{500, 0, TT_PRIM_QSPLINE, 6}}));
  // Off-curve first: the contour starts at its first on-curve point and
  // closes with a curve back to it; a contour of off-curve points only
  // starts between its last and first point.
  EXPECT_EQ(records('c'), (R{{0, 400, TT_PRIM_LINE, 2, TT_PRIM_QSPLINE, 2}, {700, 100, TT_PRIM_QSPLINE, 5}}));
  EXPECT_EQ(records('d').size(), 25u);
  EXPECT_EQ(records(' ').size(), 0u);

  const int size = font.GetGlyphOutline('a', nullptr, 0);
  EXPECT_EQ(size, 16 + 4 + 3 * 8);
  std::vector<BYTE> small(static_cast<std::size_t>(size) - 1);
  EXPECT_EQ(font.GetGlyphOutline('a', small.data(), size - 1), GDI_ERROR);
  EXPECT_EQ(CFontRaster().GetGlyphOutline('a', nullptr, 0), GDI_ERROR);
  EXPECT_EQ(font.GetGlyphOutline('z', nullptr, 0), GDI_ERROR); // a damaged glyph
}

TEST_F(FontLayerTest, MetricsAndExtentAreInDesignUnits)
{
  FONTMATCH match;
  ASSERT_TRUE(FindTrueTypeFamily("Orvo Test Outlines", &match));
  CFontRaster font;
  ASSERT_TRUE(font.OpenEm(match.path, match.faceIndex));
  OUTLINETEXTMETRIC otm;
  ASSERT_TRUE(font.GetOutlineTextMetrics(&otm));
  EXPECT_EQ(otm.otmTextMetrics.tmAscent, 950);
  EXPECT_EQ(otm.otmTextMetrics.tmDescent, 250);
  EXPECT_EQ(otm.otmTextMetrics.tmHeight, 1200);
  EXPECT_EQ(otm.otmTextMetrics.tmInternalLeading, 1200 - 1024);
  EXPECT_EQ(otm.otmTextMetrics.tmMaxCharWidth, 1798); // the 'e' zigzag reaches furthest
  EXPECT_EQ(otm.otmAscent, 800);
  EXPECT_EQ(otm.otmDescent, -224);
  // The sum of the advances, a missing character counted with its .notdef.
  EXPECT_EQ(font.GetTextExtent("ab a"), 384 + 1024 + 256 + 384);
  EXPECT_EQ(font.GetTextExtent("Z"), 500);
  EXPECT_EQ(CFontRaster().GetTextExtent("a"), -1);
  OUTLINETEXTMETRIC none;
  EXPECT_FALSE(CFontRaster().GetOutlineTextMetrics(&none));
}
