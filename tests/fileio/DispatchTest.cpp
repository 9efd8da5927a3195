// The image file object: format dispatch, shared numbers, reduced loads,
// progress and cancel, replacing saves and the image model's loader hook.
#include "tests/fileio/ImageFileTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <filesystem>

namespace {

// Records the progress windows of an operation and cancels at a chosen step.
class CRecordingProgress : public CProgressBackend
{
public:
  explicit CRecordingProgress(int cancelStep = 0) : m_nCancelStep(cancelStep) { m_pOld = SetProgressBackend(this); }
  ~CRecordingProgress() override { SetProgressBackend(m_pOld); }
  void Begin(CTimedProgressCtrl* p) override
  {
    ++m_nOpen;
    ++m_nWindows;
    m_captions.push_back(p->GetCaption() ? p->GetCaption() : "");
  }
  int Step(CTimedProgressCtrl*) override { return ++m_nSteps == m_nCancelStep ? VK_ESCAPE : 0; }
  void End(CTimedProgressCtrl*) override { --m_nOpen; }

  int m_nCancelStep;
  int m_nOpen = 0;
  int m_nWindows = 0;
  int m_nSteps = 0;
  std::vector<std::string> m_captions;
  CProgressBackend* m_pOld;
};

// 24-bit pixel (x, y) of the pattern images: blue x, green y, red x ^ y.
std::unique_ptr<CTiledImage> MakePatternImage(int width, int height)
{
  auto img = std::make_unique<CTiledImage>();
  img->AllocateTiles(width, height, 24, 4, 0, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
    {
      row[3 * x] = static_cast<BYTE>(x);
      row[3 * x + 1] = static_cast<BYTE>(y);
      row[3 * x + 2] = static_cast<BYTE>(x ^ y);
    }
    img->WriteRow(row.data(), y);
  }
  return img;
}

std::vector<std::string> FilesIn(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

} // namespace

TEST(ImageFileDispatch, FileTypeFromExtensionIgnoringCase)
{
  struct
  {
    const char* path;
    int type;
  } cases[] = {
    {"a.pcx", 1},  {"/x/A.Pcx", 1}, {"a.tif", 2},   {"a.TIF", 2},  {"a.bmp", 3},      {"a.jpg", 4},   {"a.zuf", 5},
    {"a.C08", 6},  {"a.ps", 8},     {"a.eps", 8},   {"a.EPI", 8},  {"a.prn", 8},      {"a.zut", 9},   {"a.zus", 10},
    {"a.psd", 11}, {"a.tiff", 0},   {"a.jpeg", 0},  {"a.PDF", 8},  {"noextension", 0}, {"dir.pcx/a", 0}, {"a.pcx.gz", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CImageFile::GetFileType(c.path), c.type) << c.path;
}

// The open dialogs list the extensions of the table that Load opens: the
// table, GetFileType and Load agree.
TEST(ImageFileDispatch, TheExtensionTableIsWhatDispatchUses)
{
  CTiledImage img;
  for (const IMAGEFILEEXTENSION& e : CImageFile::Extensions())
  {
    const std::string name = std::string("/no-such-folder/a") + e.pszExt;
    EXPECT_EQ(CImageFile::GetFileType(name.c_str()), e.nType) << name;
    int thrown = 0;
    try
    {
      CImageFile().Load(name.c_str(), &img, 0);
    }
    catch (int id)
    {
      thrown = id;
    }
    catch (...)
    {
      thrown = -1; // the missing file, or the format's own refusal
    }
    EXPECT_EQ(thrown != IDS_FILE_TYPE_ERROR, CImageFile::CanLoad(e.nType)) << name;
  }
}

TEST(ImageFileDispatch, NumbersSharedByTheFormats)
{
  // Resolutions outside 10..10000 dpi are taken as 300.
  for (auto [dpi, expected] : {std::pair{0, 300}, {5, 300}, {9, 300}, {10, 10}, {300, 300}, {10000, 10000},
                               {10001, 300}, {20000, 300}, {-72, 300}})
    EXPECT_EQ(CImageFile::ClampDpi(dpi), expected) << dpi;
  // dpi / 0.0254 rounded to the nearest, and back.
  for (auto [dpi, ppm] : {std::pair{300, 11811}, {72, 2835}, {96, 3780}, {10000, 393701}, {0, 0}})
  {
    EXPECT_EQ(CImageFile::DpiToPelsPerMeter(dpi), ppm) << dpi;
    EXPECT_EQ(CImageFile::PelsPerMeterToDpi(ppm), dpi) << ppm;
  }
  // Reduction factors: sqrt(MB / 2) rounded, above 2 MB of pixels only.
  struct
  {
    int w, h, bits, factor;
  } scales[] = {
    {2000, 2000, 24, 2}, {1000, 1000, 24, 1}, {1448, 1448, 8, 1}, {4000, 4000, 8, 3},
    {10000, 10000, 24, 12}, {8000, 8000, 1, 6}, {1, 1, 24, 1},
  };
  for (const auto& s : scales)
    EXPECT_EQ(CImageFile::ComputeLoadScale(s.w, s.h, s.bits), s.factor) << s.w << " x " << s.h << " x " << s.bits;
}

TEST(ImageFileDispatch, GreyPaletteIsTheExactIdentityRamp)
{
  RGBQUAD pal[256];
  for (int i = 0; i < 256; ++i)
    pal[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  EXPECT_TRUE(CImageFile::IsGreyPalette(pal));
  pal[255].rgbReserved = 7; // the reserved byte does not count
  EXPECT_TRUE(CImageFile::IsGreyPalette(pal));
  pal[17].rgbRed = 18;
  EXPECT_FALSE(CImageFile::IsGreyPalette(pal));
  for (int i = 0; i < 256; ++i)
    pal[i] = {BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
  EXPECT_FALSE(CImageFile::IsGreyPalette(pal));
}

TEST_F(ImageFileTest, TypesTheOperationsDoNotHandleAreRefused)
{
  // Formats this build does not read or write yet refuse with "not
  // supported"; types no operation handles with "file type error". The
  // files do not exist: formats that are there fail to open them (-1, a
  // file exception) and save them.
  CTiledImage img;
  img.Create(8, 8, 8, 255);
  struct
  {
    const char* name;
    int load, header, save;
  } cases[] = {
    {"a.tiff", IDS_FILE_TYPE_ERROR, IDS_NOT_SUPPORT_FORMAT, IDS_FILE_TYPE_ERROR},
    {"a.jpeg", IDS_FILE_TYPE_ERROR, IDS_NOT_SUPPORT_FORMAT, IDS_FILE_TYPE_ERROR},
    {"a.pdf", -1, IDS_NOT_SUPPORT_FORMAT, IDS_FILE_TYPE_ERROR}, // the PostScript import, read only
    {"a.zut", IDS_FILE_TYPE_ERROR, -1, IDS_FILE_TYPE_ERROR},
    {"a.jpg", -1, -1, IDS_FILE_TYPE_ERROR}, // read only
    {"a.ps", -1, IDS_NOT_SUPPORT_FORMAT, IDS_FILE_TYPE_ERROR}, // read only, no header reader
    {"a.psd", -1, IDS_NOT_SUPPORT_FORMAT, IDS_FILE_TYPE_ERROR}, // read only, no header reader
    {"a.tif", -1, -1, 0},
    {"a.zus", -1, -1, 0},
    {"a.zuf", -1, -1, 0},
  };
  for (const auto& c : cases)
  {
    std::string path = File(c.name);
    CImageFile f;
    EXPECT_EQ(ThrownId([&] { f.Load(path.c_str(), &img, 0); }), c.load) << c.name;
    EXPECT_EQ(ThrownId([&] { f.ReadHeaderInfo(path.c_str(), 0); }), c.header) << c.name;
    img.Create(8, 8, 8, 255); // a failed load may have emptied it
    EXPECT_EQ(ThrownId([&] { f.Save(path.c_str(), &img, 0); }), c.save) << c.name;
  }
  // The tiled format is saved only through its own writer: Save writes nothing.
  CImageFile f;
  EXPECT_EQ(f.Save(File("b.zuf").c_str(), &img, 0), 5);
  EXPECT_FALSE(FileExists(File("b.zuf")));
  // An explicit type wins over the extension.
  EXPECT_EQ(f.Save(File("c.dat").c_str(), &img, IMAGEFILE_BMP), IMAGEFILE_BMP);
  EXPECT_EQ(CImageFile().Load(File("c.dat").c_str(), &img, IMAGEFILE_BMP), IMAGEFILE_BMP);
}

TEST_F(ImageFileTest, LoadFileOfTheImageModelGoesThroughTheImageFile)
{
  std::mt19937 rng(7);
  auto src = MakeRandomImage(61, 40, 8, rng);
  ASSERT_EQ(CImageFile().Save(File("hook.pcx").c_str(), src.get(), 0), IMAGEFILE_PCX);
  CTiledImage img;
  img.LoadFile(File("hook.pcx").c_str());
  EXPECT_EQ(img.m_nFileType, IMAGEFILE_PCX);
  EXPECT_EQ(img.m_pImageFile, nullptr); // only tiled-format layers stay bound
  EXPECT_EQ(PixelsOf(img), PixelsOf(*src));
}

TEST_F(ImageFileTest, StoredResolutionsOutsideTheRangeLoadAt300)
{
  for (auto [stored, loaded] : {std::pair{0, 300}, {5, 300}, {20000, 300}, {10, 10}, {10000, 10000}})
  {
    CTiledImage img;
    img.Create(20, 10, 8, 255);
    img.m_nDpi = stored;
    for (const char* name : {"dpi.pcx", "dpi.bmp"})
    {
      CImageFile().Save(File(name).c_str(), &img, 0);
      CTiledImage back;
      CImageFile().Load(File(name).c_str(), &back, 0);
      EXPECT_EQ(back.m_nDpi, loaded) << name << " " << stored;
      EXPECT_EQ(back.m_pDibHeader->biXPelsPerMeter, CImageFile::DpiToPelsPerMeter(loaded)) << name;
    }
  }
}

TEST_F(ImageFileTest, LoadFillsTheImagesBitmapHeader)
{
  CTiledImage img;
  img.Create(33, 12, 1, 0);
  img.m_crColor = RGB(10, 20, 30);
  img.m_nDpi = 300;
  CImageFile().Save(File("h.pcx").c_str(), &img, 0);
  CTiledImage back;
  CImageFile().Load(File("h.pcx").c_str(), &back, 0);
  const BITMAPINFOHEADER& h = *back.m_pDibHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 33);
  EXPECT_EQ(h.biHeight, 12);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 1);
  EXPECT_EQ(h.biCompression, BI_RGB);
  EXPECT_EQ(h.biXPelsPerMeter, 11811);
  EXPECT_EQ(h.biYPelsPerMeter, 11811);
  // 1-bit: entry 0 white, entry 1 the layer colour.
  EXPECT_EQ(back.m_pPalette[0].rgbRed, 255);
  EXPECT_EQ(back.m_pPalette[1].rgbRed, 10);
  EXPECT_EQ(back.m_pPalette[1].rgbGreen, 20);
  EXPECT_EQ(back.m_pPalette[1].rgbBlue, 30);
  EXPECT_EQ(back.m_crColor, RGB(10, 20, 30));
}

TEST_F(ImageFileTest, ReducedJobLoadSamplesEveryFactorthRowAndPixel)
{
  auto src = MakePatternImage(2000, 2000);
  for (const char* name : {"big.pcx", "big.bmp"})
  {
    ASSERT_NE(CImageFile().Save(File(name).c_str(), src.get(), 0), 0);
    CRecordingProgress progress;
    g_bJobImageLoad = TRUE;
    CTiledImage img;
    CImageFile().Load(File(name).c_str(), &img, 0);
    g_bJobImageLoad = FALSE;
    ASSERT_EQ(img.m_nWidth, 1000) << name;
    ASSERT_EQ(img.m_nHeight, 1000) << name;
    EXPECT_EQ(g_nLoadScale, 2);
    EXPECT_EQ(g_nSourceWidth, 2000);
    EXPECT_EQ(g_nSourceHeight, 2000);
    EXPECT_EQ(progress.m_nWindows, 1) << name; // job loads show their progress
    EXPECT_EQ(progress.m_nOpen, 0);
    // Reduced pixel (i, j) is file pixel (2i, 2j); a bottom-up file samples
    // its rows from the bottom: file rows 0, 2, ... are image rows 1999, 1997 ...
    bool bottomUp = std::string(name).find("bmp") != std::string::npos;
    for (int j : {0, 1, 500, 999})
      for (int i : {0, 3, 999})
      {
        DWORD v;
        img.GetPixelRaw(&v, i, j);
        int sy = bottomUp ? 2 * j + 1 : 2 * j;
        DWORD expect = BYTE(2 * i) | (BYTE(sy) << 8) | (BYTE((2 * i) ^ sy) << 16);
        EXPECT_EQ(v, expect) << name << " " << i << "," << j;
      }
  }
  // 1000 x 1000 x 3 bytes is 2.86 MB: factor 1, loaded whole.
  auto small = MakePatternImage(1000, 1000);
  CImageFile().Save(File("small.pcx").c_str(), small.get(), 0);
  g_bPreviewLoad = TRUE;
  CRecordingProgress progress;
  CTiledImage img;
  CImageFile().Load(File("small.pcx").c_str(), &img, 0);
  EXPECT_EQ(img.m_nWidth, 1000);
  EXPECT_EQ(g_nLoadScale, 1);
  EXPECT_EQ(g_nSourceWidth, 1000);
  EXPECT_EQ(progress.m_nWindows, 0); // preview loads show none
  EXPECT_EQ(PixelsOf(img), PixelsOf(*small));
}

TEST_F(ImageFileTest, ReducedLoadOfOneBitImagesKeepsGroupsOfEightPixels)
{
  // 8000 x 2400 pixels of 1 bit: 18.3 MB, factor 3.
  std::mt19937 rng(3);
  auto src = MakeRandomImage(8000, 2400, 1, rng);
  CImageFile().Save(File("mono.pcx").c_str(), src.get(), 0);
  g_bPreviewLoad = TRUE;
  CTiledImage img;
  CImageFile().Load(File("mono.pcx").c_str(), &img, 0);
  ASSERT_EQ(img.m_nWidth, 2666);
  ASSERT_EQ(img.m_nHeight, 800);
  std::vector<BYTE> got((2666 + 7) / 8 + 4), full(1000 + 4);
  for (int j : {0, 1, 799})
  {
    img.ReadRowBits(got.data(), j);
    src->ReadRowBits(full.data(), 3 * j);
    for (int k = 0; k < 2666 / 8; ++k)
      ASSERT_EQ(got[k], full[3 * k]) << "row " << j << " byte " << k;
  }
}

TEST_F(ImageFileTest, EscapeCancelsLoadsAndSavesAndClosesTheProgressWindow)
{
  std::mt19937 rng(1);
  auto src = MakeRandomImage(50, 40, 24, rng);
  for (const char* name : {"esc.pcx", "esc.bmp", "esc.c08"})
  {
    CTiledImage* from = src.get();
    std::unique_ptr<CTiledImage> grey;
    if (std::string(name) == "esc.c08")
    {
      grey = MakeRandomImage(50, 40, 8, rng);
      from = grey.get();
    }
    ASSERT_NE(CImageFile().Save(File(name).c_str(), from, 0), 0);
    std::vector<BYTE> saved = ReadBytes(File(name));
    {
      CRecordingProgress progress(10);
      CTiledImage img;
      EXPECT_EQ(ThrownId([&] { CImageFile().Load(File(name).c_str(), &img, 0); }), IDS_USER_BREAK) << name;
      EXPECT_EQ(progress.m_nWindows, 1);
      EXPECT_EQ(progress.m_nOpen, 0) << name; // the window is gone
    }
    {
      // A cancelled save leaves the file as it was, and no stray files.
      CRecordingProgress progress(10);
      from->m_bModified = TRUE;
      EXPECT_EQ(ThrownId([&] { CImageFile().Save(File(name).c_str(), from, 0); }), IDS_USER_BREAK) << name;
      EXPECT_EQ(progress.m_nOpen, 0);
      EXPECT_EQ(ReadBytes(File(name)), saved) << name;
      EXPECT_TRUE(from->m_bModified);
    }
  }
  EXPECT_EQ(FilesIn(m_files.Path()).size(), 3u);
}

TEST_F(ImageFileTest, ProgressCaptionsNameTheFile)
{
  CTiledImage img;
  img.Create(10, 10, 24, 0xFFFFFF);
  CRecordingProgress progress;
  CImageFile().Save(File("design.pcx").c_str(), &img, 0);
  CImageFile().Load(File("design.pcx").c_str(), &img, 0);
  ASSERT_EQ(progress.m_captions.size(), 2u);
  // The save splits title and extension with its dot, so the dots double.
  EXPECT_EQ(progress.m_captions[0], "Saving  design..pcx");
  EXPECT_EQ(progress.m_captions[1], "Loading  design.pcx");

  // In the program's language; a name is never read as a format.
  SetStringLanguage(LANGUAGE_CHINESE_TRADITIONAL);
  CImageFile().Save(File("100%s.pcx").c_str(), &img, 0);
  CImageFile().Load(File("100%s.pcx").c_str(), &img, 0);
  SetStringLanguage(LANGUAGE_ENGLISH);
  ASSERT_EQ(progress.m_captions.size(), 4u);
  EXPECT_EQ(progress.m_captions[3], "正在載入  100%s.pcx");
}

TEST_F(ImageFileTest, SaveReplacesAFileWholeAndClearsTheModifiedFlag)
{
  std::mt19937 rng(2);
  auto a = MakeRandomImage(30, 20, 8, rng);
  auto b = MakeRandomImage(70, 9, 24, rng);
  for (const char* name : {"r.pcx", "r.bmp"})
  {
    std::string path = File(name);
    CImageFile().Save(path.c_str(), a.get(), 0);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    b->m_bModified = TRUE;
    CImageFile().Save(path.c_str(), b.get(), 0);
    EXPECT_FALSE(b->m_bModified);
    CTiledImage back;
    CImageFile().Load(path.c_str(), &back, 0);
    EXPECT_EQ(PixelsOf(back), PixelsOf(*b)) << name;
    // The replaced file keeps its permissions.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_EQ(FilesIn(m_files.Path()).size(), 2u);
}

TEST_F(ImageFileTest, FileSystemFailuresCarryThePath)
{
  CTiledImage img;
  img.Create(10, 10, 8, 255);
  std::string missing = File("no/such/folder/x.pcx");
  try
  {
    CImageFile().Save(missing.c_str(), &img, 0);
    FAIL() << "saved into a missing folder";
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_strFileName, missing);
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
  try
  {
    CImageFile().Load(File("absent.bmp").c_str(), &img, 0);
    FAIL() << "loaded a missing file";
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_strFileName, File("absent.bmp"));
  }
}

TEST_F(ImageFileTest, StreamingWriterThatIsNotFinishedLeavesTheOldFile)
{
  CTiledImage img;
  img.Create(16, 4, 8, 7);
  CImageFile().Save(File("s.pcx").c_str(), &img, 0);
  std::vector<BYTE> old = ReadBytes(File("s.pcx"));
  {
    CImageFile f;
    f.m_nWidth = 16;
    f.m_nHeight = 4;
    f.m_nBits = 8;
    f.BeginPcxWrite(File("s.pcx").c_str());
    BYTE row[16] = {};
    f.WritePcxRow(row);
  } // destroyed without EndPcxWrite
  EXPECT_EQ(ReadBytes(File("s.pcx")), old);
  EXPECT_EQ(FilesIn(m_files.Path()).size(), 1u);
}
