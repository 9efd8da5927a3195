// The print job's set-up: its settings and colour transforms, the job in
// dots, the RIP file header, the refusals before anything prints, and the
// texts failures are shown with.
#include "tests/rip/PrintJobTestSupport.h"

#include "color/ColorDataCheck.h"
#include "jobs/CheckBar.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "rip/RipFile.h"
#include "tests/support/CommaLocale.h"

#include <array>
#include <filesystem>

using namespace printjobtest;

namespace
{

class PrintJobTest : public PrintJobFixture
{
};

std::unique_ptr<CPrinterDevice> NoPrinter()
{
  return nullptr;
}

int ThrownId(const std::function<void()>& f)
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

} // namespace

TEST_F(PrintJobTest, InkLimitAndAdjustInkComeFromThePrinterSection)
{
  struct Case
  {
    const char* limit; // nullptr: key absent
    const char* adjust;
    int expectedLimit;
    BOOL expectedAdjust;
  } cases[] = {
    {nullptr, nullptr, 1020, FALSE},
    {"400", "1", 1020, TRUE},
    {"250", "0", 637, FALSE},
    {"100", "1", 255, TRUE},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.expectedLimit);
    if (c.limit)
      Set(kPrinter, "PermitUpperLimitOfTotal", c.limit);
    if (c.adjust)
      Set(kPrinter, "AdjustInk", c.adjust);
    CTestPrintJob job(m_folder);
    EXPECT_EQ(c.expectedLimit, job.m_nInkLimit);
    EXPECT_EQ(c.expectedAdjust, job.m_bAdjustInk);
  }
}

TEST_F(PrintJobTest, SizeAdjustValuesReachTheItems)
{
  Set(kPrinter, "SizeAdjustSoftWidth", "100");
  Set(kPrinter, "SizeAdjustTrueWidth", "102");
  Set(kPrinter, "SizeAdjustSoftLength", "99.5");
  CTestPrintJob job(m_folder);
  EXPECT_DOUBLE_EQ(100.0, job.m_dSizeAdjustSoftWidth);
  EXPECT_DOUBLE_EQ(102.0, job.m_dSizeAdjustTrueWidth);
  EXPECT_DOUBLE_EQ(99.5, job.m_dSizeAdjustSoftLength);
  EXPECT_DOUBLE_EQ(100.0, job.m_dSizeAdjustTrueLength);
  // The desktop's decimal comma does not change what the profile says.
  CCommaLocale comma;
  REQUIRE_COMMA_LOCALE(comma);
  CTestPrintJob again(m_folder);
  EXPECT_DOUBLE_EQ(99.5, again.m_dSizeAdjustSoftLength);
}

// Profiles: the defaults are the shipped files; a profile that cannot be
// opened refuses the job with 61447, unless DensitySelector 1 ignores the
// names; CMYK sources are converted only from a CMYK profile other than the
// output's.
TEST_F(PrintJobTest, ColourProfilesAndTransforms)
{
  {
    CTestPrintJob job(m_folder);
    EXPECT_TRUE(job.m_hRgbTransform);
    EXPECT_FALSE(job.m_hCmykTransform); // "default" input CMYK is the output profile
    EXPECT_EQ(std::filesystem::path(m_folder.File("profile/output/DefaultCMYK.icm")),
              std::filesystem::path(job.m_strOutputCMYKProfile));
  }
  Set("ICCProfile", "InputCMYKProfileName", "none");
  {
    CTestPrintJob job(m_folder);
    EXPECT_EQ(job.m_strOutputCMYKProfile, job.m_strInputCMYKProfile);
    EXPECT_FALSE(job.m_hCmykTransform);
  }
  // Another file of the same profile is another profile by name, and converts.
  std::filesystem::copy_file(m_folder.File("profile/output/DefaultCMYK.icm"), m_folder.File("Press.icc"));
  Set("ICCProfile", "InputCMYKProfileName", m_folder.File("PRESS.ICC"));
  {
    CTestPrintJob job(m_folder);
    EXPECT_TRUE(job.m_hCmykTransform);
  }

  Set("ICCProfile", "InputRGBProfileName", m_folder.File("missing.icm"));
  EXPECT_EQ(IDS_ICC_PROFILE_ERROR, ThrownId([this] { CTestPrintJob job(m_folder); }));
  Set(kPrinter, "DensitySelector", "1");
  {
    CTestPrintJob job(m_folder);
    EXPECT_TRUE(job.m_bTransformsReady);
    EXPECT_FALSE(job.m_hCmykTransform);
  }
}

