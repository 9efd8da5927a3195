// Tie arrangement from file to file: the checks in order, maps read back by
// libtiff's tools and by python3-pil against a mapping computed here, and
// failures that leave an existing destination alone.
#include "patterns/TieArrange.h"

#include "fileio/ImageFile.h"
#include "imaging/PaintContext.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/TimedProgress.h"
#include "tests/patterns/TieTestFiles.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs a command and returns what it printed.
std::string Output(const std::string& command)
{
  // An empty result stands for a command that could not be started as well as one that printed
  // nothing; either way the callers' searches and row counts fail. Only standard output is caught,
  // so callers add 2>&1 where a tool's error text should show up in the failure message.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The map as python3-pil reads it: "width height mode", the palette's first
// entries for "P", then one line per row: '0'/'1' for ink per pixel of a
// 1-bit map, space-separated indices of an 8-bit one.
const char* const kReadMap = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
w, h = im.size
print(w, h, im.mode)
if im.mode == 'P':
    print(' '.join(str(v) for v in im.getpalette()[:12]))
px = im.load()
white_is_zero = im.tag_v2.get(262, 0) == 0
for y in range(h):
    if im.mode == '1':
        print(''.join('1' if ((px[x, y] == 0) == white_is_zero) else '0' for x in range(w)))
    else:
        print(' '.join(str(px[x, y]) for x in range(w)))
)";

// Cancels the chosen row of the map writer's progress only.
class CEscInMap : public CProgressBackend
{
public:
  // Puts itself in place of the current backend and keeps the old one, which the destructor puts
  // back. The object's scope is therefore the span in which a cancel can happen, and copying is
  // barred because a copy would restore the backend a second time.
  explicit CEscInMap(int step) : m_nStep(step) { m_pOld = SetProgressBackend(this); }
  ~CEscInMap() override { SetProgressBackend(m_pOld); }
  CEscInMap(const CEscInMap&) = delete;
  CEscInMap& operator=(const CEscInMap&) = delete;
  // Counting starts anew with each progress control, so steps of an earlier one do not bring the
  // cancel forward.
  void Begin(CTimedProgressCtrl*) override { m_nSteps = 0; }
  int Step(CTimedProgressCtrl* p) override
  {
    // The order of the && matters: a step under another caption stops at the strcmp and is not
    // counted. A null caption is compared as an empty string. With m_nStep 5, the fifth matching
    // step returns VK_ESCAPE and the others return 0.
    return std::strcmp(p->GetCaption() ? p->GetCaption() : "", kTieProgressText) == 0 && ++m_nSteps == m_nStep ? VK_ESCAPE : 0;
  }
  void End(CTimedProgressCtrl*) override {}

private:
  int m_nStep;
  int m_nSteps = 0;
  CProgressBackend* m_pOld;
};

// Keeps the pattern and picture twice: as files for the dialog to read, and as plain rows from
// which Expected works out each map pixel without calling the arranging code.
class TieMapFileTest : public ::testing::Test
{
protected:
  std::string File(const std::string& name) const { return m_bench.Folder() + "/" + name; }

