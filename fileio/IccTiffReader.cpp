// CIccTiffReader: libtiff decodes, Little CMS converts (see the header).
//
// Pixel-type word (first-interface bit positions, the same in Little CMS 2):
//   bit 16 colour space code   bit 13 flavour (1 = min-is-white)
//   bit 12 planar              bit 7  extra samples
//   bit 3  colour channels     bit 0  bytes per sample
//
// Every layout is read in bands: the rows of one strip, or the rows of one
// row of tiles. With the transform the band's samples (all planes of a
// planar file, plane after plane) go through Little CMS straight into blue,
// green, red; without it libtiff's RGBA interface delivers the band
// bottom-up and it is turned the right way while converted.
#include "fileio/IccTiffReader.h"

#include "color/IccProfile.h"
#include "fileio/ImageFile.h"
#include "fileio/RawImage.h"
#include "fileio/TiffClientIo.h"
#include "fileio/detail/ImageFileDetail.h"
#include "fileio/detail/RawFileWriter.h"
#include "fileio/detail/TiffFormat.h"
#include "imaging/AppState.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using imagefile_detail::kMaxSide;

namespace {

// One band buffer may not exceed this (a strip of this size would take the
// same again for its decoded samples).
constexpr std::uint64_t kMaxBandBytes = std::uint64_t(1) << 30;

constexpr cmsUInt32Number PixelType(int space, int flavour, int planar, int extra, int channels, int bytes)
{
  return static_cast<cmsUInt32Number>(space << 16 | flavour << 13 | planar << 12 | extra << 7 | channels << 3 |
                                      bytes);
}

void RgbaToBgr(const std::uint32_t* rgba, BYTE* bgr, std::size_t count)
{
  for (std::size_t i = 0; i < count; ++i, bgr += 3)
  {
    const std::uint32_t p = rgba[i];
    bgr[0] = static_cast<BYTE>(TIFFGetB(p));
    bgr[1] = static_cast<BYTE>(TIFFGetG(p));
    bgr[2] = static_cast<BYTE>(TIFFGetR(p));
  }
}

} // namespace

struct CIccTiffReader::LAYOUT
{
  bool strips = false;
  bool tiles = false;
  std::uint32_t rowsPerStrip = 0;
  std::uint32_t tileWidth = 0;
  std::uint32_t tileLength = 0;
  int planar = 1;
  int channels = 0;       // colour samples read for the transform
  int bytesPerSample = 1;
  std::uint32_t bandRows = 0; // rows of one band: a strip's or a tile row's
};

CIccTiffReader::CIccTiffReader()
{
  m_strProgramDir = AppState().m_szAppDir;
}

CIccTiffReader::~CIccTiffReader()
{
  Close();
}

int CIccTiffReader::ColorSpaceSignature(int code)
{
  switch (code)
  {
  case 1:
  case 3: return static_cast<int>(cmsSigGrayData);
  case 2:
  case 4: return static_cast<int>(cmsSigRgbData);
  case 5: return static_cast<int>(cmsSigCmyData);
  case 6: return static_cast<int>(cmsSigCmykData);
  case 7: return static_cast<int>(cmsSigYCbCrData);
  case 8: return static_cast<int>(cmsSigLuvData);
  case 9: return static_cast<int>(cmsSigXYZData);
  case 10: return static_cast<int>(cmsSigLabData);
  case 11: return static_cast<int>(cmsSigLuvKData);
  case 12: return static_cast<int>(cmsSigHsvData);
  case 13: return static_cast<int>(cmsSigHlsData);
  case 14: return static_cast<int>(cmsSigYxyData);
  default: return -1;
  }
}

int CIccTiffReader::ReducedStep(std::int64_t width, std::int64_t height, bool jobLoad)
{
  return CImageFile::ComputeLoadScale(width, height, 24, jobLoad ? 2.0 : 0.03);
}

