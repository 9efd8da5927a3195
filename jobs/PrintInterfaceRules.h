#pragma once
// The rules of the print-job view that need no window: the mapping between
// client pixels and canvas pixels, the scroll model, the zoom factor and its
// combo text, the ruler steps, and the texts of the status bar and the
// position/size bar. CPrintInterfaceView keeps the state and calls these, so
// each rule is tested headless.
//
// Zoom factor z, one signed encoding: z >= 1 draws one canvas pixel as z
// client pixels; z <= -1 reduces 1:k with k = -z canvas pixels per client
// pixel. Values between -1 and 1 are never stored. Canvas pixels are
// cm x dpi / 2.54.
#include "platform/core/Types.h"

#include <string>
#include <vector>

struct CPlacedImage;

constexpr double JOB_ZOOM_MIN = -16.0; // 6.25 %
constexpr double JOB_ZOOM_MAX = 16.0;  // 1600 %

// What the view's mapping and scroll rules read.
struct JOBVIEWGEOMETRY
{
  double dZoom = 1.0;
  int nCanvasLeft = 48; // client x of canvas column 0 (3 x ruler size)
  int nCanvasTop = 20;  // client y of canvas row 0 (ruler size + 4)
  double dScrollRestX = 0, dScrollRestY = 0; // client px the last scroll left over
  int nScrollX = 0, nScrollY = 0;            // scroll positions, canvas px
  int cx = 0, cy = 0;                        // client size
  int nCanvasWidth = 0;                      // canvas image width, canvas px
};

struct JOBPOINT
{
  double x = 0, y = 0;
};

// --- Mapping ----------------------------------------------------------------
// Client x of canvas column 0: a reduced canvas narrower than the window is
// centred, never left of nCanvasLeft.
double JobCanvasLeft(const JOBVIEWGEOMETRY& geo);
JOBPOINT JobClientToCanvas(const JOBVIEWGEOMETRY& geo, double x, double y);
JOBPOINT JobCanvasToClient(const JOBVIEWGEOMETRY& geo, double x, double y);

// --- Scrolling (positions in canvas px, 0 .. extent - 1) ---------------------
// Canvas pixels the client extent shows, truncated.
int JobVisibleExtent(double zoom, int clientExtent);
struct JOBSCROLLRANGE
{
  int nPage = 0;
  int nMax = 0; // the range is 0 .. nMax; the largest position is extent - 1
};
JOBSCROLLRANGE JobScrollRange(double zoom, int clientExtent, int canvasExtent);
// One client pixel in canvas pixels, at least 1.
int JobScrollLineStep(double zoom);
// Three quarters of the visible extent when it is below a third of the
// extent, else a quarter of the extent; at least 1.
int JobScrollPageStep(double zoom, int clientExtent, int extent);

enum class JobScrollCode
{
  LineBack,
  LineForward,
  PageBack,
  PageForward,
  Thumb, // position and track
  Start, // top or left
  End,   // bottom or right
  Done,  // end of scroll: nothing moves
};
// The new position; thumb is read only for JobScrollCode::Thumb.
int JobScrollNewPosition(JobScrollCode code, double zoom, int pos, int thumb, int clientExtent, int extent);

// A move from one position to another as client pixels: the whole pixels
// to scroll the window content by (positive: content moves down or right)
// and the fraction carried to the next scroll.
struct JOBSCROLLMOVE
{
  int nClientDelta = 0;
  double dRest = 0;
};
JOBSCROLLMOVE JobScrollMove(double zoom, int oldPos, int newPos, double rest);

// Vertical step of the drag auto-scroll: an eighth of the page step.
int JobAutoScrollStep(double zoom, int clientHeight, int canvasHeight);

// --- Zoom -------------------------------------------------------------------
// Not a number or below -16 gives -16; above 16 gives 16.
double JobClampZoom(double z);
// A magnification ratio x (percent / 100) as a factor: x when x >= 1,
// else -1/x, clamped. A negative ratio counts by its size, so no factor
// between -1 and 1 can come out of it; 0 gives the smallest zoom.
double JobZoomFromRatio(double x);
// Canvas pixels per client pixel in the old factor and back in the new:
// what a scroll remainder becomes when the zoom changes.
double JobRescaleRest(double rest, double oldZoom, double newZoom);
double JobZoomIn(double zoom);
double JobZoomOut(double zoom);
// The factor of a Zoom To preset command (20102 .. 20112), 0 for other ids.
double JobZoomPreset(int commandId);
// The combo text of a factor: "%5.0f%%", "%5.1f%%" or "%6.2f%%".
std::string JobZoomText(double zoom);
// The factor for a typed or chosen combo text: its leading number as a
// percentage; no number or 0 means 6.25 %.
double JobZoomFromText(const std::string& text);
// The factor that fits extent canvas pixels into the client extent less 8
// and, when rulers are shown, less the ruler strip.
double JobFitZoom(int clientExtent, bool rulers, int rulerSize, double canvasExtent);
// Adapt to Height: 1.0 for an empty job (bottom < 0); otherwise the canvas
// length when it is longer than the canvas image, else the lowest bottom edge
// (cm) in canvas px plus 2.
double JobAdaptHeightZoom(int clientHeight, bool rulers, int rulerSize, double bottomCm, int canvasDpi,
                          int canvasHeight, int canvasImageHeight);