  void MakePattern(const std::string& name, const std::vector<std::string>& rows, int dpi,
                   const std::vector<SEPRANGE>& ranges, int sepType = 1)
  {
    MakeTiePattern(File(name), rows, dpi, ranges, sepType);
    // Expected reads these rows, not the file named in Use, so a test that compares pixels must
    // make the pattern it uses last. The same holds for m_picture.
    m_pattern = rows;
  }
  void MakePicture(const std::string& name, int w, int h, int bits, int dpi)
  {
    m_picture = MakeTiePicture(File(name), w, h, bits, dpi);
  }
  void Use(const std::string& picture, const std::string& pattern, const std::string& dest)
  {
    m_dlg.m_strPictureFile = File(picture);
    m_dlg.m_strPatternFile = File(pattern);
    m_dlg.m_strDestFile = File(dest);
  }
  // The failure of Arrange as its box would show it: the text, or "#id".
  std::string Failure()
  {
    // Turns the three kinds of exception into strings, so that a test can compare one value. An
    // empty string means that Arrange finished; an exception of another type passes through and
    // fails the test.
    try
    {
      m_dlg.Arrange();
    }
    catch (const CMessageException& e)
    {
      return e.m_strMessage;
    }
    catch (int id)
    {
      return "#" + std::to_string(id);
    }
    catch (const CFileException&)
    {
      return "file";
    }
    return "";
  }
  // Map pixel (i, t) computed here from the methods, one pixel at a time:
  // the picture value, or -1 for an empty pixel, 256 for a solid one.
  int Expected(int i, int t, int f) const
  {
    // Each pattern pixel covers f x f map pixels. With f = 4, map pixel (9, 5) lies in pattern
    // column 2 of row 1, which is colour 4 in kPattern.
    const int index = m_pattern[t / f][i / f] - '0';
    // Solid colours are looked up before the methods, so a solid pixel never reaches the picture.
    for (int n : m_dlg.m_solid.n)
      if (n == index)
        return 256;
    for (const TieLayoutMethod& m : m_dlg.m_list.Methods())
    {
      if (m.nColorNo != index)
        continue;
      long long px, py;
      if (m_dlg.m_bSmooth)
      {
        // Brings the angle into 0 to 359, as % keeps the sign of a negative angle: -45 becomes 315
        // and picks row 3 of the table. The row index holds for the four diagonals only; 0 or 90
        // degrees would pick a diagonal's row.
        const long long a = static_cast<long long>(m.dAngle) % 360 < 0 ? static_cast<long long>(m.dAngle) % 360 + 360
                                                                        : static_cast<long long>(m.dAngle) % 360;
        const long long dx = i - f * m.nToX, dy = t - f * m.nToY;
        const long long s[4][4] = {{1, 1, -1, 1}, {-1, 1, -1, -1}, {-1, -1, 1, -1}, {1, -1, 1, 1}}; // 45 .. 315
        const long long* k = s[(a - 45) / 90];
        // For the method {4, -45, 7, -9, 1, 1} at f = 4, map pixel (9, 5) gives dx = 5 and dy = 1,
        // so the point is (7 + 5 - 1, -9 + 5 + 1) = (11, -3). Repeated over a picture 13 wide and
        // 11 high it becomes (11, 8).
        px = m.nFromX + k[0] * dx + k[1] * dy;
        py = m.nFromY + k[2] * dx + k[3] * dy;
      }
      else
      {
        double deg = std::fmod(m.dAngle, 360.0);
        if (deg < 0)
          deg += 360.0;
        const double a = deg * 0.017453292, c = std::cos(a), s = std::sin(a);
        // c1 and c2 shift the rotation so that map pixel (f * nToX, f * nToY) lands exactly on
        // (nFromX, nFromY). For {1, 30, 2, 3, 4, 1} at f = 4, map pixel (0, 0) comes to about
        // (-13.86, 7.54), rounded to (-14, 8).
        const double c1 = static_cast<double>(f) * m.nToY * s + static_cast<double>(f) * m.nToX * c - m.nFromX;
        const double c2 = static_cast<double>(f) * m.nToY * c - static_cast<double>(f) * m.nToX * s - m.nFromY;
        px = static_cast<long long>(std::round(c * i + s * t - c1));
        py = static_cast<long long>(std::round(c * t - s * i - c2));
      }
      const long long wp = static_cast<long long>(m_picture[0].size()), hp = static_cast<long long>(m_picture.size());
      if (m_dlg.m_bRepeat)
      {
        // The remainder is taken twice because % of a negative number is negative or zero: in a
        // picture 37 wide, -14 becomes 23. Without repeat the same point lies outside the picture
        // and the pixel stays empty.
        px = (px % wp + wp) % wp;
        py = (py % hp + hp) % hp;
      }
      else if (px < 0 || py < 0 || px >= wp || py >= hp)
      {
        return -1;
      }
      return m_picture[py][px];
    }
    // A colour that is neither solid nor given a method leaves its pixels empty, as colour 5 does
    // in the map tests.
    return -1;
  }
  // The map read by python3-pil: its first line, the palette line of an
  // 8-bit map, then the rows.
  std::vector<std::string> ReadMap(const std::string& path)
  {
    const std::string script = File("readmap.py");
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before python3 opens it.
    std::ofstream(script) << kReadMap;
    std::istringstream lines(Output("/usr/bin/python3 " + script + " " + path));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
      out.push_back(line);
    fs::remove(script);
    return out;
  }
  std::vector<std::string> FolderFiles() const
  {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_bench.Folder()))
      names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order; sorting lets two listings be compared
    // directly.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared ahead of m_dlg, so the bench is set up before the dialog is built and torn down after
  // the dialog is gone.
  CToolBench m_bench;
  CTieArrangeDlg m_dlg;
  std::vector<std::string> m_pattern;
  std::vector<std::vector<int>> m_picture;
};

