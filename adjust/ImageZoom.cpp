/*
 * Turns the text typed for each axis into a new pixel size, then resamples a layer to it.
 * ZoomTextEdited runs ParseZoomText on both axes, giving each the other's current proportion,
 * while ApplyFixedPrintSize derives both sizes from the resolutions instead. ZOOMSETTINGS carries
 * texts, units and sizes between these calls. ZoomLayerInView checks the sizes and the memory
 * before it allocates, then sends 1-bit layers to ResampleBitmapNearest and others to ScaleImage.
 */
#include "adjust/ImageZoom.h"

#include "adjust/RotateTool.h"
#include "imaging/ImageConvert.h"
#include "imaging/PaintContext.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int IDS_ZOOM_CAPTION = 47; // "Zoom"
}

double ZoomUnitFactor(int unit, int dpi)
{
  switch (unit)
  {
  // Resolution times inches per millimetre: at 254 dpi one millimetre is 10 pixels.
  case ZOOM_MM: return dpi * 0.03937007874015748;
  case ZOOM_CM: return dpi * 0.39370078740157477;
  case ZOOM_INCH: return dpi;
  default: return 1;
  }
}

BOOL ParseZoomText(const std::string& text, int unit, int oldSize, int dpi, double otherRatio, int* newSize)
{
  const char c = text.empty() ? '\0' : text[0];
  // Handled before the unit check, so "=" works with no unit selected: old size 200 and a ratio of
  // 1.5 give 300.
  if (c == '=')
  {
    *newSize = static_cast<int>(std::floor(otherRatio * oldSize + 0.5));
    return TRUE;
  }
  // c is tested first because strchr would also find the terminating zero of an empty text. A
  // leading sign is an operator, so "-5" on 100 pixels means 95.
  const bool op = c && std::strchr("%*+-/", c);
  const double number = CLocaleStrtod(text.c_str() + (op ? 1 : 0));
  if (unit < 0)
    return FALSE;
  double r = number * ZoomUnitFactor(unit, dpi);
  // Per cent and multiples are plain numbers, so the unit factor is dropped again.
  if (c == '%' || c == '*' || c == '/')
    r = number;
  double t = r;
  // With an old size of 200, "%150" gives 300, and "+1" in inches at 300 dpi gives 500.
  switch (c)
  {
  case '%': t = oldSize * r * 0.01; break;
  case '*': t = oldSize * r; break;
  case '+': t = oldSize + r; break;
  case '-': t = oldSize - r; break;
  case '/':
    if (r == 0)
      return FALSE;
    t = oldSize / r;
    break;
  default: break;
  }
  // A typed size beyond any image (or not a number) cannot become an int.
  if (!(std::fabs(t) < 1e9))
    return FALSE;
  *newSize = static_cast<int>(std::floor(t + 0.5));
  // TRUE does not promise a usable size: "-300" on 200 pixels gives -100, which ZoomTextEdited
  // refuses.
  return TRUE;
}

std::string ZoomUnitText(int newSize, int unit, int dpi)
{
  // A resolution of 0 or less counts as 1 to keep the divisions valid.
  const double d = dpi > 0 ? dpi : 1;
  switch (unit)
  {
  case ZOOM_MM: return CLocaleFormat("%0.3f", newSize / d * 25.4);
  case ZOOM_CM: return CLocaleFormat("%0.4f", newSize / d * 2.54);
  case ZOOM_INCH: return CLocaleFormat("%0.5f", newSize / d);
  default: return CLocaleFormat("%0.2f", static_cast<double>(newSize));
  }
}

int FixedPrintSize(int size, int newDpi, int oldDpi)
{
  if (oldDpi <= 0)
    return size;
  // Multiplied in 64 bits, as the product can exceed an int. 1001 pixels going from 300 to 200 dpi
  // become 667.
  return static_cast<int>(static_cast<long long>(newDpi) * size / oldDpi);
}

ZOOMSETTINGS InitialZoomSettings(const CTiledImage* layer)
{
  ZOOMSETTINGS s;
  if (!layer)
    return s;
  s.zoomX = std::to_string(layer->m_nWidth);
  s.zoomY = std::to_string(layer->m_nHeight);
  s.nNewWidth = layer->m_nWidth;
  s.nNewHeight = layer->m_nHeight;
  s.nNewDpi = s.nOldDpi = layer->m_nDpi;
  return s;
}

