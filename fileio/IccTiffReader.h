#pragma once
// CIccTiffReader: TIFF files of any layout libtiff reads, converted to 8-bit
// sRGB. The input profile is the one embedded in the file, else the default
// input profile file in the program folder, else the built-in sRGB profile.
// Layouts Little CMS takes (the file's colour space matching the profile's)
// are converted band by band through one transform; all others (palette,
// 1-bit, white-is-zero, subsampled YCbCr, a profile of another colour space)
// through libtiff's RGBA interface.
//
// Entry points: LoadImage (the whole file, or a reduced copy for a placing
// print job or a file-dialog thumbnail) and ConvertToRaw (the print
// pipeline's raw cache, keeping CMYK and 1-bit data as ink values). One
// reader serves one file; each entry point opens and closes it.
//
// Failures are thrown, never reported as success: a file that cannot be
// opened (CFileException with the path), one libtiff refuses
// (IDS_NOT_SUPPORT_FORMAT), a zero or oversized side or a strip or tile too
// short for its rows at its compression's best ratio (IDS_FILE_BAD_DATA,
// before anything is allocated for the image), a strip or tile that fails
// to decode (IDS_NOT_SUPPORT_COMPRESSION), Esc (IDS_USER_BREAK).
// ConvertToRaw answers FALSE for layouts it does not handle, for files too
// short for their image and for failed reads, and then leaves no raw file.
#include "color/LittleCms.h"
#include "fileio/RawImage.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/Types.h"

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CIccTiffReader
{
public:
  // The default input profile's file name in the program folder.
  static constexpr const char* DEFAULT_PROFILE_NAME = "gg32x.dll";

  CIccTiffReader();
  virtual ~CIccTiffReader();
  CIccTiffReader(const CIccTiffReader&) = delete;
  CIccTiffReader& operator=(const CIccTiffReader&) = delete;

  // Opens the file and prepares profile and transform; m_pTiff stays null
  // when the file cannot be opened or libtiff refuses it.
  void Open(const char* path);
  void Close();
  // The pixel-type word of the open directory (first-interface bit
  // positions); sets m_bBilevel, m_bMinIsWhite, m_bCmyk, m_nExtraSamples and,
  // for layouts without a transform, m_bNoTransform.
  DWORD GetPixelType(TIFF* tif);
  // The ICC colour-space signature of a Little CMS colour-space code, -1 for
  // codes without one.
  static int ColorSpaceSignature(int code);
  // The row and column step of a reduced load: 1 up to the limit (2.0 MB of
  // 24-bit pixels for a job load, 0.03 MB for a thumbnail), else the square
  // root of size / limit, rounded.
  static int ReducedStep(std::int64_t width, std::int64_t height, bool jobLoad);

  // Loads the file into image as 24 bits (blue, green, red), reduced when
  // m_bJobImageLoad or m_bThumbnailLoad is set; the full size goes to the
  // two out-parameters.
  void LoadImage(const char* path, CTiledImage* image, int* fullWidth, int* fullHeight);
  // The file as a raw cache file: 4 bytes a pixel (C, M, Y, K) for CMYK and
  // 1-bit files, else 3 (R, G, B). TRUE when every row was written.
  // rowsWritten, when given, hears of the rows as they reach the file, so a
  // reader can start on the first rows while the rest are converted.
  BOOL ConvertToRaw(const char* tiffPath, const char* rawPath, const RawRowsWritten& rowsWritten = {});

  BOOL m_bCmyk = FALSE;
  BOOL m_bShowProgress = TRUE;
  double m_dResolution = 72;
  // After a job-import load: the file's full size in centimetres at its own
  // resolution, untruncated (the placed size of the job's record).
  double m_dImportWidth = 0, m_dImportHeight = 0;
  TIFF* m_pTiff = nullptr;
  cmsHPROFILE m_hInputProfile = nullptr;
  cmsHPROFILE m_hOutputProfile = nullptr;
  cmsHTRANSFORM m_hTransform = nullptr;
  DWORD m_dwInputFormat = 0;
  BOOL m_bNoTransform = FALSE;
  BOOL m_bBilevel = FALSE;
  BOOL m_bMinIsWhite = FALSE;
  std::uint32_t m_nWidth = 0;
  std::uint32_t m_nHeight = 0;
  BOOL m_bBlackPointCompensation = FALSE;
  BOOL m_bIgnoreEmbeddedProfile = FALSE;
  BOOL m_bGamutCheck = FALSE;
  int m_nIntent = 0;
  int m_nPrecalcMode = 1;
  std::unique_ptr<CTimedProgressCtrl> m_pProgress;
  std::uint16_t m_nExtraSamples = 0;

  // The load's options (the image file object passes its own) and the
  // program folder the default input profile is looked for in (the
  // application's by default).
  BOOL m_bJobImageLoad = FALSE;
  BOOL m_bThumbnailLoad = FALSE;
  std::string m_strProgramDir;
  // What the last Open chose: the embedded profile was used (a damaged one
  // is not), and the step of the last reduced load.
  BOOL m_bEmbeddedProfile = FALSE;
  int m_nStep = 1;

private:
  struct LAYOUT;
  using BandFilter = std::function<bool(std::uint32_t first, std::uint32_t rows)>;
  LAYOUT ReadLayout() const;
  // Whether every strip or tile of the bands bandWanted asks for lies in
  // the file and holds enough bytes to decode to its rows: asked before the
  // image or any band buffer is sized by the header, so that a small file
  // claiming a large image is refused without allocating for it.
  bool BandsFit(const LAYOUT& layout, const BandFilter& bandWanted) const;
  // LoadImage's reduced copy of the open file, every step-th row and column.
  void LoadPreview(CTiledImage* image);
  // Throws the failure of an Open that left no handle.
  void ThrowOpenFailure(const char* path) const;
  // Band readers: rows [first, first + rows) as blue, green, red into band
  // (rows x width x 3 bytes); false when libtiff failed.
  bool ReadStripBand(const LAYOUT& layout, std::uint32_t strip, std::uint32_t first, std::uint32_t rows,
                     BYTE* band);
  // The tile row at first: every tile across, placed into band.
  bool ReadTileBand(const LAYOUT& layout, std::uint32_t first, std::uint32_t rows, BYTE* band);
  bool ReadWholeImage(BYTE* image);
  // Reads the bands bandWanted asks for (BandsFit has passed them) and hands
  // each of their rows to row as blue, green, red; a band that fails to
  // decode throws DecodeFailure().
  void ReadRows(const BandFilter& bandWanted, const std::function<void(std::uint32_t y, const BYTE* bgr)>& row);
  // What a band that does not decode is: IDS_FILE_BAD_DATA when the codec and
  // the layout are ones libtiff reads (the data is damaged), else
  // IDS_NOT_SUPPORT_COMPRESSION.
  int DecodeFailure() const;
  void StepProgress(int position);

  int m_nOpenErrno = 0;
  bool m_bOpenedFile = false;
  // The file begins with a whole TIFF header: libtiff refusing it then means
  // the file is damaged (a cut or broken directory), not another format.
  bool m_bTiffHeader = false;
  std::unique_ptr<BYTE[]> m_pRaw;      // raw strip or tile (all planes)
  std::size_t m_nRawBytes = 0;
  std::unique_ptr<std::uint32_t[]> m_pRgba; // RGBA strip or tile
  std::size_t m_nRgbaPixels = 0;
  std::unique_ptr<BYTE[]> m_pConverted; // a transformed tile
  std::size_t m_nConvertedBytes = 0;
  std::string m_strCaption;
};
