// The print source cache's rules: what each source type is read from, which
// images are held in memory, shared entries, release and reconversion, and
// that only the cache's own files are ever deleted.
#include "rip/PrintSourceCache.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SystemInfo.h"
#include "tests/rip/PrintSourceFiles.h"
#include "tests/support/KilledProcess.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

namespace {

class PrintSourceCacheTest : public ImageFileTest
{
protected:
  std::string CacheFolder()
  {
    std::string folder = m_files.Path() + "/cache/";
    std::filesystem::create_directories(folder);
    return folder;
  }
};

// The inclusive rectangle of a whole image's R, G, B bytes.
std::vector<BYTE> RgbRect(const std::vector<BYTE>& rgb, int width, int x0, int y0, int x1, int y1)
{
  std::vector<BYTE> out;
  for (int y = y0; y <= y1; ++y)
    out.insert(out.end(), rgb.begin() + (static_cast<std::size_t>(y) * width + x0) * 3,
               rgb.begin() + (static_cast<std::size_t>(y) * width + x1 + 1) * 3);
  return out;
}

std::vector<BYTE> PixelsOfPiece(const CRawImage& piece)
{
  return std::vector<BYTE>(piece.m_pBits.get(), piece.m_pBits.get() + piece.GetPixelBytes());
}

TEST_F(PrintSourceCacheTest, EachSourceTypeIsReadFromItsConvertedFormAndOnlyTemporariesAreDeleted)
{
  struct Case
  {
    const char* name;
    const char* convertedExtension; // nullptr: the source itself is read
  } cases[] = {
      {"design.bmp", nullptr},
      {"design.pcx", ".ZUT"},
      {"design.tif", ".ZUT"},
      {"design.c08", ".bmp"}, // no raw converter: through a BMP
  };
  std::mt19937 rng(7);
  auto img = MakeRandomImage(37, 23, 8, rng);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string source = File(c.name);
    CImageFile().Save(source.c_str(), img.get(), 0);
    // What the file holds (C08 fixes a few palette colours of its own).
    CTiledImage loaded;
    CImageFile().Load(source.c_str(), &loaded, 0);
    std::vector<BYTE> rgb = RgbOf(loaded);
    CPrintSourceCache cache(CacheFolder());
    cache.AddRef(source.c_str());
    std::unique_ptr<CRawImage> piece = cache.GetRows(source.c_str(), 3, 2, 20, 15);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->m_nWidth, 18);
    EXPECT_EQ(piece->m_nHeight, 14);
    ASSERT_EQ(piece->m_nBytesPerPixel, 3);
    EXPECT_EQ(piece->m_nKind, RAW_KIND_COLOR);
    EXPECT_EQ(PixelsOfPiece(*piece), RgbRect(rgb, 37, 3, 2, 20, 15));

    PRINTSOURCESTATE state = cache.GetState(source.c_str());
    EXPECT_TRUE(state.bReady);
    EXPECT_TRUE(state.bInMemory);
    std::string expected = c.convertedExtension ? CacheFolder() + "temp0" + c.convertedExtension : source;
    EXPECT_EQ(state.strConverted, expected);

    cache.Release(source.c_str());
    EXPECT_TRUE(FileExists(source));
    EXPECT_EQ(FileExists(state.strConverted), !c.convertedExtension);
    EXPECT_FALSE(cache.GetState(source.c_str()).bReady);
  }
}

