#pragma once
// CImageFile: the one object through which raster image files are read and
// written. One object serves one file operation (a whole-image load or save,
// a header read, a rectangle read, or a row stream) and is destroyed after it;
// only a layer bound to its tiled file keeps its object, through the
// CTiledFileBinding interface the image model reads tiles with.
//
// The format is chosen from the file name's extension (GetFileType). Every
// format that has room for them carries the layer extras: layer settings,
// the two masking-line run lists and a small thumbnail (LayerExtras.cpp).
//
// Failures are thrown: string-table ids (IDS_FILE_TYPE_ERROR 57349,
// IDS_NOT_SUPPORT_FORMAT 57367, IDS_FILE_BAD_DATA 57368,
// IDS_NOT_SUPPORT_COMPRESSION 57369, IDS_USER_BREAK 57370), CFileException
// with the path, CMemoryException.
//
// Writers never write into the file they replace: they write a temporary file
// beside it and rename it over the target when the file is complete, so a
// failure at any point leaves the old file (or, after the rename, the new one).
// The one in-place writer, the .zuf save of a bound layer, keeps the same
// promise by writing only into space the file's current directory does not
// use and switching the header last.
#include "fileio/RawImage.h"
#include "imaging/LayerSettings.h"
#include "imaging/ScanRun.h"
#include "imaging/TiledImage.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// File types, from the extension (GetFileType) and as Load and Save return them.
constexpr int IMAGEFILE_UNKNOWN = 0;
constexpr int IMAGEFILE_PCX = 1;
constexpr int IMAGEFILE_TIFF = 2;
constexpr int IMAGEFILE_BMP = 3;
constexpr int IMAGEFILE_JPEG = 4;
constexpr int IMAGEFILE_ZUF = 5;
constexpr int IMAGEFILE_C08 = 6;
constexpr int IMAGEFILE_POSTSCRIPT = 8;
constexpr int IMAGEFILE_ZUT = 9;
constexpr int IMAGEFILE_ZUS = 10;
constexpr int IMAGEFILE_PSD = 11;

// A file-name extension GetFileType knows and the type it stands for. Names
// match it without regard to case; it is spelled as the file dialogs list it.
struct IMAGEFILEEXTENSION
{
  const char* pszExt; // with its dot
  int nType;
};

// What a whole-image load is asked to make instead of the whole image.
struct IMAGELOADOPTIONS
{
  // File-dialog and colour-dialog previews: a reduced copy of about 2 MB
  // without a progress window.
  BOOL bPreviewLoad = FALSE;
  // The print-job view places an image: a reduced copy with a progress
  // window.
  BOOL bJobImageLoad = FALSE;
};

// The program-wide defaults of the load options, and what the last reduced
// load that used them found. The single-threaded user-interface paths set
// the flags immediately before a load and clear them after it; a load whose
// CImageFile was not given options of its own (CImageFile::SetLoadOptions)
// takes the flags once, when it starts, and while either was set writes the
// reduction factor and the file's full size into the three values below.
// Loads on other threads give their options to their own object and read
// what it found from it, never from here.
extern BOOL g_bPreviewLoad;
extern BOOL g_bJobImageLoad;
extern int g_nLoadScale;
extern int g_nSourceWidth;
extern int g_nSourceHeight;

// Installs CImageFile::Load as the image model's loader, so that
// CTiledImage::LoadFile works. Call once at start-up; loading the library's
// dispatch code also installs it.
void InstallImageFileLoader();

// The 20-byte tail that follows a stored thumbnail (little-endian):
//   0  magic 0x87651234   4  width   8  height   12  0
//   16 byte count of the settings block that belongs to it (448)
constexpr DWORD THUMBNAIL_MAGIC = 0x87651234;
constexpr int THUMBNAIL_TAIL_SIZE = 20;
constexpr int THUMBNAIL_SIDE = 100; // samples per side at most
constexpr int THUMBNAIL_BUFFER_SIZE = THUMBNAIL_SIDE * THUMBNAIL_SIDE * 3 + THUMBNAIL_TAIL_SIZE;

