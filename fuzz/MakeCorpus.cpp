// Writes the seed corpus of every fuzz target with the program's own writers:
//
//   fuzz_make_corpus <folder>      (normally fuzz/corpus)
//
// Each target gets a folder of a few small files that reach deep into its
// reader: every depth a format holds, the compressions it has, layer extras
// (colour, repeat, masking-line runs, thumbnail). The output depends on
// nothing but this file, so running it again rewrites the same bytes.
#include "fileio/ImageFile.h"
#include "imaging/TileMemory.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Exceptions.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

// ImportSeeds.cpp: the seeds of the JPEG, Photoshop, colour-managed TIFF and
// ICC profile targets.
void WriteImportSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                               const std::vector<BYTE>&)>& put,
                      const fs::path& work);
// JobSeeds.cpp: the seeds of the job and template targets.
void WriteJobSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                            const std::vector<BYTE>&)>& put,
                   const fs::path& work);
// RipSeeds.cpp: the seeds of the RIP file target.
void WriteRipSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                            const std::vector<BYTE>&)>& put,
                   const fs::path& work);
// ClipboardSeeds.cpp: the seeds of the clipboard bitmap target.
void WriteClipboardSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                                  const std::vector<BYTE>&)>& put);
// FilmSeeds.cpp: the seeds of the film source and film catalogue targets.
void WriteFilmSeeds(const std::function<void(const std::vector<std::string>&, const std::string&,
                                             const std::vector<BYTE>&)>& put,
                    const fs::path& work);

namespace {

using Bytes = std::vector<BYTE>;

struct SEED
{
  std::string name;
  std::unique_ptr<CTiledImage> image;
};

// Rows that mix runs of one value with random stretches, so that both kinds
// of run-length code appear.
std::unique_ptr<CTiledImage> MakeImage(int width, int height, int bits, bool grey, int maxValue, std::mt19937& rng,
                                       int tileWidth = 0, int tileHeight = 0)
{
  auto img = std::make_unique<CTiledImage>();
  img->AllocateTiles(width, height, bits, 4, tileWidth, tileHeight);
  std::uniform_int_distribution<int> value(0, maxValue), len(1, 12), coin(0, 1);
  if (bits == 8)
    for (int i = 0; i < 256; ++i)
      img->m_pPalette[i] = grey ? RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0}
                                : RGBQUAD{BYTE(value(rng)), BYTE(value(rng)), BYTE(value(rng)), 0};
  const int bpp = bits == 24 ? 3 : 1;
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width;)
    {
      const int n = std::min(len(rng), width - x);
      const bool run = coin(rng) != 0;
      const BYTE px[3] = {BYTE(value(rng)), BYTE(value(rng)), BYTE(value(rng))};
      for (int i = 0; i < n; ++i, ++x)
        for (int c = 0; c < bpp; ++c)
          row[static_cast<std::size_t>(x) * bpp + c] = run ? px[c] : BYTE(value(rng));
    }
    if (bits == 1)
      for (BYTE& b : row)
        b &= 1;
    img->WriteRow(row.data(), y);
  }
  return img;
}

// Layer extras that every format with room for them carries.
void Decorate(CTiledImage& img)
{
  img.m_nDpi = 254;
  img.m_crColor = RGB(200, 30, 40);
  img.m_nRepeatType = 4;
  img.m_nDropNum = 1;
  img.m_nDropDen = 3;
  img.m_nMaskRuns[0] = 2;
  img.m_pMaskRuns[0] = std::make_unique<SCANRUN[]>(2);
  img.m_pMaskRuns[0][0] = {0, 1, 5};
  img.m_pMaskRuns[0][1] = {2, 3, 9};
}

Bytes ReadBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw CFileException(CFileException::genericException, path.string());
}

