#pragma once
// How a design view maps its client area onto the layers of its design: the
// zoom steps, the scroll model and the point and rectangle mappings every
// tool uses. Plain functions over a VIEWGEOMETRY, so that they are tested
// without a window; COstrelView keeps the geometry and calls them.
//
// Zoom Z: 1 is 1:1, Z >= 2 enlarges Z:1, Z = -n reduces 1:n. The scroll
// positions are the active-layer pixel shown at the centre of the client
// area. All integer divisions truncate towards zero, as the arithmetic of
// the scroll model is written.
#include "imaging/RepeatFold.h"
#include "platform/core/Types.h"

class CTiledImage;

// Scroll-bar codes of the scroll handlers.
constexpr int SB_LINEUP = 0;
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_LEFT = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_RIGHT = 7;
constexpr int SB_ENDSCROLL = 8;

// Where a view looks.
struct VIEWGEOMETRY
{
  int nZoom = 1;
  int cx = 0; // client width CW
  int cy = 0; // client height CH
  int hpos = 0;
  int vpos = 0;
};

// The next zoom step in and out (64:1 .. 1:64; 0 and -1 are never values).
int ZoomIn(int zoom);
int ZoomOut(int zoom);
// Image pixels across a client span: (Z + c - 1) / Z, or n x c at 1:n.
int ViewSpan(int zoom, int clientSize);
// The active-layer coordinate at client 0.
int ViewOrigin(int zoom, int clientSize, int pos);

// Client point to pixels of target (scaled by the resolutions): 1 inside
// target, 0 outside, -1 without target or active layer.
int MapClientToImage(const VIEWGEOMETRY& geo, const CTiledImage* active, int x, int y, POINT* out,
                     const CTiledImage* target);
// The same folded back into the target's base tile: 1 base, 2 lower copy,
// 3 right copy, 4 diagonal copy, 0 outside, -1 without active layer.
int MapClientToTile(const VIEWGEOMETRY& geo, const CTiledImage* active, int x, int y, POINT* out,
                    const CTiledImage* target);
// A pixel of source to a client point: 1 inside the client area, 0
// outside, -1 without active layer.
int MapImageToClient(const VIEWGEOMETRY& geo, const CTiledImage* active, int x, int y, POINT* out,
                     const CTiledImage* source);
// The client rectangle of the layer (the view's active layer) within area,
// and the layer pixels behind it: margin flags 1 left, 2 right, 4 top,
// 8 bottom, or -1 when nothing of the layer is visible.
int MapVisibleImageRect(const VIEWGEOMETRY& geo, RECT area, RECT* client, RECT* source, const CTiledImage* layer);

// A scroll bar's positions run 0 .. extent - 1 whatever the page.
// nPage for the client span over an image of imageSize pixels (the width,
// not the displayed extent).
int ScrollPageSize(int zoom, int clientSize, int imageSize);
// nMax for that page and the displayed extent.
inline int ScrollMax(int page, int extent) { return page + extent - 2; }
// The position a new view starts at: min(extent, span) / 2.
int InitialScrollPos(int zoom, int clientSize, int extent);

// One scroll handler step along an axis.
struct SCROLLSTEP
{
  bool bEnd = false;  // SB_ENDSCROLL: only the tool forgets its feedback
  int nNew = 0;       // the new position
  int nDelta = 0;     // client pixels the content moves
  int nOtherMove = 0; // endless drop repeat: the other axis moves by this, then wraps
};
// old: the position; extent: Wd (or Hd); span: vw (or vh); thumb: the
// thumb position for SB_THUMB*; endless: the layer repeats without bound;
// dropMove: near(drop x the other axis' size) when a wrap moves the other
// axis (0 for none).
SCROLLSTEP ComputeScroll(int code, int thumb, int old, int zoom, int extent, int span, bool endless, int dropMove);
// The page step of the scroll handlers: 3/4 of the span while the span is
// below a third of the extent, else a quarter of the extent; at least 1.
int ScrollPageStep(int extent, int span);
// Image pixels a turn of the mouse wheel scrolls (angleDelta in eighths of
// a degree, 120 a notch, positive away from the user): a page step a notch,
// in proportion for the finer steps of touch pads, at least a line.
int WheelScrollStep(int zoom, int extent, int span, int angleDelta);
// Wraps a position into 0 .. size - 1.
int WrapPosition(int pos, int size);

// Scroll and jump commands 32778 .. 32802.
enum class JumpKind
{
  None,
  Scroll, // a scroll handler call
  Set,    // positions set directly
};
struct JUMPACTION
{
  JumpKind kind = JumpKind::None;
  bool bVertical = false;
  int nCode = 0;  // scroll code for Scroll
  int nThumb = 0; // thumb position for SB_THUMBPOSITION
  bool bSetH = false, bSetV = false;
  int hpos = 0, vpos = 0;
  bool bArrowKey = false; // without Scroll Lock: the key handler with nKey
  UINT nKey = 0;
};
// What a command does at the geometry; extent = Wd x Hd of the active layer
// (hasLayer false without one).
JUMPACTION JumpCommand(UINT id, const VIEWGEOMETRY& geo, bool hasLayer, SIZE extent, bool scrollLock);
