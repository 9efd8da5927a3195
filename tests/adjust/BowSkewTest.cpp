// Bow and skew correction: the shift length and the checks, the lifted
// columns against a pixel-by-pixel reference at both zooms and both ways of
// moving columns, the streamed TIFF source against the same image as a layer,
// Esc in either pass, and the result file as libtiff's tools and PIL read it.
#include "adjust/BowSkew.h"
#include "fileio/ImageFile.h"
#include "imaging/BitOps.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

BOWSKEWPARAMS Distance(double mm, int op = BOWSKEW_BOW, int zoom = 1)
{
  BOWSKEWPARAMS p;
  p.nOperator = op;
  p.nMeasure = BOWSKEW_DISTANCE;
  p.dDistance = mm;
  p.nZoom = zoom;
  return p;
}

BOWSKEWPARAMS Angle(double degrees, int op = BOWSKEW_BOW, int zoom = 1)
{
  BOWSKEWPARAMS p = Distance(0, op, zoom);
  p.nMeasure = BOWSKEW_ANGLE;
  p.dDegree = degrees;
  return p;
}

// A plan whose L is exactly the given number of pixels (distance mode at
// 254 dpi: 0.1 mm per pixel).
BOWSKEWPLAN PlanWithShift(int L, int op, int zoom, int w, int h)
{
  BOWSKEWPLAN plan;
  EXPECT_EQ(PlanBowSkew(Distance(L / 10.0 / zoom, op, zoom), w, h, 254, &plan), 0);
  EXPECT_EQ(plan.nShift, L);
  return plan;
}

// A random 1-bit layer (fixed seed).
std::unique_ptr<CTiledImage> RandomBits(int w, int h, unsigned seed)
{
  auto image = std::make_unique<CTiledImage>();
  image->AllocateTiles(w, h, 1, 4, 0, 0);
  image->m_nDpi = 254;
  std::mt19937 rng(seed);
  std::vector<BYTE> row((w + 7) / 8);
  for (int y = 0; y < h; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng());
    image->WriteRowBits(row.data(), y);
  }
  return image;
}

std::vector<BYTE> Pixels(CTiledImage& image)
{
  std::vector<BYTE> all(static_cast<std::size_t>(image.m_nWidth) * image.m_nHeight);
  for (int y = 0; y < image.m_nHeight; ++y)
    image.ReadRow(all.data() + static_cast<std::size_t>(y) * image.m_nWidth, y);
  return all;
}

// What the result must hold, pixel by pixel: the source enlarged by the
// zoom, placed top rows down, column x lifted by its shift.
std::vector<BYTE> Reference(CTiledImage& source, const BOWSKEWPLAN& p)
{
  const std::vector<BYTE> src = Pixels(source);
  const long long W = p.nWidth, L = p.nShift;
  std::vector<BYTE> out(static_cast<std::size_t>(p.nWidth) * p.nHeight, 0);
  for (int x = 0; x < p.nWidth; ++x)
  {
    const long long s = p.nOperator == BOWSKEW_SKEW ? x * L / W : 2 * L * (x < W / 2 ? x : W - x) / W;
    for (int y = 0; y < p.nHeight; ++y)
    {
      const long long from = y + s - p.nTop;
      if (from >= 0 && from < static_cast<long long>(source.m_nHeight) * p.nZoom)
        out[static_cast<std::size_t>(y) * p.nWidth + x] =
          src[static_cast<std::size_t>(from / p.nZoom) * source.m_nWidth + x / p.nZoom];
    }
  }
  return out;
}

std::string SaveTiff(CTiledImage& image, const std::string& path, int plexo)
{
  const int old = g_nPlexoTiff;
  g_nPlexoTiff = plexo;
  CImageFile file;
  file.Save(path.c_str(), &image, IMAGEFILE_TIFF);
  g_nPlexoTiff = old;
  return path;
}