// The .zuf writer has no streaming form: its thumbnail is cut in the
// written file instead. Layout: a 92-byte header (magic, entry count,
// directory offset), blocks, and a directory of 28-byte entries (tag, count,
// offset, four values); the thumbnail entry (40001) counts its rows of
// 4-byte-padded samples plus the 20-byte tail, with width and height in its
// first two values. Blocks behind the thumbnail move up by what it loses.
Bytes CutZufThumbnail(const Bytes& in)
{
  constexpr int kThumbnailTag = 40001, kEntry = 28, kSide = 10;
  auto rowBytes = [](std::uint32_t w) { return (w * 3 + 3) / 4 * 4; };
  const std::uint32_t entries = GetLE32(&in[4]), directory = GetLE32(&in[8]);
  for (std::uint32_t i = 0; i < entries; ++i)
  {
    const BYTE* e = &in[directory + kEntry * i];
    if (GetLE32s(e) != kThumbnailTag)
      continue;
    const std::uint32_t count = GetLE32(e + 4), at = GetLE32(e + 8), width = GetLE32(e + 12);
    Bytes small(kSide * rowBytes(kSide) + THUMBNAIL_TAIL_SIZE, 0);
    for (int k = 0; k < kSide; ++k)
      std::memcpy(&small[k * rowBytes(kSide)], &in[at + k * rowBytes(width)], kSide * 3);
    BYTE* tail = &small[kSide * rowBytes(kSide)];
    std::memcpy(tail, &in[at + count - THUMBNAIL_TAIL_SIZE], THUMBNAIL_TAIL_SIZE);
    PutLE32(tail + 4, kSide);
    PutLE32(tail + 8, kSide);
    const std::uint32_t lost = count - static_cast<std::uint32_t>(small.size());

    Bytes out(in.begin(), in.begin() + at);
    out.insert(out.end(), small.begin(), small.end());
    out.insert(out.end(), in.begin() + at + count, in.end());
    PutLE32(&out[8], directory - lost);
    for (std::uint32_t j = 0; j < entries; ++j)
    {
      BYTE* f = &out[directory - lost + kEntry * j];
      if (GetLE32(f + 8) > at)
        PutLE32(f + 8, GetLE32(f + 8) - lost);
      if (j == i)
      {
        PutLE32(f + 4, static_cast<std::uint32_t>(small.size()));
        PutLE32(f + 12, kSide);
        PutLE32(f + 16, kSide);
      }
    }
    return out;
  }
  return in;
}

class CCorpus
{
public:
  explicit CCorpus(fs::path root) : m_root(std::move(root)) {}

  // Puts one file into the folder of each target named.
  void Put(const std::vector<std::string>& targets, const std::string& name, const Bytes& bytes)
  {
    for (const std::string& target : targets)
    {
      fs::create_directories(m_root / target);
      WriteBytes(m_root / target / name, bytes);
    }
  }
  // The file with rectangle placement i (of four, in turn) in front.
  void PutWithRect(const std::string& target, const std::string& name, const Bytes& bytes, int i)
  {
    // Corner and side bytes as the target reads them: the whole image from
    // the top left, a rectangle across the right and bottom edges, one
    // larger than the image on every side, and an empty one.
    static const BYTE rects[][4] = {{64, 64, 24, 20}, {0x80 | 60, 0x80 | 62, 30, 20}, {0, 0, 255, 255}, {64, 64, 10, 16}};
    Bytes seed(rects[i % 4], rects[i % 4] + 4);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    Put({target}, name, seed);
  }

private:
  fs::path m_root;
};

