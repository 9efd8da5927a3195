// CImageFile: format dispatch, the steps every whole-image load and save
// share, the reduced loads and the image model's loader hook.
#include "fileio/ImageFile.h"
#include "fileio/detail/ImageFileDetail.h"

#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

BOOL g_bPreviewLoad = FALSE;
BOOL g_bJobImageLoad = FALSE;
// These three keep the figures of the last reduced load that ran on the defaults. A load without
// reduction does not reset them, so they mean something only right after a load started with one
// of the two flags set.
int g_nLoadScale = 1;
int g_nSourceWidth = 0;
int g_nSourceHeight = 0;

namespace imagefile_detail {

std::string MakeLoadCaption(const std::string& path)
{
  // The extension keeps its dot, so "scans/rose.pcx" fills the caption text with "rose" and
  // ".pcx".
  std::filesystem::path p(path);
  return LoadStringWith(IDS_LOADING_FILE, {p.stem().string(), p.extension().string()});
}

std::string MakeSaveCaption(const std::string& path)
{
  std::filesystem::path p(path);
  return "Saving  " + p.stem().string() + "." + p.extension().string();
}

} // namespace imagefile_detail

namespace {

// Type 0 lets the extension decide the format. The object lives for this one load: unless it is
// handed over through binding it is destroyed on return, and also when Load throws.
int LoadThroughImageFile(const char* path, CTiledImage* image, std::unique_ptr<CTiledFileBinding>* binding)
{
  auto file = std::make_unique<CImageFile>();
  int type = file->Load(path, image, 0);
  // A tiled-format layer keeps its file open: its tiles are read on demand.
  if (type == IMAGEFILE_ZUF && binding)
  {
    // A bound layer keeps this object for as long as it reads tiles, so the buffers the load
    // needed are released first. FreeBuffers leaves the file open, which the tile reads depend on.
    file->FreeBuffers();
    *binding = std::move(file);
  }
  return type;
}

// The comma expression runs the installer while static objects are initialised and then gives the
// constant its value. Nothing reads the constant, hence maybe_unused.
[[maybe_unused]] const bool g_bLoaderInstalled = (InstallImageFileLoader(), true);

} // namespace

void InstallImageFileLoader()
{
  SetImageFileLoader(&LoadThroughImageFile);
}

// --- Dispatch ------------------------------------------------------------------

std::span<const IMAGEFILEEXTENSION> CImageFile::Extensions()
{
  // The table is static because the returned span only points at it and must stay valid after the
  // call.
  static const IMAGEFILEEXTENSION table[] = {
    {".zuf", IMAGEFILE_ZUF}, {".pcx", IMAGEFILE_PCX},        {".bmp", IMAGEFILE_BMP},        {".tif", IMAGEFILE_TIFF},
    {".jpg", IMAGEFILE_JPEG}, {".C08", IMAGEFILE_C08},       {".ps", IMAGEFILE_POSTSCRIPT},  {".eps", IMAGEFILE_POSTSCRIPT},
    {".epi", IMAGEFILE_POSTSCRIPT}, {".prn", IMAGEFILE_POSTSCRIPT}, {".pdf", IMAGEFILE_POSTSCRIPT},
    {".psd", IMAGEFILE_PSD}, {".zus", IMAGEFILE_ZUS},        {".zut", IMAGEFILE_ZUT},
  };
  return table;
}

// A type can be known by extension and still be missing here: .zut has a header reader and no
// whole-image load. The reverse holds for .psd and the PostScript types, which load but which
// ReadHeaderInfo refuses.
bool CImageFile::CanLoad(int type)
{
  switch (type)
  {
  case IMAGEFILE_PCX:
  case IMAGEFILE_TIFF:
  case IMAGEFILE_BMP:
  case IMAGEFILE_JPEG:
  case IMAGEFILE_ZUF:
  case IMAGEFILE_C08:
  case IMAGEFILE_POSTSCRIPT:
  case IMAGEFILE_ZUS:
  case IMAGEFILE_PSD: return true;
  default: return false;
  }
}