DWORD CIccTiffReader::GetPixelType(TIFF* tif)
{
  std::uint16_t photometric = 0, bps = 1, spp = 1, planarConfig = 1, extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = 0xFFFF;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planarConfig);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  m_nExtraSamples = extraCount;

  if (bps == 1)
  {
    m_bBilevel = TRUE;
    m_bNoTransform = TRUE;
  }
  else if (bps != 8 && bps != 16)
    m_bNoTransform = TRUE;
  int bytes = bps / 8;

  int planar = 0;
  if (planarConfig == PLANARCONFIG_SEPARATE)
    planar = 1;
  else if (planarConfig != PLANARCONFIG_CONTIG)
    m_bNoTransform = TRUE;
  if (spp == 1)
    planar = 0;

  const int channels = static_cast<int>(spp) - static_cast<int>(extraCount);
  if (channels < 1 || channels > 15 || extraCount > 15)
    m_bNoTransform = TRUE;

  int space = 0, flavour = 0;
  switch (photometric)
  {
  case PHOTOMETRIC_MINISWHITE:
    flavour = 1;
    m_bMinIsWhite = TRUE;
    break;
  case PHOTOMETRIC_MINISBLACK: space = PT_GRAY; break;
  case PHOTOMETRIC_RGB: space = PT_RGB; break;
  case PHOTOMETRIC_SEPARATED:
    if (channels == 4)
    {
      space = PT_CMYK;
      m_bCmyk = TRUE;
    }
    else if (channels == 3)
      space = PT_CMY;
    else
      m_bNoTransform = TRUE;
    break;
  case PHOTOMETRIC_YCBCR:
  {
    std::uint16_t compression = COMPRESSION_NONE, h = 1, v = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &h, &v);
    space = PT_YCbCr;
    if (h != 1 || v != 1)
      m_bNoTransform = TRUE;
    break;
  }
  case PHOTOMETRIC_CIELAB: space = PT_Lab; break;
  case PHOTOMETRIC_LOGLUV:
    space = PT_YUV;
    // Only read this way through a transform: the RGBA interface sets the
    // 8-bit form it needs itself.
    TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_16BIT);
    bytes = 2;
    break;
  default: m_bNoTransform = TRUE; break;
  }
  const int safeChannels = std::clamp(channels, 0, 15);
  const int safeExtra = std::min<int>(extraCount, 15);
  return PixelType(space, flavour, planar, safeExtra, safeChannels, bytes & 7);
}

