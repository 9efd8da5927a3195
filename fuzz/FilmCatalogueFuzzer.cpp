// Fuzz target: the film catalogue (CFilmCatalogueDlg::Ok) laying a 1-bit
// TIFF film from the input over a small film of its own, merged (OR) and cut
// out (And-Not), centred and placed by an offset from the input, into a new
// film.
//
// Input: byte 0 chooses the operator (bit 0), centring (bits 1, 2) and the
// offsets (bits 3..7, 0 to 31 pixels); the rest is the first film.
//
// Whatever the file: a refusal leaves the old destination film as it was,
// and a film made is a 1-bit TIFF of the size the placement gave.
#include "fuzz/FuzzSupport.h"

#include "fileio/ImageFile.h"
#include "halftone/FilmCatalogue.h"
#include "halftone/FilmStrings.h"
#include "platform/core/Profile.h"

#include <fstream>
#include <iterator>
#include <string>

using namespace fuzzsupport;

namespace {

constexpr int kRefusals[] = {IDS_FILE_TYPE_ERROR,    IDS_NOT_SUPPORT_FORMAT, IDS_FILE_BAD_DATA,
                             IDS_NOT_SUPPORT_COMPRESSION, IDS_FILM_ONLY_TIFF1, IDS_FILM_INCORRECT_DPI,
                             IDS_FILM_NO_SOURCE,     IDS_FILM_NO_DEST};

// Larger films are refused by the target before the run: their rows would
// take the time, not the reader.
constexpr long long kMaxFilmPixels = 1 << 20;

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

ORVO_FUZZ_TARGET(film_catalogue)
{
  if (size < 1 || size > kMaxImageInput)
    return 0;
  StartTileMemory();
  static const std::string first = PrivatePath("first.tif"), second = PrivatePath("second.tif"),
                           dest = PrivatePath("dest.tif");
  static const bool ready = [] {
    SetProfilePath(PrivatePath("Orvo.ini"));
    CImageFile f;
    f.m_bShowProgress = FALSE;
    f.m_nWidth = 20, f.m_nHeight = 6, f.m_nBits = 1, f.m_nDpi = 300;
    f.BeginTiffWrite(second.c_str());
    for (int y = 0; y < 6; ++y)
    {
      const BYTE row[3] = {static_cast<BYTE>(0x5A ^ y), 0xF0, 0x30};
      f.WriteTiffRow(row);
    }
    f.EndTiffWrite();
    return true;
  }();
  (void)ready;
  WriteFile(first, data + 1, size - 1);
  // The target's own bound on the work, from the header alone.
  {
    CImageFile header;
    header.m_bShowProgress = FALSE;
    if (!Accepts([&] { header.ReadHeaderInfo(first.c_str(), 0); }, kImageFileIds))
      return 0;
    header.Close();
    if (static_cast<long long>(header.m_nWidth) * header.m_nHeight > kMaxFilmPixels)
      return 0;
  }
  const std::string old = "the old film";
  std::ofstream(dest, std::ios::binary | std::ios::trunc) << old;

  CFilmCatalogueDlg dlg;
  dlg.m_strSource1 = first;
  dlg.m_strSource2 = second;
  dlg.m_strDestFile = dest;
  dlg.m_nOperator = data[0] & 1;
  dlg.m_bCenterX = (data[0] >> 1) & 1;
  dlg.m_bCenterY = (data[0] >> 2) & 1;
  dlg.m_nOffsetX = dlg.m_nOffsetY = data[0] >> 3;
  if (!Accepts([&] { dlg.Ok(); }, kRefusals))
  {
    Check(ReadAll(dest) == old, "a refused film changed the old destination");
    return 0;
  }
  CImageFile out;
  out.m_bShowProgress = FALSE;
  out.ReadHeaderInfo(dest.c_str(), 0);
  out.Close();
  Check(out.m_nBits == 1 && out.m_nWidth == dlg.m_nOutWidth && out.m_nHeight == dlg.m_nOutHeight,
        "a film of another size than the placement");
  return 0;
}
