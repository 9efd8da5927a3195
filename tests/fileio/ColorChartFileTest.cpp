#include "color/ColorBlockInfo.h"
#include "color/ColorChart.h"
#include "color/InkDefineTable.h"
#include "fileio/ColorChartFile.h"

#include "imaging/AppState.h"
#include "platform/core/FontRaster.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "tests/color/ShippedInkMix.h"
#include "tests/fileio/TiffTestSupport.h"
#include "tests/support/EscAtStep.h"
#include "tests/support/SourceTree.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kMagic = "DUVODERE COLOR BLOCK INFOMATION FILE\n";

// Charts from .CCI files written into the test's folder, saved through the
// image files, with the shipped ink table and profiles.
class ColorChartFileTest : public ImageFileTest
{
protected:
  void SetUp() override
  {
    ImageFileTest::SetUp();
    m_oldWriter = SetColorChartWriter(WriteColorChartFile);
    ASSERT_TRUE(m_mix.Loaded());
  }
  void TearDown() override
  {
    SetColorChartWriter(m_oldWriter);
    ImageFileTest::TearDown();
  }

  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = m_dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Small blocks keep the images small: 1 mm at 300 dpi is 12 pixels.
  static std::string SmallOptions(const std::string& more = "")
  {
    return "[OPTION]\nNBLOCKWIDTH=2\nNBLOCKHEIGHT=1\nNGAPX=1\nNGAPY=1\nNGAPDEFAULT=1\nNTITLEFONTHEIGHT=3\n"
           "NBLOCKFONTHEIGHT=2\nBAUTONEWLINE=0\n" +
           more + "[/OPTION]\n";
  }

  static std::string Grid(int rows, int cols, const std::string& title = "MY_CARD 1", int skip = -1)
  {
    std::string s = "[PAGE] 1\nSTRPAGETITLE=" + title + "\nNROW=" + std::to_string(rows) + "\nNCOL=" +
                    std::to_string(cols) + "\n";
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c)
        if ((r - 1) * cols + (c - 1) != skip)
          s += "VALUE " + std::to_string(r) + " " + std::to_string(c) + " " + std::to_string(c % 101) + " " +
               std::to_string(r % 101) + " 0 0 C" + std::to_string(c) + "\n";
    return s + "[/PAGE]\n";
  }

  static BYTE Pixel(CTiledImage& img, int x, int y)
  {
    BYTE p = 0;
    img.ReadRowSpan(&p, y, x, 1);
    return p;
  }

  CShippedInkMix m_mix;
  ColorChartWriter m_oldWriter = nullptr;
};

TEST_F(ColorChartFileTest, PagesSplitIntoNumberedFilesInTheFolderOfTheFile)
{
  // 100 columns leave room for 2 rows an image: 5 rows make three images.
  const std::string path = Write("Chart.CCI", kMagic + SmallOptions() + Grid(5, 100) + Grid(1, 3, "MY_CARD=1"));
  CColorBlockInfoFile cci;
  cci.Load(path);
  const std::string folder = m_dir.File("Chart") + "/";
  EXPECT_EQ(cci.GetGeneratedFiles(),
            (std::vector<std::string>{folder + "MY CARD 1_1_3.zus", folder + "MY CARD 1_2_3.zus",
                                      folder + "MY CARD 1_3_3.zus", folder + "MY CARD 1.zus"}));
  for (const std::string& f : cci.GetGeneratedFiles())
    EXPECT_TRUE(FileExists(f)) << f;
}