void CIccTiffReader::Open(const char* path)
{
  Close();
  lcms1::SilenceLittleCms();
  m_bCmyk = FALSE;
  m_bNoTransform = FALSE;
  m_bBilevel = FALSE;
  m_bMinIsWhite = FALSE;
  m_bEmbeddedProfile = FALSE;
  m_nExtraSamples = 0;
  m_nWidth = m_nHeight = 0;
  m_dResolution = 72;
  m_nOpenErrno = 0;
  m_bOpenedFile = false;
  m_bTiffHeader = false;

  // Whether the file itself opens, to tell a missing file from one libtiff
  // refuses.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
  {
    m_nOpenErrno = errno;
    return;
  }
  BYTE header[8];
  ssize_t got;
  do
    got = ::read(fd, header, sizeof header);
  while (got < 0 && errno == EINTR);
  // Classic and big TIFF, either byte order.
  m_bTiffHeader = got == 8 && ((header[0] == 'I' && header[1] == 'I' && (header[2] == 42 || header[2] == 43) && header[3] == 0) ||
                               (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && (header[3] == 42 || header[3] == 43)));
  ::close(fd);
  m_bOpenedFile = true;
  m_pTiff = TiffOpenReadOnly(path, "r");
  if (!m_pTiff)
    return;

  TIFFGetField(m_pTiff, TIFFTAG_IMAGEWIDTH, &m_nWidth);
  TIFFGetField(m_pTiff, TIFFTAG_IMAGELENGTH, &m_nHeight);

  float xres = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(m_pTiff, TIFFTAG_XRESOLUTION, &xres))
  {
    TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER)
      m_dResolution = xres * 2.54;
    else if (unit == RESUNIT_INCH)
      m_dResolution = xres;
    else
      m_dResolution = 72;
  }
  if (!(m_dResolution >= 1))
    m_dResolution = 72;

  cmsUInt32Number flags = 0;
  if (m_bBlackPointCompensation)
  {
    flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (m_nPrecalcMode == 0)
      m_bNoTransform = TRUE;
  }
  if (m_nPrecalcMode == 0)
    flags |= cmsFLAGS_NOOPTIMIZE;
  else if (m_nPrecalcMode == 2)
    flags |= cmsFLAGS_HIGHRESPRECALC;
  if (m_bGamutCheck)
    flags |= cmsFLAGS_GAMUTCHECK;

  // A damaged embedded profile is not used: the default one takes its place.
  std::uint32_t iccLength = 0;
  void* iccData = nullptr;
  if (!m_bIgnoreEmbeddedProfile && TIFFGetField(m_pTiff, TIFFTAG_ICCPROFILE, &iccLength, &iccData) && iccData &&
      iccLength > 0)
  {
    m_hInputProfile = cmsOpenProfileFromMem(iccData, iccLength);
    m_bEmbeddedProfile = m_hInputProfile != nullptr;
  }
  if (!m_hInputProfile && !m_strProgramDir.empty())
  {
    std::string file = FindFileNoCase(m_strProgramDir + "/" + DEFAULT_PROFILE_NAME);
    if (!file.empty())
      m_hInputProfile = cmsOpenProfileFromFile(file.c_str(), "r");
  }
  if (!m_hInputProfile)
    m_hInputProfile = cmsCreate_sRGBProfile();
  m_hOutputProfile = cmsCreate_sRGBProfile();

  m_dwInputFormat = GetPixelType(m_pTiff);
  if (ColorSpaceSignature(static_cast<int>(T_COLORSPACE(m_dwInputFormat))) !=
      static_cast<int>(cmsGetColorSpace(m_hInputProfile)))
    m_bNoTransform = TRUE;
  if (!m_bNoTransform)
  {
    // Planes are read one colour plane after the other, without the extra
    // samples' planes.
    cmsUInt32Number format = m_dwInputFormat;
    if (T_PLANAR(format))
      format &= ~EXTRA_SH(15);
    // Straight into the image's byte order: blue, green, red.
    m_hTransform = lcms1::CreateProofingTransform(m_hInputProfile, format, m_hOutputProfile, TYPE_BGR_8, nullptr,
                                                  m_nIntent, INTENT_ABSOLUTE_COLORIMETRIC, flags);
    if (!m_hTransform)
      m_bNoTransform = TRUE;
  }
}

void CIccTiffReader::Close()
{
  if (m_hTransform)
    cmsDeleteTransform(m_hTransform);
  m_hTransform = nullptr;
  if (m_hInputProfile)
    cmsCloseProfile(m_hInputProfile);
  m_hInputProfile = nullptr;
  if (m_hOutputProfile)
    cmsCloseProfile(m_hOutputProfile);
  m_hOutputProfile = nullptr;
  if (m_pTiff)
    TIFFClose(m_pTiff);
  m_pTiff = nullptr;
  m_pProgress.reset();
}

void CIccTiffReader::ThrowOpenFailure(const char* path) const
{
  if (!m_bOpenedFile)
    ThrowFileException(CFileException::ErrnoToCause(m_nOpenErrno), path, m_nOpenErrno);
  if (!m_pTiff && !m_bTiffHeader)
    throw IDS_NOT_SUPPORT_FORMAT;
  // A TIFF whose directory libtiff cannot read is damaged (cut short, as a
  // copy that stopped leaves a file whose directory was written last), or
  // has a side of zero or beyond what the image model takes.
  throw IDS_FILE_BAD_DATA;
}

