/*
 * Imports image files into a job layout and checks what the import leaves behind: the record's
 * geometry in pixels and centimetres, its display image, the selection, the undo codes the host
 * received, the job title and the recent images list. The import tests write their files first,
 * hand them to a fresh layout and read the record from the head of its list, where a new placement
 * lands. Two tests swap in a loader of their own, to count loads or to set a physical size. The
 * last test runs cjpeg and ImageMagick's convert, and is skipped where they cannot be executed.
 */
#include "tests/fileio/TiffWriting.h"
#include "tests/jobs/JobTestSupport.h"

#include <cmath>

namespace {

class ImportTest : public JobTest
{
};

// Every format that loads today gives a record of the file's full size and a
// display image of about 2 MB at most.
TEST_F(ImportTest, RecordsHaveFullSizeGeometryAndReducedDisplayImages)
{
  // The files are written at 200 dpi, so 2400 pixels must give 2400 * 2.54 / 200 = 30.48 cm. Right
  // and bottom edges are inclusive: an image 2400 pixels wide ends at column 2399.
  const struct
  {
    const char* name;
    int width, height, bits;
  } cases[] = {
    {"small.pcx", 120, 80, 8},    {"small.bmp", 90, 60, 24},     {"small.tif", 64, 48, 1},
    {"large.pcx", 2400, 1000, 8}, {"large.bmp", 2000, 1100, 24}, {"large.tif", 1800, 1200, 24},
  };
  for (const auto& c : cases)
  {
    auto layout = MakeLayout();
    const std::string path = WriteImage(c.name, c.width, c.height, c.bits, 200);
    layout->AddImageFile(path, FALSE);
    CPlacedImage* r = layout->m_pImages;
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->m_nSrcRight, c.width - 1) << c.name;
    EXPECT_EQ(r->m_nSrcBottom, c.height - 1) << c.name;
    EXPECT_EQ(r->m_nImageRight, c.width - 1) << c.name;
    EXPECT_NEAR(r->m_dWidth, c.width * 2.54 / 200, 1e-9) << c.name;
    EXPECT_NEAR(r->m_dBaseHeight, c.height * 2.54 / 200, 1e-9) << c.name;
    EXPECT_EQ(r->m_dResolution, 200) << c.name;
    ASSERT_TRUE(r->m_pImage) << c.name;
    // The expected factor comes from CImageFile's own function. This pins that the loaded image
    // has that factor applied, with the division truncated; it does not pin the value of the
    // factor.
    const int expectedFactor = CImageFile::ComputeLoadScale(c.width, c.height, c.bits);
    EXPECT_EQ(r->m_pImage->m_nWidth, c.width / expectedFactor) << c.name;
    EXPECT_EQ(r->m_pszFileName ? *r->m_pszFileName : "", path);
    EXPECT_TRUE(r->m_pFile);
    EXPECT_EQ(layout->m_pSelImage, r);
  }
}

TEST_F(ImportTest, SameFileTwiceSharesImageAndStreamWithoutLoadingAgain)
{
  auto layout = MakeLayout();
  int loads = 0;
  // The wrapper does the real load and counts it. The second import has to take the image from the
  // first record and so must not come through here.
  layout->SetImageLoader([&](const std::string& path, CTiledImage* image) {
    ++loads;
    return LoadJobImage(path, image);
  });
  const std::string path = WriteImage("a.bmp", 300, 200, 8);
  layout->AddImageFile(path, TRUE);
  layout->AddImageFile(path, TRUE);
  EXPECT_EQ(loads, 1);
  // The list is newest first, so the head is the later placement.
  CPlacedImage* second = layout->m_pImages;
  CPlacedImage* first = second->m_pNext;
  EXPECT_EQ(second->m_pImage, first->m_pImage);
  EXPECT_EQ(second->m_pFile, first->m_pFile);
  EXPECT_EQ(second->m_pszFileName, first->m_pszFileName);
  EXPECT_EQ(layout->m_pSelImage, second);
  EXPECT_NE(second->m_dX, first->m_dX); // a place of its own
  // Shared data does not merge the history: two calls with TRUE leave two undo entries, where
  // ImportFiles leaves one for its whole list.
  EXPECT_EQ(m_host.m_aUndoCodes, (std::vector<int>{JOB_UNDO_IMPORT, JOB_UNDO_IMPORT}));
  EXPECT_EQ(m_host.m_nUndoAfter, 2);
}