// A PostScript document's entries are its pages, each rendered through the
// PostScript import at its own resolution into a file of the cache's own.
TEST_F(PrintSourceCacheTest, PostScriptPagesAreRenderedAtTheirResolution)
{
  const std::string source = File("pages.ps");
  WritePostScriptPages(source, 3);
  CPrintSourceCache cache(CacheFolder());
  struct Case
  {
    PRINTSOURCE key;
    int width, height; // 100 x 50 points at the resolution
  } const cases[] = {
      {{source, 2, 144, 72}, 200, 50},
      {{source, 3, 72, 144}, 100, 100},
      {{source, 1, 0, 0}, 100, 50}, // no resolution: the interpreter's 72 dpi
  };
  for (const Case& c : cases)
    cache.AddRef(c.key);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.key.nPage);
    // One row more and one column more than the page: zero outside it.
    std::unique_ptr<CRawImage> piece = cache.GetRows(c.key, 0, 0, c.width, c.height);
    ASSERT_TRUE(piece);
    ASSERT_EQ(piece->m_nBytesPerPixel, 3);
    const std::vector<BYTE> colour = PostScriptPageColour(c.key.nPage);
    const std::vector<BYTE> none(3, 0);
    for (int y = 0; y <= c.height; ++y)
      for (int x = 0; x <= c.width; ++x)
      {
        const BYTE* p = piece->m_pBits.get() + (static_cast<std::size_t>(y) * (c.width + 1) + x) * 3;
        ASSERT_EQ(std::vector<BYTE>(p, p + 3), x < c.width && y < c.height ? colour : none) << x << "," << y;
      }
    const PRINTSOURCESTATE state = cache.GetState(c.key);
    EXPECT_TRUE(state.bReady);
    EXPECT_EQ(state.strConverted.rfind(CacheFolder(), 0), 0u) << state.strConverted;
  }
  // Three entries, three files; each goes with its last reference, the
  // document stays.
  EXPECT_EQ(cache.GetTempCounter(), 3);
  const std::string converted = cache.GetState(cases[0].key).strConverted;
  cache.Release(cases[0].key);
  EXPECT_FALSE(FileExists(converted));
  EXPECT_TRUE(cache.GetState(cases[1].key).bReady);
  EXPECT_TRUE(FileExists(source));

  // A page the document does not have is a failure of its entry, not
  // another page.
  const PRINTSOURCE missing(source, 4, 72, 72);
  cache.AddRef(missing);
  EXPECT_THROW(cache.GetRows(missing, 0, 0, 0, 0), CMessageException);
  EXPECT_TRUE(cache.GetState(missing).bFailed);
}

TEST_F(PrintSourceCacheTest, RawCacheSourcesKeepTheirInksAndKind)
{
  std::string source = File("inks.zut");
  WriteZut(source, 9, 5, 6, RAW_KIND_INK);
  CPrintSourceCache cache(CacheFolder());
  std::unique_ptr<CRawImage> piece = cache.GetRows(source.c_str(), 8, 4, 8, 4);
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->m_nBytesPerPixel, 6);
  EXPECT_EQ(piece->m_nKind, RAW_KIND_INK);
  for (int v = 0; v < 6; ++v)
    EXPECT_EQ(piece->m_pBits[v], SourceByte(8, 4, v));
  EXPECT_EQ(cache.GetState(source.c_str()).strConverted, source);
  EXPECT_EQ(cache.GetTempCounter(), 0);
}

TEST_F(PrintSourceCacheTest, SmallImagesAndWidelySharedMediumImagesAreHeldInMemory)
{
  struct Case
  {
    int width, height, references;
    bool inMemory;
  } cases[] = {
      {1500, 1300, 1, true},   // 5.85 MB at 3 bytes a pixel
      {1500, 1400, 1, false},  // 6.3 MB
      {1500, 1400, 10, false},
      {1500, 1400, 11, true},  // more than 10 items use it
      {2048, 2048, 11, false}, // 12.6 MB: too big even when shared
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " refs " + std::to_string(c.references));
    std::string source = File("big.zut");
    WriteZut(source, c.width, c.height, 3, RAW_KIND_COLOR);
    CPrintSourceCache cache(CacheFolder());
    for (int i = 0; i < c.references; ++i)
      cache.AddRef(source.c_str());
    std::unique_ptr<CRawImage> piece = cache.GetRows(source.c_str(), c.width - 2, c.height - 1, c.width + 1, c.height - 1);
    ASSERT_TRUE(piece);
    EXPECT_EQ(cache.GetState(source.c_str()).bInMemory, c.inMemory);
    // The same bytes either way; outside the image zero.
    EXPECT_EQ(piece->m_pBits[0], SourceByte(c.width - 2, c.height - 1, 0));
    EXPECT_EQ(piece->m_pBits[5], SourceByte(c.width - 1, c.height - 1, 2));
    EXPECT_EQ(piece->m_pBits[6], 0);
    EXPECT_EQ(piece->m_pBits[11], 0);
  }
}

