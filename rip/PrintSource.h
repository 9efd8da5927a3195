#pragma once
// PRINTSOURCE: what the print source cache converts and reads, and what a
// print item and a band item name as their source.
#include <string>
#include <utility>

// What the cache converts and reads: a file, or one page of a PostScript
// document at a resolution. Made from a file name, a source is the whole
// file; a PostScript file so named is its first page at 72 dpi.
struct PRINTSOURCE
{
  PRINTSOURCE() = default;
  PRINTSOURCE(const char* file) : strFile(file ? file : "") {}
  PRINTSOURCE(std::string file) : strFile(std::move(file)) {}
  PRINTSOURCE(std::string file, int page, double xres, double yres)
    : strFile(std::move(file)), nPage(page), dXRes(xres), dYRes(yres)
  {
  }

  std::string strFile;
  int nPage = 0;               // PostScript: the page, 1-based; 0 or less the first
  double dXRes = 0, dYRes = 0; // PostScript: dots per inch it is rendered at; 0 for 72

  bool operator==(const PRINTSOURCE&) const = default;
  // One entry of the cache: the file names equal without regard to case,
  // the same page and resolution.
  bool SameEntry(const PRINTSOURCE& other) const;
};
