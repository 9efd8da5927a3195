/*
 * Tests the text marks a job layout puts above and below a placed image: how the text becomes a
 * 300 dpi image file, where the marks sit, and when they are deleted, redrawn or kept. The fixture
 * fixes the mark clock and gives a new layout a one-line head text, a two-line foot text and a
 * distance of 2. Tests place a record with Image(), let the layout make its marks, then follow the
 * record's head and foot pointers or walk the layout's record list, where marks are records with a
 * flag set.
 */
#include "jobs/MarkImage.h"
#include "jobs/MarkText.h"
#include "jobs/PrintMarks.h"
#include "tests/jobs/JobTestSupport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Collects a command's standard output. The result is empty if the pipe can't be opened and the
// exit status is dropped, so a missing tool shows up as a failed search in the caller.
std::string RunCommand(const std::string& command)
{
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r"))
  {
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe))
      out += buf;
    pclose(pipe);
  }
  return out;
}

class PrintMarksTest : public JobTest
{
protected:
  void SetUp() override
  {
    JobTest::SetUp();
    m_oldClock = SetMarkClock([] { return MARKTIME{2026, 1, 2, 9, 30}; });
    m_layout = MakeLayout();
    m_layout->SetMarkTexts("Head", "Foot{NL}second line");
    m_layout->m_dMarkDistance = 2;
  }
  void TearDown() override
  {
    // The layout is destroyed while the fixed clock and the base fixture's set-up are still in
    // place.
    m_layout.reset();
    SetMarkClock(m_oldClock);
    JobTest::TearDown();
  }
  CPlacedImage* Image(double x, double y, double w = 20, double h = 10)
  {
    CPlacedImage* p = PlaceRecord(*m_layout, w, h);
    p->m_dX = x;
    p->m_dY = y;
    // The position has changed since PlaceRecord(), so the view rectangle has to be worked out
    // again.
    m_layout->UpdateViewRect(p);
    return p;
  }
  int MarkCount() const
  {
    int n = 0;
    for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      n += v->m_bIsTextMark ? 1 : 0;
    return n;
  }
  std::vector<std::string> MarkFiles() const
  {
    std::vector<std::string> files;
    for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      if (v->m_bIsTextMark)
        files.push_back(*v->m_pszFileName);
    return files;
  }

  std::unique_ptr<CJobLayout> m_layout;
  MarkClock m_oldClock;
};

TEST_F(PrintMarksTest, MarkFileIsAThreeHundredDpiEightBitInkImage)
{
  std::string path;
  ASSERT_TRUE(MakeTempFileName(&path, TRUE));
  int w = 0, h = 0;
  ASSERT_TRUE(RenderTextImage(path, {"Flower 100.00 x 200.00mm"}, {6, 2, 100}, &w, &h));
  const std::string info = RunCommand("tiffinfo '" + path + "' 2>/dev/null");
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 300, 300"), std::string::npos) << info;
  EXPECT_NE(RunCommand("tiffdump '" + path + "' 2>&1").find("ImageWidth"), std::string::npos);

  CTiledImage image;
  const JOBIMAGELOAD load = LoadJobImage(path, &image);
  EXPECT_EQ(image.m_nDpi, 300);
  EXPECT_GT(load.nSourceWidth, 0);
  const RGBQUAD black = image.m_pPalette[254], white = image.m_pPalette[255];
  EXPECT_LT(black.rgbRed + black.rgbGreen + black.rgbBlue, 30); // the mixed colour of full black ink
  EXPECT_EQ(white.rgbRed + white.rgbGreen + white.rgbBlue, 3 * 255);
  std::filesystem::remove(path);
}

// The font's height is the stated size at the image's 300 dpi, not the
// monitor's: a one-line mark without gap is as high as its font size.
TEST_F(PrintMarksTest, MarkHeightIsTheFontSizeWhateverTheMonitor)
{
  for (int size : {3, 6, 10})
  {
    std::string path;
    ASSERT_TRUE(MakeTempFileName(&path, TRUE));
    int w = 0, h = 0;
    ASSERT_TRUE(RenderTextImage(path, {"Hg"}, {size, 0, 100}, &w, &h));
    // The returned height is in millimetres; in pixels 6 mm is 6 * 300 / 25.4 = 70.87, rounded to
    // 71.
    EXPECT_EQ(h, size);
    EXPECT_EQ(MarkFontPixelHeight(size, 300), std::lround(size * 300 / 25.4));
    std::filesystem::remove(path);
  }
  int w = 0, h = 0;
  EXPECT_FALSE(RenderTextImage(File("none.zus"), {}, {6, 2, 100}, &w, &h));
  EXPECT_FALSE(std::filesystem::exists(File("none.zus")));
}