constexpr std::size_t IMAGEFILE_IO_BUFFER_SIZE = 524288;

// "ICC profile load error!": the profiles a CMYK JPEG needs are missing.
constexpr int IDS_ICC_PROFILE_LOAD_ERROR = 61447;

// .zus ink data sizes.
constexpr int ZUS_MAX_CHANNELS = 20;
constexpr int ZUS_CHANNEL_LIST_SIZE = 21;
constexpr int ZUS_INK_ENTRY_SIZE = 25;
constexpr int ZUS_INK_TABLE_SIZE = 256 * ZUS_INK_ENTRY_SIZE;

// The "Option" "PlexoTiff" setting: 1-bit layers saved as TIFF use PackBits
// when it is non-zero. The application sets it at start-up.
extern int g_nPlexoTiff;

class CIccProfile;
class COutputIccProfile;

namespace tiff_detail {
struct TIFFSTATE;
struct TIFFROWLAYOUT;
}
namespace zuf_detail {
struct ZUFSTATE;
struct ZUFDIRENTRY;
class CZufSpace;
}

class CImageFile : public CTiledFileBinding
{
public:
  CImageFile();
  ~CImageFile() override;
  CImageFile(const CImageFile&) = delete;
  CImageFile& operator=(const CImageFile&) = delete;

  // --- Object life ---------------------------------------------------------
  // Closes the open file. A replacing write that was not committed is
  // dropped, leaving the old file; a file opened for writing in place gets
  // its buffered bytes first. Safe when nothing is open.
  void Close();
  // The end of a row-streaming read.
  void FinishRead() { Close(); }
  // Frees the I/O buffer, the read palette, row buffers, run lists and the
  // thumbnail; the open file stays open and the object stays usable.
  void FreeBuffers();

  // --- Dispatch -------------------------------------------------------------
  static int GetFileType(const char* path);
  // Every extension GetFileType knows, in the order the file dialogs list
  // them (PDF documents go to the PostScript import with .ps and .eps).
  static std::span<const IMAGEFILEEXTENSION> Extensions();
  // Load opens files of this type (the open dialogs list them).
  static bool CanLoad(int type);
  // Size, bits, dpi, palette and layer extras without pixels; type 0 takes the
  // type from the extension. Unhandled types throw IDS_NOT_SUPPORT_FORMAT; a
  // header that states no width or height throws IDS_FILE_BAD_DATA.
  void ReadHeaderInfo(const char* path, int type);
  // Empties the image, loads the whole file into it and returns the type
  // loaded (0 after a .zus file). Unhandled types throw IDS_FILE_TYPE_ERROR.
  int Load(const char* path, CTiledImage* image, int type);
  // Writes the whole image; type 5 (.zuf) returns 5 without writing. Unhandled
  // types throw IDS_FILE_TYPE_ERROR. Clears the image's modified flag.
  int Save(const char* path, CTiledImage* image, int type);

  // --- Load options -------------------------------------------------------------
  // Options for this object's whole-image loads, in place of the
  // program-wide defaults; its loads then leave the program-wide values
  // alone.
  void SetLoadOptions(const IMAGELOADOPTIONS& options)
  {
    m_LoadOptions = options;
    m_bOwnLoadOptions = true;
  }
  const IMAGELOADOPTIONS& GetLoadOptions() const { return m_LoadOptions; }