TEST_F(PrintSourceCacheTest, NamesDifferingOnlyInCaseShareOneEntry)
{
  std::mt19937 rng(3);
  auto img = MakeRandomImage(12, 6, 24, rng);
  std::string source = File("Shared.pcx");
  CImageFile().Save(source.c_str(), img.get(), 0);
  std::string upper = File("SHARED.PCX"), lower = File("shared.pcx");
  CPrintSourceCache cache(CacheFolder());
  cache.AddRef(source.c_str());
  cache.AddRef(upper.c_str());
  EXPECT_EQ(cache.GetState(lower.c_str()).nReferences, 2);
  ASSERT_TRUE(cache.GetRows(source.c_str(), 0, 0, 11, 5));
  EXPECT_TRUE(cache.GetState(upper.c_str()).bReady);
  EXPECT_EQ(cache.GetTempCounter(), 1); // converted once
}

TEST_F(PrintSourceCacheTest, AFileReleasedByEveryItemIsConvertedAgainWhenRequestedAgain)
{
  std::mt19937 rng(5);
  auto img = MakeRandomImage(20, 10, 24, rng);
  std::string source = File("again.pcx");
  CImageFile().Save(source.c_str(), img.get(), 0);
  CPrintSourceCache cache(CacheFolder());
  cache.AddRef(source.c_str());
  cache.AddRef(source.c_str());
  ASSERT_TRUE(cache.GetRows(source.c_str(), 0, 0, 3, 3));
  std::string first = cache.GetState(source.c_str()).strConverted;
  EXPECT_EQ(first, CacheFolder() + "temp0.ZUT");

  cache.Release(source.c_str());
  EXPECT_TRUE(FileExists(first)); // one item still needs it
  cache.Release(source.c_str());
  EXPECT_FALSE(FileExists(first));
  PRINTSOURCESTATE empty = cache.GetState(source.c_str());
  EXPECT_TRUE(empty.bFound); // the entry stays, emptied
  EXPECT_FALSE(empty.bRequested || empty.bReady || empty.bInMemory);
  EXPECT_EQ(empty.nReferences, 0);
  EXPECT_EQ(empty.strConverted, "");
  cache.Release(source.c_str()); // one too many changes nothing
  EXPECT_EQ(cache.GetState(source.c_str()).nReferences, 0);

  std::unique_ptr<CRawImage> piece = cache.GetRows(source.c_str(), 19, 9, 19, 9);
  ASSERT_TRUE(piece);
  std::vector<BYTE> rgb = RgbOf(*img);
  EXPECT_EQ(PixelsOfPiece(*piece), RgbRect(rgb, 20, 19, 9, 19, 9));
  EXPECT_EQ(cache.GetState(source.c_str()).strConverted, CacheFolder() + "temp1.ZUT");
  // A found entry keeps its count: nobody holds it, and the cache deletes
  // the file when it ends.
  EXPECT_EQ(cache.GetState(source.c_str()).nReferences, 0);
}

TEST_F(PrintSourceCacheTest, TheCacheRemovesItsOwnFolderAndTemporariesButNoSource)
{
  std::mt19937 rng(9);
  auto img = MakeRandomImage(8, 8, 24, rng);
  std::string pcx = File("a.pcx"), bmp = File("b.bmp");
  CImageFile().Save(pcx.c_str(), img.get(), 0);
  CImageFile().Save(bmp.c_str(), img.get(), 0);
  std::string converted;
  {
    CPrintSourceCache cache; // a private folder
    ASSERT_TRUE(cache.GetRows(pcx.c_str(), 0, 0, 1, 1));
    ASSERT_TRUE(cache.GetRows(bmp.c_str(), 0, 0, 1, 1));
    converted = cache.GetState(pcx.c_str()).strConverted;
    ASSERT_TRUE(FileExists(converted));
  }
  EXPECT_FALSE(FileExists(converted));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(converted).parent_path()));
  EXPECT_TRUE(FileExists(pcx));
  EXPECT_TRUE(FileExists(bmp));
}

