#pragma once
// The program folder and the layout a print job runs on, without a test
// framework, so that the print job tests and the print job benchmark build
// them alike: the shipped colour profiles where the job looks for them, the
// ink table C M Y K (ids 1..4), placed images appended to a layout list, and
// RGB TIFF sources.
#include "jobs/PlacedImage.h"
#include "platform/core/Types.h"
#include "tests/support/SourceTree.h"

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace printjobtest
{

// The ink table of four process inks, as the ink definition file spells it.
constexpr char kCmykInkDefinition[] =
  "\xC4\xAB\xCB\xAE\xB6\xA8\xD2\xE5\xCE\xC4\xBC\xFE\n[DEFINE]\nC\t1\t1\nM\t2\t1\nY\t3\t1\nK\t4\t1\n[/OPTION]\n";

// folder (ending with a separator) as the program folder of a print job: the
// shipped input and output profiles below profile/ and the CMYK ink table in
// InkDefine.dat. Files already there are replaced.
inline void MakePrintProgramFolder(const std::string& folder)
{
  namespace fs = std::filesystem;
  fs::create_directories(folder + "profile/input");
  fs::create_directories(folder + "profile/output");
  fs::copy_file(ShippedResource("profile/input/sRGB Color Space Profile.icm"),
                folder + "profile/input/sRGB Color Space Profile.icm", fs::copy_options::overwrite_existing);
  fs::copy_file(ShippedResource("profile/output/DefaultCMYK.icm"), folder + "profile/output/DefaultCMYK.icm",
                fs::copy_options::overwrite_existing);
  std::ofstream(folder + "InkDefine.dat", std::ios::binary | std::ios::trunc) << kCmykInkDefinition;
}

// Appends to list a placed image of file (source pixels 0..width - 1 and
// 0..height - 1) at x, y with size w x h, all in centimetres as the layout
// keeps them, turned by angle and mirrored when asked.
inline CPlacedImage* AppendPlacedImage(CPlacedImage*& list, const std::string& file, double x, double y, double w,
                                       double h, int width, int height, int angle = 0, BOOL mirror = FALSE)
{
  auto* image = new CPlacedImage;
  image->m_pszFileName = std::make_shared<std::string>(file);
  image->m_dX = x;
  image->m_dY = y;
  image->m_dWidth = w;
  image->m_dHeight = h;
  image->m_nAngle = angle;
  image->m_bMirror = mirror;
  image->m_nSrcRight = width - 1;
  image->m_nSrcBottom = height - 1;
  CPlacedImage** tail = &list;
  while (*tail)
    tail = &(*tail)->m_pNext;
  *tail = image;
  return image;
}

// An 8-bit RGB TIFF whose row y (width x 3 bytes) fill(y, row) writes; false
// when the file cannot be made.
inline bool WriteRgbTiff(const std::string& path, int width, int height, const std::function<void(int, BYTE*)>& fill)
{
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif)
    return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
  bool written = true;
  for (int y = 0; y < height && written; ++y)
  {
    fill(y, row.data());
    written = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
  }
  TIFFClose(tif);
  return written;
}

} // namespace printjobtest
