#include "fileio/DscScanner.h"
#include "fileio/PostScript.h"
#include "jobs/CheckBarSetting.h"
#include "jobs/ColorBar.h"
#include "jobs/JobLimits.h"
#include "jobs/JobText.h"
#include "tests/jobs/JobTestSupport.h"
#include "tests/support/SaveStoppedMidWrite.h"

#include <filesystem>
#include <set>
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
    // Switched on after the placements: the marks stay pending, as read from
    // a job, instead of being made.
    layout->m_bPrintMarksDefault = TRUE;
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

// A job made with the commands: a wide image tiled into strips with one
// deleted, a plain image, a cropped one, a group of two and a colour-mapped
// one, with print marks. What the program writes opens again whole.
TEST_F(JobFileTest, AJobOfEveryKindOfRecordOpensWhole)
{
  auto job = MakeLayout();
  job->m_bPrintMarksDefault = TRUE;
  job->m_szHeadText = "{FileName}";
  job->m_szFootText = "foot";
  job->SetImageLoader(SizeReportingLoader(37260, 500, 254));
  job->AddImageFile(m_wide, FALSE);
  job->SetImageLoader(nullptr);
  ASSERT_GE(CountPlacedImages(job->m_pImages), 3);
  job->m_pSelGroup = nullptr;
  job->m_aSelBlocks.clear();
  job->m_pSelImage = job->m_pImages->m_pNext;
  job->OnDeleteTile();
  ASSERT_EQ(CountPlacedImages(job->m_pRemovedTiles), 1);

  job->AddImageFile(m_a, FALSE); // plain
  job->AddImageFile(m_a, FALSE); // cropped
  job->m_pSelImage = job->m_pImages;
  job->m_pSelGroup = nullptr;
  ASSERT_TRUE(job->OnCrop({0.05, 0.02, 0.1, 0.1}));
  job->AddImageFile(m_wide, FALSE); // a group of two
  CPlacedImage* g1 = job->m_pImages;
  job->AddImageFile(m_a, FALSE);
  CPlacedImage* g2 = job->m_pImages;
  job->m_pSelImage = job->m_pSelGroup = nullptr;
  job->m_aSelBlocks = {g1, g2};
  job->OnGroup();
  job->AddImageFile(m_a, FALSE); // colour-mapped
  CColorEntry e;
  e.m_nIndex = 3;
  e.m_aValues = {10, 20, 30, 40};
  job->ApplyColorList(job->m_pImages, {e}, 1);

  const int placed = CountPlacedImages(job->m_pImages);
  const std::string path = File("every.pjf");
  job->WriteJobFile(path);
  const std::string written = ReadText(path);

  auto read = MakeLayout();
  read->ReadJobFile(path, FALSE);
  read->MakePendingMarks(); // as opening a job does
  EXPECT_EQ(CountPlacedImages(read->m_pImages), placed);
  EXPECT_EQ(CountPlacedImages(read->m_pRemovedTiles), 1);
  EXPECT_EQ(read->FormatJobFile(), written);
}

