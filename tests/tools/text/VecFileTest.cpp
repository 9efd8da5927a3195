// .VEC vector files: the bytes a trace writes, the parameter clamps, the
// readers and the drawing, and damaged files.
#include "tools/text/VecFile.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/text/VecRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

namespace {

// The code that stands for everything outside the traced rectangle; in the expected records it
// appears as the fourth number, the left code.
constexpr int OUT = OUTLINE_OUTSIDE_CODE;

// Gives the numbers as the file stores them: four bytes each, lowest first, whatever the machine's
// own order. The cast to unsigned makes -1 come out as four 0xFF bytes.
std::vector<BYTE> Ints(const std::vector<int>& v)
{
  std::vector<BYTE> b;
  for (int x : v)
    for (int k = 0; k < 4; ++k)
      b.push_back(static_cast<BYTE>(static_cast<unsigned>(x) >> (8 * k)));
  return b;
}

// Builds the 808 bytes in front of the first record: 8 of magic and version, eight numbers (32
// bytes) and 256 colours of three bytes. The record count therefore lies at offset 24 and the
// segment count at 28, which the damage test relies on. The fourth magic byte is 'U' only for a
// finished file.
std::vector<BYTE> Header(CTiledImage& layer, int version, RECT rc, int records, int segments, bool done)
{
  std::vector<BYTE> h = {'G', 'G', 'S', BYTE(done ? 'U' : 0xAA), BYTE(version), 0, 0, 0};
  const std::vector<BYTE> f = Ints({rc.left, rc.top, rc.right, rc.bottom, records, segments, 0, 0});
  h.insert(h.end(), f.begin(), f.end());
  for (int i = 0; i < 256; ++i)
  {
    h.push_back(layer.m_pPalette[i].rgbRed);
    h.push_back(layer.m_pPalette[i].rgbGreen);
    h.push_back(layer.m_pPalette[i].rgbBlue);
  }
  return h;
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be reopened at once.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(VecFileTest, GoldenBytesOfATinyTrace)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"000", "010", "000"});
  const RECT rc{0, 0, 3, 3};
  // A record is kind, length, end offset, left and right code, start point, then the steps. The
  // polygon's five steps of 8 bytes give 28 + 40 = 68, ending at 808 + 68 = 876; the curve's four
  // steps of 16 give 92, ending at 900. Curve coordinates run from -16384 to 16383 over the
  // rectangle: x = 2 of 3 is 5460.67 and stored as 5461, x = 1 is -5461.67 and stored as -5462,
  // and the middle is -1.
  struct CASE
  {
    double difference;
    int version, segments;
    std::vector<int> record;
  } cases[] = {
    // The pixel's square in doubled pixels, from the middle of its right edge.
    {0, 1, 5, {1, 68, 876, OUT, 1, 4, 3, 4, 4, 2, 4, 2, 2, 4, 2, 4, 3}},
    // A small outline: the diamond through the edges' middles as four
    // straight quadratics, in coordinates normalised over the 3 x 3 rectangle.
    {1, 2, 4, {2, 92, 900, OUT, 1, 5461, -1, 2730, 2730, -1, 5461, -2731, 2730, -5462, -1, -2731, -2731, -1, -5462,
               2730, -2731, 5461, -1}},
  };
  for (const CASE& c : cases)
  {
    OutlineTraceRun run;
    run.colours = {1, 1};
    // The difference picks the format: 0 traces a polygon file (version 1), 1 a curve file
    // (version 2).
    run.Run(layer.get(), bench.Folder() + "/g.vec", c.difference, 3, 100, c.difference > 0 ? 1 : 0, 45, 1.5, rc);
    ASSERT_EQ(run.result, 0);
    std::vector<BYTE> expected = Header(*layer, c.version, rc, 1, c.segments, true);
    const std::vector<BYTE> record = Ints(c.record), trailer = Ints({10000});
    expected.insert(expected.end(), record.begin(), record.end());
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(run.file.bytes, expected) << c.difference;
  }
}

