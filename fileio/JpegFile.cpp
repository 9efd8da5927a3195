// CImageFile: JPEG reading through libjpeg (read only).
//
// The decoder reads the object's open file through the object's I/O buffer
// (a source manager of our own). libjpeg's errors never end the process: its
// error exit jumps back to the one libjpeg call in progress, each call is
// wrapped on its own with no C++ object alive across it, and the failure
// becomes IDS_FILE_BAD_DATA after the decoder is destroyed and the file
// closed. Warnings (such as the premature end of a cut file, which the fill
// function repairs with an end-of-image marker) are silent.
//
// Colour spaces: RGB as decoded; CMYK (Adobe's inverted form, as libjpeg
// delivers it) inverted and converted to sRGB through the default CMYK
// output profile and the sRGB monitor profile beside the program; grey as
// an 8-bit grey layer. Resolution: the JFIF density (unit 1 dots per inch,
// unit 2 dots per centimetre x 2.54 truncated); no unit means 300.
//
// Memory: libjpeg may hold at most 64 MB plus 1 KB per byte of the file (a
// whole file codes each 128-byte block of coefficients in at least one
// bit), so a small file claiming a large progressive image fails as bad
// data instead of clearing gigabytes first. Baseline files need only row
// buffers whatever their size.
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"
#include "fileio/detail/RawFileWriter.h"

#include "color/IccProfile.h"
#include "imaging/AppState.h"
#include "platform/core/StringIds.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include <jpeglib.h>
#include <jerror.h>

using namespace imagefile_detail;

namespace {

struct JPEGERROR
{
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

struct JPEGSOURCE
{
  jpeg_source_mgr pub;
  CImageFile* file;
  BYTE* buffer;
  std::size_t size;
  bool started;
  bool failed; // the file could not be read (not just ended)
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void ErrorExit(j_common_ptr cinfo)
{
  std::longjmp(reinterpret_cast<JPEGERROR*>(cinfo->err)->jump, 1);
}

void SilentMessage(j_common_ptr)
{
}

void InitSource(j_decompress_ptr)
{
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
  auto* src = reinterpret_cast<JPEGSOURCE*>(cinfo->src);
  UINT got = 0;
  try
  {
    got = src->file->ReadUpTo(src->buffer, static_cast<UINT>(src->size));
  }
  catch (...)
  {
    src->failed = true; // no exception may cross the C library
  }
  if (got == 0)
  {
    if (!src->started || src->failed)
      ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A cut file: the decoder finishes with what it has.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  src->started = true;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = got;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
  auto* src = reinterpret_cast<JPEGSOURCE*>(cinfo->src);
  while (count > 0)
  {
    if (static_cast<std::size_t>(count) <= src->pub.bytes_in_buffer)
    {
      src->pub.next_input_byte += count;
      src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
      return;
    }
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    FillInputBuffer(cinfo);
  }
}

void TermSource(j_decompress_ptr)
{
}

// What libjpeg may hold at once beyond what the file's bytes account for:
// its row buffers and tables, and the coefficients of small images.
constexpr long kJpegMemoryFloor = 64L << 20;
// Progressive and multi-scan files keep every coefficient of the image until
// the last scan: 128 bytes a block, and each block costs at least one bit of
// the file (its DC code in the first scan). A file with fewer bytes than its
// blocks need cannot be whole, and its claimed size must not make libjpeg
// allocate (and clear) gigabytes before the first row.
constexpr long kCoefficientBytesPerStoredByte = 1024;

long JpegMemoryLimit(std::int64_t fileBytes)
{
  const long most = std::numeric_limits<long>::max();
  const std::int64_t room = (most - kJpegMemoryFloor) / kCoefficientBytesPerStoredByte;
  return fileBytes >= room ? most : kJpegMemoryFloor + static_cast<long>(fileBytes) * kCoefficientBytesPerStoredByte;
}

// Each libjpeg call on its own: false when the library gave up (a damaged
// stream, a side beyond kMaxSide, more memory than memoryLimit).
bool StartDecoder(j_decompress_ptr d, long memoryLimit)
{
  auto* err = reinterpret_cast<JPEGERROR*>(d->err);
  if (setjmp(err->jump))
    return false;
  if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK)
    return false;
  if (d->image_width == 0 || d->image_height == 0 || d->image_width > kMaxSide || d->image_height > kMaxSide)
    return false;
  // Beyond the limit libjpeg would need a backing store, which it has not:
  // its own error, before the whole-image buffers are allocated.
  d->mem->max_memory_to_use = memoryLimit;
  if (d->jpeg_color_space == JCS_CMYK || d->jpeg_color_space == JCS_YCCK)
    d->out_color_space = JCS_CMYK;
  else if (d->num_components == 1)
    d->out_color_space = JCS_GRAYSCALE;
  else if (d->num_components == 3)
    d->out_color_space = JCS_RGB;
  jpeg_start_decompress(d);
  return true;
}

bool ReadScanline(j_decompress_ptr d, JSAMPROW row)
{
  auto* err = reinterpret_cast<JPEGERROR*>(d->err);
  if (setjmp(err->jump))
    return false;
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(d, rows, 1) == 1;
}

bool FinishDecoder(j_decompress_ptr d)
{
  auto* err = reinterpret_cast<JPEGERROR*>(d->err);
  if (setjmp(err->jump))
    return false;
  jpeg_finish_decompress(d);
  return true;
}

} // namespace

// The decoder of the object's open file; destroying it frees libjpeg's memory.
struct CImageFile::JPEGSTATE
{
  jpeg_decompress_struct cinfo{};
  JPEGERROR error{};
  JPEGSOURCE source{};
  bool created = false;
  std::vector<BYTE> scanline;