TEST_F(PrintJobTest, RefusalsBeforePrintingAreShownOnce)
{
  const std::string source = RawSource("a.zut", 8, 8);
  Place(source, 1, 1, 2, 2, 8, 8);
  {
    // The device goes away before the run.
    CTestPrintJob job(m_folder);
    job.GetPrinterDevice()->m_bUsable = FALSE;
    job.Run(m_pList, 4, 100, 0, 4);
  }
  EXPECT_EQ(std::vector<std::string>{LoadString(IDS_DLL_LOAD_ERROR)}, Messages());
  EXPECT_EQ(0, m_nDialogs);

  SetPrinterDeviceFactory(&NoPrinter);
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 4, 100, 0, 4);
  }
  SetPrinterDeviceFactory(&CRecordingPrinter::Make);
  ASSERT_EQ(2u, Messages().size());
  EXPECT_EQ(LoadString(IDS_PRINTER_SET_ERROR), Messages()[1]);
  EXPECT_EQ(0, m_nDialogs);
}

// Colour data whose inks give no ink (a save of nothing measured) would send
// blank rows: the job is refused once it is measured, before the print
// dialog, with the colour file named. One ink that prints is enough.
TEST_F(PrintJobTest, ColourDataThatGiveTheJobsInksNoInkAreRefusedBeforeTheDialog)
{
  Place(RawSource("a.zut", 8, 8), 1, 1, 2, 2, 8, 8);
  auto clr = [&](const std::string& name, double kDensity) {
    std::string text = "Ver3 " + std::string(kPrinter) + " 4 ErrorDiffusion C y n M y n Y y n K y y 0 0 0 0\n";
    for (double density : {0.0, 0.0, 0.0, kDensity})
      text += "1 " + std::to_string(density) + " 1 " + std::to_string(density) + (density > 0 ? " 20" : " 0") +
              " 0 0\n";
    const std::string path = m_folder.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  const std::string blank = clr("blank.clr", 0);
  Set(kPrinter, "ColorFileDir", blank);
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 4, 100, PRINTBAR_LEFT, 4);
    EXPECT_FALSE(job.SourceCache().IsThreadRunning());
    ASSERT_TRUE(CRecordingPrinter::Last());
    EXPECT_EQ(0, CRecordingPrinter::Last()->m_nJobs);
    EXPECT_EQ(0u, CRecordingPrinter::Last()->Count());
    EXPECT_TRUE(CRecordingPrinter::Last()->m_strRipPath.empty());
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{LoadStringWith(IDS_JOB_GIVES_NO_INK, {blank})});
  EXPECT_EQ(0, m_nDialogs);

  // Black alone prints: the job goes on to its dialog.
  Set(kPrinter, "ColorFileDir", clr("black.clr", 1.5));
  m_bDialogOk = false;
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 4, 100, 0, 4);
  }
  EXPECT_EQ(1, m_nDialogs);
  EXPECT_EQ(1u, Messages().size());
}

TEST_F(PrintJobTest, AnEmptyLayoutOrACancelledDialogPrintsNothing)
{
  CTestPrintJob job(m_folder);
  job.Run(nullptr, 4, 100, 0, 4);
  EXPECT_EQ(0, m_nDialogs);
  EXPECT_FALSE(job.SourceCache().IsThreadRunning());

  Place(RawSource("a.zut", 8, 8), 1.5, 2.5, 4, 3, 8, 8);
  m_bDialogOk = false;
  job.Run(m_pList, 4, 100, 0, 4);
  EXPECT_EQ(1, m_nDialogs);
  EXPECT_EQ(kPrinter, m_shown.strPrinterName);
  EXPECT_EQ(job.GetPrinterDevice()->GetModeText(), m_shown.strMode);
  EXPECT_DOUBLE_EQ(40.0, m_shown.dJobWidth);
  EXPECT_DOUBLE_EQ(30.0, m_shown.dJobLength);
  EXPECT_DOUBLE_EQ(15.0, m_shown.dLeft);
  EXPECT_DOUBLE_EQ(25.0, m_shown.dTop);
  ASSERT_TRUE(CRecordingPrinter::Last());
  EXPECT_EQ(0, CRecordingPrinter::Last()->m_nJobs);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(job.m_aItems.empty());
  EXPECT_FALSE(job.SourceCache().IsThreadRunning());
  // Measuring the job took no reference on its source.
  EXPECT_EQ(0, job.SourceCache().GetState(m_folder.File("a.zut").c_str()).nReferences);
}

