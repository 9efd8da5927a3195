/*
 * Builds the bitmap a view shows from the visible layers of a design, and the colour tables for a
 * rip preview. ComposeLayers maps the view area to image pixels, reports the margins outside the
 * image, and lets the layers render one after another into the application's shared screen buffer.
 * Several layers at a zoom above 1 are first composed at image size at the end of that buffer, and
 * EnlargeAtEnd then spreads them out from its start. BuildRipPreviewColors works on one layer,
 * apart from this path, and the screener is a replaceable function kept in a file-wide pointer.
 */
#include "design/ViewCompose.h"

#include "imaging/AppState.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Null until SetRipPreviewScreener installs one, so users of the getter must allow for null.
RipPreviewScreener g_ripScreener = nullptr;

// Rounds to the nearest whole number for values from zero up: 2.5 gives 3.
int Near(double v)
{
  return static_cast<int>(v + 0.5);
}

// The weights add up to 1, so white stays at 255 and the result fits a byte.
BYTE Grey(const RGBQUAD& c)
{
  return static_cast<BYTE>(0.30 * c.rgbRed + 0.59 * c.rgbGreen + 0.11 * c.rgbBlue + 0.5);
}

RGBQUAD QuadOf(COLORREF cr)
{
  return RGBQUAD{GetBValue(cr), GetGValue(cr), GetRValue(cr), 0};
}

} // namespace

// The first layer drawn and those after it get different modes for RenderToDib: layer mode 0 gives
// 1 then 2, mode 1 gives 1 then 4, and other values give 0 then 3.
void LayerRenderModes(int layerMode, int* first, int* further)
{
  *first = layerMode == 0 || layerMode == 1 ? 1 : 0;
  *further = layerMode == 0 ? 2 : layerMode == 1 ? 4 : 3;
}

// Drops indices out of range and duplicates, then sorts downwards, so the highest index is drawn
// first and index 0 last. With 3 layers, {0, 2, 2, 7} becomes {2, 0}.
std::vector<int> LayerDrawingOrder(const std::vector<int>& visible, int count)
{
  std::vector<int> order;
  for (int i : visible)
    if (i >= 0 && i < count && std::find(order.begin(), order.end(), i) == order.end())
      order.push_back(i);
  std::sort(order.begin(), order.end(), std::greater<int>());
  return order;
}

int DibStride(int width, int bits)
{
  // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
  // The wide type keeps the product from overflowing.
  return static_cast<int>(((static_cast<long long>(width) * bits + 31) / 32) * 4);
}

// Needs the small 24-bit bitmap to end exactly at buf + bufSize, and writes the enlarged one from
// buf on. For w 3, h 2 and zoom 2 the rows grow from 12 to 20 bytes, and four of them are written.
void EnlargeAtEnd(BYTE* buf, size_t bufSize, int w, int h, int zoom)
{
  const size_t ss = static_cast<size_t>(DibStride(w, 24));
  const size_t sd = static_cast<size_t>(DibStride(w * zoom, 24));
  const BYTE* base = buf + bufSize - ss * static_cast<size_t>(h);
  std::vector<BYTE> row(ss);
  const size_t used = static_cast<size_t>(w) * zoom * 3;
  for (int j = 0; j < h; ++j)
  {
    // Source row j feeds destination rows zoom x j .. zoom x (j + 1) - 1,
    // which end before source row j + 1 starts as long as the enlarged
    // bitmap fits the buffer; the row is copied out first because its own
    // destination rows may cover it.
    std::memcpy(row.data(), base + ss * static_cast<size_t>(j), ss);
    BYTE* first = buf + sd * static_cast<size_t>(j) * zoom;
    BYTE* d = first;
    for (int x = 0; x < w; ++x)
    {
      const BYTE* p = row.data() + 3 * static_cast<size_t>(x);
      for (int k = 0; k < zoom; ++k, d += 3)
      {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
      }
    }
    // Clears the padding bytes before the row is copied, so the repeated rows get them cleared
    // too.
    std::memset(first + used, 0, sd - used);
    for (int k = 1; k < zoom; ++k)
      std::memcpy(first + sd * static_cast<size_t>(k), first, sd);
  }
}

