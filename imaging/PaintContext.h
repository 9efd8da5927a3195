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
class COstrelDoc;
class COstrelView;
class CPaintTool;
class CScreening;
class CTiledImage;
class CWnd;

// Rows the round-dot cache holds: round dots up to this size are stamped from
// the cache, larger ones as filled ellipses.
constexpr int DOT_CACHE_ROWS = 125;

// The round brush dot cache, shared by all callers: row offsets and widths of
// the last computed dot of size 11..DOT_CACHE_ROWS, and that size (-1 when
// nothing is cached).
extern int g_anDotSpanOffset[DOT_CACHE_ROWS];
extern int g_anDotSpanWidth[DOT_CACHE_ROWS];
extern int g_nDotSpanSize;

// Reads a whole TIFF file (the film mark bitmaps): its pixels as packed rows,
// most significant bit first for 1-bit files, width and height; returns the
// bits per pixel and throws the program's exceptions on failure. Installed by
// the image-file subsystem; without one no mark loads.
using TiffRasterReader = int (*)(const char* path, std::unique_ptr<BYTE[]>* bits, int* width, int* height);
void SetTiffRasterReader(TiffRasterReader reader);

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
  // target, colour, marks, the dot cache emptied; the current and the parked
  // tool deleted), for tests that need a fresh context.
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

  // --- Documents, images and coordinates (PaintServices.cpp) ----------------
  // A null view means the active view. Lookups that find no view, document or
  // layer return null, -1 or -2 and change nothing.

  // The view's document; null when the view is gone or there is none.
  COstrelDoc* GetDocument(COstrelView* view);
  // The active layer of the view's document; null when the view is gone,
  // there is no view, or the document has no active layer.
  CTiledImage* GetActiveImage(COstrelView* view);
  // Replaces m_bRegionValid and returns the previous value; 0 and no change
  // without an active document.
  BOOL SetRegionValid(BOOL value);
  // A client point of the active view in pixels of the active layer: 1
  // inside, 0 outside; -1 without an active view or image, -2 when the
  // document has no active layer.
  int ClientToImage(const POINT* client, POINT* image);
  // The same, repeat copies folded back and the result clamped into the
  // image; 0 when mapped.
  int ClientToImageClamped(const POINT* client, POINT* image);
  BOOL IsLayerOfActiveDocument(CTiledImage* image);
  // A layer of the active document that the active view shows.
  BOOL IsLayerShown(CTiledImage* image);
  // Makes index the active layer of the view's document without
  // notifications; returns the previous active index, -2 without a document.
  int SetActiveLayerIndex(int index, COstrelView* view);
  // Shows only that layer in the active view and makes it active.
  void SelectSingleLayer(int index);
  void SelectSingleLayerImage(CTiledImage* image);
  // Copies the layer settings (separation, colour, opacity, file type, dpi,
  // drop, repeat) and, for equal depths other than 24, the palette.
  static void CopyImageSettings(CTiledImage* dst, const CTiledImage* src);

  // --- Pen bar, panels and status bar ------------------------------------------

  // A positive width or opacity goes to the application and the pen bar.
  void SetPenWidthOpacity(int width, int opacity);
  void SetPenWidth(int width);
  void SetPenOpacity(int opacity);
  void SetPenWidthAndRedraw(int width);
  // Which pen-bar controls take input; the tip-shape control is disabled.
  // Every tool constructor calls it with (FALSE, FALSE).
  void EnablePenBar(BOOL width, BOOL opacity);
  void EnablePenTipShape(BOOL enable);
  void ToggleToolsDialog();
  void RedrawPaletteBar();
  void MarkPaletteEntry(int index);
  void InvalidateWindowRect(CWnd* wnd, RECT rect, BOOL erase);
  BOOL InvalidateWindow(CWnd* wnd, BOOL erase);
  void SetStatusText(const char* text);

  // --- Tools ----------------------------------------------------------------------

  // Deletes the current and the parked tool and ends the active view's pick
  // modes.
  void DeleteCurrentTool();
  // Before layer is deleted (the Layers panel, a replacement, a closing
  // design): the current and the parked tool are told, and unless both let
  // go of it (CPaintTool::OnLayerDeleting) both end, so that no tool keeps a
  // pointer to a layer that is gone.
  void ReleaseLayer(CTiledImage* layer);
  // Parks the current tool behind sub (owned from now on). Sub-tools do not
  // nest: when a tool is parked already, the current sub-tool is deleted and
  // sub takes its place.
  void PushTool(CPaintTool* sub);
  // Deletes the current tool, reinstates the parked one, tells it
  // OnSubToolDone(endingKey) and returns it; null (and no change) when none
  // is parked. A sub-tool that ends on a key passes that key, so the parked
  // tool learns it without reading the view's input queue.
  CPaintTool* PopTool(UINT endingKey = 0);

  // --- Rubber-band lines and hit tests -------------------------------------------

  void MoveTo(int x, int y, CDC* dc);
  // Draws from the last point when dc is the DC of the last MoveTo / LineTo
  // (returns DrawClippedLine's result), else draws nothing and returns 0;
  // either way (x, y) on dc becomes the last point.
  int LineTo(int x, int y, CDC* dc);
  void MoveToClient(int x, int y, CDC* dc) { MoveTo(x, y, dc); }
  int LineToClient(int x, int y, CDC* dc) { return LineTo(x, y, dc); }
  // Draws the part of the segment inside the DC's window with its pen and
  // raster mode; 1 when something was drawn.
  static int DrawClippedLine(int x1, int y1, int x2, int y2, CDC* dc);
  // Clips the segment to clip (all edges inclusive): TRUE, with the ends
  // moved onto the edges, when some of it lies inside.
  static BOOL ClipSegment(const RECT& clip, int* x1, int* y1, int* x2, int* y2);
  // 1 when the segment touches the square x - size div 2 .. x + size -
  // size div 2 (inclusive, the same for y).
  static int SegmentHitsSquare(int x, int y, int x1, int y1, int x2, int y2, int size);
  // Index of the point among pts[1] .. pts[n - 2] nearest (x, y), the first
  // on ties; -1 when n <= 2.
  static int FindNearestInnerPoint(const POINT* pts, int n, int x, int y);

  // --- Numbers and files -----------------------------------------------------------

  void SeedRandom(int seed) { m_nRandState = seed; }
  // The next value 0..32767 of the program's random sequence.
  int NextRandom();
  // NextRandom() modulo n, or NextRandom() itself for n = 0.
  int Random(unsigned n);
  // -n .. n - 1 for positive n; 0 for n = 0.
  int RandomOffset(int n);
  // Rounds half away from zero to digits decimals in place; returns the
  // scaled integer (value x 10^digits), saturated to the int range.
  static int RoundToDecimals(double* value, int digits);
  // A pixel length of image in the program's length unit (AppState's
  // m_nUnits, low four bits: 1 mm, 2 cm, 3 inch, else pixels), reported in
  // *unit when unit is not null.
  static double PixelsToUnits(double pixels, const CTiledImage* image, int* unit);
  // Loads a 1-bit mark bitmap (m_strAppDir + name) into m_pLogoBits.
  BOOL LoadLogoImage(const char* name);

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
  // Turning by an arbitrary angle (radians, clockwise on screen) about
  // (cx, cy), RotateKernels.cpp. GetRotatedBounds: the bounding rectangle
  // (right and bottom exclusive) of the inclusive rectangle left..right,
  // top..bottom turned by angle. The kernels fill dst, created at those
  // bounds' size, with the turned source (background where nothing maps;
  // 24-bit: a 0x00RRGGBB word); a dst of another size gets it from its
  // top-left corner on, clipped to dst and slower. Esc throws IDS_USER_BREAK.
  // rowBytes is unused.
  static void GetRotatedBounds(RECT* out, double angle, int left, int top, int right, int bottom, int cx, int cy);
  void RotateImage8(double angle, int left, int top, int right, int bottom, int cx, int cy, CTiledImage* src,
                    CTiledImage* dst, int rowBytes, BOOL antiAlias, int background);
  void RotateImage24(double angle, int left, int top, int right, int bottom, int cx, int cy, CTiledImage* src,
                     CTiledImage* dst, int rowBytes, BOOL antiAlias, int background);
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

// Loads a 1-bit mark bitmap (g_paintContext.m_strAppDir + name) into the
// caller's variables, replacing what they held; TRUE when a 1-bit image was
// taken. Read failures are swallowed.
BOOL LoadMonoImage(const char* name, std::unique_ptr<BYTE[]>& bits, int* width, int* height);
