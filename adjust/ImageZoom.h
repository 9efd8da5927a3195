#pragma once
// Image resize (Preprocess > Image resize..., command 32832): the rules of the
// "Image Zoom" dialog as plain code, and the resample that adds the result
// as a new layer. The dialog (adjust/gui) only shows and reads the values.
#include "platform/core/Types.h"

#include <memory>
#include <string>

class COstrelView;
class CTiledImage;

// Units of the zoom texts: pixels per unit at the old resolution.
enum ZoomUnit
{
  ZOOM_PIXEL = 0,
  ZOOM_MM = 1,
  ZOOM_CM = 2,
  ZOOM_INCH = 3,
};
double ZoomUnitFactor(int unit, int dpi);

// One axis' zoom text: a plain number in the unit; "%n" per cent, "*n" and
// "/n" multiples (no unit); "+n" and "-n" added to the old size in the unit;
// "=" the other axis' proportion (otherRatio = other new size / other old
// size). FALSE when it gives no size: no unit selected (unit < 0) or a
// division by zero; OK then stays disabled.
BOOL ParseZoomText(const std::string& text, int unit, int oldSize, int dpi, double otherRatio, int* newSize);
// The new size written in a unit, as a unit list change shows it.
std::string ZoomUnitText(int newSize, int unit, int dpi);
// The size that keeps the print size at the new resolution (truncated).
int FixedPrintSize(int size, int newDpi, int oldDpi);

struct ZOOMSETTINGS
{
  std::string zoomX, zoomY;
  int nUnitX = ZOOM_PIXEL, nUnitY = ZOOM_PIXEL;
  int nNewWidth = 0, nNewHeight = 0;
  int nNewDpi = 0, nOldDpi = 0;
  BOOL bFixPrint = FALSE;
  BOOL bAntiAlias = FALSE;
};

// The dialog's start: the layer's size and resolution, unit Pixel.
ZOOMSETTINGS InitialZoomSettings(const CTiledImage* layer);
// A zoom text edited (axis 0 X, 1 Y): that axis is parsed, then the other,
// so that an "=" axis follows. TRUE when OK is to be enabled.
BOOL ZoomTextEdited(ZOOMSETTINGS& s, const CTiledImage* layer, int axis);
// The fixed print size ticked or the new resolution changed: both sizes
// from the resolutions.
void ApplyFixedPrintSize(ZOOMSETTINGS& s, const CTiledImage* layer);

// Nearest-pixel resample of a 1-bit image into dst's size: destination
// column j takes source column trunc(j * width / new width), row i source
// row trunc(i * height / new height). The progress is not cancelled.
void ResampleBitmapNearest(CTiledImage* src, CTiledImage* dst);

enum ZoomResult
{
  ZOOM_DONE = 0,
  ZOOM_PARAMETER_ERROR = 91, // "Parameter Error": the dialog is to come back
  ZOOM_FAILED = -1,          // the result cannot be held, or the resampler had no memory; nothing added
};
// OK: the fixed print size applied again, then every side must be above 0;
// the layer resampled (interpolated only where the layer allows it) to a new
// image at the new resolution, added to the view's document.
int ZoomLayerInView(COstrelView* view, CTiledImage* layer, ZOOMSETTINGS s);