BOOL ZoomTextEdited(ZOOMSETTINGS& s, const CTiledImage* layer, int axis)
{
  if (!layer || layer->m_nWidth <= 0 || layer->m_nHeight <= 0)
    return FALSE;
  const int w = layer->m_nWidth, h = layer->m_nHeight;
  BOOL ok = TRUE;
  // The edited axis goes first so the other sees its new size: on a 200 x 100 layer, X "400" and Y
  // "=" give width 400, then height 200.
  for (int k = 0; k < 2; ++k)
  {
    if ((axis + k) % 2 == 0)
    {
      // The parse stands left of && so that it runs even when the other axis has already failed.
      ok = ParseZoomText(s.zoomX, s.nUnitX, w, s.nOldDpi, static_cast<double>(s.nNewHeight) / h, &s.nNewWidth) && ok;
      if (!s.zoomX.empty() && s.zoomX[0] == '=')
        s.zoomX = "=";
    }
    else
    {
      ok = ParseZoomText(s.zoomY, s.nUnitY, h, s.nOldDpi, static_cast<double>(s.nNewWidth) / w, &s.nNewHeight) && ok;
      if (!s.zoomY.empty() && s.zoomY[0] == '=')
        s.zoomY = "=";
    }
  }
  return ok && s.nNewWidth > 0 && s.nNewHeight > 0;
}

void ApplyFixedPrintSize(ZOOMSETTINGS& s, const CTiledImage* layer)
{
  if (!layer || !s.bFixPrint)
    return;
  // Only the sizes change; the zoom texts stay as typed.
  s.nNewWidth = FixedPrintSize(layer->m_nWidth, s.nNewDpi, s.nOldDpi);
  s.nNewHeight = FixedPrintSize(layer->m_nHeight, s.nNewDpi, s.nOldDpi);
}

void ResampleBitmapNearest(CTiledImage* src, CTiledImage* dst)
{
  const int w = src->m_nWidth, h = src->m_nHeight, nw = dst->m_nWidth, nh = dst->m_nHeight;
  // In floating point: an integer w / nw is 0 for any enlargement.
  const double sx = static_cast<double>(w) / nw, sy = static_cast<double>(h) / nh;
  // The source columns are the same for every row, so they are worked out once: 3 columns widened
  // to 6 read 0, 0, 1, 1, 2, 2.
  std::vector<int> map(static_cast<std::size_t>(nw));
  for (int j = 0; j < nw; ++j)
    map[j] = static_cast<int>(j * sx);
  std::vector<BYTE> row(static_cast<std::size_t>(w)), out(static_cast<std::size_t>(nw));
  const std::string caption = LoadString(IDS_ZOOM_CAPTION);
  CTimedProgressCtrl progress(nh, caption.c_str());
  for (int i = 0; i < nh; ++i)
  {
    progress.Step(i); // this resample is short and not cancelled
    src->ReadRowRepeat(0, static_cast<int>(i * sy), w, row.data());
    for (int j = 0; j < nw; ++j)
      out[j] = row[map[j]];
    dst->WriteRowRepeat(0, i, nw, out.data());
  }
}

int ZoomLayerInView(COstrelView* view, CTiledImage* layer, ZOOMSETTINGS s)
{
  if (!layer)
    return ZOOM_FAILED;
  // s is a copy, so sizes recomputed here do not reach the caller's settings.
  if (s.bFixPrint)
    ApplyFixedPrintSize(s, layer);
  // Create would turn a side of 0 or less into 1000 pixels.
  if (s.nNewWidth <= 0 || s.nNewHeight <= 0)
    return ZOOM_PARAMETER_ERROR;
  // A typed size may ask for far more than can be held: refused before the
  // result or the resampler's tables are allocated.
  if (!g_tileMemory.CanHoldImage(s.nNewWidth, s.nNewHeight, layer->m_nBits))
    return ZOOM_FAILED;
  auto image = std::make_unique<CTiledImage>();
  image->Create(s.nNewWidth, s.nNewHeight, layer->m_nBits, 0xFFFFFF);
  if (layer->m_nBits == 1)
    ResampleBitmapNearest(layer, image.get());
  else
  {
    const int flags = SCALE_PROGRESS | (s.bAntiAlias && CanInterpolateLayer(layer) ? SCALE_INTERPOLATE : 0);
    // On failure the unfinished image is freed by its unique_ptr.
    if (g_paintContext.ScaleImage(layer, image.get(), flags) != 0)
      return ZOOM_FAILED;
  }
  CPaintContext::CopyImageSettings(image.get(), layer);
  // Set after the settings are copied, so that the new resolution is the one that stands.
  image->m_nDpi = s.nNewDpi;
  AddResultLayer(view, std::move(image));
  return ZOOM_DONE;
}
