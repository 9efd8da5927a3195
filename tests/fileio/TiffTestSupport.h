#pragma once
// What the TIFF, .zus and raw cache tests share: libtiff and its tools as
// oracles, tiffdump's entry list, and images with runs for PackBits.
#include "fileio/TiffClientIo.h"
#include "tests/fileio/ImageFileTestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>

const char* const kTiffDump = "/usr/bin/tiffdump";
const char* const kTiffCp = "/usr/bin/tiffcp";
const char* const kTiff2Rgba = "/usr/bin/tiff2rgba";
const char* const kTiffCmp = "/usr/bin/tiffcmp";

inline std::string Quoted(const std::string& s)
{
  return "'" + s + "'";
}

// Output of a command line (stdout only).
inline std::string CaptureCommand(const std::string& command)
{
  std::string out;
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  ::pclose(p);
  return out;
}

struct DUMPENTRY
{
  int tag;
  std::string type;
  long count;
  std::string values; // what tiffdump shows between < >
};

// The entries of the first IFD as tiffdump lists them, in file order:
// "ImageWidth (256) LONG (4) 1<20>" or "40016 (0x9c50) LONG (4) 1<3>".
inline std::vector<DUMPENTRY> TiffDumpEntries(const std::string& path)
{
  std::vector<DUMPENTRY> entries;
  std::istringstream in(CaptureCommand(std::string(kTiffDump) + " " + Quoted(path)));
  std::string line;
  bool first = true;
  while (std::getline(in, line))
  {
    if (line.rfind("Directory ", 0) == 0)
    {
      if (!first)
        break;
      first = false;
      continue;
    }
    std::istringstream fields(line);
    std::string name, code, type, typeCode, rest;
    if (!(fields >> name >> code >> type >> typeCode) || code.size() < 3 || code.front() != '(')
      continue;
    std::getline(fields, rest);
    std::size_t open = rest.find('<'), close = rest.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open)
      continue;
    int tag = std::isdigit(static_cast<unsigned char>(name[0]))
                ? std::stoi(name)
                : static_cast<int>(std::stol(code.substr(1, code.size() - 2), nullptr, 0));
    DUMPENTRY e;
    e.tag = tag;
    e.type = type;
    e.count = std::stol(rest.substr(0, open));
    e.values = rest.substr(open + 1, close - open - 1);
    entries.push_back(e);
  }
  return entries;
}

inline std::vector<int> TagsOf(const std::vector<DUMPENTRY>& entries)
{
  std::vector<int> tags;
  for (const auto& e : entries)
    tags.push_back(e.tag);
  return tags;
}

// Red, green, blue of every pixel as libtiff's RGBA interface gives them,
// top row first; empty when libtiff refuses the file.
inline std::vector<BYTE> RgbByLibtiff(const std::string& path, int* width = nullptr, int* height = nullptr)
{
  TIFF* tif = TiffOpenReadOnly(path.c_str(), "r");
  if (!tif)
    return {};
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<uint32_t> raster(static_cast<std::size_t>(w) * h);
  std::vector<BYTE> rgb;
  if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
  {
    rgb.resize(raster.size() * 3);
    for (std::size_t i = 0; i < raster.size(); ++i)
    {
      rgb[3 * i] = static_cast<BYTE>(TIFFGetR(raster[i]));
      rgb[3 * i + 1] = static_cast<BYTE>(TIFFGetG(raster[i]));
      rgb[3 * i + 2] = static_cast<BYTE>(TIFFGetB(raster[i]));
    }
  }
  TIFFClose(tif);
  if (width)
    *width = static_cast<int>(w);
  if (height)
    *height = static_cast<int>(h);
  return rgb;
}

// An image of the given depth whose rows mix runs of equal pixels (up to 300
// long) with random stretches, so that PackBits writes both kinds of run.
inline std::unique_ptr<CTiledImage> MakeRunImage(int width, int height, int bits, std::mt19937& rng)
{
  auto img = std::make_unique<CTiledImage>();
  img->AllocateTiles(width, height, bits, 4, 0, 0);
  std::uniform_int_distribution<int> byte(0, 255), len(1, 300), coin(0, 2);
  if (bits == 8)
    for (int i = 0; i < 256; ++i)
      img->m_pPalette[i] = {BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng)), 0};
  int bpp = bits == 24 ? 3 : 1;
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3 + 8);
  for (int y = 0; y < height; ++y)
  {
    int x = 0;
    while (x < width)
    {
      int n = std::min(len(rng), width - x);
      bool run = coin(rng) != 0;
      BYTE px[3] = {BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng))};
      for (int i = 0; i < n; ++i, ++x)
        for (int c = 0; c < bpp; ++c)
          row[static_cast<std::size_t>(x) * bpp + c] = run ? px[c] : BYTE(byte(rng));
    }
    if (bits == 1)
      for (int i = 0; i < width; ++i)
        row[i] &= 1;
    img->WriteRow(row.data(), y);
  }
  return img;
}

