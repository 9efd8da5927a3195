// The gradient page's engine state: the profile's per-command sets and curve
// text, Change Palette, and the template read from 8-bit BMP, PCX and TIFF
// files that PIL writes (greys compared with PIL's own), zoomed, inverted and
// reloaded.
#include "tools/shapes/GradientState.h"

#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/shapes/GradientTemplate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
std::vector<std::pair<long, long>> Pairs(const std::vector<POINT>& pts)
{
  std::vector<std::pair<long, long>> out;
  for (const POINT& p : pts)
    out.emplace_back(p.x, p.y);
  return out;
}
using P = std::vector<std::pair<long, long>>;

class GradientStateTest : public ::testing::Test
{
protected:
  GradientStateTest() { InstallImageFileLoader(); }
  ~GradientStateTest() override { SetImageFileLoader(nullptr); }

  // A w x h picture by PIL at path (mode "L" saved as format, or "RGB"),
  // pixel (x, y) = (x * 7 + y * 13) % 256; returns PIL's greys row by row.
  std::vector<int> Write(const std::string& name, const char* format, int w, int h, bool rgb = false)
  {
    const std::string path = m_bench.Folder() + "/" + name;
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "w, h = " + std::to_string(w) + ", " + std::to_string(h) + "\n"
        "im = Image.new('L', (w, h))\n"
        "im.putdata([(x * 7 + y * 13) % 256 for y in range(h) for x in range(w)])\n"
        "im = im.convert('P') if '" + format + "' == 'PCX' else im\n"
        "im = im.convert('RGB') if " + (rgb ? "True" : "False") + " else im\n"
        "im.save(sys.argv[1], '" + format + "')\n"
        "back = Image.open(sys.argv[1]).convert('L')\n"
        "print(' '.join(str(v) for v in back.getdata()))\n";
    const std::string scriptPath = m_bench.Folder() + "/make.py";
    std::ofstream(scriptPath) << script;
    FILE* p = popen(("/usr/bin/python3 " + scriptPath + " '" + path + "'").c_str(), "r");
    std::string out;
    char buf[4096];
    while (p && fgets(buf, sizeof buf, p))
      out += buf;
    if (p)
      pclose(p);
    std::istringstream in(out);
    std::vector<int> greys;
    for (int v; in >> v;)
      greys.push_back(v);
    m_path = path;
    return greys;
  }
  static std::vector<int> Greys(CTiledImage& t)
  {
    std::vector<int> v;
    for (BYTE b : ImageBytes(t))
      v.push_back(b);
    return v;
  }

  CToolBench m_bench;
  std::string m_path;
};
} // namespace

TEST_F(GradientStateTest, CommandSetsLiveInTheProfile)
{
  m_bench.App().m_nPenOpacity = 60;
  {
    CGradientState fresh;
    // A fresh profile: dither 2, the straight curve, the pen bar's opacity.
    EXPECT_EQ(fresh.m_settings.nOpacity, 60);
    EXPECT_EQ(fresh.m_settings.nDither, 2);
    EXPECT_EQ(Pairs(fresh.m_settings.curve), (P{{0, 0}, {100, 100}}));
    fresh.m_settings.nDither = 7;
    fresh.m_settings.curve = {{0, 10}, {40, 60}, {100, 90}};
    fresh.SelectCommand(GRADIENT_DARKEN);
    EXPECT_EQ(fresh.m_settings.nDither, 2);
    EXPECT_EQ(fresh.m_settings.nOpacity, 100);
    EXPECT_EQ(fresh.m_settings.curve.size(), 2u);
    fresh.SelectCommand(GRADIENT_OVERLAID);
    EXPECT_EQ(fresh.m_settings.nDither, 7);
    EXPECT_EQ(fresh.m_settings.nOpacity, 60);
    EXPECT_EQ(Pairs(fresh.m_settings.curve), (P{{0, 10}, {40, 60}, {100, 90}}));
  }
  // The written curve text: count, x and value pairs, ending in a blank
  // (which the profile's reader trims).
  EXPECT_EQ(GetProfileString("Gradient", "SPline0"), "3 0 90 40 40 100 10");
  EXPECT_EQ(FormatGradientCurve({{0, 0}, {100, 100}}), "2 0 100 100 0 ");
}

