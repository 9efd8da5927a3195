// Damaged files: every truncation and a fixed-seed set of bit flips of valid
// PCX, BMP, C08, TIFF, .zus and .zuf files either load or end in the format's error id; none
// crashes or reads outside its buffers (the suite runs under AddressSanitizer).
#include "tests/fileio/ImageFileTestSupport.h"

namespace {

using DamagedFilesTest = ImageFileTest;

struct SOURCEFILE
{
  std::string name;
  std::vector<BYTE> bytes;
};

struct SOURCEKIND
{
  int bits;
  const char* ext;
};

// Every format at every depth it takes.
std::vector<SOURCEKIND> SourceKinds()
{
  std::vector<SOURCEKIND> kinds;
  for (int bits : {1, 8, 24})
    for (const char* ext : {".pcx", ".bmp", ".c08", ".tif", ".zus", ".zuf"})
      if (std::string(ext) != ".c08" || bits == 8)
        kinds.push_back({bits, ext});
  return kinds;
}

// A valid file of the kind, with layer extras and run lists.
SOURCEFILE MakeSource(const SOURCEKIND& kind, const std::function<std::string(const std::string&)>& file)
{
  const int bits = kind.bits;
  const std::string ext = kind.ext;
  std::mt19937 rng(61 + 7 * bits + static_cast<int>(ext[1]));
  auto img = MakeRandomImage(29, 13, bits, rng);
  img->m_nSepType = 1;
  img->m_nSepColors = 22;
  img->m_nMaskRuns[0] = 2;
  img->m_pMaskRuns[0] = std::make_unique<SCANRUN[]>(2);
  img->m_pMaskRuns[0][0] = {1, 2, 3};
  img->m_pMaskRuns[0][1] = {4, 5, 6};
  std::string path = file("source" + std::to_string(bits) + ext);
  CImageFile f;
  if (ext == ".zuf")
    f.SaveZuf(path.c_str(), img.get(), 2);
  else if (ext == ".tif")
    f.SaveTiff(path.c_str(), img.get(), bits == 8 ? 1 : 32773);
  else if (ext == ".zus")
  {
    f.m_InkChannels[0] = 4;
    for (int i = 0; i < 256; ++i)
      f.m_InkTable[25 * i + 5 + i % 4] = 100;
    f.SaveZus(path.c_str(), img.get(), bits == 24 ? 1 : 32773);
  }
  else
    f.Save(path.c_str(), img.get(), 0);
  return {path, ReadBytes(path)};
}

// One kind of source file a case, so that ctest spreads the trials over the
// cores.
class DamagedFilesKindTest : public ImageFileTest, public ::testing::WithParamInterface<SOURCEKIND>
{
protected:
  SOURCEFILE Source()
  {
    return MakeSource(GetParam(), [this](const std::string& n) { return File(n); });
  }
};

// What a damaged file may do: load (0) or end in an image-file error id.
bool Acceptable(int outcome)
{
  return outcome == 0 || outcome == IDS_NOT_SUPPORT_FORMAT || outcome == IDS_FILE_BAD_DATA ||
         outcome == IDS_NOT_SUPPORT_COMPRESSION;
}

void Check(const std::string& path, const std::vector<BYTE>& bytes, const std::string& what,
           std::map<int, int>& tally)
{
  WriteBytes(path, bytes);
  CTiledImage img;
  // Through the image model, so that a tiled file stays bound and its tiles
  // are read too.
  int load = ThrownId([&] {
    img.LoadFile(path.c_str());
    PixelsOf(img);
  });
  int header = ThrownId([&] { CImageFile().ReadHeaderInfo(path.c_str(), 0); });
  EXPECT_TRUE(Acceptable(load)) << what << ": load gave " << load;
  EXPECT_TRUE(Acceptable(header)) << what << ": header gave " << header;
  ++tally[load];
}

} // namespace

TEST_P(DamagedFilesKindTest, TruncatedFilesLoadOrFailWithTheirErrorId)
{
  const SOURCEFILE src = Source();
  std::map<int, int> tally;
  std::string ext = src.name.substr(src.name.size() - 4);
  std::string path = File("cut" + ext);
  // Every length through the headers, then steps through the rest, and
  // every length near the end, where the trailer is.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n < src.bytes.size(); n += n < 300 ? 1 : 211)
    lengths.push_back(n);
  for (std::size_t k = 1; k <= 300 && k < src.bytes.size(); ++k)
    lengths.push_back(src.bytes.size() - k);
  for (std::size_t n : lengths)
    Check(path, std::vector<BYTE>(src.bytes.begin(), src.bytes.begin() + static_cast<std::ptrdiff_t>(n)),
          src.name + " cut to " + std::to_string(n), tally);
  // A file cut short is never taken whole: most cuts are errors.
  EXPECT_GT(tally[IDS_FILE_BAD_DATA] + tally[IDS_NOT_SUPPORT_FORMAT] + tally[IDS_NOT_SUPPORT_COMPRESSION], 0)
    << src.name;
}

