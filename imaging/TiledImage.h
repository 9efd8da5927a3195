#pragma once
// CTiledImage: the one raster type of the system. A 1-bit (packed, most
// significant bit first), 8-bit indexed or 24-bit (blue, green, red) image of
// any size, held in tiles that the tile memory (TileMemory.h) keeps in memory,
// pages to the swap file or reads on demand from the layer's own tiled file.
//
// Tile layout: the image is cut into bands of m_nInterleave x m_nTileHeight
// rows; within a band, tile row k holds the rows whose index leaves remainder k
// when divided by the interleave, in ascending order. So reading every fourth
// row of a band touches one tile row in four.
#include "imaging/LayerSettings.h"
#include "imaging/ScanRun.h"
#include "platform/core/Types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CTiledImage;

// Paging flags of a tile.
constexpr int TILE_IN_MEMORY = 1;      // pData holds the tile; the tile is in the LRU ring
constexpr int TILE_IN_FILE = 2;        // a valid copy is in the bound tiled file
constexpr int TILE_IN_SWAP = 4;        // a valid copy is in the swap file
constexpr int TILE_PACKED = 8;         // pData holds the packed form
constexpr int TILE_FILE_PACKED = 0x10; // the copy in the tiled file is packed
constexpr int TILE_SWAP_PACKED = 0x20; // the copy in the swap file is packed

// The pin word of a tile (IMAGETILE::nPinState): the number of pins in the
// low bits, and two marks.
constexpr std::uint32_t TILE_PIN_COUNT = 0x00FFFFFF;
constexpr std::uint32_t TILE_PIN_READY = 0x40000000; // unpacked bytes in memory: pins need no lock
constexpr std::uint32_t TILE_PIN_USED = 0x20000000;  // pinned since eviction last passed the tile

// One tile. Records live in their image's tile array and never move, because
// the LRU ring links them by address. The paging fields (pData, the lengths,
// nFlags, the ring links) belong to the tile memory and change under its
// lock, or while the tile is busy or pinned by the thread that changes them.
struct IMAGETILE
{
  int x = 0;      // first image column
  int y = 0;      // first image row
  int width = 0;  // pixels per row
  int rows = 0;   // rows in the tile
  int stride = 0; // bytes per tile row, padded to 4
  BYTE* pData = nullptr; // unpacked bytes, or packed while TILE_PACKED
  int nBytes = 0;        // unpacked size: stride x rows
  int nPackedLen = 0;    // packed length last read from file or swap; 0 once written or evicted
  int nMemBytes = 0;     // bytes held in memory now
  int nFileLen = 0;      // length of the tile's data in the bound tiled file
  int nFileSlot = 0;     // room reserved in the tiled file (0 = not known)
  int nFlags = 0;
  std::int64_t nFileOffset = 0; // offset of the tile's data in the bound tiled file
  int nSwapBlock = -1;          // first reserved swap block, -1 when none
  IMAGETILE* pOlder = nullptr;  // towards the least recently used end of the ring
  IMAGETILE* pNewer = nullptr;  // towards the most recently used end
  CTiledImage* pImage = nullptr;
  std::atomic<std::uint32_t> nPinState{0}; // pins and marks, TILE_PIN_*
  // Rows 0 .. nRowsFilled - 1 of pData hold the tile's bytes; the rest of a
  // new tile written row by row still holds what its buffer held before
  // (the whole-row CTilePin). Every other user of the tile sees it filled.
  std::atomic<int> nRowsFilled{0x7FFFFFFF};
  bool bBusy = false; // being read in, unpacked or written out (under the tile memory's lock)

  IMAGETILE() = default;
  IMAGETILE(const IMAGETILE&) = delete;
  IMAGETILE& operator=(const IMAGETILE&) = delete;
  // Leaves the ring and the memory totals, frees the data and the swap blocks.
  ~IMAGETILE();
};

// The point-sampled preview: preview pixel (i, j) shows image pixel
// (i x width / preview width, j x height / preview height). Longer side <= 240.
struct IMAGEPREVIEW
{
  int width = 0;
  int height = 0;
  std::vector<BYTE> pBits;
  int nBits = 8;  // the image's depth, but 8 for 1-bit images (one index per byte)
  int stride = 0; // ((width x nBits + 31) / 32) x 4
};