  // --- File access ------------------------------------------------------------
  // Opens the file with CFile open flags: with modeCreate it is created for
  // writing (CreateForWrite); otherwise an existing file is opened for
  // reading, or for reading and writing in place with modeReadWrite. A
  // failure throws CFileException with the path. Closes any open file first.
  void OpenHandle(const std::string& path, UINT flags);
  // Opens an existing file for reading.
  void OpenForRead(const std::string& path) { OpenHandle(path, CFile::modeRead); }
  // Creates the file for writing (and reading back when readBack is set). The
  // bytes go to a temporary file beside the target until CommitFile.
  void CreateForWrite(const std::string& path, bool readBack = false);
  // Writes what is buffered, closes the file and puts it in place.
  void CommitFile();
  // Exactly count bytes at the current position, or CFileException.
  void ReadChecked(void* buffer, UINT count);
  // Up to count bytes at the current position (fewer at the end of the file).
  UINT ReadUpTo(void* buffer, UINT count);
  // Writes through the I/O buffer; a short write is a CFileException (disk full).
  void WriteChecked(const void* buffer, UINT count);
  // Room for count bytes at the end of the pending writes, for a writer that
  // encodes straight into the I/O buffer; nullptr when count exceeds the
  // buffer (the caller then writes through WriteChecked).
  BYTE* WriteSpace(UINT count);
  void FlushBuffer();
  std::int64_t Seek(std::int64_t distance, int origin);
  std::int64_t Tell() const;
  // The open file's size; 0 when no file is open.
  std::int64_t GetFileSize64() const;
  bool IsOpen() const { return m_file.IsOpen(); }

  // CTiledFileBinding: the image model reads tiles of a bound tiled file.
  void Seek(std::int64_t offset) override;
  UINT Read(void* buffer, UINT count) override;
  std::string GetFilePath() const override { return m_strPath; }

  // --- Layer extras -----------------------------------------------------------
  // Default settings (colour -1, not separated, drop 1/1, repeat type 1, no
  // runs); frees the run lists the object holds.
  void ClearLayerExtras();
  // Builds the thumbnail rows and their tail for writing (m_pThumbnail,
  // m_nThumbnailBytes). palette: the 8-bit image's palette, nullptr for grey.
  void BuildThumbnail(CTiledImage* image, const RGBQUAD* palette);
  // The settings block in trailer order at the current write position: 448
  // bytes, 208 for kind 5.
  void WriteSettingsBlock(int kind);
  // Reads a trailer-order block of byteCount bytes at the current position.
  void ReadSettingsBlock(int kind, int byteCount);
  // The trailer of PCX and BMP files: run list 1, run list 2, settings block,
  // thumbnail rows and tail. Written only when a thumbnail exists.
  void WriteLayerExtras(int kind);
  // A thumbnail built by BuildThumbnail (not one read by a header reader).
  bool HasThumbnailToWrite() const;

  // --- PCX (PcxFile.cpp) --------------------------------------------------------
  void BeginPcxWrite(const char* path);
  void WritePcxRow(const BYTE* row);
  // One plane of a 24-bit row: width bytes, taken every third byte.
  void WritePcxPlane(const BYTE* plane);
  void EndPcxWrite();
  void SavePcx(const char* path, CTiledImage* image);
  // Header, palette, settings and thumbnail; the file stays open.
  void ReadPcxInfo(const char* path);
  void OpenPcxForRead(const char* path);
  void ReadPcxRow(BYTE* row);
  void ReadPcxRow24(BYTE* row); // blue, green, red pixels
  void ReadPcxExtras();
  void LoadPcx(const char* path, CTiledImage* image);

  // --- BMP (BmpFile.cpp) --------------------------------------------------------
  void BeginBmpWrite(const char* path);
  void WriteBmpRow(const BYTE* row); // rows last image row first
  void EndBmpWrite();
  void SaveBmp(const char* path, CTiledImage* image);
  // The 40-byte info header and colour table of the object's size, bits, dpi,
  // layer colour and save palette; returns the info size (40, 48 or 1064).
  int FillBitmapInfo(BITMAPINFOHEADER* header, RGBQUAD* palette) const;
  void ReadBmpInfo(const char* path);
  void OpenBmpForRead(const char* path);
  void ReadBmpRow(BYTE* row); // rows last image row first, whatever the file's order
  void ReadBmpExtras();
  void LoadBmp(const char* path, CTiledImage* image);
  // The inclusive rectangle as red, green, blue rows, top row first; the part
  // outside the image is white. Empty when x1 < x0 or y1 < y0.
  std::vector<BYTE> ReadBmpRect(const char* path, int x0, int y0, int x1, int y1);
  void SeekBmpPixel(int row, int column);