CIccTiffReader::LAYOUT CIccTiffReader::ReadLayout() const
{
  LAYOUT l;
  std::uint32_t rps = 0;
  if (TIFFGetField(m_pTiff, TIFFTAG_ROWSPERSTRIP, &rps) && !TIFFIsTiled(m_pTiff))
  {
    l.strips = true;
    l.rowsPerStrip = std::min(std::max<std::uint32_t>(rps, 1), m_nHeight);
    l.bandRows = l.rowsPerStrip;
  }
  else if (TIFFIsTiled(m_pTiff) && TIFFGetField(m_pTiff, TIFFTAG_TILEWIDTH, &l.tileWidth) &&
           TIFFGetField(m_pTiff, TIFFTAG_TILELENGTH, &l.tileLength) && l.tileWidth > 0 && l.tileLength > 0)
  {
    l.tiles = true;
    l.bandRows = std::min(l.tileLength, m_nHeight);
  }
  else if (!TIFFIsTiled(m_pTiff))
  {
    // No rows-per-strip tag: libtiff takes the whole image as one strip.
    l.strips = true;
    l.rowsPerStrip = m_nHeight;
    l.bandRows = m_nHeight;
  }
  l.planar = T_PLANAR(m_dwInputFormat) ? 2 : 1;
  l.channels = static_cast<int>(T_CHANNELS(m_dwInputFormat));
  l.bytesPerSample = std::max<int>(1, static_cast<int>(T_BYTES(m_dwInputFormat)));
  return l;
}

bool CIccTiffReader::ReadStripBand(const LAYOUT& layout, std::uint32_t strip, std::uint32_t first,
                                   std::uint32_t rows, BYTE* band)
{
  const std::size_t pixels = static_cast<std::size_t>(m_nWidth) * rows;
  if (m_hTransform)
  {
    if (layout.planar == 2)
    {
      const std::size_t plane = pixels * static_cast<std::size_t>(layout.bytesPerSample);
      for (int p = 0; p < layout.channels; ++p)
      {
        tstrip_t s = TIFFComputeStrip(m_pTiff, first, static_cast<std::uint16_t>(p));
        tmsize_t n = TIFFReadEncodedStrip(m_pTiff, s, m_pRaw.get() + p * plane, static_cast<tmsize_t>(plane));
        if (n < static_cast<tmsize_t>(plane))
          return false;
      }
    }
    else
    {
      const tmsize_t want = TIFFVStripSize(m_pTiff, rows);
      tmsize_t n = TIFFReadEncodedStrip(m_pTiff, strip, m_pRaw.get(), static_cast<tmsize_t>(m_nRawBytes));
      if (want <= 0 || n < want)
        return false;
    }
    cmsDoTransform(m_hTransform, m_pRaw.get(), band, static_cast<cmsUInt32Number>(pixels));
    return true;
  }
  if (!TIFFReadRGBAStrip(m_pTiff, first, m_pRgba.get()))
    return false;
  // The RGBA rows run bottom-up.
  for (std::uint32_t i = 0; i < rows; ++i)
    RgbaToBgr(m_pRgba.get() + static_cast<std::size_t>(rows - 1 - i) * m_nWidth,
              band + static_cast<std::size_t>(i) * m_nWidth * 3, m_nWidth);
  return true;
}

bool CIccTiffReader::ReadTileBand(const LAYOUT& layout, std::uint32_t first, std::uint32_t rows, BYTE* band)
{
  const std::size_t tw = layout.tileWidth, tl = layout.tileLength;
  const std::size_t tilePixels = tw * tl;
  for (std::uint32_t x = 0; x < m_nWidth; x += layout.tileWidth)
  {
    const std::size_t cols = std::min<std::size_t>(tw, m_nWidth - x);
    if (m_hTransform)
    {
      const int planes = layout.planar == 2 ? layout.channels : 1;
      const std::size_t planeBytes = layout.planar == 2 ? tilePixels * layout.bytesPerSample : m_nRawBytes;
      for (int p = 0; p < planes; ++p)
      {
        ttile_t t = TIFFComputeTile(m_pTiff, x, first, 0, static_cast<std::uint16_t>(p));
        tmsize_t want = layout.planar == 2 ? static_cast<tmsize_t>(planeBytes) : TIFFTileSize(m_pTiff);
        tmsize_t n = TIFFReadEncodedTile(m_pTiff, t, m_pRaw.get() + p * planeBytes, static_cast<tmsize_t>(planeBytes));
        if (want <= 0 || n < want)
          return false;
      }
      cmsDoTransform(m_hTransform, m_pRaw.get(), m_pConverted.get(), static_cast<cmsUInt32Number>(tilePixels));
      for (std::uint32_t i = 0; i < rows; ++i)
        std::memcpy(band + (static_cast<std::size_t>(i) * m_nWidth + x) * 3, m_pConverted.get() + i * tw * 3,
                    cols * 3);
    }
    else
    {
      if (!TIFFReadRGBATile(m_pTiff, x, first, m_pRgba.get()))
        return false;
      for (std::uint32_t i = 0; i < rows; ++i)
        RgbaToBgr(m_pRgba.get() + (tl - 1 - i) * tw, band + (static_cast<std::size_t>(i) * m_nWidth + x) * 3, cols);
    }
  }
  return true;
}