// 15 x 17 blocks are 255: 14 rows fit one image, the last row another. The
// blocks take indices in reading order; a block no VALUE line filled is
// paper and takes none.
TEST_F(ColorChartFileTest, FifteenBySeventeenAsFourteenAndOneRows)
{
  const std::string path = Write("big.cci", kMagic + SmallOptions() + Grid(15, 17, "BIG", 20));
  CColorBlockInfoFile cci;
  cci.Load(path);
  ASSERT_EQ(cci.GetGeneratedFiles().size(), 2u);
  const double p = 300 / 25.4;
  auto px = [p](int mm) { return static_cast<int>(mm * p + 0.5); };
  const int blockW = px(2), blockH = px(1), gap = px(1), m2 = px(2), m5 = px(5);
  CFontRaster block, title;
  ASSERT_TRUE(block.Open("Arial Narrow", px(2)));
  ASSERT_TRUE(title.Open("Arial Narrow", px(3)));
  const int labelH = block.GetCellHeight();
  const int cellW = blockW + gap, cellH = blockH + gap + labelH + gap;

  CTiledImage first, second;
  CImageFile().Load(cci.GetGeneratedFiles()[0].c_str(), &first, 0);
  CImageFile().Load(cci.GetGeneratedFiles()[1].c_str(), &second, 0);
  const int y0 = m2 + title.GetCellHeight() + gap;
  EXPECT_EQ(first.m_nWidth, m5 + 17 * cellW - gap + m2);
  EXPECT_EQ(first.m_nHeight, y0 + 14 * cellH);
  EXPECT_EQ(second.m_nHeight, cellH - gap + m2);
  EXPECT_EQ(first.m_nBits, 8);
  // Row 2, column 3 is block 19 in reading order, the 20th (index 20 of the
  // grid) was never filled, so the block after it takes index 20.
  EXPECT_EQ(Pixel(first, m5 + 2 * cellW + 1, y0 + cellH + 1), 19);
  EXPECT_EQ(Pixel(first, m5 + 3 * cellW + 1, y0 + cellH + 1), 255);
  EXPECT_EQ(Pixel(first, m5 + 4 * cellW + 1, y0 + cellH + 1), 20);
  // The last row starts the second image at index 0.
  EXPECT_EQ(Pixel(second, m5 + 1, 1), 0);
  EXPECT_EQ(Pixel(second, m5 + 16 * cellW + blockW - 1, blockH - 1), 16);
}

// What the printer's software reads: 8 bits, the chart's resolution, the ink
// tags, the text ink black and the paper white. Keys in lower case read as
// upper case; NINKSORT after NVERSION 1 counts ids from 1.
TEST_F(ColorChartFileTest, SavedChartCarriesInkTagsAndResolution)
{
  const std::string path = Write("low.cci", "duvodere color block infomation file\n[option]\nnversion=1\nninksort 0 1 2 3\n"
                                            "ndpi=600\nnblockwidth=2\nnblockheight=1\nbautonewline 1\n[/option]\n"
                                            "[page] 1\nstrpagetitle=low_title\nnrow 1\nncol 2\n"
                                            "value 1 1 40 0 0 0 c40m\nvalue 1 2 0 30 20 0 m30y20\n[/page]\n");
  CColorBlockInfoFile cci;
  cci.Load(path);
  ASSERT_EQ(cci.GetGeneratedFiles().size(), 1u);
  const std::string file = cci.GetGeneratedFiles()[0];
  EXPECT_EQ(std::filesystem::path(file).filename(), "LOW TITLE.zus");

  const std::string info = CaptureCommand("/usr/bin/tiffinfo " + Quoted(file));
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 600, 600 pixels/inch"), std::string::npos) << info;
  bool kind = false, mode = false, channels = false, table = false;
  for (const DUMPENTRY& e : TiffDumpEntries(file))
  {
    kind = kind || (e.tag == 40016 && e.values == "2");
    mode = mode || (e.tag == 40017 && e.values == "0");
    channels = channels || e.tag == 40013;
    table = table || e.tag == 40014;
  }
  EXPECT_TRUE(kind && mode && channels && table);

  CImageFile reader;
  CTiledImage img;
  reader.Load(file.c_str(), &img, 0);
  EXPECT_EQ(img.m_nDpi, 600);
  EXPECT_EQ(std::vector<int>(reader.m_InkChannels, reader.m_InkChannels + 5), (std::vector<int>{4, 1, 2, 3, 4}));
  const RGBQUAD text = img.m_pPalette[254], paper = img.m_pPalette[255];
  EXPECT_EQ(text.rgbBlue + text.rgbGreen + text.rgbRed, 0);
  EXPECT_EQ(paper.rgbBlue + paper.rgbGreen + paper.rgbRed, 3 * 255);
  // Block 1: 30 % magenta and 20 % yellow, in ascending id order.
  const BYTE* e = reader.m_InkTable + 1 * ZUS_INK_ENTRY_SIZE;
  EXPECT_EQ(std::vector<int>(e + 4, e + 9), (std::vector<int>{4, 0, 30, 20, 0}));
  const BYTE* t = reader.m_InkTable + 254 * ZUS_INK_ENTRY_SIZE;
  EXPECT_EQ(std::vector<int>(t + 4, t + 9), (std::vector<int>{4, 0, 0, 0, 100}));
  // Text was drawn in the text ink.
  int ink = 0;
  std::vector<BYTE> row(img.m_nWidth);
  for (int y = 0; y < img.m_nHeight; ++y)
  {
    img.ReadRow(row.data(), y);
    ink += static_cast<int>(std::count(row.begin(), row.end(), 254));
  }
  EXPECT_GT(ink, 100);
}

