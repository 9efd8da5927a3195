#pragma once
// Band rendering: the job rows of one band, item by item, into the band's
// 8-bit ink channel buffers. For each item the band needs, the source window
// is fetched from the print source cache, mirrored and turned into print
// orientation, converted to the printer's CMYK through Little CMS, limited in
// total ink, separated into the job channels the item feeds and replicated to
// printer dots across and down. Later items overwrite earlier ones.
//
// Geometry of one item in print orientation ("rotated source"): A source
// pixels across (the source rectangle's width, its height for 90 and 270),
// L along. Dot column c of the item shows rotated-source column c x A / Wd
// and item row k shows rotated-source row k x L / Lr (integer division), so
// every source column and row is printed when the item is enlarged, each
// over its share of dots, and the last one reaches the item's last dot.
//
// Colour conversion and ink limiting run once per source row; rows are
// replicated after separation. A band's source rows may be spread over
// several threads (SetThreads): each thread converts its own rows into its
// own scratch and writes its own destination rows, so the band is the same
// bytes at any thread count. The transforms are built once per job and only
// read here (Little CMS transforms serve any number of threads at once).
#include "fileio/RawImage.h"
#include "platform/core/Types.h"
#include "rip/PrintSource.h"

#include <lcms2.h>

#include <functional>
#include <vector>

class CPrintSourceCache;

constexpr int BAND_MAX_ITEM_INKS = 32;
constexpr int BAND_MAX_CHANNELS = 10;

// The inclusive rectangle of source pixels a band needs of one item.
struct BANDWINDOW
{
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What band rendering reads of one print item.
struct BANDITEM
{
  const char* pszFile = nullptr; // the source cache's key: the file,
  int nPage = 0;                 // and for a PostScript document the page
  double dXRes = 0, dYRes = 0;   // and the resolution it is rendered at
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // source rectangle, inclusive
  int nRotation = 0;             // 0, 90, 180 or 270 degrees, clockwise
  BOOL bMirror = FALSE;          // mirrored left to right before turning
  int nX = 0;                    // first dot column, from the job's left edge
  int nY = 0;                    // first job row
  int nWidth = 0;                // width in dots
  int nLength = 0;               // length in rows
  // (job channel, index of the item's ink = byte of the source pixel)
  int nPairs = 0;
  int aPairs[BAND_MAX_ITEM_INKS][2] = {};

  PRINTSOURCE Source() const { return PRINTSOURCE(pszFile ? pszFile : "", nPage, dXRes, dYRes); }
};

// The band the rows go to.
struct BANDTARGET
{
  BYTE* apChannels[BAND_MAX_CHANNELS] = {}; // per job channel, band row 0 column 0
  int nChannels = 0;
  int nStride = 0;      // bytes per band row (the job's row width W)
  int nRows = 0;        // rows the buffers hold
  int nLeftOffset = 0;  // dots before the job's first column
};

// The job's colour settings for rendering.
struct BANDCOLOR
{
  cmsHTRANSFORM hRgbToCmyk = nullptr;  // 8-bit RGB to 8-bit CMYK, or none
  cmsHTRANSFORM hCmykToCmyk = nullptr; // 8-bit CMYK to 8-bit CMYK, or none
  BOOL bAdjustInk = FALSE;
  int nInkLimit = 1020; // total ink of a pixel, 0..255 per value
};

// The window of an item's source that item rows start..end (job rows) need:
// the whole width across, and along the source rows or columns those rows
// show, read from the far end for 180, for 270 and for a mirrored 90.
// Clamped to the source rectangle.
BANDWINDOW MapBandToSource(const BANDITEM& item, int start, int end);

// Total-ink limit: every pixel of n values whose sum exceeds limit gets each
// value v replaced by v x limit / sum (integer division).
void LimitInk(BYTE* pixels, int count, int n, int limit);

class CBandRenderer
{
public:
  CBandRenderer(CPrintSourceCache& cache, const BANDCOLOR& color);
  CBandRenderer(const CBandRenderer&) = delete;
  CBandRenderer& operator=(const CBandRenderer&) = delete;

  // Threads one band's source rows are spread over (1 by default).
  void SetThreads(int threads);
  // Called once per source row converted (the pipeline's progress event);
  // may be called from several threads.
  void SetProgress(std::function<void()> progress) { m_progress = std::move(progress); }
  // Called with an item's source, in place of the cache's Release, when the
  // item has been rendered to its last row (on the rendering thread), so the
  // owner of the references can count what it still holds.
  void SetRelease(std::function<void(const PRINTSOURCE&)> release) { m_release = std::move(release); }

  // Renders job rows first..last (last clamped to jobLength - 1) into the
  // target, whose row 0 is job row first. An item whose last row lies in the
  // band releases its file. Returns FALSE when a source wait was abandoned
  // (the cache's abort check); failures of the cache are thrown.
  BOOL RenderBand(const std::vector<BANDITEM>& items, int first, int last, int jobLength, const BANDTARGET& target);

  // Converts the turned piece (the window of item rows start..end) and
  // writes item rows start..end into the target from band row firstBandRow,
  // at column firstColumn.
  void ConvertAndSeparateRows(const CRawImage& piece, const BANDITEM& item, const BANDWINDOW& window, int start,
                              int end, int firstColumn, int firstBandRow, const BANDTARGET& target);

private:
  CPrintSourceCache& m_cache;
  BANDCOLOR m_color;
  int m_nThreads = 1;
  std::function<void()> m_progress;
  std::function<void(const PRINTSOURCE&)> m_release;
};
