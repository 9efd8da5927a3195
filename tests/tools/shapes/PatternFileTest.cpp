// The pattern of the pattern line tool and its file Zu20.dat: round trips,
// damaged and hostile files, the stroke rule in SetPattern and GetPattern,
// writes that fail part-way, and files built byte by byte by Python's struct
// module, which in turn parses ours.
#include "platform/core/Profile.h"
#include "tests/support/TempDir.h"
#include "tools/shapes/PatternFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>

namespace
{
std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

PatternFileData Parse(const std::string& bytes)
{
  return ParsePatternFile(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// A file given field by field: the magic, then 32-bit little-endian values.
std::string FileOf(std::initializer_list<std::int32_t> fields, const std::string& magic = std::string("Zu20.dat", 9))
{
  std::string out = magic;
  for (std::int32_t v : fields)
    for (int i = 0; i < 4; ++i)
      out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

// A shape of n points (i, 2i + 1), every `per` points a finished stroke, the
// rest in the stroke in progress, drawn in mode `mode`.
CPatternShape ShapeOf(int n, int per, int mode = 2)
{
  CPatternShape shape;
  shape.SetDrawMode(mode);
  for (int i = 0; i < n; ++i)
    shape.m_aPoints[i] = {i, 2 * i + 1};
  shape.m_nPoints = n;
  int s = 0;
  for (int start = 0; per > 0 && start + per <= n && s < kPatternMaxStrokes; start += per)
    shape.m_aStrokes[s++] = {start, per};
  shape.m_nStroke = s;
  shape.m_aStrokes[s] = {s * per, n - s * per};
  return shape;
}

TEST(PatternFileTest, FullPatternRoundTripsAndUnfinishedStrokeStaysPointsOnly)
{
  TempDir dir;
  const std::string path = dir.File("Zu20.dat");
  const CPatternShape full = ShapeOf(1000, 25);
  ASSERT_EQ(full.m_nStroke, 40);
  ASSERT_TRUE(WritePatternFile(path, full));
  EXPECT_EQ(ReadText(path).size(), 9u + 4 + 8000 + 4 + 320);
  CPatternShape back;
  LoadPatternFile(path, back);
  ASSERT_EQ(back.m_nPoints, 1000);
  ASSERT_EQ(back.m_nStroke, 40);
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(back.m_aPoints[i].x == i && back.m_aPoints[i].y == 2 * i + 1) << i;
  for (int k = 0; k < 40; ++k)
    EXPECT_EQ(back.m_aStrokes[k], (PATTERNSTROKE{25 * k, 25})) << k;
  EXPECT_EQ(back.m_aStrokes[40], (PATTERNSTROKE{1000, 0}));

  // Two finished strokes of 4 and 3 points being drawn: all 11 points are
  // written, the stroke in progress is not.
  ASSERT_TRUE(WritePatternFile(path, ShapeOf(11, 4, 1)));
  const PatternFileData d = ReadPatternFile(path);
  EXPECT_EQ(d.points.size(), 11u);
  EXPECT_EQ(d.strokes, (std::vector<PATTERNSTROKE>{{0, 4}, {4, 4}}));
  LoadPatternFile(path, back);
  EXPECT_EQ(back.m_nPoints, 11);
  EXPECT_EQ(back.m_nStroke, 2);
  EXPECT_EQ(back.m_aStrokes[2], (PATTERNSTROKE{11, 0})) << "the last points belong to no stroke";
}

TEST(PatternFileTest, DamagedFilesReadEmptyOrWithoutStrokes)
{
  struct Case
  {
    const char* what;
    std::string bytes;
    std::size_t points, strokes;
  };
  const std::string twoPoints = FileOf({2, 1, 2, 3, 4});
  const Case cases[] = {
      {"no points, S written", FileOf({0, 0}), 0, 0},
      {"no points, S left out", FileOf({0}), 0, 0},
      {"foreign magic", FileOf({2, 1, 2, 3, 4, 1, 0, 2}, std::string("Zu21.dat", 9)), 0, 0},
      {"magic without its zero byte", FileOf({2, 1, 2, 3, 4, 1, 0, 2}, "Zu20.datX"), 0, 0},
      {"shorter than the magic", "Zu20", 0, 0},
      {"N negative", FileOf({-1, 1, 2}), 0, 0},
      {"N past 1000", FileOf({1001, 1, 2}), 0, 0},
      {"N cut short", twoPoints.substr(0, 11), 0, 0},
      {"points cut short", twoPoints.substr(0, twoPoints.size() - 1), 0, 0},
      {"S left out", twoPoints, 2, 0},
      {"S cut short", twoPoints + "\x01", 2, 0},
      {"S 0", FileOf({2, 1, 2, 3, 4, 0}), 2, 0},
      {"S negative", FileOf({2, 1, 2, 3, 4, -1, 0, 2}), 2, 0},
      {"S past 40", FileOf({2, 1, 2, 3, 4, 41, 0, 2}), 2, 0},
      {"strokes cut short", FileOf({2, 1, 2, 3, 4, 2, 0, 1, 1}), 0, 0},
      {"a whole file", FileOf({2, 1, 2, 3, 4, 2, 0, 1, 1, 1}), 2, 2},
      {"bytes after the strokes", FileOf({2, 1, 2, 3, 4, 1, 0, 2, 7, 7}), 2, 1},
  };
  for (const Case& c : cases)
  {
    const PatternFileData d = Parse(c.bytes);
    EXPECT_EQ(d.points.size(), c.points) << c.what;
    EXPECT_EQ(d.strokes.size(), c.strokes) << c.what;
  }
  EXPECT_TRUE(ReadPatternFile("/nonexistent/Zu20.dat").points.empty());
}

// A stroke with a negative start or count, or one running past the points
// (also by an overflowing sum), ends the stroke list wherever it is read.
TEST(PatternFileTest, HostileStrokesEndTheList)
{
  struct Case
  {
    const char* what;
    PATTERNSTROKE bad;
    int pointsAfterSet; // SetPattern of 10 points with {0, 3} and the bad stroke
  };
  const Case cases[] = {
      {"negative start", {-5, 3}, 10},
      {"negative count", {3, -2}, 3},
      {"both negative", {INT_MIN, -1}, 10},
      {"past the points", {4, 7}, 4},
      {"start past the points", {11, 0}, 10},
      {"sum overflowing", {INT_MAX, INT_MAX}, 10},
      {"count overflowing", {5, INT_MAX}, 5},
  };
  POINT points[10];
  for (int i = 0; i < 10; ++i)
    points[i] = {i, i};
  for (const Case& c : cases)
  {
    const PATTERNSTROKE strokes[] = {{0, 3}, c.bad, {3, 1}};
    const PatternFileData d = Parse(FileOf({10, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 3, 0, 3,
                                            c.bad.nStart, c.bad.nCount, 3, 1}));
    EXPECT_EQ(d.points.size(), 10u) << c.what;
    EXPECT_EQ(d.strokes, (std::vector<PATTERNSTROKE>{{0, 3}})) << c.what;

    CPatternShape shape;
    shape.SetPattern(points, 10, strokes, 3);
    EXPECT_EQ(shape.m_nStroke, 1) << c.what;
    EXPECT_EQ(shape.m_nPoints, c.pointsAfterSet) << c.what;
    EXPECT_EQ(shape.m_aStrokes[1], (PATTERNSTROKE{c.pointsAfterSet, 0})) << c.what;

    // A bad stroke in the editor's own list is not handed on either.
    shape = ShapeOf(10, 3);
    shape.m_aStrokes[1] = c.bad;
    POINT outPoints[kPatternMaxPoints];
    PATTERNSTROKE outStrokes[kPatternMaxStrokes + 1];
    int n = 0, mode = 0, s = -1;
    ASSERT_EQ(shape.GetPattern(outPoints, &n, &mode, outStrokes, &s), 1) << c.what;
    EXPECT_EQ(s, 1) << c.what;
    EXPECT_EQ(outStrokes[0], (PATTERNSTROKE{0, 3})) << c.what;
  }
  // Points cut at a bad stroke take an earlier stroke that reached into them.
  const PATTERNSTROKE reaching[] = {{0, 2}, {0, 8}, {4, 7}};
  CPatternShape cut;
  cut.SetPattern(points, 10, reaching, 3);
  EXPECT_EQ(cut.m_nPoints, 4);
  EXPECT_EQ(cut.m_nStroke, 1);
  EXPECT_EQ(cut.m_aStrokes[1], (PATTERNSTROKE{4, 0}));
  // The stroke that ends exactly at the last point is kept, as are empty ones.
  const PATTERNSTROKE edge[] = {{0, 0}, {7, 3}, {10, 0}};
  CPatternShape shape;
  shape.SetPattern(points, 10, edge, 3);
  EXPECT_EQ(shape.m_nStroke, 3);
  EXPECT_EQ(shape.m_nPoints, 10);
}

TEST(PatternFileTest, SetAndGetPatternLimitsAndModes)
{
  std::vector<POINT> points(1200, POINT{1, 1});
  std::vector<PATTERNSTROKE> strokes(50, PATTERNSTROKE{0, 1});
  CPatternShape shape;
  shape.SetPattern(points.data(), 1200, strokes.data(), 50);
  EXPECT_EQ(shape.m_nPoints, 1000);
  EXPECT_EQ(shape.m_nStroke, 40);
  EXPECT_EQ(shape.m_aStrokes[40], (PATTERNSTROKE{1000, 0}));

  POINT outPoints[kPatternMaxPoints];
  PATTERNSTROKE outStrokes[kPatternMaxStrokes + 1];
  int n = 0, mode = -1, s = -1;
  shape.SetDrawMode(0); // "Image": the points and the mode, never strokes
  EXPECT_EQ(shape.GetPattern(outPoints, &n, &mode, outStrokes, &s), 1);
  EXPECT_EQ(n, 1000);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(s, -1);
  shape.SetDrawMode(1);
  shape.Clear();
  EXPECT_EQ(shape.GetPattern(outPoints, &n, &mode, outStrokes, &s), 0) << "no points to draw";
  EXPECT_EQ(n, 0);
  EXPECT_EQ(mode, 1);
}

TEST(PatternFileTest, FileLivesBesideTheWindowsProfileAndImageKindWritesNothing)
{
  TempDir dir;
  SetWindowsProfilePath(dir.File("config/win.ini"));
  EXPECT_EQ(PatternFilePath(), dir.File("config/Zu20.dat"));
  SetWindowsProfilePath("");

  // The folder is made on the first write; "Image" leaves the old file alone.
  ASSERT_TRUE(WritePatternFile(dir.File("config/Zu20.dat"), ShapeOf(3, 0)));
  const std::string before = ReadText(dir.File("config/Zu20.dat"));
  EXPECT_EQ(before, FileOf({3, 0, 1, 1, 3, 2, 5, 0}));
  EXPECT_TRUE(WritePatternFile(dir.File("config/Zu20.dat"), ShapeOf(5, 1, 0)));
  EXPECT_EQ(ReadText(dir.File("config/Zu20.dat")), before);
  EXPECT_TRUE(WritePatternFile(dir.File("other/Zu20.dat"), ShapeOf(5, 1, 0)));
  EXPECT_FALSE(std::filesystem::exists(dir.File("other/Zu20.dat")));

  // An empty editor in lines mode writes N = 0 and its S (two empty strokes).
  CPatternShape empty;
  empty.SetDrawMode(1);
  empty.m_nStroke = 2;
  ASSERT_TRUE(WritePatternFile(dir.File("empty.dat"), empty));
  EXPECT_EQ(ReadText(dir.File("empty.dat")), FileOf({0, 2, 0, 0, 0, 0}));
}

// A write that fails at any byte (the file size limit of the process) leaves
// the old pattern and no temporary beside it.
TEST(PatternFileTest, WriteFailingAtAnyByteLeavesTheOldFile)
{
  TempDir dir;
  const std::string path = dir.File("Zu20.dat");
  ASSERT_TRUE(WritePatternFile(path, ShapeOf(4, 2)));
  const std::string old = ReadText(path);
  const CPatternShape bigger = ShapeOf(9, 3);
  const std::size_t size = FormatPatternFile(bigger.m_aPoints, 9, bigger.m_aStrokes, 3).size();

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  for (std::size_t limit = 0; limit < size; ++limit)
  {
    rlimit lower = saved;
    lower.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    const BOOL written = WritePatternFile(path, bigger);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written) << limit;
    ASSERT_EQ(ReadText(path), old) << "stopped at byte " << limit;
  }
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";
  ASSERT_TRUE(WritePatternFile(path, bigger));
  EXPECT_EQ(ReadPatternFile(path).points.size(), 9u);
}

// An independent reading of the layout: Python's struct builds files field by
// field and parses the file we write.
TEST(PatternFileTest, PythonStructFilesAndOurs)
{
  TempDir dir;
  const std::string script = dir.File("pattern.py");
  WriteText(script, R"PY(import struct, sys
folder = sys.argv[1]
def write(name, n, points, strokes, with_s=True):
    b = b'Zu20.dat\x00' + struct.pack('<i', n)
    for x, y in points:
        b += struct.pack('<ii', x, y)
    if with_s:
        b += struct.pack('<i', len(strokes))
        for s, c in strokes:
            b += struct.pack('<ii', s, c)
    open(folder + '/' + name, 'wb').write(b)
write('full.dat', 5, [(-7, 8), (100000, -3), (0, 0), (2**31 - 1, -2**31), (4, 4)], [(0, 2), (2, 3)])
write('old.dat', 0, [], [], with_s=False)
write('hostile.dat', 3, [(1, 1), (2, 2), (3, 3)], [(0, 1), (1, -1), (1, 2)])
data = open(folder + '/ours.dat', 'rb').read()
assert data[:9] == b'Zu20.dat\x00'
n, = struct.unpack_from('<i', data, 9)
pts = struct.unpack_from('<%di' % (2 * n), data, 13)
s, = struct.unpack_from('<i', data, 13 + 8 * n)
st = struct.unpack_from('<%di' % (2 * s), data, 17 + 8 * n)
assert len(data) == 17 + 8 * n + 8 * s
open(folder + '/ours.txt', 'w').write('%d %s %d %s' % (n, ' '.join(map(str, pts)), s, ' '.join(map(str, st))))
)PY");
  CPatternShape ours;
  ours.SetDrawMode(2);
  const POINT points[] = {{-1, 2}, {300, -400}, {INT_MIN, INT_MAX}};
  const PATTERNSTROKE strokes[] = {{0, 1}, {1, 2}};
  ours.SetPattern(points, 3, strokes, 2);
  ASSERT_TRUE(WritePatternFile(dir.File("ours.dat"), ours));
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + dir.Path() + "'").c_str()), 0);
  EXPECT_EQ(ReadText(dir.File("ours.txt")), "3 -1 2 300 -400 -2147483648 2147483647 2 0 1 1 2");

  const PatternFileData full = ReadPatternFile(dir.File("full.dat"));
  ASSERT_EQ(full.points.size(), 5u);
  EXPECT_EQ(full.points[1].x, 100000);
  EXPECT_EQ(full.points[3].x, INT_MAX);
  EXPECT_EQ(full.points[3].y, INT_MIN);
  EXPECT_EQ(full.strokes, (std::vector<PATTERNSTROKE>{{0, 2}, {2, 3}}));
  EXPECT_TRUE(ReadPatternFile(dir.File("old.dat")).points.empty());
  const PatternFileData hostile = ReadPatternFile(dir.File("hostile.dat"));
  EXPECT_EQ(hostile.points.size(), 3u);
  EXPECT_EQ(hostile.strokes, (std::vector<PATTERNSTROKE>{{0, 1}}));
}
} // namespace