  // --- C08 (C08File.cpp) --------------------------------------------------------
  void ReadC08Info(const char* path);
  void OpenC08ForRead(const char* path);
  void ReadC08Row(BYTE* row);
  void LoadC08(const char* path, CTiledImage* image);
  // 8-bit images only: any other depth throws IDS_NOT_SUPPORT_COMPRESSION
  // before a file is touched.
  void SaveC08(const char* path, CTiledImage* image);
  void BeginC08Write(const char* path);
  void WriteC08Row(const BYTE* row);
  void EndC08Write();

  // --- TIFF (TiffFile.cpp) -------------------------------------------------------
  // The streaming writer: the caller sets size, bits, dpi, m_pSavePalette and
  // m_nCompression (1 or 32773) first. Bits other than 1, 8 and 24 throw
  // IDS_FILE_BAD_DATA; compression 5 throws IDS_NOT_SUPPORT_COMPRESSION.
  void BeginTiffWrite(const char* path);
  // One row as the image holds it (1-bit packed, 8-bit indices, 24-bit blue,
  // green, red); counts m_nRowsLeft down. The row is not changed.
  void WriteTiffRow(const BYTE* row);
  // Strips, extras, header area and strip tables; puts the file in place.
  void EndTiffWrite();
  void SaveTiff(const char* path, CTiledImage* image, int compression);
  // The own strip reader, for uncompressed and PackBits TIFF files with one
  // image. Header information: size, bits, compression, dpi, planes, palette
  // and extras; the file stays open.
  void ReadTiffInfo(const char* path);
  // Ready for ReadTiffRow (or ReadTiffPlaneRow for planar files). Refuses
  // other compressions (IDS_NOT_SUPPORT_COMPRESSION) and tiled files
  // (IDS_NOT_SUPPORT_FORMAT) here, before the caller writes anything.
  void OpenTiffForRead(const char* path, BOOL rowsOnly = FALSE);
  // The next row: 24-bit as blue, green, red; 1-bit inverted with m_bInvert.
  void ReadTiffRow(BYTE* row);
  // The next row of the current plane of a planar file into every third byte
  // of destination (plane 0 red, 1 green, 2 blue).
  void ReadTiffPlaneRow(BYTE* destination);
  // The whole file as rows of (bits x width + 7) / 8 bytes, 24-bit as blue,
  // green, red; an 8-bit file without a palette gets a grey ramp (reversed
  // when white is zero). The caller owns what it gets.
  void ReadTiffRaster(const char* path, std::unique_ptr<BYTE[]>* bits, std::unique_ptr<RGBQUAD[]>* palette,
                      int* width, int* height, int* bitsPerPixel, int* dpi);
  // The own strip reader's whole-image load (1-, 8- and 24-bit images as
  // stored).
  void LoadTiff(const char* path, CTiledImage* image);
  // The whole-image load of Load: 1- and 8-bit files of the own reader's
  // kind through LoadTiff (they keep their depth and palette); every other
  // TIFF libtiff reads colour-managed to 24 bits (CIccTiffReader, reduced by
  // its own rules), with the file's layer extras applied.
  void LoadTiffColorManaged(const char* path, CTiledImage* image);
  // A 1- or 8-bit TIFF the own strip reader decodes.
  bool IsOwnIndexedTiff(const char* path);
  // libtiff's client I/O over this object's open file (TiffClientIo.cpp):
  // bytes moved, 0 when no file is open.
  std::int64_t TiffReadProc(void* buffer, std::int64_t size);
  std::int64_t TiffWriteProc(const void* buffer, std::int64_t size);