bool CIccTiffReader::ReadWholeImage(BYTE* image)
{
  const std::size_t pixels = static_cast<std::size_t>(m_nWidth) * m_nHeight;
  if (!TIFFReadRGBAImageOriented(m_pTiff, m_nWidth, m_nHeight, m_pRgba.get(), ORIENTATION_TOPLEFT, 0))
    return false;
  RgbaToBgr(m_pRgba.get(), image, pixels);
  return true;
}

int CIccTiffReader::DecodeFailure() const
{
  // With the codec at hand and a layout the reading interface takes, data
  // that does not decode is damaged; otherwise it is a compression or
  // layout this program does not read.
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_COMPRESSION, &compression);
  char message[1024];
  const bool readable = m_hTransform || TIFFRGBAImageOK(m_pTiff, message);
  return TIFFIsCODECConfigured(compression) && readable ? IDS_FILE_BAD_DATA : IDS_NOT_SUPPORT_COMPRESSION;
}

void CIccTiffReader::StepProgress(int position)
{
  if (m_pProgress)
    StepOrBreak(*m_pProgress, position);
}

bool CIccTiffReader::BandsFit(const LAYOUT& layout, const BandFilter& bandWanted) const
{
  if (!layout.strips && !layout.tiles)
    return true; // one RGBA raster of the image, bounded by kMaxBandBytes
  // The planes a band reads: one for samples stored together, else the
  // colour planes (the transform's channels, or what the RGBA interface
  // takes).
  std::uint16_t planarConfig = PLANARCONFIG_CONTIG, spp = 1;
  TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_PLANARCONFIG, &planarConfig);
  TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
  const int colour = std::clamp<int>(static_cast<int>(spp) - m_nExtraSamples, 1, std::max<int>(spp, 1));
  const int planes = planarConfig == PLANARCONFIG_SEPARATE && spp > 1 ? (m_hTransform ? layout.channels : colour) : 1;
  const std::uint64_t tileBytes = layout.tiles ? TIFFTileSize64(m_pTiff) : 0;
  for (std::uint32_t first = 0; first < m_nHeight; first += layout.bandRows)
  {
    const std::uint32_t rows = std::min(layout.bandRows, m_nHeight - first);
    if (!bandWanted(first, rows))
      continue;
    for (int p = 0; p < planes; ++p)
    {
      const auto plane = static_cast<std::uint16_t>(p);
      if (layout.strips)
      {
        if (!TiffStrileCanHold(m_pTiff, TIFFComputeStrip(m_pTiff, first, plane), TIFFVStripSize64(m_pTiff, rows)))
          return false;
        continue;
      }
      for (std::uint32_t x = 0; x < m_nWidth; x += layout.tileWidth)
        if (!TiffStrileCanHold(m_pTiff, TIFFComputeTile(m_pTiff, x, first, 0, plane), tileBytes))
          return false;
    }
  }
  return true;
}

