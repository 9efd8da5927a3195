#include "jobs/JobText.h"
#include "tests/jobs/JobTestSupport.h"

#include <filesystem>
#include <sstream>

namespace {

class JobFileTest : public JobTest
{
protected:
  // A job that uses every part of the format: a single image with a group
  // stack of seven, a colour replacement list and pending marks; a tile set
  // of three strips with one removed; a second placement of a file; print-mark
  // texts with spaces and an empty one.
  std::unique_ptr<CJobLayout> MakeRichJob()
  {
    auto layout = MakeLayout();
    layout->m_szHeadText = "{FileName}  size {Size} ";
    layout->m_szFootText = "";
    layout->m_bPrintMarksDefault = TRUE;
    layout->m_nLastGroup = 9;

    layout->AddImageFile(m_a, FALSE);
    CPlacedImage* a = layout->m_pImages;
    a->m_nGroup = 8;
    a->m_pGroupStack = {7, 6, 5, 4, 3, 2, 1};
    a->m_nColorMode = 1;
    a->m_pChannels = {4, 1, 2, 3, 4};
    for (int i = 0; i < 3; ++i)
    {
      CColorEntry e;
      e.m_nIndex = static_cast<BYTE>(10 + i);
      e.m_aValues = {static_cast<BYTE>(i), 50, 100, 255};
      a->m_pColorList.push_back(e);
    }
    a->m_bTextMarksToMake = TRUE;
    a->m_bColorBarToMake = TRUE;
    a->m_nBarPatchWidth = 7;
    a->m_nBarFontSize = 3;
    a->m_dMarginLeft = 0.25;

    // Three strips of a wide image (the display copy comes from a small file).
    layout->SetImageLoader(SizeReportingLoader(37260, 500, 254));
    layout->AddImageFile(m_wide, FALSE);
    layout->SetImageLoader(nullptr);
    layout->m_pSelImage = layout->m_pImages; // the last strip
    layout->RemoveSelectedImage();

    layout->AddImageFile(m_a, FALSE); // a second placement of a.pcx
    layout->m_pImages->m_nAngle = 90;
    layout->MakeRotatedImage(layout->m_pImages);
    return layout;
  }

  void SetUp() override
  {
    JobTest::SetUp();
    m_a = WriteImage("a.pcx", 30, 20, 8);
    m_wide = WriteImage("wide strip.bmp", 60, 10, 24); // a space in the path
  }

