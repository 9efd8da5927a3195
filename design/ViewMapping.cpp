/*
 * Converts between client pixels and layer pixels and works out zoom steps, scroll moves and jumps
 * from the arguments alone, so no call depends on an earlier one. ClientToActive, MapImageToClient
 * and ViewOrigin each write out the arithmetic that centres the scroll position. They have to
 * round alike, or a picked pixel, a drawn point and the visible rectangle drift apart. Scroll and
 * jump functions return a description of the move, which the caller carries out.
 */
#include "design/ViewMapping.h"

#include "imaging/TiledImage.h"
#include "platform/core/Rounding.h"
#include "platform/gui/WinInput.h"

#include <algorithm>

namespace {

// target dpi / active dpi, 1 when they agree or either is unknown.
double DpiRatio(const CTiledImage* target, const CTiledImage* active)
{
  if (!target || !active || target->m_nDpi == active->m_nDpi || target->m_nDpi <= 0 || active->m_nDpi <= 0)
    return 1.0;
  return static_cast<double>(target->m_nDpi) / active->m_nDpi;
}

// Steps 1 to 3 of the client mapping: the active-layer pixel of the client
// point scaled to target; *inside false when it lies outside the active
// layer's extent (never for an endless repeat).
void ClientToActive(const VIEWGEOMETRY& geo, const CTiledImage* active, const CTiledImage* target, int x, int y,
                    POINT* out, bool* inside)
{
  const int z = geo.nZoom;
  int ix, iy;
  if (z >= 2)
  {
    // At 4:1 with cx 100 the span is 25 pixels and its half 12, so with hpos 50 client x 0 gives
    // 38 and x 48 to 51 give 50.
    ix = geo.hpos + x / z - ViewSpan(z, geo.cx) / 2;
    iy = geo.vpos + y / z - ViewSpan(z, geo.cy) / 2;
  }
  else if (z < 0)
  {
    const int n = -z;
    // Both terms are multiples of n, so hpos is in effect rounded to a whole reduced pixel: at 1:4
    // hpos 103 counts as 100.
    ix = n * (x - geo.cx / 2) + n * (geo.hpos / n);
    iy = n * (y - geo.cy / 2) + n * (geo.vpos / n);
  }
  else
  {
    ix = geo.hpos + x - geo.cx / 2;
    iy = geo.vpos + y - geo.cy / 2;
  }
  const SIZE ext = DisplayedExtent(active);
  *inside = IsEndlessRepeat(active) || (ix >= 0 && ix < ext.cx && iy >= 0 && iy < ext.cy);
  const double r = DpiRatio(target, active);
  if (r != 1.0)
  {
    ix = static_cast<int>(ix * r + 0.5);
    iy = static_cast<int>(iy * r + 0.5);
  }
  out->x = ix;
  out->y = iy;
}

} // namespace

int ZoomIn(int zoom)
{
  // Halving -2 would give -1, which is no zoom value, so -2, -1 and 0 go straight to 1.
  if (zoom <= 0)
    return zoom < -2 ? zoom / 2 : 1;
  if (zoom >= 64)
    return 64;
  return zoom * 2;
}

int ZoomOut(int zoom)
{
  if (zoom >= 2)
    return zoom / 2;
  if (zoom == 0 || zoom == 1)
    return -2;
  if (zoom < -63)
    return -64;
  return zoom * 2;
}

int ViewSpan(int zoom, int clientSize)
{
  // Rounds up so that a partly shown pixel counts: at 4:1 a client of 101 gives 104 / 4 = 26.
  if (zoom >= 1)
    return (zoom + clientSize - 1) / zoom;
  return -zoom * clientSize;
}

int ViewOrigin(int zoom, int clientSize, int pos)
{
  if (zoom >= 2)
    return pos - ViewSpan(zoom, clientSize) / 2;
  if (zoom < 0)
  {
    // The client size is halved before multiplying, so the origin stays a multiple of n: at 1:4
    // with pos 103 and client 101 it is 100 - 200 = -100. Half of ViewSpan would be 202 and leave
    // the grid ClientToActive uses.
    const int n = -zoom;
    return n * (pos / n) - n * (clientSize / 2);
  }
  return pos - clientSize / 2;
}