// Images placed before a check bar on both sides was set stand in the room
// the bar takes (left and right margins widened to 5.6 cm): plain, with print
// marks, with a colour bar in the left or the right room. Each opens where it
// was saved, its marks and bar beside it where they stood: opening a job
// settles nothing again.
TEST_F(JobFileTest, ImagesInTheCheckBarsRoomOpenWhereTheyWereSaved)
{
  struct Case
  {
    const char* name;
    bool marks;
    int bar; // colour bar side: -1 none, 2 left, 3 right
  };
  const Case cases[] = {{"plain", false, -1}, {"print marks", true, -1}, {"bar left", false, 2}, {"bar right", true, 3}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto job = MakeLayout();
    job->SetMarkTexts("{FileName}", "foot");
    job->AddImageFile(m_a, FALSE);
    CPlacedImage* p = job->m_pImages;
    ASSERT_EQ(job->m_pSelImage, p);
    ASSERT_DOUBLE_EQ(p->m_dX, 1.0);
    if (c.bar == 3)
      job->SetSelImagePosition(job->m_dMediaWidth - job->m_dRightMargin - p->m_dWidth, p->m_dY);
    if (c.marks)
      job->OnPrintMarks();
    if (c.bar > 0)
    {
      CColorEntry e;
      e.m_nIndex = 3;
      e.m_aValues = {10, 20, 30, 40};
      JOBCOLORSAMPLE sample;
      sample.bPrint = true;
      sample.dWidth = sample.dHeight = 1;
      sample.dDistance = 0.5;
      sample.nPosition = c.bar;
      job->ApplyColorCombine(p, {e}, sample);
      ASSERT_TRUE(p->m_pColorBarMark);
    }
    ASSERT_EQ(c.marks, p->m_pHeadTextMark != nullptr);
    JobApplyCheckBarSetting(*job, {100, 8, 8, 3}, 1, 1);
    ASSERT_DOUBLE_EQ(job->m_dLeftMargin, 5.6);
    ASSERT_DOUBLE_EQ(job->m_dRightMargin, 5.6);
    // The image or its bar stands in the room of one side.
    ASSERT_TRUE(p->m_dX < 5.6 || p->m_dX + p->m_dWidth > job->m_dMediaWidth - 5.6 ||
                p->m_pColorBarMark->m_dX + p->m_pColorBarMark->m_dWidth > job->m_dMediaWidth - 5.6);

    const std::string path = File("bar.pjf");
    job->WriteJobFile(path);
    const std::string written = ReadText(path);
    auto read = MakeLayout();
    read->ReadJobFile(path, FALSE);
    read->MakePendingMarks(); // as opening a job does
    EXPECT_EQ(read->FormatJobFile(), written);
    CPlacedImage* q = read->m_pSelImage;
    ASSERT_TRUE(q && !q->IsMark());
    // The file keeps six decimals.
    EXPECT_NEAR(q->m_dX, p->m_dX, 1e-6);
    EXPECT_NEAR(q->m_dY, p->m_dY, 1e-6);
    for (auto mark : {&CPlacedImage::m_pHeadTextMark, &CPlacedImage::m_pFootTextMark, &CPlacedImage::m_pColorBarMark})
    {
      ASSERT_EQ(q->*mark != nullptr, p->*mark != nullptr);
      if (p->*mark)
      {
        EXPECT_NEAR((q->*mark)->m_dX, (p->*mark)->m_dX, 1e-6);
        EXPECT_NEAR((q->*mark)->m_dY, (p->*mark)->m_dY, 1e-6);
      }
    }
  }
}