  // --- Ink-channel TIFF .zus (ZusFile.cpp) ------------------------------------------
  // A TIFF of the own writer whose pixels are inks: the ink data below are set
  // by the caller before a save and filled by ReadZusInfo.
  void SaveZus(const char* path, CTiledImage* image, int compression = 1);
  void BeginZusWrite(const char* path);
  // As WriteTiffRow, without counting m_nRowsLeft down (the caller does);
  // 1-bit PackBits rows get the bits beyond the width cleared.
  void WriteZusRow(const BYTE* row);
  void EndZusWrite();
  void ReadZusInfo(const char* path);
  void OpenZusForRead(const char* path, BOOL rowsOnly = FALSE);
  // The next stored row.
  void ReadZusRow(BYTE* row);
  // The next row as ink values: channel-count bytes per pixel, 0..255.
  // row must hold width x max(channels, bytes of a stored pixel) bytes.
  void ReadZusInkRow(BYTE* row);
  // The next row for display: direct rows as blue, green, red mixes of
  // their inks; indexed rows as stored (24-bit colour rows as blue, green,
  // red, like every row the image model takes).
  void ReadZusRgbRow(BYTE* row);
  void CloseZus();
  void LoadZus(const char* path, CTiledImage* image);
  // Channel count (byte 0 of m_InkChannels), bounded to 20.
  int GetZusChannels() const;
  // The direct form: one percent amount per channel and pixel.
  bool IsZusDirect() const { return m_nInkKind == 3 && m_nInkMode == 1; }

  // --- Raw cache .zut (RawFile.cpp) ------------------------------------------------
  void ConvertPcxToRaw(const char* source, const char* rawPath);
  // RGB and grey as red, green, blue; CMYK as its inks (4 bytes).
  void ConvertJpegToRaw(const char* source, const char* rawPath);
  // rowsWritten, when given, hears of the rows as they reach the file.
  void ConvertZusToRaw(const char* source, const char* rawPath, const RawRowsWritten& rowsWritten = {});
  // m_nWidth and m_nHeight from the header; closes.
  void ReadRawInfo(const char* path);
  void OpenRawForRead(const char* path);
  void SeekRawPixel(int row, int column);
  // The inclusive rectangle, cleared to zero where the file has no pixels.
  std::unique_ptr<BYTE[]> ReadRawRect(const char* path, int x0, int y0, int x1, int y1);
  // A rectangle of a BMP or .zut file; other types throw IDS_FILE_TYPE_ERROR.
  std::unique_ptr<CRawImage> ReadRect(const char* path, int x0, int y0, int x1, int y1);

  // --- Tiled layer format .zuf (ZufFile.cpp) ---------------------------------------
  void ReadZufInfo(const char* path);
  // Binds the image to the file: reads the directory, lays out the tiles and
  // points each stored tile at its bytes; no tile data is read. The file
  // stays open for reading and writing.
  void LoadZuf(const char* path, CTiledImage* image);
  // mode 0: in place, on the image's bound object with its file open; mode 1:
  // a new file that the image is bound to afterwards; mode 2: a copy, the
  // image stays bound to its old file. Every mode leaves the old file
  // readable at every instant: new bytes go to space the current directory
  // does not use (or to a temporary file), and the header that switches to
  // them is written last.
  void SaveZuf(const char* path, CTiledImage* image, int mode);
  // Writes the tile table, the blocks and the directory at endOffset, makes
  // them durable, then writes the header at 0 and makes that durable.
  void WriteZufDirectory(std::int64_t endOffset, CTiledImage* image);

  // --- JPEG (JpegFile.cpp), read only --------------------------------------------------
  // Opens the file at its start; refuses a file not starting with FF D8
  // (IDS_FILE_BAD_DATA).
  void OpenJpeg(const char* path);
  // Size, depth (8 for grey, else 24), the stated resolution and the
  // extras appended after the image; closes the file.
  void ReadJpegInfo(const char* path);
  // The extras trailer of the open file; closes it.
  void ReadJpegExtras(bool readThumbnail);
  // RGB and CMYK (through the default profiles) as 24 bits, grey as 8 bits.
  // A stream libjpeg cannot decode is IDS_FILE_BAD_DATA; a CMYK file without
  // the profiles IDS_ICC_PROFILE_LOAD_ERROR.
  void LoadJpeg(const char* path, CTiledImage* image);
  // The CMYK-to-screen transform, built once per object: 1 when it exists.
  int CreateCmykTransform();
  void DeleteCmykTransform();

  // --- Formats whose readers are not in this build yet ----------------------------
  // (FormatsToCome.cpp: each throws IDS_NOT_SUPPORT_FORMAT.)
  void LoadPostScript(const char* path, CTiledImage* image);

