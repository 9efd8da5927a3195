// Pattern stamping along a curve: where the copies sit and how they turn and
// grow, Undo after copies far from the curve with a wide pen, hostile strokes,
// and image copies painted into a layer of another depth.
#include "tools/common/CurveEntry.h"
#include "tools/shapes/PatternLine.h"

#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolBenchTest.h"
#include "tests/tools/shapes/ShapeLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

namespace
{
using PatternLineTest = ToolBenchTest;

int CountNot(CTiledImage& layer, DWORD value)
{
  int n = 0;
  for (int y = 0; y < layer.m_nHeight; ++y)
    for (int x = 0; x < layer.m_nWidth; ++x)
    {
      DWORD v = 0;
      layer.GetPixel(x, y, &v);
      n += v != value;
    }
  return n;
}

TEST(PatternLinePlanTest, CopiesStepsScalesAndAnglesRunFromBeginToEnd)
{
  std::vector<POINT> line(330);
  for (int i = 0; i < 330; ++i)
    line[static_cast<std::size_t>(i)] = {i, 7};
  PATTERNLINE even; // sizes and steps 100, angle 0: every 100 pixels, along the line
  const std::vector<PATTERNPLACE> plain = PlanPatternLine(line.data(), 330, even);
  ASSERT_EQ(plain.size(), 4u);
  for (std::size_t j = 0; j < plain.size(); ++j)
  {
    EXPECT_EQ(plain[j].nIndex, static_cast<int>(100 * j));
    EXPECT_DOUBLE_EQ(plain[j].dScale, 1.0);
    EXPECT_DOUBLE_EQ(plain[j].dAngle, 0.0);
  }

  // 110 pixels, steps 10 to 100: N = 2, copies at 0, 10 and 65; the last one
  // has the End values of proportion and angle.
  PATTERNLINE grow;
  grow.nStep1 = 10;
  grow.nSize1 = 50, grow.nSize2 = 150;
  grow.nAngle1 = 10, grow.nAngle2 = 30;
  const std::vector<PATTERNPLACE> p = PlanPatternLine(line.data(), 110, grow);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].nIndex, 10);
  EXPECT_EQ(p[2].nIndex, 65);
  EXPECT_DOUBLE_EQ(p[0].dScale, 0.5);
  EXPECT_DOUBLE_EQ(p[2].dScale, 1.5);
  EXPECT_NEAR(p[0].dAngle * 180 / M_PI, 10, 1e-9) << "the first copy has Angle Begin";
  EXPECT_NEAR(p[2].dAngle * 180 / M_PI, 30, 1e-9) << "copy N has Angle End";

  // A curve shorter than half of step1 + step2: N = 1, a copy at 0 and one
  // at Step1; the direction of a vertical line.
  std::vector<POINT> down(40);
  for (int i = 0; i < 40; ++i)
    down[static_cast<std::size_t>(i)] = {3, i};
  PATTERNLINE shortLine;
  shortLine.nStep1 = 30;
  const std::vector<PATTERNPLACE> s = PlanPatternLine(down.data(), 40, shortLine);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].nIndex, 30);
  EXPECT_NEAR(s[1].dAngle, M_PI / 2, 1e-9);
}

// Copies drawn 30 pixels from their base point with a pen of 9 lie far
// outside the curve's own box; one Undo takes every one back.
TEST_F(PatternLineTest, UndoTakesBackCopiesFarFromTheCurveWithAWidePen)
{
  CTiledImage* layer = AddLayer(8, Blank(160, 100));
  App().m_nForeIndex = 4;
  const CUndoCheck blank(*layer);
  const POINT ctrl[] = {{20, 20}, {80, 22}, {140, 20}};
  const POINT pts[] = {{0, 0}, {12, 0}, {12, 6}};
  const PATTERNSTROKE strokes[] = {{0, 3}, {3, 0}};
  PATTERNSOURCE pattern;
  pattern.nKind = 1;
  pattern.pPoints = pts, pattern.nPoints = 3;
  pattern.pStrokes = strokes, pattern.nStrokes = 1;
  pattern.ptBase = {-10, -30};
  PATTERNLINE line;
  line.nStep1 = line.nStep2 = 40;
  CLiveStep step;
  ASSERT_TRUE(StampPatternAlongCurve(*layer, ctrl, 3, line, pattern, 9, &step));
  EXPECT_GT(CountNot(*layer, 0), 0);
  int lowest = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x)
    {
      DWORD v = 0;
      layer->GetPixel(x, y, &v);
      if (v)
        lowest = y;
    }
  EXPECT_GT(lowest, 50) << "the copies hang 30 pixels below the curve";
  ASSERT_TRUE(step.Take());
  EXPECT_TRUE(blank.Restored()) << blank.Difference();
}