TEST_F(ColorChartFileTest, InkIdsFromOneOnlyAfterVersionOne)
{
  for (const auto& [options, first] : {std::pair<std::string, int>{"NINKSORT 0 1 2 3\nNVERSION 1\n", 0},
                                       {"NVERSION 1\nNINKSORT 0 1 2 3\n", 1}, {"NINKSORT 5 6 7 8\n", 5}})
  {
    CColorBlockInfoFile cci;
    cci.Load(Write("ids.cci", kMagic + "[OPTION]\n" + options + "[/OPTION]\n"));
    EXPECT_EQ(cci.m_options.aInkIds[0], first) << options;
    EXPECT_EQ(cci.m_options.aInkIds[3], first + 3) << options;
  }
}

// The reader's lines: a VALUE line without a label or outside the grid is
// ignored, also when a later NROW or NCOL line widens the page; a label of
// two words keeps the first; a page the file cuts off is dropped.
TEST_F(ColorChartFileTest, LinesThatCannotPlaceABlock)
{
  struct Case
  {
    const char* lines;
    std::vector<BYTE> pixels; // block pixels of columns 1 and 2
  } cases[] = {
    {"VALUE 1 1 10 0 0 0\n", {255, 255}},
    {"VALUE 1 3 10 0 0 0 X\n", {255, 255}},
    {"NCOL=5\nVALUE 1 3 10 0 0 0 X\nVALUE 2 1 10 0 0 0 X\n", {255, 255}},
    {"VALUE 1 2 10 0 0 0 TWO WORDS\n", {255, 0}},
  };
  for (const Case& c : cases)
  {
    CColorBlockInfoFile cci;
    cci.Load(Write("lines.cci", kMagic + SmallOptions() + "[PAGE] 1\nSTRPAGETITLE=T\nNROW=1\nNCOL=2\n" + c.lines +
                                    "[/PAGE]\n[PAGE] 2\nSTRPAGETITLE=CUT\nNROW=1\nNCOL=1\nVALUE 1 1 1 1 1 1 A\n"));
    ASSERT_EQ(cci.GetGeneratedFiles().size(), 1u) << c.lines;
    CTiledImage img;
    CImageFile().Load(cci.GetGeneratedFiles()[0].c_str(), &img, 0);
    const double p = 300 / 25.4;
    auto px = [p](int mm) { return static_cast<int>(mm * p + 0.5); };
    CFontRaster title;
    ASSERT_TRUE(title.Open("Arial Narrow", px(3)));
    const int y0 = px(2) + title.GetCellHeight() + px(1);
    std::vector<BYTE> got;
    for (int col = 0; col < 2; ++col)
      got.push_back(Pixel(img, px(5) + col * px(3) + 1, y0 + 1));
    EXPECT_EQ(got, c.pixels) << c.lines;
  }
}

TEST_F(ColorChartFileTest, TitlesCannotLeaveTheFolder)
{
  EXPECT_EQ(CColorBlockInfoFile::TitleToFileName("../../ETC/X", 1), ".__.__ETC_X");
  EXPECT_EQ(CColorBlockInfoFile::TitleToFileName("A\\B", 1), "A_B");
  EXPECT_EQ(CColorBlockInfoFile::TitleToFileName("..", 1), "._");
  EXPECT_EQ(CColorBlockInfoFile::TitleToFileName("", 7), "PAGE 7");
  CColorBlockInfoFile cci;
  cci.Load(Write("up.cci", kMagic + SmallOptions() + Grid(1, 1, "../../UP")));
  ASSERT_EQ(cci.GetGeneratedFiles().size(), 1u);
  EXPECT_EQ(std::filesystem::path(cci.GetGeneratedFiles()[0]).parent_path(), m_dir.File("up"));
}

// More than 20 inks or 100 tokens on a line refuse the file; a save that
// fails reaches the caller, with the pages saved before still listed; Esc
// ends the file quietly.
// A reader that takes the free disc room from the test.
class CDiscOfSize : public CColorBlockInfoFile
{
public:
  explicit CDiscOfSize(std::uintmax_t free) : m_nFree(free) {}

protected:
  std::uintmax_t FreeDiscBytes(const std::string&) const override { return m_nFree; }

private:
  std::uintmax_t m_nFree;
};