TEST_F(ImportTest, SeveralFilesAreOneUndoEntry)
{
  auto layout = MakeLayout();
  // Nothing is written at missing.pcx, so one of the four imports fails. ImportFiles turns that
  // into a failure report to the host, where a direct AddImageFile call throws to its caller.
  layout->ImportFiles({WriteImage("a.pcx", 10, 10, 8), File("missing.pcx"), WriteImage("b.pcx", 10, 10, 8),
                       WriteImage("c.bmp", 10, 10, 24)});
  EXPECT_EQ(CountPlacedImages(layout->m_pImages), 3);
  EXPECT_EQ(m_host.m_nFailures, 1); // reported, and the files after it still came in
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_IMPORT_SEVERAL});
  EXPECT_EQ(m_host.m_nUndoAfter, 1);
  EXPECT_TRUE(layout->m_bModified);
  EXPECT_EQ(GetRecentImages().front(), File("c.bmp"));
}

TEST_F(ImportTest, MissingFileIsReportedAndLeavesTheJobAlone)
{
  auto layout = MakeLayout();
  layout->AddImageFile(WriteImage("a.pcx", 10, 10, 8), FALSE);
  const std::string missing = File("gone.pcx");
  // The path is put at the front of the recent list beforehand, so that the check below shows the
  // failed load taking it away from there. The empty() test guards front(), which must not be
  // called on an empty list.
  AddToRecentImages(missing);
  EXPECT_THROW(layout->AddImageFile(missing, TRUE), CFileException);
  EXPECT_EQ(CountPlacedImages(layout->m_pImages), 1);
  EXPECT_TRUE(GetRecentImages().empty() || GetRecentImages().front() != missing);
  EXPECT_TRUE(m_host.m_aUndoCodes.empty()); // nothing was opened before the load
  EXPECT_EQ(layout->m_nChosenPages, 0);
}

TEST_F(ImportTest, FirstImageRetitlesANewJob)
{
  // A bare title such as Job3 gives way to the image's name with the job extension, .pjf, or .ptf
  // in template view. A title that is already a path stays as it is.
  const struct
  {
    const char* title;
    BOOL templateView;
    const char* expected;
  } cases[] = {
    {"Job3", FALSE, "flower.pjf"},
    {"Job3", TRUE, "flower.ptf"},
    {"/jobs/kept.pjf", FALSE, "/jobs/kept.pjf"},
  };
  const std::string path = WriteImage("flower.pcx", 10, 10, 8);
  for (const auto& c : cases)
  {
    // The host outlives the layouts of this loop and keeps the title the last import gave it, so
    // each case has to set its own.
    m_host.m_strTitle = c.title;
    auto layout = MakeLayout();
    layout->m_bTemplate = c.templateView;
    layout->AddImageFile(path, FALSE);
    EXPECT_EQ(m_host.m_strTitle, c.expected);
  }
}

TEST_F(ImportTest, TemplateViewShowsLightGreyImages)
{
  auto layout = MakeLayout();
  layout->m_bTemplate = TRUE;
  layout->AddImageFile(WriteImage("c.bmp", 20, 10, 24), FALSE);
  CTiledImage* shown = layout->m_pImages->m_pImage.get();
  // The file has 24 bits, but the display copy must be 8-bit grey with a palette that starts at
  // 127 instead of 0: black shows as middle grey and white stays 255. Stop here if the depth is
  // wrong, since the palette entries are read next.
  ASSERT_EQ(shown->m_nBits, 8);
  EXPECT_EQ(shown->m_pPalette[0].rgbRed, 127);
  EXPECT_EQ(shown->m_pPalette[255].rgbGreen, 255);
}