  std::string m_a, m_wide;
};

TEST_F(JobFileTest, WriteReadWriteGivesTheSameBytes)
{
  for (bool comma : {false, true})
  {
    std::unique_ptr<CCommaLocale> locale;
    if (comma)
    {
      locale = std::make_unique<CCommaLocale>();
      if (!locale->active())
        continue; // the C-locale pass has run; the skip reason is in the settings test
    }
    auto job = MakeRichJob();
    const std::string path = File("rich.pjf");
    job->WriteJobFile(path);
    const std::string first = ReadText(path);
    EXPECT_EQ(first, job->FormatJobFile()) << "writing twice";

    auto again = MakeLayout();
    again->ReadJobFile(path, FALSE);
    EXPECT_EQ(again->FormatJobFile(), first) << (comma ? "comma locale" : "C locale");
    EXPECT_NE(first.find("\t0.300000\t"), std::string::npos); // bar font size 3 mm as cm
  }
}

TEST_F(JobFileTest, ReadingRestoresRecordsSetsAndSharing)
{
  auto job = MakeRichJob();
  const std::string path = File("rich.pjf");
  job->WriteJobFile(path);
  auto read = MakeLayout();
  read->ReadJobFile(path, FALSE);

  EXPECT_EQ(read->m_szHeadText, "{FileName}  size {Size} ");
  EXPECT_EQ(read->m_szFootText, "");
  EXPECT_TRUE(read->m_bPrintMarksDefault);
  EXPECT_EQ(read->m_nLastGroup, 9);
  ASSERT_EQ(CountPlacedImages(read->m_pImages), 4);
  ASSERT_EQ(CountPlacedImages(read->m_pRemovedTiles), 1);

  // The list comes back in the order it was saved in.
  std::vector<CPlacedImage*> records;
  for (CPlacedImage* v = read->m_pImages; v; v = v->m_pNext)
    records.push_back(v);
  CPlacedImage* again = records[0];
  CPlacedImage* strip1 = records[1];
  CPlacedImage* strip2 = records[2];
  CPlacedImage* a = records[3];
  EXPECT_EQ(read->m_pSelImage, again);
  EXPECT_EQ(*again->m_pszFileName, m_a);
  EXPECT_EQ(again->m_pszFileName, a->m_pszFileName); // one name, stream and image per file
  EXPECT_EQ(again->m_pFile, a->m_pFile);
  EXPECT_EQ(again->m_pImage, a->m_pImage);
  EXPECT_TRUE(again->m_pRotatedImage);
  EXPECT_EQ(again->m_pRotatedImage->m_nWidth, a->m_pImage->m_nHeight);

  EXPECT_EQ(strip1->m_pTileHead, strip1);
  EXPECT_EQ(strip2->m_pTileHead, strip1);
  EXPECT_EQ(read->m_pRemovedTiles->m_pTileHead, strip1);
  EXPECT_FALSE(read->m_pRemovedTiles->m_pImage);
  EXPECT_EQ(strip2->m_pImage, strip1->m_pImage);
  EXPECT_EQ(*strip1->m_pszFileName, m_wide);

  EXPECT_EQ(a->m_pGroupStack, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  ASSERT_EQ(a->m_pColorList.size(), 3u);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(a->m_pColorList[static_cast<std::size_t>(i)].m_nIndex, 10 + i);
    EXPECT_EQ(a->m_pColorList[static_cast<std::size_t>(i)].m_aValues[0], i);
  }
  EXPECT_EQ(a->m_pChannels[0], 4);
  EXPECT_EQ(a->m_nBarPatchWidth, 7);
  EXPECT_TRUE(a->HasTextMarks());
  EXPECT_TRUE(a->HasColorBar());
}

// The reader takes a colour block after colour modes 1 and 2 only: a
// replacement record with an empty list and a plain record that kept a list
// must both leave the lines after them where they are.
TEST_F(JobFileTest, ColourBlockFollowsTheColourMode)
{
  auto job = MakeLayout();
  job->AddImageFile(m_a, FALSE);
  job->AddImageFile(m_wide, FALSE);
  CPlacedImage* emptyList = job->m_pImages;
  CPlacedImage* plain = emptyList->m_pNext;
  emptyList->m_nColorMode = 1;
  plain->m_nColorMode = 0;
  plain->m_pColorList.resize(2);
  plain->m_pChannels[0] = 1;
  plain->m_dMarginTop = 0.5;
  const std::string text = job->FormatJobFile();
  auto read = MakeLayout();
  read->ReadJobBytes(text, File("c.pjf"), FALSE);
  ASSERT_EQ(CountPlacedImages(read->m_pImages), 2);
  EXPECT_EQ(read->m_pImages->m_nColorMode, 1);
  EXPECT_TRUE(read->m_pImages->m_pColorList.empty());
  EXPECT_EQ(read->m_pImages->m_pNext->m_dMarginTop, 0.5);
  EXPECT_EQ(read->FormatJobFile(), text);
}

TEST_F(JobFileTest, LineLayoutOfGroupStacksAndTileSets)
{
  auto job = MakeRichJob();
  const std::string text = job->FormatJobFile();
  // Seven group numbers: five on the first line, two and the end mark on the next.
  EXPECT_NE(text.find("\n7\t6\t5\t4\t3\t\n2\t1\t-1\n"), std::string::npos);
  // The strips: one section of three entries, the removed one last with flag 0.
  const std::string set = "3\n      Block: 1\n1\n" + m_wide + "\n";
  EXPECT_NE(text.find(set), std::string::npos);
  const std::size_t third = text.find("      Block: 3\n0\n" + m_wide + "\n");
  EXPECT_NE(third, std::string::npos);
  EXPECT_EQ(text.find("Image: 4"), std::string::npos);
}

TEST_F(JobFileTest, SavingGathersEachTileSet)
{
  auto layout = MakeLayout();
  layout->SetImageLoader(SizeReportingLoader(20000, 10, 254));
  layout->AddImageFile(m_wide, FALSE); // strips s2 (head of list), s1
  CPlacedImage* s2 = layout->m_pImages;
  CPlacedImage* s1 = s2->m_pNext;
  CPlacedImage* single = PlaceRecord(*layout, 5, 5);
  single->m_pszFileName = s1->m_pszFileName;
  // Put the single image between the strips: s2, single, s1.
  layout->UnlinkImage(single);
  single->m_pNext = s1;
  s2->m_pNext = single;
  layout->FormatJobFile();
  EXPECT_EQ(layout->m_pImages, s2);
  EXPECT_EQ(s2->m_pNext, s1);
  EXPECT_EQ(s1->m_pNext, single);
}

TEST_F(JobFileTest, EmptyJobHasNoGroupCounterNorTemplateLine)
{
  auto empty = MakeLayout();
  // A background template loaded meanwhile is not named by an empty job.
  auto tmpl = MakeLayout();
  tmpl->m_bTemplate = TRUE;
  tmpl->AddImageFile(m_a, FALSE);
  tmpl->WriteJobFile(File("bg.ptf"));
  empty->LoadTemplate(File("bg.ptf"));
  ASSERT_TRUE(empty->m_pTemplateImages);

  const std::string text = empty->FormatJobFile();
  EXPECT_EQ(text,
            "164.000000\n1.000000\n1.000000\n5.000000\n80.000000\t100\t0\t80.000000\n"
            "1808\n0\n0.000000\t0.000000\t0.000000\t0.000000\n"
            "TextMark: 0\n\n\n2.000000\t0.600000\t0.200000\n0\n");
  auto read = MakeLayout();
  read->m_nLastGroup = 4;
  read->ReadJobBytes(text, File("e.pjf"), FALSE);
  EXPECT_EQ(read->m_pImages, nullptr);
  EXPECT_EQ(read->m_pSelImage, nullptr);
  EXPECT_EQ(read->m_pSelGroup, nullptr);
  EXPECT_EQ(read->m_nLastGroup, 4); // no counter in the file
}

TEST_F(JobFileTest, TemplateEmbedsEachFileOnceAndShowsItWithoutTheSource)
{
  auto tmpl = MakeLayout();
  tmpl->m_bTemplate = TRUE;
  tmpl->AddImageFile(m_a, FALSE);
  tmpl->AddImageFile(m_a, FALSE);
  const int w = tmpl->m_pImages->m_pImage->m_nWidth, h = tmpl->m_pImages->m_pImage->m_nHeight;
  const std::string path = File("two.ptf");
  tmpl->WriteJobFile(path);
  const std::string bytes = ReadText(path);
  const std::string block = "\n\n" + std::to_string(w) + "\t" + std::to_string(h) + "\t8\n";
  const std::size_t at = bytes.find(block);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.find(block, at + 1), std::string::npos); // once
  EXPECT_EQ(bytes.find("TextMark:"), std::string::npos);
  EXPECT_TRUE(m_host.m_aRecentJobs.empty()); // templates are not recent jobs