// An image at y = 0 has no room above it, so the head takes y = 0 and the image moves down by the
// head's height plus the distance. The foot starts 2 below the image's lower edge.
TEST_F(PrintMarksTest, HeadAtTheTopPushesTheImageDownAndFootGoesBelow)
{
  CPlacedImage* p = Image(5, 0);
  m_layout->MakeTextMarks(p);
  ASSERT_TRUE(p->m_pHeadTextMark && p->m_pFootTextMark);
  const CPlacedImage* head = p->m_pHeadTextMark;
  const CPlacedImage* foot = p->m_pFootTextMark;
  EXPECT_EQ(head->m_dY, 0);
  EXPECT_NEAR(p->m_dY, head->m_dHeight + 2, 1e-9);
  EXPECT_NEAR(foot->m_dY, p->m_dY + 10 + 2, 1e-9);
  EXPECT_EQ(head->m_dX, p->m_dX);
  EXPECT_GT(foot->m_dHeight, head->m_dHeight); // two lines
  EXPECT_TRUE(head->m_bIsTextMark && !head->m_bPrintMarks && head->m_pFile);
  // m_nSrcRight is the last column, not a count: 299 means 300 columns, or 2.54 cm at 300 dpi.
  EXPECT_NEAR(head->m_dWidth, (head->m_nSrcRight + 1) * 2.54 / 300, 1e-9);
}

// Edit > Position moves the image with its marks; at the top of the roll the
// image stays low enough for its head mark.
TEST_F(PrintMarksTest, PositioningTheImageTakesItsMarksAlong)
{
  CPlacedImage* p = Image(5, 30);
  m_layout->MakeTextMarks(p);
  ASSERT_TRUE(p->m_pHeadTextMark && p->m_pFootTextMark);
  const CPlacedImage* head = p->m_pHeadTextMark;
  const CPlacedImage* foot = p->m_pFootTextMark;
  const double headDy = p->m_dY - head->m_dY, footDy = foot->m_dY - p->m_dY;
  m_layout->m_pSelImage = p;
  m_layout->SetSelImagePosition(40, 60);
  EXPECT_DOUBLE_EQ(p->m_dX, 40);
  EXPECT_DOUBLE_EQ(p->m_dY, 60);
  for (const CPlacedImage* m : {head, foot})
    EXPECT_DOUBLE_EQ(m->m_dX, 40);
  EXPECT_NEAR(p->m_dY - head->m_dY, headDy, 1e-9);
  EXPECT_NEAR(foot->m_dY - p->m_dY, footDy, 1e-9);
  EXPECT_EQ(head->m_nViewX, p->m_nViewX);

  // At y = 0 the head would land at -headDy, so it is held at 0 and the image ends up at headDy
  // instead.
  m_layout->SetSelImagePosition(40, 0);
  EXPECT_DOUBLE_EQ(head->m_dY, 0);
  EXPECT_NEAR(p->m_dY, headDy, 1e-9);
}

TEST_F(PrintMarksTest, DeletingMarksDeletesTheirFiles)
{
  CPlacedImage* p = Image(5, 30);
  m_layout->MakeTextMarks(p);
  const std::vector<std::string> files = MarkFiles();
  // Must be fatal: with an empty list both loops would pass without checking a file.
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& f : files)
    EXPECT_TRUE(std::filesystem::exists(f));
  m_layout->DeleteTextMarks(p);
  EXPECT_EQ(MarkCount(), 0);
  for (const std::string& f : files)
    EXPECT_FALSE(std::filesystem::exists(f));
}

TEST_F(PrintMarksTest, EmptyTextsAndNewLineOnlyTextsMakeNoMark)
{
  CPlacedImage* p = Image(5, 30);
  m_layout->SetMarkTexts("", "{NL}{NL}");
  m_layout->MakeTextMarks(p);
  EXPECT_EQ(MarkCount(), 0);
  // Also catches a temporary file created before the text turned out to be empty.
  EXPECT_TRUE(std::filesystem::is_empty(MarkTempFolder()));
}