  ~JPEGSTATE()
  {
    if (created)
      jpeg_destroy_decompress(&cinfo);
  }
};

void CImageFile::JPEGSTATEDELETER::operator()(JPEGSTATE* state) const
{
  delete state;
}

void CImageFile::OpenJpeg(const char* path)
{
  CloseJpeg();
  if (m_LoadOptions.bJobImageLoad)
  {
    try
    {
      OpenForRead(path);
    }
    catch (const CFileException&)
    {
      ThrowFileException(CFileException::genericException, "");
    }
  }
  else
    OpenForRead(path);
  BYTE head[10] = {};
  if (ReadUpTo(head, sizeof head) < 2 || head[0] != 0xFF || head[1] != 0xD8)
  {
    Close();
    throw IDS_FILE_BAD_DATA;
  }
  Seek(0, CFile::begin);
  m_nMode = 2;
  m_nBits = 24;
  m_bInvert = FALSE;
}

void CImageFile::StartJpegDecoder()
{
  m_pJpeg.reset(new JPEGSTATE);
  JPEGSTATE& j = *m_pJpeg;
  j.cinfo.err = jpeg_std_error(&j.error.pub);
  j.error.pub.error_exit = ErrorExit;
  j.error.pub.output_message = SilentMessage;
  // The create call itself can fail (out of memory).
  if (setjmp(j.error.jump))
    throw IDS_FILE_BAD_DATA;
  jpeg_create_decompress(&j.cinfo);
  j.created = true;
  EnsureBuffer();
  j.source.pub.init_source = InitSource;
  j.source.pub.fill_input_buffer = FillInputBuffer;
  j.source.pub.skip_input_data = SkipInputData;
  j.source.pub.resync_to_restart = jpeg_resync_to_restart;
  j.source.pub.term_source = TermSource;
  j.source.file = this;
  j.source.buffer = m_ioBuffer.data();
  j.source.size = m_ioBuffer.size();
  j.cinfo.src = &j.source.pub;
  if (!StartDecoder(&j.cinfo, JpegMemoryLimit(GetFileSize64())))
    throw IDS_FILE_BAD_DATA;
  const jpeg_decompress_struct& c = j.cinfo;
  if (c.output_width == 0 || c.output_height == 0 || c.output_width > kMaxSide || c.output_height > kMaxSide)
    throw IDS_FILE_BAD_DATA;
  m_nWidth = static_cast<int>(c.output_width);
  m_nHeight = static_cast<int>(c.output_height);
  j.scanline.assign(static_cast<std::size_t>(c.output_width) * static_cast<std::size_t>(c.output_components), 0);
  // Resolution from the JFIF density; no unit (or no JFIF marker) means 300.
  if (c.saw_JFIF_marker && c.density_unit == 1)
    m_nDpi = c.X_density;
  else if (c.saw_JFIF_marker && c.density_unit == 2)
    m_nDpi = static_cast<int>(c.X_density * 2.54);
  else
    m_nDpi = 300;
}

void CImageFile::CloseJpeg()
{
  m_pJpeg.reset();
}

void CImageFile::ReadJpegScanline()
{
  if (!m_pJpeg || !ReadScanline(&m_pJpeg->cinfo, m_pJpeg->scanline.data()))
    throw IDS_FILE_BAD_DATA;
}

int CImageFile::CreateCmykTransform()
{
  if (m_hCmykTransform)
    return 1;
  const std::string dir = AppState().m_szAppDir;
  if (!m_pCmykProfile)
    m_pCmykProfile = std::make_unique<COutputIccProfile>();
  if (!m_pScreenProfile)
    m_pScreenProfile = std::make_unique<CIccProfile>();
  if (!m_pCmykProfile->Open(dir + "/profile/output/DefaultCMYK.icm") ||
      !m_pScreenProfile->Open(dir + "/profile/monitor/sRGB Color Space Profile.icm"))
    return 0;
  // Blue, green, red: the image's own order.
  m_hCmykTransform = lcms1::CreateTransform(m_pCmykProfile->m_hProfile, TYPE_CMYK_8, m_pScreenProfile->m_hProfile,
                                            TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
  return m_hCmykTransform ? 1 : 0;
}

void CImageFile::DeleteCmykTransform()
{
  if (m_hCmykTransform)
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_hCmykTransform));
  m_hCmykTransform = nullptr;
}

void CImageFile::ReadJpegInfo(const char* path)
{
  Close();
  ClearLayerExtras();
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  try
  {
    OpenJpeg(path);
    StartJpegDecoder();
    m_nBits = m_pJpeg->cinfo.out_color_space == JCS_GRAYSCALE ? 8 : 24;
    m_nRowBytes = static_cast<int>(RowBytesOf(m_nWidth, m_nBits));
    m_nFileRowBytes = m_nRowBytes;
    CloseJpeg();
    ReadJpegExtras(true);
  }
  catch (...)
  {
    CloseJpeg();
    Close();
    throw;
  }
}

void CImageFile::ReadJpegExtras(bool readThumbnail)
{
  // The layer extras other programs may append after the end of the image;
  // a JPEG keeps its stated resolution whether or not they are there.
  const int dpi = m_nDpi;
  ReadTrailerExtras(IMAGEFILE_JPEG, GetFileSize64(), 2, 1, !readThumbnail, readThumbnail);
  m_nDpi = dpi;
  Close();
}

void CImageFile::LoadJpeg(const char* path, CTiledImage* image)
{
  LOADCODEC codec;
  codec.readHeader = [this](const char* p) {
    OpenJpeg(p);
    StartJpegDecoder();
    const J_COLOR_SPACE space = m_pJpeg->cinfo.out_color_space;
    if (space == JCS_CMYK && !CreateCmykTransform())
      throw IDS_ICC_PROFILE_LOAD_ERROR;
    if (space != JCS_RGB && space != JCS_CMYK && space != JCS_GRAYSCALE)
      throw IDS_NOT_SUPPORT_COMPRESSION;
    m_pPalette.reset(); // grey: the grey ramp
    m_nBits = space == JCS_GRAYSCALE ? 8 : 24;
    return m_nBits;
  };
  codec.decodeRow = [this](BYTE* row) {
    ReadJpegScanline();
    BYTE* s = m_pJpeg->scanline.data();
    const std::size_t w = static_cast<std::size_t>(m_nWidth);
    switch (m_pJpeg->cinfo.out_color_space)
    {
    case JCS_GRAYSCALE: std::memcpy(row, s, w); break;
    case JCS_CMYK:
      for (std::size_t i = 0; i < 4 * w; ++i)
        s[i] = static_cast<BYTE>(255 - s[i]);
      cmsDoTransform(static_cast<cmsHTRANSFORM>(m_hCmykTransform), s, row, static_cast<cmsUInt32Number>(w));
      break;
    default:
      for (std::size_t i = 0; i < w; ++i)
      {
        row[3 * i] = s[3 * i + 2];
        row[3 * i + 1] = s[3 * i + 1];
        row[3 * i + 2] = s[3 * i];
      }
    }
  };
  codec.finish = [this] {
    // Rows a reduced load did not need are left to the decoder's end; the
    // trailer is read from the file directly.
    if (m_pJpeg && m_pJpeg->cinfo.output_scanline >= m_pJpeg->cinfo.output_height)
      FinishDecoder(&m_pJpeg->cinfo);
    CloseJpeg();
    ReadJpegExtras(false);
  };
  try
  {
    LoadImage(path, image, codec);
  }
  catch (...)
  {
    CloseJpeg();
    Close();
    throw;
  }
}

void CImageFile::ConvertJpegToRaw(const char* source, const char* rawPath)
{
  try
  {
    OpenJpeg(source);
    StartJpegDecoder();
    const J_COLOR_SPACE space = m_pJpeg->cinfo.out_color_space;
    if (space != JCS_RGB && space != JCS_CMYK && space != JCS_GRAYSCALE)
      throw IDS_NOT_SUPPORT_COMPRESSION;
    CRawFileWriter out(rawPath);
    RAWHEADER header;
    header.nWidth = m_nWidth;
    header.nHeight = m_nHeight;
    header.nBytesPerPixel = space == JCS_CMYK ? 4 : 3;
    header.nKind = RAW_KIND_COLOR;
    out.WriteHeader(header);
    const std::size_t w = static_cast<std::size_t>(m_nWidth);
    std::vector<BYTE> rgb(3 * w);
    for (int y = 0; y < m_nHeight; ++y)
    {
      ReadJpegScanline();
      BYTE* s = m_pJpeg->scanline.data();
      if (space == JCS_CMYK)
      {
        for (std::size_t i = 0; i < 4 * w; ++i)
          s[i] = static_cast<BYTE>(255 - s[i]);
        out.Write(s, 4 * w);
      }
      else if (space == JCS_GRAYSCALE)
      {
        for (std::size_t i = 0; i < w; ++i)
          rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = s[i];
        out.Write(rgb.data(), rgb.size());
      }
      else
        out.Write(s, 3 * w);
    }
    FinishDecoder(&m_pJpeg->cinfo);
    CloseJpeg();
    ReadJpegExtras(false);
    out.Commit();
  }
  catch (...)
  {
    CloseJpeg();
    Close();
    throw;
  }
}