int ComposeLayers(const COMPOSEINPUT& in, BITMAPINFOHEADER* header, RGBQUAD* colors, CAppState& app,
                  COMPOSEOUTPUT* out)
{
  *out = COMPOSEOUTPUT();
  const std::vector<CTiledImage*>* layers = in.layers;
  const int count = layers ? static_cast<int>(layers->size()) : 0;
  // -1 means there is no picture to show. Margins already entered in *out remain valid when a
  // later step fails.
  if (count == 0 || in.nActive < 0 || in.nActive >= count || in.visible.empty())
    return -1;
  CTiledImage* active = (*layers)[in.nActive];
  const RECT area = in.area;
  RECT vis, src;
  const int flags = MapVisibleImageRect(in.geo, area, &vis, &src, active);
  out->nFlags = flags;
  if (flags == -1)
  {
    out->margins[out->nMargins++] = area;
    return -1;
  }
  // Bits 1, 2, 4 and 8 stand for a margin on the left, right, top and bottom. The side strips take
  // the full height and the other two only the width of vis, so no corner is covered twice.
  if (flags & 1)
    out->margins[out->nMargins++] = {area.left, area.top, vis.left, area.bottom};
  if (flags & 2)
    out->margins[out->nMargins++] = {vis.right, area.top, area.right, area.bottom};
  if (flags & 4)
    out->margins[out->nMargins++] = {vis.left, area.top, vis.right, vis.top};
  if (flags & 8)
    out->margins[out->nMargins++] = {vis.left, vis.bottom, vis.right, area.bottom};

  const std::vector<int> order = LayerDrawingOrder(in.visible, count);
  if (order.empty())
    return -1;

  const int visW = vis.right - vis.left;
  const int visH = vis.bottom - vis.top;
  // A single layer keeps its own bit depth and palette and renders straight to the visible size;
  // several are mixed in 24 bits.
  const bool single = order.size() == 1;
  const bool zoomed = !single && in.geo.nZoom > 1;
  int firstMode = 0, furtherMode = 0;
  int W = visW, H = visH;
  header->biSize = 40;
  header->biPlanes = 1;
  header->biCompression = BI_RGB;
  if (single)
  {
    CTiledImage* layer = (*layers)[order[0]];
    header->biBitCount = layer->m_nBits;
    if (layer->m_nBits != 24 && layer->m_pPalette)
      std::memcpy(colors, layer->m_pPalette, sizeof(RGBQUAD) * (layer->m_nBits == 1 ? 2 : 256));
    out->single = layer;
  }
  else
  {
    header->biBitCount = 24;
    LayerRenderModes(in.nLayerMode, &firstMode, &furtherMode);
    if (zoomed)
    {
      W = src.right - src.left;
      H = src.bottom - src.top;
    }
  }
  if (W <= 0 || H <= 0)
    return -1;
  header->biWidth = W;
  header->biHeight = H;
  header->biSizeImage = 0;

  // The buffer holds the screen plus 64 pixels each way; a view larger than
  // the screen it was sized for (a second monitor) grows it.
  const size_t stride = static_cast<size_t>(DibStride(W, header->biBitCount));
  // When zoomed, the buffer must hold the enlarged picture as well as the small one, whichever is
  // larger.
  const size_t need = zoomed ? std::max(static_cast<size_t>(DibStride(visW, 24)) * visH, stride * H) : stride * H;
  if (!app.m_pScreenBuf || static_cast<size_t>(app.m_nScreenBufSize) < need)
  {
    if (need > 0x7FFFFFFF)
      return -1;
    app.AllocateScreenBuffer(static_cast<int>(need));
  }
  // Read after any growth, since target and EnlargeAtEnd must work from the same buffer size.
  const size_t bufSize = static_cast<size_t>(app.m_nScreenBufSize);
  BYTE* target = zoomed ? app.m_pScreenBuf + bufSize - stride * H : app.m_pScreenBuf;

  const int activeDpi = active->m_nDpi > 0 ? active->m_nDpi : 300;
  for (size_t j = 0; j < order.size(); ++j)
  {
    CTiledImage* layer = (*layers)[order[j]];
    int left = src.left, top = src.top, right = src.right, bottom = src.bottom;
    if (layer->m_nDpi != activeDpi && layer->m_nDpi > 0)
    {
      const double r = static_cast<double>(layer->m_nDpi) / activeDpi;
      left = static_cast<int>(src.left * r);
      top = static_cast<int>(src.top * r);
      // The last pixel is scaled rather than the edge behind it. For a 600 dpi layer over a 300
      // dpi active one, right 100 becomes 99 x 2 + 1 = 199.
      right = static_cast<int>((src.right - 1) * r) + 1;
      bottom = static_cast<int>((src.bottom - 1) * r) + 1;
    }
    // x0 and y0 are the near edges in the target, dw and dh the far edges until x0 and y0 are
    // subtracted in the render call. The bitmap is bottom-up, so a cut at the image's bottom
    // raises y0 and a cut at its top lowers dh.
    int x0 = 0, y0 = 0, dw = W, dh = H;
    if (!IsEndlessRepeat(layer))
    {
      const SIZE ext = DisplayedExtent(layer);
      // Taken before clipping so that the scale stays fixed. With left -10, right 90 and W 100,
      // the layer starts at x0 = 10.
      const double sw = right - left;
      const double sh = bottom - top;
      bool clipped = false;
      // The order of the four cuts matters: dw needs left before it is set to 0, and dh needs
      // bottom before it is limited to the extent.
      if (right > ext.cx)
      {
        dw = Near((ext.cx - left) * W / sw);
        right = ext.cx;
        clipped = true;
      }
      if (left < 0)
      {
        x0 = Near(-left * W / sw);
        left = 0;
        clipped = true;
      }
      if (top < 0)
      {
        dh = Near(bottom * H / sh);
        top = 0;
        clipped = true;
      }
      if (bottom > ext.cy)
      {
        y0 = Near((bottom - ext.cy) * H / sh);
        bottom = ext.cy;
        clipped = true;
      }
      // What the first layer does not cover shows white.
      if (clipped && j == 0)
        std::memset(target, 0xFF, stride * H);
    }
    const int mode = single ? 0 : j == 0 ? firstMode : furtherMode;
    // Entered even for a layer that lies outside the area and is not rendered, so modes stays in
    // step with the drawing order.
    out->modes.push_back(mode);
    if (dw - x0 > 0 && dh - y0 > 0 && right > left && bottom > top)
    {
      const int repeatType = layer->m_bRepeat == 1 ? layer->m_nRepeatType : 0;
      if (layer->RenderToDib(header, target, x0, y0, dw - x0, dh - y0, left, top, right - left, bottom - top,
                             repeatType, mode) != 0)
        return -1;
    }
  }
  if (zoomed)
  {
    EnlargeAtEnd(app.m_pScreenBuf, bufSize, W, H, in.geo.nZoom);
    // The rows now have the stride of W x zoom pixels, so visW must lead to that same stride.
    header->biWidth = visW;
    header->biHeight = visH;
  }
  out->vis = vis;
  return 0;
}