// Applies settings to two images with two marks apiece and checks the code returned, the marks
// left and whether undo survives. A changed text outranks a changed distance, as the row with 3
// and "Other" shows. With the switch off before and after, a new text leaves the four existing
// marks alone.
TEST_F(PrintMarksTest, ChangeCodesOfTheSettingsOk)
{
  struct Case
  {
    BOOL before, after;
    double distance;
    const char* head;
    int code, marks;
    bool historyCleared;
  } cases[] = {
      {TRUE, TRUE, 2, "Head", PRINT_MARKS_UNCHANGED, 4, false},
      {TRUE, FALSE, 2, "Head", PRINT_MARKS_OFF, 0, true},
      {TRUE, TRUE, 3, "Head", PRINT_MARKS_MOVED, 4, true},
      {TRUE, TRUE, 3, "Other", PRINT_MARKS_REDRAWN, 4, true},
      {FALSE, FALSE, 2, "Other", PRINT_MARKS_STILL_OFF, 4, false},
      {FALSE, TRUE, 2, "Head", PRINT_MARKS_ON, 2, true}, // the flagged image only
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.code);
    // A new layout per row keeps the rows independent. Its initial distance has to be 2, or the
    // first row would not count as unchanged.
    m_layout = MakeLayout();
    m_layout->SetMarkTexts("Head", "Foot");
    m_layout->m_bPrintMarksDefault = c.before;
    CPlacedImage* a = Image(5, 30);
    CPlacedImage* b = Image(50, 30);
    a->m_bPrintMarks = TRUE;
    m_layout->MakeTextMarks(a);
    m_layout->MakeTextMarks(b);
    m_layout->m_pSelImage = a;
    m_layout->OnMirror(); // an undo step to see the history cleared
    const double headY = a->m_pHeadTextMark->m_dY;
    // Starting from the current settings keeps the foot text equal, so a row differs just in the
    // fields it sets.
    PRINTMARKSETTINGS s = m_layout->GetPrintMarkSettings();
    s.bPrint = c.after;
    s.dDistance = c.distance;
    s.strHeadText = c.head;
    EXPECT_EQ(m_layout->ApplyPrintMarkSettings(s), c.code);
    EXPECT_EQ(MarkCount(), c.marks);
    EXPECT_EQ(m_layout->CanUndo(), !c.historyCleared);
    if (c.code == PRINT_MARKS_MOVED)
    {
      EXPECT_NEAR(a->m_pHeadTextMark->m_dY, headY - 1, 1e-9);
    }
  }
}

TEST_F(PrintMarksTest, EditPrintMarksWorksWithTheSwitchOffAndUndoes)
{
  m_layout->m_bPrintMarksDefault = FALSE;
  CPlacedImage* p = Image(5, 30);
  m_layout->m_pSelImage = p;
  ASSERT_TRUE(m_layout->CanPrintMarks());
  // The saved job serves as a snapshot: a second save after undo must give the same text, which
  // covers whatever the job file records.
  const std::string before = [&] {
    m_layout->WriteJobFile(File("a.pjf"));
    return ReadText(File("a.pjf"));
  }();
  m_layout->OnPrintMarks();
  EXPECT_TRUE(p->m_bPrintMarks);
  EXPECT_EQ(MarkCount(), 2);
  EXPECT_EQ(m_host.m_aUndoCodes.back(), 31);
  m_layout->OnUndo();
  EXPECT_EQ(MarkCount(), 0);
  m_layout->WriteJobFile(File("b.pjf"));
  EXPECT_EQ(ReadText(File("b.pjf")), before);
  m_layout->m_pSelImage = nullptr;
  EXPECT_FALSE(m_layout->CanPrintMarks());
}

TEST_F(PrintMarksTest, StaleTimeMarkIsRenderedAgainIntoItsFile)
{
  m_layout->SetMarkTexts("{Time}", "");
  CPlacedImage* p = Image(5, 30);
  m_layout->MakeTextMarks(p);
  CPlacedImage* m = p->m_pHeadTextMark;
  ASSERT_TRUE(m);
  const std::string name = *m->m_pszFileName;
  // Holding the old image keeps its address from being reused, so the later inequality is
  // reliable.
  const SharedImage first = m->m_pImage;
  EXPECT_FALSE(m_layout->RefreshTextMarkIfStale(m));
  SetMarkClock([] { return MARKTIME{2026, 1, 2, 9, 31}; });
  // The mark was rendered at 9:30 and the clock now says 9:31. Rendering stores the new minute,
  // which is why the last call finds nothing to do.
  EXPECT_TRUE(m_layout->RefreshTextMarkIfStale(m));
  EXPECT_NE(m->m_pImage, first);
  EXPECT_EQ(*m->m_pszFileName, name);
  EXPECT_EQ(m->m_nMarkMinute, 31);
  EXPECT_FALSE(m_layout->RefreshTextMarkIfStale(m));
}

TEST_F(PrintMarksTest, DefaultsAreWrittenToTheProfileWithSixDecimals)
{
  PRINTMARKSETTINGS s;
  s.bPrint = TRUE;
  s.strHeadText = "{FileName}";
  s.dDistance = 1.5;
  WritePrintMarkDefaults(s);
  EXPECT_EQ(GetProfileString("PrintMarkSet", "DisToImage", ""), "1.500000");
  const PRINTMARKSETTINGS r = ReadPrintMarkDefaults();
  EXPECT_TRUE(r.bPrint);
  EXPECT_EQ(r.strHeadText, "{FileName}");
  // 1.5 has an exact binary form, so it survives the trip through text and can be compared for
  // equality.
  EXPECT_EQ(r.dDistance, 1.5);
  EXPECT_FALSE(m_layout->m_bPrintMarksDefault); // an open job is not changed
}

} // namespace