void CIccTiffReader::ReadRows(const BandFilter& bandWanted, const std::function<void(std::uint32_t, const BYTE*)>& row)
{
  LAYOUT layout = ReadLayout();
  if (!layout.strips && !layout.tiles)
    layout.bandRows = m_nHeight;
  auto checked = [](std::uint64_t bytes) {
    if (bytes > kMaxBandBytes)
      throw IDS_NOT_SUPPORT_FORMAT;
    return static_cast<std::size_t>(bytes);
  };
  const std::uint64_t w = m_nWidth;
  std::vector<BYTE> band(checked(std::uint64_t(layout.bandRows) * w * 3));
  const std::uint64_t bps = static_cast<std::uint64_t>(layout.bytesPerSample);
  if (m_hTransform && layout.strips)
    m_nRawBytes = checked(layout.planar == 2 ? layout.channels * layout.rowsPerStrip * w * bps
                                             : static_cast<std::uint64_t>(std::max<tmsize_t>(0, TIFFStripSize(m_pTiff))));
  else if (m_hTransform && layout.tiles)
  {
    const std::uint64_t tilePixels = std::uint64_t(layout.tileWidth) * layout.tileLength;
    m_nRawBytes = checked(layout.planar == 2 ? layout.channels * tilePixels * bps
                                             : static_cast<std::uint64_t>(std::max<tmsize_t>(0, TIFFTileSize(m_pTiff))));
    m_nConvertedBytes = checked(tilePixels * 3);
    m_pConverted.reset(new BYTE[m_nConvertedBytes]);
  }
  else
    m_nRgbaPixels = checked(4 * (layout.strips  ? std::uint64_t(layout.rowsPerStrip) * w
                                 : layout.tiles ? std::uint64_t(layout.tileWidth) * layout.tileLength
                                                : w * m_nHeight)) /
                    4;
  if (m_hTransform)
    m_pRaw.reset(new BYTE[std::max<std::size_t>(m_nRawBytes, 1)]);
  else
    m_pRgba.reset(new std::uint32_t[std::max<std::size_t>(m_nRgbaPixels, 1)]);

  std::uint32_t strip = 0;
  for (std::uint32_t first = 0; first < m_nHeight; first += layout.bandRows, ++strip)
  {
    const std::uint32_t rows = std::min(layout.bandRows, m_nHeight - first);
    // A band without a wanted row is not decoded.
    if (!bandWanted(first, rows))
      continue;
    bool ok = layout.strips  ? ReadStripBand(layout, strip, first, rows, band.data())
              : layout.tiles ? ReadTileBand(layout, first, rows, band.data())
                             : ReadWholeImage(band.data());
    if (!ok)
      throw DecodeFailure();
    for (std::uint32_t i = 0; i < rows; ++i)
      row(first + i, band.data() + static_cast<std::size_t>(i) * m_nWidth * 3);
  }
  m_pRaw.reset();
  m_pRgba.reset();
  m_pConverted.reset();
}

void CIccTiffReader::LoadImage(const char* path, CTiledImage* image, int* fullWidth, int* fullHeight)
{
  Open(path);
  image->FreeTiles();
  m_nStep = 1;
  if (!m_pTiff || m_nWidth == 0 || m_nHeight == 0 || m_nWidth > kMaxSide || m_nHeight > kMaxSide)
    ThrowOpenFailure(path);
  if (fullWidth)
    *fullWidth = static_cast<int>(m_nWidth);
  if (fullHeight)
    *fullHeight = static_cast<int>(m_nHeight);
  if (m_bJobImageLoad || m_bThumbnailLoad)
    LoadPreview(image);
  else
  {
    const LAYOUT layout = ReadLayout();
    const BandFilter every = [](std::uint32_t, std::uint32_t) { return true; };
    if (!BandsFit(layout, every))
      throw IDS_FILE_BAD_DATA;
    image->AllocateTiles(static_cast<int>(m_nWidth), static_cast<int>(m_nHeight), 24, 4, 0, 0);
    m_strCaption = LoadString(layout.strips ? IDS_LOADING : IDS_LOADING_DOTS);
    if (m_bShowProgress)
      m_pProgress = std::make_unique<CTimedProgressCtrl>(static_cast<int>(m_nHeight), m_strCaption.c_str());
    ReadRows(every,
             [&](std::uint32_t y, const BYTE* bgr) {
               image->WriteRow(bgr, static_cast<int>(y));
               StepProgress(static_cast<int>(y) + 1);
             });
  }
  const double resolution = m_dResolution;
  Close();
  if (m_bJobImageLoad)
  {
    m_dImportWidth = m_nWidth * 2.54 / resolution;
    m_dImportHeight = m_nHeight * 2.54 / resolution;
  }
  // The file's resolution is checked as a number before it becomes one: a
  // huge or not-a-number value has no int.
  image->m_nDpi = resolution >= 10 && resolution < 10001 ? static_cast<int>(resolution) : 72;
  image->m_nBits = 24;
}