int CImageFile::GetFileType(const char* path)
{
  if (!path)
    return IMAGEFILE_UNKNOWN;
  std::string name(path);
  std::size_t slash = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "jobs.v2/scan" has no extension and is
  // unknown.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return IMAGEFILE_UNKNOWN;
  const std::string ext = name.substr(dot);
  auto sameNoCase = [](const std::string& a, const char* b) {
    // The four-iterator form of std::equal also requires equal lengths, so ".ps" does not match
    // ".psd". The casts are needed because toupper is undefined for negative char values, which
    // bytes above 127 can be.
    return std::equal(a.begin(), a.end(), b, b + std::strlen(b), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
  };
  for (const IMAGEFILEEXTENSION& entry : Extensions())
    if (sameNoCase(ext, entry.pszExt))
      return entry.nType;
  return IMAGEFILE_UNKNOWN;
}

void CImageFile::ReadHeaderInfo(const char* path, int type)
{
  if (type == 0)
    type = GetFileType(path);
  // Set before the switch, so the member names the type even when the format is refused.
  m_nFileType = type;
  // A size left from an earlier read of this object must not pass for this
  // file's: a header that states none is refused below, as its load is.
  m_nWidth = 0;
  m_nHeight = 0;
  switch (type)
  {
  case IMAGEFILE_PCX: ReadPcxInfo(path); break;
  case IMAGEFILE_TIFF: ReadTiffInfo(path); break;
  case IMAGEFILE_BMP: ReadBmpInfo(path); break;
  case IMAGEFILE_JPEG: ReadJpegInfo(path); break;
  case IMAGEFILE_ZUF: ReadZufInfo(path); break;
  case IMAGEFILE_C08: ReadC08Info(path); break;
  case IMAGEFILE_ZUT: ReadRawInfo(path); break;
  case IMAGEFILE_ZUS: ReadZusInfo(path); break;
  default: throw IDS_NOT_SUPPORT_FORMAT;
  }
  if (m_nWidth <= 0 || m_nHeight <= 0)
    throw IDS_FILE_BAD_DATA;
}

int CImageFile::Load(const char* path, CTiledImage* image, int type)
{
  if (type == 0)
    type = GetFileType(path);
  m_nFileType = type;
  // Cleared here so that the size from an earlier load by this object cannot be taken for this
  // one's.
  m_dImportWidth = m_dImportHeight = 0;
  // This test comes before any format loader runs, so a refused type leaves the image's old
  // content untouched.
  if (!CanLoad(type))
    throw IDS_FILE_TYPE_ERROR;
  switch (type)
  {
  case IMAGEFILE_PCX: LoadPcx(path, image); return type;
  case IMAGEFILE_TIFF: LoadTiffColorManaged(path, image); return type;
  case IMAGEFILE_BMP: LoadBmp(path, image); return type;
  case IMAGEFILE_JPEG: LoadJpeg(path, image); return type;
  case IMAGEFILE_ZUF: LoadZuf(path, image); return type;
  case IMAGEFILE_C08: LoadC08(path, image); return type;
  case IMAGEFILE_POSTSCRIPT: LoadPostScript(path, image); return type;
  // The image is not bound to an ink-channel file, so no caller may think so.
  case IMAGEFILE_ZUS: LoadZus(path, image); return 0;
  case IMAGEFILE_PSD: LoadPsd(path, image); return type;
  default: throw IDS_FILE_TYPE_ERROR;
  }
}

int CImageFile::Save(const char* path, CTiledImage* image, int type)
{
  if (type == 0)
    type = GetFileType(path);
  m_nFileType = type;
  switch (type)
  {
  case IMAGEFILE_PCX: SavePcx(path, image); return type;
  case IMAGEFILE_TIFF:
    // 1-bit layers use PackBits when the "PlexoTiff" option is set.
    SaveTiff(path, image, g_nPlexoTiff != 0 && image && image->m_nBits == 1 ? 32773 : 1);
    return type;
  case IMAGEFILE_BMP: SaveBmp(path, image); return type;
  // The tiled format is saved only through SaveZuf.
  case IMAGEFILE_ZUF: return type;
  case IMAGEFILE_C08: SaveC08(path, image); return type;
  case IMAGEFILE_ZUS: SaveZus(path, image, 1); return type;
  default: throw IDS_FILE_TYPE_ERROR;
  }
}

// --- Shared helpers ------------------------------------------------------------

bool CImageFile::IsGreyPalette(const RGBQUAD* palette)
{
  // No palette means grey, the same convention as m_pSavePalette.
  if (!palette)
    return true;
  for (int i = 0; i < 256; ++i)
    if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i)
      return false;
  return true;
}