// display is both input and result: entry 0 becomes white and entry k + 1 the colour of separation
// k. transfer gives a tone for each palette index, 0 for those outside the ranges.
void BuildRipPreviewColors(const CTiledImage* layer, RGBQUAD display[256], BYTE transfer[256])
{
  std::memset(transfer, 0, 256);
  const RGBQUAD* pal = layer->m_pPalette;
  const RGBQUAD black = {0, 0, 0, 0};
  if (layer->m_nSepType == 0)
  {
    for (int v = 0; v < 256; ++v)
      transfer[v] = pal ? Grey(display[v]) : static_cast<BYTE>(v);
    // Only after the loop, which still reads the old entry 1.
    display[1] = black;
  }
  else
  {
    const int n = std::min(layer->m_nSepColors, 50);
    for (int k = 0; k < n; ++k)
    {
      int first = layer->m_aSepRange[k].first;
      int cnt = layer->m_aSepRange[k].count;
      if (first < 0 || first > 255)
        first = 0;
      if (k + 1 > 255)
        break;
      if (cnt <= 1)
      {
        if (layer->m_nSepType == 2 || layer->m_nSepType == 3)
        {
          transfer[first] = Grey(display[first]);
          display[k + 1] = QuadOf(layer->m_crColor);
        }
        else
        {
          transfer[first] = 25;
          display[k + 1] = display[first];
        }
        continue;
      }
      // Ranges are kept below index 255 and at least 2 long, so that cnt - 1 can divide. First 250
      // with count 10 is cut to 5 entries; first 255 with count 5 becomes 253 and 254.
      if (first + cnt > 255)
        cnt = 255 - first;
      cnt = std::max(cnt, 2);
      if (first + cnt > 255)
        first = 255 - cnt;
      // Palette tones are used only if the whole range is grey; one coloured entry switches it to
      // an even ramp, for 5 entries 0, 63, 127, 191, 255.
      bool grey = pal != nullptr;
      for (int t = 0; grey && t < cnt; ++t)
        grey = pal[first + t].rgbRed == pal[first + t].rgbGreen && pal[first + t].rgbRed == pal[first + t].rgbBlue;
      for (int t = 0; t < cnt; ++t)
        transfer[first + t] = grey ? pal[first + t].rgbRed : static_cast<BYTE>(t * 255 / (cnt - 1));
      display[k + 1] = QuadOf(layer->m_crColor);
    }
  }
  display[0] = RGBQUAD{255, 255, 255, 0};
}

// Returns the previous screener so that a caller can put it back.
RipPreviewScreener SetRipPreviewScreener(RipPreviewScreener screener)
{
  RipPreviewScreener old = g_ripScreener;
  g_ripScreener = screener;
  return old;
}

RipPreviewScreener GetRipPreviewScreener()
{
  return g_ripScreener;
}