// Ten by six pixels, each digit a palette index. The tests take the map size from this, 10 *
// factor by 6 * factor, so a change of shape must be carried into them.
const std::vector<std::string> kPattern = {"1111222333", "1144445551", "4411122244", "1111111111", "3333444411",
                                           "1222211111"};
// Each pair is a first index and a count, so {4, 2} covers 4 and 5. A method has to name the first
// index, which is why colour 5 is refused below.
const std::vector<SEPRANGE> kRanges = {{1, 1}, {2, 1}, {3, 1}, {4, 2}};

} // namespace

TEST_F(TieMapFileTest, ChecksInOrder)
{
  // The factor is picture dpi over pattern dpi: 600 / 150 = 4 and 600 / 200 = 3. 600 / 250 = 2.4
  // is not whole and 600 / 600 = 1 does not enlarge, and both are refused.
  MakePicture("p600.tif", 16, 9, 1, 600);
  MakePicture("p8.tif", 16, 9, 8, 600);
  MakePattern("q150.pcx", kPattern, 150, kRanges);
  MakePattern("q200.pcx", kPattern, 200, kRanges);
  MakePattern("q250.pcx", kPattern, 250, kRanges);
  MakePattern("q600.pcx", kPattern, 600, kRanges);
  MakePattern("plain.pcx", kPattern, 150, kRanges, 0);
  // The last row breaks three rules at once: colour 4 is both solid and a method's, the 8-bit
  // picture comes without smoothing, and the factor would be 1. Only the colour error may come
  // out, which fixes the order of the checks.
  const struct
  {
    const char* picture;
    const char* pattern;
    const char* solid;
    std::vector<int> methods;
    bool smooth;
    std::string failure; // empty: the factor below
    int factor;
  } cases[] = {
    {"p600.tif", "q150.pcx", "", {1}, false, "", 4},
    {"p600.tif", "q200.pcx", "2", {1, 4}, false, "", 3},
    {"p600.tif", "q250.pcx", "", {1}, false, kTieResolutionError, 0},
    {"p600.tif", "q600.pcx", "", {1}, false, kTieResolutionError, 0},
    {"p600.tif", "q150.pcx", "1", {1}, false, kTieColorError, 0},   // solid and method colour
    {"p600.tif", "q150.pcx", "", {5}, false, kTieColorError, 0},    // inside range {4, 2}, not its first index
    {"p600.tif", "q150.pcx", "9", {1}, false, kTieColorError, 0},   // solid colour not separated
    {"p600.tif", "plain.pcx", "", {1}, false, "#53", 0},
    {"p8.tif", "q150.pcx", "", {1}, false, kTiePictureError, 0},    // 8 bits want Smoothly shrink
    {"p8.tif", "q150.pcx", "", {1}, true, "", 4},
    {"p600.tif", "p600.tif", "", {1}, false, kTiePatternError, 0},
    // The checks before the map run in order: the colours come first.
    {"p8.tif", "q600.pcx", "4", {4}, false, kTieColorError, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.picture << " " << c.pattern << " solid " << c.solid);
    Use(c.picture, c.pattern, "map.tif");
    m_dlg.SetSolidColorText(c.solid);
    m_dlg.m_list.Clear();
    for (int n : c.methods)
      m_dlg.m_list.Insert({n, 0, 0, 0, 0, 0});
    m_dlg.m_bSmooth = c.smooth;
    std::string failure;
    try
    {
      m_dlg.PrepareArrangement();
    }
    catch (const CMessageException& e)
    {
      failure = e.m_strMessage;
    }
    catch (int id)
    {
      failure = "#" + std::to_string(id);
    }
    // EXPECT rather than ASSERT, so that ReleaseImages below still runs and the remaining cases
    // start without images from this one.
    EXPECT_EQ(failure, c.failure);
    if (c.failure.empty())
    {
      EXPECT_EQ(m_dlg.m_nFactor, c.factor);
      EXPECT_EQ(m_dlg.m_nMapWidth, 10 * c.factor);
      EXPECT_EQ(m_dlg.m_nMapHeight, 6 * c.factor);
    }
    m_dlg.ReleaseImages();
  }

  // Arrange's own checks, before any file is read.
  m_dlg.SetSolidColorText("");
  // From here on each step adds a fault and leaves the earlier ones in place. Each new message
  // thus proves that its check runs ahead of those already seen: picture name, destination name,
  // pattern name, methods, angles, then the failure for map.bmp.
  m_dlg.m_bSmooth = FALSE;
  Use("p600.tif", "q150.pcx", "map.bmp");
  EXPECT_EQ(Failure(), "#57349");
  m_dlg.m_bSmooth = TRUE;
  m_dlg.m_list.Clear();
  m_dlg.m_list.Insert({1, 46.5, 0, 0, 0, 0});
  EXPECT_EQ(Failure(), kTieNot45);
  m_dlg.m_list.Clear();
  EXPECT_EQ(Failure(), kTieNoMethod);
  m_dlg.m_strPatternFile.clear();
  EXPECT_EQ(Failure(), kTieNoPattern);
  m_dlg.m_strDestFile.clear();
  EXPECT_EQ(Failure(), "#138");
  m_dlg.m_strPictureFile.clear();
  EXPECT_EQ(Failure(), "#143");
  EXPECT_FALSE(fs::exists(File("map.bmp")));
}