int MapClientToImage(const VIEWGEOMETRY& geo, const CTiledImage* active, int x, int y, POINT* out,
                     const CTiledImage* target)
{
  if (!target || !active)
    return -1;
  bool inside = false;
  ClientToActive(geo, active, target, x, y, out, &inside);
  if (!inside)
    return 0;
  if (IsEndlessRepeat(target))
    return 1;
  const SIZE ext = DisplayedExtent(target);
  return out->x >= 0 && out->x < ext.cx && out->y >= 0 && out->y < ext.cy ? 1 : 0;
}

int MapClientToTile(const VIEWGEOMETRY& geo, const CTiledImage* active, int x, int y, POINT* out,
                    const CTiledImage* target)
{
  if (!active || !target)
    return -1;
  bool inside = false;
  ClientToActive(geo, active, target, x, y, out, &inside);
  if (!inside)
    return 0;
  return FoldIntoTile(target, out);
}

int MapImageToClient(const VIEWGEOMETRY& geo, const CTiledImage* active, int x, int y, POINT* out,
                     const CTiledImage* source)
{
  if (!active)
    return -1;
  const double r = DpiRatio(source, active);
  if (r != 1.0)
  {
    x = static_cast<int>(x / r + 0.5);
    y = static_cast<int>(y / r + 0.5);
  }
  const int z = geo.nZoom;
  int cx, cy;
  if (z >= 2)
  {
    cx = (x + ViewSpan(z, geo.cx) / 2 - geo.hpos) * z;
    cy = (y + ViewSpan(z, geo.cy) / 2 - geo.vpos) * z;
  }
  else if (z < 0)
  {
    const int n = -z;
    // Truncating -1 / 4 would give 0 and report a pixel left of the client area as inside, hence
    // the rounding down.
    cx = FloorDiv(x - n * (geo.hpos / n) + n * (geo.cx / 2), n);
    cy = FloorDiv(y - n * (geo.vpos / n) + n * (geo.cy / 2), n);
  }
  else
  {
    cx = x - geo.hpos + geo.cx / 2;
    cy = y - geo.vpos + geo.cy / 2;
  }
  out->x = cx;
  out->y = cy;
  return cx >= 0 && cx < geo.cx && cy >= 0 && cy < geo.cy ? 1 : 0;
}

// Works in layer pixels relative to the view's origin. The area is shifted by the origin to form
// source and cut at the layer's extent; L, T, R and B follow each cut and are scaled back to
// client pixels. On -1 client is not written and source may be only partly cut.
int MapVisibleImageRect(const VIEWGEOMETRY& geo, RECT area, RECT* client, RECT* source, const CTiledImage* layer)
{
  const int z = geo.nZoom;
  int L = area.left, T = area.top, R = area.right, B = area.bottom;
  if (z >= 2)
  {
    L /= z;
    T /= z;
    R = (z + R - 1) / z;
    B = (z + B - 1) / z;
  }
  else if (z < 0)
  {
    L *= -z;
    T *= -z;
    R *= -z;
    B *= -z;
  }
  const int X0 = ViewOrigin(z, geo.cx, geo.hpos);
  const int Y0 = ViewOrigin(z, geo.cy, geo.vpos);
  *source = {L + X0, T + Y0, R + X0, B + Y0};
  int flags = 0;
  if (!IsEndlessRepeat(layer))
  {
    const SIZE ext = DisplayedExtent(layer);
    // At 1:n a cut edge falls on whole reduced pixels.
    auto cutEdge = [z](int v) { return z < 0 ? v - v % -z : v; };
    if (source->left < 0)
    {
      flags |= 1;
      source->left = 0;
      // Layer column 0 lies -X0 pixels right of the origin: at 4:1 with cx 100 and hpos 5, X0 is 5
      // - 12 = -7, so L becomes 7 and the client edge 28.
      L = -X0;
    }
    if (source->right > ext.cx)
    {
      flags |= 2;
      // At 1:4 an extent of 103 is cut to 100; X0 is a multiple of 4 too, so the division at the
      // end is exact. An extent of 3 is cut to 0 and nothing counts as visible.
      source->right = cutEdge(ext.cx);
      R = source->right - X0;
    }
    if (source->left >= source->right)
      return -1;
    if (source->top < 0)
    {
      flags |= 4;
      source->top = 0;
      T = -Y0;
    }
    if (source->bottom > ext.cy)
    {
      flags |= 8;
      source->bottom = cutEdge(ext.cy);
      B = source->bottom - Y0;
    }
    if (source->top >= source->bottom)
      return -1;
  }
  if (z >= 2)
    *client = {L * z, T * z, R * z, B * z};
  else if (z < 0)
    *client = {L / -z, T / -z, R / -z, B / -z};
  else
    *client = {L, T, R, B};
  return flags;
}

