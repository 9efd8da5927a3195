/*
 * Lays two 1-bit TIFF films over each other and writes the result as a third. Ok drives the run:
 * it saves the settings, reads both headers, brings the films to one resolution, places them on
 * each axis and then combines them row by row. The steps share m_aSource, so the factors have to
 * be known before Place, and the placements before Combine. Each output row starts empty, takes
 * the first source, then the second, and is written at once, so no whole film is held in memory.
 */
#include "halftone/FilmCatalogue.h"

#include "halftone/FilmStrings.h"
#include "imaging/BitOps.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char* SECTION = "PLTADD";
// m_apExpand is indexed by factor and has nine entries, so raising this limit needs a larger array
// as well.
constexpr int MAX_FACTOR = 8;

} // namespace

void CFilmCatalogueDlg::LoadSettings()
{
  m_strDestFile = GetProfileString(SECTION, "DestFile", "");
  m_strSource1 = GetProfileString(SECTION, "Source1", "");
  m_strSource2 = GetProfileString(SECTION, "Source2", "");
  m_bCenterX = static_cast<int>(GetProfileInt(SECTION, "CenterX", 1));
  m_bCenterY = static_cast<int>(GetProfileInt(SECTION, "CenterY", 1));
  m_nOffsetX = static_cast<int>(GetProfileInt(SECTION, "OffsetX", 0));
  m_nOffsetY = static_cast<int>(GetProfileInt(SECTION, "OffsetY", 0));
  // Any stored value other than 1 is read as 0, so the rest of the code meets just these two
  // operators.
  m_nOperator = GetProfileInt(SECTION, "Operator", 0) == 1 ? 1 : 0;
}

void CFilmCatalogueDlg::SaveSettings() const
{
  WriteProfileString(SECTION, "DestFile", m_strDestFile.c_str());
  WriteProfileString(SECTION, "Source1", m_strSource1.c_str());
  WriteProfileString(SECTION, "Source2", m_strSource2.c_str());
  WriteProfileInt(SECTION, "CenterX", m_bCenterX ? 1 : 0);
  WriteProfileInt(SECTION, "CenterY", m_bCenterY ? 1 : 0);
  WriteProfileInt(SECTION, "OffsetX", m_nOffsetX);
  WriteProfileInt(SECTION, "OffsetY", m_nOffsetY);
  WriteProfileInt(SECTION, "Operator", m_nOperator);
}

std::string CFilmCatalogueDlg::WithTiffExtension(const std::string& path)
{
  if (path.empty())
    return path;
  return std::filesystem::path(path).replace_extension(".tif").string();
}

int CFilmCatalogueDlg::CommonResolution(int dpi1, int dpi2, int* factor1, int* factor2)
{
  // The least common multiple, searched only as far as a factor of 8: a
  // resolution of 0 or less has none, and a larger factor is refused anyway.
  if (dpi1 <= 0 || dpi2 <= 0)
    throw IDS_FILM_INCORRECT_DPI;
  // The first multiple of dpi1 that dpi2 divides is the least common one. For 1200 and 800, k = 1
  // leaves a remainder of 400; k = 2 gives 2400, so the factors are 2 and 3.
  for (int k = 1; k <= MAX_FACTOR; ++k)
  {
    const long long common = static_cast<long long>(dpi1) * k;
    if (common % dpi2 != 0)
      continue;
    // Later common multiples only make the second factor larger, so there is no point in searching
    // on.
    if (common / dpi2 > MAX_FACTOR)
      break;
    *factor1 = k;
    *factor2 = static_cast<int>(common / dpi2);
    return static_cast<int>(common);
  }
  throw IDS_FILM_INCORRECT_DPI;
}

void CFilmCatalogueDlg::ReadSource(int index, const std::string& path)
{
  CImageFile& file = m_aFile[index];
  file.m_bShowProgress = FALSE;
  file.ReadHeaderInfo(path.c_str(), 0);
  file.Close();
  if (CImageFile::GetFileType(path.c_str()) != IMAGEFILE_TIFF || file.m_nBits != 1)
    throw IDS_FILM_ONLY_TIFF1;
  FILMSOURCE& s = m_aSource[index];
  s.nWidth = file.m_nWidth;
  s.nHeight = file.m_nHeight;
  s.nDpi = file.m_nDpi;
}

// Places both films on one axis so that the smaller position is 0. d is where the second film
// starts relative to the first, in output pixels; a negative d moves the first film instead.
// Centring widths of 100 and 200 at factor 1 gives d = -50: the first goes to 50, the second to 0,
// and the output is 200 wide.
void CFilmCatalogueDlg::Place(int size1, int size2, BOOL centre, int offset, int FILMSOURCE::*position,
                              int* outSize)
{
  FILMSOURCE& a = m_aSource[0];
  FILMSOURCE& b = m_aSource[1];
  const long long d = centre ? (static_cast<long long>(a.nFactor) * size1 - static_cast<long long>(b.nFactor) * size2) / 2
                             : static_cast<long long>(a.nFactor) * offset;
  a.*position = d < 0 ? static_cast<int>(-d) : 0;
  b.*position = d < 0 ? 0 : static_cast<int>(d);
  const long long end = std::max(a.*position + static_cast<long long>(a.nFactor) * size1,
                                 b.*position + static_cast<long long>(b.nFactor) * size2);
  if (end > 0x7FFFFFFF)
    throw IDS_FILE_BAD_DATA;
  *outSize = static_cast<int>(end);
}