  // --- Photoshop (PsdReader.cpp) ----------------------------------------------------
  // The merged image as 24 bits through CPsdReader; its failures are its
  // texts (CMessageException). Reduced only in job loads.
  void LoadPsd(const char* path, CTiledImage* image);

  // --- Helpers shared by the formats ------------------------------------------
  // An 8-bit palette whose entry i is (i, i, i) for every i.
  static bool IsGreyPalette(const RGBQUAD* palette);
  // Resolutions below 10 or above 10000 dpi become 300.
  static int ClampDpi(int dpi);
  // dpi / 0.0254, rounded to the nearest (300 -> 11811), and back.
  static LONG DpiToPelsPerMeter(int dpi);
  static int PelsPerMeterToDpi(LONG pelsPerMeter);
  // The reduction factor of a reduced load: 1 up to limitMegabytes of
  // pixels, else sqrt(MB / limitMegabytes) rounded to the nearest.
  static int ComputeLoadScale(std::int64_t width, std::int64_t height, int bits, double limitMegabytes = 2.0);

  // --- Members (the names every format uses) ------------------------------------
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBits = 24;
  int m_nDpi = 300;
  int m_nPlanes = 1;        // 2: a 24-bit PCX with three colour planes per row
  int m_nCompression = 1;   // TIFF and .zus compression code
  std::unique_ptr<RGBQUAD[]> m_pPalette; // read from a file: 256 entries; absent when none
  const RGBQUAD* m_pSavePalette = nullptr; // palette to write, not owned; nullptr for grey
  BOOL m_bInvert = FALSE;   // 1-bit rows are inverted while read
  LAYERSETTINGS m_LayerSettings;
  std::unique_ptr<SCANRUN[]> m_pMaskRuns[2]; // the run lists read or to write
  std::unique_ptr<BYTE[]> m_pThumbnail;
  int m_nThumbnailBytes = 0;
  int m_nRowsLeft = 0;
  BOOL m_bShowProgress = TRUE;
  int m_nFileType = 0; // type of the last dispatch
  // What this object's last reduced load found: the reduction factor (1 when
  // none) and the file's full size. Loads without reduction leave them.
  int m_nLoadScale = 1;
  int m_nSourceWidth = 0;
  int m_nSourceHeight = 0;
  // A job-import load of a colour-managed TIFF: the full size in centimetres
  // at the file's untruncated resolution; 0 from every other load.
  double m_dImportWidth = 0, m_dImportHeight = 0;

  // Ink data of a .zus: set by the caller before a save, filled by
  // ReadZusInfo. m_InkChannels: byte 0 the channel count (at most 20), bytes
  // 1..20 the ink id of each channel. m_InkTable: 256 entries of 25 bytes
  // (blue, green, red of the mix, 0, ink count, 20 amounts in percent in
  // channel order), one per palette index.
  BYTE m_InkChannels[ZUS_CHANNEL_LIST_SIZE] = {};
  BYTE m_InkTable[ZUS_INK_TABLE_SIZE] = {};
  int m_nInkKind = -1; // tag 40016
  int m_nInkMode = 0;  // tag 40017
  // Kept for colour combine from files of other software: the colour records
  // of tag 40015 (256 x 592 bytes + 8), the preview of tag 40018 (its width,
  // height, bits and pixel rows) and the 257 bytes of tag 40019.
  std::vector<BYTE> m_ZusColorRecords;
  int m_nZusPreviewWidth = 0;
  int m_nZusPreviewHeight = 0;
  int m_nZusPreviewBits = 0;
  std::vector<BYTE> m_ZusPreview;
  std::vector<BYTE> m_ZusIndexFlags;

  // The .zut header of the open or last read raw cache file.
  RAWHEADER m_RawHeader;

protected:
  // Whole-image save and load steps shared by the formats.
  void PrepareImageSave(CTiledImage* image);
  void FinishImageLoad(CTiledImage* image, bool applySettings);