// A file of a few hundred bytes asking for twenty charts of over 200 million
// pixels each: more than the free disc is refused, more than a gigabyte is
// asked about, and neither writes a chart unless the answer is yes.
TEST_F(ColorChartFileTest, ChartsAreBoundByTheDiscAndGigabytesAreAskedFor)
{
  const std::string path = m_dir.File("huge.cci");
  std::filesystem::copy_file(SourceRoot() + "/fuzz/corpus/color_block_info/twenty-huge-charts.cci", path);
  std::vector<std::int64_t> asked;
  auto ask = [&](std::int64_t bytes) { return asked.push_back(bytes), false; };

  CDiscOfSize roomy(std::uintmax_t(1) << 50);
  roomy.Load(path, ask);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_GT(asked[0], std::int64_t(20) * 200'000'000);
  EXPECT_TRUE(roomy.GetGeneratedFiles().empty());
  EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("huge")));

  CDiscOfSize small(std::uintmax_t(1) << 30);
  try
  {
    small.Load(path, ask);
    ADD_FAILURE() << "taken";
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
  }
  EXPECT_EQ(asked.size(), 1u) << "refused before asking";
  EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("huge")));
  CDiscOfSize unasked(std::uintmax_t(1) << 50);
  unasked.Load(path);
  EXPECT_TRUE(unasked.GetGeneratedFiles().empty()) << "without a question, a no";
}

TEST_F(ColorChartFileTest, FailuresReachTheCaller)
{
  auto failure = [&](const std::string& text) {
    CColorBlockInfoFile cci;
    try
    {
      cci.Load(Write("bad.cci", text));
    }
    catch (int id)
    {
      return id;
    }
    return 0;
  };
  EXPECT_EQ(failure(kMagic + "[OPTION]\nNINKCOUNT=21\n[/OPTION]\n"), IDS_FILE_BAD_DATA);
  EXPECT_EQ(failure(kMagic + "[OPTION]\nNINKCOUNT=20\n[/OPTION]\n"), 0);
  std::string tokens = "NDPI";
  for (int i = 0; i < 100; ++i)
    tokens += " 1";
  EXPECT_EQ(failure(kMagic + "[OPTION]\n" + tokens + "\n[/OPTION]\n"), IDS_FILE_BAD_DATA);
  EXPECT_EQ(failure(kMagic + SmallOptions() + "[PAGE] 1\nNROW 1\nNCOL 255\n[/PAGE]\n"), IDS_FILE_BAD_DATA);
  // Row counts near the int range, refused before any sum is made of them.
  std::ifstream nrow(SourceRoot() + "/fuzz/corpus/color_block_info/nrow-int-max.cci");
  EXPECT_EQ(failure(std::string(std::istreambuf_iterator<char>(nrow), {})), IDS_FILE_BAD_DATA);
  EXPECT_EQ(failure(kMagic + "[PAGE] 1\nNROW 2147483647\nNCOL 254\n[/PAGE]\n"), IDS_FILE_BAD_DATA);

  try
  {
    CColorBlockInfoFile().Load(Write("magic.cci", "NOT A CHART\n"));
    ADD_FAILURE();
  }
  catch (const CMessageException& e)
  {
    EXPECT_EQ(e.GetErrorMessage(), m_dir.File("magic.cci") + " : Invalidate file!");
  }

  // The second page's folder entry is a folder, so its save fails.
  const std::string two = Write("two.cci", kMagic + SmallOptions() + Grid(1, 1, "ONE") + Grid(1, 1, "TWO"));
  std::filesystem::create_directories(m_dir.File("two/TWO.zus"));
  CColorBlockInfoFile cci;
  EXPECT_ANY_THROW(cci.Load(two));
  EXPECT_EQ(cci.GetGeneratedFiles(), std::vector<std::string>{m_dir.File("two/ONE.zus")});

  CEscAtStep esc(1);
  CColorBlockInfoFile quiet;
  EXPECT_NO_THROW(quiet.Load(Write("esc.cci", kMagic + SmallOptions() + Grid(1, 2, "ESC"))));
  EXPECT_TRUE(quiet.GetGeneratedFiles().empty());
}

} // namespace
