#pragma once
// What the image-file tests share: a fresh tile memory and a folder of the
// test's own, images with random pixels and palettes, pixel comparison, file
// bytes, and the outside programs used as oracles.
#include "fileio/ImageFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <array>
#include <cstring>

// Outside programs the image-file tests compare with.
inline constexpr const char* kGs = "/usr/bin/gs";
inline constexpr const char* kConvert = "/usr/bin/convert";
inline constexpr const char* kPython = "/usr/bin/python3";

class ImageFileTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    InstallImageFileLoader();
    g_bPreviewLoad = FALSE;
    g_bJobImageLoad = FALSE;
  }
  void TearDown() override
  {
    g_bPreviewLoad = FALSE;
    g_bJobImageLoad = FALSE;
  }
  std::string File(const std::string& name) const { return m_files.File(name); }

  TempDir m_files;
};

inline std::vector<BYTE> ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// An image of the given depth with random pixels; 8-bit images get a random
// palette, 1-bit images a layer colour.
inline std::unique_ptr<CTiledImage> MakeRandomImage(int width, int height, int bits, std::mt19937& rng)
{
  auto img = std::make_unique<CTiledImage>();
  img->AllocateTiles(width, height, bits, 4, 0, 0);
  std::uniform_int_distribution<int> byte(0, 255);
  if (bits == 8)
    for (int i = 0; i < 256; ++i)
      img->m_pPalette[i] = {BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng)), 0};
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3 + 8);
  for (int y = 0; y < height; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(byte(rng));
    if (bits == 1)
      img->WriteRowBits(row.data(), y);
    else
      img->WriteRow(row.data(), y);
  }
  return img;
}

// The stored values of a whole image, row after row (one byte per 1- and
// 8-bit pixel, three per 24-bit pixel).
inline std::vector<BYTE> PixelsOf(CTiledImage& img)
{
  int bpp = img.GetBytesPerPixel();
  std::vector<BYTE> all(static_cast<std::size_t>(img.m_nWidth) * img.m_nHeight * bpp);
  for (int y = 0; y < img.m_nHeight; ++y)
    img.ReadRow(all.data() + static_cast<std::size_t>(y) * img.m_nWidth * bpp, y);
  return all;
}

// Red, green, blue of every pixel as the image's palette shows it.
inline std::vector<BYTE> RgbOf(CTiledImage& img)
{
  std::vector<BYTE> px = PixelsOf(img);
  std::size_t n = static_cast<std::size_t>(img.m_nWidth) * img.m_nHeight;
  std::vector<BYTE> rgb(n * 3);
  for (std::size_t i = 0; i < n; ++i)
  {
    if (img.m_nBits == 24)
    {
      rgb[3 * i] = px[3 * i + 2];
      rgb[3 * i + 1] = px[3 * i + 1];
      rgb[3 * i + 2] = px[3 * i];
    }
    else
    {
      const RGBQUAD& q = img.m_pPalette[px[i]];
      rgb[3 * i] = q.rgbRed;
      rgb[3 * i + 1] = q.rgbGreen;
      rgb[3 * i + 2] = q.rgbBlue;
    }
  }
  return rgb;
}

// The error id a call throws; 0 when it returns; -1 for anything other than
// a string id.
inline int ThrownId(const std::function<void()>& f)
{
  try
  {
    f();
  }
  catch (int id)
  {
    return id;
  }
  catch (...)
  {
    return -1;
  }
  return 0;
}

// Runs a command line; true when it exits with 0.
inline bool RunCommand(const std::string& command)
{
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// An outside program at its full path; the test fails (not skips) without it.
#define REQUIRE_TOOL(path)                                                                                        \
  do                                                                                                             \
  {                                                                                                              \
    if (!FileExists(path))                                                                                       \
      FAIL() << "outside program " << (path) << " is missing: install it (scripts/deps.sh)";                     \
  } while (0)