void CIccTiffReader::LoadPreview(CTiledImage* image)
{
  const int step = ReducedStep(m_nWidth, m_nHeight, m_bJobImageLoad != FALSE);
  m_nStep = step;
  const std::uint32_t width = std::max<std::uint32_t>(1, m_nWidth / step);
  const std::uint32_t height = std::max<std::uint32_t>(1, m_nHeight / step);
  const std::uint32_t s = static_cast<std::uint32_t>(step);
  auto kept = [&](std::uint32_t y) { return y % s == 0 && y / s < height; };
  const BandFilter holdsKeptRow = [&](std::uint32_t first, std::uint32_t rows) {
    // The first kept row at or after first.
    std::uint32_t k = (first + s - 1) / s * s;
    return k < first + rows && kept(k);
  };
  const LAYOUT layout = ReadLayout();
  if (!BandsFit(layout, holdsKeptRow))
    throw IDS_FILE_BAD_DATA;
  image->AllocateTiles(static_cast<int>(width), static_cast<int>(height), 24, 4, 0, 0);
  m_strCaption = LoadString(layout.strips ? IDS_LOADING : IDS_LOADING_DOTS);
  if (m_bShowProgress && m_bJobImageLoad)
    m_pProgress = std::make_unique<CTimedProgressCtrl>(static_cast<int>(m_nHeight), m_strCaption.c_str());
  ReadRows(
    holdsKeptRow,
    [&](std::uint32_t y, const BYTE* bgr) {
      if (kept(y))
        image->WriteRowStrided(bgr, static_cast<int>(y / s), step);
      StepProgress(static_cast<int>(y) + 1);
    });
}