TEST_F(GradientStateTest, HostileCurveTextsStayWithinTenPoints)
{
  std::string many = "100";
  for (int i = 0; i < 100; ++i)
    many += " " + std::to_string(i) + " 50";
  const struct
  {
    std::string text;
    std::size_t points;
  } cases[] = {
      {many, 10},                 // the count claims 100
      {"100 0 100 50", 2},        // numbers missing
      {"12 1 2 3", 2},            // a pair without its value
      {"1 0 0", 2},               // count below 2: the default
      {"101 0 0 1 1", 2},         // count above 100: the default
      {std::string(2000, '9'), 2} // one huge number
  };
  for (const auto& c : cases)
  {
    const std::vector<POINT> pts = ParseGradientCurve(c.text);
    EXPECT_EQ(pts.size(), c.points) << c.text.substr(0, 20);
  }
  EXPECT_EQ(Pairs(ParseGradientCurve("3 0 100 50 25 100 0")), (P{{0, 0}, {50, 75}, {100, 100}}));
  // Fewer than two different points would trace to nothing: the default.
  for (const char* damaged : {"3 0 100", "2 40 60 40 60", "4 7 7 7 7 7 7 7 7", "2 -5 300 -9 999"})
    EXPECT_EQ(Pairs(ParseGradientCurve(damaged)), (P{{0, 0}, {100, 100}})) << damaged;
}

TEST_F(GradientStateTest, ChangePaletteRampsTheRangeAndRecordsIt)
{
  auto layer = MakeFixture(8, 16, 16);
  m_bench.App().m_crForeColor = RGB(255, 0, 0);
  m_bench.App().m_crBackColor = RGB(0, 0, 255);
  const RGBQUAD before9 = layer->m_pPalette[9], before60 = layer->m_pPalette[60];
  ApplyGradientPalette(*layer, 10, 50);
  EXPECT_EQ(m_bench.App().m_nForeIndex, 10);
  EXPECT_EQ(m_bench.App().m_nBackIndex, 59);
  EXPECT_GE(layer->m_pPalette[10].rgbRed, 250);
  EXPECT_GT(layer->m_pPalette[59].rgbBlue, 200);
  EXPECT_GT(layer->m_pPalette[35].rgbGreen, 150); // red to blue through green
  EXPECT_EQ(std::memcmp(&layer->m_pPalette[9], &before9, sizeof before9), 0);
  EXPECT_EQ(std::memcmp(&layer->m_pPalette[60], &before60, sizeof before60), 0);
  const RGBQUAD& f = layer->m_pPalette[10];
  EXPECT_EQ(m_bench.App().m_crForeColor, RGB(f.rgbRed, f.rgbGreen, f.rgbBlue));
  EXPECT_EQ(layer->m_nSepType, 3);
  EXPECT_EQ(layer->m_aSepRange[0].first, 10);
  EXPECT_EQ(layer->m_aSepRange[0].count, 50);
  // Every gradient tool's page reads that range.
  CGradientState page;
  page.BindImage(layer.get());
  EXPECT_TRUE(page.m_settings.bPaletteMode);
  EXPECT_EQ(page.m_settings.nPaletteBegin, 10);
  EXPECT_EQ(page.m_settings.nPaletteLen, 50);
  EXPECT_EQ(LimitPaletteLen(200, 100), 55);
  EXPECT_EQ(LimitPaletteLen(10, 50), 50);
}

TEST_F(GradientStateTest, TemplatesFromPilFilesHaveItsGreys)
{
  const std::pair<const char*, const char*> files[] = {{"t.bmp", "BMP"}, {"t.pcx", "PCX"}, {"t.tif", "TIFF"}};
  for (const auto& [name, format] : files)
  {
    const std::vector<int> pil = Write(name, format, 24, 18);
    ASSERT_EQ(pil.size(), 24u * 18) << format;
    auto t = LoadGradientTemplate(m_path.c_str());
    ASSERT_TRUE(t) << format;
    EXPECT_TRUE(t->m_bRepeat);
    EXPECT_EQ(Greys(*t), pil) << format;
  }
  Write("rgb.bmp", "BMP", 8, 8, true);
  EXPECT_FALSE(LoadGradientTemplate(m_path.c_str()));
  Write("bad.bmp", "BMP", 8, 8);
  std::ofstream(m_path, std::ios::trunc) << "not a picture";
  EXPECT_FALSE(LoadGradientTemplate(m_path.c_str()));
  EXPECT_EQ(m_bench.Host().m_messages, (std::vector<int>{GRADIENT_STRING_TEMPLATE_8BIT, GRADIENT_STRING_TEMPLATE_READ}));
}