  // A format's part of a whole-image load: its header reader and its row
  // decoder. LoadImage does the rest for every format alike: the load plan
  // and its reduction, the image's tiles, the rows stored in order, progress
  // and Esc, and the common end of a load.
  struct LOADCODEC
  {
    // Opens the file at its first row and reads the header (size, bits, dpi,
    // palette); returns the bits of the image the rows make.
    std::function<int(const char* path)> readHeader;
    // The next row in file order, as the image holds it.
    std::function<void(BYTE* row)> decodeRow;
    // After the rows (all of them, or those a reduced load needs): extras,
    // closing.
    std::function<void()> finish;
    // Formats that can fill the image without rows in some loads (a stored
    // preview) do it here and return true.
    std::function<bool(CTiledImage* image)> loadWithoutRows;
    bool reducible = true;     // the reduced loads apply
    bool bottomUp = false;     // file rows run from the last image row up
    bool applySettings = true; // the file's layer settings go to the image
  };
  void LoadImage(const char* path, CTiledImage* image, const LOADCODEC& codec);

  // A whole-image load: the size the image is allocated with, the reduction
  // factor and whether a progress window is shown.
  struct LOADPLAN
  {
    int factor = 1;
    int width = 0;
    int height = 0;
    bool progress = false;
  };
  // The plan for an image of imageBits from the open file's size, under the
  // load's options; reduced loads report their factor and the full size.
  LOADPLAN PlanImageLoad(int imageBits, bool reducible);
  // The options of a load that starts now: the object's own, or else the
  // program-wide defaults as they are at this moment.
  void TakeLoadOptions();
  bool IsReducedLoad() const { return m_LoadOptions.bPreviewLoad || m_LoadOptions.bJobImageLoad; }
  // A reduced load's figures: into the object, and into the program-wide
  // values when the load runs on the defaults.
  void ReportReducedLoad(int factor);
  IMAGELOADOPTIONS m_LoadOptions;
  bool m_bOwnLoadOptions = false;
  // Stores file row fileRow (in file order) of a load; row is scratch with
  // room for the strided 1-bit store. Returns false once every row of the
  // image is filled. bottomUp: file rows run from the last image row upwards.
  bool StoreLoadedRow(CTiledImage* image, const LOADPLAN& plan, int fileRow, BYTE* row, bool bottomUp);
  // Row scratch of at least bytes, zero-filled, with slack for strided stores.
  BYTE* RowBuffer(std::size_t bytes);

  // Finds and reads the trailer extras whose tail ends at tailEnd. The run
  // lists and settings must lie at or after dataEnd. Returns false when the
  // tail is not there (no extras); inconsistent trailers throw.
  bool ReadTrailerExtras(int kind, std::int64_t tailEnd, std::int64_t dataEnd, int minSide, bool readRuns,
                         bool readThumbnail);

  // Buffered reading for the row decoders: refills the I/O buffer, false at
  // the end of the file.
  bool FillReadBuffer();
  void EnsureBuffer();
  // Reads at an offset straight into the caller's memory, for scattered reads
  // that read-ahead would only slow down.
  UINT ReadAt(std::int64_t offset, void* buffer, UINT count);

  void ReadPcxHeader(bool headerReader);
  // Where the open PCX file's pixel data ends at the earliest.
  std::int64_t PcxDataEnd() const;
  void DecodePcxRow();
  void EncodePcx(const BYTE* src, int count, int step, BYTE invert);
  void ReadBmpHeader(bool headerReader);
  void ReadC08Header();

  CFile m_file;
  std::string m_strPath;     // the path the caller named
  std::string m_strTempPath; // the file being written, until CommitFile
  std::string m_strTarget;   // where CommitFile puts it
  int m_nMode = 0;           // 0 idle, 1 writing, 2 reading
  std::int64_t m_nFileSize = 0;

  // The I/O buffer: read-ahead or pending writes. Left uninitialised, so a
  // short file touches only the bytes it fills.
  class CIoBuffer
  {
  public:
    BYTE* data() { return m_p.get(); }
    std::size_t size() const { return m_n; }
    BYTE& operator[](std::size_t i) { return m_p[i]; }
    void Allocate(std::size_t n)
    {
      if (m_n < n)
      {
        m_p.reset(new BYTE[n]);
        m_n = n;
      }
    }
    void Release()
    {
      m_p.reset();
      m_n = 0;
    }