// Raw cache layouts (.zut, RawImage.h):
//   1-bit files: 4 bytes a pixel, 0, 0, 0 and the ink: 255 for a black pixel
//     (a set bit of a white-is-zero file, a clear bit of a black-is-zero one);
//   CMYK files: 4 bytes a pixel, the samples as stored (the high byte of
//     16-bit samples), extra samples dropped;
//   all others: 3 bytes a pixel, red, green, blue as a load gives them.
BOOL CIccTiffReader::ConvertToRaw(const char* tiffPath, const char* rawPath, const RawRowsWritten& rowsWritten)
{
  Open(tiffPath);
  if (!m_pTiff || m_nWidth == 0 || m_nHeight == 0 || m_nWidth > kMaxSide || m_nHeight > kMaxSide)
  {
    Close();
    return FALSE;
  }
  const LAYOUT layout = ReadLayout();
  std::uint16_t bps = 1, spp = 1;
  TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(m_pTiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
  const bool inks = m_bBilevel || m_bCmyk;
  // Ink values are copied as stored: one sample of a contiguous 1-bit file,
  // or contiguous CMYK samples of 8 or 16 bits.
  if ((!layout.strips && !layout.tiles) ||
      (m_bBilevel && spp != 1) || (m_bCmyk && (T_PLANAR(m_dwInputFormat) || (bps != 8 && bps != 16))) ||
      !BandsFit(layout, [](std::uint32_t, std::uint32_t) { return true; }))
  {
    Close();
    return FALSE;
  }

  imagefile_detail::CRawFileWriter out(rawPath);
  RAWHEADER header;
  header.nWidth = static_cast<int>(m_nWidth);
  header.nHeight = static_cast<int>(m_nHeight);
  header.nBytesPerPixel = inks ? 4 : 3;
  header.nKind = RAW_KIND_COLOR;
  out.WriteHeader(header);
  out.SetRowsWritten(rowsWritten, static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(header.nBytesPerPixel));
  m_strCaption = LoadString(layout.strips ? IDS_LOADING : IDS_LOADING_DOTS);
  if (m_bShowProgress)
    m_pProgress = std::make_unique<CTimedProgressCtrl>(static_cast<int>(m_nHeight), m_strCaption.c_str());

  const std::size_t w = m_nWidth;
  if (!inks)
  {
    std::vector<BYTE> rgb(w * 3);
    try
    {
      ReadRows([](std::uint32_t, std::uint32_t) { return true; },
               [&](std::uint32_t y, const BYTE* bgr) {
                 tiff_detail::SwapRedAndBlue(bgr, rgb.data(), w);
                 out.Write(rgb.data(), rgb.size());
                 StepProgress(static_cast<int>(y) + 1);
               });
    }
    catch (int id)
    {
      if (id == IDS_USER_BREAK)
        throw;
      Close();
      return FALSE; // a band that does not decode: no cache file
    }
  }
  else
  {
    // The stored samples of one strip or tile, then one band of output rows.
    const tmsize_t unit = layout.strips ? TIFFStripSize(m_pTiff) : TIFFTileSize(m_pTiff);
    const std::uint64_t bandBytes = std::uint64_t(layout.bandRows) * w * 4;
    if (unit <= 0 || static_cast<std::uint64_t>(unit) > kMaxBandBytes || bandBytes > kMaxBandBytes)
    {
      Close();
      return FALSE;
    }
    std::vector<BYTE> raw(static_cast<std::size_t>(unit));
    std::vector<BYTE> band(static_cast<std::size_t>(bandBytes));
    const std::size_t unitWidth = layout.strips ? w : layout.tileWidth;
    const std::size_t bytesPerSample = bps / 8;
    const std::size_t stride = std::max<std::size_t>(1, spp);
    const BYTE white = m_bMinIsWhite ? 0 : 255;
    // Row r of the unit just read, columns [0, cols), into band row r at x.
    auto place = [&](std::size_t r, std::size_t x, std::size_t cols) {
      BYTE* dst = band.data() + (r * w + x) * 4;
      if (m_bBilevel)
      {
        const BYTE* src = raw.data() + r * ((unitWidth + 7) / 8);
        for (std::size_t i = 0; i < cols; ++i, dst += 4)
        {
          const bool set = (src[i >> 3] >> (7 - (i & 7))) & 1;
          dst[0] = dst[1] = dst[2] = 0;
          dst[3] = set ? static_cast<BYTE>(255 - white) : white;
        }
      }
      else
      {
        const BYTE* src = raw.data() + r * unitWidth * stride * bytesPerSample;
        for (std::size_t i = 0; i < cols; ++i, dst += 4, src += stride * bytesPerSample)
          for (std::size_t c = 0; c < 4; ++c)
          {
            const BYTE* sample = src + c * bytesPerSample;
            if (bytesPerSample == 2)
            {
              // 16-bit samples are in the machine's order: keep the high byte.
              std::uint16_t v;
              std::memcpy(&v, sample, 2);
              dst[c] = static_cast<BYTE>(v >> 8);
            }
            else
              dst[c] = *sample;
          }
      }
    };
    std::uint32_t strip = 0;
    for (std::uint32_t first = 0; first < m_nHeight; first += layout.bandRows, ++strip)
    {
      const std::uint32_t rows = std::min(layout.bandRows, m_nHeight - first);
      std::fill(band.begin(), band.end(), 0);
      if (layout.strips)
      {
        const tmsize_t want = TIFFVStripSize(m_pTiff, rows);
        if (want <= 0 || TIFFReadEncodedStrip(m_pTiff, strip, raw.data(), unit) < want)
        {
          Close();
          return FALSE;
        }
        for (std::uint32_t r = 0; r < rows; ++r)
          place(r, 0, w);
      }
      else
        for (std::uint32_t x = 0; x < m_nWidth; x += layout.tileWidth)
        {
          const ttile_t t = TIFFComputeTile(m_pTiff, x, first, 0, 0);
          if (TIFFReadEncodedTile(m_pTiff, t, raw.data(), unit) < unit)
          {
            Close();
            return FALSE;
          }
          for (std::uint32_t r = 0; r < rows; ++r)
            place(r, x, std::min<std::size_t>(layout.tileWidth, w - x));
        }
      out.Write(band.data(), static_cast<std::size_t>(rows) * w * 4);
      StepProgress(static_cast<int>(first + rows));
    }
  }
  Close();
  out.Commit();
  return TRUE;
}