TEST(VecFileTest, EmptyTraceKeepsTheIncompleteMagicAndTheTrailer)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"000", "000"});
  OutlineTraceRun run;
  run.colours = {1, 1};
  const std::string path = bench.Folder() + "/e.vec";
  run.Run(layer.get(), path, 0, 3, 100, 1, 45, 1.5, RECT{0, 0, 3, 2});
  // Finding nothing to trace is no error. The file is left with header and trailer only, 812
  // bytes.
  EXPECT_EQ(run.result, 0);
  std::vector<BYTE> expected = Header(*layer, 1, RECT{0, 0, 3, 2}, 0, 0, false);
  const std::vector<BYTE> trailer = Ints({10000});
  expected.insert(expected.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(run.file.bytes, expected);
  FILE* f = std::fopen(path.c_str(), "rb");
  int records = 0, segments = 0;
  // The size is enough for a header and a trailer, so it is the unfinished magic that makes both
  // readers turn the file away.
  EXPECT_EQ(GetVectorFileKind(f), 0);
  EXPECT_EQ(ReadVectorFileCounts(f, &records, &segments), -1);
  std::fclose(f);
}

TEST(VecFileTest, FileKind)
{
  CToolBench bench;
  const std::string path = bench.Folder() + "/k.vec";
  // Version 1 is kind 2 and version 2 is kind 4; anything else is 0. The magic is compared with
  // case, and 812 bytes are header plus trailer, the size of a file without records.
  struct CASE
  {
    const char* magic;
    BYTE version;
    std::size_t size;
    int kind;
  } cases[] = {
    {"GGSU", 1, 812, 2}, {"GGSU", 2, 812, 4}, {"GGSU", 3, 812, 0}, {"ggsu", 1, 812, 0},
    {"GGS\xAA", 1, 812, 0}, {"GGSU", 1, 100, 0}, // a header cut short
  };
  for (const CASE& c : cases)
  {
    std::vector<BYTE> bytes(c.size, 0);
    // Copies four characters without the terminating zero; the version byte comes directly after
    // them.
    std::memcpy(bytes.data(), c.magic, 4);
    bytes[4] = c.version;
    WriteBytes(path, bytes);
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(GetVectorFileKind(f), c.kind) << c.magic << " " << int(c.version) << " " << c.size;
    std::fclose(f);
  }
  int a = 0, b = 0, r = 0, t = 0;
  // Callers hand on the result of fopen unchecked, as Draw below does, so each reader has to
  // answer a null file with its failure value.
  EXPECT_EQ(GetVectorFileKind(nullptr), 0);
  EXPECT_EQ(ReadVectorFileCounts(nullptr, &a, &b), -1);
  EXPECT_EQ(ReadVectorFileBounds(nullptr, &a, &b, &r, &t), -1);
  BYTE rgb[768];
  EXPECT_EQ(ReadVectorFilePalette(nullptr, rgb), -1);
}

TEST(VecFileTest, ParameterClamps)
{
  // Not every value goes to the nearest limit. An angle outside 0 to 180 falls back to 45, so 200
  // and -1 both give 45. A direction difference of 0.5 becomes 50, while 150 is cut to 100. A
  // special step of 0 is kept but -3 becomes 1. The last row holds limits that must pass
  // unchanged.
  struct CASE
  {
    OUTLINEPARAMS in, out;
  } cases[] = {
    // difference, direction difference, angle, special circle, special step, omissible
    {{1, 2, 200, 100, 0, 500}, {1, 2, 45, 100, 0, 100}},
    {{1, 2, -1, 10, -3, 1}, {1, 2, 45, 20, 1, 3}},
    {{60, 0.5, 180, 5000, 101, 30}, {50, 50, 180, 1000, 100, 30}},
    {{2, 150, 0, 20, 100, 20}, {2, 100, 0, 20, 100, 20}},
  };
  for (const CASE& c : cases)
  {
    OUTLINEPARAMS p = c.in;
    ClampOutlineParams(p);
    EXPECT_EQ(p.difference, c.out.difference);
    EXPECT_EQ(p.directionDifference, c.out.directionDifference);
    EXPECT_EQ(p.angle, c.out.angle);
    EXPECT_EQ(p.specialCircle, c.out.specialCircle);
    EXPECT_EQ(p.specialStep, c.out.specialStep);
    EXPECT_EQ(p.omissible, c.out.omissible);
  }
  // Difference below 0.5 traces polygons.
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"11", "11"});
  // The two values sit on either side of the switch: 0.49 still gives version 1, and 0.5 itself
  // already gives version 2.
  for (auto [difference, version] : {std::pair{0.49, 1}, {0.5, 2}})
  {
    OutlineTraceRun run;
    run.Run(layer.get(), bench.Folder() + "/d.vec", difference, 3, 100, 1, 45, 1.5, RECT{0, 0, 2, 2});
    EXPECT_EQ(run.file.version, version) << difference;
  }
}