// The user's cache folder of a test: XDG_CACHE_HOME points into the test's
// own folder while it lives.
class CTestCacheHome
{
public:
  explicit CTestCacheHome(const std::string& folder)
  {
    if (const char* old = std::getenv("XDG_CACHE_HOME"))
      m_old = old;
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
  }
  ~CTestCacheHome()
  {
    if (m_old)
      ::setenv("XDG_CACHE_HOME", m_old->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
  }

private:
  std::optional<std::string> m_old;
};

// A print killed during its conversions leaves its folder under the user's
// cache; the next print removes the folders of processes that no longer run,
// never one of a process that does (another print, or this program's own),
// and nothing that is not a print's folder.
TEST_F(PrintSourceCacheTest, TheNextPrintRemovesTheFoldersOfKilledPrintsOnly)
{
  CTestCacheHome home(m_files.Path() + "/user-cache");
  const std::string root = GetUserCacheFolder();
  ASSERT_EQ(root, m_files.Path() + "/user-cache/Orvo/");
  std::mt19937 rng(3);
  auto img = MakeRandomImage(64, 48, 24, rng);
  const std::string pcx = File("a.pcx");
  CImageFile().Save(pcx.c_str(), img.get(), 0);
  auto foldersOf = [&](long pid) {
    std::vector<std::string> names;
    const std::string prefix = "print-" + std::to_string(pid) + "-";
    for (const auto& entry : std::filesystem::directory_iterator(root))
    {
      const std::string name = entry.path().filename().string();
      if (name.size() > prefix.size() && name.rfind(prefix, 0) == 0 &&
          name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  auto print = [&] {
    auto* cache = new CPrintSourceCache; // the kill ends it, nothing else
    if (!cache->GetRows(pcx.c_str(), 0, 0, 1, 1))
      ::_exit(3);
  };

  CKilledProcess killed(print);
  ASSERT_TRUE(killed.WaitDone());
  const long dead = killed.Pid();
  ASSERT_TRUE(killed.Kill());
  const std::vector<std::string> left = foldersOf(dead);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_FALSE(std::filesystem::is_empty(root + left[0])) << "the converted source is left in it";

  CKilledProcess running(print);
  ASSERT_TRUE(running.WaitDone());
  const std::vector<std::string> runningFolders = foldersOf(running.Pid());
  ASSERT_EQ(runningFolders.size(), 1u);
  const std::string deadId = std::to_string(dead);
  const std::string decoys[] = {"print-" + deadId, "print-" + deadId + "-", "print-" + deadId + "-1x",
                                "print--1", "prints-" + deadId + "-0", "print-" + deadId + "-0-1"};
  for (const std::string& name : decoys)
  {
    std::filesystem::create_directories(root + name);
    WriteBytes(root + name + "/kept", {1});
  }
  WriteBytes(root + "print-" + deadId + "-7", {1}); // a file, not a folder
  std::filesystem::create_directories(File("elsewhere"));
  WriteBytes(File("elsewhere/kept"), {1});
  std::filesystem::create_directory_symlink(File("elsewhere"), root + "print-" + deadId + "-8");

  CPrintSourceCache mine; // a print of this process, still going on
  ASSERT_TRUE(mine.GetRows(pcx.c_str(), 0, 0, 1, 1));
  const std::string mineConverted = mine.GetState(pcx.c_str()).strConverted;
  {
    CPrintSourceCache next;
    ASSERT_TRUE(next.GetRows(pcx.c_str(), 0, 0, 1, 1));
    EXPECT_EQ(foldersOf(dead), (std::vector<std::string>{"print-" + deadId + "-7", "print-" + deadId + "-8"}))
      << "only the killed print's folder goes";
  }
  EXPECT_TRUE(FileExists(mineConverted));
  EXPECT_EQ(foldersOf(running.Pid()), runningFolders);
  EXPECT_FALSE(std::filesystem::is_empty(root + runningFolders[0]));
  for (const std::string& name : decoys)
    EXPECT_TRUE(FileExists(root + name + "/kept")) << name;
  EXPECT_TRUE(FileExists(File("elsewhere/kept")));
}

} // namespace