// A caller-owned read window over an image (see the pixel-cache operations).
struct PIXELCACHE
{
  std::unique_ptr<BYTE[]> buffer; // the window's storage; pBits points into it
  BYTE* pBits = nullptr;
  int width = 0;
  int height = 0;
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int stride = 0;
};

// The file a layer's tiles are read from on demand: the tiled (.zuf) file the
// layer was loaded from. The image model only seeks from the file's start and
// reads; the image-file subsystem's file object implements it.
class CTiledFileBinding
{
public:
  virtual ~CTiledFileBinding() = default;
  virtual void Seek(std::int64_t offset) = 0;
  // Bytes read; fewer than count at the end of the file.
  virtual UINT Read(void* buffer, UINT count) = 0;
  // The path, for the file exceptions of a failed read.
  virtual std::string GetFilePath() const = 0;
};

// Loads a file into an image: lays out the tiles, fills pixels, palette, dpi
// and the layer settings, and returns the file type (5 for the tiled format,
// whose binding it hands over in *binding). Installed by the image-file
// subsystem; CTiledImage::LoadFile throws IDS_FILE_TYPE_ERROR without one.
using ImageFileLoader = int (*)(const char* path, CTiledImage* image, std::unique_ptr<CTiledFileBinding>* binding);
void SetImageFileLoader(ImageFileLoader loader);

struct SEPRANGE
{
  int first; // first palette index
  int count; // consecutive indices
};

// The 1068-byte block of a device-independent bitmap header with its palette,
// laid out as display code expects it.
struct DIBHEADERBLOCK
{
  BITMAPINFOHEADER header;
  RGBQUAD palette[256];
  BYTE spare[4];
};
static_assert(sizeof(DIBHEADERBLOCK) == 1068);

class CTiledImage
{
public:
  CTiledImage();
  CTiledImage(const CTiledImage& src, BOOL progress = FALSE);
  CTiledImage& operator=(const CTiledImage&) = delete;
  virtual ~CTiledImage();
  virtual void Serialize() {}

  // Lays out a new image. Width or height <= 0 become 1000; bits 0..1 give 1,
  // 2..8 give 8, above give 24. A blank fill (1-bit 0, 8-bit low byte 255,
  // 24-bit 0xFFFFFF) touches no tile.
  void Create(int width, int height, WORD bits, DWORD fill);
  // Discards the old tiles and lays out a new grid; 0 takes the depth's default.
  void AllocateTiles(int width, int height, int bits, int interleave, int tileWidth, int tileHeight);
  void FreeTiles();
  void FillDibHeader(BITMAPINFOHEADER* hdr) const;
  // Loads a file through the installed loader; a tiled-format file stays bound.
  void LoadFile(const char* path);
  // Counts index use, sorts first..last by count, rewrites the pixels; returns
  // the first unused position (last + 1 when all are used), -1 when refused.
  int SortPaletteByUsage(int first, int last);
  void CopyPixelsFrom(const CTiledImage* src, BOOL progress);
  int GetRowBytes() const;
  int GetPaletteSize() const;

  // Tile access and paging.
  //
  // GetTileData: the tile's unpacked bytes, brought into memory as needed and
  // made the most recently used tile. Not pinned: the pointer is good until
  // the next fetch of any other tile, which may evict this one, so only a
  // program with a single thread on tiles may use it. Threads pin instead
  // (CTilePin in TileMemory.h), as every pixel operation here does.
  BYTE* GetTileData(IMAGETILE* tile);
  // PeekTileData: the tile's bytes as held (packed when TILE_PACKED), for the
  // tiled-file writer; it brings a tile in without unpacking it or moving it
  // in the ring, and returns null for a tile without bytes anywhere. Same
  // validity as GetTileData: for the saving thread while no other thread uses
  // the image.
  BYTE* PeekTileData(IMAGETILE* tile);
  // Reads the tile's copy in the bound tiled file (nFileLen bytes at
  // nFileOffset) into dst. Threads may read tiles of one image at once: the
  // binding's seek and read go under the image's own lock.
  void ReadTileFromFile(IMAGETILE* tile, BYTE* dst);
  IMAGETILE* GetTile(int index) { return &m_pTiles[index]; }
  int GetTileCount() const { return m_nTilesX * m_nTileRows; }
  // Tile holding pixel (x, y), which must lie inside the image.
  IMAGETILE* TileAt(int x, int y);
  // The blank byte of a tile that was never written: 0 for 1-bit, else 0xFF.
  BYTE GetBlankByte() const { return m_nBits == 1 ? 0x00 : 0xFF; }