struct LINE
{
  int x1, y1, x2, y2;
  bool operator==(const LINE&) const = default;
};

// Draws a file into the parallelogram given by three corners: where the rectangle's top left, top
// right and bottom left go. The lines sent before a failure are returned too, so a damaged file
// can give a result of -1 together with some lines.
std::vector<LINE> Draw(const std::string& path, int x0, int y0, int x1, int y1, int x2, int y2, int* result = nullptr)
{
  std::vector<LINE> lines;
  FILE* f = std::fopen(path.c_str(), "rb");
  const int r = DrawVectorFile(f, x0, y0, x1, y1, x2, y2, 0,
                               [&](int a, int b, int c, int d) { lines.push_back({a, b, c, d}); });
  if (result)
    *result = r;
  if (f)
    std::fclose(f);
  return lines;
}

TEST(VecFileTest, CurveFileOfARectangleDrawsItAtItsOwnSize)
{
  CToolBench bench;
  // One colour reaches beyond the rectangle on all sides, so the only outlines are the rectangle's
  // own four borders, one record each.
  std::vector<std::string> rows(240, std::string(120, '5'));
  auto layer = MakeTextLayer(8, rows);
  OutlineTraceRun run;
  const std::string path = bench.Folder() + "/rect.vec";
  run.Run(layer.get(), path, 1, 3, 100, 1, 45, 1.5, RECT{10, 20, 110, 220});
  ASSERT_EQ(run.file.list.size(), 4u);
  // The top border: x = 10 is stored as -16384, x = 110 as 16383, and the
  // middle, -0.5, rounds away from zero.
  EXPECT_EQ(run.file.list[0].values, (std::vector<int>{-16384, -16384, -1, -16384, 16383, -16384}));
  // The second record is the bottom border: its start has the largest y.
  EXPECT_EQ(run.file.list[1].values[1], 16383);
  // Each quadratic is four lines (to an eighth, the middle, seven eighths
  // and the end); together they run round (0, 0)-(100, 200).
  const std::vector<LINE> lines = Draw(path, 0, 0, 100, 0, 0, 200);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], (LINE{0, 0, 12, 0}));
  EXPECT_EQ(lines[3], (LINE{87, 0, 100, 0}));
  EXPECT_EQ(lines[7], (LINE{87, 200, 100, 200}));
  // The control points lie in the middle of the borders, so the quadratics must stay straight and
  // on the rectangle.
  for (const LINE& l : lines)
  {
    EXPECT_TRUE(l.x1 == l.x2 || l.y1 == l.y2);
    EXPECT_TRUE(l.x1 == 0 || l.x1 == 100 || l.y1 == 0 || l.y1 == 200);
  }
}

TEST(VecFileTest, BorderRecordOfAPolygonFileDrawsOneLine)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"777", "777"});
  OutlineTraceRun run;
  const std::string path = bench.Folder() + "/b.vec";
  run.Run(layer.get(), path, 0, 3, 100, 1, 45, 1.5, RECT{0, 0, 3, 2});
  ASSERT_EQ(run.file.list.size(), 4u);
  // The stored length is 30 although the record takes 36 bytes: 28 for head and start point and 8
  // for its single step. A reader has to round the step count up.
  EXPECT_EQ(run.file.list[0].length, 30);
  // Doubled pixels mapped into a rectangle twice the size.
  const std::vector<LINE> lines = Draw(path, 0, 0, 6, 0, 0, 4);
  // The borders come in the order top, bottom, left, right.
  EXPECT_EQ(lines, (std::vector<LINE>{{0, 0, 6, 0}, {0, 4, 6, 4}, {0, 0, 0, 4}, {6, 0, 6, 4}}));
}

