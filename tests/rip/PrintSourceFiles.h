#pragma once
// Source files for the print source cache and band rendering tests: raw
// cache files (.zut) written directly, with a pixel rule the expectations
// can recompute.
#include "fileio/RawImage.h"
#include "tests/fileio/ImageFileTestSupport.h"
#include "tests/fileio/TiffWriting.h"

#include <fstream>
#include <string>
#include <vector>

// The byte v of pixel (x, y): distinct for every pixel and byte of small
// images, so a wrong mapping shows.
inline BYTE SourceByte(int x, int y, int v)
{
  return static_cast<BYTE>(x * 7 + y * 31 + v * 101 + 3);
}

inline void WriteZut(const std::string& path, int width, int height, int bytesPerPixel, int kind)
{
  RAWHEADER header;
  header.nWidth = width;
  header.nHeight = height;
  header.nBytesPerPixel = bytesPerPixel;
  header.nKind = kind;
  BYTE head[RAW_HEADER_SIZE];
  EncodeRawHeader(header, head);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head), RAW_HEADER_SIZE);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * bytesPerPixel);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
      for (int v = 0; v < bytesPerPixel; ++v)
        row[static_cast<std::size_t>(x) * bytesPerPixel + v] = SourceByte(x, y, v);
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

// The colour of page k (1-based) of PostScriptPages, as R, G, B.
inline std::vector<BYTE> PostScriptPageColour(int page)
{
  static const std::vector<BYTE> colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  return colours[(page - 1) % 3];
}

// A structured PostScript document of pages 100 x 50 points, page k filled
// whole with PostScriptPageColour(k).
inline void WritePostScriptPages(const std::string& path, int pages)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 50\n%%Pages: " << pages << "\n%%EndComments\n"
      << "%%BeginProlog\n/fillpage { setrgbcolor 0 0 100 50 rectfill } def\n%%EndProlog\n";
  for (int k = 1; k <= pages; ++k)
  {
    const std::vector<BYTE> c = PostScriptPageColour(k);
    out << "%%Page: " << k << " " << k << "\n"
        << c[0] / 255 << " " << c[1] / 255 << " " << c[2] / 255 << " fillpage showpage\n";
  }
  out << "%%Trailer\n%%EOF\n";
}

// Two deflated RGB TIFFs of the same random pixels in strips of 20 rows,
// good and damaged: the damaged one's last strip no longer inflates, though
// its header says the bytes are there, so a conversion starts on it and
// fails at the bottom. False when libtiff refuses.
inline bool WriteTiffDamagedAtTheBottom(const std::string& good, const std::string& damaged, int width, int height,
                                        unsigned seed)
{
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * 3);
  for (auto& v : samples)
    v = static_cast<std::uint8_t>(rng());
  TIFFFILELAYOUT layout;
  layout.width = width;
  layout.height = height;
  layout.compression = COMPRESSION_ADOBE_DEFLATE;
  layout.rowsPerStrip = 20;
  if (!WriteTiffFile(good, layout, samples) || !WriteTiffFile(damaged, layout, samples))
    return false;
  TIFF* t = TIFFOpen(damaged.c_str(), "r");
  if (!t)
    return false;
  const tstrip_t last = TIFFNumberOfStrips(t) - 1;
  const auto offset = TIFFGetStrileOffset(t, last), bytes = TIFFGetStrileByteCount(t, last);
  TIFFClose(t);
  std::vector<BYTE> file = ReadBytes(damaged);
  if (offset + bytes > file.size())
    return false;
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(offset), bytes, 0xFF);
  WriteBytes(damaged, file);
  return true;
}