// The program's writers, with the thumbnail cut to its 10 x 10 minimum: the
// layer extras keep their layout, and a seed stays a few KB instead of
// carrying a 30 KB thumbnail. Each Write* runs the save of its format with
// that one change.
class CSeedWriter : public CImageFile
{
public:
  void WritePcx(const fs::path& path, CTiledImage& img)
  {
    Prepare(img);
    BeginPcxWrite(path.string().c_str());
    for (int y = 0; y < m_nHeight; ++y)
    {
      BYTE* row = Row(img, y);
      if (m_nBits == 24)
      {
        WritePcxPlane(row + 2);
        WritePcxPlane(row + 1);
        WritePcxPlane(row);
      }
      else
        WritePcxRow(row);
      --m_nRowsLeft;
    }
    EndPcxWrite();
  }
  void WriteBmp(const fs::path& path, CTiledImage& img)
  {
    Prepare(img);
    BeginBmpWrite(path.string().c_str());
    for (int y = m_nHeight - 1; y >= 0; --y)
    {
      WriteBmpRow(Row(img, y));
      --m_nRowsLeft;
    }
    EndBmpWrite();
  }
  void WriteTiff(const fs::path& path, CTiledImage& img, int compression)
  {
    Prepare(img);
    m_nCompression = compression;
    BeginTiffWrite(path.string().c_str());
    for (int y = 0; y < m_nHeight; ++y)
      WriteTiffRow(Row(img, y));
    EndTiffWrite();
  }
  // The caller sets the ink data first.
  void WriteZus(const fs::path& path, CTiledImage& img, int compression)
  {
    Prepare(img);
    m_nCompression = compression;
    BeginZusWrite(path.string().c_str());
    for (int y = 0; y < m_nHeight; ++y)
    {
      WriteZusRow(Row(img, y));
      --m_nRowsLeft;
    }
    EndZusWrite();
  }

private:
  void Prepare(CTiledImage& img)
  {
    PrepareImageSave(&img);
    m_nPlanes = 1;
    // Rows stay 3 x 100 bytes apart in the built thumbnail; a 10-sample row
    // takes 32 bytes (padded to 4) in the file.
    constexpr int kSide = 10, kRowBytes = (kSide * 3 + 3) / 4 * 4;
    auto small = std::make_unique<BYTE[]>(kSide * kRowBytes + THUMBNAIL_TAIL_SIZE);
    std::memset(small.get(), 0, kSide * kRowBytes);
    for (int k = 0; k < kSide; ++k)
      std::memcpy(small.get() + k * kRowBytes, m_pThumbnail.get() + k * THUMBNAIL_SIDE * 3, kSide * 3);
    BYTE* tail = small.get() + kSide * kRowBytes;
    std::memcpy(tail, m_pThumbnail.get() + m_nThumbnailBytes - THUMBNAIL_TAIL_SIZE, THUMBNAIL_TAIL_SIZE);
    PutLE32(tail + 4, kSide);
    PutLE32(tail + 8, kSide);
    m_pThumbnail = std::move(small);
    m_nThumbnailBytes = kSide * kRowBytes + THUMBNAIL_TAIL_SIZE;
    m_row.assign(static_cast<std::size_t>(m_nWidth) * 3 + 8, 0);
  }
  // Row y as the writers take it: packed bits, indices, or blue, green, red.
  BYTE* Row(CTiledImage& img, int y)
  {
    if (m_nBits == 1)
      img.ReadRowBits(m_row.data(), y);
    else
      img.ReadRow(m_row.data(), y);
    return m_row.data();
  }

  std::vector<BYTE> m_row;
};

// Ink ids 1..channels; palette entry i mixes (i x (c + 3)) mod 101 percent of
// channel c, shown in the palette's colour.
void FillInkData(CImageFile& f, const CTiledImage& img, int channels, int kind, int mode)
{
  f.m_InkChannels[0] = static_cast<BYTE>(channels);
  for (int c = 0; c < channels; ++c)
    f.m_InkChannels[1 + c] = static_cast<BYTE>(c + 1);
  for (int i = 0; i < 256; ++i)
  {
    BYTE* e = f.m_InkTable + ZUS_INK_ENTRY_SIZE * i;
    if (img.m_nBits == 8)
    {
      e[0] = img.m_pPalette[i].rgbBlue;
      e[1] = img.m_pPalette[i].rgbGreen;
      e[2] = img.m_pPalette[i].rgbRed;
    }
    e[4] = static_cast<BYTE>(channels);
    for (int c = 0; c < channels; ++c)
      e[5 + c] = static_cast<BYTE>((i * (c + 3)) % 101);
  }
  f.m_nInkKind = kind;
  f.m_nInkMode = mode;
}

const char kInkFile[] =
  "\xC4\xAB\xCB\xAE\xB6\xA8\xD2\xE5\xCE\xC4\xBC\xFE\r\n"
  "; name id kind L a b\r\n"
  "[DEFINE]\r\n"
  "C\t1\t1\t55\t-37\t-50\t; cyan\r\n"
  "M 2 1 48 74 -3\r\n"
  "Spot-Orange-Long-Name\t7\t1\t64\t52\t68\r\n"
  "Grey 9 2\r\n"
  "[/OPTION]\r\n"
  "outside 10 1 1 1 1\r\n"
  "[define]\n"
  "K 4 1 16 0 0\n"
  "\n"
  "[/option]\n";