  std::filesystem::remove(m_a);
  auto read = MakeLayout();
  read->m_bTemplate = TRUE;
  read->ReadJobFile(path, TRUE);
  ASSERT_EQ(CountPlacedImages(read->m_pImages), 2);
  ASSERT_TRUE(read->m_pImages->m_pImage);
  EXPECT_EQ(read->m_pImages->m_pImage, read->m_pImages->m_pNext->m_pImage);
  EXPECT_EQ(read->m_pImages->m_pImage->m_nWidth, w);
  EXPECT_EQ(read->m_pImages->m_pImage->m_pPalette[0].rgbRed, 127); // light grey
  EXPECT_EQ(read->FormatJobFile(), bytes);

  // The embedded image is found by name in the template the job's title names.
  m_host.m_strTitle = path;
  SharedImage found;
  std::string upper = m_a;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_TRUE(read->LoadEmbeddedImage(upper, &found));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->m_nHeight, h);
  EXPECT_FALSE(read->LoadEmbeddedImage(File("other.pcx"), &found));
}

TEST_F(JobFileTest, BackgroundTemplateIsNamedByTheJobAndLoadedWithIt)
{
  auto tmpl = MakeLayout();
  tmpl->m_bTemplate = TRUE;
  tmpl->AddImageFile(m_wide, FALSE);
  const std::string bg = File("bg.ptf");
  tmpl->WriteJobFile(bg);

  auto job = MakeLayout();
  job->AddImageFile(m_a, FALSE);
  job->LoadTemplate(bg);
  ASSERT_EQ(CountPlacedImages(job->m_pTemplateImages), 1);
  EXPECT_FALSE(job->m_pTemplateImages->m_pFile);
  const std::string text = job->FormatJobFile();
  EXPECT_EQ(text.substr(text.size() - bg.size() - 2), "\n" + bg + "\n");

  auto read = MakeLayout();
  read->ReadJobBytes(text, File("j.pjf"), FALSE);
  EXPECT_EQ(read->m_szTemplatePath, bg);
  EXPECT_EQ(CountPlacedImages(read->m_pTemplateImages), 1);

  // A background that is gone is reported; the job itself loads.
  std::filesystem::remove(bg);
  auto without = MakeLayout();
  const int failures = m_host.m_nFailures;
  without->ReadJobBytes(text, File("j.pjf"), FALSE);
  EXPECT_EQ(CountPlacedImages(without->m_pImages), 1);
  EXPECT_EQ(m_host.m_nFailures, failures + 1);
}