  // Pixel values: a raw 24-bit value is blue + green x 256 + red x 65536; a
  // colour value is a COLORREF (red low) for 24-bit images and the raw value
  // (index, or 0/1) otherwise. Byte buffers hold one byte per 1-bit or 8-bit
  // pixel (readers give 0 or 1, writers take non-zero as 1) or three bytes
  // (blue, green, red); bit buffers are packed, most significant bit first.
  //
  // Plain operations address the image's own pixels. The part of a span or a
  // point outside the image is skipped, with the buffer position following,
  // so a bad coordinate never reaches memory outside a tile or the buffer.

  // Single pixels.
  void GetPixelRaw(DWORD* out, int x, int y);
  void SetPixelRaw(DWORD value, int x, int y);
  void GetPixelColor(DWORD* out, int x, int y);
  // Through the repeat: 0 done, -1 outside.
  int GetPixel(int x, int y, DWORD* out);
  int SetPixel(int x, int y, DWORD value);
  int GetPixelRawRepeat(int x, int y, DWORD* out);
  int SetPixelRawRepeat(int x, int y, DWORD value);

  // Row spans.
  void WriteRowSpan(const BYTE* src, int y, int x, int count);
  void WriteRowSpanStrided(const BYTE* src, int y, int x, int count, int step);
  void ReadRowSpan(BYTE* dst, int y, int x, int count);
  void WriteRowSpanBits(const BYTE* bits, int y, int x, int count);
  void WriteRowSpanBitsStrided(BYTE* bits, int y, int x, int count, int step);
  void ReadRowSpanBits(BYTE* bits, int y, int x, int count);
  void FillRowSpan(DWORD value, int y, int x, int count);
  // Column spans.
  void WriteColumnSpan(const BYTE* src, int x, int y, int count);
  void ReadColumnSpan(BYTE* dst, int x, int y, int count);
  void ReadColumnSpanBits(BYTE* bits, int x, int y, int count);
  void FillColumnSpan(DWORD value, int x, int y, int count);
  // Whole rows and columns.
  void WriteRow(const BYTE* src, int y) { WriteRowSpan(src, y, 0, m_nWidth); }
  void WriteRowStrided(const BYTE* src, int y, int step) { WriteRowSpanStrided(src, y, 0, m_nWidth, step); }
  void ReadRow(BYTE* dst, int y) { ReadRowSpan(dst, y, 0, m_nWidth); }
  void WriteRowBits(const BYTE* bits, int y) { WriteRowSpanBits(bits, y, 0, m_nWidth); }
  void WriteRowBitsStrided(BYTE* bits, int y, int step) { WriteRowSpanBitsStrided(bits, y, 0, m_nWidth, step); }
  void ReadRowBits(BYTE* bits, int y) { ReadRowSpanBits(bits, y, 0, m_nWidth); }
  void WriteColumn(const BYTE* src, int x) { WriteColumnSpan(src, x, 0, m_nHeight); }
  void ReadColumn(BYTE* dst, int x) { ReadColumnSpan(dst, x, 0, m_nHeight); }
  void ReadColumnBits(BYTE* bits, int x) { ReadColumnSpanBits(bits, x, 0, m_nHeight); }

  // Repeat-aware spans and rectangles, in the plane of the repeat.
  void ClipRowToRepeat(int* x, int y, int* count);
  int ClipRectToRepeat(int* x, int* y, int* w, int* h);
  void ReadRowRepeat(int x, int y, int count, BYTE* dst);
  void WriteRowRepeat(int x, int y, int count, BYTE* src); // src is scratch: reversed pieces stay reversed
  void GetRow(int x, int y, int count, BYTE* dst, DWORD fill);
  void GetRowClipped(int* x, int y, int* count, BYTE* dst);
  void PutRow(int x, int y, int count, BYTE* src);
  void GetRect(int x, int y, int w, int h, BYTE* dst, DWORD fill);
  void GetRectClipped(int* x, int* y, int* w, int* h, BYTE* dst);
  void PutRect(int x, int y, int w, int h, BYTE* src);
  void ReadRectRepeat(int x, int y, int w, int h, BYTE* dst);
  void FillRowRepeat(int x, int y, int count, DWORD value);
  void FillRectRepeat(int x, int y, int w, int h, DWORD value);