// A stroke with a negative count or running past the points ends the list:
// what comes after it is not painted, and nothing reaches the rasteriser.
// An empty stroke, which a pattern file may hold, paints nothing and ends
// nothing.
TEST_F(PatternLineTest, HostileStrokeEndsTheStrokeListAndAnEmptyOneIsPassedOver)
{
  const POINT ctrl[] = {{10, 30}, {60, 32}, {110, 30}};
  const POINT pts[] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
  auto stamp = [&](std::vector<PATTERNSTROKE> strokes) {
    CTiledImage* layer = AddLayer(8, Blank(130, 60));
    App().m_nForeIndex = 2;
    PATTERNSOURCE pattern;
    pattern.nKind = 2;
    pattern.pPoints = pts, pattern.nPoints = 4;
    strokes.push_back({4, 0});
    pattern.pStrokes = strokes.data(), pattern.nStrokes = static_cast<int>(strokes.size()) - 1;
    PATTERNLINE line;
    line.nStep1 = line.nStep2 = 30;
    StampPatternAlongCurve(*layer, ctrl, 3, line, pattern, 3, nullptr);
    return ImageBytes(*layer);
  };
  const std::vector<BYTE> first = stamp({{0, 2}});
  EXPECT_NE(first, stamp({{0, 2}, {2, 2}}));
  for (PATTERNSTROKE bad : {PATTERNSTROKE{2, -2}, PATTERNSTROKE{-2, 4}, PATTERNSTROKE{2, 3}, PATTERNSTROKE{INT_MAX, 2}})
    EXPECT_EQ(stamp({{0, 2}, bad, {2, 2}}), first) << bad.nStart << " " << bad.nCount;
  EXPECT_EQ(stamp({{0, 2}, {2, 0}, {2, 2}}), stamp({{0, 2}, {2, 2}}));
}

// A stroke through a point far outside any editor, as a damaged file may
// hold, is skipped; the strokes after it are still drawn.
TEST_F(PatternLineTest, StrokeThroughAFarPointIsSkipped)
{
  const POINT ctrl[] = {{10, 30}, {60, 32}, {110, 30}};
  auto stamp = [&](POINT far) {
    const POINT pts[] = {{0, 0}, far, {0, 8}, {8, 8}};
    const PATTERNSTROKE strokes[] = {{0, 2}, {2, 2}, {4, 0}};
    CTiledImage* layer = AddLayer(8, Blank(130, 60));
    App().m_nForeIndex = 2;
    PATTERNSOURCE pattern;
    pattern.nKind = 2;
    pattern.pPoints = pts, pattern.nPoints = 4;
    pattern.pStrokes = strokes, pattern.nStrokes = 2;
    PATTERNLINE line;
    line.nStep1 = line.nStep2 = 30;
    StampPatternAlongCurve(*layer, ctrl, 3, line, pattern, 3, nullptr);
    return ImageBytes(*layer);
  };
  const std::vector<BYTE> near = stamp({8, 0});
  const std::vector<BYTE> far = stamp({2000000000, 0});
  EXPECT_NE(far, near);
  EXPECT_NE(far, ImageBytes(*AddLayer(8, Blank(130, 60)))) << "the second stroke is drawn";
}