TEST_F(ImportTest, JobMirrorSettingMirrorsNewImages)
{
  JOBSETTINGS s;
  s.bMirror = TRUE;
  auto layout = MakeLayout(s);
  const std::string path = WriteImage("a.pcx", 30, 10, 8);
  layout->AddImageFile(path, FALSE);
  CPlacedImage* r = layout->m_pImages;
  EXPECT_TRUE(r->m_bMirror);
  // Mirroring maps the columns 0 to 29 onto 29 - 29 = 0 and 29 - 0 = 29, so a full source
  // rectangle looks unchanged and the pixels have to be compared as well.
  EXPECT_EQ(r->m_nSrcLeft, 0);
  EXPECT_EQ(r->m_nSrcRight, 29);
  CImageFile file;
  CTiledImage original;
  file.Load(path.c_str(), &original, 0);
  std::vector<BYTE> a(30), b(30);
  original.ReadRow(a.data(), 0);
  r->m_pImage->ReadRow(b.data(), 0);
  // One byte is one pixel at 8 bits, so reversing the bytes of a row mirrors it. A 24-bit image
  // would need its pixels reversed as units of three.
  std::reverse(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // A second placement of the same file keeps the mirrored image.
  layout->AddImageFile(path, FALSE);
  EXPECT_TRUE(layout->m_pImages->m_bMirror);
  EXPECT_EQ(layout->m_pImages->m_pImage, r->m_pImage);
}

TEST(RecentImagesTest, MenuTextShortensLongPaths)
{
  const std::string dir48 = "/home/user/designs/2024/summer/collection/a.pcx"; // 47
  ASSERT_EQ(dir48.size(), 47u);
  // Up to 48 characters a path is shown whole. A longer one keeps its first part and its file name
  // with dots between them, with either kind of slash. A file name of 64 characters, too long by
  // itself, is shown without any folder.
  const struct
  {
    std::string path;
    std::string text;
  } cases[] = {
    {dir48 + "x", dir48 + "x"},                       // 48 characters: whole
    {"/home/user/designs/2024/summer/collection/ab.pcx" + std::string("x"), "/home/.../ab.pcxx"}, // 49
    {"C:\\designs\\2024\\summer\\collection\\very\\deep\\a.tif", "C:\\...\\a.tif"},
    {"/x/" + std::string(60, 'n') + ".pcx", std::string(60, 'n') + ".pcx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecentImageMenuText(c.path), c.text) << c.path;
}

TEST_F(ImportTest, RecentImagesListKeepsEightNewestFirst)
{
  for (int i = 1; i <= 9; ++i)
    AddToRecentImages("/img/" + std::to_string(i) + ".pcx");
  // Nine entries go into a list of eight, so the oldest, 1, drops out and 9 to 2 remain.
  std::vector<std::string> list = GetRecentImages();
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list.front(), "/img/9.pcx");
  EXPECT_EQ(list.back(), "/img/2.pcx");
  AddToRecentImages("/img/5.pcx"); // moves up, nothing dropped
  list = GetRecentImages();
  EXPECT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0], "/img/5.pcx");
  EXPECT_EQ(list[1], "/img/9.pcx");
  // The order is now 5, 9, 8, 7, 6, 4, 3, 2: the entries that stood before 5 moved down one place,
  // and those after it kept theirs.
  EXPECT_EQ(list[5], "/img/4.pcx");
  RemoveFromRecentImages("/img/9.pcx");
  list = GetRecentImages();
  EXPECT_EQ(list.size(), 7u);
  EXPECT_EQ(list[1], "/img/8.pcx");
  // With seven entries left, the eighth stored value must be gone too. Otherwise the removal would
  // leave a stale path in the profile; "none" is the default returned for a missing value.
  EXPECT_EQ(GetProfileString("Recent Images List", "File8", "none"), "none");
  RemoveFromRecentImages("/img/absent.pcx");
  EXPECT_EQ(GetRecentImages().size(), 7u);
}

TEST_F(ImportTest, OpenRecentImageMovesItUpAndAddsIt)
{
  auto layout = MakeLayout();
  const std::string a = WriteImage("a.pcx", 10, 10, 8);
  const std::string b = WriteImage("b.pcx", 10, 10, 8);
  AddToRecentImages(a);
  AddToRecentImages(b);
  // The menu position counts from 1. The list is b, a at this point, so 2 means a.
  layout->OpenRecentImage(2);
  EXPECT_EQ(GetRecentImages().front(), a);
  ASSERT_TRUE(layout->m_pImages);
  EXPECT_EQ(*layout->m_pImages->m_pszFileName, a);
}

TEST_F(ImportTest, TiffSizeComesFromTheLoadersPhysicalSizeWhenGiven)
{
  auto layout = MakeLayout();
  const std::string path = WriteImage("a.tif", 100, 50, 8, 300);
  // The real load runs first and then has its physical size overwritten, which makes the size
  // differ from what the file's 300 dpi would give.
  layout->SetImageLoader([](const std::string& p, CTiledImage* image) {
    JOBIMAGELOAD info = LoadJobImage(p, image);
    info.dImportWidth = 10.0; // 254 dpi, untruncated
    info.dImportHeight = 5.0;
    return info;
  });
  layout->AddImageFile(path, FALSE);
  CPlacedImage* r = layout->m_pImages;
  // The resolution is worked back from the given size: 100 pixels over 10 cm are 25.4 dots per
  // inch, not the 300 written to the file.
  EXPECT_DOUBLE_EQ(r->m_dResolution, 2.54 * 100 / 10.0);
  EXPECT_DOUBLE_EQ(r->m_dWidth, 10.0);
}