int ScrollPageSize(int zoom, int clientSize, int imageSize)
{
  const int c = std::min(clientSize, imageSize);
  if (zoom >= 1)
    return (zoom + c - 1) / zoom;
  return -zoom * c;
}

int InitialScrollPos(int zoom, int clientSize, int extent)
{
  // Half the span puts the layer's first pixel at client 0; a layer smaller than the view starts
  // at its own middle and appears centred.
  return std::min(extent, ViewSpan(zoom, clientSize)) / 2;
}

int WrapPosition(int pos, int size)
{
  if (size <= 0)
    return 0;
  pos %= size;
  return pos < 0 ? pos + size : pos;
}

int ScrollPageStep(int extent, int span)
{
  return std::max(span < extent / 3 ? static_cast<int>(0.75 * span) : extent / 4, 1);
}

int WheelScrollStep(int zoom, int extent, int span, int angleDelta)
{
  const int line = zoom >= 1 ? 1 : -zoom;
  // Multiplied before dividing, in 64 bits, to keep parts of a notch: a page of 150 with
  // angleDelta 30 gives 4500 / 120 = 37.
  const long long step = static_cast<long long>(ScrollPageStep(extent, span)) * angleDelta / 120;
  if (step == 0 && angleDelta != 0)
    return angleDelta > 0 ? line : -line;
  return static_cast<int>(step);
}

SCROLLSTEP ComputeScroll(int code, int thumb, int old, int zoom, int extent, int span, bool endless, int dropMove)
{
  SCROLLSTEP s;
  const int line = zoom >= 1 ? 1 : -zoom;
  const int page = ScrollPageStep(extent, span);
  int pos = old;
  // The horizontal names also serve the vertical codes, which have the same values.
  switch (code)
  {
  case SB_LINELEFT: pos = old - line; break;
  case SB_LINERIGHT: pos = old + line; break;
  case SB_PAGELEFT: pos = old - page; break;
  case SB_PAGERIGHT: pos = old + page; break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK: pos = thumb; break;
  case SB_LEFT: pos = 0; break;
  case SB_RIGHT: pos = extent - 1; break;
  case SB_ENDSCROLL: s.bEnd = true; s.nNew = old; return s;
  default: break;
  }
  if (!endless)
    pos = std::max(0, std::min(pos, extent - 1));
  // Taken before the wrap, so crossing the seam moves the content a short way: at 1:1 with extent
  // 1000, 990 plus a page of 50 gives -50, not 950. At 1:n each position is divided on its own to
  // match ViewOrigin: from 7 to 8 at 1:4 is 1 - 2 = -1.
  if (zoom >= 2)
    s.nDelta = (old - pos) * zoom;
  else if (zoom < 0)
    s.nDelta = old / -zoom - pos / -zoom;
  else
    s.nDelta = old - pos;
  if (endless && extent > 0)
  {
    // Passing the start and passing the end move the other axis by opposite amounts, so crossing
    // the seam and coming back cancels out.
    if (pos < 0)
    {
      pos += extent;
      s.nOtherMove = dropMove;
    }
    else if (pos >= extent)
    {
      pos -= extent;
      s.nOtherMove = -dropMove;
    }
    // A thumb far outside (never from a scroll bar) still lands inside.
    pos = WrapPosition(pos, extent);
  }
  s.nNew = pos;
  return s;
}