// Printer colour data for the fuzz targets' printer (four channels C, M, K,
// LK): Ver3 with a base, Ver2 with a light ink, unversioned with a dark paper.
const char* const kColorDataFiles[][2] = {
  {"ver3.clr",
   "Ver3\nFuzzPrinter 4\nErrorDiffusion\nC y n\nM y n\nK y y\nLK y n\n"
   "      0.1200      95.0000       0.0000       0.0000\n\n"
   "2\n      1.0000\n      0.5000       0.6000      70.0000     -20.0000     -30.0000\n"
   "      1.0000       1.1000      55.0000     -37.0000     -50.0000\n\n"
   "2\n      1.0000\n      0.5000       0.6000      70.0000      40.0000      -2.0000\n"
   "      1.0000       1.1000      48.0000      74.0000      -3.0000\n\n"
   "3\n      2.0000\n      0.2500       0.6200      70.0000       0.0000       0.0000\n"
   "      0.5000       1.1200      50.0000       0.0000       0.0000\n"
   "      1.0000       2.1200      16.0000       0.0000       0.0000\n\n"
   "2\n      0.5000\n      0.5000       0.3700      80.0000       0.0000       0.0000\n"
   "      1.0000       0.6200      70.0000       1.0000       1.0000\n\n"},
  {"ver2.clr",
   "ver2 FuzzPrinter\t4 ErrorDiffusion C y n M y n K y y LK y n\r\n15 0 0\r\n"
   "2 1.0 0.5 0.5 70 -20 -30 1.0 1.0 55 -37 -50\r\n"
   "2 1.0 0.5 0.5 70 40 -2 1.0 1.0 48 74 -3\r\n"
   "4 2.0 0.25 0.5 70 0 0 0.5 1.0 50 0 0 0.75 1.5 30 0 0 1.0 2.0 16 0 0\r\n"
   "2 0.5 0.5 0.25 80 0 0 1.0 0.5 70 1 1\r\n"},
  {"unversioned.clr",
   "FuzzPrinter 4 Advance C y n M y n K y y LK n n 15 0 0 "
   "1 1.0 55 -37 -50 1 1.0 48 74 -3 2 0.5 40 0 0 1e0 16 0 0 1 1 70 1 1"},
};

// Channel curve files: the identity curves as the dialog saves them, and
// curves of every length with points outside the plot.
const char* const kChannelCurveFiles[][2] = {
  {"identity.cha",
   "5\r\n3\r\n0\t100\r\n50\t50\r\n100\t0\r\n3\r\n0\t100\r\n50\t50\r\n100\t0\r\n"
   "3\r\n0\t100\r\n50\t50\r\n100\t0\r\n3\r\n0\t100\r\n50\t50\r\n100\t0\r\n"
   "3\r\n0\t100\r\n50\t50\r\n100\t0\r\n"},
  {"shapes.cha",
   "5 1 40 60 2 0 100 100 50 4 0 120 30 70 60 20 100 -5 "
   "12 0 100 10 90 20 80 30 70 40 60 50 50 60 40 70 30 80 20 90 10 95 5 100 0 "
   "16 0 0 7 100 14 0 21 100 28 0 35 100 42 0 49 100 56 0 63 100 70 0 77 100 84 0 91 100 98 0 100 100"},
};