TEST_P(DamagedFilesKindTest, BitFlippedFilesLoadOrFailWithTheirErrorId)
{
  const SOURCEFILE src = Source();
  std::mt19937 rng(62);
  std::map<int, int> tally;
  std::string ext = src.name.substr(src.name.size() - 4);
  std::string path = File("flip" + ext);
  const std::size_t size = src.bytes.size();
  // Aim at the headers and at the trailer's counts and sizes: the run
  // lists and settings block before the thumbnail, and the tail after it.
  static const BYTE magic[4] = {0x34, 0x12, 0x65, 0x87};
  std::size_t tail = size;
  auto found = std::find_end(src.bytes.begin(), src.bytes.end(), magic, magic + 4);
  if (found != src.bytes.end())
    tail = static_cast<std::size_t>(found - src.bytes.begin());
  std::size_t block = tail > 30000 + 448 + 40 ? tail - 30000 - 448 : 0;
  // The formats with a directory of their own get fewer flips: their
  // headers are small and the trials cost more.
  bool tagged = ext == ".tif" || ext == ".zus" || ext == ".zuf";
  for (int trial = 0; trial < (tagged ? 300 : 600); ++trial)
  {
    std::vector<BYTE> b = src.bytes;
    std::size_t lo = 0, hi = std::min<std::size_t>(size, 1100);
    if (trial % 3 == 1 && block > 0)
    {
      lo = block - 40;
      hi = block + 448;
    }
    else if (trial % 3 == 2 && tail < size)
    {
      lo = tail;
      hi = size;
    }
    int flips = 1 + trial % 3;
    std::string what = src.name;
    for (int f = 0; f < flips; ++f)
    {
      std::size_t at = lo + rng() % (hi - lo);
      int bit = static_cast<int>(rng() % 8);
      b[at] ^= static_cast<BYTE>(1 << bit);
      what += " flip " + std::to_string(at) + ":" + std::to_string(bit);
    }
    Check(path, b, what, tally);
  }
  // Harmless damage (inside pixels or the thumbnail) still loads.
  EXPECT_GT(tally[0], 0) << src.name;
}

INSTANTIATE_TEST_SUITE_P(EveryFormatAndDepth, DamagedFilesKindTest, ::testing::ValuesIn(SourceKinds()),
                         [](const ::testing::TestParamInfo<SOURCEKIND>& kind) {
                           return std::string(kind.param.ext + 1) + std::to_string(kind.param.bits);
                         });

TEST_F(DamagedFilesTest, HostileCountsInTheTrailerAreRefusedBeforeAllocating)
{
  CTiledImage img;
  img.Create(16, 8, 24, 0xFFFFFF);
  img.m_nMaskRuns[1] = 1;
  img.m_pMaskRuns[1] = std::make_unique<SCANRUN[]>(1);
  img.m_pMaskRuns[1][0] = {1, 2, 3};
  CImageFile().Save(File("ok.bmp").c_str(), &img, 0);
  std::vector<BYTE> good = ReadBytes(File("ok.bmp"));
  std::size_t block = good.size() - 20 - 30000 - 448;
  struct
  {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int id;
  } cases[] = {
    {"run count beyond the file", block + 184, 0x7FFFFFFF, IDS_FILE_BAD_DATA},
    {"both run counts huge", block + 188, 0x40000000, IDS_FILE_BAD_DATA},
    {"negative run count: no list", block + 184, 0x80000000u, 0},
    {"block length below 208", good.size() - 4, 100, IDS_FILE_BAD_DATA},
    {"block length beyond the file", good.size() - 4, 0x7FFFFFF0, IDS_FILE_BAD_DATA},
    {"separated colours beyond 50", block + 8, 20, 0},
  };
  for (const auto& c : cases)
  {
    std::vector<BYTE> b = good;
    PutLE32(&b[c.at], c.value);
    if (std::string(c.what) == "separated colours beyond 50")
      b[block + 195] = 100;
    WriteBytes(File("bad.bmp"), b);
    CTiledImage back;
    EXPECT_EQ(ThrownId([&] { CImageFile().Load(File("bad.bmp").c_str(), &back, 0); }), c.id) << c.what;
    if (c.id == 0)
    {
      EXPECT_LE(back.m_nSepColors, 50) << c.what;
      EXPECT_GE(back.m_nMaskRuns[0], 0) << c.what;
    }
  }
}
