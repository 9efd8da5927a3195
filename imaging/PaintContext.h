#pragma once
// CPaintContext: the one drawing context of the program. The single instance
// g_paintContext lives from program start to exit; tools, filters and panels
// reach it directly. It holds the current tool, the target image and fill
// colour of the painting primitives, the colour-model tables, the film mark
// bitmaps and the screening objects.
//
// The primitives (spans, rectangles, ellipses, brush dots, thick lines) write
// through the image's repeat and honour the selection of the active design
// document (AppState().m_pSelectionSource, counted while m_bRegionValid is
// set) and, on 1- and 8-bit targets, the image's protected colours.
// User-interface thread only.
#include "platform/core/Types.h"

#include <memory>
#include <string>

class CDC;
class CPaintTool;
class CScreening;
class CTiledImage;

// Rows the round-dot cache holds: round dots up to this size are stamped from
// the cache, larger ones as filled ellipses.
constexpr int DOT_CACHE_ROWS = 125;

// The round brush dot cache, shared by all callers: row offsets and widths of
// the last computed dot of size 11..DOT_CACHE_ROWS, and that size (-1 when
// nothing is cached).
extern int g_anDotSpanOffset[DOT_CACHE_ROWS];
extern int g_anDotSpanWidth[DOT_CACHE_ROWS];
extern int g_nDotSpanSize;

// Tools live above the engine, so the tool layer tells the paint context how
// to hand a traced point to a tool (CPaintTool::OnTracePoint(x, y, n)).
using TracePointHandler = int (*)(CPaintTool* tool, int x, int y, int n);
void SetTracePointHandler(TracePointHandler handler);

// The screening subsystem owns how a screening object is destroyed; the paint
// context calls this for m_pScreening when it is destroyed or reset.
using ScreeningReleaser = void (*)(CScreening* screening);
void SetScreeningReleaser(ScreeningReleaser releaser);

class CPaintContext
{
public:
  CPaintContext();
  ~CPaintContext();
  CPaintContext(const CPaintContext&) = delete;
  CPaintContext& operator=(const CPaintContext&) = delete;

  // Puts the object back into its state right after construction (tables,
  // target, colour, marks, tools cleared but not deleted, the dot cache
  // emptied), for tests that need a fresh context.
  void Reset();

  // --- Painting primitives -------------------------------------------------
  // Colours: a palette index (low byte) for 1- and 8-bit targets, a COLORREF
  // for 24-bit targets.

  // Sets the target and fill colour, then FillTargetSpan.
  void FillSpan(CTiledImage* image, int colour, int x, int y, int len);
  // Fills len pixels of row y from x of the target.
  void FillTargetSpan(int x, int y, int len);
  // Writes given pixels (one byte each for 1- and 8-bit images, B, G, R for
  // 24-bit) where the selection (mask value 0) and the protected colours
  // allow; 0 when written, -1 when nothing could be.
  static int PutSpanMasked(CTiledImage* image, int x, int y, int len, const BYTE* pixels);
  // The rectangle x = l..r-1, y = t..b-1 (corners in any order). Returns 0.
  int FillRect(CTiledImage* image, int colour, int l, int t, int r, int b);
  int FillTargetRect(int l, int t, int r, int b);
  // The filled ellipse inside the box l..r-1, t..b-1. Returns 0.
  int FillEllipse(CTiledImage* image, int colour, int l, int t, int r, int b);
  // Left offset of every row of a filled ellipse width x height whose box
  // starts at 0 (a negative width shifts it left by its magnitude). Writes
  // at most |height| + 1 values and returns how many it wrote.
  static int EllipseSpanTable(int* out, int width, int height);
  // A brush dot of the pen tip (AppState().m_bSquareTip) centred on (x, y).
  int DrawDot(CTiledImage* image, int colour, int x, int y, int size);
  int DrawDotAt(CTiledImage* image, int colour, int x, int y, int size);
  int FillTargetDot(int x, int y, int size);
  // A line of brush dots of the given width; in trace mode the points go to
  // the current tool instead.
  int DrawThickLine(CTiledImage* image, int colour, int x1, int y1, int x2, int y2, int width);
  // Hands every point of the line to tool, which must be the current tool;
  // -1 otherwise. Paints nothing.
  int TraceLineToTool(int x1, int y1, int x2, int y2, CPaintTool* tool);

  // --- Services the primitives and conversions need ------------------------
  // (The other services for tools and views come with the tool layer.)

  // Copies the layer settings (separation, colour, opacity, file type, dpi,
  // drop, repeat) and, for equal depths other than 24, the palette.
  static void CopyImageSettings(CTiledImage* dst, const CTiledImage* src);
  void SeedRandom(int seed) { m_nRandState = seed; }
  // The next value 0..32767 of the program's random sequence.
  int NextRandom();