  private:
    std::unique_ptr<BYTE[]> m_p;
    std::size_t m_n = 0;
  };
  CIoBuffer m_ioBuffer;
  std::size_t m_nBufPos = 0;    // next unread byte (reading)
  std::size_t m_nBufFill = 0;   // bytes held
  bool m_bWritePending = false; // the buffer holds bytes not yet written

  std::vector<BYTE> m_rowBuffer;    // a loaded or saved row
  std::vector<BYTE> m_decodeBuffer; // a decoded PCX row (all planes)

  int m_nRowBytes = 0;               // bytes of a row in memory
  int m_nFileRowBytes = 0;           // bytes of a row in the file (PCX: decoded; BMP: stride)
  int m_nBytesPerLine = 0;           // PCX bytes per line of one plane
  std::int64_t m_nDataOffset = 0;    // first pixel byte of the open file
  bool m_bTopDown = false;           // BMP rows stored top row first
  int m_nNextFileRow = 0;            // BMP rows delivered so far
  bool m_bPcxPalette = false;        // an 8-bit PCX had its 769-byte palette

  // TIFF and .zus (TiffFile.cpp, ZusFile.cpp): the strip plan of the writer,
  // the header and row decoder of the reader, the libtiff handle.
  friend class CImageFileTiffSource;
  tiff_detail::TIFFSTATE& Tiff();
  std::unique_ptr<tiff_detail::TIFFSTATE> m_pTiffState;
  void BeginTiffStream(const char* path, bool zus);
  void WriteTiffStreamRow(const BYTE* row);
  void EndTiffStream();
  void ReadTiffHeaderInfo(const char* path, bool zus);
  void ReadTaggedExtras(int kind, int minSide);
  // The layer extras of a TIFF the own header reader understands; files it
  // does not understand carry none. The file is closed afterwards.
  void ReadTiffExtrasOnly(const char* path);
  // Starts the strip decoders on the rows of the open file's layout.
  void StartTiffRows(const tiff_detail::TIFFROWLAYOUT& layout);
  void CloseTiffHandle(); // TiffClientIo.cpp

  // JPEG (JpegFile.cpp): the decoder of the open file, the CMYK transform
  // and its two profiles.
  struct JPEGSTATE;
  struct JPEGSTATEDELETER
  {
    void operator()(JPEGSTATE* state) const; // JpegFile.cpp, where the type is whole
  };
  std::unique_ptr<JPEGSTATE, JPEGSTATEDELETER> m_pJpeg;
  std::unique_ptr<CIccProfile> m_pScreenProfile;
  std::unique_ptr<COutputIccProfile> m_pCmykProfile;
  void* m_hCmykTransform = nullptr;
  void StartJpegDecoder();
  void ReadJpegScanline();
  void CloseJpeg();

  // .zuf (ZufFile.cpp): the tile table being written, the output of a copy.
  std::unique_ptr<zuf_detail::ZUFSTATE> m_pZufState;
  zuf_detail::ZUFSTATE& Zuf();
  // Reads the header and the directory of the open file; returns the
  // directory's offset.
  std::int64_t ReadZufDirectory(std::vector<BYTE>& directory, int& entries);
  // The entries the header read and the load take alike (palette, settings,
  // run lists); false for any other tag.
  bool ReadZufExtrasEntry(const zuf_detail::ZUFDIRENTRY& e, std::int64_t fileSize);
  // Marks what the open file's current directory references.
  void CollectZufSpace(zuf_detail::CZufSpace& space, CTiledImage* image);
  void ZufWriteAt(CFile& file, std::int64_t offset, const void* data, std::size_t count);
  // Tile table, blocks and directory as they are written at offset.
  std::vector<BYTE> BuildZufTail(std::int64_t offset, CTiledImage* image, int* entries, std::int64_t* directoryOffset);
  void WriteZufTail(CFile& file, std::int64_t offset, CTiledImage* image);
};