  // The pixel cache: a caller-owned read window for scattered reads nearby.
  BYTE* AttachPixelCache(int width, int height, PIXELCACHE* cache);
  void LoadPixelCache(RECT rect);
  int GetPixelCached(DWORD* out, int x, int y);
  int GetPixelCachedLoad(DWORD* out, int x, int y);

  // The repeat: maps a point of the plane to the image pixel it shows and
  // returns the orientation code (0 right, 1 left, 2 down a column, 3 up a
  // column, 4 outside).
  int MapRepeat(int* x, int* y);
  // The repeat unit's extent: {0, 0, width, height}, or an unbounded rectangle
  // for the plane-filling types.
  RECT GetRepeatExtent() const;

  int GetBytesPerPixel() const { return m_nBits == 24 ? 3 : 1; }

  // Rendering, scaled, into a device-independent bitmap or another image
  // (Render.h); 0 on success.
  int RenderToDib(const BITMAPINFOHEADER* hdr, BYTE* bits, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                  int sh, int repeatType, int mode);
  int RenderToImage(CTiledImage* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, int repeatType,
                    int mode);

  // The bookkeeping of every pixel write into a tile: the modified flag, the
  // tile's copies in the swap and tiled files no longer valid. Call it while
  // the tile is pinned (or fetched by the only thread); writers of one tile
  // may call it at the same time.
  void MarkTileWritten(IMAGETILE* tile);
  // Stores written pixels of row y, columns x .. x + count - 1, into the
  // preview; src holds them one byte (1-, 8-bit) or three bytes per pixel.
  // A preview pixel samples one image row, so writers of different rows
  // never store into the same preview bytes.
  void UpdatePreview(int y, int x, int count, const BYTE* src);

  // Layer settings as the image files carry them.
  void GetLayerSettings(LAYERSETTINGS& settings) const;
  void SetLayerSettings(const LAYERSETTINGS& settings);

  BOOL m_bModified = FALSE;
  int m_nOpacity = 100;
  int m_nSpare = 0;
  std::string m_pszDir;   // folder of the layer's file, empty for none
  std::string m_pszTitle; // file title without extension, empty for none
  int m_nFileType = 0;
  COLORREF m_crColor = 0xFFFFFFFF;
  int m_nSepType = 0;
  int m_nSepColors = 0;
  SEPRANGE m_aSepRange[50] = {};
  int m_nColorMaskMode = 0;
  int m_nProtectCount = 0;
  int m_nTargetCount = 0;
  BYTE m_aProtectColors[30] = {};
  BYTE m_aTargetColors[30] = {};
  int m_nMaskRuns[2] = {0, 0};
  std::unique_ptr<SCANRUN[]> m_pMaskRuns[2];
  RGBQUAD* m_pPalette = nullptr;           // 256 entries inside m_pDibHeader's block
  BITMAPINFOHEADER* m_pDibHeader = nullptr; // start of the 1068-byte block
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nDpi = 300;
  int m_nDropNum = 1;
  int m_nDropDen = 1;
  int m_nRepeatType = 1;
  WORD m_nBits = 8;
  BOOL m_bRepeat = FALSE;
  std::unique_ptr<CTiledFileBinding> m_pImageFile;
  int m_nRowStride = 0;
  std::unique_ptr<IMAGETILE[]> m_pTiles;
  int m_nTileWidth = 0;
  int m_nTileHeight = 0;
  int m_nTilesX = 0;
  int m_nTileRows = 0;
  std::unique_ptr<IMAGEPREVIEW> m_pPreview;
  int m_nInterleave = 4;
  BOOL m_bTilesAllocated = FALSE;
  PIXELCACHE* m_pPixelCache = nullptr; // not owned

private:
  void AllocateDibBlock();
  std::unique_ptr<DIBHEADERBLOCK> m_dibBlock;
  std::mutex m_fileReadLock; // the bound file's seek and read
};

// Checks the separation descriptor and clears it (type and count 0) unless it
// is a valid one of an 8-bit image.
void ValidateSeparation(CTiledImage* image);

// {count, index} pairs of SortPaletteByUsage; larger counts first.
struct PALETTECOUNT
{
  std::int64_t count;
  int index;
};
int ComparePaletteCount(const void* a, const void* b);