  // --- Colour models (ColorModels.cpp) --------------------------------------

  // Fills m_abBlackGeneration and m_abUnderColorRemoval (percentages).
  void BuildBlackGeneration(int blackStart, BOOL enable, int ucr);
  // C in byte 0, M in byte 1, Y in byte 2, K in byte 3; out = B, G, R.
  void CmykToBgr(DWORD cmyk, BYTE out[3]) const;
  // Stored-pixel colour 0x00RRGGBB; out = 255 - C, 255 - M, 255 - Y, 255 - K.
  void RgbToCmyk(DWORD colour, BYTE out[4]) const;
  void LabToXyz(const double lab[3], double xyz[3]) const;
  // Linear light 0..1 to the encoded value 1/1023..1 through the tone table.
  double LinearToSrgb(double x) const;
  // Linear R, G, B of a Lab colour (before encoding; may leave 0..1).
  void LabToLinearRgb(double out[3], const double lab[3]) const;
  // Encoded R, G, B, each 1/1023..1.
  void LabToRgb(double out[3], const double lab[3]) const;
  // Inverse of a 3 x 3 matrix (rows one after another): 1 done, -1 singular.
  // src is left untouched.
  static int InvertMatrix3(const double src[9], double dst[9]);
  static void SubtractVec3(const double a[3], const double b[3], double out[3]);
  static void ScaleVec3(const double a[3], double s, double out[3]);
  static void DivideVec3(const double a[3], double s, double out[3]);
  static void SwapVec3(double a[3], double b[3]);

  // --- Image conversions and resampling (ImageConvert.cpp) -----------------

  // A new 8-bit copy of a 1-bit image (indices 0 and 1); null when the user
  // stopped it with Esc.
  std::unique_ptr<CTiledImage> ConvertBitmapTo8Bit(CTiledImage* src);
  // A new 8-bit grey copy of a 24-bit image; null when stopped with Esc.
  std::unique_ptr<CTiledImage> ConvertRgbToGray(CTiledImage* src);
  // Turns an 8-bit image grey in place. Esc puts the image back as it was and
  // throws IDS_USER_BREAK.
  void ConvertIndexedToGray(CTiledImage* image);
  void InvertImage(CTiledImage* image);
  void MirrorImage(CTiledImage* image, BOOL vertical);
  // Resamples all of src into dst's size (same depth): 0 done, -1 failed.
  // Flags: SCALE_PROGRESS, SCALE_INTERPOLATE (ImageConvert.h).
  int ScaleImage(CTiledImage* src, CTiledImage* dst, int flags);
  static int ScaleBuffer(const BYTE* src, int x0, int y0, int x1, int y1, int srcStride, int srcRows, int bits,
                         BYTE* dst, int dstWidth, int dstHeight, int dstStride, int flags);

  // --- Data -----------------------------------------------------------------
  int m_nRandState = 0;
  CDC* m_pLineDC = nullptr;
  POINT m_ptLine = {0, 0};
  CPaintTool* m_pTool = nullptr; // owned; the main frame deletes it at exit
  BOOL m_bTraceToTool = FALSE;
  int m_nFillColor = 0;
  CTiledImage* m_pTarget = nullptr; // not owned
  BYTE m_abBlackGeneration[256] = {};
  BYTE m_abUnderColorRemoval[256] = {};
  double m_adWhitePoint[3] = {};
  double m_adXyzToRgb[9] = {}; // rows give linear red, green, blue
  double m_adRgbToXyz[9] = {}; // primary by primary: red XYZ, green XYZ, blue XYZ
  WORD m_awLinearTable[1024] = {};
  std::unique_ptr<BYTE[]> m_pLogoBits;
  int m_nLogoWidth = 0;
  int m_nLogoHeight = 0;
  std::unique_ptr<BYTE[]> m_pCrossBits;
  std::unique_ptr<BYTE[]> m_pBCrossBits;
  int m_nCrossWidth = 0;
  int m_nCrossHeight = 0;
  int m_nBCrossWidth = 0;
  int m_nBCrossHeight = 0;
  std::string m_strAppDir;
  BOOL m_bRipPreview = FALSE;
  CScreening* m_pPreviewScreening = nullptr; // not owned
  CScreening* m_pScreening = nullptr;        // owned, released through the screening releaser
  CPaintTool* m_pParkedTool = nullptr;       // owned

private:
  void Initialize();
  void ReleaseOwned();
};

extern CPaintContext g_paintContext;