int CImageFile::ClampDpi(int dpi)
{
  // Both limits are themselves accepted. A file that states no resolution and leaves 0 here also
  // gets 300.
  return dpi < 10 || dpi > 10000 ? 300 : dpi;
}

LONG CImageFile::DpiToPelsPerMeter(int dpi)
{
  return static_cast<LONG>(std::floor(dpi / 0.0254 + 0.5));
}

int CImageFile::PelsPerMeterToDpi(LONG pelsPerMeter)
{
  // Rounding makes the round trip exact for common values: 300 dpi is stored as 11811, which gives
  // 299.9994 and would become 299 if truncated.
  return static_cast<int>(std::floor(pelsPerMeter * 0.0254 + 0.5));
}

int CImageFile::ComputeLoadScale(std::int64_t width, std::int64_t height, int bits, double limitMegabytes)
{
  // The leading double makes the whole product floating point, so large sizes cannot overflow.
  // 1-bit images count as one byte per pixel, like 8-bit ones.
  double megabytes = (bits == 24 ? 3.0 : 1.0) * width * height / 1048576.0;
  if (megabytes <= limitMegabytes)
    return 1;
  // A 24-bit image of 10000 x 8000 is about 228.9 MB; divided by 2 that is 114.4, its root 10.7,
  // the factor 11. An image slightly over the limit can still get factor 1, as the root rounds
  // down below 1.5.
  return std::max(1, static_cast<int>(std::floor(std::sqrt(megabytes / limitMegabytes) + 0.5)));
}

// --- Whole-image save and load ---------------------------------------------------

void CImageFile::PrepareImageSave(CTiledImage* image)
{
  if (!image || !image->m_bTilesAllocated || image->m_nWidth <= 0 || image->m_nHeight <= 0)
    throw IDS_FILE_BAD_DATA;
  m_nWidth = image->m_nWidth;
  m_nHeight = image->m_nHeight;
  m_nBits = image->m_nBits;
  m_nDpi = image->m_nDpi;
  m_nPlanes = 1;
  // A grey 8-bit image is written without a palette; readers take it as grey.
  if (m_nBits == 24 || (m_nBits == 8 && IsGreyPalette(image->m_pPalette)))
    m_pSavePalette = nullptr;
  else
    m_pSavePalette = image->m_pPalette;

  // Must come before the settings and runs are copied, since it resets the settings and frees the
  // run lists.
  ClearLayerExtras();
  image->GetLayerSettings(m_LayerSettings);
  for (int i = 0; i < 2; ++i)
  {
    int n = image->m_pMaskRuns[i] ? std::max(0, image->m_nMaskRuns[i]) : 0;
    if (n > 0)
    {
      m_pMaskRuns[i] = std::make_unique<SCANRUN[]>(n);
      std::memcpy(m_pMaskRuns[i].get(), image->m_pMaskRuns[i].get(), sizeof(SCANRUN) * n);
    }
    // The count is replaced by the number of runs really copied, so the settings block and the
    // lists written with it agree even when the image has a count but no list.
    m_LayerSettings.nMaskRuns[i] = n;
  }
  BuildThumbnail(image, m_nBits == 8 ? m_pSavePalette : nullptr);
}