TEST_F(TieMapFileTest, OneBitMapReadByOutsideTools)
{
  MakePicture("pic.tif", 37, 23, 1, 600);
  MakePattern("pat.pcx", kPattern, 150, kRanges);
  // Five bytes per row make 40 pixels, all set, so the trade mark shows as an unbroken run of ones
  // in the map that is read back.
  g_paintContext.m_pLogoBits = std::make_unique<BYTE[]>(5 * 40);
  std::fill_n(g_paintContext.m_pLogoBits.get(), 5 * 40, BYTE{0xFF});
  g_paintContext.m_nLogoWidth = 40;
  g_paintContext.m_nLogoHeight = 40;
  g_paintContext.m_pCrossBits = std::make_unique<BYTE[]>(2 * 12);
  std::fill_n(g_paintContext.m_pCrossBits.get(), 2 * 12, BYTE{0xF0});
  g_paintContext.m_nCrossWidth = 12;
  g_paintContext.m_nCrossHeight = 12;

  // The two passes differ in more than compression: pass 0 repeats the picture and has no crosses,
  // pass 1 leaves the picture single and asks for crosses.
  for (int plexo : {0, 1})
  {
    SCOPED_TRACE(testing::Message() << "PlexoTiff " << plexo);
    g_nPlexoTiff = plexo;
    const std::string map = plexo ? "packed.tif" : "plain.tif";
    Use("pic.tif", "pat.pcx", map);
    m_dlg.m_list.Clear();
    m_dlg.m_list.Insert({1, 30, 2, 3, 4, 1});
    // The start row 1000 is far below the 23 rows of the picture. Colour 4 therefore depends on
    // the wrapping in pass 0 and must stay empty throughout in pass 1.
    m_dlg.m_list.Insert({4, 120, -5, 1000, 2, 2});
    m_dlg.SetSolidColorText("2");
    m_dlg.m_bRepeat = plexo == 0;
    m_dlg.m_bTradeMark = TRUE;
    m_dlg.m_bCoverage = TRUE;
    m_dlg.m_strHints = "  Tie 7  ";
    m_dlg.m_bCross = plexo; // crosses stay off the map
    m_dlg.Arrange();

    // The layout Arrange used, made again: labels in the margin, map at
    // (8 x left margin, top margin).
    m_dlg.PrepareArrangement();
    // The left margin is counted in bytes, hence the 8. The values are copied out before
    // ReleaseImages is called.
    const int left = 8 * m_dlg.m_nLeftMargin, top = m_dlg.m_nTopMargin, f = m_dlg.m_nFactor;
    const int outW = m_dlg.m_nOutWidth, outH = m_dlg.m_nOutHeight;
    EXPECT_GT(m_dlg.m_nCoverage, 30);
    EXPECT_TRUE(m_dlg.m_labels[TIE_LABEL_HINT].bPresent && m_dlg.m_labels[TIE_LABEL_COVERAGE].bPresent);
    m_dlg.ReleaseImages();
    ASSERT_EQ(f, 4);
    EXPECT_GT(outW, 40 + 4 * 10);
    EXPECT_GT(outH, 4 * 6);

    const std::string info = Output("/usr/bin/tiffinfo " + File(map) + " 2>&1");
    EXPECT_NE(info.find("Image Width: " + std::to_string(outW) + " Image Length: " + std::to_string(outH)), std::string::npos)
        << info;
    EXPECT_NE(info.find("Resolution: 600, 600 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
    EXPECT_NE(info.find(plexo ? "Compression Scheme: PackBits" : "Compression Scheme: None"), std::string::npos) << info;
    const std::string dump = Output("/usr/bin/tiffdump " + File(map) + " 2>&1");
    EXPECT_NE(dump.find(plexo ? "Compression (259) SHORT (3) 1<32773>" : "Compression (259) SHORT (3) 1<1>"), std::string::npos)
        << dump;

    const std::vector<std::string> rows = ReadMap(File(map));
    // An ASSERT, because the loops below index rows directly. Entry 0 is the size line, so map row
    // t is found at 1 + top + t.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(outH) + 1);
    EXPECT_EQ(rows[0], std::to_string(outW) + " " + std::to_string(outH) + " 1");
    int mismatches = 0;
    for (int t = 0; t < 6 * f; ++t)
    {
      for (int i = 0; i < 10 * f; ++i)
      {
        const int e = Expected(i, t, f);
        const bool want = e == 256 || e == 1;
        // The count goes up for each wrong pixel, but only the first four are reported one by one,
        // so a badly wrong map does not flood the log.
        if ((rows[1 + top + t][left + i] == '1') != want && ++mismatches < 5)
          ADD_FAILURE() << "map pixel " << i << "," << t;
      }
    }
    EXPECT_EQ(mismatches, 0);
    // The trade mark fills the top left corner of the margin.
    EXPECT_EQ(rows[1 + top].substr(0, 40), std::string(40, '1'));
  }
  // The setting is global and would otherwise carry packed output into tests that run later in the
  // same process.
  g_nPlexoTiff = 0;
}

TEST_F(TieMapFileTest, EightBitSmoothMapKeepsThePalette)
{
  MakePicture("pic8.tif", 13, 11, 8, 400);
  MakePattern("pat.pcx", kPattern, 100, kRanges);
  Use("pic8.tif", "pat.pcx", "map8.tif");
  m_dlg.m_bSmooth = TRUE;
  m_dlg.m_bCross = TRUE; // no marks on an 8-bit map
  m_dlg.m_list.Insert({1, 45, 2, 3, 4, 1});
  m_dlg.m_list.Insert({4, -45, 7, -9, 1, 1});
  m_dlg.SetSolidColorText("3");
  m_dlg.Arrange();

  const std::vector<std::string> rows = ReadMap(File("map8.tif"));
  // A palette map prints two lines before its rows, size and palette, and 400 / 100 dpi makes 6
  // pattern rows into 24.
  ASSERT_EQ(rows.size(), 2u + 24);
  EXPECT_EQ(rows[0], "40 24 P");
  EXPECT_EQ(rows[1], "0 255 0 7 254 1 14 253 2 21 252 3") << "red, green, blue of the picture's entries";
  for (int t = 0; t < 24; ++t)
  {
    std::istringstream values(rows[2 + t]);
    for (int i = 0; i < 40; ++i)
    {
      // No index can be -1, so a row with too few values fails at the first one absent.
      int v = -1;
      values >> v;
      const int e = Expected(i, t, 4);
      // Solid and empty pixels are both expected as index 0 here; this comparison cannot tell them
      // apart.
      ASSERT_EQ(v, e < 0 || e == 256 ? 0 : e) << i << "," << t;
    }
  }
}

TEST_F(TieMapFileTest, FailuresLeaveAnExistingDestinationAlone)
{
  MakePicture("pic.tif", 37, 23, 1, 600);
  MakePattern("pat.pcx", kPattern, 150, kRanges);
  MakePattern("pat250.pcx", kPattern, 250, kRanges);
  // Text that is no image at all, so that even a partial overwrite by a failed run would show.
  std::ofstream(File("map.tif"), std::ios::binary) << "a finished map";
  m_dlg.m_list.Insert({1, 30, 0, 0, 0, 0});

  Use("pic.tif", "pat250.pcx", "map.tif");
  EXPECT_EQ(Failure(), kTieResolutionError);
  // Arrange has written the profile by now.
  const std::vector<std::string> before = FolderFiles();
  Use("pic.tif", "pat.pcx", "map.tif");
  m_dlg.m_list.Insert({9, 30, 0, 0, 0, 0});
  EXPECT_EQ(Failure(), kTieColorError);
  m_dlg.m_list.Clear();
  m_dlg.m_list.Insert({1, 30, 0, 0, 0, 0});
  Use("missing.tif", "pat.pcx", "map.tif");
  EXPECT_EQ(Failure(), "file");
  Use("pic.tif", "pat.pcx", "map.tif");
  {
    // The inner braces end the cancelling before the final run, which has to succeed with the same
    // files and method. The failures above are then known to come from the fault put in each time.
    CEscInMap esc(5);
    EXPECT_EQ(Failure(), "#57370");
  }
  EXPECT_EQ(ReadAll(File("map.tif")), "a finished map");
  EXPECT_EQ(FolderFiles(), before) << "no temporary file behind";

  EXPECT_EQ(Failure(), "");
  EXPECT_NE(ReadAll(File("map.tif")), "a finished map");
  // The finished map takes the place of the old file under the same name, so the listing must not
  // change after success either.
  EXPECT_EQ(FolderFiles(), before);
}

TEST_F(TieMapFileTest, SettingsAndMethodFileThroughTheProfile)
{
  g_paintContext.m_pCrossBits = std::make_unique<BYTE[]>(2);
  g_paintContext.m_nCrossWidth = 8;
  g_paintContext.m_nCrossHeight = 2;
  const std::string methods = File("m.tie");
  CTieMethodList list;
  list.Insert({6, 135, 1, 2, 3, 4});
  ASSERT_TRUE(list.WriteMethodFile(methods));
  WriteProfileString("Tie", "methodFile", methods.c_str());
  // The stored text has a zero and blanks; loading is expected to drop the zero and join the rest
  // with commas, giving "5,7".
  WriteProfileString("Tie", "SolidColor", "0 5 7");
  WriteProfileString("Tie", "CrossInner", "1");
  WriteProfileString("Tie", "TradeMark", "1");

  CTieArrangeDlg dlg;
  // Has to come before LoadSettings, since it looks at the value the constructor gives.
  EXPECT_TRUE(dlg.m_bRepeat) << "Repeat is on by default";
  dlg.LoadSettings();
  dlg.ApplyMarkAvailability();
  EXPECT_EQ(dlg.m_strSolidColor, "5,7");
  EXPECT_TRUE(dlg.m_bCrossInner) << "the cross image is there";
  EXPECT_FALSE(dlg.m_bTradeMark) << "no trade-mark image";
  EXPECT_EQ(dlg.m_list.Methods(), list.Methods());

  // Arrange keeps the settings and the list, even when it fails.
  dlg.m_strHints = "hint";
  dlg.m_list.Insert({2, 0, 0, 0, 0, 0});
  // No picture file has been named, so Arrange throws an int code. The checks that follow show
  // that the settings and the method file were written before that.
  EXPECT_THROW(dlg.Arrange(), int);
  EXPECT_EQ(GetProfileString("Tie", "Hints", ""), "hint");
  // The default of 5 tells a stored 0 from a key that is absent. The 0 replaces the "1" written
  // above, because ApplyMarkAvailability had switched the trade mark off.
  EXPECT_EQ(GetProfileInt("Tie", "TradeMark", 5), 0u);
  CTieMethodList back;
  back.ReadMethodFile(methods);
  EXPECT_EQ(back.Methods(), dlg.m_list.Methods());

  // Only the bits go, while width and height stay at 8 and 2, so availability must follow the
  // image pointer and not the size.
  g_paintContext.m_pCrossBits.reset();
  dlg.ApplyMarkAvailability();
  EXPECT_FALSE(dlg.m_bCrossInner);
  EXPECT_FALSE(dlg.GetControlStates().bCross);
}