// A polygon file far larger than the walk reads at a time: thousands of
// short records, some starting where the last one ended, and one record of
// more steps than fit the walk's buffer. Drawn through a turned and sheared
// parallelogram it gives, line by line, the records read back here and
// mapped one point at a time with the map's formula.
TEST(VecFileTest, LargePolygonFileDrawsEveryRecordMapped)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"0"});
  // A negative left edge makes sure the map subtracts the rectangle's origin. Coordinates in the
  // file are doubled pixels, so x runs from -14 to 186 and y from 6 to 166.
  const RECT rc = {-7, 3, 93, 83};
  // The fixed seed gives the same file on every run. Values inside braces are evaluated left to
  // right, so x is always drawn before y.
  std::mt19937 rng(71);
  std::uniform_int_distribution<int> u(2 * rc.left, 2 * rc.right), v(2 * rc.top, 2 * rc.bottom), few(1, 3);
  std::vector<std::vector<int>> records; // start point, then the steps
  for (int i = 0; i < 4000; ++i)
  {
    std::vector<int> r;
    if (i == 2500)
    {
      r = {u(rng), v(rng)};
      for (int k = 0; k < 9000; ++k)
        r.insert(r.end(), {u(rng), v(rng)});
    }
    else
    {
      // Record 0 never gets here, as 0 % 3 is 0, so there is always a previous record whose last
      // point can be the start.
      if (i % 3 == 1)
        r = {records.back()[records.back().size() - 2], records.back().back()};
      else
        r = {u(rng), v(rng)};
      for (int k = few(rng); k > 0; --k)
        r.insert(r.end(), {u(rng), v(rng)});
    }
    records.push_back(r);
  }
  int segments = 0;
  std::vector<BYTE> body;
  for (const std::vector<int>& r : records)
  {
    // The start point is not a step: four numbers are two points and one step.
    const int steps = static_cast<int>(r.size()) / 2 - 1;
    segments += steps;
    // The end offset is left at 0, so the walk must find the next record by the length alone.
    const std::vector<BYTE> head = Ints({2, VEC_RECORD_HEAD_BYTES + 8 * steps, 0, 1, 2});
    const std::vector<BYTE> values = Ints(r);
    body.insert(body.end(), head.begin(), head.end());
    body.insert(body.end(), values.begin(), values.end());
  }
  std::vector<BYTE> bytes = Header(*layer, 1, rc, static_cast<int>(records.size()), segments, true);
  bytes.resize(VEC_HEADER_BYTES, 0);
  bytes.insert(bytes.end(), body.begin(), body.end());
  const std::vector<BYTE> trailer = Ints({0});
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  ASSERT_GT(bytes.size(), 3u << 16); // several of the walk's reads
  const std::string path = bench.Folder() + "/large.vec";
  WriteBytes(path, bytes);

  // The same corners are passed to Draw as integers below; the two have to be changed together.
  const double x0 = 13, y0 = -21, x1 = 517, y1 = 91, x2 = -40, y2 = 380;
  const double w = 2.0 * (rc.right - rc.left), h = 2.0 * (rc.bottom - rc.top);
  const auto map = [&](int pu, int pv) {
    // Half-way along the top edge, u = 86 and v = 6, du is 100 of 200 and dv is 0, which gives x =
    // 252 + 13 = 265 and y = 56 - 21 = 35. The result is cut towards zero only after the origin is
    // added, so even a tiny difference in the sum can shift a point by one pixel.
    const double du = pu - 2.0 * rc.left, dv = pv - 2.0 * rc.top;
    const double x = du * (x1 - x0) / w + dv * (x2 - x0) / h + x0;
    const double y = du * (y1 - y0) / w + dv * (y2 - y0) / h + y0;
    return POINT{static_cast<int>(x), static_cast<int>(y)};
  };
  std::vector<LINE> expected;
  for (const std::vector<int>& r : records)
    for (std::size_t k = 2; k < r.size(); k += 2)
    {
      const POINT a = map(r[k - 2], r[k - 1]), b = map(r[k], r[k + 1]);
      expected.push_back({a.x, a.y, b.x, b.y});
    }
  int result = -1;
  const std::vector<LINE> lines = Draw(path, 13, -21, 517, 91, -40, 380, &result);
  EXPECT_EQ(result, 0);
  // Has to stop the test on a mismatch: std::mismatch below takes no end for the expected lines
  // and would run past them.
  ASSERT_EQ(lines.size(), expected.size());
  const auto first = std::mismatch(lines.begin(), lines.end(), expected.begin()).first;
  EXPECT_EQ(first - lines.begin(), lines.end() - lines.begin()) << "the first line that differs";
}