const char* const kIniFiles[][2] = {
  {"settings.ini",
   "; program settings\r\n"
   "[SystemSetUp]\r\n"
   "FreeMem=25\r\n"
   "TmpDisk = /tmp/orvo \r\n"
   "\r\n"
   "[Option]\r\n"
   "PlexoTiff=1\r\n"
   "Title=\"  quoted  \"\r\n"
   "Path=/a;b;c\r\n"},
  {"repeats.ini",
   "\xEF\xBB\xBF"
   "orphan=before any section\n"
   "[Group]\n"
   "count=-12abc\n"
   "Count=7\n"
   "no equals sign\n"
   "[ group ] trailing text\n"
   "late=ignored\n"
   "[Empty]\n"
   "[unclosed\n"
   "key='single'\n"
   "empty="},
};

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  try
  {
    CCorpus corpus(argv[1]);
    char work[] = "/tmp/orvo-corpus-XXXXXX";
    if (!::mkdtemp(work))
      throw CFileException(CFileException::genericException, work);
    const fs::path dir = work;
    g_tileMemory.Init(std::int64_t(1) << 30, 20, dir.string());
    InstallImageFileLoader();

    std::mt19937 rng(2024);
    std::vector<SEED> seeds;
    seeds.push_back({"bits1", MakeImage(37, 9, 1, false, 1, rng)});
    seeds.push_back({"pal8", MakeImage(23, 7, 8, false, 255, rng)});
    seeds.push_back({"grey8", MakeImage(16, 5, 8, true, 255, rng)});
    seeds.push_back({"rgb24", MakeImage(13, 6, 24, false, 255, rng)});
    Decorate(*seeds[0].image);
    Decorate(*seeds[3].image);

    int rect = 0;
    for (const SEED& seed : seeds)
    {
      CTiledImage& img = *seed.image;
      const fs::path pcx = dir / (seed.name + ".pcx"), bmp = dir / (seed.name + ".bmp"),
                     tif = dir / (seed.name + ".tif"), zut = dir / (seed.name + ".zut");
      CSeedWriter().WritePcx(pcx, img);
      CSeedWriter().WriteBmp(bmp, img);
      CSeedWriter().WriteTiff(tif, img, 1);
      corpus.Put({"load_pcx", "header_pcx", "raw_pcx"}, pcx.filename(), ReadBytes(pcx));
      corpus.Put({"load_bmp", "header_bmp"}, bmp.filename(), ReadBytes(bmp));
      // The empty placement seeds only the raw cache's reader.
      corpus.PutWithRect("rect_bmp", bmp.filename(), ReadBytes(bmp), rect % 3);
      corpus.Put({"load_tif", "header_tif", "tiff_raster"}, tif.filename(), ReadBytes(tif));
      if (img.m_nBits != 24)
      {
        const fs::path packed = dir / (seed.name + "-packbits.tif");
        CSeedWriter().WriteTiff(packed, img, 32773);
        corpus.Put({"load_tif", "header_tif", "tiff_raster"}, packed.filename(), ReadBytes(packed));
      }
      CImageFile().ConvertPcxToRaw(pcx.string().c_str(), zut.string().c_str());
      corpus.Put({"header_zut"}, zut.filename(), ReadBytes(zut));
      corpus.PutWithRect("rect_zut", zut.filename(), ReadBytes(zut), rect++);
      // The C08 layout has fixed areas of about 64 KB whatever the image.
      if (img.m_nBits == 8)
      {
        const fs::path c08 = dir / (seed.name + ".c08");
        CImageFile().Save(c08.string().c_str(), &img, 0);
        corpus.Put({"load_c08", "header_c08"}, c08.filename(), ReadBytes(c08));
      }
    }

    // Layers of the tiled format: the seed images, and one in small tiles so
    // that the tile table has many entries.
    auto tiled = MakeImage(37, 9, 8, false, 255, rng, 16, 1);
    Decorate(*tiled);
    seeds.push_back({"tiles8", std::move(tiled)});
    for (const SEED& seed : seeds)
    {
      const fs::path zuf = dir / (seed.name + ".zuf");
      CImageFile().SaveZuf(zuf.string().c_str(), seed.image.get(), 2);
      corpus.Put({"load_zuf", "header_zuf"}, zuf.filename(), CutZufThumbnail(ReadBytes(zuf)));
    }

    // Ink-channel files: indexed (kind 2) with four inks, 1-bit in both
    // compressions, and direct (kind 3, mode 1: an amount per ink and pixel).
    struct
    {
      const char* name;
      int seed;
      int channels, kind, mode, compression;
    } zusFiles[] = {
      {"indexed.zus", 1, 4, 2, 0, 1},
      {"bits1.zus", 0, 2, 1, 0, 1},
      {"bits1-packbits.zus", 0, 2, 1, 0, 32773},
      {"direct.zus", -1, 3, 3, 1, 1},
    };
    auto direct = MakeImage(11, 4, 24, false, 100, rng);
    for (const auto& z : zusFiles)
    {
      CTiledImage& img = z.seed < 0 ? *direct : *seeds[static_cast<std::size_t>(z.seed)].image;
      CSeedWriter f;
      FillInkData(f, img, z.channels, z.kind, z.mode);
      const fs::path path = dir / z.name;
      f.WriteZus(path, img, z.compression);
      corpus.Put({"load_zus", "header_zus", "raw_zus"}, z.name, ReadBytes(path));
      if (z.seed == 1)
      {
        const fs::path zut = dir / "ink.zut";
        CImageFile().ConvertZusToRaw(path.string().c_str(), zut.string().c_str());
        corpus.Put({"header_zut"}, "ink.zut", ReadBytes(zut));
        corpus.PutWithRect("rect_zut", "ink.zut", ReadBytes(zut), rect++);
      }
    }

    const Bytes ink(kInkFile, kInkFile + sizeof kInkFile - 1);
    corpus.Put({"ink_define"}, "InkDefine.dat", ink);
    // The tagged text reader: a 64-byte line buffer and 15 tokens with the
    // ink file's comment character; then a 5-byte buffer and 2 tokens with
    // ',' as a separator too.
    Bytes wide = {63, 15, 0x10, ';'}, narrow = {4, 2, 0x11, ',', ';'};
    wide.insert(wide.end(), ink.begin(), ink.end());
    narrow.insert(narrow.end(), ink.begin(), ink.end());
    corpus.Put({"tagged_text"}, "wide", wide);
    corpus.Put({"tagged_text"}, "narrow", narrow);
    for (const auto& ini : kIniFiles)
      corpus.Put({"profile"}, ini[0], Bytes(ini[1], ini[1] + std::char_traits<char>::length(ini[1])));
    for (const auto& clr : kColorDataFiles)
      corpus.Put({"color_data"}, clr[0], Bytes(clr[1], clr[1] + std::char_traits<char>::length(clr[1])));
    for (const auto& cha : kChannelCurveFiles)
      corpus.Put({"channel_curves"}, cha[0], Bytes(cha[1], cha[1] + std::char_traits<char>::length(cha[1])));
    // Colour adjust data (ColorAdjustFuzzer.cpp describes the encoding): a
    // header alone, a whole file with crafted redirects, flags and depths, and
    // the same file 2049 bytes short.
    {
      Bytes header = {0};
      const std::string texts = std::string("caf1.00 Orvo Color Adjust Data File") + std::string(15, '\0') + "Scanner";
      header.insert(header.end(), texts.begin(), texts.end());
      header.resize(1 + 4096, 0);
      corpus.Put({"color_adjust"}, "header_only", header);
      // Nodes 0, 1000, 2146688 and 70000: an empty node naming (200, 129, 255),
      // an outer-band node, a boundary node with a depth, a flag of 255.
      Bytes whole = {1, 8, 'c', 'a', 'f', '1', '.', '0', '0', 'x'};
      const BYTE records[][11] = {{0, 0, 0, 9, 9, 9, 0, 255, 129, 200, 0},
                                  {0xE8, 0x03, 0, 1, 2, 3, 3, 64, 64, 250, 3},
                                  {0x80, 0xC1, 0x20, 7, 7, 7, 2, 1, 1, 1, 9},
                                  {0x70, 0x11, 0x01, 0, 0, 0, 255, 130, 130, 130, 0}};
      for (const auto& r : records)
        whole.insert(whole.end(), r, r + 11);
      corpus.Put({"color_adjust"}, "crafted", whole);
      whole[0] = 3;
      corpus.Put({"color_adjust"}, "crafted_short", whole);
    }
    // Selector data: a short run of every selector (refused as it is, the
    // target repeats it to full length) and the first 4 KB of well mixed
    // selectors.
    Bytes selectors(32), mixed(4096);
    for (std::size_t i = 0; i < selectors.size(); ++i)
      selectors[i] = static_cast<BYTE>(i);
    std::uint32_t state = 2463534242u;
    for (BYTE& b : mixed)
    {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      b = static_cast<BYTE>(state >> 27);
    }
    corpus.Put({"selector_file"}, "every-selector", selectors);
    corpus.Put({"selector_file"}, "mixed", mixed);

    WriteImportSeeds([&](const std::vector<std::string>& targets, const std::string& name,
                         const Bytes& bytes) { corpus.Put(targets, name, bytes); },
                     dir);
    WriteJobSeeds([&](const std::vector<std::string>& targets, const std::string& name,
                      const Bytes& bytes) { corpus.Put(targets, name, bytes); },
                  dir);
    WriteRipSeeds([&](const std::vector<std::string>& targets, const std::string& name,
                      const Bytes& bytes) { corpus.Put(targets, name, bytes); },
                  dir);
    WriteClipboardSeeds([&](const std::vector<std::string>& targets, const std::string& name,
                            const Bytes& bytes) { corpus.Put(targets, name, bytes); });
    WriteFilmSeeds([&](const std::vector<std::string>& targets, const std::string& name,
                       const Bytes& bytes) { corpus.Put(targets, name, bytes); },
                   dir);

    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  catch (int id)
  {
    std::fprintf(stderr, "writing a seed failed with string id %d\n", id);
    return 1;
  }
  catch (const CException& e)
  {
    std::fprintf(stderr, "writing a seed failed: %s\n", e.GetErrorMessage().c_str());
    return 1;
  }
  return 0;
}