// The job in dots: the margin and the rows above it are truncations, the row
// is as wide as the media from its left edge.
TEST_F(PrintJobTest, BeginJobFixesTheJobInDots)
{
  Set(kPrinter, "HorResolution", "360");
  Set(kPrinter, "VerResolution", "180");
  Place(RawSource("a.zut", 8, 8), 1.0, 2.0, 5.0, 3.0, 8, 8);
  CTestPrintJob job(m_folder);
  job.BuildItems(m_pList, 4, 100, 0, 4, TRUE);
  job.BeginJob();
  EXPECT_EQ(141, job.m_nLeftOffset);   // 10 mm at 360 dpi = 141.7
  EXPECT_EQ(141, job.m_nTopOffset);    // 20 mm at 180 dpi = 141.7
  EXPECT_EQ(708, job.m_nJobWidthDots); // 50 mm = 708.66
  EXPECT_EQ(212, job.m_nJobRows);      // 30 mm = 212.6
  EXPECT_EQ(141 + 708, job.m_nRowWidth);
  EXPECT_EQ(141 + 212, job.m_nTotalRows);
  CRecordingPrinter* device = CRecordingPrinter::Last();
  ASSERT_TRUE(device);
  EXPECT_EQ(1, device->m_nJobs);
  EXPECT_EQ(141 + 212, device->m_nJobRows);
  EXPECT_EQ(141 + 708, device->m_nJobWidth);
  job.Stop();
  EXPECT_TRUE(job.m_aItems.empty());
}

// A job of whole pixels (64 x 64 at 72 dpi, 64 pixels from the corner) is
// whole dots at 360 dpi: the job, its margins and the RIP file's header.
TEST_F(PrintJobTest, AJobOfWholePixelsIsWholeDots)
{
  Set(kPrinter, "HorResolution", "360");
  Set(kPrinter, "VerResolution", "360");
  const double side = 64 * 2.54 / 72;
  Place(RawSource("a.zut", 64, 64), side, side, side, side, 64, 64);
  CTestPrintJob job(m_folder);
  job.BuildItems(m_pList, 4, 100, 0, 4, TRUE);
  job.BeginJob();
  EXPECT_EQ(320, job.m_nLeftOffset);
  EXPECT_EQ(320, job.m_nTopOffset);
  EXPECT_EQ(320, job.m_nJobWidthDots);
  EXPECT_EQ(320, job.m_nJobRows);
  const CRipFileHeader header = job.MakeRipHeader(m_pList);
  EXPECT_EQ(320, header.m_nWidth);
  EXPECT_EQ(320, header.m_nRows);
  EXPECT_EQ(320, header.m_nLeft);
  EXPECT_EQ(320, header.m_nTop);
  job.Stop();
}

