/*
 * Computes where the canvas lies in the window, how it scrolls and zooms, where ruler marks fall,
 * what the status and hover texts say and which commands are enabled. The mapping, scroll and
 * ruler parts share the signed zoom encoding, and two length helpers do the conversion between
 * client and canvas pixels. Fractions of a client pixel that a scroll cannot show are carried as
 * rests, which the mapping includes and a zoom change rescales. The functions work on their
 * arguments alone; only the hover state and the view geometry are changed in place, and only the
 * colour model lookup opens a file.
 */
#include "jobs/PrintInterfaceRules.h"

#include "fileio/TiffClientIo.h"
#include "jobs/JobText.h"
#include "jobs/PlacedImage.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

namespace
{
constexpr double kCmPerInch = 2.54;
constexpr double kSquareCmPerSquareFoot = 929.0304;

// "%W.Pf" with '.' whatever the process locale: the program sets the user's
// locale, and these texts must not change their decimal point with it.
std::string Fixed(double value, int width, int precision)
{
  char buffer[64];
  // to_chars ignores the locale. It reports an error instead of overrunning when the number needs
  // more than 64 characters, and the text then falls back to "0".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// Client pixels for a canvas distance, and back.
double CanvasToClientLength(double zoom, double d)
{
  if (zoom == 1.0)
    return d;
  // Ten canvas pixels are 40 client pixels at zoom 4 and 2.5 at zoom -4.
  return zoom > 0 ? d * zoom : d / -zoom;
}

double ClientToCanvasLength(double zoom, double d)
{
  if (zoom == 1.0)
    return d;
  return zoom > 0 ? d / zoom : d * -zoom;
}

int ClampPosition(long long pos, int extent)
{
  // The inner max keeps the upper bound at 0 for an empty extent, since clamp requires its bounds
  // in order.
  return static_cast<int>(std::clamp<long long>(pos, 0, std::max(extent - 1, 0)));
}
} // namespace

// --- Mapping ----------------------------------------------------------------

double JobCanvasLeft(const JOBVIEWGEOMETRY& geo)
{
  if (geo.dZoom > 0)
    return geo.nCanvasLeft;
  // A canvas 4000 wide at zoom -8 covers 500 client pixels, so in a window of 1000 it starts at
  // 250. When it is wider than the window the result drops below nCanvasLeft and the max takes
  // over.
  const double left = (geo.cx - geo.nCanvasWidth / -geo.dZoom) * 0.5;
  return std::max<double>(left, geo.nCanvasLeft);
}

JOBPOINT JobClientToCanvas(const JOBVIEWGEOMETRY& geo, double x, double y)
{
  // The rest is added in client pixels before the conversion and subtracted last in
  // JobCanvasToClient, which keeps the two functions inverse to each other.
  x += geo.dScrollRestX;
  y += geo.dScrollRestY;
  return {geo.nScrollX + ClientToCanvasLength(geo.dZoom, x - JobCanvasLeft(geo)),
          geo.nScrollY + ClientToCanvasLength(geo.dZoom, y - geo.nCanvasTop)};
}

JOBPOINT JobCanvasToClient(const JOBVIEWGEOMETRY& geo, double x, double y)
{
  return {JobCanvasLeft(geo) + CanvasToClientLength(geo.dZoom, x - geo.nScrollX) - geo.dScrollRestX,
          geo.nCanvasTop + CanvasToClientLength(geo.dZoom, y - geo.nScrollY) - geo.dScrollRestY};
}

// --- Scrolling ----------------------------------------------------------------

int JobVisibleExtent(double zoom, int clientExtent)
{
  return static_cast<int>(ClientToCanvasLength(zoom, clientExtent));
}

JOBSCROLLRANGE JobScrollRange(double zoom, int clientExtent, int canvasExtent)
{
  const int page = JobVisibleExtent(zoom, std::min(clientExtent, canvasExtent));
  // A scroll bar with a page size stops at nMax - nPage + 1, which comes to canvasExtent - 1 here,
  // the same limit ClampPosition applies.
  return {page, page + canvasExtent - 2};
}

int JobScrollLineStep(double zoom)
{
  return zoom > 0 ? 1 : std::max(1, static_cast<int>(-zoom));
}

int JobScrollPageStep(double zoom, int clientExtent, int extent)
{
  const int visible = JobVisibleExtent(zoom, clientExtent);
  // With 800 pixels visible, an extent of 6000 gives a step of 600 (800 is below 2000), while an
  // extent of 2000 gives 500, a quarter of it.
  const int step = visible < extent / 3 ? static_cast<int>(visible * 0.75) : extent / 4;
  return std::max(step, 1);
}

int JobScrollNewPosition(JobScrollCode code, double zoom, int pos, int thumb, int clientExtent, int extent)
{
  // Widened so that adding or subtracting a step near the int limits cannot overflow before
  // ClampPosition cuts it.
  const long long p = pos;
  switch (code)
  {
  case JobScrollCode::LineBack:
    return ClampPosition(p - JobScrollLineStep(zoom), extent);
  case JobScrollCode::LineForward:
    return ClampPosition(p + JobScrollLineStep(zoom), extent);
  case JobScrollCode::PageBack:
    return ClampPosition(p - JobScrollPageStep(zoom, clientExtent, extent), extent);
  case JobScrollCode::PageForward:
    return ClampPosition(p + JobScrollPageStep(zoom, clientExtent, extent), extent);
  case JobScrollCode::Thumb:
    return ClampPosition(thumb, extent);
  case JobScrollCode::Start:
    return 0;
  case JobScrollCode::End:
    return std::max(extent - 1, 0);
  case JobScrollCode::Done:
    break;
  }
  return pos;
}

JOBSCROLLMOVE JobScrollMove(double zoom, int oldPos, int newPos, double rest)
{
  // Old minus new, because content moves against the scroll position. At zoom -4, going from 0 to
  // 10 gives -2.5: scroll by -2 and carry -0.5. Going on to 20 gives -2.5 - 0.5 = -3, so the total
  // is the exact -5. Dropping the rest would let the shown content drift from the position.
  const double client = CanvasToClientLength(zoom, static_cast<double>(oldPos) - newPos) + rest;
  const double whole = std::trunc(client);
  return {static_cast<int>(whole), client - whole};
}

int JobAutoScrollStep(double zoom, int clientHeight, int canvasHeight)
{
  return std::max(1, static_cast<int>(JobScrollPageStep(zoom, clientHeight, canvasHeight) * 0.125));
}

// --- Zoom -------------------------------------------------------------------

double JobClampZoom(double z)
{
  // NaN needs its own test: it compares false with everything, so the min below would pass it
  // through.
  if (std::isnan(z) || z < JOB_ZOOM_MIN)
    return JOB_ZOOM_MIN;
  return std::min(z, JOB_ZOOM_MAX);
}

double JobZoomFromRatio(double x)
{
  // A typed "-50" would otherwise become -1/-0.5 = 2 and "-200" 0.5, a factor
  // the mapping cannot show; the sign carries no meaning for a magnification.
  x = std::fabs(x);
  if (!(x > 0))
    return JOB_ZOOM_MIN;
  return JobClampZoom(x >= 1 ? x : -1 / x);
}

double JobRescaleRest(double rest, double oldZoom, double newZoom)
{
  // Goes through canvas pixels: a rest of 3 at zoom 4 is 0.75 canvas pixels, which is 0.375 at
  // zoom -2.
  const double unzoomed = oldZoom > 0 ? rest / oldZoom : rest * -oldZoom;
  return newZoom > 0 ? unzoomed * newZoom : unzoomed / -newZoom;
}

double JobZoomIn(double z)
{
  if (z > 0)
  {
    // The comparison is strict, so a factor already on a step moves on to the next: 2 gives 4, and
    // an in-between 3 gives 4 too.
    for (double step : {1.25, 1.5, 2.0, 4.0, 8.0})
      if (z < step)
        return step;
    return JOB_ZOOM_MAX;
  }
  // Among reductions, nearer to zero means larger, so zooming in raises the value: -16 gives -8,
  // -8 gives -4, -3 gives -2. From -2 it jumps to 1, as nothing between -1 and 1 is a valid
  // factor.
  if (z >= -2)
    return 1.0;
  if (z >= -4)
    return -2.0;
  return z >= -8 ? -4.0 : -8.0;
}

double JobZoomOut(double z)
{
  if (z > 1)
  {
    // Each pair is an inclusive upper limit and its result, so 4 and 3 both step down to 2. From 1
    // the next step is -2, below the table.
    static const std::pair<double, double> steps[] = {{1.25, 1.0}, {1.5, 1.25}, {2.0, 1.5}, {4.0, 2.0}, {8.0, 4.0}};
    for (const auto& [upTo, result] : steps)
      if (z <= upTo)
        return result;
    return 8.0;
  }
  if (z > -2)
    return -2.0;
  if (z > -4)
    return -4.0;
  return z > -8 ? -8.0 : JOB_ZOOM_MIN;
}

double JobZoomPreset(int commandId)
{
  static const double presets[] = {16, 8, 4, 2, 1.5, 1.25, 1, -2, -4, -8, -16};
  // The table follows the order of the command ids: 20102 is 16, 20108 is 1 and 20112 is -16.
  const int index = commandId - 20102;
  return index >= 0 && index < static_cast<int>(std::size(presets)) ? presets[index] : 0.0;
}

std::string JobZoomText(double zoom)
{
  const double percent = zoom >= 0 ? 100 * zoom : 100 / -zoom;
  const double whole = std::trunc(percent);
  // Worked in whole hundredths, so that fmod can tell whether the second decimal is needed: -16 is
  // 6.25 and shows two decimals, -8 is 12.5 and shows one.
  const double hundredths = std::round((percent - whole) * 100); // half away from zero
  const double fraction = hundredths / 100;
  // The fraction reaches 1 when the hundredths round up to 100, as with 33.999; the whole-number
  // format then rounds that to 34.
  if (fraction < 0.01 || fraction >= 1)
    return Fixed(percent, 5, 0) + "%";
  if (std::fmod(hundredths, 10) != 0)
    return Fixed(percent, 6, 2) + "%";
  return Fixed(percent, 5, 1) + "%";
}

double JobZoomFromText(const std::string& text)
{
  double percent = 0;
  if (!ParseJobDouble(text, &percent) || percent == 0)
    percent = 6.25;
  return JobZoomFromRatio(percent / 100);
}

double JobFitZoom(int clientExtent, bool rulers, int rulerSize, double canvasExtent)
{
  if (!(canvasExtent > 0))
    return 1.0;
  const int room = clientExtent - 8 - (rulers ? rulerSize : 0);
  // A window smaller than its borders fits nothing: the smallest zoom, not
  // the largest that -1 over a negative ratio would give.
  if (room <= 0)
    return JOB_ZOOM_MIN;
  // A client extent of 1000 with a 16 pixel ruler leaves 976; against a canvas of 1952 the ratio
  // is 0.5, which becomes zoom -2.
  return JobZoomFromRatio(room / canvasExtent);
}

double JobAdaptHeightZoom(int clientHeight, bool rulers, int rulerSize, double bottomCm, int canvasDpi,
                          int canvasHeight, int canvasImageHeight)
{
  if (bottomCm < 0)
    return 1.0;
  const double extent =
      canvasHeight > canvasImageHeight ? canvasHeight : bottomCm * canvasDpi / kCmPerInch + 2;
  return JobFitZoom(clientHeight, rulers, rulerSize, extent);
}

void JobSetZoom(JOBVIEWGEOMETRY& geo, double zoom, int rulerSize)
{
  zoom = JobClampZoom(zoom);
  // Both rests must be rescaled while geo.dZoom still holds the old factor, and against the
  // clamped new one, since that is what gets stored.
  geo.dScrollRestX = JobRescaleRest(geo.dScrollRestX, geo.dZoom, zoom);
  geo.dScrollRestY = JobRescaleRest(geo.dScrollRestY, geo.dZoom, zoom);
  geo.dZoom = zoom;
  geo.nCanvasLeft = 3 * rulerSize;
  geo.nCanvasTop = rulerSize + 4;
}

double JobZoomToolResult(double zoom, bool zoomIn, POINT press, POINT release, int cx, int cy, bool rulers,
                         int rulerSize)
{
  const long dx = std::labs(static_cast<long>(release.x) - press.x);
  const long dy = std::labs(static_cast<long>(release.y) - press.y);
  // This test also keeps dx and dy from being zero in the divisions below.
  if (dx < 5 || dy < 5)
    return zoomIn ? JobZoomIn(zoom) : JobZoomOut(zoom);
  const int start = rulers ? rulerSize : 0;
  // The smaller ratio keeps the whole dragged box in view. A 200 x 100 box in an 800 x 600 area
  // without rulers gives min(4, 6) = 4; from zoom 1, zooming in leads to 4 and zooming out to
  // 0.25, stored as -4.
  const double r = std::min(static_cast<double>(cx - start) / dx, static_cast<double>(cy - start) / dy);
  const double magnification = zoom >= 1 ? zoom : 1 / -zoom;
  return JobZoomFromRatio(zoomIn ? magnification * r : magnification / r);
}

int JobCanvasLength(double bottomCm, int canvasDpi, int canvasImageHeight, int currentHeight)
{
  if (bottomCm < 0)
    return canvasImageHeight;
  if (bottomCm == 0)
    return currentHeight;
  // 25.4 cm at 100 dpi is 1000 pixels, plus 10 makes 1010. The limits are applied while the value
  // is still a double, because converting one too large for int is undefined.
  const double length = std::round(bottomCm * canvasDpi / kCmPerInch) + 10; // half away from zero
  return static_cast<int>(std::clamp<double>(length, canvasImageHeight, INT_MAX));
}

int JobScrollToShow(double boxLo, double boxHi, int clientLo, int clientHi, double boxStartCm, double refCm,
                    int canvasDpi)
{
  // A box that merely touches an edge of the span counts as visible and causes no scrolling.
  if (boxHi >= clientLo && boxLo <= clientHi)
    return 0;
  return static_cast<int>(std::lround((boxStartCm - refCm) * canvasDpi / kCmPerInch));
}

bool JobHoverTick(JOBHOVERSTATE& state, POINT p)
{
  const bool same = p.x == state.ptLast.x && p.y == state.ptLast.y;
  // A tick at a new place only records it; the next tick at the same place reports true and clears
  // bMoved, so a resting cursor reports once.
  if (!same)
  {
    state.bMoved = true;
    state.ptLast = p;
    return false;
  }
  if (!state.bMoved)
    return false;
  state.bMoved = false;
  return true;
}

// --- Rulers -----------------------------------------------------------------

int JobUnit(int nUnits)
{
  const int unit = nUnits & 15;
  // Sign-extends the four bits: 3 stays 3, 15 becomes -1. Values outside 1 to 3 are then treated
  // as pixels or as the default by the callers here.
  return unit >= 8 ? unit - 16 : unit;
}

double JobUnitsPerCanvasPixel(int unit, int dpi)
{
  if (dpi <= 0)
    return 1;
  switch (unit)
  {
  case 1:
    return 25.4 / dpi;
  case 2:
    return kCmPerInch / dpi;
  case 3:
    return 1.0 / dpi;
  default:
    return 1;
  }
}

JOBRULERSTEP JobRulerStep(double s)
{
  JOBRULERSTEP step;
  if (!(s > 0))
    return step;
  // Labels must be more than 64 client pixels apart. At s = 0.25 the span is 16, so 1, 2, 5 and 10
  // are passed over and 20 is taken; it measures 80 client pixels and gets 10 ticks.
  const double span = 64 * s;
  // Stays in force when no candidate up to 2000000 exceeds the span.
  step.dMajor = 5000000;
  for (double decade = 1; decade <= 1000000; decade *= 10)
  {
    const double candidates[] = {decade, 2 * decade, 5 * decade};
    const double* hit = std::find_if(std::begin(candidates), std::end(candidates),
                                     [&](double c) { return c > span && c <= 2000000; });
    if (hit != std::end(candidates))
    {
      step.dMajor = *hit;
      break;
    }
  }
  step.nClient = static_cast<int>(step.dMajor / s);
  // The fallback step can be shorter than one client pixel; JobRulerMarks tests for this 0 and
  // draws no marks.
  if (step.nClient == 0)
    return step;
  step.nMinor = 10;
  // A step found by the search measures at least 64 client pixels and keeps 10 ticks. Only the
  // fallback can be shorter: under 50 pixels it gets 5 ticks, under 25 it gets 2.
  if (step.nClient / 10 < 5)
    step.nMinor = step.nClient / 5 < 5 ? 2 : 5;
  return step;
}

double JobCmPerUnit(int unit)
{
  return unit == 1 ? 0.1 : unit == 3 ? kCmPerInch : 1.0;
}

const char* JobRulerUnitName(int unit)
{
  switch (unit)
  {
  case 1:
    return "Millimeter";
  case 2:
    return "Centimeter";
  case 3:
    return "Inch";
  default:
    return "";
  }
}

std::string JobRulerLabel(double value)
{
  // The sign is dropped, so a left-ruler mark at -20 reads "20".
  return Fixed(std::fabs(value), 0, 0);
}

std::vector<JOBRULERMARK> JobRulerMarks(double origin, double s, int clientLength, bool top, double cmPerUnit,
                                        double mediaWidthCm)
{
  std::vector<JOBRULERMARK> marks;
  const JOBRULERSTEP step = JobRulerStep(s);
  if (step.nClient == 0 || !std::isfinite(origin))
    return marks;
  const double e = step.dMajor;
  // Floor starts at or before the origin, also below zero: origin -30 with a step of 20 starts at
  // -40, where truncation would start at -20 and miss the first mark.
  const double first = std::floor(origin / e) * e;
  // The 2 extra marks cover the partly visible steps at both ends of the ruler.
  const long count = static_cast<long>(clientLength * s / e + 2);
  for (long i = 0; i < count; ++i)
  {
    JOBRULERMARK mark;
    // Multiplied from the index rather than summed up, so rounding errors do not build up along
    // the ruler.
    mark.dValue = first + i * e;
    if (top && mark.dValue < 0)
      continue;
    mark.nClient = static_cast<int>(std::lround((mark.dValue - origin) / s));
    // The mark that reaches the media width is still added, flagged as the end, before the loop
    // stops.
    mark.bEnd = top && mark.dValue * cmPerUnit >= mediaWidthCm;
    marks.push_back(mark);
    if (mark.bEnd)
      break;
  }
  return marks;
}

// --- Texts --------------------------------------------------------------------

const CPlacedImage* JobHoverRecord(const CPlacedImage* head, double canvasX, double canvasY, int canvasDpi)
{
  const double scale = canvasDpi / kCmPerInch;
  for (const CPlacedImage* p = head; p; p = p->m_pNext)
  {
    if (p->IsMark())
      continue;
    if (canvasX >= p->m_dX * scale && canvasX <= (p->m_dX + p->m_dWidth) * scale && canvasY >= p->m_dY * scale &&
        canvasY <= (p->m_dY + p->m_dHeight) * scale)
      return p->m_pszFileName && !p->m_pszFileName->empty() ? p : nullptr;
  }
  return nullptr;
}

namespace
{
std::string FileTitleAndExtension(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LowerExtension(const std::string& path)
{
  const std::string name = FileTitleAndExtension(path);
  // Searched in the file name alone, so a dot in a folder name, as in "a.b/c", does not count as
  // an extension.
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // tolower is undefined for negative values, which plain char can hold for non-ASCII bytes; hence
  // the cast to unsigned char.
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}
} // namespace

bool JobIsTiffName(const std::string& fileName)
{
  const std::string ext = LowerExtension(fileName);
  return ext == ".tif" || ext == ".tiff";
}

const char* JobTiffColorModel(int photometric, int samplesPerPixel, int extraSamples)
{
  // Extra samples such as alpha are taken off first: 5 samples with 1 extra still count as CMYK.
  return photometric == PHOTOMETRIC_SEPARATED && samplesPerPixel - extraSamples == 4 ? "CMYK" : "RGB";
}

const char* JobHoverColorModel(const std::string& fileName)
{
  if (!JobIsTiffName(fileName))
    return "RGB";
  TIFF* tif = TiffOpenReadOnly(fileName.c_str(), "r");
  if (!tif)
    return "";
  uint16_t photometric = 0, samples = 1, extraCount = 0;
  uint16_t* extraTypes = nullptr;
  // This tag has no library default, so when it is absent the value is set to 0, which leads to
  // "RGB". The two Defaulted calls below supply 1 sample and no extras by themselves.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  // extraTypes points into memory owned by the handle and must not be read after this; only the
  // count is used.
  TIFFClose(tif);
  return JobTiffColorModel(photometric, samples, extraCount);
}

std::string JobHoverText(const std::string& fileName, double widthCm, double heightCm, int nUnits,
                         const char* colorModel)
{
  std::string text = FileTitleAndExtension(fileName) + "  ";
  // 100 x 50 cm is 5000 square cm, shown as 0.50 m2; the inch text divides by 929.0304, which is
  // 30.48 squared.
  const double areaCm2 = widthCm * heightCm;
  switch (JobUnit(nUnits))
  {
  case 2:
    text += Fixed(widthCm, 0, 2) + " X " + Fixed(heightCm, 0, 2) + " cm (" + Fixed(areaCm2 * 0.0001, 0, 2) + " m2) ";
    break;
  case 3:
    text += Fixed(widthCm / kCmPerInch, 0, 2) + " X " + Fixed(heightCm / kCmPerInch, 0, 2) + " inch (" +
            Fixed(areaCm2 / kSquareCmPerSquareFoot, 0, 2) + " feet2) ";
    break;
  default:
    text += Fixed(widthCm * 10, 0, 2) + " X " + Fixed(heightCm * 10, 0, 2) + " mm (" + Fixed(areaCm2 * 0.0001, 0, 2) +
            " m2) ";
    break;
  }
  return text + (colorModel ? colorModel : "");
}

std::string JobStatusSizeText(double canvasX, double canvasY, int nUnits, int canvasDpi)
{
  const int unit = JobUnit(nUnits);
  // Besides choosing the pixel text, this keeps unit within the names table used below.
  if (unit < 1 || unit > 3)
  {
    char text[64];
    std::snprintf(text, sizeof text, "%6ld x %6ld Pixel", std::lround(canvasX), std::lround(canvasY));
    return text;
  }
  const double scale = JobUnitsPerCanvasPixel(unit, canvasDpi);
  static const char* const names[] = {"", "mm", "cm", "inch"};
  return Fixed(canvasX * scale, 6, 2) + " x " + Fixed(canvasY * scale, 6, 2) + " " + names[unit];
}

double JobPositionBarValue(double cm, int nUnits)
{
  const int unit = JobUnit(nUnits);
  const double value = unit == 1 ? cm * 10 : unit == 3 ? cm * 0.39370078740157477 : cm;
  // Nearest hundredth, halves upward; floor keeps that true below zero too.
  return std::floor(value * 100 + 0.5) / 100;
}

// --- Command state ------------------------------------------------------------

JOBCOMMANDSTATE JobCommandState(const JOBSELECTIONSTATE& sel)
{
  // A turned group must still fit across the printable width; 0.005 cm
  // absorbs what the bounds lose in rounding to the canvas.
  const bool groupFitsTurned = sel.dGroupHeight <= sel.dPrintableWidth + 0.005;
  JOBCOMMANDSTATE state;
  state.bScale = sel.bImage || (sel.bGroup && sel.bGroupScalable);
  state.bRotate180 = sel.bImage || sel.bGroup;
  // A quarter turn makes the group's height its extent across the media, hence the fit test; a
  // half turn leaves the extents alone and needs none. With 100 cm printable, a height of 100.004
  // passes and 100.01 does not.
  state.bRotate90 = sel.bImage || (sel.bGroup && groupFitsTurned);
  state.bPosition = sel.bImage || sel.bGroup;
  state.bTilePart = sel.bImage && sel.bImageInTileSet;
  state.bMirror = sel.bImage || (sel.bGroup && sel.bRepeatGroup);
  // Tiling needs a single image that is neither a whole page of a strip set nor a member of a
  // group.
  state.bTile = sel.bImage && !sel.bFullPageSet && !sel.bImageHasGroup;
  return state;
}