TEST_F(ImportTest, AColourTiffIsPlacedAtItsOwnResolutionNotTheTruncatedOne)
{
  // 59.1 dots per centimetre (150.114 dpi, kept as 150 by the image).
  const int W = 3000, H = 20;
  TIFFFILELAYOUT tiff;
  tiff.width = W;
  tiff.height = H;
  tiff.resolution = 59.1f;
  tiff.unit = RESUNIT_CENTIMETER;
  const std::string path = File("fine.tif");
  ASSERT_TRUE(WriteTiffFile(path, tiff, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H * 3, 128)));
  auto layout = MakeLayout();
  layout->AddImageFile(path, FALSE);
  const CPlacedImage* r = layout->m_pImages;
  ASSERT_TRUE(r);
  // The width must be 3000 / 59.1, about 50.76 cm; the truncated 150 dpi would give 50.8. The
  // divisor stays a float widened to double because the resolution was handed over as a float: a
  // plain 59.1 would shift the result by about 1e-6, outside the tolerance.
  const double cm = W / static_cast<double>(59.1f);
  EXPECT_NEAR(r->m_dWidth, cm, 1e-9);
  EXPECT_NEAR(r->m_dHeight, H / static_cast<double>(59.1f), 1e-9);
  EXPECT_NEAR(r->m_dResolution, 59.1f * 2.54, 1e-4);
}

} // namespace

namespace {

bool Exists(const char* path)
{
  // Asks for permission to execute, not just for presence, because the paths are run as commands.
  return ::access(path, X_OK) == 0;
}

// A PPM of width x height with a horizontal ramp, for the outside writers.
std::string WritePpm(const std::string& path, int width, int height)
{
  // The header is text and the pixels follow as raw bytes. Values above 127 may turn negative in a
  // char but keep their bit pattern. The ramp stops short of 255: at width 300 the last column is
  // 299 * 255 / 300 = 254.
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bytes += {static_cast<char>(x * 255 / width), static_cast<char>(y * 255 / height), static_cast<char>(90)};
  WriteText(path, bytes);
  return path;
}

// JPEG files from cjpeg and Photoshop files from ImageMagick import like the
// program's own formats: full-size geometry, a reduced display copy.
TEST_F(ImportTest, JpegAndPhotoshopFilesOfOtherPrograms)
{
  const char* cjpeg = "/usr/bin/cjpeg";
  const char* convert = "/usr/bin/convert";
  if (!Exists(cjpeg) || !Exists(convert))
    GTEST_SKIP() << "cjpeg or ImageMagick's convert is missing (scripts/deps.sh installs them)";
  const struct
  {
    int width, height;
  } sizes[] = {{300, 200}, {2000, 1300}};
  for (const auto& s : sizes)
  {
    // The PPM is overwritten for each size, while the stem carries the width, so ramp300 and
    // ramp2000 stay separate files.
    const std::string ppm = WritePpm(File("ramp.ppm"), s.width, s.height);
    const std::string stem = File("ramp" + std::to_string(s.width));
    ASSERT_EQ(std::system((std::string(cjpeg) + " -outfile '" + stem + ".jpg' '" + ppm + "'").c_str()), 0);
    ASSERT_EQ(std::system((std::string(convert) + " '" + ppm + "' '" + stem + ".psd'").c_str()), 0);
    for (const char* ext : {".jpg", ".psd"})
    {
      auto layout = MakeLayout();
      layout->AddImageFile(stem + ext, FALSE);
      CPlacedImage* r = layout->m_pImages;
      ASSERT_TRUE(r && r->m_pImage) << ext;
      EXPECT_EQ(r->m_nSrcRight, s.width - 1) << ext;
      EXPECT_EQ(r->m_nImageBottom, s.height - 1) << ext;
      // The resolution is whatever the other program stored, so the width is checked against the
      // record's own value and not against a fixed one.
      EXPECT_DOUBLE_EQ(r->m_dWidth, s.width * 2.54 / r->m_dResolution) << ext;
      // Counted at three bytes a pixel: 2000 x 1300 would take 7.8 million bytes, well over the
      // limit of about 2.73 million, so the large image has to be reduced. The small one needs
      // 180000 and keeps its size.
      EXPECT_LT(static_cast<double>(r->m_pImage->m_nWidth) * r->m_pImage->m_nHeight * 3, 2.6 * 1048576) << ext;
      if (s.width == 300)
        EXPECT_EQ(r->m_pImage->m_nWidth, 300) << ext;
      else
        EXPECT_LT(r->m_pImage->m_nWidth, s.width) << ext;
    }
  }
}

} // namespace