// A polygon file of a few records, damaged in place: the readers check the
// counts and every record's length against the file's size first.
TEST(VecFileTest, DamagedFilesStopTheReaders)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"0120", "0110", "2220"});
  OutlineTraceRun run;
  const std::string good = bench.Folder() + "/good.vec", bad = bench.Folder() + "/bad.vec";
  run.Run(layer.get(), good, 0, 3, 100, 0, 45, 1.5, RECT{0, 0, 4, 3});
  ASSERT_GE(run.file.list.size(), 4u);
  const std::vector<BYTE> bytes = run.file.bytes;
  // The number of lines from the undamaged file, which every damaged one must stay below.
  const std::size_t all = Draw(good, 0, 0, 8, 0, 0, 6).size();
  auto put = [](std::vector<BYTE>& b, std::size_t at, int v) {
    const std::vector<BYTE> i = Ints({v});
    std::copy(i.begin(), i.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const std::size_t second = 808 + 36; // the second record (a border record of 36 bytes)
  // countsRead tells who notices the damage. The counts are checked against the file's size, so
  // cut files and counts that are too large fail there. A wrong record length or an empty
  // rectangle (offset 16 is its right edge, and its left is 0) leaves the counts readable, and
  // only the drawing returns -1. A length equal to the file's size, in a record at 844, ends 844
  // bytes past the end.
  struct CASE
  {
    const char* name;
    std::function<void(std::vector<BYTE>&)> damage;
    bool countsRead;
  } cases[] = {
    {"cut in the last record", [&](std::vector<BYTE>& b) { b.erase(b.end() - 10, b.end()); }, false},
    {"cut after the header", [&](std::vector<BYTE>& b) { b.erase(b.begin() + 820, b.end()); }, false},
    {"more records than the file holds", [&](std::vector<BYTE>& b) { put(b, 24, 100000000); }, false},
    {"more segments than the file holds", [&](std::vector<BYTE>& b) { put(b, 28, 0x7FFFFFFF); }, false},
    {"a length far past the end", [&](std::vector<BYTE>& b) { put(b, second + 4, 0x7FFFFFF0); }, true},
    {"a length a little past the end", [&](std::vector<BYTE>& b) { put(b, second + 4, int(b.size())); }, true},
    {"a zero-width rectangle", [&](std::vector<BYTE>& b) { put(b, 16, 0); }, true},
  };
  for (const CASE& c : cases)
  {
    // Each case starts from the good bytes, so it shows the effect of one damage only.
    std::vector<BYTE> damaged = bytes;
    c.damage(damaged);
    WriteBytes(bad, damaged);
    FILE* f = std::fopen(bad.c_str(), "rb");
    int records = 0, segments = 0;
    EXPECT_EQ(ReadVectorFileCounts(f, &records, &segments), c.countsRead ? 0 : -1) << c.name;
    std::fclose(f);
    int result = 0;
    const std::vector<LINE> lines = Draw(bad, 0, 0, 8, 0, 0, 6, &result);
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_LT(lines.size(), all) << c.name;
  }
  int result = 0;
  // The good file still draws without error, so the failures above come from the damage and not
  // from the corners or the trace.
  Draw(good, 0, 0, 8, 0, 0, 6, &result);
  EXPECT_EQ(result, 0);
}

} // namespace