TEST_F(JobFileTest, CanvasGeometryFollowsTheReadersResolution)
{
  auto job = MakeRichJob();
  const std::string text = job->FormatJobFile();
  auto read = std::make_unique<CJobLayout>(JOBSETTINGS(), 37); // another screen
  read->ReadJobBytes(text, File("x.pjf"), FALSE);
  double lowest = 0;
  for (CPlacedImage* v = read->m_pImages; v; v = v->m_pNext)
  {
    EXPECT_EQ(v->m_nViewX, CanvasPosition(v->m_dX, 37));
    EXPECT_EQ(v->m_nViewY, CanvasPosition(v->m_dY, 37));
    EXPECT_EQ(v->m_nViewWidth, CanvasLength(v->m_dWidth, 37));
    EXPECT_EQ(v->m_nViewHeight, CanvasLength(v->m_dHeight, 37));
    lowest = std::max(lowest, v->m_dY + v->m_dHeight);
  }
  EXPECT_GE(read->GetCanvasLength(), lowest);
}

TEST_F(JobFileTest, MissingSourceImageIsReportedByPathAndLoadsNothing)
{
  auto job = MakeLayout();
  job->AddImageFile(m_a, FALSE);
  job->AddImageFile(m_wide, FALSE);
  const std::string text = job->FormatJobFile();
  std::filesystem::remove(m_wide);

  auto read = MakeLayout();
  read->AddImageFile(WriteImage("kept.pcx", 10, 10, 8), FALSE);
  const std::string before = read->FormatJobFile();
  try
  {
    read->ReadJobBytes(text, File("m.pjf"), FALSE);
    FAIL() << "a job naming a missing image was read";
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_strFileName, m_wide);
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
  EXPECT_EQ(read->FormatJobFile(), before);
}