// What the layer shows: red, green, blue per pixel (1-bit: set pixels black
// unless the layer has a colour).
inline std::vector<BYTE> ShownRgb(CTiledImage& img)
{
  if (img.m_nBits == 1)
  {
    std::vector<BYTE> px = PixelsOf(img);
    std::vector<BYTE> rgb(px.size() * 3);
    for (std::size_t i = 0; i < px.size(); ++i)
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = px[i] ? 0 : 255;
    return rgb;
  }
  return RgbOf(img);
}

// The file's IFD written anew at its end with the given entries (raw 12-byte
// entries in the order given), the header pointing at it.
inline void RewriteIfd(std::vector<BYTE>& bytes, const std::vector<std::array<BYTE, 12>>& entries)
{
  std::uint32_t at = static_cast<std::uint32_t>(bytes.size());
  BYTE count[2];
  PutLE16(count, static_cast<std::uint32_t>(entries.size()));
  bytes.insert(bytes.end(), count, count + 2);
  for (const auto& e : entries)
    bytes.insert(bytes.end(), e.begin(), e.end());
  bytes.insert(bytes.end(), 4, 0);
  PutLE32(&bytes[4], at);
}

// One entry of a crafted TIFF: SHORT (3) or LONG (4) values; values that do
// not fit the entry's 4 bytes are stored after the strips.
struct CRAFTENTRY
{
  int tag;
  int type;
  std::vector<std::uint32_t> values;
};

// A little-endian TIFF of the given entries and strips: header, strips in
// order, out-of-line values, then the IFD (entries sorted by tag). Tags 273
// and 279 are made from the strips unless the entries give them; an entry
// without values stands for one the file does not have.
inline std::vector<BYTE> CraftTiff(std::vector<CRAFTENTRY> entries, const std::vector<std::vector<BYTE>>& strips)
{
  std::vector<BYTE> b(8, 0);
  b[0] = b[1] = 'I';
  PutLE16(&b[2], 42);
  std::vector<std::uint32_t> offsets, counts;
  for (const auto& s : strips)
  {
    offsets.push_back(static_cast<std::uint32_t>(b.size()));
    counts.push_back(static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  auto has = [&](int tag) {
    for (const auto& e : entries)
      if (e.tag == tag)
        return true;
    return false;
  };
  if (!has(273))
    entries.push_back({273, 4, offsets});
  if (!has(279))
    entries.push_back({279, 4, counts});
  std::sort(entries.begin(), entries.end(), [](const CRAFTENTRY& a, const CRAFTENTRY& c) { return a.tag < c.tag; });
  std::vector<std::array<BYTE, 12>> ifd;
  for (const auto& e : entries)
  {
    if (e.values.empty())
      continue;
    std::array<BYTE, 12> raw{};
    PutLE16(raw.data(), static_cast<std::uint32_t>(e.tag));
    PutLE16(raw.data() + 2, static_cast<std::uint32_t>(e.type));
    PutLE32(raw.data() + 4, static_cast<std::uint32_t>(e.values.size()));
    const std::size_t size = e.type == 3 ? 2 : 4;
    std::vector<BYTE> bytes(size * e.values.size());
    for (std::size_t i = 0; i < e.values.size(); ++i)
    {
      if (size == 2)
        PutLE16(&bytes[2 * i], e.values[i]);
      else
        PutLE32(&bytes[4 * i], e.values[i]);
    }
    if (bytes.size() <= 4)
      std::memcpy(raw.data() + 8, bytes.data(), bytes.size());
    else
    {
      PutLE32(raw.data() + 8, static_cast<std::uint32_t>(b.size()));
      b.insert(b.end(), bytes.begin(), bytes.end());
    }
    ifd.push_back(raw);
  }
  RewriteIfd(b, ifd);
  return b;
}