// SetZoom on the geometry: the clamped factor, the scroll rests carried to
// it, and the canvas origin back beside the rulers (3 x and 1 x ruler size
// + 4). The view clears its fit flags and recomputes its scroll ranges.
void JobSetZoom(JOBVIEWGEOMETRY& geo, double zoom, int rulerSize);
// The factor a zoom tool leaves after a gesture from press to release
// (client px): a click (less than 5 px in x or in y) steps in or out; a drag
// scales the magnification by how often the dragged box fits the client area
// (whose left and top start at the ruler strip when rulers are shown).
double JobZoomToolResult(double zoom, bool zoomIn, POINT press, POINT release, int cx, int cy, bool rulers,
                         int rulerSize);
// The canvas length for the lowest bottom edge of the layout (cm, negative
// for an empty job): the edge in canvas px plus 10, at least the canvas
// image; an empty job has the canvas image's length. A bottom edge of 0
// keeps the current length.
int JobCanvasLength(double bottomCm, int canvasDpi, int canvasImageHeight, int currentHeight);
// Scrolling to the selection along one axis: the change of the scroll
// position (canvas px) that brings the box's start to the reference point,
// made only when the box (client px) lies wholly outside the client span.
int JobScrollToShow(double boxLo, double boxHi, int clientLo, int clientHi, double boxStartCm, double refCm,
                    int canvasDpi);

// --- Hover --------------------------------------------------------------------
// The hover information shows one timer tick after the cursor stops, and
// again only after it has moved.
struct JOBHOVERSTATE
{
  POINT ptLast{-1, -1}; // screen px at the previous tick
  bool bMoved = false;
};
// One timer tick with the cursor at p; true when the information is due.
bool JobHoverTick(JOBHOVERSTATE& state, POINT p);

// --- Rulers -----------------------------------------------------------------
// The unit of COstrelApp::m_nUnits: its low four bits as a signed value
// (0 pixel, 1 mm, 2 cm, 3 inch).
int JobUnit(int nUnits);
// Ruler units per canvas pixel at the canvas resolution (1 for pixels).
double JobUnitsPerCanvasPixel(int unit, int dpi);
struct JOBRULERSTEP
{
  double dMajor = 0; // ruler units between labels (1-2-5 sequence)
  int nClient = 0;   // its client length; 0 draws nothing
  int nMinor = 0;    // ticks per step: 10, 5 or 2
};
// s = ruler units per client pixel.
JOBRULERSTEP JobRulerStep(double s);

// Centimetres per ruler unit: 0.1 for mm, 2.54 for inch, else 1.
double JobCmPerUnit(int unit);
// "Millimeter", "Centimeter" or "Inch"; empty for pixels.
const char* JobRulerUnitName(int unit);
// The label of a major mark: its size without decimals.
std::string JobRulerLabel(double value);
struct JOBRULERMARK
{
  double dValue = 0; // ruler units
  int nClient = 0;   // client px along the ruler
  bool bEnd = false; // the media width is reached: the unit name follows and the ruler ends
};
// The major marks of a ruler whose client 0 shows origin (ruler units), s
// units per client px. The top ruler skips values below 0 and ends at the
// media width; the left ruler numbers the whole roll.
std::vector<JOBRULERMARK> JobRulerMarks(double origin, double s, int clientLength, bool top, double cmPerUnit,
                                        double mediaWidthCm);

// --- Texts --------------------------------------------------------------------
// The record under a canvas point: the first of the list that is no mark and
// whose box holds it (edges included); NULL when none, or when the first hit
// has no file name.
const CPlacedImage* JobHoverRecord(const CPlacedImage* head, double canvasX, double canvasY, int canvasDpi);
// ".tif" or ".tiff", any case.
bool JobIsTiffName(const std::string& fileName);
// The colour model word for a TIFF's tags: "CMYK" for a separated image of
// four colour samples, else "RGB".
const char* JobTiffColorModel(int photometric, int samplesPerPixel, int extraSamples);
// The colour model word of a file: "RGB" for a file that is no TIFF without
// opening it; for a TIFF its tags decide; "" when the TIFF cannot be read.
const char* JobHoverColorModel(const std::string& fileName);
// The hover text: file title and extension, the size and area in the unit,
// then the colour model word (may be empty when a TIFF could not be read).
std::string JobHoverText(const std::string& fileName, double widthCm, double heightCm, int nUnits,
                         const char* colorModel);
// The status-bar coordinate text for a canvas point.
std::string JobStatusSizeText(double canvasX, double canvasY, int nUnits, int canvasDpi);
// A position/size bar value: cm in the unit, rounded to 0.01.
double JobPositionBarValue(double cm, int nUnits);

// --- Command state ------------------------------------------------------------
// What the update handlers of the layout commands read about the selection.
struct JOBSELECTIONSTATE
{
  bool bImage = false;          // a single image is selected
  bool bGroup = false;          // a group is selected
  bool bImageInTileSet = false; // the selected image has a tile head
  bool bImageHasGroup = false;  // the selected image carries a group number
  bool bFullPageSet = false;    // the selected image is a whole page of a strip set
  bool bRepeatGroup = false;    // the group's record is a repeat copy with an empty group stack
  bool bGroupScalable = false;  // the group may be resized as one
  double dGroupHeight = 0;      // with image margins, marks and bars, cm
  double dPrintableWidth = 0;   // media width less both margins, cm
};
struct JOBCOMMANDSTATE
{
  bool bScale = false;
  bool bRotate180 = false;
  bool bRotate90 = false;  // 90 and 270
  bool bPosition = false;  // Position, Duplicate, Delete
  bool bTilePart = false;  // Rotate Part, Delete Tile
  bool bMirror = false;    // Mirror, Crop
  bool bTile = false;
};
JOBCOMMANDSTATE JobCommandState(const JOBSELECTIONSTATE& sel);