void CFilmCatalogueDlg::Ok()
{
  // Saved before the checks, so the entries are kept even when the run is refused.
  SaveSettings();
  if (m_strSource1.empty() || m_strSource2.empty())
    throw IDS_FILM_NO_SOURCE;
  if (m_strDestFile.empty())
    throw IDS_FILM_NO_DEST;
  try
  {
    ReadSource(0, m_strSource1);
    ReadSource(1, m_strSource2);
    FILMSOURCE& a = m_aSource[0];
    FILMSOURCE& b = m_aSource[1];
    m_nCommonDpi = CommonResolution(a.nDpi, b.nDpi, &a.nFactor, &b.nFactor);
    Place(a.nWidth, b.nWidth, m_bCenterX, m_nOffsetX, &FILMSOURCE::nX, &m_nOutWidth);
    Place(a.nHeight, b.nHeight, m_bCenterY, m_nOffsetY, &FILMSOURCE::nY, &m_nOutHeight);
    Combine();
  }
  catch (...)
  {
    m_Dest.Close(); // drops the unfinished temporary; the old film stays
    m_aFile[0].FinishRead();
    m_aFile[1].FinishRead();
    throw;
  }
  m_aFile[0].FinishRead();
  m_aFile[1].FinishRead();
}

// Must be called for ascending y without gaps, because file rows are read in sequence. A stored
// row is read when nRepeat is 0 and then serves nFactor output rows.
void CFilmCatalogueDlg::MergeRow(int index, int y, bool cut)
{
  FILMSOURCE& s = m_aSource[index];
  if (y < s.nY || y >= s.nY + s.nFactor * s.nHeight)
    return;
  const int bits = s.nWidth * s.nFactor;
  if (s.nRepeat == 0)
  {
    m_aFile[index].ReadTiffRow(s.row.data());
    if (s.nFactor > 1)
      ExpandBits(s.row.data(), s.row.data(), s.nWidth, s.nFactor, m_apExpand[s.nFactor].get());
    // Inverted once per stored row, since the same buffer is merged again for each repeat. ANDing
    // with the inverse clears the output where this film has a set bit.
    if (cut)
      for (BYTE& byte : s.row)
        byte = static_cast<BYTE>(~byte);
    s.nRepeat = s.nFactor;
  }
  --s.nRepeat;
  BYTE* at = m_OutRow.data() + s.nX / 8;
  if (cut)
    AndBits(at, s.row.data(), s.nX % 8, bits);
  else
    OrBits(at, s.row.data(), s.nX % 8, bits);
}

void CFilmCatalogueDlg::Combine()
{
  if (CImageFile::GetFileType(m_strDestFile.c_str()) != IMAGEFILE_TIFF)
    throw IDS_FILE_TYPE_ERROR;
  // The sources are opened for their rows before any row buffer is made: a
  // header's width is checked against what the file holds there, so a film
  // that only claims a huge width is refused before it costs memory.
  for (int i = 0; i < 2; ++i)
    m_aFile[i].OpenTiffForRead((i == 0 ? m_strSource1 : m_strSource2).c_str(), TRUE);
  for (FILMSOURCE& s : m_aSource)
  {
    // The reader fills a whole stored row before it is widened in place.
    const std::size_t stored = (static_cast<std::size_t>(s.nWidth) + 7) / 8;
    s.row.assign(std::max(stored, (static_cast<std::size_t>(s.nWidth) * s.nFactor + 7) / 8), 0);
    s.nRepeat = 0;
    // Tables outlive the run and are reused; factor 1 needs none.
    if (s.nFactor > 1 && !m_apExpand[s.nFactor])
      m_apExpand[s.nFactor] = BuildBitExpandTable(s.nFactor);
  }
  m_OutRow.assign((static_cast<std::size_t>(m_nOutWidth) + 7) / 8, 0);

  m_Dest.m_bShowProgress = FALSE;
  m_Dest.m_nWidth = m_nOutWidth;
  m_Dest.m_nHeight = m_nOutHeight;
  m_Dest.m_nBits = 1;
  m_Dest.m_nDpi = m_nCommonDpi;
  m_Dest.m_nCompression = g_nPlexoTiff != 0 ? 32773 : 1;
  m_Dest.m_pSavePalette = nullptr;
  m_Dest.BeginTiffWrite(m_strDestFile.c_str());
  CTimedProgressCtrl progress(m_nOutHeight, "Generate Map File");
  for (int y = 0; y < m_nOutHeight; ++y)
  {
    std::fill(m_OutRow.begin(), m_OutRow.end(), BYTE{0});
    MergeRow(0, y, false);
    // The second source has to come last: cutting removes only what the first has already put into
    // the row.
    MergeRow(1, y, m_nOperator == 1);
    m_Dest.WriteTiffRow(m_OutRow.data());
    StepOrBreak(progress, y + 1);
  }
  m_Dest.EndTiffWrite();
}