TEST_F(GradientStateTest, ZoomStepsInvertAndReload)
{
  const struct
  {
    int from, in, out;
  } steps[] = {{1, 2, -2}, {-2, 1, -3}, {-3, 1, -4}, {-4, -2, -5}, {2, 3, 1}, {3, 4, 2}, {0, 1, -2}, {-1, 1, -2}};
  for (const auto& s : steps)
  {
    EXPECT_EQ(ZoomInStep(s.from), s.in) << s.from;
    EXPECT_EQ(ZoomOutStep(s.from), s.out) << s.from;
  }

  const std::vector<int> pil = Write("z.bmp", "BMP", 40, 30);
  CGradientState state;
  state.m_settings.nStyle = GRADIENT_STYLE_TEMPLATE;
  state.m_nZoomT = 5;
  state.OnLoadTemplate(m_path.c_str());
  EXPECT_EQ(state.m_nZoomT, 1); // a load resets the step
  EXPECT_EQ(CGradientState::TemplateName(), m_path);
  ASSERT_TRUE(state.ZoomOut());
  EXPECT_EQ(state.m_nZoomT, -2);
  EXPECT_EQ(state.Template()->m_nWidth, 20);
  ASSERT_TRUE(state.ZoomOut());
  EXPECT_EQ(state.m_nZoomT, -3);
  EXPECT_EQ(state.Template()->m_nHeight, 10);
  ASSERT_TRUE(state.ZoomIn());
  EXPECT_EQ(state.m_nZoomT, 1);
  // Inverted in memory, then a zoom reads the file's greys again.
  state.Invert();
  EXPECT_EQ(Greys(*state.Template())[0], 255 - pil[0]);
  ASSERT_TRUE(state.ZoomIn());
  EXPECT_EQ(state.m_nZoomT, 2);
  ASSERT_EQ(state.Template()->m_nWidth, 80);
  EXPECT_EQ(Greys(*state.Template())[81], pil[0]);
  EXPECT_EQ(Greys(*state.Template())[2], pil[1]);

  // A reload that fails keeps the template (the step moves on).
  CTiledImage* kept = state.Template();
  std::ofstream(m_path, std::ios::trunc) << "gone";
  EXPECT_FALSE(state.ZoomIn());
  EXPECT_EQ(state.Template(), kept);
  EXPECT_EQ(state.Template()->m_nWidth, 80);
  EXPECT_EQ(state.m_nZoomT, 3);
}

TEST_F(GradientStateTest, ZoomLimitsBeepAndKeepTheTemplate)
{
  // The enlarge test in 64 bits: 50000 x 50000 x 2 x 2 passes the int range.
  auto big = std::make_unique<CTiledImage>();
  big->Create(50000, 50000, 8, 0xFF);
  CTiledImage* raw = big.get();
  auto same = ZoomTemplate(std::move(big), 2);
  EXPECT_EQ(same.get(), raw);
  EXPECT_EQ(m_bench.Host().m_nBeeps, 1);
  auto small = std::make_unique<CTiledImage>();
  small->Create(3, 3, 8, 0xFF);
  raw = small.get();
  EXPECT_EQ(ZoomTemplate(std::move(small), -2).get(), raw);
  EXPECT_EQ(m_bench.Host().m_nBeeps, 2);
  EXPECT_FALSE(CanEnlargeTemplate(50000, 50000, 1));
  EXPECT_TRUE(CanEnlargeTemplate(500, 500, 1)); // the next step, 2, gives 1,000,000
  EXPECT_FALSE(CanReduceTemplate(3, 3, -2));
}

// A zoom step from a damaged profile, up to the ends of the int range: the
// page starts over at step 1 with the template as drawn, and a zoom by such
// a step beeps and keeps the template.
TEST_F(GradientStateTest, ZoomStepsOfAnyIntFromTheProfile)
{
  Write("wild.bmp", "BMP", 40, 30);
  WriteWindowsProfileString("DryPen", "TemplateName", m_path.c_str());
  int beeps = m_bench.Host().m_nBeeps;
  for (int step : {INT_MAX, INT_MIN, 65, -65})
  {
    WriteProfileInt("Gradient", "m_nZoomT", step);
    {
      CGradientState state;
      EXPECT_EQ(state.m_nZoomT, 1) << step;
      ASSERT_NE(state.Template(), nullptr);
      EXPECT_EQ(state.Template()->m_nWidth, 40) << step;
    }
    auto t = LoadGradientTemplate(m_path.c_str());
    ASSERT_NE(t, nullptr);
    CTiledImage* raw = t.get();
    EXPECT_EQ(ZoomTemplate(std::move(t), step).get(), raw) << step;
    EXPECT_EQ(m_bench.Host().m_nBeeps, ++beeps) << step;
  }
}

TEST_F(GradientStateTest, CurvePointsFarOutsideThePercentRangeStillBuildTables)
{
  GRADIENTSETTINGS s;
  s.curve = ParseGradientCurve("3 0 0 2000000000 -2000000000 100 100");
  std::vector<int> table;
  BuildRampTable(s, 1000, table);
  BuildThresholdTable(s, 255, table);
  ASSERT_EQ(s.curve.size(), 3u);
  EXPECT_EQ(s.curve[1].x, 100); // held in the percent range
  EXPECT_EQ(s.curve[1].y, 100);
}