void CImageFile::FinishImageLoad(CTiledImage* image, bool applySettings)
{
  image->m_nDpi = ClampDpi(m_nDpi);
  if (applySettings)
  {
    image->SetLayerSettings(m_LayerSettings);
    for (int i = 0; i < 2; ++i)
    {
      int n = m_pMaskRuns[i] ? std::max(0, m_LayerSettings.nMaskRuns[i]) : 0;
      image->m_nMaskRuns[i] = n;
      // The list moves to the image without a copy, so this object no longer holds it after the
      // load.
      image->m_pMaskRuns[i] = n > 0 ? std::move(m_pMaskRuns[i]) : nullptr;
      m_pMaskRuns[i].reset();
    }
  }

  BITMAPINFOHEADER* h = image->m_pDibHeader;
  std::memset(h, 0, sizeof *h);
  h->biSize = 40;
  // The size comes from the image, not from m_nWidth and m_nHeight, which still hold the file's
  // full size after a reduced load.
  h->biWidth = image->m_nWidth;
  h->biHeight = image->m_nHeight;
  h->biPlanes = 1;
  h->biBitCount = image->m_nBits;
  h->biCompression = BI_RGB;
  h->biXPelsPerMeter = h->biYPelsPerMeter = DpiToPelsPerMeter(image->m_nDpi);
  RGBQUAD* pal = image->m_pPalette;
  if (image->m_nBits == 1)
  {
    // Colour 0xFFFFFFFF means none was set and is shown as black. Entry 0 is the white background,
    // entry 1 the layer colour, in the blue, green, red order of RGBQUAD.
    COLORREF c = image->m_crColor == 0xFFFFFFFF ? RGB(0, 0, 0) : image->m_crColor;
    pal[0] = {255, 255, 255, 0};
    pal[1] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  else if (image->m_nBits == 8)
  {
    // Without a file palette the entries become a grey ramp, which restores what PrepareImageSave
    // left out for a grey image.
    for (int i = 0; i < 256; ++i)
      pal[i] = m_pPalette ? m_pPalette[i] : RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
}

void CImageFile::TakeLoadOptions()
{
  if (m_bOwnLoadOptions)
    return;
  m_LoadOptions.bPreviewLoad = g_bPreviewLoad;
  m_LoadOptions.bJobImageLoad = g_bJobImageLoad;
}

void CImageFile::ReportReducedLoad(int factor)
{
  m_nLoadScale = factor;
  // m_nWidth and m_nHeight are still the full size here, because PlanImageLoad keeps the reduced
  // size in the plan alone.
  m_nSourceWidth = m_nWidth;
  m_nSourceHeight = m_nHeight;
  if (m_bOwnLoadOptions)
    return;
  g_nLoadScale = factor;
  g_nSourceWidth = m_nWidth;
  g_nSourceHeight = m_nHeight;
}

void CImageFile::LoadImage(const char* path, CTiledImage* image, const LOADCODEC& codec)
{
  image->FreeTiles();
  TakeLoadOptions();
  // The header must be read before the plan is made, which works from m_nWidth and m_nHeight. The
  // returned depth is the image's and may differ from the file's m_nBits.
  const int imageBits = codec.readHeader(path);
  // On this path codec.finish is not called, so loadWithoutRows has to allocate the image and do
  // its own closing work.
  if (codec.loadWithoutRows && codec.loadWithoutRows(image))
  {
    FinishImageLoad(image, codec.applySettings);
    return;
  }
  LOADPLAN plan = PlanImageLoad(imageBits, codec.reducible);
  image->AllocateTiles(plan.width, plan.height, imageBits, 4, 0, 0);
  std::string caption = imagefile_detail::MakeLoadCaption(path);
  std::optional<CTimedProgressCtrl> progress;
  if (plan.progress)
    progress.emplace(m_nHeight, caption.c_str());
  using imagefile_detail::RowBytesOf;
  // Room for the row as stored and as the image takes it, and slack behind
  // it for the strided store of reduced 1-bit rows. Apart from RowBuffer,
  // which decoders may use for themselves.
  std::vector<BYTE> row(static_cast<std::size_t>(std::max(RowBytesOf(m_nWidth, m_nBits), RowBytesOf(m_nWidth, imageBits))) +
                        4 * static_cast<std::size_t>(plan.factor) + 16);
  // Rows are decoded one after another even when a reduced load drops them, since decodeRow can
  // only deliver the next one. The loop ends early once the image is full: 1000 rows at factor 3
  // make 333, the last from file row 996, so rows 997 to 999 are not decoded.
  for (int y = 0; y < m_nHeight; ++y)
  {
    codec.decodeRow(row.data());
    bool more = StoreLoadedRow(image, plan, y, row.data(), codec.bottomUp);
    if (progress)
      StepOrBreak(*progress, y + 1);
    if (!more)
      break;
  }
  codec.finish();
  FinishImageLoad(image, codec.applySettings);
}

CImageFile::LOADPLAN CImageFile::PlanImageLoad(int imageBits, bool reducible)
{
  LOADPLAN plan;
  plan.width = m_nWidth;
  plan.height = m_nHeight;
  // A format that is not reducible ignores the preview and job flags, loads at full size and
  // follows m_bShowProgress.
  if (reducible && IsReducedLoad())
  {
    plan.factor = ComputeLoadScale(m_nWidth, m_nHeight, imageBits);
    if (plan.factor > 1)
    {
      // The division rounds down, so a strip 5 pixels wide at factor 11 would get width 0 without
      // the lower bound of 1.
      plan.width = std::max(1, m_nWidth / plan.factor);
      plan.height = std::max(1, m_nHeight / plan.factor);
    }
    // Reported for factor 1 too, so the figures of an earlier reduced load do not linger.
    ReportReducedLoad(plan.factor);
    plan.progress = m_LoadOptions.bJobImageLoad != FALSE;
  }
  else
    plan.progress = m_bShowProgress != FALSE;
  return plan;
}

bool CImageFile::StoreLoadedRow(CTiledImage* image, const LOADPLAN& plan, int fileRow, BYTE* row, bool bottomUp)
{
  const bool oneBit = image->m_nBits == 1;
  if (plan.factor == 1)
  {
    int y = bottomUp ? plan.height - 1 - fileRow : fileRow;
    if (oneBit)
      image->WriteRowBits(row, y);
    else
      image->WriteRow(row, y);
    return fileRow + 1 < plan.height;
  }
  // A row between two kept ones is dropped, but the caller must go on reading, hence true.
  if (fileRow % plan.factor != 0)
    return true;
  int k = fileRow / plan.factor;
  // The division left a remainder of rows that have no place in the image; this keeps them out if
  // a caller continues after false.
  if (k >= plan.height)
    return false;
  // Kept rows are counted from the start of the file, so with bottomUp and a height of 333, file
  // row 0 goes to image row 332 and file row 3 to 331.
  int y = bottomUp ? plan.height - 1 - k : k;
  // 1-bit rows keep whole groups of 8 pixels: bytes 0, factor, 2 x factor ...
  if (oneBit)
    image->WriteRowBitsStrided(row, y, plan.factor);
  else
    image->WriteRowStrided(row, y, plan.factor);
  return k + 1 < plan.height;
}

BYTE* CImageFile::RowBuffer(std::size_t bytes)
{
  // The buffer is zeroed only when it grows; a request that fits gets the earlier contents back.
  // Growing may move the memory, so a pointer from a previous call must not be used after a larger
  // request.
  if (m_rowBuffer.size() < bytes)
    m_rowBuffer.assign(bytes, 0);
  return m_rowBuffer.data();
}