JUMPACTION JumpCommand(UINT id, const VIEWGEOMETRY& geo, bool hasLayer, SIZE extent, bool scrollLock)
{
  JUMPACTION a;
  auto scroll = [&a](bool vertical, int code, int thumb = 0) {
    a.kind = JumpKind::Scroll;
    a.bVertical = vertical;
    a.nCode = code;
    a.nThumb = thumb;
  };
  auto arrow = [&](bool vertical, int code, UINT key) {
    if (scrollLock)
      scroll(vertical, code);
    else
    {
      a.bArrowKey = true;
      a.nKey = key;
    }
  };
  const int vw = ViewSpan(geo.nZoom, geo.cx);
  const int vh = ViewSpan(geo.nZoom, geo.cy);
  // Brings the layer's right edge to the view's: extent 1000 with vw 200 gives 900, showing 800 to
  // 1000.
  const int right = std::max(0, static_cast<int>(extent.cx) - vw / 2);
  const int bottom = std::max(0, static_cast<int>(extent.cy) - vh / 2);
  auto set = [&a](bool h, int hp, bool v, int vp) {
    a.kind = JumpKind::Set;
    a.bSetH = h;
    a.hpos = hp;
    a.bSetV = v;
    a.vpos = vp;
  };
  switch (id)
  {
  case 32778: scroll(true, SB_THUMBPOSITION, geo.vpos + 10); break;
  case 32779: scroll(false, SB_RIGHT); break;
  case 32780: scroll(false, SB_LEFT); break;
  case 32781: scroll(false, SB_THUMBPOSITION, geo.hpos - 10); break;
  case 32782: scroll(true, SB_BOTTOM); break;
  case 32783: scroll(true, SB_TOP); break;
  case 32784: scroll(false, SB_THUMBPOSITION, geo.hpos + 10); break;
  case 32785: scroll(true, SB_THUMBPOSITION, geo.vpos - 10); break;
  case 32786: scroll(true, SB_LINEDOWN); break;
  case 32787: arrow(false, SB_PAGERIGHT, VK_RIGHT); break;
  case 32788: arrow(false, SB_PAGELEFT, VK_LEFT); break;
  case 32789: scroll(false, SB_LINELEFT); break;
  case 32790: arrow(true, SB_PAGEDOWN, VK_DOWN); break;
  case 32791: arrow(true, SB_PAGEUP, VK_UP); break;
  case 32792: scroll(false, SB_LINERIGHT); break;
  case 32793: scroll(true, SB_LINEUP); break;
  case 32794: set(true, extent.cx / 2, true, extent.cy / 2); break;
  // Uses the view's span only, so like 32799 and 32801 it still works without a layer.
  case 32795: set(true, vw / 2, true, vh / 2); break;
  case 32796: set(true, vw / 2, true, bottom); break;
  case 32797: set(true, right, true, vh / 2); break;
  case 32798: set(true, right, true, bottom); break;
  case 32799: set(false, 0, true, vh / 2); break;
  case 32800: set(false, 0, true, bottom); break;
  case 32801: set(true, vw / 2, false, 0); break;
  case 32802: set(true, right, false, 0); break;
  default: break;
  }
  // Jumps that need the layer's extent do nothing without one.
  if (a.kind == JumpKind::Set && !hasLayer && id != 32795 && id != 32799 && id != 32801)
    a.kind = JumpKind::None;
  return a;
}