// An image copy paints the source's colour: the nearest palette entry on an
// indexed layer, the colour itself on a 24-bit one; the colour rule leaves
// out or keeps the listed colours.
TEST_F(PatternLineTest, ImageCopiesPaintTheSourceColourInAnotherDepth)
{
  CTiledImage* source24 = AddLayer(24, {"0101", "0101", "0101", "0101"}, {0x0000FA, 0xFF0000});
  DWORD red = 0, blue = 0; // as COLORREFs
  source24->GetPixel(0, 0, &red);
  source24->GetPixel(1, 0, &blue);
  ASSERT_NE(red, blue);
  const POINT ctrl[] = {{10, 20}, {30, 20}, {50, 20}};
  PATTERNLINE line;
  line.nStep1 = line.nStep2 = 200; // one copy at the start
  PATTERNIMAGE image;
  image.pSource = source24;
  PATTERNSOURCE pattern;
  pattern.nKind = 0;
  pattern.pImage = &image;

  CTiledImage* indexed = AddLayer(8, Blank(60, 40));
  for (int i = 0; i < 256; ++i)
    indexed->m_pPalette[i] = RGBQUAD{128, 128, 128, 0};
  indexed->m_pPalette[5] = RGBQUAD{GetBValue(red), GetGValue(red), GetRValue(red), 0};
  indexed->m_pPalette[9] = RGBQUAD{GetBValue(blue), GetGValue(blue), GetRValue(blue), 0};
  ASSERT_TRUE(StampPatternAlongCurve(*indexed, ctrl, 3, line, pattern, 1, nullptr));
  std::vector<int> seen(256);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
    {
      DWORD v = 0;
      indexed->GetPixel(x, y, &v);
      ++seen[v & 0xFF];
    }
  EXPECT_EQ(seen[5], 8);
  EXPECT_EQ(seen[9], 8);
  EXPECT_EQ(seen[0], 60 * 40 - 16);

  // "Don't paste following colors" with blue: only red reaches a 24-bit layer.
  image.bSelectColor = TRUE;
  image.nInclude = 1;
  image.colors = {blue};
  CTiledImage* rgb = AddLayer(24, Blank(60, 40), {RGB(1, 2, 3)});
  ASSERT_TRUE(StampPatternAlongCurve(*rgb, ctrl, 3, line, pattern, 1, nullptr));
  int reds = 0, blues = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
    {
      DWORD v = 0;
      rgb->GetPixel(x, y, &v);
      reds += v == red;
      blues += v == blue;
    }
  EXPECT_EQ(reds, 8);
  EXPECT_EQ(blues, 0);

  // "Paste following colors" with blue: only blue.
  image.nInclude = 0;
  CTiledImage* onlyBlue = AddLayer(24, Blank(60, 40), {RGB(1, 2, 3)});
  ASSERT_TRUE(StampPatternAlongCurve(*onlyBlue, ctrl, 3, line, pattern, 1, nullptr));
  reds = blues = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
    {
      DWORD v = 0;
      onlyBlue->GetPixel(x, y, &v);
      reds += v == red;
      blues += v == blue;
    }
  EXPECT_EQ(reds, 0);
  EXPECT_EQ(blues, 8);
}
// The image copies as they were first written: every pixel of a copy's box
// maps back through the inverse turn on its own, truncated, and is painted
// when it lands inside the source and passes the colour rule.
void StampPixelByPixel(CTiledImage& layer, const POINT* ctrl, int count, const PATTERNLINE& line,
                       const PATTERNSOURCE& pattern)
{
  std::vector<POINT> pts(ctrl, ctrl + count), buf;
  CPathRaster raster;
  int n = count;
  ASSERT_EQ(RasterIntoBuffer(buf, [&](POINT* o, int cap) {
              std::copy(ctrl, ctrl + count, pts.begin());
              n = count;
              return raster.RasterizeThroughPoints(pts.data(), &n, FALSE, o, cap);
            }),
            TR_SUCCESS);
  const POINT* pixels = static_cast<const POINT*>(raster.m_pOut);
  const PATTERNIMAGE& image = *pattern.pImage;
  CTiledImage& src = *image.pSource;
  const int w = src.m_nWidth, h = src.m_nHeight;
  for (const PATTERNPLACE& at : PlanPatternLine(pixels, raster.m_nOut, line))
  {
    const POINT p = pixels[at.nIndex];
    if (at.dScale == 0)
      continue;
    LONG left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, {1.0 * w, 0.0}, {1.0 * w, 1.0 * h}, {0.0, 1.0 * h}})
    {
      const double u = (cx - pattern.ptBase.x) * at.dScale, v = (cy - pattern.ptBase.y) * at.dScale;
      const LONG qx = static_cast<LONG>(std::floor(std::cos(at.dAngle) * u - std::sin(at.dAngle) * v + p.x));
      const LONG qy = static_cast<LONG>(std::floor(std::sin(at.dAngle) * u + std::cos(at.dAngle) * v + p.y));
      left = std::min(left, qx - 1), top = std::min(top, qy - 1);
      right = std::max(right, qx + 2), bottom = std::max(bottom, qy + 2);
    }
    const double ca = std::cos(-at.dAngle), sa = std::sin(-at.dAngle);
    for (LONG y = top; y < bottom; ++y)
    {
      const double dx0 = left - p.x, dy = y - p.y;
      const double sx0 = (ca * dx0 - sa * dy) / at.dScale + pattern.ptBase.x;
      const double sy0 = (sa * dx0 + ca * dy) / at.dScale + pattern.ptBase.y;
      for (LONG k = 0; k < right - left; ++k)
      {
        const double sx = sx0 + static_cast<double>(k) * (ca / at.dScale);
        const double sy = sy0 + static_cast<double>(k) * (sa / at.dScale);
        if (!(sx > -1 && sx < w && sy > -1 && sy < h))
          continue;
        DWORD v = 0;
        src.GetPixel(static_cast<int>(sx), static_cast<int>(sy), &v);
        const bool listed = std::find(image.colors.begin(), image.colors.end(), v) != image.colors.end();
        if (image.bSelectColor && listed != (image.nInclude == 0))
          continue;
        DWORD raw = 0;
        src.GetPixelRaw(&raw, static_cast<int>(sx), static_cast<int>(sy));
        const LONG x = left + k;
        if (x >= 0 && y >= 0 && x < layer.m_nWidth && y < layer.m_nHeight)
          layer.SetPixelRaw(raw, static_cast<int>(x), static_cast<int>(y));
      }
    }
  }
}

