#pragma once
// The film catalogue: two 1-bit TIFF films laid over each other and written
// as a new 1-bit TIFF film, the second merged into the first (OR) or cut out
// of it (And-Not). Films of different resolutions meet at their least common
// multiple, each widened by a whole factor of 1 to 8.
//
// This is the state and the work of the "Film Catalogue" dialog; the window
// owns one and shows what it throws (string ids, file and memory exceptions).
#include "fileio/ImageFile.h"
#include "platform/core/Types.h"

#include <memory>
#include <string>
#include <vector>

class CFilmCatalogueDlg
{
public:
  CFilmCatalogueDlg() = default;
  CFilmCatalogueDlg(const CFilmCatalogueDlg&) = delete;
  CFilmCatalogueDlg& operator=(const CFilmCatalogueDlg&) = delete;

  // Section "PLTADD" of the profile file.
  void LoadSettings();
  void SaveSettings() const;

  // What the Ok button does: saves the settings, checks the sources and the
  // destination (throwing 143, 138, 141 or 145), places them and combines.
  // On any failure the destination's old file stays as it was (the new one
  // goes to a temporary beside it that is dropped), both sources' reading is
  // finished and the exception goes on to the caller.
  void Ok();

  // The common resolution of two films and the factor of each; throws 145
  // "Incorrect DPI" when a resolution is 0 or less or a factor would pass 8.
  static int CommonResolution(int dpi1, int dpi2, int* factor1, int* factor2);
  // A path typed or chosen for a film: its extension becomes ".tif"; an empty
  // path stays empty.
  static std::string WithTiffExtension(const std::string& path);
  // The offset edits are enabled only while their centring is off.
  bool OffsetXEnabled() const { return !m_bCenterX; }
  bool OffsetYEnabled() const { return !m_bCenterY; }

  std::string m_strDestFile;
  std::string m_strSource1;
  std::string m_strSource2;
  BOOL m_bCenterX = TRUE;
  BOOL m_bCenterY = TRUE;
  int m_nOffsetX = 0; // source-1 pixels
  int m_nOffsetY = 0;
  int m_nOperator = 0; // 0 OR, 1 And-Not

  // Working values of the last combination.
  struct FILMSOURCE
  {
    int nWidth = 0;
    int nHeight = 0;
    int nDpi = 0;
    int nFactor = 1;
    int nX = 0; // placement in output pixels
    int nY = 0;
    int nRepeat = 0; // output rows the current widened row still covers
    std::vector<BYTE> row;
  };
  FILMSOURCE m_aSource[2];
  int m_nCommonDpi = 0;
  int m_nOutWidth = 0;
  int m_nOutHeight = 0;

private:
  void ReadSource(int index, const std::string& path);
  void Place(int size1, int size2, BOOL centre, int offset, int FILMSOURCE::*position, int* outSize);
  void Combine();
  // Adds the next row of source `index` into the output row, with OR, or
  // with AND of its inverse when cut is set.
  void MergeRow(int index, int y, bool cut);

  CImageFile m_aFile[2];
  CImageFile m_Dest;
  std::vector<BYTE> m_OutRow;
  std::unique_ptr<BYTE[]> m_apExpand[9]; // bit-expansion tables by factor, built once
};