class DamagedJobTest : public JobFileTest
{
protected:
  // Reads text into a layout holding one image and checks that it was refused
  // as damaged and changed nothing.
  void ExpectRefused(const std::string& text, BOOL bTemplate, const std::string& what)
  {
    auto layout = MakeLayout();
    layout->m_bTemplate = bTemplate;
    layout->AddImageFile(m_a, FALSE);
    const std::string before = layout->FormatJobFile();
    try
    {
      layout->ReadJobBytes(text, File("d.pjf"), bTemplate);
      ADD_FAILURE() << what << ": read";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_FILE_BAD_DATA) << what;
    }
    catch (...)
    {
      ADD_FAILURE() << what << ": another failure";
    }
    EXPECT_EQ(layout->FormatJobFile(), before) << what;
  }

  static std::vector<std::string> Lines(const std::string& text)
  {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  static std::string Join(const std::vector<std::string>& lines)
  {
    std::string text;
    for (const std::string& l : lines)
      text += l + "\n";
    return text;
  }
};

TEST_F(DamagedJobTest, EveryTruncationIsRefusedOrComplete)
{
  auto job = MakeRichJob();
  const std::string text = job->FormatJobFile();
  const std::size_t complete = text.find_last_not_of("\n\t ") + 1; // the last value's end
  for (std::size_t n = 0; n + 1 < complete; n += (n < 200 ? 1 : 7))
    ExpectRefused(text.substr(0, n), FALSE, "cut at " + std::to_string(n));
}

TEST_F(DamagedJobTest, CountsLabelsAndValuesAreChecked)
{
  auto job = MakeLayout();
  job->AddImageFile(m_a, FALSE);
  job->m_pImages->m_nColorMode = 1;
  job->m_pImages->m_pColorList.resize(1);
  job->m_pImages->m_pChannels[0] = 2;
  const std::vector<std::string> good = Lines(job->FormatJobFile());
  auto lineOf = [&](const std::string& start, std::size_t from = 0) {
    for (std::size_t i = from; i < good.size(); ++i)
      if (good[i].rfind(start, 0) == 0)
        return i;
    return good.size();
  };
  const std::size_t sections = lineOf("2.000000\t0.600000") + 1;
  const std::size_t image = lineOf("Image:");
  const std::size_t block = lineOf("      Block:");
  const std::size_t r5 = block + 5;   // angle, mirror, page, group
  const std::size_t mode = block + 11; // colour mode, then the block
  const std::size_t r12 = mode + 6;
  const std::size_t r16 = r12 + 4;
  ASSERT_EQ(good[mode], "1");
  ASSERT_EQ(good[r16], "0\t0\t0");
  const struct
  {
    std::size_t line;
    const char* text;
    const char* what;
  } cases[] = {
    {0, "0.000000", "media width 0"},
    {0, "-164", "negative media width"},
    {0, "1e400", "media width out of range"},
    {4, "80.000000\t100\t7\t80.000000", "test bar position 7"},
    {5, "-5", "negative canvas length"},
    {sections, "2", "more sections than the file holds"},
    {sections, "-1", "negative section count"},
    {sections, "1x", "section count with a tail"},
    {image, "Image: 2", "section numbered wrongly"},
    {image, "Picture: 1", "section label"},
    {image + 1, "0", "empty section"},
    {image + 1, "99999999", "entry count beyond the file"},
    {block, "      Blocks: 1", "entry label"},
    {block + 1, "", "empty path"},
    {r5, "45\t0\t-1\t0", "angle of 45 degrees"},
    {r5, "0\t2\t-1\t0", "mirror flag 2"},
    {r5, "0\t0\t-2\t0", "page -2"},
    {r5, "0\t0\t-1\t-3", "negative group"},
    {block + 3, "5\t2\t0\t9", "source columns reversed"},
    {block + 4, "1.0\t0.0\tnan\t1.0", "not a number"},
    {block + 4, "1.0\t0.0\t0.0000001\t1.0", "a width the file cannot carry"},
    {block + 4, "1.0\t2e7\t1.0\t1.0", "a record beyond any roll"},
    {r12 + 2, "0.0\t0.0\t0.0\t1e30", "a margin beyond any roll"},
    {mode, "3", "colour mode 3"},
    {mode + 1, "300", "more colour entries than indices"},
    {mode + 2, "21", "21 channels"},
    {mode + 3, "256\t0\t", "channel number 256"},
    {r12, "1\t0.000000\t0.000000\t0", "a colour-bar mark record"},
    {r16, "0\t1\t0", "a text-mark record"},
  };
  for (const auto& c : cases)
  {
    ASSERT_LT(c.line, good.size()) << c.what;
    std::vector<std::string> lines = good;
    lines[c.line] = c.text;
    ExpectRefused(Join(lines), FALSE, c.what);
  }
}