// Turned, shrunk and grown copies, straight and on a bend, with the base
// point inside, at a corner and outside the source, copies running over the
// layer's edges, in both depths and with the colour rule: the layer ends
// exactly as with the pixel-by-pixel mapping.
TEST_F(PatternLineTest, ImageCopiesMatchThePixelByPixelMapping)
{
  struct CASE
  {
    const char* name;
    WORD bits;
    int size1, size2, angle1, angle2, step;
    POINT base;
    bool straight, colourRule;
  };
  const CASE cases[] = {
    {"unturned full size, straight", 24, 100, 100, 0, 0, 23, {6, 4}, true, false},
    {"unturned, base outside, over the edges", 24, 100, 100, 0, 0, 37, {-20, 30}, true, false},
    {"turned 30 to 120 on a bend", 24, 100, 100, 30, 120, 19, {6, 4}, false, false},
    {"shrunk to grown, turned", 24, 40, 260, -45, 200, 17, {0, 0}, false, false},
    {"grown, quarter turns", 24, 230, 230, 90, 90, 29, {13, 9}, true, false},
    {"indexed, turned and scaled", 8, 70, 180, 15, 75, 21, {3, 11}, false, false},
    {"colour rule, turned", 24, 130, 90, 10, 170, 19, {6, 4}, false, true},
    {"indexed colour rule, unturned", 8, 100, 100, 0, 0, 31, {6, 4}, true, true},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows;
    for (int y = 0; y < 9; ++y)
    {
      std::string r;
      for (int x = 0; x < 13; ++x)
        r += static_cast<char>('1' + (x * 3 + y * 5) % 7);
      rows.push_back(r);
    }
    const std::vector<DWORD> colours = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x808080};
    CTiledImage* source = AddLayer(c.bits, rows, colours);
    PATTERNIMAGE image;
    image.pSource = source;
    if (c.colourRule)
    {
      image.bSelectColor = TRUE;
      image.nInclude = 1;
      DWORD a = 0, b = 0;
      source->GetPixel(0, 0, &a);
      source->GetPixel(1, 0, &b);
      image.colors = {a, b};
    }
    PATTERNSOURCE pattern;
    pattern.nKind = 0;
    pattern.pImage = &image;
    pattern.ptBase = c.base;
    PATTERNLINE line;
    line.nSize1 = c.size1, line.nSize2 = c.size2;
    line.nAngle1 = c.angle1, line.nAngle2 = c.angle2;
    line.nStep1 = line.nStep2 = c.step;
    const POINT straight[] = {{2, 30}, {60, 30}, {118, 30}};
    const POINT bend[] = {{4, 50}, {60, 12}, {116, 58}};
    const POINT* ctrl = c.straight ? straight : bend;
    CTiledImage* stamped = AddLayer(c.bits, Blank(120, 70), colours);
    CTiledImage* expected = AddLayer(c.bits, Blank(120, 70), colours);
    ASSERT_TRUE(StampPatternAlongCurve(*stamped, ctrl, 3, line, pattern, 1, nullptr));
    StampPixelByPixel(*expected, ctrl, 3, line, pattern);
    EXPECT_GT(CountNot(*expected, 0), 200);
    EXPECT_EQ(ImageBytes(*stamped), ImageBytes(*expected));
  }
}
} // namespace
