// Load options belong to the load: two threads loading the same file at once,
// one reduced and one whole, each get the image and the figures a load of
// their own would give, whatever the program-wide defaults say meanwhile,
// and the program-wide figures are left alone.
#include "fileio/IccTiffReader.h"
#include "tests/fileio/ImageFileTestSupport.h"

#include <thread>

namespace {

using LoadOptionsThreadsTest = ImageFileTest;

struct LOADRESULT
{
  int type = -1;
  int width = 0, height = 0;
  int loadScale = 0, sourceWidth = 0, sourceHeight = 0;
  std::vector<BYTE> pixels;
};

LOADRESULT LoadWith(const std::string& path, const IMAGELOADOPTIONS& options)
{
  LOADRESULT r;
  CTiledImage img;
  CImageFile f;
  f.m_bShowProgress = FALSE;
  f.SetLoadOptions(options);
  r.type = f.Load(path.c_str(), &img, 0);
  r.width = img.m_nWidth;
  r.height = img.m_nHeight;
  r.loadScale = f.m_nLoadScale;
  r.sourceWidth = f.m_nSourceWidth;
  r.sourceHeight = f.m_nSourceHeight;
  r.pixels = PixelsOf(img);
  return r;
}

void ExpectSame(const LOADRESULT& got, const LOADRESULT& want, const std::string& what)
{
  EXPECT_EQ(got.type, want.type) << what;
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_EQ(got.loadScale, want.loadScale) << what;
  EXPECT_EQ(got.sourceWidth, want.sourceWidth) << what;
  EXPECT_EQ(got.sourceHeight, want.sourceHeight) << what;
  EXPECT_TRUE(got.pixels == want.pixels) << what << ": pixels differ";
}

} // namespace

TEST_F(LoadOptionsThreadsTest, TwoThreadsLoadingOneFileWithAndWithoutReductionGetTheirOwnResults)
{
  // 2000 x 1200 pixels of 24 bits (6.9 MB): a reduced load takes every
  // second row and pixel.
  std::mt19937 rng(71);
  auto src = MakeRandomImage(2000, 1200, 24, rng);
  IMAGELOADOPTIONS reduced;
  reduced.bPreviewLoad = TRUE;
  const IMAGELOADOPTIONS whole;
  for (const char* name : {"shared.pcx", "shared.bmp", "shared.tif", "shared.zus"})
  {
    std::string path = File(name);
    CImageFile().Save(path.c_str(), src.get(), 0);
    // What each load gives on its own, one after the other.
    const LOADRESULT alone[2] = {LoadWith(path, reduced), LoadWith(path, whole)};
    // TIFF previews are reduced by the colour-managed reader's own limit.
    const int step = std::string(name).ends_with(".tif") ? CIccTiffReader::ReducedStep(2000, 1200, false) : 2;
    ASSERT_EQ(alone[0].width, 2000 / step) << name;
    ASSERT_EQ(alone[0].loadScale, step) << name;
    ASSERT_EQ(alone[0].sourceWidth, 2000) << name;
    ASSERT_EQ(alone[1].width, 2000) << name;
    ASSERT_EQ(alone[1].loadScale, 1) << name;

    // The defaults say otherwise, and the figures of default loads hold
    // values of their own: neither may reach the threads' loads, nor be
    // touched by them.
    g_bPreviewLoad = FALSE;
    g_bJobImageLoad = TRUE;
    g_nLoadScale = 7;
    g_nSourceWidth = 77;
    g_nSourceHeight = 777;
    for (int round = 0; round < 3; ++round)
    {
      LOADRESULT together[2];
      std::thread first([&] { together[0] = LoadWith(path, reduced); });
      std::thread second([&] { together[1] = LoadWith(path, whole); });
      first.join();
      second.join();
      std::string what = std::string(name) + " round " + std::to_string(round);
      ExpectSame(together[0], alone[0], what + ", reduced");
      ExpectSame(together[1], alone[1], what + ", whole");
    }
    EXPECT_EQ(g_nLoadScale, 7) << name;
    EXPECT_EQ(g_nSourceWidth, 77) << name;
    EXPECT_EQ(g_nSourceHeight, 777) << name;
    g_bJobImageLoad = FALSE;
  }
}

TEST_F(LoadOptionsThreadsTest, ALoadWithoutOptionsOfItsOwnTakesTheDefaultsWhenItStarts)
{
  // The single-threaded paths: the flags set around the load, the figures
  // read after it, from the object and from the program-wide values alike.
  std::mt19937 rng(72);
  auto src = MakeRandomImage(2000, 1200, 24, rng);
  std::string path = File("default.pcx");
  CImageFile().Save(path.c_str(), src.get(), 0);
  g_bPreviewLoad = TRUE;
  CTiledImage img;
  CImageFile f;
  f.Load(path.c_str(), &img, 0);
  g_bPreviewLoad = FALSE;
  EXPECT_EQ(img.m_nWidth, 1000);
  EXPECT_EQ(f.m_nLoadScale, 2);
  EXPECT_EQ(g_nLoadScale, 2);
  EXPECT_EQ(g_nSourceWidth, 2000);
  EXPECT_EQ(g_nSourceHeight, 1200);
  // The same object loads whole once the flag is down again.
  f.Load(path.c_str(), &img, 0);
  EXPECT_EQ(img.m_nWidth, 2000);
}