// A job shows its images as it did before it was saved: opening loads each
// the way the import did, not as a file dialog's thumbnail (a 24-bit TIFF's
// preview is a few kilobytes, half the size of this one each way).
TEST_F(JobFileTest, ImagesOpenWithTheDisplayCopyTheImportMade)
{
  for (const std::string& path : {WriteImage("colour.tif", 300, 200, 24), m_a})
  {
    SCOPED_TRACE(path);
    auto job = MakeLayout();
    job->AddImageFile(path, FALSE);
    const std::string saved = File("shown.pjf");
    job->WriteJobFile(saved);
    auto read = MakeLayout();
    read->ReadJobFile(saved, FALSE);
    CTiledImage* before = job->m_pImages->m_pImage.get();
    CTiledImage* after = read->m_pImages->m_pImage.get();
    ASSERT_TRUE(before && after);
    ASSERT_EQ(after->m_nWidth, before->m_nWidth);
    ASSERT_EQ(after->m_nHeight, before->m_nHeight);
    ASSERT_EQ(after->m_nBits, before->m_nBits);
    std::vector<BYTE> a(static_cast<std::size_t>(before->m_nWidth) * 3), b(a.size());
    for (int y = 0; y < before->m_nHeight; ++y)
    {
      before->ReadRow(a.data(), y);
      after->ReadRow(b.data(), y);
      ASSERT_EQ(a, b) << "row " << y;
    }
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

// The Image Margin command takes negative margins, and the job's default
// margins may be negative too: a job holding them opens again as it was
// saved. Margins beyond what the file carries are kept to its bound.
TEST_F(JobFileTest, NegativeImageMarginsSaveAndOpenAgain)
{
  JOBSETTINGS settings;
  settings.dImageMarginLeft = -0.5;
  settings.dImageMarginBottom = -2e9;
  auto job = MakeLayout(settings);
  job->AddImageFile(m_a, FALSE);
  job->AddImageFile(m_wide, FALSE);
  job->m_pSelImage = job->m_pImages;
  job->SetSelImageMargins(-0.25, -1.5, 0, -3);
  job->m_pSelImage = job->m_pImages->m_pNext;
  job->SetSelImageMargins(0.5, -0.75, 1e9, -1e9);
  EXPECT_EQ(job->m_pSelImage->m_dMarginTop, JOB_MAX_MARGIN);
  EXPECT_EQ(job->m_dImageMarginBottom, -JOB_MAX_MARGIN);
  const std::string path = File("margins.pjf");
  job->WriteJobFile(path);

  auto read = MakeLayout();
  read->ReadJobFile(path, FALSE);
  ASSERT_EQ(CountPlacedImages(read->m_pImages), 2);
  EXPECT_EQ(read->m_dImageMarginLeft, -0.5);
  EXPECT_EQ(read->m_pImages->m_dMarginLeft, -0.25);
  EXPECT_EQ(read->m_pImages->m_dMarginBottom, -3);
  EXPECT_EQ(read->m_pImages->m_pNext->m_dMarginRight, -0.75);
  EXPECT_EQ(read->FormatJobFile(), ReadText(path));
}

// Pages 3 and 1 of one PostScript file, chosen in that order, are one page
// set. Opening the job imports the file again; the pages keep their order in
// the list (their drawing order) and their group, so the file comes back the
// same however often it is opened and saved.
TEST_F(JobFileTest, APostScriptPageSetKeepsItsOrderWhenOpenedAgain)
{
  if (!std::filesystem::exists("/usr/bin/gs"))
    GTEST_SKIP() << "outside program /usr/bin/gs is missing (scripts/deps.sh installs it)";
  SetDscTemporaryFolder(m_files.Path());
  PostScriptPrompts prompts;
  prompts.pages = [](int, bool* all, std::string* list) {
    *all = false;
    *list = "3,1";
    return true;
  };
  SetPostScriptPrompts(prompts);
  struct Reset
  {
    ~Reset()
    {
      SetPostScriptPrompts({});
      SetDscTemporaryFolder({});
    }
  } reset;
  std::string document = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%Pages: 3\n%%EndComments\n";
  for (int k = 1; k <= 3; ++k)
    document += "%%Page: " + std::to_string(k) + " " + std::to_string(k) + "\n0 0 " + std::to_string(k % 2) +
                " setrgbcolor 0 0 100 50 rectfill showpage\n";
  WriteText(File("pages.ps"), document + "%%EOF\n");

  auto pagesOf = [](const CJobLayout& layout) {
    std::vector<int> pages;
    for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
      pages.push_back(v->m_nPage);
    return pages;
  };
  // The page set as the file's first section and after another one.
  for (bool setFirst : {true, false})
  {
    auto job = MakeLayout();
    if (setFirst)
      job->AddImageFile(m_a, FALSE);
    job->AddImageFile(File("pages.ps"), FALSE);
    if (!setFirst)
      job->AddImageFile(m_a, FALSE);
    ASSERT_EQ(CountPlacedImages(job->m_pImages), 3);
    for (CPlacedImage* v = job->m_pImages; v; v = v->m_pNext)
      if (v->m_nPage > 0)
        v->m_nGroup = 1;
    job->m_nLastGroup = 1;
    const std::string first = File("pages.pjf"), second = File("again.pjf");
    job->WriteJobFile(first);
    const std::vector<int> saved = pagesOf(*job);
    for (int open = 1; open <= 2; ++open)
    {
      const std::string what = (setFirst ? "set first, open " : "set second, open ") + std::to_string(open);
      auto read = MakeLayout();
      read->ReadJobFile(open == 1 ? first : second, FALSE);
      EXPECT_EQ(pagesOf(*read), saved) << what;
      for (const CPlacedImage* v = read->m_pImages; v; v = v->m_pNext)
        if (v->m_nPage > 0)
        {
          EXPECT_EQ(v->m_nGroup, 1) << what << ", page " << v->m_nPage;
          EXPECT_TRUE(v->m_pImage) << what << ", page " << v->m_nPage;
        }
      read->WriteJobFile(second);
      EXPECT_EQ(ReadText(second), ReadText(first)) << what;
    }
  }
}

// Job saves make their temporary as the image saves do: a save stopped
// half-way (still running, or killed) leaves the old job and its temporary;
// the next save removes the temporaries of saves no longer running, those
// earlier versions named ".<job>.<process>.<count>.tmp" included, and leaves
// every other file alone.
TEST_F(JobFileTest, TheNextSaveRemovesTheTemporariesOfKilledSaves)
{
  auto job = MakeRichJob();
  const std::string target = File("job.pjf");
  job->WriteJobFile(target);
  const std::string saved = ReadText(target);
  const std::string ended = std::to_string(EndedProcessId());
  const std::set<std::string> decoys = {"job.pjf.tmp", ".job.pjf." + ended + ".tmp", ".job.pjf.x.0.tmp",
                                        ".other.pjf." + ended + ".0.tmp", "job.pjf.~" + ended + "-1.tmp"};
  for (const std::string& name : decoys)
    WriteText(File(name), "not a temporary of job.pjf");
  auto temporaries = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_files.Path()))
    {
      const std::string name = entry.path().filename().string();
      if (name.find("job.pjf") != std::string::npos && name != "job.pjf" && !decoys.count(name))
        names.insert(name);
    }
    return names;
  };

  CSaveStoppedMidWrite running([&] { job->WriteJobFile(target); }, 64);
  ASSERT_TRUE(running.Stopped());
  {
    CSaveStoppedMidWrite killed([&] { job->WriteJobFile(target); }, 64);
    ASSERT_TRUE(killed.Stopped());
    ASSERT_TRUE(killed.Kill());
  }
  EXPECT_EQ(ReadText(target), saved) << "a save stopped half-way leaves the old job";
  WriteText(File(".job.pjf." + ended + ".0.tmp"), "an earlier version's temporary");
  ASSERT_EQ(temporaries().size(), 3u);

  job->WriteJobFile(target);
  const std::set<std::string> left = temporaries();
  ASSERT_EQ(left.size(), 1u) << "only the temporary of the save still running stays";
  EXPECT_NE(left.begin()->find(std::to_string(running.Pid())), std::string::npos);
  ASSERT_TRUE(running.Kill());
  job->WriteJobFile(target);
  EXPECT_TRUE(temporaries().empty());
  EXPECT_EQ(ReadText(target), saved);
  for (const std::string& name : decoys)
    EXPECT_TRUE(std::filesystem::exists(File(name))) << name;
}