std::string RunAndRead(const std::string& command)
{
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r"))
  {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
      out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// The string id f throws, 0 when it returns.
template <class F>
int ThrownId(F f)
{
  try
  {
    f();
  }
  catch (int id)
  {
    return id;
  }
  return 0;
}

TEST(BowSkewTest, ShiftLengthAndChecksFollowTheTable)
{
  struct Case
  {
    const char* name;
    BOWSKEWPARAMS params;
    int w, h, dpi;
    int id = 0, L = 0, top = 0, W = 0, H = 0, resolution = 0;
  };
  const Case cases[] = {
    {"10 mm at 300 dpi", Distance(10), 100, 50, 300, 0, 118, 118, 100, 168, 300},
    {"zoom 3 triples width, rows and dpi", Distance(10, BOWSKEW_SKEW, 3), 100, 50, 300, 0, 354, 354, 300, 504, 900},
    {"angle 0", Angle(0), 100, 50, 300, IDS_BAD_SHIFT_LENGTH},
    {"-5 degrees is 355, a negative tangent", Angle(-5), 100, 50, 300, IDS_BAD_SHIFT_LENGTH},
    {"-365 degrees is 355 too", Angle(-365), 100, 50, 300, IDS_BAD_SHIFT_LENGTH},
    {"45 degrees, skew", Angle(45, BOWSKEW_SKEW), 100, 50, 300, 0, 100, 100, 100, 150, 300},
    {"45 degrees, bow over half the width", Angle(45), 100, 50, 300, 0, 50, 50, 100, 100, 300},
    {"405 degrees is 45", Angle(405, BOWSKEW_SKEW), 100, 50, 300, 0, 100, 100, 100, 150, 300},
    {"L of 1 is too short", Distance(0.1), 100, 50, 254, IDS_BAD_SHIFT_LENGTH},
    {"L of 2 is the least", Distance(0.2), 100, 50, 254, 0, 2, 2, 100, 52, 254},
    {"zoom 0", Distance(10, BOWSKEW_BOW, 0), 100, 50, 300, IDS_ZOOM_TIME_ERROR},
    {"zoom 9", Distance(10, BOWSKEW_BOW, 9), 100, 50, 300, IDS_ZOOM_TIME_ERROR},
    // The bow of an odd width lifts its middle column by L (W + 1) / W: at
    // L >= W that is more than L, and the result is made that much taller.
    {"bow with L above an odd W", Distance(4.0), 17, 4, 254, 0, 40, 42, 17, 46, 254},
    {"skew with L above W needs no more", Distance(4.0, BOWSKEW_SKEW), 17, 4, 254, 0, 40, 40, 17, 44, 254},
    // Near 90 degrees the tangent has no bound: refused before anything is made.
    {"90 degrees", Angle(90), 1000, 50, 300, IDS_BAD_SHIFT_LENGTH},
    {"89.99999 degrees", Angle(89.99999, BOWSKEW_SKEW), 20000, 50, 300, IDS_BAD_SHIFT_LENGTH},
    {"a distance beyond an int", Distance(1e12), 100, 50, 300, IDS_BAD_SHIFT_LENGTH},
    {"a width beyond an int", Distance(10, BOWSKEW_BOW, 8), INT_MAX / 4, 50, 300, IDS_BAD_SHIFT_LENGTH},
    {"more tiles than the model counts", Distance(1000), 2000000000, 100000000, 300, IDS_BAD_SHIFT_LENGTH},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    BOWSKEWPLAN plan;
    ASSERT_EQ(PlanBowSkew(c.params, c.w, c.h, c.dpi, &plan), c.id);
    if (c.id)
      continue;
    EXPECT_EQ(plan.nShift, c.L);
    EXPECT_EQ(plan.nTop, c.top);
    EXPECT_EQ(plan.nWidth, c.W);
    EXPECT_EQ(plan.nHeight, c.H);
    EXPECT_EQ(plan.nDpi, c.resolution);
  }
}

TEST(BowSkewTest, ColumnsRiseAsTheReferenceOnASmallFixture)
{
  CToolBench bench;
  struct Case
  {
    int op, zoom, w, L;
  };
  const Case cases[] = {
    {BOWSKEW_SKEW, 1, 16, 6}, {BOWSKEW_BOW, 1, 16, 6},  {BOWSKEW_BOW, 1, 17, 6},  {BOWSKEW_SKEW, 1, 17, 40},
    {BOWSKEW_BOW, 1, 17, 40}, {BOWSKEW_BOW, 3, 16, 12}, {BOWSKEW_SKEW, 3, 17, 7}, {BOWSKEW_BOW, 2, 15, 33},
    // Rows many bytes wide: runs of lifted columns span whole bytes and
    // tiles, and at zoom 3 neighbouring lifts share a source row in a
    // pattern that repeats every three result rows.
    {BOWSKEW_BOW, 1, 3001, 11}, {BOWSKEW_SKEW, 1, 3001, 25}, {BOWSKEW_BOW, 3, 1003, 37}, {BOWSKEW_SKEW, 3, 1003, 5},
    {BOWSKEW_BOW, 8, 411, 19},
  };
  for (const Case& c : cases)
    for (long long window : {64LL << 20, 0LL})
    {
      SCOPED_TRACE("op " + std::to_string(c.op) + " zoom " + std::to_string(c.zoom) + " w " + std::to_string(c.w) +
                   " L " + std::to_string(c.L) + (window ? " by rows" : " one column at a time"));
      auto source = RandomBits(c.w, 4, 7 + c.w + c.L);
      const BOWSKEWPLAN plan = PlanWithShift(c.L, c.op, c.zoom, c.w, 4);
      auto result = std::make_unique<CTiledImage>();
      result->AllocateTiles(plan.nWidth, plan.nHeight, 1, 4, 0, 0);
      result->m_nDpi = plan.nDpi;
      auto table = BuildBitExpandTable(plan.nZoom);
      // The layer path writes each result row once; a file source is placed
      // and then shifted, by rows through a ring or one column at a time.
      if (window)
      {
        auto fromLayer = BuildBowSkewFromLayer(source.get(), plan);
        EXPECT_EQ(Pixels(*fromLayer), Reference(*source, plan));
      }
      std::vector<BYTE> placed(plan.nWidth / 8 + 16);
      for (int y = 0; y < 4; ++y)
      {
        source->ReadRowBits(placed.data(), y);
        ExpandBits(placed.data(), placed.data(), c.w, c.zoom, table.get());
        for (int j = 0; j < c.zoom; ++j)
          result->WriteRowBits(placed.data(), plan.nTop + y * c.zoom + j);
      }
      ShiftBowSkewColumns(result.get(), plan, window);
      EXPECT_EQ(Pixels(*result), Reference(*source, plan));
      EXPECT_EQ(result->m_nDpi, 254 * c.zoom);
    }
}

// A result of many tile bands is made in bands on threads, each band with a
// ring of its own that starts part-way down the source: every band, the
// first rows above the source and the last below it included, gives the
// rows of the one-pass reference.
TEST(BowSkewTest, ResultMadeInBandsGivesTheReferenceRows)
{
  CToolBench bench;
  for (int zoom : {1, 3})
    for (int op : {BOWSKEW_BOW, BOWSKEW_SKEW})
    {
      SCOPED_TRACE("zoom " + std::to_string(zoom) + " op " + std::to_string(op));
      auto source = RandomBits(203, 3000, 11u + static_cast<unsigned>(zoom + op));
      const BOWSKEWPLAN plan = PlanWithShift(61, op, zoom, 203, 3000);
      auto fromLayer = BuildBowSkewFromLayer(source.get(), plan);
      // At least two tile bands, so at least two bands.
      ASSERT_GT(plan.nHeight, std::max(fromLayer->m_nInterleave, 1) * fromLayer->m_nTileHeight);
      EXPECT_EQ(Pixels(*fromLayer), Reference(*source, plan));
    }
}

TEST(BowSkewTest, OddWidthMiddleColumnRisesByLTimesWPlusOneOverW)
{
  CToolBench bench;
  // One black row at the bottom of a 17 x 4 layer: each column's black
  // pixel shows its lift.
  auto source = std::make_unique<CTiledImage>();
  source->AllocateTiles(17, 4, 1, 4, 0, 0);
  source->FillRowSpan(1, 3, 0, 17);
  for (int L : {6, 40})
  {
    const BOWSKEWPLAN plan = PlanWithShift(L, BOWSKEW_BOW, 1, 17, 4);
    auto result = BuildBowSkewFromLayer(source.get(), plan);
    DWORD px = 0;
    const int lift = L * 18 / 17;
    const int row = plan.nTop + 3 - lift;
    ASSERT_GE(row, 0) << "the middle column left the canvas at L " << L;
    result->GetPixelRaw(&px, 8, row);
    EXPECT_NE(px, 0u) << "L " << L;
    result->GetPixelRaw(&px, 0, plan.nTop + 3);
    EXPECT_NE(px, 0u) << "the edge column stays at L " << L;
  }
}

TEST(BowSkewTest, StreamedTiffGivesTheLayersResultAndRefusesOtherFiles)
{
  CToolBench bench;
  auto source = RandomBits(45, 23, 3);
  for (int zoom : {1, 3})
    for (int plexo : {0, 1})
    {
      SCOPED_TRACE("zoom " + std::to_string(zoom) + " PackBits " + std::to_string(plexo));
      const std::string path = SaveTiff(*source, bench.Folder() + "/src.tif", plexo);
      CImageFile header;
      header.ReadHeaderInfo(path.c_str(), 0);
      BOWSKEWPLAN plan;
      ASSERT_EQ(PlanBowSkew(Distance(3, BOWSKEW_SKEW, zoom), header.m_nWidth, header.m_nHeight, header.m_nDpi, &plan), 0);
      auto fromFile = BuildBowSkewFromFile(path.c_str(), plan);
      auto fromLayer = BuildBowSkewFromLayer(source.get(), plan);
      EXPECT_EQ(Pixels(*fromFile), Pixels(*fromLayer));
      EXPECT_EQ(bench.Progress().m_nBegun, bench.Progress().m_nEnded);
    }
  // An 8-bit TIFF, and a 1-bit file of another size than planned.
  CTiledImage grey;
  grey.Create(45, 23, 8, 0xFFFFFF);
  const std::string greyPath = SaveTiff(grey, bench.Folder() + "/grey.tif", 0);
  BOWSKEWPLAN plan;
  ASSERT_EQ(PlanBowSkew(Distance(3), 45, 23, 254, &plan), 0);
  EXPECT_EQ(ThrownId([&] { BuildBowSkewFromFile(greyPath.c_str(), plan); }), IDS_SOURCE_NOT_ONE_BIT_TIFF);
  ASSERT_EQ(PlanBowSkew(Distance(3), 44, 23, 254, &plan), 0);
  const std::string oneBit = bench.Folder() + "/src.tif";
  EXPECT_EQ(ThrownId([&] { BuildBowSkewFromFile(oneBit.c_str(), plan); }), IDS_SOURCE_NOT_ONE_BIT_TIFF);
}

TEST(BowSkewTest, EscInEitherPassIsAUserBreak)
{
  struct Case
  {
    const char* name;
    bool file;
    int escAt;
  };
  // The file's rows step 23 times, then the column pass; a layer has only
  // the column pass.
  const Case cases[] = {{"loading the file", true, 5}, {"column pass after a file", true, 30}, {"column pass", false, 3}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CToolBench bench;
    auto source = RandomBits(45, 23, 5);
    const std::string path = SaveTiff(*source, bench.Folder() + "/src.tif", 0);
    BOWSKEWPLAN plan;
    ASSERT_EQ(PlanBowSkew(Distance(3), 45, 23, 254, &plan), 0);
    bench.Progress().m_nEscAt = c.escAt;
    const int caught = ThrownId([&] {
      if (c.file)
        BuildBowSkewFromFile(path.c_str(), plan);
      else
        BuildBowSkewFromLayer(source.get(), plan);
    });
    EXPECT_EQ(caught, IDS_USER_BREAK);
    EXPECT_EQ(bench.Progress().m_nBegun, bench.Progress().m_nEnded);
  }
}

TEST(BowSkewTest, ResultFileReadsBackThroughLibtiffAndPil)
{
  CToolBench bench;
  auto source = RandomBits(37, 11, 9);
  source->m_nDpi = 300;
  BOWSKEWPLAN plan;
  ASSERT_EQ(PlanBowSkew(Distance(1, BOWSKEW_BOW, 3), 37, 11, 300, &plan), 0);
  auto result = BuildBowSkewFromLayer(source.get(), plan);
  for (int plexo : {0, 1})
  {
    SCOPED_TRACE("PackBits " + std::to_string(plexo));
    const std::string path = SaveTiff(*result, bench.Folder() + "/out.tif", plexo);
    const std::string info = RunAndRead("/usr/bin/tiffinfo '" + path + "' 2>&1");
    EXPECT_EQ(info.find("IO error"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 900, 900 pixels/inch"), std::string::npos) << info;
    EXPECT_EQ(info.find("PackBits") != std::string::npos, plexo != 0) << info;
    const std::string pil = RunAndRead("/usr/bin/python3 -W error -c \"import sys; from PIL import Image; "
                                       "im = Image.open(sys.argv[1]); print(im.size[0], im.size[1]); "
                                       "sys.stdout.write(''.join('1' if v == 0 else '0' for v in "
                                       "im.convert('L').getdata()))\" '" +
                                       path + "'");
    const std::vector<BYTE> px = Pixels(*result);
    std::string expected = std::to_string(plan.nWidth) + " " + std::to_string(plan.nHeight) + "\n";
    for (BYTE b : px)
      expected += b ? '1' : '0';
    EXPECT_EQ(pil, expected);
  }
}

} // namespace