// With the left bar on the RIP file starts N x strip + distance further left
// and its width in dots takes the bar in.
TEST_F(PrintJobTest, RipHeaderTakesTheLeftBarIn)
{
  Set(kPrinter, "HorResolution", "360");
  Set(kPrinter, "VerResolution", "360");
  Place(RawSource("a.zut", 8, 8), 3.0, 1.0, 5.0, 2.0, 8, 8);
  CTestPrintJob job(m_folder);
  job.BuildItems(m_pList, 4.0, 50, PRINTBAR_LEFT, 4.0, TRUE);
  ASSERT_EQ(PRINTBAR_LEFT, job.m_nBarFlags);
  const CRipFileHeader header = job.MakeRipHeader(m_pList);
  EXPECT_EQ("002", header.m_strVersion);
  EXPECT_EQ(kPrinter, header.m_strPrinter);
  EXPECT_EQ(std::string::npos, header.m_strMode.find(' '));
  EXPECT_DOUBLE_EQ(30.0 - (4 * 4.0 + 4.0), header.m_dLeft);
  EXPECT_DOUBLE_EQ(10.0, header.m_dTop);
  EXPECT_DOUBLE_EQ(50.0, header.m_dWidth);
  EXPECT_DOUBLE_EQ(20.0, header.m_dHeight);
  const int barDots = 4 * 56 + 56; // strips of 4 mm and the distance at 360 dpi
  EXPECT_EQ(barDots, job.m_nLeftBarDots);
  EXPECT_EQ(static_cast<int>(50.0 * 360 / 25.4 + barDots), header.m_nWidth);
  EXPECT_EQ(static_cast<int>(30.0 * 360 / 25.4 - barDots), header.m_nLeft);
  EXPECT_EQ(static_cast<int>(20.0 * 360 / 25.4), header.m_nRows);
  EXPECT_EQ(141, header.m_nTop);
  ASSERT_EQ(4, header.m_nChannels);
  EXPECT_EQ("C", header.m_strChannel[0]);
  EXPECT_EQ("K", header.m_strChannel[3]);
  EXPECT_GT(header.m_nPreviewWidth, 0);
  EXPECT_EQ(static_cast<std::size_t>(header.m_nPreviewWidth) * header.m_nPreviewHeight * 3, header.m_pPreview.size());
  // The preview's bar, from its left edge, in the colours of the layout's
  // strips: cyan, magenta, yellow, black, each 0.4 cm of the 7 cm preview
  // (the bar's 2 cm left of the image's 5).
  const JOBTESTBARPATCHES patches = BuildTestBarPatches(50);
  const int y = header.m_nPreviewHeight / 2;
  for (int k = 0; k < 4; ++k)
  {
    const int x = static_cast<int>(header.m_nPreviewWidth * (k + 0.5) * 0.4 / 7.0);
    const BYTE* pixel = &header.m_pPreview[(static_cast<std::size_t>(y) * header.m_nPreviewWidth + x) * 3];
    const auto& bgr = patches[static_cast<std::size_t>(3 - k)];
    EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), (std::array<int, 3>{bgr[0], bgr[1], bgr[2]}))
      << "strip " << k;
  }
}

TEST_F(PrintJobTest, FailureTexts)
{
  EXPECT_EQ("Are you cancel printing job?", LoadString(IDS_CANCEL_PRINTING));
  EXPECT_EQ("Print error!Please check your printer! ", LoadString(IDS_PRINT_ERROR));
  EXPECT_EQ("Printer set error!", LoadString(IDS_PRINTER_SET_ERROR));
  EXPECT_EQ(LoadString(IDS_OUT_OF_MEMORY), PrintFailureText(std::make_exception_ptr(CMemoryException())));
  EXPECT_EQ(LoadString(IDS_OUT_OF_MEMORY), PrintFailureText(std::make_exception_ptr(std::bad_alloc())));
  EXPECT_EQ("failed write printerport",
            PrintFailureText(std::make_exception_ptr(CMessageException("failed write printerport"))));
  EXPECT_EQ(CFileException(CFileException::fileNotFound, "/x/a.tif").GetErrorMessage(),
            PrintFailureText(std::make_exception_ptr(CFileException(CFileException::fileNotFound, "/x/a.tif"))));
  EXPECT_EQ(LoadString(IDS_USER_BREAK), PrintFailureText(std::make_exception_ptr(IDS_USER_BREAK)));
  EXPECT_EQ("no printer", PrintFailureText(std::make_exception_ptr("no printer")));
  EXPECT_EQ("Connect Failed", PrintFailureText(std::make_exception_ptr(std::string("Connect Failed"))));
  EXPECT_EQ(LoadString(IDS_SYSTEM_ERROR), PrintFailureText(std::make_exception_ptr(2.5)));
}
