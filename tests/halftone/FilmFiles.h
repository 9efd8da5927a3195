#pragma once
// Films on disc for the film tests: 1-bit TIFFs written with the program's
// own writer, and libtiff as the outside reader that decodes them.
#include "fileio/ImageFile.h"
#include "tests/support/SourceTree.h"

#include <tiffio.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 1-bit picture, one byte (0 or 1, 1 = ink) per pixel.
struct FilmPixels
{
  int width = 0;
  int height = 0;
  int dpi = 0;
  int compression = 0;
  std::vector<BYTE> ink;
  int At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

inline FilmPixels RandomFilm(std::mt19937& rng, int width, int height, int dpi)
{
  FilmPixels f{width, height, dpi, 1, std::vector<BYTE>(static_cast<size_t>(width) * height)};
  std::bernoulli_distribution dot(0.4);
  for (BYTE& b : f.ink)
    b = dot(rng) ? 1 : 0;
  return f;
}

inline std::vector<BYTE> PackRow(const FilmPixels& f, int y)
{
  std::vector<BYTE> row((f.width + 7) / 8, 0);
  for (int x = 0; x < f.width; ++x)
    if (f.At(x, y))
      row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  return row;
}

inline void WriteFilm(const std::string& path, const FilmPixels& f)
{
  CImageFile file;
  file.m_bShowProgress = FALSE;
  file.m_nWidth = f.width;
  file.m_nHeight = f.height;
  file.m_nBits = 1;
  file.m_nDpi = f.dpi;
  file.m_nCompression = 1;
  file.BeginTiffWrite(path.c_str());
  for (int y = 0; y < f.height; ++y)
    file.WriteTiffRow(PackRow(f, y).data());
  file.EndTiffWrite();
}

// A 1-bit film as other software writes it: without a BitsPerSample entry
// (TIFF takes 1) and without a resolution, black is zero, one strip.
inline void WriteFilmWithoutBitsPerSample(const std::string& path, const FilmPixels& f)
{
  std::vector<BYTE> b;
  auto put16 = [&](unsigned v) { b.insert(b.end(), {BYTE(v), BYTE(v >> 8)}); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  const std::uint32_t rowBytes = static_cast<std::uint32_t>((f.width + 7) / 8);
  const std::uint32_t dataOffset = 8 + 2 + 8 * 12 + 4;
  b.insert(b.end(), {'I', 'I', 42, 0});
  put32(8);
  put16(8);
  const std::uint32_t entries[8][3] = {{256, 4, static_cast<std::uint32_t>(f.width)},
                                       {257, 4, static_cast<std::uint32_t>(f.height)},
                                       {259, 3, 1},
                                       {262, 3, 1},
                                       {273, 4, dataOffset},
                                       {278, 4, static_cast<std::uint32_t>(f.height)},
                                       {279, 4, rowBytes * static_cast<std::uint32_t>(f.height)},
                                       {284, 3, 1}};
  for (const auto& e : entries)
  {
    put16(e[0]), put16(e[1]), put32(1);
    e[1] == 3 ? (put16(e[2]), put16(0)) : put32(e[2]);
  }
  put32(0);
  for (int y = 0; y < f.height; ++y)
    for (BYTE v : PackRow(f, y))
      b.push_back(static_cast<BYTE>(~v)); // black is zero
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A 1-bit film compressed as CCITT Group 4 by libtiff.
inline void WriteFilmGroup4(const std::string& path, const FilmPixels& f)
{
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(f.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(f.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(f.height));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(f.dpi));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(f.dpi));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  for (int y = 0; y < f.height; ++y)
  {
    std::vector<BYTE> row = PackRow(f, y);
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(t);
}

// Decodes a 1-bit TIFF with libtiff; width 0 when it cannot.
inline FilmPixels DecodeFilm(const std::string& path)
{
  FilmPixels f;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t)
    return f;
  uint32_t w = 0, h = 0;
  uint16_t bits = 0, photometric = 0, compression = 0;
  float xres = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
  if (bits == 1)
  {
    f.width = static_cast<int>(w);
    f.height = static_cast<int>(h);
    f.dpi = static_cast<int>(xres + 0.5f);
    f.compression = compression;
    f.ink.assign(static_cast<size_t>(w) * h, 0);
    std::vector<BYTE> row(static_cast<size_t>(TIFFScanlineSize(t)));
    for (uint32_t y = 0; y < h; ++y)
    {
      if (TIFFReadScanline(t, row.data(), y, 0) < 0)
      {
        f.width = 0;
        break;
      }
      for (uint32_t x = 0; x < w; ++x)
      {
        const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
        f.ink[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit);
      }
    }
  }
  TIFFClose(t);
  return f;
}

// A film of the film targets' seed corpus (fuzz/corpus/<target>/<name>,
// written by fuzz/FilmSeeds.cpp) without the targets' option byte, as a
// .tif file in folder.
inline std::string FilmFromSeed(const std::string& folder, const std::string& target, const std::string& name)
{
  std::ifstream in(SourceRoot() + "/fuzz/corpus/" + target + "/" + name, std::ios::binary);
  const std::string seed(std::istreambuf_iterator<char>(in), {});
  const std::string path = folder + "/" + name + ".tif";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << (seed.empty() ? seed : seed.substr(1));
  return path;
}
