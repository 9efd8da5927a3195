#pragma once
// Colour sample files (.sam) and the colour block measurement's table,
// without a window. A colour block measurement turns each measured L, a, b
// into the printer's C, M, Y, K through an output ICC profile; the rows and
// a copy of the profile are kept in a .sam file:
//
//   the profile path without blanks, line end
//   the row count N (the paper row included), line end
//   N lines "ID\t L\t a\t b\t C\t M\t Y\t K" (each separator a tab and a
//     blank), the paper row "P" first
//   the profile file's bytes
//   their count, 32-bit little-endian, the last 4 bytes of the file
//
// Line ends are carriage return and line feed. The reader takes the text
// part as white-space separated tokens of at most 259 characters.
#include "color/ColorMeter.h"
#include "color/IccProfile.h"
#include "platform/core/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ID, L, a, b, C, M, Y, K as a file holds them.
using SAMPLEROW = std::array<std::string, 8>;

struct SAMPLEFILE
{
  std::string profilePath;
  std::vector<SAMPLEROW> rows; // at least the paper row
  std::string profile;         // the profile bytes stored with them
};

constexpr int SAMPLE_TOKEN_MAX = 259;

// The file's bytes. Blanks are removed from the path; an empty path, and an
// empty cell, is written "-" so that every field reads back as a token.
std::string FormatSampleFile(const SAMPLEFILE& sample);
// 0, or -2 for bytes that are not a sample file: shorter than the length
// word, a profile length past the bytes before it, a row count below 1 or
// not a number, fewer tokens than the rows need, or a token longer than
// SAMPLE_TOKEN_MAX.
int ParseSampleFile(std::string_view bytes, SAMPLEFILE& out);
// 0, -1 when the file cannot be read (or the path is empty), -2 as above.
int ReadSampleFile(const std::string& path, SAMPLEFILE& out);
// Writes the rows and the bytes of the profile file named by profileFile
// (none when it cannot be read). 0, or -1 when the file cannot be written.
int WriteSampleFile(const std::string& path, const std::string& profilePath, const std::vector<SAMPLEROW>& rows,
                    const std::string& profileFile);

// The profile a loaded sample file names, when a file exists there (any
// case); otherwise the profile bytes stored in it are written to Sample.icm
// in the program folder (made anew) and that path is returned. Empty when
// the file stores no profile or that file cannot be written.
std::string RestoreSampleProfile(const SAMPLEFILE& sample, const std::string& programFolder);

// A device byte as a whole percentage, rounded down: 255 -> 100, 128 -> 50.
int CmykBytePercent(BYTE value);

// The output profile a block measurement starts with: the setting
// "ICCProfile"/"OutputCMYKProfileName", where an empty value or "default"
// (any case) is the shipped default output profile below the program folder.
std::string BlockMeasureProfilePath(const std::string& programFolder);

// ID, Color, L, a, b, C, M, Y, K.
using BLOCKMEASUREROW = std::array<std::string, 9>;

class CBlockMeasureTable
{
public:
  CBlockMeasureTable();

  // Applies a profile when its path differs (any case) from the one held,
  // or always with reload (a file made anew at the same path): it must open
  // as an output profile and give the Lab transforms; then C, M, Y, K of
  // every row from 1 on are recomputed from L, a, b. False, with nothing
  // changed, otherwise (and for the same path without reload).
  bool SetProfile(const std::string& path, bool reload = false);
  const std::string& GetProfilePath() const { return m_strProfilePath; }
  bool HasProfile() const { return !m_strProfilePath.empty(); }
  // C, M, Y, K percentages of L, a, b; false without a usable profile.
  bool LabToCmyk(double L, double a, double b, int cmyk[4]) const;

  // The table holds the paper row only: "P", L 100, a to K 0, white.
  void InitPaperRow();
  // A paper result goes to row 0's L, a, b; patch results append rows
  // numbered by their position with C, M, Y, K from the profile ("-"
  // without one). The swatch shows the last colour written.
  void AddMeasurements(const ColorMeterSample* samples, int count, int bPaper);
  // Deletes a row other than 0 and renumbers rows 1 on; row 0 or a row
  // outside the table deletes nothing.
  void DeleteRow(int row);
  // The swatch from a row's L, a, b texts; an empty L hides it.
  void ShowRow(int row);
  // Rows of a file: row 0 named "P", Color cells of rows 1 on from L, a, b
  // taken as whole numbers, C, M, Y, K as stored; the swatch shows the last
  // row.
  void LoadRows(const std::vector<SAMPLEROW>& rows);
  // ID, L, a, b, C, M, Y, K of every row.
  std::vector<SAMPLEROW> GetSampleRows() const;

  const std::vector<BLOCKMEASUREROW>& GetRows() const { return m_rows; }
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  COLORREF GetColorCell(int row) const { return m_color[static_cast<size_t>(row)]; }
  double m_swatch[3] = {-10000, 0, 0}; // L below -1000: hidden

private:
  void ConvertRow(size_t row);

  std::vector<BLOCKMEASUREROW> m_rows;
  std::vector<COLORREF> m_color;
  COutputIccProfile m_profile;
  std::string m_strProfilePath;
};