TEST_F(DamagedJobTest, EmbeddedImageSizesAreChecked)
{
  auto tmpl = MakeLayout();
  tmpl->m_bTemplate = TRUE;
  tmpl->AddImageFile(m_a, FALSE);
  const std::string good = tmpl->FormatJobFile();
  const CTiledImage* shown = tmpl->m_pImages->m_pImage.get();
  const std::string header = std::to_string(shown->m_nWidth) + "\t" + std::to_string(shown->m_nHeight) + "\t8\n";
  const std::size_t at = good.find(header);
  ASSERT_NE(at, std::string::npos);
  const struct
  {
    std::string header;
    const char* what;
  } cases[] = {
    {"999999\t999999\t8\n", "rows beyond the file"},
    {std::to_string(shown->m_nWidth) + "\t" + std::to_string(shown->m_nHeight) + "\t24\n", "24 bits"},
    {"-3\t2\t8\n", "negative width"},
    {std::to_string(shown->m_nWidth) + "\t0\t8\n", "no rows"},
  };
  for (const auto& c : cases)
  {
    std::string text = good;
    text.replace(at, header.size(), c.header);
    ExpectRefused(text, TRUE, c.what);
  }
}

TEST_F(JobFileTest, FailedWriteLeavesNoTraceAndNoRecentEntry)
{
  auto job = MakeLayout();
  job->AddImageFile(m_a, FALSE);
  EXPECT_THROW(job->WriteJobFile(File("no such folder/x.pjf")), CFileException);
  // A folder where the file should go: the complete temporary cannot take
  // its place, and is removed.
  const std::string blocked = File("blocked.pjf");
  std::filesystem::create_directory(blocked);
  WriteText(blocked + "/inside", "x");
  const auto count = [&] {
    return std::distance(std::filesystem::directory_iterator(m_files.Path()), std::filesystem::directory_iterator());
  };
  const auto before = count();
  EXPECT_THROW(job->WriteJobFile(blocked), CFileException);
  EXPECT_EQ(count(), before);
  EXPECT_EQ(ReadText(blocked + "/inside"), "x");
  EXPECT_TRUE(m_host.m_aRecentJobs.empty());
  job->WriteJobFile(File("ok.pjf"));
  EXPECT_EQ(m_host.m_aRecentJobs, std::vector<std::string>{File("ok.pjf")});
}

TEST(JobTextOracleTest, DoublesAreWhatCsPrintfWritesInTheCLocale)
{
  const double values[] = {0, 164, 1.0 / 3, -2.5e-7, 0.0000005, 0.0000015, 123456.7890125, 1e15 + 0.5, -0.0};
  for (double v : values)
  {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%lf", v);
    std::string ours;
    AppendJobDouble(ours, v);
    EXPECT_EQ(ours, expected) << v;
  }
}

} // namespace
