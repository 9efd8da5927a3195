#pragma once
// Composition of a design view: the visible layers of a design rendered into
// the program's screen buffer as one device-independent bitmap covering the
// visible part of the active layer, with the grey margins around it. Plain
// code over the layers and a VIEWGEOMETRY, so tests and benchmarks compose
// without a window; COstrelView blits the result.
//
// With one visible layer the bitmap has that layer's depth and palette;
// with several it is 24-bit and the layers are blended by the document's
// layer mode, the highest visible index first (layer 0 ends on top). When
// several layers are enlarged they are composed once at image scale and only
// then enlarged, so each layer costs the image pixels on screen.
#include "imaging/TiledImage.h"
#include "design/ViewMapping.h"

#include <vector>

class CAppState;

// The margin colour around the image.
constexpr COLORREF VIEW_MARGIN_COLOR = RGB(192, 192, 192);

struct COMPOSEINPUT
{
  VIEWGEOMETRY geo;
  RECT area = {0, 0, 0, 0}; // client area to cover
  const std::vector<CTiledImage*>* layers = nullptr; // the document's layers
  int nActive = -1;
  std::vector<int> visible; // indexes shown; order does not matter
  int nLayerMode = 0;       // 0 mixture, 1 overlay, other transparent
};

struct COMPOSEOUTPUT
{
  RECT vis = {0, 0, 0, 0};       // client rectangle the bitmap covers
  CTiledImage* single = nullptr; // the layer when exactly one is shown
  RECT margins[4] = {};          // grey fills of the area outside the image
  int nMargins = 0;
  int nFlags = 0; // margin flags of the visible rectangle
  // Render modes used, in drawing order (tests check them).
  std::vector<int> modes;
};

// Render modes (CTiledImage::RenderToDib) of the first layer drawn and of
// each further one when several layers are shown: mixture 1 and 2, overlay
// 1 and 4, transparent 0 and 3.
void LayerRenderModes(int layerMode, int* first, int* further);
// The visible indexes that name one of count layers, highest first, each
// once.
std::vector<int> LayerDrawingOrder(const std::vector<int>& visible, int count);

// The 24-bit, 8-bit or 1-bit row stride of a bitmap, padded to 4 bytes.
int DibStride(int width, int bits);

// Composes into app's screen buffer (grown when the view is larger than the
// screen it was sized for) and sets header (width, height, bit count) and
// colors (the palette of a single 1- or 8-bit layer). 0 when composed; -1
// when only margins are to be painted or nothing could be composed.
int ComposeLayers(const COMPOSEINPUT& in, BITMAPINFOHEADER* header, RGBQUAD* colors, CAppState& app,
                  COMPOSEOUTPUT* out);

// Enlarges a bottom-up 24-bit bitmap of w x h pixels that ends at the end of
// buf (bufSize bytes) by zoom into the start of buf, rows padded with zero
// bytes: every pixel becomes zoom x zoom pixels. buf must hold the enlarged
// bitmap; the rows are moved in an order that never overwrites a source row
// before it is read.
void EnlargeAtEnd(BYTE* buf, size_t bufSize, int w, int h, int zoom);

// The colour sets of a RIP preview of an 8-bit layer: transfer[v] is the
// grey level screened for index v, display[k] the colour shown for set k
// (0 white). The layer is only read: a layer without separation is
// previewed as one set over all 256 indices without that set being stored in
// it, so the settings saved with it stay what they were.
void BuildRipPreviewColors(const CTiledImage* layer, RGBQUAD display[256], BYTE transfer[256]);

// The screening that draws a RIP preview belongs to the screening
// subsystem, which installs it here. Screens the 8-bit rows of a bottom-up
// bitmap (stride per row) in place: each pixel becomes 0 (white) or the
// 1-based number of its colour set. FALSE when the screening is not ready
// (no threshold matrix), and nothing is changed.
using RipPreviewScreener = BOOL (*)(void* screening, const CTiledImage* layer, const BYTE transfer[256], BYTE* bits,
                                    int width, int height, int stride, int zoom);
RipPreviewScreener SetRipPreviewScreener(RipPreviewScreener screener);
RipPreviewScreener GetRipPreviewScreener();