// A link planted where a save once put its temporary (the name was "." +
// job + process id + a count) is not written through; a link at the job
// itself stays a link to the job it names.
TEST_F(JobFileTest, ASaveWritesNothingThroughAPlantedLink)
{
  auto job = MakeLayout();
  job->AddImageFile(m_a, FALSE);
  const std::string victim = File("victim.txt");
  WriteText(victim, "keep");
  for (int n = 0; n < 1000; ++n)
    std::filesystem::create_symlink(victim, File(".job.pjf." + std::to_string(::getpid()) + "." + std::to_string(n) +
                                                 ".tmp"));
  for (int i = 0; i < 3; ++i)
    job->WriteJobFile(File("job.pjf"));
  EXPECT_EQ(ReadText(victim), "keep");
  EXPECT_EQ(ReadText(File("job.pjf")), job->FormatJobFile());

  std::filesystem::create_symlink(File("job.pjf"), File("link.pjf"));
  job->m_pImages->m_dX += 1;
  job->WriteJobFile(File("link.pjf"));
  EXPECT_TRUE(std::filesystem::is_symlink(File("link.pjf")));
  EXPECT_EQ(ReadText(File("job.pjf")), job->FormatJobFile());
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

// Values the layout never writes: a source part outside its image, lengths
// and pixels beyond any roll or image, test-bar settings out of range, a
// canvas of INT_MAX. Each is one field of a good file changed.
TEST_F(DamagedJobTest, ValuesBeyondWhatTheLayoutWritesAreRefused)
{
  auto job = MakeLayout();
  job->AddImageFile(m_a, FALSE); // 30 x 20 pixels
  const std::vector<std::string> good = Lines(job->FormatJobFile());
  std::size_t block = 0;
  while (block < good.size() && good[block].rfind("      Block:", 0) != 0)
    ++block;
  const std::size_t r3 = block + 3, r7 = block + 7, r8 = block + 8, r10 = block + 10, r12 = block + 12,
                    r13 = block + 13, r14 = block + 14, r15 = block + 15;
  ASSERT_EQ(good[r3], "0\t29\t0\t19");
  ASSERT_EQ(good[r8], "0\t29\t0\t19");
  ASSERT_EQ(good[r13].substr(0, 8), "0\t0\t0\t0\t");
  constexpr std::size_t kLine = ~std::size_t(0); // the whole line
  const struct
  {
    std::size_t line;
    std::size_t field;
    const char* value;
    const char* what;
  } cases[] = {
    {4, 0, "-1.000000", "a negative test-bar distance"},
    {4, 1, "101", "a test-bar tint of 101 %"},
    {4, 1, "-1", "a negative test-bar tint"},
    {4, 3, "1e300", "a test bar 1e300 mm wide"},
    {4, 3, "-8.000000", "a negative test-bar width"},
    {5, 0, "2147483647", "a canvas of INT_MAX pixels"},
    {7, 2, "-1e300", "a default margin beyond any roll"},
    {r3, 1, "30", "source columns beyond the image"},
    {r3, 3, "2147483647", "source rows to INT_MAX"},
    {r3, 0, "-1", "a source column before the image"},
    {r7, 0, "-5", "a negative import width in pixels"},
    {r7, 3, "1e300", "an import height beyond any page"},
    {r8, 1, "2147483647", "an image of INT_MAX columns"},
    {r10, 0, "1e300", "a tile overlap of 1e300"},
    {r10, 1, "-1e300", "a tile overlap of -1e300"},
    {r13, 4, "1e300", "a crop frame 1e300 wide"},
    {r13, 4, "-1e300", "a crop frame -1e300 wide"},
    {r13, kLine, "0\t5\t0\t5\t1.000000\t1.000000", "a crop frame that does not hold the image"},
    {r13, kLine, "0\t29\t0\t19\t1.000000\t0.000000", "a crop frame of no height"},
    {r14, 1, "1e300", "an image margin of 1e300"},
    {r14, 3, "-1e300", "an image margin of -1e300"},
    // Bar lengths a saved bar is drawn from when the job opens.
    {r12, 1, "-1.000000", "a negative bar patch width"},
    {r12, 1, "1000.100000", "a bar patch wider than 10 m"},
    {r12, 2, "1e9", "a bar patch 1e9 cm high"},
    {r15, 2, "-0.100000", "a negative bar font size"},
    {r15, 3, "-2.000000", "a negative gap under the bar"},
    {r15, 4, "-1.000000", "a negative gap between patches"},
    {r15, 4, "200000000", "a gap between patches beyond any roll"},
  };
  for (const auto& c : cases)
  {
    std::vector<std::string> lines = good;
    std::vector<std::string> fields;
    std::stringstream line(lines[c.line]);
    for (std::string f; std::getline(line, f, '\t');)
      fields.push_back(f);
    if (c.field == kLine)
      fields.assign(1, c.value);
    else
    {
      ASSERT_LT(c.field, fields.size()) << c.what;
      fields[c.field] = c.value;
    }
    lines[c.line].clear();
    for (std::size_t i = 0; i < fields.size(); ++i)
      lines[c.line] += (i ? "\t" : "") + fields[i];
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
